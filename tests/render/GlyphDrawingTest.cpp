// Glyphs and rules drawn as pdftoppm draws them: a CID-keyed CFF font whose
// CIDs are not its glyph numbers, Type 3 glyphs that paint inline image
// masks, rules thinner than a pixel, and smoothing as the record asks.
#include <gtest/gtest.h>

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <qpdf/QPDF.hh>

#include <filesystem>
#include <set>

#include "engine/render/LazyCairo.h"
#include "tests/render/RenderSupport.h"

namespace {

using namespace rendertest;

class GlyphDrawingTest : public kestrel::test::LibraryTest {
 protected:
  testpdf::TempDir dir;
};

void ExpectAlike(const std::string& file, const std::string& what, std::vector<int> dpis = {72, 150}) {
  Document doc = Open(file);
  ASSERT_NE(doc, nullptr) << what;
  for (int dpi : dpis) {
    const Image ours = Draw(doc.get(), dpi), theirs = Pdftoppm(file, dpi);
    const Agreement agreement = Compare(ours, theirs);
    EXPECT_TRUE(agreement.Holds()) << what << " at " << dpi << ": " << agreement;
    EXPECT_GT(agreement.inked, 10u) << what << " at " << dpi;
    if (!agreement.Holds() && std::getenv("KESTREL_KEEP_DRAWINGS") != nullptr) {
      const std::string stem = std::string(std::getenv("KESTREL_KEEP_DRAWINGS")) + "/" +
                               std::filesystem::path(file).stem().string() + std::to_string(dpi);
      WritePnm(ours, stem + "-ours.ppm");
      WritePnm(theirs, stem + "-theirs.ppm");
    }
  }
  EXPECT_TRUE(host::NoPending()) << what;
}

// A CFF program's offsets and numbers, enough to find its charset.
struct Cff {
  const std::string& data;
  std::size_t Card(std::size_t at, int size) const {
    std::size_t v = 0;
    for (int i = 0; i < size; ++i) v = v << 8 | static_cast<unsigned char>(data.at(at + i));
    return v;
  }
  // The offset past an INDEX, and where its first item starts and ends.
  std::size_t Index(std::size_t at, std::size_t* first = nullptr, std::size_t* firstEnd = nullptr,
                    std::size_t* count = nullptr) const {
    const std::size_t n = Card(at, 2);
    if (count != nullptr) *count = n;
    if (n == 0) return at + 2;
    const int offSize = static_cast<int>(Card(at + 2, 1));
    const std::size_t base = at + 3 + (n + 1) * offSize - 1;
    if (first != nullptr) *first = base + Card(at + 3, offSize);
    if (firstEnd != nullptr) *firstEnd = base + Card(at + 3 + offSize, offSize);
    return base + Card(at + 3 + n * offSize, offSize);
  }
  // An integer operand of a top DICT operator (one byte), or 0.
  long Operand(std::size_t from, std::size_t to, int op) const {
    std::vector<long> stack;
    for (std::size_t i = from; i < to;) {
      const int b = static_cast<unsigned char>(data[i]);
      if (b == 28) stack.push_back(static_cast<short>(Card(i + 1, 2))), i += 3;
      else if (b == 29) stack.push_back(static_cast<int>(Card(i + 1, 4))), i += 5;
      else if (b == 30) {
        for (++i; i < to && (static_cast<unsigned char>(data[i]) & 0x0F) != 0x0F && (static_cast<unsigned char>(data[i]) >> 4) != 0x0F; ++i) {}
        ++i;
        stack.push_back(0);
      } else if (b >= 32 && b <= 246) stack.push_back(b - 139), ++i;
      else if (b >= 247 && b <= 250) stack.push_back((b - 247) * 256 + static_cast<unsigned char>(data[i + 1]) + 108), i += 2;
      else if (b >= 251 && b <= 254) stack.push_back(-(b - 251) * 256 - static_cast<unsigned char>(data[i + 1]) - 108), i += 2;
      else {
        if (b == op && !stack.empty()) return stack.back();
        i += b == 12 ? 2 : 1;
        stack.clear();
      }
    }
    return 0;
  }
};

// Cairo embeds an OpenType CFF program's glyphs beyond Latin as a CID-keyed
// CFF font whose CIDs are its glyph numbers; moving every CID but 0 up by
// `shift` in its charset (and in the page) makes a font like those TeX
// engines write, whose CIDs are the glyph numbers of the whole font.
std::string CidKeyedCffPage(const testpdf::TempDir& dir, int shift, int* glyphs) {
  const std::string made = dir.File("cairo.pdf");
  FT_Library library;
  FT_Init_FreeType(&library);
  FT_Face face = nullptr;
  if (FT_New_Face(library, "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", 0, &face) != 0) {
    FT_Done_FreeType(library);
    return "";
  }
  cairo_surface_t* surface = kestrel::engine::cairo::cairo_pdf_surface_create(made.c_str(), 200, 100);
  cairo_t* cr = kestrel::engine::cairo::cairo_create(surface);
  cairo_font_face_t* font = kestrel::engine::cairo::cairo_ft_font_face_create_for_ft_face(face, 0);
  kestrel::engine::cairo::cairo_set_font_face(cr, font);
  kestrel::engine::cairo::cairo_set_font_size(cr, 30);
  kestrel::engine::cairo::cairo_move_to(cr, 10, 60);
  kestrel::engine::cairo::cairo_show_text(cr, "\xCE\xA9\xCE\x94\xCE\xA3\xD0\x96\xD0\xA9");  // ΩΔΣЖЩ
  kestrel::engine::cairo::cairo_destroy(cr);
  kestrel::engine::cairo::cairo_surface_destroy(surface);
  kestrel::engine::cairo::cairo_font_face_destroy(font);
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  QPDF q;
  q.processFile(made.c_str());
  std::string program;
  for (QPDFObjectHandle& object : q.getAllObjects()) {
    if (object.isStream() && object.getDict().getKey("/Subtype").isNameAndEquals("/CIDFontType0C")) {
      program = object.getStreamData(qpdf_dl_all)->getSize() > 0
                    ? std::string(reinterpret_cast<const char*>(object.getStreamData(qpdf_dl_all)->getBuffer()),
                                  object.getStreamData(qpdf_dl_all)->getSize())
                    : std::string();
    }
  }
  if (program.empty()) return "";
  const Cff cff{program};
  std::size_t top = 0, topEnd = 0, count = 0;
  const std::size_t names = cff.Index(cff.Card(2, 1));
  cff.Index(names, &top, &topEnd);
  const long charset = cff.Operand(top, topEnd, 15);
  cff.Index(static_cast<std::size_t>(cff.Operand(top, topEnd, 17)), nullptr, nullptr, &count);
  *glyphs = static_cast<int>(count);
  const int format = static_cast<int>(cff.Card(charset, 1));
  auto put = [&](std::size_t at, std::size_t v) {
    program[at] = static_cast<char>(v >> 8);
    program[at + 1] = static_cast<char>(v & 0xFF);
  };
  if (format == 0) {
    for (std::size_t g = 1; g < count; ++g) put(charset + 1 + 2 * (g - 1), cff.Card(charset + 1 + 2 * (g - 1), 2) + shift);
  } else {
    const int left = format == 1 ? 1 : 2;
    for (std::size_t at = charset + 1, covered = 1; covered < count; at += 2 + left) {
      put(at, cff.Card(at, 2) + shift);
      covered += cff.Card(at + 2, left) + 1;
    }
  }
  std::string text, widths;
  for (int cid = 1; cid < *glyphs; ++cid) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", cid + shift);
    text += hex;
  }
  widths = "[" + std::to_string(1 + shift) + " [";
  for (int cid = 1; cid < *glyphs; ++cid) widths += "700 ";
  widths += "]]";
  return PageFile(dir, "cid.pdf", "BT /F1 30 Tf 10 50 Td <" + text + "> Tj ET", "<< /Font << /F1 5 0 R >> >>",
                  {"<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+NimbusSans-Regular /Encoding /Identity-H "
                   "/DescendantFonts [6 0 R] >>",
                   "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /ABCDEF+NimbusSans-Regular "
                   "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R "
                   "/DW 700 /W " + widths + " >>",
                   "<< /Type /FontDescriptor /FontName /ABCDEF+NimbusSans-Regular /Flags 4 /FontBBox [-210 -299 1032 1075] "
                   "/ItalicAngle 0 /Ascent 729 /Descent -271 /CapHeight 729 /StemV 80 /FontFile3 8 0 R >>",
                   "<< /Subtype /CIDFontType0C /Length " + std::to_string(program.size()) + " >>\nstream\n" + program +
                       "\nendstream"},
                  220);
}

