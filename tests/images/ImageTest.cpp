// Image elements through the exports: images made from samples and saved,
// images read from page content, their samples, compression, pixels for a
// bitmap and resampling, and crafted XObjects that must fail cleanly.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstring>
#include <functional>
#include <unistd.h>
#include <filesystem>
#include <zlib.h>

#include "engine/include/KestrelErrors.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/color/ColorExports.h"
#include "tests/images/ImageSupport.h"

namespace {

using namespace imagetest;
using host::Kind;
using kestrel::CColorSpace;
using kestrel::CNamedColorSpace;

// The three makers share one signature, so the case tables below can hold them as plain function
// pointers and ask for a new space in every round. The caller owns what comes back.
std::unique_ptr<CColorSpace> Gray() { return std::unique_ptr<CColorSpace>(CNamedColorSpace::MakeDeviceGray()); }
std::unique_ptr<CColorSpace> Rgb() { return std::unique_ptr<CColorSpace>(CNamedColorSpace::MakeDeviceRGB()); }
std::unique_ptr<CColorSpace> Cmyk() { return std::unique_ptr<CColorSpace>(CNamedColorSpace::MakeDeviceCMYK()); }

// The getter hands over a byte object that the unique_ptr deletes once its bytes are copied out. A
// null result becomes an empty vector, so a failed read shows as a mismatch with the expected
// samples, and any pending error is left for the caller to look at.
std::vector<std::uint8_t> DataOf(CImage* image) {
  std::unique_ptr<KestrelImageBytes> bytes(CSharp_Image_Data_get(image));
  if (bytes == nullptr) return {};
  return {bytes->begin(), bytes->end()};
}

// Gives a zlib stream, header and checksum included, which is the form /FlateDecode expects.
std::string Deflate(const std::string& data) {
  // size has two roles: going into compress it is the room in out, and coming back it is the
  // number of bytes written. The string therefore starts at the worst case that compressBound
  // gives and is cut to the real length afterwards.
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size());
  out.resize(size);
  return out;
}

// A command with the redirections it gives.
int Shell(const std::string& command) { return std::system(command.c_str()); }

// The made CMYK output profile, beside the test program.
std::string CMYKProfilePath() {
  char self[4096];
  // readlink writes no terminating zero, so one byte of the buffer is held back for it. On failure
  // n is -1 and self becomes the empty string, which leaves a path relative to the working
  // directory.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  self[n > 0 ? n : 0] = '\0';
  return (std::filesystem::path(self).parent_path() / "Resources/Color/Profiles" / kestrel::kCMYKProfileFile).string();
}

// pdfimages's report of a file's images: one line each after the header.
std::vector<std::string> ImagesListed(const std::string& pdf, const std::string& out) {
  // std::system returns only a status, so the report goes through a file. Messages on stderr are
  // dropped and cannot be mistaken for rows.
  Shell("pdfimages -list '" + pdf + "' > '" + out + "' 2>/dev/null");
  std::istringstream lines(Slurp(out));
  std::vector<std::string> rows;
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    // The first two lines are the column titles and a rule of dashes, so the third line read is
    // the first row kept.
    if (++n > 2) rows.push_back(line);
  }
  return rows;
}

// Splits on runs of blanks, so the padding of a column never makes an empty field. In a row of
// pdfimages -list, index 3 is the width, 4 the height, 5 the color, 6 the components and 7 the
// bits per component.
std::vector<std::string> Fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> fields;
  std::string field;
  while (in >> field) fields.push_back(field);
  return fields;
}

// ---- images made from samples ----

TEST_F(ImageTest, ImagesFromSamplesSaveAsFlateXObjectsWithTheirSamples) {
  struct Case {
    const char* name;
    std::unique_ptr<CColorSpace> (*space)();
    int components;
    const char* color;  // as pdfimages names it
  };
  // The component count sizes the ramp and the color word is what the listing must show, so each
  // row has to agree with the space its maker returns.
  const Case cases[] = {{"gray", &Gray, 1, "gray"}, {"rgb", &Rgb, 3, "rgb"}, {"cmyk", &Cmyk, 4, "cmyk"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Width and height differ, so an exchange of the two would show in the matrix, in the listing
    // and in the order of the samples.
    const int w = 7, h = 5;
    const std::vector<std::uint8_t> samples = Ramp(w, h, c.components);
    std::unique_ptr<CColorSpace> space = c.space();
    // The image takes over the buffer that Owned allocates, while samples stays here as the
    // reference for the later comparisons. For RGB that is 7 × 5 × 3 = 105 bytes.
    CImage image(Owned(samples), static_cast<std::uint32_t>(samples.size()), w, h, *space);
    // Pending: the samples' own values, the unit matrix scaled to its size.
    EXPECT_EQ(CSharp_Image_Width_get(&image), w);
    EXPECT_EQ(CSharp_Image_BitsPerComponent_get(&image), 8);
    EXPECT_EQ(CSharp_Image_NumberComponents_get(&image), c.components);
    EXPECT_EQ(image.GetMatrix().A, w);
    EXPECT_EQ(image.GetMatrix().D, h);
    // The effective resolution comes from the placement: 7 samples across 7 points is one sample a
    // point, hence 72. The other resolution is a value of its own that does not follow the matrix.
    EXPECT_DOUBLE_EQ(image.ImageImpl()->GetEffectiveHorizontalResolution(), 72);
    EXPECT_EQ(image.ImageImpl()->GetHorizontalResolution(), 300);
    EXPECT_EQ(DataOf(&image), samples);
    const std::string out = dir.File(std::string(c.name) + ".pdf");
    PlaceAndSave(image, out);
    // No compression was chosen before the save, yet the image reports Flate afterwards, in line
    // with the filter found in the file below.
    EXPECT_EQ(CSharp_Image_Compression_get(&image), kestrel::kCompressionFlate);
    SavedImage saved = FirstImage(out);
    ASSERT_TRUE(saved.stream.isStream());
    EXPECT_EQ(saved.stream.getDict().getKey("/Filter").getName(), "/FlateDecode");
    // FirstImage has qpdf undo the filter, so these are the decoded bytes, compared with the ramp
    // and not with anything the engine read back.
    EXPECT_EQ(saved.data, std::string(samples.begin(), samples.end()));
    EXPECT_TRUE(QpdfCheck(out));
    const std::vector<std::string> listed = ImagesListed(out, dir.File("list.txt"));
    ASSERT_EQ(listed.size(), 1u);
    const std::vector<std::string> fields = Fields(listed[0]);
    // Guards the indexes used below, the highest of which is 7.
    ASSERT_GT(fields.size(), 8u);
    EXPECT_EQ(fields[3], std::to_string(w));
    EXPECT_EQ(fields[4], std::to_string(h));
    EXPECT_EQ(fields[5], c.color);
    EXPECT_EQ(fields[7], "8");
  }
}

// Sets a mask on an image that is in no document yet, reads it back, saves both, and then takes
// the mask off again.
TEST_F(ImageTest, ASoftMaskSetOnAnImageFromSamplesIsSavedWithIt) {
  // The picture needs 4 × 2 × 3 = 24 bytes and the mask 4 × 2 × 1 = 8, the sizes passed to the
  // constructors below.
  const std::vector<std::uint8_t> rgb = Ramp(4, 2, 3), alpha = Ramp(4, 2, 1);
  std::unique_ptr<CColorSpace> rgbSpace = Rgb(), graySpace = Gray();
  CImage image(Owned(rgb), 24, 4, 2, *rgbSpace);
  CImage mask(Owned(alpha), 8, 4, 2, *graySpace);
  CSharp_Image_SoftMask_set(&image, &mask);
  // The returned 0 says nothing about whether there is a mask: it is also 0 at the end of the
  // test, where there is none. The mask itself arrives as a proxy, which Take collects.
  EXPECT_EQ(CSharp_Image_SoftMask_get(&image), 0);
  std::unique_ptr<CImage> got = Take<CImage>(FactoryClass::Image);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(DataOf(got.get()), alpha);
  const std::string out = dir.File("masked.pdf");
  PlaceAndSave(image, out);
  SavedImage saved = FirstImage(out);
  // FirstImage returns the picture. Its mask is not listed among the page's XObjects but hangs
  // from the picture's own dictionary.
  QPDFObjectHandle smask = saved.stream.getDict().getKey("/SMask");
  ASSERT_TRUE(smask.isStream());
  // Decoded by qpdf, so the comparison holds whatever filter the mask was saved with.
  auto data = smask.getStreamData(qpdf_dl_all);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()),
            std::string(alpha.begin(), alpha.end()));
  EXPECT_EQ(smask.getDict().getKey("/ColorSpace").getName(), "/DeviceGray");
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_EQ(ImagesListed(out, dir.File("list.txt")).size(), 2u);  // the image and its mask
  // Taken out again: no mask.
  CSharp_Image_SoftMask_set(&image, nullptr);
  EXPECT_EQ(CSharp_Image_SoftMask_get(&image), 0);
  // With the mask gone the getter must hand over no proxy at all, which is the only sign of a
  // missing mask.
  EXPECT_TRUE(host::Proxies().empty());
}

