// The input becomes page content in a small made document: the bytes up to
// a line "~~" are the page's content stream, the next part (up to another
// "~~") a form XObject's, and what follows the bytes of an inline image
// the page then draws. The target reads the page's content through the
// exports, walks every element (kind, matrix, box, nested contents), edits
// it (removes one, inserts a copy of another, moves a third), writes it
// back, saves, reopens and reads it again: the second read must succeed
// with as many elements as the edited list held (where that is certain,
// see below).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/include/KestrelContentTypes.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineTables.h"
#include "model/interop/GeometryExports.h"
#include "tests/content/ContentSupport.h"
#include "tests/fuzz/FuzzHost.h"
#include "tests/support/TestPdfs.h"
#include "tests/support/TestStreams.h"

namespace {

namespace fuzz = kestrel::fuzz;
using contenttest::Take;
using contenttest::TakeElement;
using kestrel::CContent;
using kestrel::CElement;
using kestrel::CPage;
using kestrel::interop::FactoryClass;

constexpr char kSplit[] = "\n~~\n";

// The document around the parts: fonts, an image, a form, a shading, a
// graphics state and marked-content properties for the content to name.
std::string MakeDocument(const std::string& page, const std::string& form, const std::string* image) {
  std::string content = page;
  if (image != nullptr) content += "\nq 20 0 0 20 5 5 cm BI /W 4 /H 4 /BPC 8 /CS /G ID " + *image + "\nEI Q\n";
  const auto stream = [](const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  return testpdf::Assemble(
      {"<< /Type /Catalog /Pages 2 0 R >>",
       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Resources 5 0 R >>",
       stream("", content),
       "<< /Font << /F1 6 0 R >> /XObject << /Im0 7 0 R /Fm0 8 0 R >> /ExtGState << /GS0 << /LW 2 /CA 0.5 >> >>"
       " /Shading << /Sh0 9 0 R >> /ColorSpace << /CS0 /DeviceRGB >> /Properties << /MC0 << /A 1 >> >> >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
       stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray",
              std::string("\x00\x80\xff\x40", 4)),
       stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Matrix [1 0 0 1 10 10] /Resources 5 0 R", form),
       "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1]"
       " /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>"},
      " /Size {size} /Root 1 0 R");
}

// The kinds a walk met.
struct Kinds {
  bool image = false;
  bool verbatim = false;
  void Meet(kestrel::ASInt32 kind) {
    image = image || kind == kestrel::kElementImage;
    verbatim = verbatim || kind == kestrel::kElementVerbatim;
  }
};
Kinds g_kinds;

// Walks a nested content through the engine, as the model reads it.
void WalkEngine(kestrel::PDEObject content, int depth) {
  using namespace kestrel::binding;
  const kestrel::ASInt32 count = PDFEditRead::ContentGetNumElements(content);
  for (kestrel::ASInt32 i = 0; i < count; ++i) {
    const kestrel::PDEObject element = PDFEditRead::ContentGetElement(content, i);
    const kestrel::ASInt32 kind = PDFEditRead::ElementGetType(element);
    g_kinds.Meet(kind);
    kestrel::FixedRect box{};
    kestrel::FixedMatrix matrix{};
    PDFEditRead::ElementGetBBox(element, &box);
    PDFEditRead::ElementGetMatrix(element, &matrix);
    if ((kind == kestrel::kElementContainer || kind == kestrel::kElementGroup) && depth < 64) {
      WalkEngine(PDFEditRead::ElementGetContent(element), depth + 1);
    }
  }
}

// Every element of a content through the exports: its matrix and box, and
// what containers and groups hold.
void Walk(CContent* content) {
  const int count = CSharp_Content_NumElements_get(content);
  fuzz::Pending();
  for (int i = 0; i < count; ++i) {
    CSharp_Content_GetElement(content, i);
    fuzz::Pending();
    std::unique_ptr<CElement> element = TakeElement();
    if (element == nullptr) fuzz::Fault("an element in range was not handed out");
    CSharp_Element_Matrix_get(element.get());
    fuzz::Pending();
    Take<kestrel::CMatrix>(FactoryClass::Matrix);
    CSharp_Element_BoundingBox_get(element.get());
    fuzz::Pending();
    Take<kestrel::CRect>(FactoryClass::Rect);
    // A path read from a stream always reads as segments; its clip as a
    // clip object.
    if (auto* path = dynamic_cast<kestrel::CPath*>(element.get())) {
      std::unique_ptr<SegmentPtrVectorNative> segments(CSharp_Path_Segments_get(path));
      if (fuzz::Pending() != 0 || segments == nullptr) fuzz::Fault("a path read from a stream has no segments");
    }
    CSharp_Element_Clip_get(element.get());
    fuzz::Pending();
    Take<kestrel::CClip>(FactoryClass::Clip);
    kestrel::EngineExceptionFrame frame;
    try {
      const kestrel::PDEObject engineElement = element->GetPDEElement();
      const kestrel::ASInt32 kind = kestrel::binding::PDFEditRead::ElementGetType(engineElement);
      g_kinds.Meet(kind);
      if (kind == kestrel::kElementContainer || kind == kestrel::kElementGroup) {
        WalkEngine(kestrel::binding::PDFEditRead::ElementGetContent(engineElement), 1);
      }
    } catch (const std::exception&) {
      fuzz::Fault("walking an element that was read raised an error");
    }
  }
  CSharp_Content_BoundingBox_get(content);
  fuzz::Pending();
  Take<kestrel::CRect>(FactoryClass::Rect);
  host::TakeBstr(CSharp_Content_ToString(content));
  fuzz::Pending();
}

std::uint32_t Hash(const std::string& bytes) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
  return h;
}

