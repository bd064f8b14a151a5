// The input becomes an image XObject in a small made document: the bytes up
// to a line "~~" are the image dictionary's entries after /Type and
// /Subtype, and what follows, when there is such a line, the stream's data.
// The page draws it with Do. The target reads the image through the
// exports (its sizes, color space and decoded samples) and has the engine
// decode its samples with and without blue-first order: every call ends
// with at most one error, and the engine never writes past the room it is
// given. Images the budgets allow may still claim far more samples than a
// fuzzing run affords: those beyond kMaxSamples are only described.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineTables.h"
#include "model/images/ImageExports.h"
#include "tests/content/ContentSupport.h"
#include "tests/fuzz/FuzzHost.h"
#include "tests/support/TestPdfs.h"

namespace {

namespace fuzz = kestrel::fuzz;
using kestrel::CContent;
using kestrel::CElement;
using kestrel::CPage;

constexpr char kSplit[] = "\n~~\n";
constexpr kestrel::ASUns64 kMaxSamples = kestrel::ASUns64{32} << 20;

std::string MakeDocument(const std::string& entries, const std::string& data) {
  return testpdf::ImagePage(entries, data, "q 100 0 0 100 0 0 cm /Im0 Do Q", 200, 200);
}

// The engine's own reads, into a buffer with a guard after the room given.
// The length of the image's samples, or 0 when the engine refuses it.
kestrel::ASUns64 LengthOf(kestrel::CImage* image) {
  kestrel::EngineExceptionFrame frame;
  try {
    return kestrel::binding::PDFEditWrite::ImageGetDataLen(image->GetPDEElement());
  } catch (const kestrel::framework::KestrelLibraryError&) {
    return 0;
  }
}

void ReadEngine(kestrel::CImage* image, kestrel::ASUns64 length) {
  using namespace kestrel::binding;
  kestrel::EngineExceptionFrame frame;
  try {
    const kestrel::PDEElement element = image->GetPDEElement();
    const std::size_t room = static_cast<std::size_t>(length > 4096 ? 4096 : length);
    for (const kestrel::ASUns32 flags : {0u, static_cast<kestrel::ASUns32>(kestrel::kImageDataBGR)}) {
      std::vector<kestrel::ASUns8> buffer(room + 16, 0xa5);
      const kestrel::ASUns64 written = PDFEditRead::ImageGetData(element, flags, buffer.data(), room);
      if (written > room) fuzz::Fault("an image's data are longer than the room given");
      for (std::size_t i = room; i < buffer.size(); ++i) {
        if (buffer[i] != 0xa5) fuzz::Fault("an image's data were written past the room given");
      }
    }
  } catch (const kestrel::framework::KestrelLibraryError&) {
    // An image the engine refuses: its one error.
  }
}

void ReadImage(kestrel::CImage* image) {
  CSharp_Image_Width_get(image);
  fuzz::Pending();
  CSharp_Image_BitsPerComponent_get(image);
  fuzz::Pending();
  CSharp_Image_NumberComponents_get(image);
  fuzz::Pending();
  CSharp_Image_ColorSpace_get(image);
  fuzz::Pending();
  host::ReleaseProxies();
  const kestrel::ASUns64 length = LengthOf(image);
  if (length == 0 || length > kMaxSamples) return;
  std::unique_ptr<KestrelImageBytes> bytes(CSharp_Image_Data_get(image));
  if (fuzz::Pending() == 0 && (bytes == nullptr || bytes->size() != length)) {
    fuzz::Fault("an image's samples are not as many as its length");
  }
  host::ReleaseProxies();
  ReadEngine(image, length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::StartLibrary();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find(kSplit);
  const std::string entries = input.substr(0, split);
  const std::string stream = split == std::string::npos ? std::string() : input.substr(split + sizeof kSplit - 1);
  fuzz::OpenedDocument doc(MakeDocument(entries, stream));
  if (doc.Get() == nullptr) return 0;  // entries that break the made file
  CSharp_Document_GetPage(doc.Get(), 0);
  if (fuzz::Pending() != 0) return 0;
  std::unique_ptr<CPage> page(static_cast<CPage*>(host::TakeProxy().object));
  CSharp_Page_Content_get(page.get());
  if (fuzz::Pending() != 0) return 0;
  std::unique_ptr<CContent> content(static_cast<CContent*>(host::TakeProxy().object));
  const int count = CSharp_Content_NumElements_get(content.get());
  fuzz::Pending();
  for (int i = 0; i < count; ++i) {
    CSharp_Content_GetElement(content.get(), i);
    if (fuzz::Pending() != 0) continue;
    std::unique_ptr<CElement> element = contenttest::TakeElement();
    if (auto* image = dynamic_cast<kestrel::CImage*>(element.get())) ReadImage(image);
    host::ReleaseProxies();
  }
  return 0;
}