// The constructors that take a vector work out the row length from the data, while those that take
// a pointer are told the byte count. Each must find enough bytes for width, height and components.
TEST_F(ImageTest, PaddedRowsAreCompactedAndShortOrHugeBuffersAreRefused) {
  std::unique_ptr<CColorSpace> gray = Gray();
  // Twelve bytes over three rows are four a row. At width 3 the fourth byte of each row is padding
  // and drops out, giving 1 to 9 without the zeros. At width 4 the same bytes are all samples and
  // stay as they are.
  const std::vector<std::uint8_t> padded{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
  CImage three(padded, 3, 3, *gray);
  EXPECT_EQ(DataOf(&three), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  CImage four(padded, 4, 3, *gray);
  EXPECT_EQ(DataOf(&four), padded);
  // Fewer bytes than the samples need, in every constructor.
  EXPECT_THROW(std::make_unique<CImage>(Owned(std::vector<std::uint8_t>(11)), 11, 4, 3, *gray), std::runtime_error);
  // 3 × 3 gray samples need nine bytes, so eight are one too few.
  EXPECT_THROW(std::make_unique<CImage>(std::vector<std::uint8_t>(8), 3, 3, *gray), std::runtime_error);
  // A width of zero is refused even though the buffer has a byte to spare.
  EXPECT_THROW(std::make_unique<CImage>(Owned(std::vector<std::uint8_t>{1}), 1, 0, 1, *gray), std::runtime_error);
  // 70000 × 70000 is 4,900,000,000, more than 32 bits can hold, so the needed size has to be
  // judged without letting the product wrap.
  EXPECT_THROW(std::make_unique<CImage>(Owned(std::vector<std::uint8_t>{1}), 1, 70000, 70000, *gray), std::runtime_error);
  // With a colorant list the number of components is the length of the list. Two colorants at 2 ×
  // 1 pixels need four bytes: three are refused here, and four are accepted below.
  const kestrel::ColorSpaceList colorants{std::shared_ptr<CColorSpace>(Gray()), std::shared_ptr<CColorSpace>(Gray())};
  EXPECT_THROW(std::make_unique<CImage>(Owned(std::vector<std::uint8_t>(3)), 3, 2, 1, colorants), std::runtime_error);
  // A colorant list of fewer than four is a list all the same.
  CImage separated(Owned(std::vector<std::uint8_t>(4)), 4, 2, 1, colorants);
  EXPECT_EQ(separated.ImageImpl()->GetColorants().size(), 2u);
  EXPECT_TRUE(separated.ImageImpl()->IsSeparated());
}

TEST_F(ImageTest, CloneGivesANewElementOverACopyAndRefusesBadFlags) {
  const std::vector<std::uint8_t> samples = Ramp(3, 3, 1);
  std::unique_ptr<CColorSpace> gray = Gray();
  CImage image(Owned(samples), 9, 3, 3, *gray);
  // 0, 1 and 2 are the accepted flag values, none or one of the two bits. The refused value 3
  // below is both bits together.
  for (int flags : {0, 1, 2}) {
    CSharp_Image_Clone__SWIG_1(&image, flags);
    std::unique_ptr<CImage> clone = Take<CImage>(FactoryClass::Image);
    ASSERT_NE(clone, nullptr);
    // The clone has an element of its own, so only the sample values may agree with the source,
    // not the identity.
    EXPECT_NE(clone->GetPDEElement(), image.GetPDEElement());
    EXPECT_EQ(DataOf(clone.get()), samples);
    EXPECT_FALSE(CSharp_Image_DidWarningsOccurDuringImport_get(clone.get()));
  }
  CSharp_Image_Clone__SWIG_1(&image, 3);
  host::ExpectPending(Kind::Application, "NoGraphicState and CopyClipping may not be specified together");
  // The refusal must come before anything is handed over, or a proxy would be left here with no
  // owner.
  EXPECT_TRUE(host::Proxies().empty());
}

TEST_F(ImageTest, AnUpdateOfAPlacedImageReopensWithIt) {
  const std::string file = Blank("update.pdf");
  const std::vector<std::uint8_t> samples = Ramp(6, 2, 3);
  {
    // The inner scope ends before the file is opened again. Its objects go in reverse order,
    // image, space, content and page first and the document last, so nothing outlives the document
    // it belongs to.
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    std::unique_ptr<CColorSpace> rgb = Rgb();
    CImage image(Owned(samples), 36, 6, 2, *rgb);
    CSharp_Content_AddElement__SWIG_0(content.get(), CSharp_ImageUpcast(&image));
    CSharp_Page_UpdateContent(page.get());
    // Flags 0 writes back to the very file the document was opened from, whereas PlaceAndSave uses
    // 1 by default and a new file.
    Save(doc.get(), 0, file);  // an update
    ASSERT_TRUE(host::NoPending());
  }
  // qpdf opens the updated file from the start, so the image must be reachable through the page as
  // saved and not just through the engine's memory.
  EXPECT_EQ(FirstImage(file).data, std::string(samples.begin(), samples.end()));
  EXPECT_TRUE(QpdfCheck(file));
}

// ---- images read from content ----

struct Crafted {
  // Names the case in the trace, and in the compression test the file as well, so it has to be
  // usable as a file name there.
  const char* name;
  std::string dict;
  // Already encoded as the dictionary's /Filter says. WriteImagePdf stores the bytes untouched,
  // which is how damaged or mismatched data reach the engine as written here.
  std::string data;
};

// The code comes from the filter name and, for fax data, from /K: 0 gives 4, a negative value
// gives 5, and a positive one has no code. The fax cases carry a single zero byte, so the answer
// must come from the dictionary and not from decoding.
TEST_F(ImageTest, CompressionIsReadFromTheFirstFilter) {
  // Four bytes, one for each sample of the 2 × 2 gray images at 8 bits. The run-length case holds
  // the same four: 03 announces four literal bytes, and the last 80 ends the data.
  const std::string eight(4, '\x80');
  const struct {
    Crafted image;
    int code;  // -1: "Compression type not supported"
  } cases[] = {
      {{"none", "<< /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 >>", eight}, 1},
      {{"flate", "<< /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode >>",
        Deflate(eight)},
       2},
      {{"g3", "<< /Width 8 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
              "/DecodeParms << /K 0 /Columns 8 >> >>",
        std::string("\x00", 1)},
       4},
      {{"g4", "<< /Width 8 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
              "/DecodeParms << /K -1 /Columns 8 >> >>",
        std::string("\x00", 1)},
       5},
      {{"k2", "<< /Width 8 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
              "/DecodeParms << /K 2 /Columns 8 >> >>",
        std::string("\x00", 1)},
       -1},
      {{"rl", "<< /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /RunLengthDecode >>",
        std::string("\x03\x80\x80\x80\x80\x80", 6)},
       -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image.name);
    const std::string file = dir.File(std::string(c.image.name) + ".pdf");
    WriteImagePdf(file, c.image.dict, c.image.data);
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    std::unique_ptr<CImage> image = ImageAt(content.get(), 0);
    ASSERT_NE(image, nullptr);
    // Read before the branch because the call itself raises the pending error. In the refused
    // cases the returned number is not looked at.
    const int code = CSharp_Image_Compression_get(image.get());
    if (c.code < 0) {
      host::ExpectPending(Kind::Application, "Compression type not supported");
    } else {
      EXPECT_EQ(code, c.code);
    }
  }
}

// The codes each family takes, and the samples that come back.
TEST_F(ImageTest, RecompressionGivesTheSamplesBackAndPdfimagesTheSamePixels) {
  // One row for each device space. The space's maker, its component count and the raw format name
  // must describe the same sample layout, or the comparison with ImageMagick would read the bytes
  // in the wrong grouping.
  struct Family {
    const char* name;
    std::unique_ptr<CColorSpace> (*space)();
    int components;
    const char* format;  // ImageMagick's raw format
  };
  const Family families[] = {{"gray", &Gray, 1, "gray"}, {"rgb", &Rgb, 3, "rgb"}, {"cmyk", &Cmyk, 4, "cmyk"}};
  for (const Family& f : families) {
    // None, Flate and LZW must return the samples bit for bit, DCT only comes close, and Default
    // stands for a choice the engine makes.
    for (int code : {kestrel::kCompressionNone, kestrel::kCompressionFlate, kestrel::kCompressionLZW,
                     kestrel::kCompressionDCT, kestrel::kCompressionDefault}) {
      SCOPED_TRACE(std::string(f.name) + " " + std::to_string(code));
      const int w = 64, h = 40;
      const std::vector<std::uint8_t> samples = Ramp(w, h, f.components);
      std::unique_ptr<CColorSpace> space = f.space();
      CImage image(Owned(samples), static_cast<std::uint32_t>(samples.size()), w, h, *space);
      CSharp_Image_Compression_set(&image, code);
      ASSERT_TRUE(host::NoPending());
      // Default is never reported back: the image names the code it settled on, which is Flate.
      const int expected = code == kestrel::kCompressionDefault ? kestrel::kCompressionFlate : code;
      EXPECT_EQ(CSharp_Image_Compression_get(&image), expected);
      const std::vector<std::uint8_t> back = DataOf(&image);
      if (code == kestrel::kCompressionDCT) {
        // DCT loses detail, so closeness is measured instead. 30 dB is a mean squared error of
        // 255² / 1000, about 65, or a typical error of some 8 levels out of 255.
        EXPECT_GT(Psnr(back, samples), 30.0);
      } else {
        EXPECT_EQ(back, samples);
      }
      // The family and the code are both in the name, so each of the fifteen rounds writes a file
      // of its own.
      const std::string out = dir.File(std::string(f.name) + std::to_string(code) + ".pdf");
      PlaceAndSave(image, out);
      EXPECT_TRUE(QpdfCheck(out));
      // pdfimages's own decoding against ours.
      const std::string stem = dir.File("x");
      contenttest::Run("pdfimages -tiff '" + out + "' '" + stem + "'");
      const std::string mine = dir.File("mine.raw");
      // The file gets what the engine decoded, not the original ramp. For DCT the loss is then on
      // both sides, and what remains is the difference between two decoders.
      testpdf::Store(mine, std::string(back.begin(), back.end()));
      // Raw samples carry no header, so size, depth and format have to be on the command line. The
      // fuzz of 1% lets decoders differ by about 2.5 levels out of 255 before a pixel counts as
      // different.
      const std::string compare = "compare -metric AE -fuzz 1% '" + stem + "-000.tif' -size " + std::to_string(w) + "x" +
                                  std::to_string(h) + " -depth 8 '" + f.format + ":" + mine + "' null: 2> '" +
                                  dir.File("ae.txt") + "'";
      // compare prints its count of differing pixels on stderr, which the command sends to the
      // text file. The exit status is ignored, and the text alone decides.
      Shell(compare);
      EXPECT_EQ(Slurp(dir.File("ae.txt")), "0");
      // The stem is the same in every round. If the file stayed, a round in which pdfimages wrote
      // nothing would be compared with the pixels of the round before.
      std::filesystem::remove(stem + "-000.tif");
    }
  }
}

// Recompressed with the filters it has, an image keeps no predictor its new
// data were not coded with: a PNG predictor is dropped, the TIFF one applied.
TEST_F(ImageTest, RecompressionAnnouncesOnlyThePredictorItApplied) {
  const int w = 8, h = 4;
  // The same picture twice: samples has 4 × 8 = 32 bytes, and png has a filter byte before each
  // row, 36 in all.
  std::string samples, png;
  for (int y = 0; y < h; ++y) {
    png.push_back('\0');  // the PNG row filter None
    for (int x = 0; x < w; ++x) {
      // The largest value is 7 × 30 + 3 × 7 = 231, so no sample wraps and neighbours in a row
      // differ by 30.
      samples.push_back(static_cast<char>(x * 30 + y * 7));
      png.push_back(samples.back());
    }
  }
  // 12 is one of the PNG predictors and 2 is the TIFF one. They need differently coded data, so
  // the PNG rows are replaced below when it is 2.
  for (int predictor : {12, 2}) {
    SCOPED_TRACE(predictor);
    std::string data = png;
    if (predictor == 2) {
      data.clear();
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          // Taken as unsigned, because a plain char may be negative from 128 upwards. The
          // difference is then cut to a byte, which the decoder's addition undoes.
          const int v = static_cast<unsigned char>(samples[y * w + x]);
          // Each sample is stored less its left neighbour, and the first of a row as it is. Row 1,
          // which is 7, 37, 67 and so on, becomes 7, 30, 30.
          data.push_back(static_cast<char>(x == 0 ? v : v - static_cast<unsigned char>(samples[y * w + x - 1])));
        }
      }
    }
    const std::string file = dir.File("predicted.pdf");
    WriteImagePdf(file,
                  "<< /Width 8 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode "
                  "/DecodeParms << /Predictor " + std::to_string(predictor) + " /Columns 8 >> >>",
                  Deflate(data));
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    std::unique_ptr<CImage> image = ImageAt(content.get(), 0);
    ASSERT_NE(image, nullptr);
    const std::vector<std::uint8_t> expected(samples.begin(), samples.end());
    // Shows that the crafted stream is read properly before it is changed, so a mismatch further
    // down belongs to the recompression.
    ASSERT_EQ(DataOf(image.get()), expected);
    CSharp_Image_Compression_set(image.get(), kestrel::kCompressionDefault);
    ASSERT_TRUE(host::NoPending());
    EXPECT_EQ(DataOf(image.get()), expected);
    const std::string out = dir.File("repredicted.pdf");
    // The image comes from a document that is still open and is placed in a second, blank one. The
    // first has to stay open until the save is done.
    PlaceAndSave(*image, out);
    const std::string stem = dir.File("p");
    // Reading the result back through the engine could hide a dictionary that disagrees with the
    // data, so an independent decoder must see the same picture.
    contenttest::Run("pdfimages -tiff '" + out + "' '" + stem + "'");
    const std::string mine = dir.File("mine.raw");
    testpdf::Store(mine, samples);
    // No fuzz here: the compression is lossless, so each of the 32 pixels must match exactly.
    Shell("compare -metric AE '" + stem + "-000.tif' -size 8x4 -depth 8 'gray:" + mine + "' null: 2> '" +
          dir.File("ae.txt") + "'");
    EXPECT_EQ(Slurp(dir.File("ae.txt")), "0");
    std::filesystem::remove(stem + "-000.tif");
  }
}

