// The input becomes the content of a page, of a transparency group form it
// draws (also its soft mask, a Type 3 glyph and the appearance of an
// annotation) and of a tiling pattern, split at lines "~~". The resources
// give that content something of every kind to draw: fonts, forms, an
// image, patterns, a shading, color spaces and graphic states. The target
// draws the page small through the exports, with and without annotations
// and in gray, each drawing under a time budget given through the cancel
// procedure: every drawing gives pixels or exactly one error, and stops
// soon after the budget asks it to.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/include/KestrelRenderTypes.h"
#include "model/color/ColorExports.h"
#include "model/documents/PageExports.h"
#include "model/output/DrawParams.h"
#include "model/output/DrawingExports.h"
#include "tests/fuzz/FuzzHost.h"
#include "tests/support/TestPdfs.h"

namespace {

namespace fuzz = kestrel::fuzz;
using kestrel::CPage;

constexpr char kSplit[] = "\n~~\n";
constexpr auto kBudget = std::chrono::milliseconds(1500);
// How long after the budget a drawing may take to notice: beyond this the
// drawing does not ask its cancel procedure often enough.
constexpr auto kGrace = std::chrono::seconds(5);

// Says stop once the budget is spent, as a caller's render-time budget does.
class Deadline : public kestrel::CCancelProc {
 public:
  Deadline() : end_(std::chrono::steady_clock::now() + kBudget) {}
  bool Call() override { return std::chrono::steady_clock::now() > end_; }
  std::chrono::steady_clock::time_point End() const { return end_; }

 private:
  std::chrono::steady_clock::time_point end_;
};

std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string MakeDocument(const std::string& page, const std::string& form, const std::string& pattern) {
  const std::string resources =
      "<< /Font << /F1 6 0 R /F3 7 0 R >> /XObject << /Fm0 8 0 R /Fm1 9 0 R /Im0 10 0 R >>"
      " /Pattern << /P0 11 0 R /P1 << /PatternType 2 /Shading 12 0 R >> >> /Shading << /Sh0 12 0 R >>"
      " /ExtGState << /GS0 << /SMask << /S /Luminosity /G 8 0 R >> >> /GS1 << /ca 0.5 /CA 0.5 /BM /Multiply >> >>"
      " /ColorSpace << /CS0 [/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0]"
      " /C1 [0 1 1 0] /N 1 >>] /CS1 [/Indexed /DeviceRGB 1 <ff000000ff00>] /CS2 [/Pattern /DeviceRGB] >> >>";
  return testpdf::Assemble(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources 5 0 R /Annots [13 0 R] >>",
       Stream("", page), resources, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
       "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] /FirstChar 97"
       " /LastChar 97 /Widths [10] /Encoding << /Differences [97 /a] >> /CharProcs << /a 8 0 R >> /Resources 5 0 R >>",
       Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency /CS /DeviceRGB >>"
              " /Resources 5 0 R",
              form),
       Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources 5 0 R", "/Fm0 Do 0.5 0 0 0.5 50 50 cm /Fm0 Do"),
       Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
              std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff", 12)),
       Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 /Resources 5 0 R",
              pattern),
       "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Function << /FunctionType 2 /Domain [0 1]"
       " /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true true] >>",
       "<< /Type /Annot /Subtype /Square /Rect [100 100 180 180] /AP << /N 9 0 R >> >>"},
      " /Size {size} /Root 1 0 R");
}

// One drawing of the page, 64 pixels square, in the space made by `space`
// (RGB when null).
void Draw(CPage* page, int flags, int (*space)()) {
  kestrel::CDrawParams params;
  params.Matrix = kestrel::CMatrix(0.32, 0, 0, -0.32, 0, 64);
  params.DestRect = kestrel::CRect(0, 0, 64, 64);
  params.Flags = flags;
  params.SmoothFlags = 7;
  std::unique_ptr<kestrel::CColorSpace> color;
  if (space != nullptr) {
    space();
    color.reset(static_cast<kestrel::CColorSpace*>(host::TakeProxy().object));
    params.SetColorSpace(color.get());
  }
  Deadline deadline;
  params.SetCancelProc(&deadline);
  std::unique_ptr<std::vector<unsigned char>> drawn(CSharp_Page_DrawContents(page, &params));
  fuzz::Pending();
  if (std::chrono::steady_clock::now() > deadline.End() + kGrace) fuzz::Fault("a drawing ran on long past its budget");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::StartLibrary();
  std::string parts[3] = {std::string(reinterpret_cast<const char*>(data), size), "0 0 1 rg 0 0 50 50 re f",
                          "1 0 0 rg 0 0 10 10 re f"};
  for (int i = 0; i < 2; ++i) {
    const std::size_t split = parts[i].find(kSplit);
    if (split == std::string::npos) break;
    parts[i + 1] = parts[i].substr(split + sizeof kSplit - 1);
    parts[i].resize(split);
  }
  fuzz::OpenedDocument doc(MakeDocument(parts[0], parts[1], parts[2]));
  if (doc.Get() == nullptr) return 0;  // content that breaks the made file
  CSharp_Document_GetPage(doc.Get(), 0);
  if (fuzz::Pending() != 0) return 0;
  std::unique_ptr<CPage> page(static_cast<CPage*>(host::TakeProxy().object));
  Draw(page.get(), kestrel::kDrawAnnotations, nullptr);
  Draw(page.get(), 0, CSharp_NamedColorSpace_MakeDeviceGray);
  host::ReleaseProxies();
  return 0;
}
