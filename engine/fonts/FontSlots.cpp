// Document fonts, content fonts and encoding objects (see catalogue/Fonts.h).
#include <cstring>
#include <map>
#include <mutex>

#include "engine/Handles.h"
#include "engine/cos/CosInternal.h"
#include "engine/documents/Documents.h"
#include "engine/fonts/ContentFonts.h"
#include "engine/fonts/Encodings.h"
#include "engine/testing/KestrelSysFontTestHooks.h"

namespace kestrel::engine::fonts {

namespace {

// Packs the two halves of a CosObj into one map key, a in the high 32 bits and b in the low: a =
// 2, b = 7 gives 0x200000007. Keys stay distinct as long as b fits in 32 unsigned bits.
std::uint64_t KeyOf(CosObj dict) { return (static_cast<std::uint64_t>(dict.a) << 32) | dict.b; }

// What a PDFont handle stands for. The dictionary is fixed, while FontDictChanged swaps the
// reading in place, so a handle stays good after its dictionary is edited.
struct DocFont {
  DocFont(CosObj dict, std::shared_ptr<const LoadedFont> font) : dict(dict), font(std::move(font)) {}
  CosObj dict;
  FontReading font;
};

HandleRegistry<DocFont, PDFont>& DocFonts() { return Lasting<HandleRegistry<DocFont, PDFont>>(); }

}  // namespace

// What a document knows of its fonts, by dictionary: the reading, the
// document font and the live content font. The document's lock guards the
// readings; the content fonts, which end on any thread, have a lock of
// their own.
struct DocumentFonts {
  // Takes the document fonts out of the registry, so that FindDocFont no longer finds their
  // handles. Content fonts are left alone: they may outlive this record, and their destructor does
  // nothing once owner_ has expired.
  ~DocumentFonts() {
    for (const auto& [key, handle] : documentFonts) DocFonts().Remove(handle);
  }
  // Held while any of the three maps is looked up or changed. It is not recursive and ~ContentFont
  // takes it too, so LoadIn must not be called, nor the last reference to a content font dropped,
  // while it is held.
  std::mutex mutex;
  std::map<std::uint64_t, std::shared_ptr<const LoadedFont>> loaded;
  std::map<std::uint64_t, PDFont> documentFonts;
  // The map does not keep a content font alive: the handle must be acquired before it is given
  // out, and the weak pointer lets FontDictChanged reach the font without acquiring the handle.
  struct Live {
    PDEFont handle = nullptr;
    std::weak_ptr<ContentFont> font;
  };
  std::map<std::uint64_t, Live> contentFonts;
};

namespace {

// The fonts of objects of Cos documents that belong to no engine document
// (the engine's own scratch documents).
std::shared_ptr<DocumentFonts>& UnownedFonts() {
  return Lasting<std::shared_ptr<DocumentFonts>>();
}

// Inside cos::Run: the fonts of the document of a resolved object.
std::shared_ptr<DocumentFonts> FontsOf(cos::CosDocument& doc) {
  const PDDoc owner = doc.Owner();
  Document* document = owner != nullptr ? FindDocument(owner) : nullptr;
  // A reference to the slot itself, not a copy, so that the record made below stays in the
  // document or in the shared slot for the next caller.
  std::shared_ptr<DocumentFonts>& fonts = document != nullptr ? document->fonts : UnownedFonts();
  // One mutex for either slot, a document's own as well, so that two threads cannot each make a
  // record for the same slot.
  static std::mutex unownedMutex;
  std::lock_guard<std::mutex> lock(unownedMutex);
  if (fonts == nullptr) fonts = std::make_shared<DocumentFonts>();
  return fonts;
}

// Returns the reading kept for the dictionary, or makes one and keeps it. LoadFont runs without
// the lock, so another thread may store a reading in between; emplace then keeps that one and the
// reading just made is dropped, which leaves all callers sharing a single reading.
std::shared_ptr<const LoadedFont> LoadIn(DocumentFonts& fonts, CosObj dict, QPDFObjectHandle object) {
  const std::uint64_t key = KeyOf(dict);
  {
    std::lock_guard<std::mutex> lock(fonts.mutex);
    auto found = fonts.loaded.find(key);
    if (found != fonts.loaded.end()) return found->second;
  }
  std::shared_ptr<const LoadedFont> font = LoadFont(object);
  std::lock_guard<std::mutex> lock(fonts.mutex);
  return fonts.loaded.emplace(key, font).first->second;
}

// Gives the font of a handle, or raises kErrBadParameter for one that is not registered, so
// callers use the result unchecked. Holding the shared pointer keeps the font alive through the
// call even if its document's record ends meanwhile.
std::shared_ptr<DocFont> FindDocFont(PDFont handle) {
  std::shared_ptr<DocFont> font = DocFonts().Find(handle);
  if (font == nullptr) Raise(kErrBadParameter);
  return font;
}

ASAtom AtomOrNull(const std::string& text) { return text.empty() ? ASAtomNull : Atom(text.c_str()); }

}  // namespace

// Resolves the dictionary and goes through FontsOf without a cos::Run of its own, so the caller
// must already be inside one.
std::shared_ptr<const LoadedFont> LoadedFontOf(CosObj dict) {
  cos::Resolved resolved = cos::Resolve(dict);
  if (resolved.IsNull()) cos::Fail(kErrBadFont);
  std::shared_ptr<DocumentFonts> fonts = FontsOf(*resolved.doc);
  return LoadIn(*fonts, dict, resolved.entry->object);
}

PDEFontAttrs AttributesOf(const LoadedFont& font) {
  PDEFontAttrs attrs;
  attrs.name = AtomOrNull(font.baseFont);
  attrs.type = AtomOrNull(font.subtype);
  // Only a simple font that is not symbolic has a character set here; composite and symbolic fonts
  // both get the null atom.
  attrs.charSet = font.composite ? ASAtomNull : (font.symbolic ? ASAtomNull : Atom("Roman"));
  attrs.encoding = AtomOrNull(font.encodingName);
  const PDFontMetrics& m = font.metrics;
  attrs.flags = m.flags;
  std::memcpy(attrs.fontBBox, m.fontBBox, sizeof attrs.fontBBox);
  attrs.missingWidth = m.missingWidth;
  attrs.stemV = m.stemV;
  attrs.stemH = m.stemH;
  attrs.capHeight = m.capHeight;
  attrs.xHeight = m.xHeight;
  attrs.ascent = m.ascent;
  attrs.descent = m.descent;
  attrs.leading = m.leading;
  attrs.maxWidth = m.maxWidth;
  attrs.avgWidth = m.avgWidth;
  attrs.italicAngle = m.italicAngle;
  attrs.cidFontType = font.composite ? AtomOrNull(font.cidFontType) : 0;
  attrs.wMode = static_cast<ASInt16>(font.wMode);
  attrs.embedded = font.embedded ? 1 : 0;
  attrs.symbolic = font.symbolic ? 1 : 0;
  attrs.numGlyphs = static_cast<ASInt32>(font.program.numGlyphs);
  attrs.firstChar = static_cast<ASInt16>(font.firstChar);
  attrs.lastChar = static_cast<ASInt16>(font.lastChar);
  return attrs;
}

// In the parentheses font names the parameter, not the member, so attrs does not depend on the
// order in which the members are set up. The attributes are a snapshot: replacing the reading
// later does not change them by itself.
ContentFont::ContentFont(CosObj dict, std::shared_ptr<const LoadedFont> font)
    : dict(dict), font(font), attrs(AttributesOf(*font)) {}

// Returns a copy made under the lock, because FontDictChanged may assign new attributes from
// another thread.
PDEFontAttrs ContentFont::Attrs() const {
  std::lock_guard<std::mutex> lock(attrsMutex_);
  return attrs;
}

// Takes the font out of its document's maps. A font that never got an owner, or whose owner has
// already ended, has nothing to take out.
ContentFont::~ContentFont() {
  std::shared_ptr<DocumentFonts> owner = owner_.lock();
  if (owner == nullptr) return;
  std::lock_guard<std::mutex> lock(owner->mutex);
  auto found = owner->contentFonts.find(KeyOf(dict));
  // The entry may by now belong to a newer content font of the same dictionary, which
  // ContentFontOf stores over a stale one. Comparing handles keeps this destructor from erasing
  // that newer entry.
  if (found != owner->contentFonts.end() && found->second.handle == handle_) owner->contentFonts.erase(found);
  // A made font's dictionary is read for it alone: a program that makes
  // font after font keeps no reading of those it no longer holds (one
  // asked for again is read again).
  if (made) owner->loaded.erase(KeyOf(dict));
}

std::shared_ptr<ContentFont> FindContentFont(PDEFont handle) { return content::FindAs<ContentFont>(handle); }

// Registers a content font that the caller has built. When its dictionary does not resolve, the
// font still gets a handle but no owner, so ContentFontOf cannot find it and FontDictChanged does
// not reach it.
PDEFont AddContentFont(std::shared_ptr<ContentFont> font) {
  if (font == nullptr || font->font.Get() == nullptr) Raise(kErrBadParameter);
  std::shared_ptr<DocumentFonts> fonts = cos::Run([&] {
    cos::Resolved resolved = cos::Resolve(font->dict);
    return resolved.IsNull() ? std::shared_ptr<DocumentFonts>() : FontsOf(*resolved.doc);
  });
  // The reference and the weak pointer are taken before font is moved into AddObject, since the
  // handle and the owner can be filled in only afterwards.
  ContentFont& made = *font;
  std::weak_ptr<ContentFont> alive = font;
  const PDEFont handle = static_cast<PDEFont>(content::AddObject(std::move(font)));
  made.handle_ = handle;
  if (fonts != nullptr) {
    std::lock_guard<std::mutex> lock(fonts->mutex);
    made.owner_ = fonts;
    // emplace leaves an existing entry as it is: if the dictionary already has a content font
    // listed, that one remains the font that ContentFontOf shares.
    fonts->contentFonts.emplace(KeyOf(made.dict), DocumentFonts::Live{handle, alive});
  }
  return handle;
}

PDEFont ContentFontOf(CosObj dict) {
  // Under the document's lock, so that two threads asking for the same
  // dictionary share one content font.
  return cos::Run([&] {
    cos::Resolved resolved = cos::Resolve(dict);
    if (resolved.IsNull()) cos::Fail(kErrBadFont);
    std::shared_ptr<DocumentFonts> fonts = FontsOf(*resolved.doc);
    PDEFont live = nullptr;
    {
      std::lock_guard<std::mutex> lock(fonts->mutex);
      auto found = fonts->contentFonts.find(KeyOf(dict));
      if (found != fonts->contentFonts.end()) live = found->second.handle;
    }
    // Acquired outside the fonts' lock: a font whose last release races
    // this may end inside TryAcquire, and its destructor takes that lock.
    // Handles are never reused, so a stale one just fails to acquire.
    if (live != nullptr && content::TryAcquire(live)) return live;
    auto font = std::make_shared<ContentFont>(dict, LoadIn(*fonts, dict, resolved.entry->object));
    ContentFont& made = *font;
    std::weak_ptr<ContentFont> alive = font;
    const PDEFont handle = static_cast<PDEFont>(content::AddObject(std::move(font)));
    made.handle_ = handle;
    std::lock_guard<std::mutex> lock(fonts->mutex);
    made.owner_ = fonts;
    // Assigned, not emplaced: a stale entry whose handle failed to acquire may still be in the map
    // and has to be overwritten.
    fonts->contentFonts[KeyOf(dict)] = DocumentFonts::Live{handle, alive};
    return handle;
  });
}

// Brings the fonts already handed out up to date after their dictionary was edited. The old
// reading is erased first, else LoadIn would return it again; the holders are then gathered under
// the lock and given the fresh reading after it is released.
void FontDictChanged(cos::CosDocument& doc, QPDFObjectHandle dict) {
  std::shared_ptr<DocumentFonts> fonts = FontsOf(doc);
  const CosObj handle = doc.Intern(dict);
  const std::uint64_t key = KeyOf(handle);
  // Declared outside the locked block on purpose. If live turns out to be the last reference to
  // its font, the destructor runs at the end of this function, when fonts->mutex, which it takes,
  // is free.
  std::shared_ptr<DocFont> documentFont;
  std::shared_ptr<ContentFont> live;
  {
    std::lock_guard<std::mutex> lock(fonts->mutex);
    fonts->loaded.erase(key);
    if (auto found = fonts->documentFonts.find(key); found != fonts->documentFonts.end())
      documentFont = DocFonts().Find(found->second);
    if (auto found = fonts->contentFonts.find(key); found != fonts->contentFonts.end())
      live = found->second.font.lock();
  }
  if (documentFont == nullptr && live == nullptr) return;  // read again when asked for
  std::shared_ptr<const LoadedFont> fresh = LoadIn(*fonts, handle, dict);
  if (documentFont != nullptr) documentFont->font.Replace(fresh);
  if (live != nullptr) {
    live->font.Replace(fresh);
    // A made font gets the new reading but keeps the attributes it already has.
    if (!live->made) {
      std::lock_guard<std::mutex> lock(live->attrsMutex_);
      live->attrs = AttributesOf(*fresh);
    }
  }
}

namespace {

// Keeps nothing of an encoding but its writing mode, which EncodingGetWMode reads back.
class EncodingObject final : public content::ContentObject {
 public:
  explicit EncodingObject(ASInt16 wMode) : wMode(wMode) {}
  const ASInt16 wMode;
};

}  // namespace

}  // namespace kestrel::engine::fonts

