// The input becomes a font of a small made document: the bytes up to a
// line "~~" are the font dictionary (object 6, the page's /F1), the next
// part the data of stream object 7 (for the dictionary to name as a font
// program, "7 0 R"), and what follows the data of stream object 8 (a CMap
// or ToUnicode, "8 0 R"). The target reads the font through the exports
// (every property, Embedded, the encoding record) and through the engine's
// content font (its attributes, and the decoding of fixed strings and of
// the input's own bytes). Errors are fine; a crash, a hang or more than one
// pending exception is not.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineTables.h"
#include "model/fonts/FontExports.h"
#include "tests/fuzz/FuzzHost.h"
#include "tests/support/TestPdfs.h"

namespace {

namespace fuzz = kestrel::fuzz;
namespace binding = kestrel::binding;

constexpr char kSplit[] = "\n~~\n";

std::string MakeDocument(const std::string& font, const std::string& program, const std::string& cmap) {
  const auto stream = [](const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " /Length1 " + std::to_string(data.size()) +
           " /Subtype /Type1C >>\nstream\n" + data + "\nendstream";
  };
  return testpdf::Assemble(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Resources 5 0 R >>",
       stream("BT /F1 12 Tf (Hi) Tj ET"), "<< /Font << /F1 6 0 R >> >>", font, stream(program), stream(cmap)},
      " /Size {size} /Root 1 0 R");
}

void ReadThroughExports(kestrel::CFont* font) {
  // String results are the caller's to free, as .NET's runtime frees them.
  host::TakeBstr(CSharp_Font_Name_get(font));
  host::TakeBstr(CSharp_Font_Type_get(font));
  host::TakeBstr(CSharp_Font_Encoding_get(font));
  host::TakeBstr(CSharp_Font_CidFontType_get(font));
  CSharp_Font_Flags_get(font);
  CSharp_Font_Ascent_get(font);
  CSharp_Font_Descent_get(font);
  CSharp_Font_WritingMode_get(font);
  fuzz::Pending();
  CSharp_Font_Embedded_get(font);
  fuzz::Pending();
  CSharp_Font_EncodingInfo_get(font);
  if (fuzz::Pending() == 0) {
    auto* info = static_cast<kestrel::CEncodingInfo*>(host::TakeProxy().object);
    if (CSharp_EncodingInfo_CharNames_get(info)->size() != 256) fuzz::Fault("an encoding record without 256 names");
    CSharp_delete_EncodingInfo(info);
  }
  CSharp_Font_PDFDict_get(font);
  if (fuzz::Pending() == 0 && !host::Proxies().empty()) host::ReleaseProxies();
}

void ReadThroughEngine(kestrel::CosObj dict, const std::string& input) {
  kestrel::EngineExceptionFrame frame;
  const kestrel::PDEFont font = binding::PDFEditWrite::FontFromCosObj(&dict);
  kestrel::PDEFontAttrs attrs;
  binding::PDFEditRead::FontGetAttrs(font, &attrs, static_cast<int>(sizeof attrs));
  std::vector<kestrel::PDEGlyphInfo> glyphs(64);
  for (const std::string& bytes : {std::string("Hello"), std::string("\x00\x41\x82\xa0\xff\xff", 6), input.substr(0, 256)}) {
    const int n = binding::PDFEditRead::FontDecodeText(font, bytes.data(), static_cast<int>(bytes.size()), glyphs.data(),
                                                      static_cast<int>(glyphs.size()));
    if (n < 0 || static_cast<std::size_t>(n) > bytes.size()) fuzz::Fault("more glyphs than bytes");
    for (int i = 0; i < std::min<int>(n, 64); ++i) {
      if (glyphs[static_cast<std::size_t>(i)].byteLength < 1 || glyphs[static_cast<std::size_t>(i)].unicodeLength > 8) {
        fuzz::Fault("a glyph of no bytes, or of too much text");
      }
    }
  }
  binding::PDFEditRead::ReleaseObject(font);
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
  fuzz::OpenedDocument doc(MakeDocument(parts[0], parts[1], parts[2]));
  if (doc.Get() == nullptr) return 0;

  kestrel::CosObj dict;
  kestrel::PDFont pdFont = nullptr;
  try {
    kestrel::EngineExceptionFrame frame;
    const kestrel::PDPage page = binding::PDModel::AcquirePage(doc.Get()->GetPDDoc(), 0);
    const kestrel::CosObj pageDict = binding::PDModel::GetPageCosObj(page);
    dict = binding::Cos::DictGetByText(binding::Cos::DictGetByText(binding::Cos::DictGetByText(pageDict, "Resources"), "Font"), "F1");
    binding::PDModel::ReleasePage(page);
    pdFont = binding::PDModel::FontFromCosObj(dict);
  } catch (const std::exception&) {
    return 0;  // no font there: an engine error, as it should be
  }
  std::unique_ptr<kestrel::CFont> font;
  try {
    kestrel::EngineExceptionFrame frame;
    font.reset(new kestrel::CFont(*doc.Get(), pdFont));
  } catch (const std::exception&) {
    return 0;  // a record the engine cannot read: an engine error
  }
  ReadThroughExports(font.get());
  font.reset();
  try {
    ReadThroughEngine(dict, parts[0]);
  } catch (const std::exception&) {
    // A font the engine refuses: an engine error, never a crash.
  }
  fuzz::Pending();
  return 0;
}