// The page's element count, or -1 when reading failed (with its one
// exception).
struct Read {
  std::unique_ptr<CPage> page;
  std::unique_ptr<CContent> content;
  int count = -1;
};

Read ReadPage(kestrel::CDocument* doc) {
  Read read;
  read.page = contenttest::Page(doc, 0);
  fuzz::Pending();
  if (read.page == nullptr) return read;
  read.content = contenttest::ContentOf(read.page.get());
  fuzz::Pending();
  if (read.content == nullptr) return read;
  read.count = CSharp_Content_NumElements_get(read.content.get());
  if (fuzz::Pending() != 0) read.count = -1;
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::StartLibrary();
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string parts[3];
  int found = 0;
  std::size_t at = 0;
  for (; found < 2; ++found) {
    const std::size_t split = input.find(kSplit, at);
    if (split == std::string::npos) break;
    parts[found] = input.substr(at, split - at);
    at = split + sizeof kSplit - 1;
  }
  parts[found] = input.substr(at);
  const std::string form = found >= 1 ? parts[1] : "0 0 20 20 re f";
  fuzz::OpenedDocument doc(MakeDocument(parts[0], form, found == 2 ? &parts[2] : nullptr));
  if (doc.Get() == nullptr) fuzz::Fault("the made document did not open");

  const std::uint32_t h = Hash(input);
  int expected = -1;
  bool repaired = false;
  kestrel::test::MemoryStream saved;
  {
    Read first = ReadPage(doc.Get());
    if (first.count < 0) return 0;  // refused (too deep): nothing to write
    g_kinds = {};
    Walk(first.content.get());
    {
      kestrel::EngineExceptionFrame frame;
      repaired = kestrel::binding::PDModel::DocGetRecordedErrorCount(doc.Get()->GetPDDoc()) > 0;
    }
    CContent* content = first.content.get();
    expected = first.count;
    if (expected > 0) {
      CSharp_Content_RemoveElement(content, static_cast<int>(h % expected));
      if (fuzz::Pending() != 0) fuzz::Fault("removing an element in range failed");
      --expected;
    }
    if (expected > 0) {
      CSharp_Content_GetElement(content, static_cast<int>((h >> 8) % expected));
      fuzz::Pending();
      std::unique_ptr<CElement> element = TakeElement();
      if (element == nullptr) fuzz::Fault("an element in range was not handed out");
      const int flags[] = {0, kestrel::kCopyClipping, kestrel::kCopyNoGraphicState};
      CSharp_Element_Clone__SWIG_1(element.get(), flags[(h >> 16) % 3]);
      fuzz::Pending();
      std::unique_ptr<CElement> copy = TakeElement();
      if (copy != nullptr) {
        CSharp_Element_Translate(copy.get(), 3, -2);
        fuzz::Pending();
        const int positions[] = {-1, 0, expected, static_cast<int>((h >> 20) % (expected + 1))};
        CSharp_Content_AddElement__SWIG_1(content, copy.get(), positions[(h >> 24) % 4]);
        if (fuzz::Pending() == 0) ++expected;
      }
      // Moves one element: its count stays.
      CSharp_Content_GetElement(content, static_cast<int>((h >> 4) % expected));
      fuzz::Pending();
      std::unique_ptr<CElement> moved = TakeElement();
      if (moved != nullptr) {
        CSharp_Element_Rotate(moved.get(), 30);
        fuzz::Pending();
        // Whatever state an element reads with, it takes back.
        try {
          kestrel::EngineExceptionFrame frame;
          kestrel::GraphicStateRecord record;
          const kestrel::ASInt32 size = sizeof record;
          if (kestrel::binding::PDFEditRead::ElementGetGState(moved->GetPDEElement(), &record, size) != 0) {
            kestrel::binding::PDFEditWrite::ElementSetGState(moved->GetPDEElement(), &record, size);
          }
        } catch (...) {
          fuzz::Fault("an element's graphic state did not set back");
        }
      }
    }
    if (CSharp_Content_NumElements_get(content) != expected) fuzz::Fault("the edits left another count");
    fuzz::Pending();
    CSharp_Page_UpdateContent(first.page.get());
    if (fuzz::Pending() != 0) fuzz::Fault("writing the content back failed");
    first.content.reset();
    first.page.reset();
    CSharp_Document_Save__SWIG_5(doc.Get(), 1, saved.stream);
    if (fuzz::Pending() != 0) fuzz::Fault("saving the written content failed");
  }
  fuzz::OpenedDocument again(std::string(saved.data.begin(), saved.data.end()));
  if (again.Get() == nullptr) fuzz::Fault("the saved document did not open");
  Read second = ReadPage(again.Get());
  if (second.count < 0) fuzz::Fault("the written content did not read");
  // The count is checked where it is certain: content read without
  // repairs, and without unknown operators beside images (one written
  // after an inline image can keep readers from finding the image's end).
  if (second.count != expected && !repaired && !(g_kinds.image && g_kinds.verbatim)) {
    std::fprintf(stderr, "read back %d elements, wrote %d\n", second.count, expected);
    fuzz::Fault("the written content reads as another number of elements");
  }
  Walk(second.content.get());
  return 0;
}
