// The input becomes a shading in a small made document: the bytes up to a
// line "~~" are the shading's dictionary entries, and what follows, when
// there is such a line, the data of the stream it then is (types 4 to 7).
// The page paints it with sh. The target reads the page's shading element
// through the exports (its color space and graphic state), has the engine
// read and check the shading, and evaluates an axial or radial one across
// the page, then draws the page small: every call ends with at most one
// error, and every color the engine gives is finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineTables.h"
#include "model/color/ColorExports.h"
#include "model/color/PatternExports.h"
#include "model/output/DrawingExports.h"
#include "tests/content/ContentSupport.h"
#include "tests/fuzz/FuzzHost.h"
#include "tests/support/TestPdfs.h"

namespace {

namespace fuzz = kestrel::fuzz;
using kestrel::CContent;
using kestrel::CElement;
using kestrel::CPage;
using kestrel::interop::FactoryClass;

constexpr char kSplit[] = "\n~~\n";

std::string MakeDocument(const std::string& entries, const std::string* data) {
  std::string shading = "<< " + entries;
  if (data != nullptr) {
    shading += " /Length " + std::to_string(data->size()) + " >>\nstream\n" + *data + "\nendstream";
  } else {
    shading += " >>";
  }
  const std::string content = "q 0 0 200 200 re W n /Sh0 sh Q";
  return testpdf::Assemble(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << /Shading << /Sh0 5 0 R >> "
       ">> >>",
       "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream", shading},
      " /Size {size} /Root 1 0 R");
}

void ReadShading(kestrel::CShading* shading) {
  CSharp_Shading_ColorSpace_get(shading);
  fuzz::Pending();
  while (!host::Proxies().empty()) CSharp_delete_ColorSpace(static_cast<kestrel::CColorSpace*>(host::TakeProxy().object));
  CSharp_Shading_GraphicState_get(shading);
  fuzz::Pending();
  host::ReleaseProxies();
  using namespace kestrel::binding;
  kestrel::EngineExceptionFrame frame;
  try {
    kestrel::CosObj object;
    PDFEditRead::ShadingElementGetCosObj(shading->GetPDEElement(), &object);
    const kestrel::PDEShading read = PDFEditWrite::ShadingFromCosObj(&object);
    struct Release {
      kestrel::PDEShading handle;
      ~Release() {
        try {
          PDFEditRead::ReleaseObject(handle);
        } catch (...) {
          // Released already: nothing is left to give back.
        }
      }
    } release{read};
    const kestrel::ASInt32 type = PDFEditRead::ShadingGetType(read);
    if (type != 2 && type != 3) return;
    for (int i = 0; i < 64; ++i) {
      float color[32];
      const kestrel::ASInt32 n =
          PDFEditRead::ShadingEvaluate(read, (i % 8) * 30.0 - 20, (i / 8) * 30.0 - 20, color, 32);
      for (kestrel::ASInt32 k = 0; k < n; ++k) {
        if (!std::isfinite(color[k])) fuzz::Fault("a shading's color is not finite");
      }
    }
  } catch (const kestrel::framework::KestrelLibraryError&) {
    // A shading the engine refuses: its one error.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::StartLibrary();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find(kSplit);
  const std::string entries = input.substr(0, split);
  const std::string stream = split == std::string::npos ? std::string() : input.substr(split + sizeof kSplit - 1);
  fuzz::OpenedDocument doc(MakeDocument(entries, split == std::string::npos ? nullptr : &stream));
  if (doc.Get() == nullptr) return 0;  // entries that break the made file
  std::unique_ptr<CPage> page;
  CSharp_Document_GetPage(doc.Get(), 0);
  if (fuzz::Pending() != 0) return 0;
  page.reset(static_cast<CPage*>(host::TakeProxy().object));
  CSharp_Page_Content_get(page.get());
  if (fuzz::Pending() != 0) return 0;
  std::unique_ptr<CContent> content(static_cast<CContent*>(host::TakeProxy().object));
  const int count = CSharp_Content_NumElements_get(content.get());
  fuzz::Pending();
  for (int i = 0; i < count; ++i) {
    CSharp_Content_GetElement(content.get(), i);
    if (fuzz::Pending() != 0) continue;
    std::unique_ptr<CElement> element = contenttest::TakeElement();
    if (auto* shading = dynamic_cast<kestrel::CShading*>(element.get())) ReadShading(shading);
    host::ReleaseProxies();
  }
  kestrel::CDrawParams params;
  params.Matrix = kestrel::CMatrix(0.25, 0, 0, -0.25, 0, 50);
  params.DestRect = kestrel::CRect(0, 0, 50, 50);
  std::unique_ptr<std::vector<unsigned char>> drawn(CSharp_Page_DrawContents(page.get(), &params));
  fuzz::Pending();
  return 0;
}
