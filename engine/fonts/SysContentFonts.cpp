// Content fonts made from system fonts, their embedding and completion,
// representability, and the fonts of a document's pages.
#include <algorithm>
#include <atomic>
#include <iterator>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>

#include "engine/Handles.h"
#include "engine/fonts/ContentFonts.h"
#include "engine/fonts/DocumentFonts.h"
#include "engine/fonts/FontMaker.h"
#include "engine/testing/KestrelSysFontTestHooks.h"
#include "engine/text/TextCodec.h"

namespace kestrel::engine::fonts {
namespace {

// What the engine knows of the content fonts it made from system fonts:
// the maker of each, and the makers of the dictionaries they wrote into
// documents, so that a font read back from such a dictionary completes as
// its maker would.
// A maker lives while its content font does, or while a document that is
// still open holds a dictionary it wrote; records of neither are pruned, so
// a program that makes fonts for one document after another keeps no more
// than it uses.
struct MadeFonts {
  struct ByFont {
    std::shared_ptr<FontMaker> maker;
    std::weak_ptr<ContentFont> font;
    ASUns32 flags = 0;  // as made, for the test hooks
  };
  struct ByDict {
    std::shared_ptr<FontMaker> maker;
    QPDFObjectHandle dict;  // owned by no document once its document is gone
    bool scratch = false;   // the dictionary a font was made with
  };
  std::mutex mutex;
  std::unordered_map<PDEFont, ByFont> byFont;
  std::map<std::pair<ASUns32, QPDFObjGen>, ByDict> byDict;
  std::size_t pruneAt = 64;
  CosDoc scratch = nullptr;
  std::atomic<long> completions{0};