namespace kestrel::engine::slots::PDModel {

using fonts::DocFont;

void FontGetName(PDFont handle, ASInt32, ASText text) {
  std::shared_ptr<DocFont> font = fonts::FindDocFont(handle);
  if (text == nullptr) Raise(kErrBadParameter);
  std::u16string units;
  // Widens each byte to one UTF-16 unit. The unsigned type matters: byte 0xE9 becomes U+00E9,
  // where a signed char would be extended to 0xFFE9.
  for (unsigned char c : font->font->baseFont) units += static_cast<char16_t>(c);
  const ASText made = NewTextObject(std::move(units));
  ASExtra::TextCopy(text, made);
  ASExtra::DestroyText(made);
}

ASAtom FontGetSubtype(PDFont handle) { return Atom(fonts::FindDocFont(handle)->font->subtype.c_str()); }

// Gives 2 for a composite font, 0 for a symbolic one and 1 for the rest. Composite is tested
// first, so a composite font that is also symbolic gives 2.
ASInt16 FontGetCharSet(PDFont handle) {
  std::shared_ptr<DocFont> font = fonts::FindDocFont(handle);
  if (font->font->composite) return 2;
  return font->font->symbolic ? 0 : 1;
}

ASInt32 FontGetEncodingIndex(PDFont handle) { return fonts::FindDocFont(handle)->font->encodingIndex; }

// Copies out the font's bounding box. No size is passed, so data must have room for the whole
// fontBBox array.
void FontGetEngineData(PDFont handle, void* data) {
  std::shared_ptr<DocFont> font = fonts::FindDocFont(handle);
  if (data == nullptr) Raise(kErrBadParameter);
  std::memcpy(data, font->font->metrics.fontBBox, sizeof font->font->metrics.fontBBox);
}

void FontGetMetrics(PDFont handle, void* buffer, ASInt32 size) {
  std::shared_ptr<DocFont> font = fonts::FindDocFont(handle);
  if (buffer == nullptr || size < 0) Raise(kErrBadParameter);
  // Copies no more than the caller has room for: a smaller size gets the leading fields only, and
  // with a larger one the bytes past the structure are left untouched.
  std::memcpy(buffer, &font->font->metrics, std::min<std::size_t>(static_cast<std::size_t>(size), sizeof(PDFontMetrics)));
}

CosObj FontGetCosObj(PDFont handle) { return fonts::FindDocFont(handle)->dict; }

// Gives the same handle each time for one dictionary. The handle is not counted by users; it stays
// registered until the DocumentFonts record ends.
PDFont FontFromCosObj(CosObj dict) {
  return cos::Run([&] {
    cos::Resolved resolved = cos::Resolve(dict);
    if (resolved.IsNull()) cos::Fail(kErrBadFont);
    std::shared_ptr<fonts::DocumentFonts> all = fonts::FontsOf(*resolved.doc);
    const std::uint64_t key = fonts::KeyOf(dict);
    {
      std::lock_guard<std::mutex> lock(all->mutex);
      auto found = all->documentFonts.find(key);
      if (found != all->documentFonts.end()) return found->second;
    }
    auto font = std::make_shared<DocFont>(dict, fonts::LoadIn(*all, dict, resolved.entry->object));
    std::lock_guard<std::mutex> lock(all->mutex);
    // The lock was released for the reading, so the map is checked again. A second handle for the
    // same dictionary would find no place in the map, and ~DocumentFonts would not remove it.
    auto found = all->documentFonts.find(key);
    if (found != all->documentFonts.end()) return found->second;
    const PDFont handle = fonts::DocFonts().Add(std::move(font));
    all->documentFonts.emplace(key, handle);
    return handle;
  });
}

char** FontGetCharNames(PDFont handle) {
  std::shared_ptr<DocFont> font = fonts::FindDocFont(handle);
  // Both passes below use this one reading. If FontDictChanged replaced it between them, the names
  // copied could need more room than was counted.
  const std::shared_ptr<const fonts::LoadedFont> reading = font->font.Get();
  // One block, the table and then the names it points to, so that the
  // caller's one free ends it, whatever becomes of the font's reading.
  std::size_t bytes = 256 * sizeof(char*);
  // Each name takes its length and a closing zero: "A" and "space" add 2 + 6 = 8 bytes to the
  // table. Codes without a name add nothing and get a null pointer.
  for (const std::string& name : reading->charNames)
    if (!name.empty()) bytes += name.size() + 1;
  auto** table = static_cast<char**>(OrbiSupport::Malloc(bytes));
  char* text = reinterpret_cast<char*>(table + 256);
  for (unsigned code = 0; code < 256; ++code) {
    const std::string& name = reading->charNames[code];
    if (name.empty()) {
      table[code] = nullptr;
      continue;
    }
    std::memcpy(text, name.c_str(), name.size() + 1);
    table[code] = text;
    text += name.size() + 1;
  }
  return table;
}

}  // namespace kestrel::engine::slots::PDModel