// Rows filtered as PNG filters them, the filter of row y being filters(y).
template <class Filters>
std::string PngFiltered(const std::string& samples, std::size_t rowBytes, std::size_t pixel, Filters filters) {
  // Each output row is one filter byte followed by rowBytes differences, so a row grows by one
  // byte. The samples must be whole rows, since the loop below reads rowBytes from each row it
  // starts.
  std::string out;
  // Predictions are made from the unfiltered samples, which are what a decoder has restored by the
  // time it reaches the byte. The cast keeps values from 128 upwards positive in the sums.
  const auto at = [&](std::size_t row, std::size_t i) { return static_cast<unsigned char>(samples[row * rowBytes + i]); };
  for (std::size_t y = 0; y * rowBytes < samples.size(); ++y) {
    const int filter = filters(y);
    out.push_back(static_cast<char>(filter));
    for (std::size_t i = 0; i < rowBytes; ++i) {
      // a is the byte one pixel to the left, b the one above and c the one above a. Outside the
      // image they count as 0, so the first row and the first pixel need no case of their own.
      const int a = i >= pixel ? at(y, i - pixel) : 0;
      const int b = y > 0 ? at(y - 1, i) : 0;
      const int c = y > 0 && i >= pixel ? at(y - 1, i - pixel) : 0;
      // The Paeth estimate and its distance from each neighbour. With a = 10, b = 20 and c = 12, p
      // is 18 and the distances are 8, 2 and 6, so b is the prediction.
      const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      // The index is the PNG filter type: None, Sub, Up, Average, Paeth. Ties in Paeth go to a,
      // then b, then c, and a decoder that breaks them in another order would restore different
      // bytes.
      const int predicted[] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
      // The remainder keeps the index inside the table when a caller announces a type PNG does not
      // have: 7 is written in the filter byte while the row is coded as type 2. The cast keeps the
      // difference modulo 256.
      out.push_back(static_cast<char>(at(y, i) - predicted[filter % 5]));
    }
  }
  return out;
}

