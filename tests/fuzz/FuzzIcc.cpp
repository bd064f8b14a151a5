// The input becomes the ICC profile of an ICCBased color space (its first
// byte picks the space's component count and whether it names an
// alternate): a page fills a rectangle in that space, shows an image in it
// and fills with a shading over it; the target draws the page small through
// the exports in RGB and in gray. Every drawing gives pixels or exactly
// one error.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "model/color/ColorExports.h"
#include "model/documents/PageExports.h"
#include "model/output/DrawParams.h"
#include "model/output/DrawingExports.h"
#include "tests/fuzz/FuzzHost.h"
#include "tests/support/TestPdfs.h"

namespace {

namespace fuzz = kestrel::fuzz;
using kestrel::CPage;

std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string MakeDocument(int components, bool alternate, const std::string& profile) {
  const std::string n = std::to_string(components);
  const char* device = components == 1 ? "/DeviceGray" : components == 3 ? "/DeviceRGB" : "/DeviceCMYK";
  std::string values, ones, samples;
  for (int i = 0; i < components; ++i) {
    values += " 0.5";
    ones += " 1";
  }
  for (int i = 0; i < 4 * components; ++i) samples += static_cast<char>(i * 37);
  const std::string content = "/CS0 cs" + values + " sc 10 10 80 80 re f q 50 0 0 50 100 100 cm /Im0 Do Q"
                              " q 0 100 100 100 re W n /Sh0 sh Q";
  return testpdf::Assemble(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << /ColorSpace << /CS0 6 0 R"
       " >> /XObject << /Im0 7 0 R >> /Shading << /Sh0 << /ShadingType 2 /ColorSpace 6 0 R /Coords [0 0 100 0]"
       " /Function << /FunctionType 2 /Domain [0 1] /C0 [" + values + " ] /C1 [" + ones + " ] /N 1 >> >> >> >> >>",
       Stream("", content),
       Stream("/N " + n + (alternate ? std::string(" /Alternate ") + device : std::string()), profile),
       "[/ICCBased 5 0 R]",
       Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace 6 0 R /BitsPerComponent 8", samples)},
      " /Size {size} /Root 1 0 R");
}

void Draw(CPage* page, int (*space)()) {
  kestrel::CDrawParams params;
  params.Matrix = kestrel::CMatrix(0.16, 0, 0, -0.16, 0, 32);
  params.DestRect = kestrel::CRect(0, 0, 32, 32);
  std::unique_ptr<kestrel::CColorSpace> color;
  if (space != nullptr) {
    space();
    color.reset(static_cast<kestrel::CColorSpace*>(host::TakeProxy().object));
    params.SetColorSpace(color.get());
  }
  std::unique_ptr<std::vector<unsigned char>> drawn(CSharp_Page_DrawContents(page, &params));
  fuzz::Pending();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::StartLibrary();
  if (size == 0) return 0;
  const int choice = data[0];
  const int components = choice % 3 == 0 ? 1 : choice % 3 == 1 ? 3 : 4;
  const std::string profile(reinterpret_cast<const char*>(data + 1), size - 1);
  fuzz::OpenedDocument doc(MakeDocument(components, (choice & 0x80) != 0, profile));
  if (doc.Get() == nullptr) return 0;
  CSharp_Document_GetPage(doc.Get(), 0);
  if (fuzz::Pending() != 0) return 0;
  std::unique_ptr<CPage> page(static_cast<CPage*>(host::TakeProxy().object));
  Draw(page.get(), nullptr);
  Draw(page.get(), CSharp_NamedColorSpace_MakeDeviceGray);
  host::ReleaseProxies();
  return 0;
}