TEST_F(GlyphDrawingTest, ACidKeyedCffFontDrawsEachCidThroughItsCharset) {
  for (int shift : {0, 100}) {
    int glyphs = 0;
    const std::string file = CidKeyedCffPage(dir, shift, &glyphs);
    if (file.empty()) GTEST_SKIP() << "no NimbusSans-Regular.otf (fonts-urw-base35)";
    ASSERT_GE(glyphs, 6) << "cairo embedded the five letters in one CID-keyed font";
    ExpectAlike(file, "CIDs moved up by " + std::to_string(shift));
  }
}

// Two Type 3 glyphs, each an inline 8 by 8 image mask of its own: bars
// across and bars down (samples of whole pixels at 72 and 150 dpi).
TEST_F(GlyphDrawingTest, EachType3GlyphDrawsItsOwnInlineImage) {
  const std::string across = "1000 0 0 0 1000 1000 d1 q 1000 0 0 1000 0 0 cm BI /IM true /W 8 /H 8 /BPC 1 ID " +
                             std::string("\x00\x00\xFF\xFF\x00\x00\xFF\xFF", 8) + " EI Q";
  const std::string down = "1000 0 0 0 1000 1000 d1 q 1000 0 0 1000 0 0 cm BI /IM true /W 8 /H 8 /BPC 1 ID " +
                           std::string("\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC", 8) + " EI Q";
  const std::string file = PageFile(
      dir, "bitmaps.pdf", "0 0 0.5 rg BT /T3 96 Tf 24 48 Td (abba) Tj ET", "<< /Font << /T3 5 0 R >> >>",
      {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
       "/CharProcs << /a 6 0 R /b 7 0 R >> /Encoding << /Differences [97 /a /b] >> "
       "/FirstChar 97 /LastChar 98 /Widths [1000 1000] /Resources << >> >>",
       "<< /Length " + std::to_string(across.size()) + " >>\nstream\n" + across + "\nendstream",
       "<< /Length " + std::to_string(down.size()) + " >>\nstream\n" + down + "\nendstream"},
      432);
  ExpectAlike(file, "type 3 bitmaps");
}