namespace kestrel::engine::slots::PDFEditRead {

void FontGetAttrs(PDEFont handle, PDEFontAttrs* attrs, ASInt32 size) {
  std::shared_ptr<fonts::ContentFont> font = fonts::FindContentFont(handle);
  if (attrs == nullptr || size < 0) Raise(kErrBadParameter);
  const PDEFontAttrs read = font->Attrs();
  std::memcpy(attrs, &read, std::min<std::size_t>(static_cast<std::size_t>(size), sizeof(PDEFontAttrs)));
}

void FontGetCosObj(PDEFont handle, CosObj* result) {
  std::shared_ptr<fonts::ContentFont> font = fonts::FindContentFont(handle);
  if (result == nullptr) Raise(kErrBadParameter);
  *result = font->dict;
}

ASBool FontIsEmbedded(PDEFont handle) { return fonts::FindContentFont(handle)->font->embedded ? 1 : 0; }

ASInt16 EncodingGetWMode(PDEEncoding handle) { return content::FindAs<fonts::EncodingObject>(handle)->wMode; }

// Writes at most max glyphs but returns how many the text decodes to: with five glyphs and max 3,
// three are written and 5 is returned. A call with null glyphs and max 0 thus tells the room
// needed.
ASInt32 FontDecodeText(PDEFont handle, const char* bytes, ASInt32 length, PDEGlyphInfo* glyphs, ASInt32 max) {
  std::shared_ptr<fonts::ContentFont> font = fonts::FindContentFont(handle);
  if (length < 0 || (bytes == nullptr && length > 0) || max < 0 || (glyphs == nullptr && max > 0)) {
    Raise(kErrBadParameter);
  }
  std::vector<PDEGlyphInfo> decoded;
  font->font->Decode(std::string_view(bytes == nullptr ? "" : bytes, static_cast<std::size_t>(length)), decoded);
  const std::size_t n = std::min(decoded.size(), static_cast<std::size_t>(max));
  std::copy_n(decoded.begin(), n, glyphs);
  return static_cast<ASInt32>(decoded.size());
}

}  // namespace kestrel::engine::slots::PDFEditRead