  // Under mutex; a sweep each time the records double keeps the cost of
  // pruning in proportion to the fonts made.
  void PruneWhenGrown() {
    if (byFont.size() + byDict.size() < pruneAt) return;
    for (auto it = byFont.begin(); it != byFont.end();)
      it = it->second.font.expired() ? byFont.erase(it) : std::next(it);
    // A made font's own dictionary lasts while something else holds its
    // maker (its font, or a dictionary it wrote into a document).
    for (auto it = byDict.begin(); it != byDict.end();) {
      const bool gone = it->second.dict.getOwningQPDF() == nullptr ||
                        (it->second.scratch && it->second.maker.use_count() == 1);
      it = gone ? byDict.erase(it) : std::next(it);
    }
    pruneAt = std::max<std::size_t>(64, 2 * (byFont.size() + byDict.size()));
  }
};

MadeFonts& Made() { return Lasting<MadeFonts>(); }

// The document the dictionaries of new fonts live in until a document
// takes them.
CosDoc Scratch() {
  MadeFonts& made = Made();
  std::lock_guard<std::mutex> lock(made.mutex);
  if (made.scratch == nullptr) {
    made.scratch = cos::Run([] {
      auto pdf = std::make_unique<QPDF>();
      pdf->emptyPDF();
      return cos::OpenCosDocument(std::move(pdf), nullptr);
    });
  }
  return made.scratch;
}

std::shared_ptr<FontMaker> MakerOf(PDEFont font, const ContentFont& content) {
  MadeFonts& made = Made();
  std::lock_guard<std::mutex> lock(made.mutex);
  auto found = made.byFont.find(font);
  if (found != made.byFont.end()) return found->second.maker;
  cos::CosDocument* doc = nullptr;
  cos::Entry* entry = cos::TryResolve(content.dict, &doc);
  if (entry == nullptr || doc == nullptr) return nullptr;
  auto byDict = made.byDict.find({doc->Id(), entry->object.getObjGen()});
  return byDict == made.byDict.end() ? nullptr : byDict->second.maker;
}

void NoteWritten(const std::shared_ptr<FontMaker>& maker, cos::CosDocument& doc, QPDFObjectHandle dict,
                 bool scratch = false) {
  MadeFonts& made = Made();
  std::lock_guard<std::mutex> lock(made.mutex);
  made.PruneWhenGrown();
  made.byDict[{doc.Id(), dict.getObjGen()}] = MadeFonts::ByDict{maker, dict, scratch};
}

PDEFont MakeFont(const std::shared_ptr<SysFace>& face, ASUns32 flags, bool composite, bool vertical, ASAtom name) {
  auto maker = std::make_shared<FontMaker>(face, flags, composite, vertical);
  const CosDoc scratch = Scratch();
  struct Written {
    CosObj dict;
    std::shared_ptr<const LoadedFont> loaded;
  };
  Written written = cos::Run([&] {
    cos::CosDocument& doc = cos::GetCosDocument(scratch);
    QPDFObjectHandle dict = maker->DictIn(doc);
    Written out;
    out.dict = doc.Intern(dict);
    out.loaded = LoadedFontOf(out.dict);
    NoteWritten(maker, doc, dict, true);  // so that content naming it finds its maker
    return out;
  });
  auto font = std::make_shared<ContentFont>(written.dict, written.loaded);
  // The system font's attributes, as the font was asked for.
  static_assert(sizeof(SysFontRecord) == sizeof(PDEFontAttrs));
  PDEFontAttrs attrs;
  std::memcpy(static_cast<void*>(&attrs), &face->record, sizeof attrs);
  FT_Face opened = cos::Run([&] { return OpenFace(*face).release(); });
  const double scale = 1000.0 / opened->units_per_EM;
  attrs.fontBBox[0] = static_cast<ASInt32>(opened->bbox.xMin * scale);
  attrs.fontBBox[1] = static_cast<ASInt32>(opened->bbox.yMin * scale);
  attrs.fontBBox[2] = static_cast<ASInt32>(opened->bbox.xMax * scale);
  attrs.fontBBox[3] = static_cast<ASInt32>(opened->bbox.yMax * scale);
  attrs.numGlyphs = static_cast<ASInt32>(opened->num_glyphs);
  FT_Done_Face(opened);
  if (name != ASAtomNull) attrs.name = name;
  if (composite) {
    attrs.type = Atom("Type0");
    attrs.encoding = Atom(vertical ? "Identity-V" : "Identity-H");
    attrs.cidFontType = Atom(face->cff ? "CIDFontType0" : "CIDFontType2");
    attrs.wMode = vertical ? 1 : 0;
    attrs.charSet = ASAtomNull;
  } else {
    attrs.wMode = 0;
  }
  attrs.embedded = 0;
  attrs.symbolic = face->symbolic ? 1 : 0;
  font->attrs = attrs;
  font->made = true;
  std::weak_ptr<ContentFont> alive = font;
  const PDEFont handle = AddContentFont(std::move(font));
  MadeFonts& made = Made();
  std::lock_guard<std::mutex> lock(made.mutex);
  made.PruneWhenGrown();
  made.byFont[handle] = MadeFonts::ByFont{maker, alive, flags};
  return handle;
}

// Completes or embeds a content font in doc: a made font through its maker,
// a font of the document's own without a program through its system font.
void Finish(PDEFont font, CosDoc target, FontMaker::Completion completion) {
  std::shared_ptr<ContentFont> content = FindContentFont(font);
  std::shared_ptr<FontMaker> maker = cos::Run([&] { return MakerOf(font, *content); });
  if (maker != nullptr) {
    cos::Run([&] {
      cos::CosDocument& doc = cos::GetCosDocument(target);
      bool wrote = false;
      QPDFObjectHandle dict = maker->Complete(doc, completion, &wrote);
      NoteWritten(maker, doc, dict);
      if (wrote) FontDictChanged(doc, dict);
    });
    return;
  }
  if (completion != FontMaker::Completion::kEmbedNow) return;  // nothing of ours to complete
  const ASErrorCode reason = cos::Run([&] {
    cos::CosDocument& doc = cos::GetCosDocument(target);
    cos::Resolved dict = cos::ResolveIn(doc, content->dict);
    if (dict.IsNull() || !dict.entry->object.isDictionary()) cos::Fail(kErrBadParameter);
    QPDFObjectHandle object = dict.entry->object;
    if (content->font->embedded || content->font->subtype == "Type3") return ASErrorCode{0};
    if (content->font->composite) return kErrFontEncoding;
    std::set<unsigned> codes;  // the whole program: which codes are shown is not known here
    return EmbedOneFont(doc, object, codes, true);
  });
  if (reason != 0) Raise(reason, content->font->baseFont);
}

// The dictionaries made fonts wrote into a document that still holds them.
std::vector<QPDFObjectHandle> MadeDictsOf(cos::CosDocument& doc) {
  MadeFonts& made = Made();
  std::lock_guard<std::mutex> lock(made.mutex);
  std::vector<QPDFObjectHandle> dicts;
  for (auto it = made.byDict.lower_bound({doc.Id(), QPDFObjGen()});
       it != made.byDict.end() && it->first.first == doc.Id(); ++it) {
    if (it->second.scratch || it->second.dict.getOwningQPDF() != &doc.Pdf()) continue;
    dicts.push_back(it->second.dict);
  }
  return dicts;
}

std::shared_ptr<FontMaker> MakerOfDict(ASUns32 docId, QPDFObjGen id) {
  MadeFonts& made = Made();
  std::lock_guard<std::mutex> lock(made.mutex);
  auto found = made.byDict.find({docId, id});
  return found == made.byDict.end() ? nullptr : found->second.maker;
}

// Code points of UTF-16 text, as units.
std::u16string Units(ASText text) { return text != nullptr ? TextObjectUnits(text) : std::u16string(); }

// Representability in a font the engine did not make: a simple font's
// codes whose Unicode is the character (and whose glyph the program has,
// when it has one); a composite font's program cmap.
bool RepresentableInLoaded(const LoadedFont& font, std::u16string_view text, ASInt32* firstBad) {
  std::unordered_map<char16_t, bool> simple;
  if (!font.composite)
    for (int code = 0; code < 256; ++code)
      if (font.unicode[code].size() == 1 && (!font.embedded || font.glyphs[code] != 0))
        simple[font.unicode[code][0]] = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    std::size_t units = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      units = 2;
    }
    bool ok = false;
    if (font.composite) {
      ok = font.program.Usable() && font.program.unicodeCmap.count(c) != 0;
    } else {
      ok = units == 1 && simple.count(static_cast<char16_t>(c)) != 0;
    }
    if (!ok) {
      if (firstBad != nullptr) *firstBad = static_cast<ASInt32>(i);
      return false;
    }
    i += units - 1;
  }
  return true;
}

}  // namespace

