// The engine's content fonts: counted content objects, one live per font
// dictionary, each over the font read from it. Other parts of the engine
// (text, words, rendering, system fonts) reach fonts through these calls.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/color/ContentObjects.h"
#include "engine/cos/CosInternal.h"
#include "engine/cos/CosInternal.h"
#include "engine/fonts/FontData.h"
#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelFontTypes.h"

namespace kestrel::engine::fonts {

struct DocumentFonts;

class ContentFont final : public content::ContentObject {
 public:
  ContentFont(CosObj dict, std::shared_ptr<const LoadedFont> font);
  ~ContentFont() override;
  const CosObj dict;
  FontReading font;
  // Those of the reading, or set by the font's maker (made) before it is
  // entered; read through Attrs once it is, as a change of the dictionary
  // sets those of a reading again.
  PDEFontAttrs attrs;
  bool made = false;
  PDEFontAttrs Attrs() const;

 private:
  friend void FontDictChanged(cos::CosDocument& doc, QPDFObjectHandle dict);
  mutable std::mutex attrsMutex_;
  friend PDEFont ContentFontOf(CosObj dict);
  friend PDEFont AddContentFont(std::shared_ptr<ContentFont> font);
  std::weak_ptr<DocumentFonts> owner_;
  PDEFont handle_ = nullptr;
};

// The attributes the engine reports for a font read from a dictionary.
PDEFontAttrs AttributesOf(const LoadedFont& font);

// The live content font of a font dictionary with one more reference, or
// a new one holding one (the same as PDFEditWrite FontFromCosObj). Raises
// engine errors; call it outside cos::Run.
PDEFont ContentFontOf(CosObj dict);

// Enters a content font made elsewhere (a system font's, whose attributes
// the maker set), holding its maker's one reference. It becomes the live
// content font of its dictionary when that has none.
PDEFont AddContentFont(std::shared_ptr<ContentFont> font);

// The content font of a handle; raises kErrBadParameter for any other.
std::shared_ptr<ContentFont> FindContentFont(PDEFont handle);

// Tells the fonts of doc that a font dictionary of it changed (inside
// cos::Run, holding doc's lock): the reading kept for it is dropped, and
// its document font and live content font read it again, so that they
// report what it now holds. Handles handed out stay valid.
void FontDictChanged(cos::CosDocument& doc, QPDFObjectHandle dict);

// Reads a font dictionary (inside cos::Run, holding its document's lock):
// the font read before for the same dictionary, or a new reading.
std::shared_ptr<const LoadedFont> LoadedFontOf(CosObj dict);

class FontMaker;

// What measuring a font's codes needs: its reading and, for a font the
// engine made from a system font, its maker, whose program gives the
// widths its dictionary does not hold yet.
struct FontMeasure {
  std::shared_ptr<const LoadedFont> loaded;
  std::shared_ptr<FontMaker> maker;
  // The glyphs of a string of codes, with their widths.
  void Decode(std::string_view bytes, std::vector<PDEGlyphInfo>& out) const;
};

// Inside cos::Run, holding doc's lock: the measure of a font dictionary of
// doc (kErrBadFont for one that is none).
FontMeasure MeasureOf(cos::CosDocument& doc, QPDFObjectHandle dict);

// The codes of text in a font read from a dictionary: a simple font's code
// whose Unicode is the character ("?" for one it lacks), a composite
// font's glyph from its program's cmap (glyph 0 for one it lacks), as an
// Identity font takes it.
std::string EncodeInLoaded(const LoadedFont& font, std::u16string_view text);

// The measure of a content font (outside cos::Run).
FontMeasure MeasureOf(PDEFont font);

// Inside cos::Run, holding both locks: the dictionary a font the engine
// made is written as in target (dict: the made font's dictionary in the
// document sourceId), recorded so that completing it in target finds its
// maker; an uninitialized handle when dict is no made font's.
QPDFObjectHandle MadeFontDictIn(ASUns32 sourceId, QPDFObjectHandle dict, cos::CosDocument& target);

// Whether the records of the fonts the engine made still hold a dictionary
// of the Cos document cosId (they read them on any thread).
bool MadeFontsHoldObjectsOf(ASUns32 cosId);

}  // namespace kestrel::engine::fonts