// Rules of 0.48 points (filled rectangles, a 1 by 1 image mask stretched,
// across and down) at 72 dpi: a full pixel of the rule's color, whatever
// the thin-line setting, as readers draw them. Thin strokes follow the
// setting.
TEST_F(GlyphDrawingTest, RulesThinnerThanAPixelFillAWholePixel) {
  const std::string zero(1, '\0');
  const std::string content =
      "0 g 10.08 10 0.48 100 re f 20 30.72 100 0.48 re f 30.72 10 m 31.2 10 l 31.2 110 l 30.72 110 l h f "
      "q 0.48 0 0 100 40.32 10 cm BI /IM true /W 1 /H 1 /BPC 1 ID " + zero + " EI Q "
      "q 100 0 0 0.48 20 50.4 cm BI /IM true /W 1 /H 1 /BPC 1 ID " + zero + " EI Q "
      "0.3 w 60.5 10 m 60.5 110 l S";
  const std::string file = PageFile(dir, "rules.pdf", content, "<< >>", {}, 144);
  Document doc = Open(file);
  for (bool thinLines : {false, true}) {
    std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
    Params params = NewParams();
    int w = 0, h = 0;
    Fit(params.get(), 0, 0, 144, 144, 72, &w, &h);
    CSharp_DrawParams_SmoothFlags_set(params.get(), 7);
    CSharp_DrawParams_EnableThinLineHeuristics_set(params.get(), thinLines);
    const Image image = Unpad(DrawBytes(page.get(), params.get()), w, h, 3);
    ASSERT_EQ(image.width, 144);
    auto darkest = [&](bool column, int from, int to, int at) {
      int least = 255;
      for (int i = from; i < to; ++i) least = std::min<int>(least, column ? image.At(i, at)[0] : image.At(at, i)[0]);
      return least;
    };
    // Down rules at x 10.08, 30.72 and 40.32, across rules at y 30.72 and
    // 50.4 from the bottom (rows 144 - y down): whole pixels at 150 dpi, so
    // that two readers place them alike there too.
    EXPECT_EQ(darkest(true, 8, 13, 60), 0) << "a filled rectangle down, thin lines " << thinLines;
    EXPECT_EQ(darkest(true, 28, 33, 60), 0) << "a four-sided path down";
    EXPECT_EQ(darkest(true, 38, 43, 60), 0) << "an image mask down";
    EXPECT_EQ(darkest(false, 144 - 33, 144 - 28, 70), 0) << "a filled rectangle across";
    EXPECT_EQ(darkest(false, 144 - 53, 144 - 48, 70), 0) << "an image mask across";
    // A stroke thinner than a pixel: at full strength with the thin-line
    // setting, smoothed to its width without.
    if (thinLines) EXPECT_EQ(darkest(true, 58, 63, 60), 0) << "a thin stroke";
    else EXPECT_GT(darkest(true, 58, 63, 60), 64) << "a thin stroke";
  }
  // pdftoppm draws an image mask of exactly one pixel across as two, so
  // the page is compared at 72 dpi only.
  ExpectAlike(file, "rules", {72});
}

