// Embedding the programs of system fonts into the fonts of a document.
#include <cstdlib>
#include <map>
#include <optional>

#include "engine/fonts/ContentFonts.h"
#include "engine/fonts/DocumentFonts.h"
#include "engine/fonts/FontMaker.h"
#include "engine/text/TextCodec.h"

namespace kestrel::engine::fonts {
namespace {

// A font of the document that may get a program, and what its text shows.
struct Candidate {
  // Held as a Cos handle and resolved again for each font, because the fonts are embedded in later
  // cos::Run calls than the one that collects them.
  CosObj dict;
  std::set<unsigned> codes;
  std::string name;
};

// A key that holds anything but a stream counts as no program, and so does a font without a
// descriptor, as the standard fonts often are.
bool HasProgram(QPDFObjectHandle dict) {
  QPDFObjectHandle descriptor = dict.getKey("/FontDescriptor");
  if (!descriptor.isDictionary()) return false;
  for (const char* key : {"/FontFile", "/FontFile2", "/FontFile3"})
    if (descriptor.getKey(key).isStream()) return true;
  return false;
}

// Composite and Type 3 fonts are left out: the checks in EmbedOneFont work on one-byte codes and
// glyph names, and a Type 3 font draws its glyphs from content streams.
bool Simple(QPDFObjectHandle dict) {
  QPDFObjectHandle subtype = dict.getKey("/Subtype");
  return subtype.isNameAndEquals("/Type1") || subtype.isNameAndEquals("/TrueType") ||
         subtype.isNameAndEquals("/MMType1");
}

// Drops a subset tag, so that "ABCDEF+Arial" is looked up as "Arial". The size test leaves a bare
// "ABCDEF+" as it is, since cutting it would give an empty name.
std::string BaseName(QPDFObjectHandle dict) {
  QPDFObjectHandle base = dict.getKey("/BaseFont");
  std::string name = base.isName() ? base.getName().substr(1) : std::string();
  if (name.size() > 7 && name[6] == '+') name = name.substr(7);
  return name;
}

}  // namespace

// Runs inside cos::Run. Returns 0 once the font is embedded, else the reason it was refused. The
// dictionary is only read until EmbedInto, so each refusal has to come before that call to leave
// the font as it was.
ASErrorCode EmbedOneFont(cos::CosDocument& doc, QPDFObjectHandle dict, const std::set<unsigned>& codes, bool whole) {
  const std::shared_ptr<SysFace> face = FindSysFace(BaseName(dict), false);
  if (face == nullptr || face->Composite()) return kErrFontNoSystemFont;
  // A symbol font's own encoding, as its standard font's metrics give it:
  // not every program of such a font maps codes of its own.
  std::optional<Encoding> builtIn;
  if (face->symbolic) {
    if (const auto standard = FindStandardFont(BaseName(dict))) {
      builtIn.emplace();
      for (unsigned code = 0; code < 256; ++code) builtIn->SetName(static_cast<std::uint8_t>(code), standard->builtIn[code]);
    }
  }
  QPDFObjectHandle encoding = dict.getKey("/Encoding");
  const bool plain = encoding.isNull() || encoding.isNameAndEquals("/WinAnsiEncoding") ||
                     encoding.isNameAndEquals("/StandardEncoding");
  // Any other encoding names its codes' glyphs: a base table, with
  // /Differences over it in a dictionary.
  std::optional<Encoding> names;
  bool overProgram = false;
  // A name EncodingByName does not know leaves names empty, here and for /BaseEncoding below, and
  // the font is then refused with kErrFontEncoding instead of being given guessed glyphs.
  if (encoding.isName() && !plain) {
    if (const auto base = EncodingByName(encoding.getName().substr(1))) names = Encoding(*base);
  } else if (encoding.isDictionary()) {
    QPDFObjectHandle baseName = encoding.getKey("/BaseEncoding");
    if (baseName.isName()) {
      if (const auto base = EncodingByName(baseName.getName().substr(1))) names = Encoding(*base);
    } else if (baseName.isNull() && face->symbolic) {
      // A symbol font's differences lie over its own encoding.
      names = builtIn.value_or(Encoding());
      // Without known metrics the names start empty and hold the differences alone; the flag tells
      // the maker that they lie over the program's own codes.
      overProgram = !builtIn;
    } else if (baseName.isNull()) {
      names = Encoding(BaseEncoding::Standard);
    }
    if (names) names->ApplyDifferences(DifferencesOf(encoding.getKey("/Differences")));
  }
  if (!plain && !names) return kErrFontEncoding;
  if (!face->Embeddable()) return kErrFontNotEmbeddable;
  FontMaker maker(face, kCreateEmbed | kCreateSubset, false);
  if (names) {
    maker.ReadCodesNamed(*names, overProgram);
  } else if (!encoding.isNull() || !maker.ReadCodesInProgram()) {
    // A font without an encoding shows its codes as its program maps them;
    // when the program maps none of its own, as its own encoding or
    // WinAnsiEncoding.
    if (encoding.isNull() && builtIn) {
      maker.ReadCodesNamed(*builtIn, false);
    } else {
      maker.ReadCodesIn(encoding.isNameAndEquals("/StandardEncoding") ? BaseEncoding::Standard : BaseEncoding::WinAnsi);
    }
  }
  QPDFObjectHandle widths = dict.getKey("/Widths");
  QPDFObjectHandle firstChar = dict.getKey("/FirstChar");
  const long long first = firstChar.isInteger() ? firstChar.getIntValue() : 0;
  for (unsigned code : codes) {
    const int width = maker.CodeWidth(code);
    if (width < 0) return kErrFontWidths;  // a code shown that the program cannot draw
    if (widths.isArray()) {
      // /Widths starts at /FirstChar: with a first code of 32, code 65 has its width at index 33.
      const long long at = static_cast<long long>(code) - first;
      if (at < 0 || at >= widths.getArrayNItems()) continue;  // the font's missing width: nothing to agree with
      QPDFObjectHandle given = widths.getArrayItem(static_cast<int>(at));
      if (!given.isNumber()) return kErrFontWidths;
      // The text was laid out with the dictionary's widths, so a program with other advances would
      // show it badly spaced. A difference of up to one unit passes as rounding: 722.5 agrees with
      // 722, 720 does not. One code that disagrees refuses the whole font.
      if (std::abs(given.getNumericValue() - width) > 1.0) return kErrFontWidths;
    }
    maker.Use(code);
  }
  maker.EmbedInto(doc, dict, whole);
  // Has to follow EmbedInto, as the live fonts read the dictionary again here and would otherwise
  // still report a font without a program.
  FontDictChanged(doc, dict);
  return 0;
}

namespace {

void Report(const EmbedFontsRecord* record, ASErrorCode code, const std::string& name) {
  if (record == nullptr || record->reportProc == nullptr) return;
  const ASText text = NewTextObject(Utf8ToUtf16(AnsiToUtf8(name)));
  // Frees the text on the way out, even when the callback throws. The text is valid only during
  // the call, so a callback that needs it later has to copy it.
  struct Destroy {
    ASText text;
    ~Destroy() { slots::ASExtra::DestroyText(text); }
  } destroy{text};
  record->reportProc(1, code, nullptr, text, nullptr, record->reportClientData);
}

}  // namespace
}  // namespace kestrel::engine::fonts

