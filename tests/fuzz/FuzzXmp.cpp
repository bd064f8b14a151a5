// The engine's XMP reader: the input is the catalog's metadata stream of a
// small document, read and edited through the metadata slots, then offered
// whole as a new packet.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineText.h"
#include "model/framework/Exceptions.h"
#include "tests/fuzz/FuzzHost.h"
#include "tests/support/TestPdfs.h"

namespace {

namespace Meta = kestrel::binding::PDMetadata;
using kestrel::EngineText;

// Properties are looked up by namespace URI; a prefix is passed only to the calls that set one.
constexpr const char16_t* kDc = u"http://purl.org/dc/elements/1.1/";
constexpr const char16_t* kPdf = u"http://ns.adobe.com/pdf/1.3/";

// Gives each call its own catch, so that a refusal ends that step alone and the later ones still
// run on the same document. Exceptions of other types pass through.
template <class Fn>
void Step(Fn&& fn) {
  try {
    fn();
  } catch (const kestrel::framework::KestrelLibraryError&) {
    // A packet that is not well-formed is refused; that is the answer.
  }
}

// The order matters: the reads see the packet as the input gave it, the edits follow, and the raw
// bytes come last because accepting them would replace what the earlier steps worked on.
void Exercise(kestrel::PDDoc doc, const std::string& bytes) {
  kestrel::EngineExceptionFrame frame;
  const EngineText dc((std::u16string(kDc)));
  const EngineText pdf((std::u16string(kPdf)));
  Step([&] { EngineText{Meta::GetXMP(doc)}; });
  Step([&] {
    kestrel::ASText text = nullptr;
    // Reads the metadata by way of the catalog object instead of the document; the text is wrapped
    // only when the call reports one.
    if (Meta::ObjGetXMP(kestrel::binding::Cos::DocGetRoot(kestrel::binding::PDModel::GetCosDoc(doc)), &text)) {
      EngineText{text};
    }
  });
  for (const char16_t* name : {u"title", u"creator", u"subject", u"description", u"rights"}) {
    const EngineText path((std::u16string(name)));
    Step([&] { EngineText{Meta::GetProperty(doc, dc.Get(), path.Get())}; });
    Step([&] {
      const int count = Meta::CountArrayItems(doc, dc.Get(), path.Get());
      // Items count from 1, and the loop goes one past the end to try a missing item: a count of 2
      // asks for 1, 2 and 3, a count of 20 stops at 8.
      for (int i = 1; i <= count + 1 && i <= 8; ++i) EngineText{Meta::GetArrayItem(doc, dc.Get(), path.Get(), i)};
    });
  }
  Step([&] { EngineText{Meta::GetMergedKeywords(doc)}; });
  const EngineText prefix((std::u16string(u"dc")));
  const EngineText title((std::u16string(u"title")));
  const EngineText creator((std::u16string(u"creator")));
  const EngineText value((std::u16string(u"V\u00e9")));
  Step([&] { Meta::SetProperty(doc, dc.Get(), prefix.Get(), title.Get(), value.Get()); });
  Step([&] { Meta::SetArrayItem(doc, dc.Get(), prefix.Get(), creator.Get(), 1, value.Get()); });
  Step([&] {
    const EngineText keywords((std::u16string(u"Keywords")));
    const EngineText pdfPrefix((std::u16string(u"pdf")));
    Meta::SetProperty(doc, pdf.Get(), pdfPrefix.Get(), keywords.Get(), value.Get());
  });
  // Runs after the Keywords property was set, so the merge can meet that value beside the
  // /Keywords of the Info dictionary.
  Step([&] { Meta::MergeKeywords(doc); });
  Step([&] {
    // Hands the engine's own packet, with the edits that were accepted, back to it.
    const EngineText packet(Meta::GetXMP(doc));
    Meta::SetXMP(doc, packet.Get());
  });
  // The bytes themselves as a packet given by a caller.
  Step([&] {
    std::u16string units;
    // Each byte becomes one unit without decoding UTF-8, so C3 A9 gives U+00C3 U+00A9. The
    // unsigned type keeps E9 at 00E9 instead of sign-extending it to FFE9.
    for (unsigned char c : bytes) units.push_back(c);
    const EngineText packet(units);
    Meta::SetXMP(doc, packet.Get());
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kestrel::fuzz::StartLibrary();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  kestrel::fuzz::OpenedDocument doc(testpdf::Assemble(
      {"<< /Type /Catalog /Pages 2 0 R /Metadata 3 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
       "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(size) + " >>\nstream\n" + bytes + "\nendstream"},
      " /Size {size} /Info << /Keywords (a; b) /Title (T) >>"));
  // A document that does not open is simply passed over.
  if (doc.Get() != nullptr) Exercise(doc.Get()->GetPDDoc(), bytes);
  return 0;
}