bool MadeFontsHoldObjectsOf(ASUns32 cosId) {
  MadeFonts& made = Made();
  std::lock_guard<std::mutex> lock(made.mutex);
  for (const auto& [key, record] : made.byDict) {
    if (key.first == cosId || (record.maker != nullptr && record.maker->WroteInto(cosId))) return true;
  }
  for (const auto& [font, record] : made.byFont) {
    if (record.maker != nullptr && record.maker->WroteInto(cosId)) return true;
  }
  return false;
}

void FontMeasure::Decode(std::string_view bytes, std::vector<PDEGlyphInfo>& out) const {
  loaded->Decode(bytes, out);
  if (maker == nullptr) return;
  for (PDEGlyphInfo& glyph : out) {
    const int width = maker->CodeWidth(glyph.code);
    if (width >= 0) glyph.width = static_cast<float>(width);
    if (glyph.unicodeLength != 0) continue;
    // A made font's dictionary has no ToUnicode until completed: what
    // the code was recorded for stands in.
    std::u16string units;
    for (char32_t c : maker->UsedText(glyph.code)) {
      if (c >= 0x10000) {
        units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        units += static_cast<char16_t>(c);
      }
    }
    const std::size_t n = std::min<std::size_t>(units.size(), 8);
    std::copy_n(units.begin(), n, glyph.unicode);
    glyph.unicodeLength = static_cast<ASInt32>(n);
  }
}

FontMeasure MeasureOf(PDEFont font) {
  std::shared_ptr<ContentFont> content = FindContentFont(font);
  FontMeasure measure;
  measure.loaded = content->font;
  measure.maker = cos::Run([&] { return MakerOf(font, *content); });
  return measure;
}