// Flate rows with the PNG predictors read back for every pixel width;
// streams that do not decode to exactly the rows read as far as they go.
TEST_F(ImageTest, FlateRowsWithPngPredictorsReadBackForEveryPixelWidth) {
  const struct {
    const char* space;
    int colors;
    int bits;
  } cases[] = {
      {"/DeviceGray", 1, 1}, {"/DeviceGray", 1, 4}, {"/DeviceGray", 1, 8}, {"/DeviceGray", 1, 16},
      {"/DeviceRGB", 3, 4},  {"/DeviceRGB", 3, 8},  {"/DeviceCMYK", 4, 8}, {"/DeviceRGB", 3, 16},
      {"/DeviceCMYK", 4, 16},
  };
  // An odd width leaves unused bits at the end of rows below 8 bits a sample. 29 pixels of 1 bit
  // take 4 bytes with 3 bits spare, and 4-bit RGB takes 348 bits in 44 bytes with 4 spare. Eleven
  // rows use every filter at least twice.
  const int w = 29, h = 11;
  // A fixed start makes the same samples in every run, so a failure can be repeated. The generator
  // runs on from case to case.
  std::uint32_t seed = 12345;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.space) + " " + std::to_string(c.bits));
    const std::size_t rowBytes = (static_cast<std::size_t>(w) * c.colors * c.bits + 7) / 8;
    // PNG filters look back by whole bytes, rounded up and at least one. A 1-bit gray pixel counts
    // as 1, 4-bit RGB (12 bits) as 2 and 16-bit CMYK as 8.
    const std::size_t pixel = std::max(1, (c.colors * c.bits + 7) / 8);
    std::string samples;
    for (std::size_t i = 0; i < rowBytes * h; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Smooth with noise, so that every predictor has work to do.
      samples.push_back(static_cast<char>((i % rowBytes) * 3 + (seed >> 28)));
    }
    // The bits past a row's last sample are the writer's; clear them.
    const int spare = static_cast<int>(rowBytes * 8 - static_cast<std::size_t>(w) * c.colors * c.bits);
    // Starts at the last byte of row 0 and steps a row at a time, so only the ending bytes are
    // touched. With 3 spare bits the mask is F8 in its low byte, and with none the byte stays
    // whole.
    for (std::size_t at = rowBytes - 1; at < samples.size(); at += rowBytes) {
      samples[at] = static_cast<char>(samples[at] & (0xFF << spare));
    }
    const std::string filtered = PngFiltered(samples, rowBytes, pixel, [](std::size_t y) { return int(y % 5); });
    const std::string dict = "<< /Width " + std::to_string(w) + " /Height " + std::to_string(h) + " /ColorSpace " +
                             c.space + " /BitsPerComponent " + std::to_string(c.bits) +
                             " /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors " + std::to_string(c.colors) +
                             " /BitsPerComponent " + std::to_string(c.bits) + " /Columns " + std::to_string(w) + " >> >>";
    // Only row 6 announces the type 7, so rows 0 to 5 are the ones that can still be relied on.
    // Later rows may build on row 6 through the row above.
    const std::string bad = PngFiltered(samples, rowBytes, pixel, [](std::size_t y) { return y == 6 ? 7 : int(y % 5); });
    const std::string z = Deflate(filtered);
    const struct {
      const char* name;
      std::string data;
      // Rows after this count are not compared. The cut stream is held to its first row only,
      // since how far half a compressed stream reaches depends on the data.
      std::size_t rowsRight;  // rows that must read back right
    } streams[] = {
        {"whole", z, static_cast<std::size_t>(h)},
        {"cut", z.substr(0, z.size() / 2), 1},
        {"a filter PNG does not have", Deflate(bad), 6},
        {"more rows than the image", Deflate(filtered + filtered.substr(0, rowBytes + 1)), static_cast<std::size_t>(h)},
    };
    for (const auto& stream : streams) {
      SCOPED_TRACE(stream.name);
      const std::string file = dir.File("flate-rows.pdf");
      WriteImagePdf(file, dict, stream.data);
      Document doc = Open(file);
      std::unique_ptr<CPage> page = Page(doc.get(), 0);
      std::unique_ptr<CContent> content = ContentOf(page.get());
      std::unique_ptr<CImage> image = ImageAt(content.get(), 0);
      ASSERT_NE(image, nullptr);
      const std::vector<std::uint8_t> data = DataOf(image.get());
      // A damaged Flate stream is no error here: what could be decoded is delivered. The damaged
      // DCT and fax streams at the end of the file do raise one.
      EXPECT_TRUE(host::NoPending());
      // The result has the size of the full image even when the stream ends early or holds a
      // further row, and the comparison below relies on that.
      ASSERT_EQ(data.size(), samples.size());
      // For 4-bit RGB with six good rows that is 6 × 44 = 264 bytes of the 484.
      const std::size_t right = stream.rowsRight * rowBytes;
      EXPECT_TRUE(std::equal(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(right), samples.begin(),
                             [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
    }
  }
}

TEST_F(ImageTest, BilevelImagesRecompressAsG3AndG4AndOthersAreRefused) {
  // 1-bit rows of 19 pixels, three bytes a row.
  std::string bits;
  // 19 pixels fill two bytes and the top three bits of the third. A0 has its low five bits clear,
  // so a codec that drops the padding still gives back the same bytes.
  for (int y = 0; y < 9; ++y) bits += std::string{char(0xF0 ^ (y * 37)), char(0x3C + y), char(0xA0)};
  // LZW is in the list to show that a 1-bit image is not tied to the fax codes.
  for (int code : {kestrel::kCompressionG3, kestrel::kCompressionG4, kestrel::kCompressionLZW}) {
    SCOPED_TRACE(code);
    const std::string file = dir.File("bilevel" + std::to_string(code) + ".pdf");
    WriteImagePdf(file, "<< /Width 19 /Height 9 /ColorSpace /DeviceGray /BitsPerComponent 1 >>", bits);
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    std::unique_ptr<CImage> image = ImageAt(content.get(), 0);
    CSharp_Image_Compression_set(image.get(), code);
    ASSERT_TRUE(host::NoPending());
    EXPECT_EQ(CSharp_Image_Compression_get(image.get()), code);
    EXPECT_EQ(DataOf(image.get()), Bytes(bits));
    // The image already sits on the page. It is taken out and added again in its recompressed
    // form, which keeps a single image on the page for pdfimages to number as 000. The proxy stays
    // in use after the removal.
    CSharp_Content_RemoveElement(content.get(), 0);
    CSharp_Content_AddElement__SWIG_0(content.get(), CSharp_ImageUpcast(image.get()));
    CSharp_Page_UpdateContent(page.get());
    const std::string out = dir.File("bilevel-out" + std::to_string(code) + ".pdf");
    Save(doc.get(), 1, out);
    ASSERT_TRUE(host::NoPending());
    EXPECT_TRUE(QpdfCheck(out));
    // pdfimages reads the fax data as we wrote it: the same pixels.
    contenttest::Run("pdfimages '" + out + "' '" + dir.File("b") + "'");
    // A PBM file counts 1 as black, DeviceGray counts it as white. Converting to raw 1-bit gray
    // restores the PDF sense and packs each row into whole bytes, ready to compare with bits.
    contenttest::Run("convert '" + dir.File("b-000.pbm") + "' -depth 1 gray:'" + dir.File("b.raw") + "'");
    EXPECT_EQ(testpdf::Read(dir.File("b.raw")), bits);
  }
  std::unique_ptr<CColorSpace> gray = Gray();
  // The space is the right one, DeviceGray, so it is the depth of 8 bits that leads to the
  // refusal.
  CImage eight(Owned(Ramp(4, 4, 1)), 16, 4, 4, *gray);
  CSharp_Image_Compression_set(&eight, kestrel::kCompressionG4);
  host::ExpectPending(Kind::Application,
                      "Image colorspace must be DeviceGray and 1 Bit Per Component to apply G3/G4 Compression.");
  const std::string lab = dir.File("lab.pdf");
  WriteImagePdf(lab, "<< /Width 1 /Height 1 /ColorSpace [/Lab << /WhitePoint [0.9505 1 1.089] >>] /BitsPerComponent 8 >>",
                std::string("\x80\x80\x80", 3));
  Document doc = Open(lab);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  std::unique_ptr<CImage> image = ImageAt(content.get(), 0);
  // Flate itself loses nothing and works for the device spaces above, so it is the Lab space that
  // is refused here.
  CSharp_Image_Compression_set(image.get(), kestrel::kCompressionFlate);
  host::ExpectPending(Kind::Application, "Re-Compression of this image not supported.");
}

// ---- pixels for a bitmap ----

struct BitmapData {
  // The export receives the address of this struct, so the order and width of the members are part
  // of the call: four 32-bit integers, then the pointer. The tests also fill it by position.
  std::int32_t width = 0;
  std::int32_t height = 0;
  // Bytes from the start of one row to the next. It may exceed the bytes of the pixels, and the
  // excess of each row is then zeroed.
  std::int32_t stride = 0;
  std::int32_t format = 137224;
  // Points into a buffer the test keeps, which must have room for height × stride bytes.
  std::uint8_t* scan0 = nullptr;
};

TEST_F(ImageTest, PixelsArriveAsBgrRowsWithZeroedStrideTails) {
  const std::vector<std::uint8_t> rgb{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::unique_ptr<CColorSpace> space = Rgb();
  CImage image(Owned(rgb), 12, 2, 2, *space);
  // Filled with a value the image does not contain, so a byte the export left alone would stand
  // out from one it set to zero.
  std::vector<std::uint8_t> pixels(2 * 9, 0xEE);
  BitmapData bitmap{2, 2, 9, 137224, pixels.data()};
  CSharp_Image_InternalGetData(&image, &bitmap);
  ASSERT_TRUE(host::NoPending());
  // Pixel 1, 2, 3 arrives as 3, 2, 1. Two pixels are 6 bytes, and the other 3 of the 9-byte stride
  // are zero in both rows, the last one included.
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{3, 2, 1, 6, 5, 4, 0, 0, 0, 9, 8, 7, 12, 11, 10, 0, 0, 0}));
  // One byte less than the 2 × 3 = 6 bytes of a row.
  bitmap.stride = 5;
  CSharp_Image_InternalGetData(&image, &bitmap);
  host::ExpectPending(Kind::Application, "Unsupported image (stride (5) cannot be less than row bytes (6))");
  // The size is height × stride: a bitmap of one row has no room for two.
  BitmapData oneRow{2, 1, 6, 137224, pixels.data()};
  // The stride of 6 is enough for a row, but 1 × 6 bytes cannot take the image's two rows of 6.
  CSharp_Image_InternalGetData(&image, &oneRow);
  host::ExpectPending(Kind::Application, "Attempt to write beyond reception buffer");
  // The stride is still 5 from above, so the message also shows that the null pointer is noticed
  // before the stride is judged.
  bitmap.scan0 = nullptr;
  CSharp_Image_InternalGetData(&image, &bitmap);
  host::ExpectPending(Kind::Application, "Buffer must not be null");
}

