// The input is a JPEG 2000 stream (a JP2 file or a bare codestream) of an
// image XObject in a small made document whose dictionary leaves sizes,
// depth and (as the last byte chooses) color space to it, with or without
// /SMaskInData. The target reads the image through the exports (its sizes,
// color space, decoded samples) and draws the page small, so that the
// reduced resolutions are decoded too: every call ends with at most one
// error. Images the budget allows may still claim more pixels than a
// fuzzing run affords: those beyond kMaxPixels are only described.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/images/ImageExports.h"
#include "model/output/DrawingExports.h"
#include "tests/content/ContentSupport.h"
#include "tests/fuzz/FuzzHost.h"
#include "tests/support/TestPdfs.h"

namespace {

namespace fuzz = kestrel::fuzz;
using kestrel::CContent;
using kestrel::CElement;
using kestrel::CPage;

constexpr long long kMaxPixels = 4ll << 20;

std::string MakeDocument(const std::string& data) {
  static const char* const kSpaces[] = {"", "/ColorSpace /DeviceGray", "/ColorSpace /DeviceRGB",
                                        "/ColorSpace /DeviceCMYK"};
  const unsigned choice = data.empty() ? 0 : static_cast<unsigned char>(data.back());
  const std::string entries = std::string(kSpaces[choice & 3]) + ((choice & 4) != 0 ? " /SMaskInData 1" : "");
  return testpdf::ImagePage("/Filter /JPXDecode " + entries, data, "q 20 0 0 15 0 0 cm /Im0 Do Q", 40, 30);
}

void Draw(CPage* page) {
  CSharp_new_DrawParams__SWIG_0();
  std::unique_ptr<kestrel::CDrawParams> params(static_cast<kestrel::CDrawParams*>(host::TakeProxy().object));
  kestrel::CMatrix matrix(1, 0, 0, -1, 0, 30);
  CSharp_DrawParams_Matrix_set(params.get(), &matrix);
  kestrel::CRect dest(0, 0, 40, 30);
  CSharp_DrawParams_DestRect_set(params.get(), &dest);
  std::unique_ptr<std::vector<unsigned char>> bytes(CSharp_Page_DrawContents(page, params.get()));
  fuzz::Pending();
}

// Whether the image was small enough to decode.
bool ReadImage(kestrel::CImage* image) {
  const long long width = CSharp_Image_Width_get(image);
  if (fuzz::Pending() != 0) return false;
  const long long height = CSharp_Image_Height_get(image);
  fuzz::Pending();
  const int bits = CSharp_Image_BitsPerComponent_get(image);
  fuzz::Pending();
  const int components = CSharp_Image_NumberComponents_get(image);
  fuzz::Pending();
  CSharp_Image_ColorSpace_get(image);
  fuzz::Pending();
  host::ReleaseProxies();
  if (width <= 0 || height <= 0 || width * height > kMaxPixels) return false;
  std::unique_ptr<KestrelImageBytes> bytes(CSharp_Image_Data_get(image));
  const std::uint64_t length = (static_cast<std::uint64_t>(width) * components * bits + 7) / 8 * height;
  if (fuzz::Pending() == 0 && (bytes == nullptr || bytes->size() != length)) {
    fuzz::Fault("an image's samples are not as many as its sizes");
  }
  host::ReleaseProxies();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::StartLibrary();
  fuzz::OpenedDocument doc(MakeDocument(std::string(reinterpret_cast<const char*>(data), size)));
  if (doc.Get() == nullptr) return 0;
  CSharp_Document_GetPage(doc.Get(), 0);
  if (fuzz::Pending() != 0) return 0;
  std::unique_ptr<CPage> page(static_cast<CPage*>(host::TakeProxy().object));
  CSharp_Page_Content_get(page.get());
  if (fuzz::Pending() != 0) return 0;
  std::unique_ptr<CContent> content(static_cast<CContent*>(host::TakeProxy().object));
  bool small = false;
  CSharp_Content_GetElement(content.get(), 0);
  if (fuzz::Pending() == 0) {
    std::unique_ptr<CElement> element = contenttest::TakeElement();
    if (auto* image = dynamic_cast<kestrel::CImage*>(element.get())) small = ReadImage(image);
    host::ReleaseProxies();
  }
  if (small) Draw(page.get());
  return 0;
}
