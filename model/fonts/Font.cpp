/*
 * Presents a font through one class, whether it came from a document, from page content or from
 * the system. CFont forwards to a CFontImpl, which fills an attribute record at construction and
 * answers names and metrics from it without going back to the engine. The content font is
 * different: GetPDEFont makes it on first need and keeps it in pdeFont, which several other
 * methods then read. Handles kept in CFontImpl are given back by ReleaseHandles, while a
 * document's font handle is only borrowed through CPDFont.
 */
#include "model/fonts/Font.h"

#include <cstring>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/binding/EngineText.h"
#include "model/binding/Library.h"
#include "model/color/ColorSpace.h"
#include "model/documents/Document.h"
#include "model/framework/Strings.h"
#include "model/objects/PDFDict.h"
#include "model/objects/PDFObject.h"

namespace kestrel {

using kestrel::framework::ToNarrowString;
using kestrel::framework::ToWideString;

namespace {

std::u16string AtomText(ASAtom atom) { return ToWideString(binding::Core::AtomGetString(atom)); }

// The comparisons with AtomOf("Type3") below rely on equal text giving the same atom.
ASAtom AtomOf(const char* text) { return binding::Core::AtomFromString(text); }

// The engine's text of each standard encoding index.
const char* StandardEncodingName(std::uint32_t index) {
  static const char* const kNames[] = {"MacRomanEncoding", "MacExpertEncoding", "WinAnsiEncoding", "StdEncoding",
                                       "PDFDocEncoding"};
  // Index 2 gives "WinAnsiEncoding". A negative index arrives cast to unsigned, so -1 becomes
  // 4294967295 and gives null like any other index from 5 up; the caller then reads the font
  // dictionary.
  return index < 5 ? kNames[index] : nullptr;
}

// The document font's attribute record.
void ReadDocumentFontAttributes(PDFont font, FontAttributes& record) {
  // Fields that a branch below skips, such as flags for a Type3 font, keep the zero set here.
  std::memset(static_cast<void*>(&record), 0, sizeof record);
  {
    EngineText name;
    binding::PDModel::FontGetName(font, 1, name.Get());
    record.name = AtomOf(ToNarrowString(name.GetWString()).c_str());
  }
  record.type = binding::PDModel::FontGetSubtype(font);
  // Only character set 1 gets a name; the others are left as the null atom.
  record.charSet = binding::PDModel::FontGetCharSet(font) == 1 ? AtomOf("Roman") : ASAtomNull;
  record.wMode = 0;
  const char* standard = StandardEncodingName(static_cast<std::uint32_t>(binding::PDModel::FontGetEncodingIndex(font)));
  record.encoding = standard != nullptr ? AtomOf(standard) : ASAtomNull;
  const CosObj dict = binding::PDModel::FontGetCosObj(font);
  // The dictionary is consulted only when no standard index fits. A name is taken as the encoding
  // itself, a missing entry leaves the null atom, and anything else is reported by its
  // BaseEncoding.
  if (standard == nullptr) {
    const CosObj encoding = binding::Cos::DictGetByText(dict, "Encoding");
    const ASInt32 type = binding::Cos::ObjGetType(encoding);
    if (type == kCosName) {
      // Must be stored before the attempt below, which makes the encoding object from this field.
      record.encoding = binding::Cos::NameAtom(encoding);
      // A CMap the engine cannot make leaves the encoding unknown.
      const ASErrorCode error = CatchEngineError([&] {
        const PDEEncoding object = binding::PDFEditWrite::EncodingFromName(record.encoding);
        EngineGuard<PDEObject> held(&ReleasePDEObject, object);
        record.wMode = binding::PDFEditRead::EncodingGetWMode(object);
      });
      // The writing mode is assigned last in the lambda, so after a failure it is still 0,
      // horizontal.
      if (error != 0) record.encoding = ASAtomNull;
    } else if (type != kCosNull) {
      const CosObj base = binding::Cos::DictGetByText(encoding, "BaseEncoding");
      // Without a BaseEncoding the encoding stays the null atom; a Differences array is not looked
      // at.
      if (binding::Cos::ObjGetType(base) != kCosNull) record.encoding = binding::Cos::NameAtom(base);
    }
  }
  // A Type3 font, or one without a descriptor, reports flags of 0.
  if (record.type != AtomOf("Type3")) {
    const CosObj descriptor = binding::Cos::DictGetByText(dict, "FontDescriptor");
    if (binding::Cos::ObjGetType(descriptor) != kCosNull) {
      record.flags = binding::Cos::IntegerValue(binding::Cos::DictGetByText(descriptor, "Flags"));
    }
  }
  binding::PDModel::FontGetEngineData(font, &record.fontBBox);
  // The engine fills a metrics record of its own type, so the values are copied over field by
  // field.
  PDFontMetrics metrics;
  binding::PDModel::FontGetMetrics(font, &metrics, static_cast<ASInt32>(sizeof metrics));
  record.missingWidth = metrics.missingWidth;
  record.stemV = metrics.stemV;
  record.stemH = metrics.stemH;
  record.capHeight = metrics.capHeight;
  record.xHeight = metrics.xHeight;
  record.ascent = metrics.ascent;
  record.descent = metrics.descent;
  record.leading = metrics.leading;
  record.maxWidth = metrics.maxWidth;
  record.avgWidth = metrics.avgWidth;
  record.italicAngle = metrics.italicAngle;
  // Not looked up for a document font; only the content font constructor gets its record filled by
  // the engine's FontGetAttrs.
  record.cidFontType = 0;
}

}  // namespace

// ---- CPDFontImpl / CPDFont ----

CPDFontImpl::CPDFontImpl(const Container& parent) : Disposable(parent) {}

// Nothing is given back to the engine, because no reference was taken: the handle belongs to the
// document.
CPDFontImpl::~CPDFontImpl() { pdFont = nullptr; }

// Once the handle is null, Valid answers false, and CFontImpl::GetPDFont turns to its content font
// instead.
void CPDFontImpl::OnDispose() {
  DisposeConnectedChildren();
  pdFont = nullptr;
}

bool CPDFontImpl::Valid() { return pdFont != nullptr; }

// Made under the document, unlike the CFont around it, which is made under the library and can
// outlive the document.
CPDFont::CPDFont(const CDocument& document, PDFont font)
    : HasImplementation([&] { return new CPDFontImpl(document); }) {
  Impl().Get()->pdFont = font;
}

PDFont CPDFont::GetPDFont() const { return Impl()->pdFont; }

// Checked first, so that no caller gets the container of a handle that is no longer valid.
Container CPDFont::GetContainer() const {
  Impl()->CheckValid();
  return ContainerPart();
}

bool CPDFont::IsValid() const { return Impl()->Valid(); }

// ---- CFontImpl ----

CFontImpl::CFontImpl(const Container& parent) : Disposable(parent) {}

CFontImpl::CFontImpl(const Container& parent, PDEFont font) : Disposable(parent) {
  // Read first: a handle that is no content font raises here, before a
  // reference is taken that no destructor would give back.
  binding::PDFEditRead::FontGetAttrs(font, &attributes, static_cast<ASInt32>(sizeof attributes));
  // This is the reference that ReleaseHandles gives back; the caller keeps its own.
  binding::PDFEditRead::AcquireObject(font);
  pdeFont = font;
}

// Takes no engine reference. The attributes are copied now, so names and metrics do not depend on
// the document later; the content font is left for GetPDEFont to make.
CFontImpl::CFontImpl(const Container& parent, const CDocument& document, PDFont font) : Disposable(parent) {
  documentFont = boost::shared_ptr<CPDFont>(new CPDFont(document, font));
  ReadDocumentFontAttributes(font, attributes);
}

CFontImpl::~CFontImpl() {
  ReleaseHandles();
  documentFont.reset();
}

// Runs on dispose and again in the destructor. Setting each handle to null after its release keeps
// the second run from giving the same reference back twice.
void CFontImpl::ReleaseHandles() noexcept {
  ReleasePDEObject(reinterpret_cast<PDEObject>(sysFont));
  sysFont = nullptr;
  ReleasePDEObject(pdeFont);
  pdeFont = nullptr;
  ReleasePDEObject(unicodePDEFont);
  unicodePDEFont = nullptr;
  ReleasePDEObject(sysFontPDEFont);
  sysFontPDEFont = nullptr;
}

void CFontImpl::OnDispose() {
  DisposeConnectedChildren();
  ReleaseHandles();
}

// A system or content font handle is enough by itself; only a font without either depends on its
// document font still being valid.
bool CFontImpl::Valid() {
  if (sysFont != nullptr || pdeFont != nullptr) return true;
  return documentFont != nullptr && documentFont->IsValid();
}

std::u16string CFontImpl::GetName() const { return AtomText(attributes.name); }
std::u16string CFontImpl::GetType() const { return AtomText(attributes.type); }
std::u16string CFontImpl::GetCidFontType() const { return AtomText(attributes.cidFontType); }
std::u16string CFontImpl::GetEncoding() const { return AtomText(attributes.encoding); }

// Tries the kept handle first, then the system font, then the document font's dictionary, and
// gives null when there is none of them. The result is stored in pdeFont, so later calls return
// the same handle and ReleaseHandles gives it back. Callers get a borrowed handle and must not
// release it.
PDEFont CFontImpl::GetPDEFont() {
  if (pdeFont != nullptr) return pdeFont;
  if (sysFont != nullptr) {
    pdeFont = MakeSysFontPDEFont();
    return pdeFont;
  }
  if (documentFont == nullptr) return nullptr;
  const CosObj dict = binding::PDModel::FontGetCosObj(documentFont->GetPDFont());
  // Storing the handle also changes what HasPDEFont and IsFromDoc answer for this font from now
  // on.
  pdeFont = binding::PDFEditWrite::FontFromCosObj(&dict);
  return pdeFont;
}

// Prefers the document font and otherwise goes through the content font's dictionary. It does not
// make a content font, so a system font whose content font was not yet made gives null.
// DocumentFonts::Embed refuses a font with a null handle, except when embedding at once, where it
// skips the ownership check for it.
PDFont CFontImpl::GetPDFont() {
  if (documentFont != nullptr && documentFont->IsValid()) return documentFont->GetPDFont();
  if (pdeFont == nullptr) return nullptr;
  CosObj dict;
  binding::PDFEditRead::FontGetCosObj(pdeFont, &dict);
  return binding::PDModel::FontFromCosObj(dict);
}

double CFontImpl::GetAscent() const { return attributes.ascent; }
double CFontImpl::GetAvgWidth() const { return attributes.avgWidth; }
double CFontImpl::GetCapHeight() const { return attributes.capHeight; }
double CFontImpl::GetDescent() const { return attributes.descent; }
double CFontImpl::GetItalicAngle() const { return attributes.italicAngle; }
double CFontImpl::GetLeading() const { return attributes.leading; }
double CFontImpl::GetMaxWidth() const { return attributes.maxWidth; }
double CFontImpl::GetMissingWidth() const { return attributes.missingWidth; }
double CFontImpl::GetStemH() const { return attributes.stemH; }
double CFontImpl::GetStemV() const { return attributes.stemV; }
double CFontImpl::GetXHeight() const { return attributes.xHeight; }

// The call to GetPDEFont is needed for its effect too: it fills pdeFont, which the engine calls
// below use.
bool CFontImpl::GetEmbedded() {
  if (GetPDEFont() == nullptr) return false;
  FontAttributes record;
  binding::PDFEditRead::FontGetAttrs(pdeFont, &record, static_cast<ASInt32>(sizeof record));
  // A Type3 font carries its glyphs as content streams in its own dictionary, so there is no font
  // file to look for.
  if (record.type == AtomOf("Type3")) return true;
  return binding::PDFEditRead::FontIsEmbedded(pdeFont) != 0;
}

std::int16_t CFontImpl::GetWritingMode() const { return attributes.wMode; }

// The caller owns the new dictionary object. While the document font is valid, the object is made
// under that font's container; otherwise its container is found from the content font's
// dictionary. Without a content font the result is null, as none is made here.
CPDFDict* CFontImpl::GetPDFDict() {
  if (documentFont != nullptr && documentFont->IsValid()) {
    const CosObj dict = binding::PDModel::FontGetCosObj(documentFont->GetPDFont());
    return new CPDFDict(documentFont->GetContainer(), dict);
  }
  if (pdeFont == nullptr) return nullptr;
  CosObj dict;
  binding::PDFEditRead::FontGetCosObj(pdeFont, &dict);
  const boost::shared_ptr<const Container> owner = GetCosObjContainer(dict, nullptr);
  return new CPDFDict(*owner, dict);
}

// ---- CEncodingInfo ----

CEncodingInfo::~CEncodingInfo() {
  // The vector is owned by this object: GetEncodingInfo stores here the one GetCharNames
  // allocated.
  if (CharNames != nullptr) CharNames->clear();
  delete CharNames;
  CharNames = nullptr;
}

// ---- CFont ----

// Fonts live under the calling thread's library, so they outlive the
// document they came from.
CFont::CFont()
    : HasImplementation([] {
        const CLibrary library = CLibrary::GetCurrentLibrary();
        return new CFontImpl(library);
      }),
      Container(ContainerPart()) {}

CFont::CFont(PDEFont font)
    : HasImplementation([&] {
        const CLibrary library = CLibrary::GetCurrentLibrary();
        return new CFontImpl(library, font);
      }),
      Container(ContainerPart()) {}

CFont::CFont(const CDocument& document, PDFont font)
    : HasImplementation([&] {
        const CLibrary library = CLibrary::GetCurrentLibrary();
        return new CFontImpl(library, document, font);
      }),
      Container(ContainerPart()) {}

// Shares the implementation instead of copying it, so a content font made through one CFont is
// there for the others too.
CFont::CFont(const boost::shared_ptr<CFontImpl>& impl) : HasImplementation(impl), Container(ContainerPart()) {}

double CFont::GetAscent() const { return Impl()->GetAscent(); }
double CFont::GetAvgWidth() const { return Impl()->GetAvgWidth(); }
double CFont::GetCapHeight() const { return Impl()->GetCapHeight(); }
double CFont::GetDescent() const { return Impl()->GetDescent(); }
std::u16string CFont::GetEncoding() const { return Impl()->GetEncoding(); }
double CFont::GetItalicAngle() const { return Impl()->GetItalicAngle(); }
double CFont::GetLeading() const { return Impl()->GetLeading(); }
double CFont::GetMaxWidth() const { return Impl()->GetMaxWidth(); }
double CFont::GetMissingWidth() const { return Impl()->GetMissingWidth(); }
std::u16string CFont::GetName() const { return Impl()->GetName(); }
double CFont::GetStemH() const { return Impl()->GetStemH(); }
double CFont::GetStemV() const { return Impl()->GetStemV(); }
std::u16string CFont::GetType() const { return Impl()->GetType(); }
std::u16string CFont::GetCidFontType() const { return Impl()->GetCidFontType(); }
double CFont::GetXHeight() const { return Impl()->GetXHeight(); }
std::int32_t CFont::GetFlags() const { return Impl()->attributes.flags; }
std::int32_t CFont::GetWritingMode() const { return Impl()->GetWritingMode(); }

// The unique_ptr frees the half-filled object when GetCharNames throws; on success the caller owns
// the result.
CEncodingInfo* CFont::GetEncodingInfo() const {
  auto info = std::make_unique<CEncodingInfo>();
  info->EncodingName = GetEncodingName();
  info->CharNames = GetCharNames();
  return info.release();
}

std::u16string CFont::GetEncodingName() const { return AtomText(Impl()->attributes.encoding); }

std::vector<std::u16string>* CFont::GetCharNames() const {
  // A font without a content font makes it first, as Embedded does, so
  // that the engine is never asked about a null font.
  const PDEFont font = Impl()->GetPDEFont();
  if (font == nullptr) throw std::runtime_error("The font has no content font to read its encoding from.");
  CosObj dict;
  binding::PDFEditRead::FontGetCosObj(font, &dict);
  // The engine gives character names for a PDFont only, so one is obtained from the content font's
  // dictionary.
  const PDFont document = binding::PDModel::FontFromCosObj(dict);
  // The guard holds the engine's table while the names are copied out of it, so the result does
  // not point into engine memory.
  EngineMemoryGuard table(binding::PDModel::FontGetCharNames(document));
  const auto* names = static_cast<char* const*>(table.Get());
  auto result = std::make_unique<std::vector<std::u16string>>();
  result->reserve(256);
  // The position is the character code, with 256 entries in all: the name for code 65 is at index
  // 65.
  for (int code = 0; code < 256; ++code) result->push_back(ToWideString(names[code]));
  return result.release();
}

PDEFont CFont::GetPDEFont() const { return Impl()->GetPDEFont(); }
PDFont CFont::GetPDFont() const { return Impl()->GetPDFont(); }
CPDFDict* CFont::GetPDFDict() const { return Impl()->GetPDFDict(); }
bool CFont::GetEmbedded() const { return Impl()->GetEmbedded(); }

// True for a font that has a content font and no system font. A font made from a document font
// therefore answers false until GetPDEFont has made its content font.
bool CFont::IsFromDoc() const {
  const auto& impl = Impl();
  return impl->sysFont == nullptr && impl->pdeFont != nullptr;
}

// These two only look and make nothing; DocumentFonts::Embed uses them to choose which content
// fonts to embed at once.
bool CFont::HasPDEFont() const { return Impl()->pdeFont != nullptr; }
bool CFont::HasSysFontPDEFont() const { return Impl()->sysFontPDEFont != nullptr; }

}  // namespace kestrel