TEST_F(ImageTest, FourBitRgbIsWidenedWithinTheRowAndLeavesCanariesAlone) {
  // Three pixels of 4-bit RGB: nine nibbles, five bytes a row (the last
  // half byte pads), two rows.
  const std::string rows("\x01\x23\x45\x67\x8F\xFE\xDC\xBA\x98\x70", 10);
  const std::string file = dir.File("nibbles.pdf");
  WriteImagePdf(file, "<< /Width 3 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 4 >>", rows);
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  std::unique_ptr<CImage> image = ImageAt(content.get(), 0);
  // Widened, a row takes ten bytes: a stride of nine is refused.
  std::vector<std::uint8_t> buffer(8 + 2 * 12 + 8, 0xCC);
  // The bitmap starts 8 bytes into the buffer. Its two rows of 12 end at index 32, which leaves 8
  // filler bytes on either side to reveal a write outside it.
  BitmapData bitmap{3, 2, 9, 137224, buffer.data() + 8};
  CSharp_Image_InternalGetData(image.get(), &bitmap);
  host::ExpectPending(Kind::Application, "Unsupported image (stride (9) cannot be less than row bytes (10))");
  bitmap.stride = 12;
  CSharp_Image_InternalGetData(image.get(), &bitmap);
  ASSERT_TRUE(host::NoPending());
  // Multiplying by 17 repeats the nibble in both halves of the byte, so 0 stays 0, 1 becomes 0x11
  // and 15 becomes 255.
  auto v = [](int nibble) { return static_cast<std::uint8_t>(nibble * 17); };
  // The row 01 23 45 67 8F holds the nibbles 0 to 8 and a padding F. The three pixels come out
  // with their components reversed, the padding is widened as a tenth byte, and the two bytes left
  // of the stride are zero.
  const std::vector<std::uint8_t> first{v(2), v(1), v(0), v(5), v(4), v(3), v(8), v(7), v(6), v(0xF), 0, 0};
  const std::vector<std::uint8_t> second{v(0xD), v(0xE), v(0xF), v(0xA), v(0xB), v(0xC), v(7), v(8), v(9), v(0), 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + 8, buffer.begin() + 20), first);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + 20, buffer.begin() + 32), second);
  // Checks both margins, indexes 0 to 7 before the bitmap and 32 to 39 behind it.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(buffer[i], 0xCC);
    EXPECT_EQ(buffer[32 + i], 0xCC);
  }
}