// Text smoothed only when the record asks: at 0 two colors, with the text
// bit shades between them.
TEST_F(GlyphDrawingTest, TextIsSmoothedWhenTheRecordAsks) {
  const std::string file = PageFile(dir, "smooth.pdf", "BT /F1 11 Tf 10 60 Td (Smoothed text, as a viewer draws it) Tj ET",
                                    "<< /Font << /F1 5 0 R >> >>",
                                    {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}, 288);
  Document doc = Open(file);
  for (int flags : {0, 1, 7}) {
    std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
    Params params = NewParams();
    int w = 0, h = 0;
    Fit(params.get(), 0, 0, 288, 288, 100, &w, &h);
    CSharp_DrawParams_SmoothFlags_set(params.get(), flags);
    const Image image = Unpad(DrawBytes(page.get(), params.get()), w, h, 3);
    std::set<int> shades(image.data.begin(), image.data.end());
    if (flags == 0) EXPECT_EQ(shades.size(), 2u);
    else EXPECT_GT(shades.size(), 20u) << "smoothing flags " << flags;
  }
  ExpectAlike(file, "smoothed text");
}

}  // namespace

namespace {

// A font without a program, whose name no system font has, is drawn with
// the standard face of its kind (by the descriptor's flags and its name):
// exactly as that standard font is.
TEST_F(GlyphDrawingTest, AFontWithoutAProgramIsDrawnWithTheStandardFaceOfItsKind) {
  struct Case {
    const char* name;
    int flags;
    const char* standard;
  };
  const Case cases[] = {
      {"QQQSerif-Bold", 34, "Times-Bold"},
      {"QQQBook", 34 | 64, "Times-Italic"},
      {"QQQMono", 33, "Courier"},
      {"QQQSans-BoldItalic", 32, "Helvetica-BoldOblique"},
  };
  std::string widths = "/FirstChar 32 /LastChar 122 /Widths [";
  for (int c = 32; c <= 122; ++c) widths += "600 ";
  widths += "]";
  auto draw = [&](const std::string& name, const std::string& font) {
    const std::string file = PageFile(dir, name + ".pdf", "BT /F1 20 Tf 10 40 Td (Stand-in faces) Tj ET",
                                      "<< /Font << /F1 5 0 R >> >>", {font}, 240);
    Document doc = Open(file);
    return Draw(doc.get(), 72);
  };
  for (const Case& c : cases) {
    const Image ours = draw(c.name, "<< /Type /Font /Subtype /TrueType /BaseFont /" + std::string(c.name) +
                                        " /Encoding /WinAnsiEncoding " + widths +
                                        " /FontDescriptor << /Type /FontDescriptor /FontName /" + c.name +
                                        " /Flags " + std::to_string(c.flags) +
                                        " /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 "
                                        "/CapHeight 700 /StemV 80 >> >>");
    const Image standard = draw(std::string(c.standard) + "-standard", "<< /Type /Font /Subtype /Type1 /BaseFont /" +
                                                                         std::string(c.standard) +
                                                                         " /Encoding /WinAnsiEncoding " + widths + " >>");
    ASSERT_EQ(ours.data.size(), standard.data.size()) << c.name;
    EXPECT_TRUE(ours.data == standard.data) << c.name << " is drawn as " << c.standard;
  }
}

}  // namespace