// The codes of text in a font the engine did not make: a simple font's
// code whose Unicode is the character ("?" for one it lacks), a composite
// font's glyph from the program's cmap (glyph 0 for one it lacks) where
// its CIDs are its glyphs.
std::string EncodeInLoaded(const LoadedFont& font, std::u16string_view text) {
  std::string codes;
  std::map<std::u16string, int> byUnicode;
  if (!font.composite) {
    for (int code = 255; code >= 0; --code) {
      if (!font.unicode[static_cast<std::size_t>(code)].empty()) byUnicode[font.unicode[static_cast<std::size_t>(code)]] = code;
    }
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t units = 1;
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      units = 2;
    }
    if (font.composite) {
      std::uint32_t glyph = 0;
      auto found = font.program.unicodeCmap.find(c);
      if (found != font.program.unicodeCmap.end()) glyph = found->second;
      codes += static_cast<char>((glyph >> 8) & 0xFF);
      codes += static_cast<char>(glyph & 0xFF);
    } else {
      auto found = byUnicode.find(std::u16string(text.substr(i, units)));
      codes += found != byUnicode.end() ? static_cast<char>(found->second) : '?';
    }
    i += units - 1;
  }
  return codes;
}

FontMeasure MeasureOf(cos::CosDocument& doc, QPDFObjectHandle dict) {
  if (!dict.isInitialized() || !dict.isDictionary()) cos::Fail(kErrBadFont);
  FontMeasure measure;
  measure.loaded = LoadedFontOf(doc.Intern(dict));
  if (dict.isIndirect()) measure.maker = MakerOfDict(doc.Id(), dict.getObjGen());
  return measure;
}

QPDFObjectHandle MadeFontDictIn(ASUns32 sourceId, QPDFObjectHandle dict, cos::CosDocument& target) {
  if (!dict.isIndirect()) return {};
  std::shared_ptr<FontMaker> maker = MakerOfDict(sourceId, dict.getObjGen());
  if (maker == nullptr) return {};
  QPDFObjectHandle written = maker->DictIn(target);
  NoteWritten(maker, target, written);
  return written;
}

}  // namespace kestrel::engine::fonts