// LittleCMS converting the same 8-bit samples to sRGB.
std::vector<std::uint8_t> Lcms(cmsHPROFILE input, cmsUInt32Number format, const std::string& samples, int pixels) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  // Intent and flags decide the rounding of the result, and the tests compare byte for byte, so a
  // change here would move the expected values away from the engine's.
  cmsHTRANSFORM transform = cmsCreateTransform(input, format, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  std::vector<std::uint8_t> rgb(pixels * 3);
  cmsDoTransform(transform, samples.data(), rgb.data(), pixels);
  cmsDeleteTransform(transform);
  cmsCloseProfile(srgb);
  // The input profile is closed here, so a caller must open one for each call and not use it
  // afterwards.
  cmsCloseProfile(input);
  return rgb;
}

// Works on its own copy of the pixels. The bound i + 2 keeps the swap inside the vector even if
// the length is not a multiple of three.
std::vector<std::uint8_t> Bgr(std::vector<std::uint8_t> rgb) {
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
  return rgb;
}

TEST_F(ImageTest, OtherSpacesArriveAsLittleCmsConvertsThem) {
  // Four pixels of four bytes: no ink, full cyan, a mixture and full black. The length is given
  // because the text holds zero bytes.
  const std::string cmyk("\x00\x00\x00\x00\xff\x00\x00\x00\x20\x80\x10\x40\x00\x00\x00\xff", 16);
  const std::string profileFile = CMYKProfilePath();
  const std::string lab("\x80\x80\x80\x40\xa0\x60", 6);
  struct Case {
    const char* name;
    std::string dict;
    std::string data;
    // Run only when its case is reached. The functions capture the local strings by reference, so
    // those must outlive the table.
    std::function<std::vector<std::uint8_t>()> expected;
    int pixels;
  };
  std::vector<Case> cases;
  cases.push_back({"cmyk", "<< /Width 4 /Height 1 /ColorSpace /DeviceCMYK /BitsPerComponent 8 >>", cmyk,
                   [&] { return Lcms(cmsOpenProfileFromFile(profileFile.c_str(), "r"), TYPE_CMYK_8, cmyk, 4); }, 4});
  cases.push_back({"lab", "<< /Width 2 /Height 1 /ColorSpace [/Lab << /WhitePoint [0.9642 1 0.8249] /Range [-128 127 -128 127] >>] "
                          "/BitsPerComponent 8 >>",
                   lab,
                   [&] {
                     // The samples in Lab units as the Decode defaults read them.
                     std::vector<double> values;
                     for (std::size_t i = 0; i < lab.size(); ++i) {
                       const double u = static_cast<unsigned char>(lab[i]) / 255.0;
                       // The first component runs from 0 to 100, the other two from -128 to 127. A
                       // byte of 0x80 is thus 50.2 as the first and -128 + 128 = 0 as the second
                       // or third.
                       values.push_back(i % 3 == 0 ? u * 100 : -128 + u * 255);
                     }
                     // D50 is the white point written in the crafted dictionary, so both
                     // conversions start from the same white.
                     cmsHPROFILE labProfile = cmsCreateLab4Profile(cmsD50_xyY());
                     cmsHPROFILE srgb = cmsCreate_sRGBProfile();
                     cmsHTRANSFORM t = cmsCreateTransform(labProfile, TYPE_Lab_DBL, srgb, TYPE_RGB_8,
                                                          INTENT_RELATIVE_COLORIMETRIC, 0);
                     std::vector<std::uint8_t> rgb(6);
                     cmsDoTransform(t, values.data(), rgb.data(), 2);
                     cmsDeleteTransform(t);
                     cmsCloseProfile(srgb);
                     cmsCloseProfile(labProfile);
                     return rgb;
                   },
                   2});
  cases.push_back({"indexed", "<< /Width 3 /Height 1 /ColorSpace [/Indexed /DeviceCMYK 1 <00000000ff000000>] "
                              "/BitsPerComponent 8 >>",
                   std::string("\x01\x00\x01", 3),
                   [&] {
                     // The indexes 1, 0, 1 looked up in the table by hand: entry 1 is ff000000 and
                     // entry 0 is all zero, which gives three CMYK pixels.
                     const std::string looked("\xff\x00\x00\x00\x00\x00\x00\x00\xff\x00\x00\x00", 12);
                     return Lcms(cmsOpenProfileFromFile(profileFile.c_str(), "r"), TYPE_CMYK_8, looked, 3);
                   },
                   3});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.File(std::string(c.name) + ".pdf");
    WriteImagePdf(file, c.dict, c.data);
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    std::unique_ptr<CImage> image = ImageAt(content.get(), 0);
    // The stride is exactly three bytes a pixel, so there is no tail and the whole buffer can be
    // compared with the expected colors.
    std::vector<std::uint8_t> pixels(c.pixels * 3, 0xEE);
    BitmapData bitmap{c.pixels, 1, c.pixels * 3, 137224, pixels.data()};
    CSharp_Image_InternalGetData(image.get(), &bitmap);
    ASSERT_TRUE(host::NoPending());
    EXPECT_EQ(pixels, Bgr(c.expected()));
  }
}

