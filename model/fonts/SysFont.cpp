// Fonts over the system's installed fonts: lookup by name, the content
// fonts made from them (for Unicode text too), embedding, the tests
// whether a text can be shown, and the list of system fonts.
#include <cstring>
#include <stdexcept>

#include "engine/include/KestrelSysFontTypes.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/binding/EngineText.h"
#include "model/binding/Library.h"
#include "model/documents/Document.h"
#include "model/fonts/Font.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Strings.h"

namespace kestrel {

using kestrel::framework::ToNarrowString;

namespace {

// Atoms stand for interned names, so the type and encoding tests below are plain value
// comparisons.
ASAtom AtomOf(const char* text) { return binding::Core::AtomFromString(text); }

// The releaser given to the guard in CreateUnicodePDEFont; the null test lets that guard hold an
// encoding that was not obtained.
void ReleaseEncoding(PDEObject object) {
  if (object != nullptr) binding::release::PDFEditRead::ReleaseObject(object);
}

// The flag word for a content font from the system font: a TrueType
// program is always embedded (as a subset), and embedding wins over never
// embedding.
std::int32_t Adjusted(std::int32_t flags, const FontAttributes& attributes) {
  if (attributes.type == AtomOf("TrueType")) flags |= 0x1;
  // With flags 0x4, a TrueType font goes to 0x5 above and leaves as 0x3, while a font of another
  // type keeps 0x4.
  if (flags & 0x1) flags = (flags & ~0x4) | 0x2;
  return flags;
}

}  // namespace

PDSysFont FindSysFontByName(const std::u16string& name, std::int32_t writingMode) {
  if (name.empty()) throw kestrel::framework::BadInput("A font name must be specified");
  FontAttributes wanted;
  // Only the name and writing mode are set below, so the rest of the record must reach the engine
  // as zeros, not stack contents.
  std::memset(static_cast<void*>(&wanted), 0, sizeof wanted);
  wanted.name = AtomOf(ToNarrowString(name).c_str());
  wanted.wMode = static_cast<ASInt16>(writingMode);
  const PDSysFont font =
      binding::PDSysFont::SysFontFind(&wanted, static_cast<ASInt32>(sizeof wanted), kSysFontMatchByName);
  if (font == nullptr) throw kestrel::framework::BadInput("The specified font could not be found.");
  return font;
}

// ---- CFontImpl ----

CFontImpl::CFontImpl(const Container& parent, PDSysFont font) : Disposable(parent) { SetSysFont(font); }

// Null only drops the held font: the attributes then keep the values of the previous one.
void CFontImpl::SetSysFont(PDSysFont font) {
  if (sysFont != nullptr) binding::PDFEditRead::ReleaseObject(reinterpret_cast<PDEObject>(sysFont));
  sysFont = font;
  if (font == nullptr) return;
  binding::PDFEditRead::AcquireObject(font);
  binding::PDSysFont::SysFontGetAttributes(font, &attributes, static_cast<ASInt32>(sizeof attributes));
}

// A Type0 font takes the composite route, and others use creationFlags as they stand, without
// Adjusted. The result is not stored here.
PDEFont CFontImpl::MakeSysFontPDEFont() {
  if (attributes.type == AtomOf("Type0")) return CreateUnicodePDEFont();
  return binding::PDFEditWrite::FontCreateFromSysFont(sysFont, static_cast<ASUns32>(creationFlags));
}

// Makes the content font once and keeps it, so changing creationFlags after the first call has no
// effect on it. Without a system font, one is derived from the content font first.
PDEFont CFontImpl::GetPDEFontFromSysFont() {
  if (sysFontPDEFont != nullptr) return sysFontPDEFont;
  if (sysFont == nullptr) {
    // Called for what it does to the fields, not for its result; both are read again below.
    if (pdeFont == nullptr) GetPDEFont();
    if (sysFont == nullptr && pdeFont != nullptr) SetSysFont(binding::PDSysFont::SysFontFromContentFont(pdeFont, 4));
    if (sysFont == nullptr) throw std::runtime_error("could not find a system font to use");
  }
  std::int32_t flags = creationFlags;
  // With creationFlags 0, a Type0 font ends with 0xC0, since Adjusted changes nothing while 0x1 is
  // clear; a TrueType font ends with 0x3.
  if (attributes.type == AtomOf("Type0")) flags |= 0xC0;
  flags = Adjusted(flags, attributes);
  sysFontPDEFont = binding::PDFEditWrite::FontCreateFromSysFont(sysFont, static_cast<ASUns32>(flags));
  return sysFontPDEFont;
}

PDEFont CFontImpl::CreateUnicodePDEFont() {
  const PDEEncoding encoding =
      binding::PDFEditWrite::EncodingFromName(AtomOf(attributes.wMode != 0 ? "Identity-V" : "Identity-H"));
  // Gives the encoding back on every way out, including an exception from the font creation below.
  EngineGuard<PDEObject> held(&ReleaseEncoding, encoding);
  // With creationFlags 0, a TrueType font gets 0x48, then 0x49, and finally 0x4B; a font of
  // another type stays at 0x48.
  const std::int32_t flags = Adjusted(creationFlags | 0x48, attributes);
  return binding::PDFEditWrite::FontCreateCompositeFromSysFont(sysFont, encoding, attributes.name,
                                                              static_cast<ASUns32>(flags));
}

// The system font is settled before the reuse test, so a content font with no matching system font
// throws even if it could have been reused.
PDEFont CFontImpl::GetUnicodePDEFont() {
  if (unicodePDEFont != nullptr) return unicodePDEFont;
  if (pdeFont == nullptr) GetPDEFont();
  if (sysFont == nullptr) {
    if (pdeFont != nullptr) SetSysFont(binding::PDSysFont::SysFontFromContentFont(pdeFont, 4));
    if (sysFont == nullptr) throw std::runtime_error("could not create font for Unicode use");
  }
  if (pdeFont != nullptr && binding::PDFEditRead::FontIsComposite(pdeFont) != 0) {
    FontAttributes own;
    // Read from the content font itself, because SetSysFont fills the attributes member from the
    // system font.
    binding::PDFEditRead::FontGetAttrs(pdeFont, &own, static_cast<ASInt32>(sizeof own));
    if (own.encoding == AtomOf("Identity-H") || own.encoding == AtomOf("Identity-V")) {
      // Two fields now name the same font, so the second takes a reference of its own.
      binding::PDFEditRead::AcquireObject(pdeFont);
      unicodePDEFont = pdeFont;
      return unicodePDEFont;
    }
  }
  unicodePDEFont = CreateUnicodePDEFont();
  return unicodePDEFont;
}

// ---- CFont ----

CFont::CFont(PDSysFont font)
    : HasImplementation([&] {
        // The current library becomes the holder's parent. HasImplementation is the first base, so
        // the holder exists by the time ContainerPart is called for the second.
        const CLibrary library = CLibrary::GetCurrentLibrary();
        return new CFontImpl(library, font);
      }),
      Container(ContainerPart()) {}

CFont::CFont(const std::u16string& name) : CFont(name, 0, 0) {}

CFont::CFont(const std::u16string& name, std::int32_t flags) : CFont(name, flags, 0) {}

CFont::CFont(const std::u16string& name, std::int32_t flags, std::int32_t writingMode)
    : CFont(FindSysFontByName(name, writingMode)) {
  // Setting the flags after construction is early enough, because the delegated constructor only
  // stores the system font and makes no content font.
  Impl()->creationFlags = flags;
}

PDEFont CFont::GetPDEFontFromSysFont() const { return Impl()->GetPDEFontFromSysFont(); }
PDEFont CFont::GetUnicodePDEFont() const { return Impl()->GetUnicodePDEFont(); }

void CFont::EmbedNow(const CDocument& document) const {
  // Engine errors reach the caller: a font that could not be embedded is
  // not reported as embedded.
  const auto& impl = Impl();
  const PDEFont font = impl->GetPDEFont();
  impl->GetPDFont();  // fails for a document font whose document is gone
  // Embedding goes into the document passed in, whichever document the font came from.
  const CosDoc cos = binding::PDModel::GetCosDoc(document.GetPDDoc());
  binding::PDFEditWrite::FontEmbedNow(font, cos);
}

namespace {

struct Representability {
  bool all = false;
  std::int32_t index = 0;
};

// Tries the ordinary content font first and asks for the Unicode font only if that fails, so a
// text the first can show never causes the second to be made.
template <class Impl>
Representability TestText(const Impl& impl, const std::u16string& text) {
  EngineText engineText(text);
  Representability result;
  ASInt32 index = 0;
  result.all = binding::QMExtras::FontTextRepresentable(impl->GetPDEFont(), engineText.Get(), &index) != 0;
  if (!result.all) {
    index = 0;
    result.all = binding::QMExtras::FontTextRepresentable(impl->GetUnicodePDEFont(), engineText.Get(), &index) != 0;
  }
  // The index comes from the last font tried. If the first stops at 1 in a text of 5 units and the
  // Unicode font at 3, the result is 3; if the Unicode font shows it all, the result is 5.
  result.index = result.all ? static_cast<std::int32_t>(text.size()) : index;
  return result;
}

// clientData must be the vector GetFontList passes in. Each CFont made here takes its own
// reference to the system font through SetSysFont.
ASBool AppendSysFontToList(PDSysFont font, void* clientData) {
  static_cast<std::vector<CFont>*>(clientData)->push_back(CFont(font));
  return 1;
}

}  // namespace

bool CFont::IsTextRepresentable(const std::u16string& text) const { return TestText(Impl(), text).all; }

// A result equal to the text's length in UTF-16 units means that every character can be shown.
std::int32_t CFont::FindIndexOfFirstUnrepresentableChar(const std::u16string& text) const {
  return TestText(Impl(), text).index;
}

std::vector<CFont> CFont::GetFontList() {
  CLibrary::CheckInitialized();
  std::vector<CFont> fonts;
  binding::PDSysFont::SysFontEnum(&AppendSysFontToList, &fonts);
  return fonts;
}

}  // namespace kestrel