namespace kestrel::engine::slots::PDFEditWrite {

PDEEncoding EncodingFromName(ASAtom name) {
  if (name == ASAtomNull) Raise(kErrBadParameter);
  const std::string text = Core::AtomGetString(name);
  ASInt16 wMode = 0;
  // A name that EncodingByName knows keeps mode 0, which is horizontal; any other name is taken as
  // that of a predefined CMap, and the mode comes from it.
  if (!fonts::EncodingByName(text).has_value()) {
    wMode = cos::Run([&] { return static_cast<ASInt16>(fonts::PredefinedCMap(text)->WMode()); });
  }
  return static_cast<PDEEncoding>(content::AddObject(std::make_shared<fonts::EncodingObject>(wMode)));
}

PDEFont FontFromCosObj(const CosObj* dict) {
  if (dict == nullptr) Raise(kErrBadParameter);
  return fonts::ContentFontOf(*dict);
}

}  // namespace kestrel::engine::slots::PDFEditWrite

namespace kestrel::test {

long FontDictionaryReads() { return engine::fonts::FontDictionaryReads(); }

long ScratchFontReadings() {
  // Copies the slot without filling it, so that asking for the count does not itself create the
  // record.
  const std::shared_ptr<engine::fonts::DocumentFonts> fonts = engine::fonts::UnownedFonts();
  if (fonts == nullptr) return 0;
  std::lock_guard<std::mutex> lock(fonts->mutex);
  return static_cast<long>(fonts->loaded.size());
}

}  // namespace kestrel::test