// A space of two components whose profile is a CMYK one: converting its
// samples must not read four bytes a pixel from rows of two.
TEST_F(ImageTest, ConversionRefusesSpacesOfTwoComponents) {
  const std::string profile = Slurp(CMYKProfilePath());
  // An ICC profile starts with a header of 128 bytes. A missing or stunted file would give the
  // image a broken profile, and the refusal below would then prove nothing about the component
  // count.
  ASSERT_GT(profile.size(), 128u);
  for (const char* space : {"[/ICCBased 0 0 R]", "[/Indexed [/ICCBased 0 0 R] 1 <00000000ffff>]"}) {
    SCOPED_TRACE(space);
    // The text of the loop is only a label and a switch. The space itself is built below from qpdf
    // objects, since it refers to a profile stream made in the same file.
    const bool indexed = std::strstr(space, "Indexed") != nullptr;
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle icc = pdf.newStream(profile);
    // Announces two components over a profile made for four, the contradiction the conversion has
    // to notice.
    icc.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(2));
    // 64 pixels take 64 bytes as indexes, all pointing at entry 1, or 128 bytes as direct samples
    // of two components.
    QPDFObjectHandle image = pdf.newStream(indexed ? std::string(64, '\x01') : std::string(128, '\x40'));
    image.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    image.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(8));
    image.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(8));
    image.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    QPDFObjectHandle iccSpace = QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/ICCBased"), icc});
    image.getDict().replaceKey(
        "/ColorSpace", indexed ? QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/Indexed"), iccSpace,
                                                             QPDFObjectHandle::newInteger(1),
                                                             QPDFObjectHandle::newString(std::string("\0\0\xff\xff", 4))})
                               : iccSpace);
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
    page.replaceKey("/Contents", pdf.newStream("q 100 0 0 100 0 0 cm /Im0 Do Q"));
    page.replaceKey("/Resources", QPDFObjectHandle::newDictionary(
                                      {{"/XObject", QPDFObjectHandle::newDictionary({{"/Im0", image}})}}));
    QPDFPageDocumentHelper(pdf).addPage(page, false);
    const std::string file = dir.File("two.pdf");
    QPDFWriter writer(pdf, file.c_str());
    writer.setStaticID(true);
    writer.write();

    Document doc = Open(file);
    std::unique_ptr<CPage> pageProxy = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(pageProxy.get());
    std::unique_ptr<CImage> element = ImageAt(content.get(), 0);
    ASSERT_NE(element, nullptr);
    kestrel::ASErrorCode code = 0;
    kestrel::PDEElement made = nullptr;
    // The engine call is made directly and not through an export, so its error arrives as a C++
    // exception and not as a pending one. The frame sits inside the try block and is gone before
    // the handler runs.
    try {
      kestrel::EngineExceptionFrame frame;
      made = kestrel::binding::QMExtras::ImageToSRGB(element->GetPDEImage());
    } catch (const kestrel::framework::KestrelLibraryError& e) {
      code = e.errorCode;
    }
    // Released before the checks: if the conversion did give an object, the test fails for that
    // alone and not for a leftover object as well.
    if (made != nullptr) kestrel::ReleasePDEObject(made);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(code, kestrel::kErrBadColorSpace);
  }
}

TEST_F(ImageTest, InlineImagesAreImagesWithTheirSamplesAndPixels) {
  const std::string file = dir.File("inline.pdf");
  // Two RGB pixels of 8 bits follow the single blank after ID. The keys are the short forms
  // allowed in inline images, which the getters below must understand like the long ones.
  WritePdf(file, {{{std::string("q 20 0 0 10 0 0 cm BI /W 2 /H 1 /CS /RGB /BPC 8 ID \x01\x02\x03\x04\x05\x06 EI Q", 62)},
                   nullptr}});
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  std::unique_ptr<CImage> image = ImageAt(content.get(), 0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(CSharp_Image_Width_get(image.get()), 2);
  EXPECT_EQ(CSharp_Image_NumberComponents_get(image.get()), 3);
  EXPECT_EQ(DataOf(image.get()), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(CSharp_Image_Stream_get(image.get()), 0);
  EXPECT_TRUE(host::Proxies().empty());  // no stream: null
  // Two bytes more than the 6 a row needs, expected as zeros at the end.
  std::vector<std::uint8_t> pixels(8, 0xEE);
  BitmapData bitmap{2, 1, 8, 137224, pixels.data()};
  CSharp_Image_InternalGetData(image.get(), &bitmap);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{3, 2, 1, 6, 5, 4, 0, 0}));
}

// ---- resampling ----

TEST_F(ImageTest, ResamplingFollowsThePlacementAndRefusesWhatItCannotDo) {
  // 600 × 300 samples of 8-bit RGB over 144 × 72 points: 300 dpi both ways.
  const int w = 600, h = 300;
  const std::vector<std::uint8_t> samples = Ramp(w, h, 3);
  std::unique_ptr<CColorSpace> rgb = Rgb();
  struct Case {
    const char* name;
    // Places the unit square on the page, so the lengths of its two axes in points, set against
    // the sample counts, give the resolution.
    kestrel::CMatrix matrix;
    int resolution;
    int width, height;  // 0: the message instead
    const char* message;
  };
  // The new size is the axis length over 72 times the resolution: 144 / 72 × 150 = 300 by 72 / 72
  // × 150 = 150. The quarter turn keeps 300 by 150 because each axis is measured along the image.
  // At 100000 the result would be 200000 × 100000 × 3 bytes, 60 GB.
  const Case cases[] = {
      {"half", {144, 0, 0, 72, 0, 0}, 150, 300, 150, nullptr},
      {"double", {144, 0, 0, 72, 0, 0}, 600, 1200, 600, nullptr},
      {"same", {144, 0, 0, 72, 0, 0}, 300, 600, 300, nullptr},
      {"quarter turn", {0, 144, -72, 0, 72, 0}, 150, 300, 150, nullptr},
      {"skewed", {144, 10, 0, 72, 0, 0}, 150, 0, 0, "Resampling of images not aligned to axes not supported."},
      {"to nothing", {144, 0, 0, 72, 0, 0}, 0, 0, 0, "Conversion of this image to this new resolution will fail."},
      {"past the budget", {144, 0, 0, 72, 0, 0}, 100000, 0, 0, "Conversion of this image to this new resolution will fail."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new image, so no matrix or result carries over.
    CImage image(Owned(samples), static_cast<std::uint32_t>(samples.size()), w, h, *rgb);
    image.SetMatrix(c.matrix);
    CSharp_Image_ChangeResolution(&image, c.resolution);
    if (c.message != nullptr) {
      host::ExpectPending(Kind::Application, c.message);
      // After a refusal there is no image to take.
      continue;
    }
    std::unique_ptr<CImage> made = Take<CImage>(FactoryClass::Image);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(CSharp_Image_Width_get(made.get()), c.width);
    EXPECT_EQ(CSharp_Image_Height_get(made.get()), c.height);
    const std::vector<std::uint8_t> data = DataOf(made.get());
    ASSERT_EQ(data.size(), static_cast<std::size_t>(c.width) * c.height * 3);
    // Nearest neighbour: destination (x, y) copies source (x w / W, y h / H).
    for (int y : {0, c.height / 2, c.height - 1}) {
      for (int x : {0, c.width / 3, c.width - 1}) {
        // Integer division rounds down, so the last column stays inside the source: 1199 × 600 /
        // 1200 is 599 when doubling. When halving, column 100 copies source column 200.
        const int sx = x * w / c.width, sy = y * h / c.height;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(data[(y * c.width + x) * 3 + k], samples[(sy * w + sx) * 3 + k]);
      }
    }
    if (c.resolution == 300) {
      EXPECT_EQ(made->GetPDEElement(), image.GetPDEElement());  // nothing resampled
    }
  }
  // One axis at the resolution is not enough to leave it alone.
  CImage uneven(Owned(samples), static_cast<std::uint32_t>(samples.size()), w, h, *rgb);
  uneven.SetMatrix(kestrel::CMatrix(144, 0, 0, 144, 0, 0));  // 300 by 150 dpi
  // The width already fits, but the 300 rows over 144 points must become 144 / 72 × 300 = 600, so
  // the image has to be resampled.
  CSharp_Image_ChangeResolution(&uneven, 300);
  std::unique_ptr<CImage> made = Take<CImage>(FactoryClass::Image);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(CSharp_Image_Width_get(made.get()), 600);
  EXPECT_EQ(CSharp_Image_Height_get(made.get()), 600);
}

TEST_F(ImageTest, ResamplingTakesTheSoftMaskOnItsOwnGridAndRefusesOtherDepths) {
  // A 4 × 2 gray image with a 2 × 1 mask: the mask is sampled where the
  // picture is.
  const std::string file = dir.File("masked.pdf");
  // Four samples over 4 points and two over 2 points are 72 dpi. The mask has one value for the
  // left half, 0x10, and one for the right, 0xf0.
  WritePdf(file, {{{"q 4 0 0 2 0 0 cm /Im0 Do Q"}, [](QPDF& pdf) {
                     QPDFObjectHandle mask = pdf.newStream(std::string("\x10\xf0", 2));
                     mask.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
                     mask.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
                     mask.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(2));
                     mask.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(1));
                     mask.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
                     mask.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
                     QPDFObjectHandle image = pdf.newStream(std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
                     image.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
                     image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
                     image.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(4));
                     image.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(2));
                     image.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
                     image.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
                     image.getDict().replaceKey("/SMask", mask);
                     QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
                     resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary({{"/Im0", image}}));
                     return resources;
                   }}});
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  std::unique_ptr<CImage> image = ImageAt(content.get(), 0);
  CSharp_Image_ChangeResolution(image.get(), 144);  // 72 dpi to 144: twice as many samples
  std::unique_ptr<CImage> made = Take<CImage>(FactoryClass::Image);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(CSharp_Image_Width_get(made.get()), 8);
  CSharp_Image_SoftMask_get(made.get());
  std::unique_ptr<CImage> mask = Take<CImage>(FactoryClass::Image);
  ASSERT_NE(mask, nullptr);
  // The mask gets the picture's new size, 8 × 4, and not twice its own, which would be 4 × 2.
  EXPECT_EQ(CSharp_Image_Width_get(mask.get()), 8);
  EXPECT_EQ(CSharp_Image_Height_get(mask.get()), 4);
  const std::vector<std::uint8_t> alpha = DataOf(mask.get());
  ASSERT_EQ(alpha.size(), 32u);
  // Column x of the new mask copies column x × 2 / 8 of the old one: columns 0 to 3 take the first
  // value and 4 to 7 the second. The last byte, 31, lies in the right half of the bottom row.
  EXPECT_EQ(alpha[0], 0x10);
  EXPECT_EQ(alpha[3], 0x10);
  EXPECT_EQ(alpha[4], 0xf0);
  EXPECT_EQ(alpha[31], 0xf0);

  const std::string oneBit = dir.File("one.pdf");
  // Placed at 8 × 1 points, so the image is at 72 dpi and aligned with the axes. The request for
  // 144 then needs real resampling, and the depth of 1 bit is what is refused.
  WriteImagePdf(oneBit, "<< /Width 8 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 1 >>", "\x0f",
                "q 8 0 0 1 0 0 cm /Im0 Do Q");
  Document other = Open(oneBit);
  std::unique_ptr<CPage> otherPage = Page(other.get(), 0);
  std::unique_ptr<CContent> otherContent = ContentOf(otherPage.get());
  std::unique_ptr<CImage> bilevel = ImageAt(otherContent.get(), 0);
  CSharp_Image_ChangeResolution(bilevel.get(), 144);
  host::ExpectPending(Kind::Application, "Resampling of this image not supported.");
}