namespace kestrel::engine::slots::QMExtras {

namespace {

// Embeds the fonts of the document's pages that have no program; with
// listed, only those dictionaries, in their order.
void Embed(PDDoc doc, ASInt32 flags, EmbedFontsRecord* record, const std::vector<CosObj>* listed) {
  using fonts::Candidate;
  // A record of another size was built for another layout, and reading its fields would go wrong.
  if (record != nullptr && record->size != sizeof(EmbedFontsRecord)) Raise(kErrBadParameter);
  pages::RequirePermission(doc, kPermOpModify);
  // Works in two steps: the candidates are collected in one cos::Run, then each is embedded in a
  // run of its own. The caller's callbacks are thus called between runs, never inside one.
  std::vector<Candidate> candidates = cos::Run([&] {
    pages::Opened opened = pages::Open(doc);
    std::vector<Candidate> out;
    std::vector<fonts::UsedFont> used;
    const int count = pages::PageCount(opened);
    // An empty document would give the range 0 to -1, which FontsOfPages refuses with
    // kErrPageRange.
    if (count > 0) used = fonts::FontsOfPages(opened, 0, count - 1, true);
    std::map<QPDFObjGen, std::size_t> byObject;
    for (std::size_t i = 0; i < used.size(); ++i) byObject.emplace(used[i].dict.getObjGen(), i);
    auto consider = [&](QPDFObjectHandle dict, const std::set<unsigned>& codes) {
      // Fonts that need no program or cannot take one are dropped without a report, listed ones
      // too.
      if (!fonts::Simple(dict) || fonts::HasProgram(dict)) return;
      out.push_back(Candidate{opened.cos.Intern(dict), codes, fonts::BaseName(dict)});
    };
    if (listed == nullptr) {
      for (const fonts::UsedFont& font : used) consider(font.dict, font.codes);
      return out;
    }
    for (const CosObj& handle : *listed) {
      cos::Resolved dict = cos::ResolveIn(opened.cos, handle);
      // One listed font that is no dictionary of this document fails the whole call, before any
      // font has been changed.
      if (dict.IsNull() || !dict.entry->object.isDictionary()) cos::Fail(kErrCosOtherDocument);
      QPDFObjectHandle object = dict.entry->object;
      // Direct dictionaries all share the object number 0, so a lookup by number could find the
      // codes of another font.
      auto found = object.isIndirect() ? byObject.find(object.getObjGen()) : byObject.end();
      consider(object, found != byObject.end() ? used[found->second].codes : std::set<unsigned>{});
    }
    return out;
  });

  ProgressMonitorRecord* monitor = record != nullptr ? record->progressMonitor : nullptr;
  void* monitorData = record != nullptr ? record->progressClientData : nullptr;
  if (monitor != nullptr && monitor->setDuration != nullptr)
    monitor->setDuration(static_cast<ASInt32>(candidates.size()), monitorData);
  if (monitor != nullptr && monitor->begin != nullptr) monitor->begin(monitorData);
  // Calls the monitor's end on each way out, including a cancel and an exception.
  struct End {
    ProgressMonitorRecord* monitor;
    void* data;
    ~End() {
      if (monitor != nullptr && monitor->end != nullptr) monitor->end(data);
    }
  } end{monitor, monitorData};

  const bool whole = (static_cast<ASUns32>(flags) & kEmbedWholePrograms) != 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    // Asked before each font; those embedded before a cancel keep their programs.
    if (record != nullptr && record->cancelProc != nullptr && record->cancelProc(record->cancelClientData) != 0)
      return;
    const ASErrorCode reason = cos::Run([&] {
      cos::CosDocument& document = OpenedCosDocument(doc);
      cos::Resolved dict = cos::ResolveIn(document, candidates[i].dict);
      if (dict.IsNull() || !dict.entry->object.isDictionary()) return ASErrorCode{0};  // gone meanwhile
      return fonts::EmbedOneFont(document, dict.entry->object, candidates[i].codes, whole);
    });
    // A refused font is reported and the loop goes on with the next.
    if (reason != 0) fonts::Report(record, reason, candidates[i].name);
    if (monitor != nullptr && monitor->setCurrentValue != nullptr)
      monitor->setCurrentValue(static_cast<ASInt32>(i + 1), monitorData);
  }
}

}  // namespace

void EmbedDocumentFonts(PDDoc doc, ASInt32 flags, EmbedFontsRecord* record) { Embed(doc, flags, record, nullptr); }

// A count of 0 passes an empty list, which embeds nothing, whereas the null list of
// EmbedDocumentFonts means all fonts of the pages.
void EmbedListedFonts(PDDoc doc, const PDFont* fonts, ASInt32 count, ASInt32 flags, EmbedFontsRecord* record) {
  if (count < 0 || (fonts == nullptr && count > 0)) Raise(kErrBadParameter);
  std::vector<CosObj> dicts;
  for (ASInt32 i = 0; i < count; ++i) dicts.push_back(PDModel::FontGetCosObj(fonts[i]));
  Embed(doc, flags, record, &dicts);
}

}  // namespace kestrel::engine::slots::QMExtras
