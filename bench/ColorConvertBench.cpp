// Converting an image-heavy page to CMYK (a 3000 × 2000 RGB image, Flate),
// against LittleCMS transforming the same samples with the same profiles
// plus zlib encoding the result, in the same run.
#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/include/KestrelColorTypes.h"
#include "model/binding/EngineTables.h"
#include "model/binding/Library.h"
#include "model/color/ColorConversion.h"
#include "model/documents/Document.h"
#include "model/documents/Page.h"
#include "model/framework/Strings.h"

namespace {

// With kHeight this makes 6,000,000 pixels: 18,000,000 bytes of RGB, 24,000,000 once they are
// CMYK.
constexpr int kWidth = 3000;
constexpr int kHeight = 2000;

std::vector<unsigned char> Samples() {
  std::vector<unsigned char> samples(static_cast<std::size_t>(kWidth) * kHeight * 3);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::size_t pixel = i / 3, x = pixel % kWidth, y = pixel / kWidth;
    // Slow gradients across and down, each channel offset by 40, wrapping at 256. Byte 21004 is
    // channel 1 of pixel 7001, at x 1001 and y 2: 143 + 0 + 40 = 183.
    samples[i] = static_cast<unsigned char>((x / 7 + y / 5 + (i % 3) * 40) & 0xFF);
  }
  return samples;
}

// The page's file, removed when the program ends.
struct MadeFile {
  std::string path;
  ~MadeFile() {
    // The overload taking an error code reports failure without throwing, which matters in a
    // destructor; a file already gone is no trouble.
    std::error_code error;
    std::filesystem::remove(path, error);
  }
};

std::string PageFile() {
  // The path is initialized directly from the lambda's result. A temporary MadeFile copied in here
  // would delete the new file as it was destroyed. Being static, the object lives until the
  // program exits, so the file outlasts every benchmark.
  static const MadeFile file{[] {
    const char* tmp = std::getenv("TMPDIR");
    // The process id in the name keeps simultaneous runs from sharing, and deleting, one another's
    // file.
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/color-convert-bench-" +
                             std::to_string(getpid()) + ".pdf";
    QPDF pdf;
    pdf.emptyPDF();
    const std::vector<unsigned char> samples = Samples();
    // The samples go in unfiltered; QPDFWriter applies Flate to such streams by default when it
    // writes the file.
    QPDFObjectHandle image = pdf.newStream(std::string(samples.begin(), samples.end()));
    QPDFObjectHandle dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(kWidth));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(kHeight));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
    // The matrix scales the unit square of the image to 600 by 400 points with its corner at (6,
    // 196), so it ends at (606, 596), inside the 612 by 792 page. /Im0 has to match the key under
    // /XObject below.
    page.replaceKey("/Contents", pdf.newStream("q 600 0 0 400 6 196 cm /Im0 Do Q"));
    page.replaceKey("/Resources", QPDFObjectHandle::parse("<< >>"));
    // getKey returns a handle to the same dictionary the page holds, so this change shows up in
    // the page.
    page.getKey("/Resources").replaceKey("/XObject", QPDFObjectHandle::newDictionary({{"/Im0", image}}));
    QPDFPageDocumentHelper(pdf).addPage(page, false);
    QPDFWriter writer(pdf, path.c_str());
    writer.write();
    return path;
  }()};
  return file.path;
}

std::string CMYKProfile() {
  char self[4096];
  // readlink writes no terminator, so one byte is held back for it. On failure n is -1 and the
  // string is empty, which makes the folders below relative to the working directory.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  self[n > 0 ? n : 0] = '\0';
  const std::filesystem::path dir = std::filesystem::path(self).parent_path();
  // The folder beside the program is tried first, then a bin folder next to the program's own.
  // With the profile in neither, the result is an empty string.
  for (const auto& candidate : {dir / "Resources/Color/Profiles", dir / "../bin/Resources/Color/Profiles"}) {
    if (std::filesystem::exists(candidate / kestrel::kCMYKProfileFile)) return (candidate / kestrel::kCMYKProfileFile).string();
  }
  return {};
}

void PageConversion(benchmark::State& state) {
  const std::string file = PageFile();
  kestrel::CLibrary library;
  kestrel::CColorConvertActions action;
  action.SetAction(kestrel::kColorActionConvert);
  action.SetConvertProfile(17);  // the engine's CMYK profile
  // INTENT_RELATIVE_COLORIMETRIC, used on the LittleCMS side, also has the value 1. Change both
  // together, or the two benchmarks no longer do the same work.
  action.SetConvertIntent(1);
  const kestrel::CColorConvertParams params({action});
  for (auto _ : state) {
    // Conversion changes the page, so each iteration needs a freshly opened document. Opening it
    // is kept off the clock, and as nothing is saved, the file stays RGB for the next one.
    state.PauseTiming();
    auto document = std::make_unique<kestrel::CDocument>(kestrel::framework::UTF8ToUTF16(file));
    auto page = std::make_unique<kestrel::CPage>(*document, 0);
    state.ResumeTiming();
    {
      kestrel::EngineExceptionFrame frame;
      benchmark::DoNotOptimize(page->ColorConvertContent(params));
    }
    state.PauseTiming();
    // The page was made from the document, so it goes first, then the document is closed and
    // destroyed, all with the timer stopped.
    page.reset();
    document->Close();
    document.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(PageConversion)->Unit(benchmark::kMillisecond);

void LittleCmsAndZlib(benchmark::State& state) {
  const std::vector<unsigned char> samples = Samples();
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE cmyk = cmsOpenProfileFromFile(CMYKProfile().c_str(), "r");
  // The error ends this benchmark before its loop, and the profile already open is closed on the
  // way out.
  if (cmyk == nullptr) {
    state.SkipWithError("no CMYK profile beside the program");
    cmsCloseProfile(srgb);
    return;
  }
  std::vector<unsigned char> out(static_cast<std::size_t>(kWidth) * kHeight * 4);
  // compressBound gives the largest size the compressed data can reach, so compress2 has room even
  // if the samples don't shrink.
  std::vector<unsigned char> packed(compressBound(out.size()));
  for (auto _ : state) {
    // A transform made per run, as the conversion makes its first.
    cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_8, cmyk, TYPE_CMYK_8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    // The last argument counts pixels, not bytes: 6,000,000.
    cmsDoTransform(t, samples.data(), out.data(), static_cast<cmsUInt32Number>(kWidth) * kHeight);
    cmsDeleteTransform(t);
    // compress2 reads size as the buffer's capacity and overwrites it with the compressed length,
    // so it must be set again each time round.
    uLongf size = packed.size();
    compress2(packed.data(), &size, out.data(), out.size(), Z_DEFAULT_COMPRESSION);
    benchmark::DoNotOptimize(size);
  }
  cmsCloseProfile(cmyk);
  cmsCloseProfile(srgb);
}
BENCHMARK(LittleCmsAndZlib)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