// ---- crafted XObjects ----

TEST_F(ImageTest, CraftedImagesGiveClearErrors) {
  // A DCT stream of a 16 × 16 gray image, made by recompressing samples.
  std::unique_ptr<CColorSpace> gray = Gray();
  CImage source(Owned(Ramp(16, 16, 1)), 256, 16, 16, *gray);
  CSharp_Image_Compression_set(&source, kestrel::kCompressionDCT);
  std::string dct;
  {
    kestrel::CosObj stream{};
    kestrel::EngineExceptionFrame frame;
    kestrel::binding::PDFEditRead::ImageGetCosObj(source.GetPDEImage(), &stream);
    // Raw means the stream as stored, still DCT coded, since the cases below cut and reuse the
    // coded bytes.
    const kestrel::ASStm stm = kestrel::binding::Cos::StreamOpen(stream, kestrel::kStreamRaw);
    char piece[4096];
    for (;;) {
      // With items of one byte the returned count is the number of bytes in piece. Zero or less
      // ends the loop.
      const kestrel::ASInt32 n = kestrel::binding::OrbiSupport::ReadStreamRead(piece, 1, sizeof piece, stm);
      if (n <= 0) break;
      dct.append(piece, n);
    }
    kestrel::binding::OrbiSupport::ReadStreamClose(stm);
  }
  // Makes sure there is a real stream to cut: the cases below take half of it, and all but its
  // last 12 bytes, a subtraction that would wrap on a shorter one.
  ASSERT_GT(dct.size(), 100u);
  const struct {
    Crafted image;
    // Tells the causes apart: dimensions beyond the limit, data that end or decode wrongly, a
    // coded frame that contradicts the dictionary, and a filter the engine does not have.
    kestrel::ASErrorCode code;
  } cases[] = {
      {{"huge", "<< /Width 100000 /Height 100000 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode >>",
        Deflate("tiny")},
       kestrel::kErrImageTooLarge},
      {{"cut dct", "<< /Width 16 /Height 16 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode >>",
        dct.substr(0, dct.size() / 2)},
       kestrel::kErrImageDataDamaged},
      // Cut inside the entropy-coded samples, past every table.
      {{"dct cut in its samples", "<< /Width 16 /Height 16 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode >>",
        dct.substr(0, dct.size() - 12)},
       kestrel::kErrImageDataDamaged},
      {{"frame larger", "<< /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode >>", dct},
       kestrel::kErrBadImage},
      {{"cut fax", "<< /Width 64 /Height 64 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
                   "/DecodeParms << /K -1 /Columns 64 >> >>",
        std::string("\x26\xa0", 2)},
       kestrel::kErrImageDataDamaged},
      // A predictor row of 666 MB for an image of 36 bytes: refused before
      // the decoder allocates it.
      {{"predictor columns", "<< /Width 3 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 16 /Filter /FlateDecode "
                             "/DecodeParms << /Predictor 15 /Colors 3 /BitsPerComponent 16 /Columns 111111113 >> >>",
        Deflate(std::string(42, '\0'))},
       kestrel::kErrImageDataDamaged},
      // The same size asked for through many colours and few columns.
      {{"predictor colors", "<< /Width 3 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 16 /Filter /FlateDecode "
                            "/DecodeParms << /Predictor 15 /Colors 1000 /BitsPerComponent 16 /Columns 1000000 >> >>",
        Deflate(std::string(42, '\0'))},
       kestrel::kErrImageDataDamaged},
      {{"jpx", "<< /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /JPXDecode >>", "xx"},
       kestrel::kErrImageDataDamaged},
      {{"cut jbig2", "<< /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode >>", "xx"},
       kestrel::kErrImageDataDamaged},
      // A filter no one knows: its raw bytes are no samples, however many.
      {{"unknown filter", "<< /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FooDecode >>",
        std::string(8192, 'x')},
       kestrel::kErrImageFilterUnsupported},
      {{"unknown filter behind flate",
        "<< /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter [/FlateDecode /FooDecode] >>",
        Deflate(std::string(8192, 'x'))},
       kestrel::kErrImageFilterUnsupported},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image.name);
    const std::string file = dir.File("crafted.pdf");
    WriteImagePdf(file, c.image.dict, c.image.data);
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    std::unique_ptr<CImage> image = ImageAt(content.get(), 0);
    // Opening the file and fetching the element must succeed even for these images. The error
    // belongs to the request for the samples.
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(CSharp_Image_Data_get(image.get()), nullptr);
    // Takes the errors out as it returns them, so the count of one holds anew for each case.
    const std::vector<host::Pending> pending = host::TakePending();
    ASSERT_EQ(pending.size(), 1u);
    // The error comes from the engine and carries its code, unlike the application errors with a
    // message text that the tests above expect.
    EXPECT_EQ(pending[0].kind, Kind::Library);
    EXPECT_EQ(pending[0].code, c.code);
  }
}

}  // namespace