namespace kestrel::engine::slots {

namespace PDSysFont {

kestrel::PDSysFont SysFontFromContentFont(PDEFont font, ASInt32 /*matchMode*/) {
  std::shared_ptr<fonts::ContentFont> content = fonts::FindContentFont(font);
  std::string name = content->font->baseFont;
  if (name.size() > 7 && name[6] == '+') name = name.substr(7);  // a subset's tag
  auto face = fonts::FindSysFace(name, content->font->wMode != 0);
  return face == nullptr ? nullptr : face->handle;
}

}  // namespace PDSysFont

namespace PDFEditRead {

ASBool FontIsComposite(PDEFont font) { return fonts::FindContentFont(font)->font->composite ? 1 : 0; }

}  // namespace PDFEditRead

namespace PDFEditWrite {

PDEFont FontCreateFromSysFont(kestrel::PDSysFont sysFont, ASUns32 flags) {
  auto face = fonts::FaceOf(sysFont);
  const bool composite = (flags & kCreateComposite) != 0;
  return fonts::MakeFont(face, flags, composite, composite && face->record.writingMode != 0, ASAtomNull);
}

PDEFont FontCreateCompositeFromSysFont(kestrel::PDSysFont sysFont, PDEEncoding encoding, ASAtom name, ASUns32 flags) {
  auto face = fonts::FaceOf(sysFont);
  const bool vertical = PDFEditRead::EncodingGetWMode(encoding) != 0;
  return fonts::MakeFont(face, flags, true, vertical, name);
}

void FontEmbedNow(PDEFont font, CosDoc doc) { fonts::Finish(font, doc, fonts::FontMaker::Completion::kEmbedNow); }

void FontCompleteMetrics(PDEFont font, CosDoc doc) {
  ++fonts::Made().completions;
  fonts::Finish(font, doc, fonts::FontMaker::Completion::kMetrics);
}

void FontCompleteProgram(PDEFont font, CosDoc doc) {
  ++fonts::Made().completions;
  fonts::Finish(font, doc, fonts::FontMaker::Completion::kProgram);
}

ASInt32 FontEncodeText(PDEFont font, ASText text, char* codes, ASInt32 max) {
  std::shared_ptr<fonts::ContentFont> content = fonts::FindContentFont(font);
  std::shared_ptr<fonts::FontMaker> maker = cos::Run([&] { return fonts::MakerOf(font, *content); });
  if (max < 0 || (codes == nullptr && max > 0)) Raise(kErrBadParameter);
  const std::u16string units = fonts::Units(text);
  const std::string encoded = cos::Run([&] {
    return maker != nullptr ? maker->Encode(units) : fonts::EncodeInLoaded(*content->font.Get(), units);
  });
  if (codes != nullptr) std::memcpy(codes, encoded.data(), std::min<std::size_t>(encoded.size(), static_cast<std::size_t>(max)));
  return static_cast<ASInt32>(encoded.size());
}

}  // namespace PDFEditWrite

namespace QMExtras {

ASBool FontTextRepresentable(PDEFont font, ASText text, ASInt32* firstBad) {
  std::shared_ptr<fonts::ContentFont> content = fonts::FindContentFont(font);
  const std::u16string units = fonts::Units(text);
  std::shared_ptr<fonts::FontMaker> maker = cos::Run([&] { return fonts::MakerOf(font, *content); });
  if (maker != nullptr) return cos::Run([&] { return maker->Representable(units, firstBad); }) ? 1 : 0;
  return fonts::RepresentableInLoaded(*content->font.Get(), units, firstBad) ? 1 : 0;
}

}  // namespace QMExtras

namespace PDModel {

void EnumPageRangeFonts(PDDoc doc, ASInt32 first, ASInt32 last, DocumentFontEnumProc proc, void* clientData) {
  if (proc == nullptr) Raise(kErrBadParameter);
  const std::vector<CosObj> dicts = cos::Run([&] {
    pages::Opened opened = pages::Open(doc);
    std::vector<CosObj> out;
    for (const fonts::UsedFont& used : fonts::FontsOfPages(opened, first, last, false))
      out.push_back(opened.cos.Intern(used.dict));
    return out;
  });
  for (const CosObj& dict : dicts) {
    const PDFont font = FontFromCosObj(dict);
    if (proc(font, clientData) == 0) break;
  }
}

void EnumFontsToComplete(PDDoc doc, DocumentFontEnumProc proc, void* clientData) {
  if (proc == nullptr) Raise(kErrBadParameter);
  const std::vector<CosObj> dicts = cos::Run([&] {
    pages::Opened opened = pages::Open(doc);
    std::vector<CosObj> out;
    for (QPDFObjectHandle dict : fonts::MadeDictsOf(opened.cos)) {
      if (dict.isDictionary()) out.push_back(opened.cos.Intern(dict));
    }
    return out;
  });
  for (const CosObj& dict : dicts) {
    const PDFont font = FontFromCosObj(dict);
    if (proc(font, clientData) == 0) break;
  }
}

void EnumLoadedFonts(PDDoc doc, DocumentFontEnumProc proc, void* clientData) {
  if (proc == nullptr) Raise(kErrBadParameter);
  const int count = cos::Run([&] { return pages::PageCount(pages::Open(doc)); });
  if (count > 0) EnumPageRangeFonts(doc, 0, count - 1, proc, clientData);
}

}  // namespace PDModel

}  // namespace kestrel::engine::slots

namespace kestrel::test {

ASInt32 MadeFontFlags(PDEFont font) {
  auto& made = engine::fonts::Made();
  std::lock_guard<std::mutex> lock(made.mutex);
  auto found = made.byFont.find(font);
  return found == made.byFont.end() ? -1 : static_cast<ASInt32>(found->second.flags);
}

long MadeFontRecords() {
  auto& made = engine::fonts::Made();
  std::lock_guard<std::mutex> lock(made.mutex);
  return static_cast<long>(made.byFont.size() + made.byDict.size());
}

long FontCompletionCalls() { return engine::fonts::Made().completions.load(); }

}  // namespace kestrel::test
