// Redaction marks (see catalogue/Redactions.h): a RedactionParams record
// written to and read from the keys of a "Redact" annotation, and the
// mark's normal appearance.
#include <qpdf/QPDFObjectHandle.hh>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/EngineInternal.h"
#include "engine/cos/CosInternal.h"
#include "engine/documents/Documents.h"
#include "engine/include/KestrelCatalogue.h"
#include "engine/pages/PagesInternal.h"
#include "engine/text/TextCodec.h"

namespace kestrel::engine::annotations {
namespace {

using cos::Fail;

// The key of a private dictionary in the annotation for the fill color, the fill opacity, the
// scale-to-fit flag and the font face. WriteParams fills it and RedactionGetParams reads it back,
// so both must use the same names inside it.
constexpr char kMark[] = "/RedactMark";

// The number of components a color space takes. A result of 0 marks a space that is not known
// here, which CheckColor turns into an error.
int ComponentsOf(const PDColorValueRec& color) {
  switch (color.space) {
    case 0: return 1;
    case 1: return 3;
    case 2: return 4;
    default: return 0;
  }
}

// A null color is allowed and means the color is not set; only a color with an unknown space is
// refused.
void CheckColor(const PDColorValueRec* color) {
  if (color != nullptr && ComponentsOf(*color) == 0) Raise(kErrBadParameter);
}

// Run by RedactionCreate and RedactionSetParams before anything is touched, so that a bad record
// changes nothing in the document. The size field must have been set by the caller to the size of
// the record.
void Check(const RedactionParams* params) {
  if (params == nullptr || params->size != sizeof(RedactionParams)) Raise(kErrBadParameter);
  // Everything below indexes quads up to numQuads without looking at the pointer again. A count of
  // 0 with a null pointer is a valid record.
  if (params->numQuads > 0 && params->quads == nullptr) Raise(kErrBadParameter);
  for (const PDColorValueRec* color :
       {params->interiorColor, params->fillColor, params->borderColor, params->textColor}) {
    CheckColor(color);
  }
  // Opacity is a fixed-point share from 0 to kFixedOne. The font size must be above zero; ReadDA
  // likewise ignores a size that is not, so what is read back passes here.
  if (params->fillOpacity < 0 || params->fillOpacity > kFixedOne || params->fontSize <= 0) Raise(kErrBadParameter);
  if (params->alignment < 0 || params->alignment > 2) Raise(kErrBadParameter);
}

// The inverse of ReadColor: the space is not written, because the length of the array tells it.
QPDFObjectHandle ColorArray(const PDColorValueRec& color) {
  QPDFObjectHandle array = QPDFObjectHandle::newArray();
  for (int i = 0; i < ComponentsOf(color); ++i) array.appendItem(cos::FixedNumber(color.value[i]));
  return array;
}

// A color array of 1, 3 or 4 numbers; false for anything else.
bool ReadColor(QPDFObjectHandle array, PDColorValueRec& color) {
  if (!array.isArray()) return false;
  const int n = array.getArrayNItems();
  // Two components, for example, match no space. An empty array is refused too, so a key holding
  // one reads as no color.
  if (n != 1 && n != 3 && n != 4) return false;
  color = PDColorValueRec{};
  // Chosen by length to match ComponentsOf: 1 number gives space 0, 3 give space 1 and 4 give
  // space 2.
  color.space = static_cast<PDColorSpace>(n == 1 ? 0 : n == 3 ? 1 : 2);
  for (int i = 0; i < n; ++i) {
    color.value[i] = cos::FixedOf(array.getArrayItem(i));
    // FixedOf answers kFixedNull for an item that is not usable as a number. The color may be half
    // filled by then, so callers must not use it after a false result.
    if (color.value[i] == kFixedNull) return false;
  }
  return true;
}

// Formats through the same call as the arrays, so a number looks the same in a content stream, in
// /DA and in a dictionary.
std::string Number(ASFixed value) { return cos::FixedNumber(value).unparse(); }

// The operator setting a color: lower case fills, upper case strokes.
std::string ColorOperator(const PDColorValueRec& color, bool stroke) {
  std::string out;
  for (int i = 0; i < ComponentsOf(color); ++i) out += Number(color.value[i]) + " ";
  const char* op = color.space == 0 ? "g" : color.space == 1 ? "rg" : "k";
  std::string name = op;
  // The operators are lower case ASCII letters, 32 above their capitals: 'r' is 114 and becomes
  // 'R', 82, so "rg" turns into "RG".
  if (stroke) std::transform(name.begin(), name.end(), name.begin(), [](char c) { return static_cast<char>(c - 32); });
  return out + name;
}

std::u16string Units(ASText text) { return text == nullptr ? std::u16string() : TextObjectUnits(text); }

QPDFObjectHandle TextString(ASText text) { return QPDFObjectHandle::newUnicodeString(Utf16ToUtf8(Units(text))); }

// Removing matters when an existing mark is rewritten: a field the new record leaves out must not
// keep its old value. The value is evaluated before the call, so callers test their pointer again
// before they dereference it.
void PutOrRemove(QPDFObjectHandle dict, const char* key, bool present, const QPDFObjectHandle& value) {
  if (present) {
    dict.replaceKey(key, value);
  } else {
    dict.removeKey(key);
  }
}

// The enclosing box of the quads, as /Rect: the box of nothing is empty.
QPDFObjectHandle BoxOf(const RedactionParams& params) {
  // Without this return the starting values below would come out as a box turned inside out.
  if (params.numQuads == 0) return pages::RectArray(FixedRect{});
  // Each side starts at the far extreme so that the first corner replaces it. Corners (10,20),
  // (50,20), (10,5) and (50,5) give left 10, bottom 5, right 50 and top 20.
  ASFixed left = kFixedMax, bottom = kFixedMax, right = kFixedMin, top = kFixedMin;
  for (ASUns32 i = 0; i < params.numQuads; ++i) {
    const FixedQuad& q = params.quads[i];
    // All four corners count for every side, so a rotated or mirrored quad is enclosed as well.
    for (const FixedPoint& p : {q.tl, q.tr, q.bl, q.br}) {
      left = std::min(left, p.h);
      right = std::max(right, p.h);
      bottom = std::min(bottom, p.v);
      top = std::max(top, p.v);
    }
  }
  return pages::RectArray(FixedRect{left, top, right, bottom});
}

// The mark as drawn before it is applied: every quad filled, then outlined.
std::string AppearanceContent(const RedactionParams& params) {
  std::ostringstream out;
  // Adds one closed subpath for each quad and paints nothing. Fill and outline both call it, and
  // each paints all the subpaths with a single operator, so an overlap of two quads is not laid
  // down twice at partial opacity.
  auto paths = [&] {
    for (ASUns32 i = 0; i < params.numQuads; ++i) {
      const FixedQuad& q = params.quads[i];
      // Around the quad: its corners are listed two above, two below.
      out << Number(q.tl.h) << ' ' << Number(q.tl.v) << " m " << Number(q.tr.h) << ' ' << Number(q.tr.v) << " l "
          << Number(q.br.h) << ' ' << Number(q.br.v) << " l " << Number(q.bl.h) << ' ' << Number(q.bl.v) << " l h\n";
    }
  };
  // The q and Q pair keeps the opacity state and the color from reaching the outline. A record
  // without quads or without a fill color writes no fill at all.
  if (params.fillColor != nullptr && params.numQuads > 0) {
    out << "q /GS0 gs " << ColorOperator(*params.fillColor, false) << '\n';
    paths();
    out << "f Q\n";
  }
  // The outline does not select /GS0, so the fill opacity does not apply to it. With neither color
  // given the content is empty, and the form is still written.
  if (params.borderColor != nullptr && params.numQuads > 0) {
    out << "q " << ColorOperator(*params.borderColor, true) << " 1 w\n";
    paths();
    out << "S Q\n";
  }
  return out.str();
}

// Needs /Rect to be in the dictionary already, since the form's /BBox is taken from it. As the two
// are equal and the form has no matrix, the content can be drawn in page coordinates.
void WriteAppearance(cos::CosDocument& doc, QPDFObjectHandle annot, const RedactionParams& params) {
  QPDFObjectHandle opacity = QPDFObjectHandle::newDictionary();
  // /ca is the opacity of fills and leaves strokes alone. AppearanceContent refers to this state
  // by the name /GS0, so the two names must stay the same.
  opacity.replaceKey("/ca", cos::FixedReal(params.fillOpacity));
  QPDFObjectHandle states = QPDFObjectHandle::newDictionary();
  states.replaceKey("/GS0", opacity);
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/ExtGState", states);
  QPDFObjectHandle form = doc.Pdf().newStream(AppearanceContent(params));
  QPDFObjectHandle dict = form.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  dict.replaceKey("/BBox", annot.getKey("/Rect"));
  dict.replaceKey("/Resources", resources);
  doc.MarkChanged(form.getObjGen());
  QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
  ap.replaceKey("/N", form);
  // The whole /AP is replaced, so any other appearances the annotation had go with the old one.
  annot.replaceKey("/AP", ap);
}

// The font face as a PDF name: the bytes that are no regular name
// characters are written as #xx by qpdf.
std::string FontName(const RedactionParams& params) {
  // A null or empty face falls back to Helvetica. The escaping keeps a face with spaces together
  // as one token in /DA, which ReadDA splits at white space: "Times New Roman" is written as
  // /Times#20New#20Roman.
  const std::string face = params.fontFace != nullptr && *params.fontFace != '\0' ? params.fontFace : "Helvetica";
  return QPDFObjectHandle::newName("/" + AnsiToUtf8(face)).unparse();
}

// Writes the record's fields into the annotation dictionary.
void WriteParams(cos::CosDocument& doc, QPDFObjectHandle annot, QPDFObjectHandle page, const RedactionParams& p) {
  // Set first, because WriteAppearance at the end reads /Rect back from the annotation.
  annot.replaceKey("/Rect", BoxOf(p));
  QPDFObjectHandle quads = QPDFObjectHandle::newArray();
  for (ASUns32 i = 0; i < p.numQuads; ++i) {
    const FixedQuad& q = p.quads[i];
    // The corner order is top left, top right, bottom left, bottom right, eight numbers to a quad.
    // RedactionGetParams fills its quads in the same order.
    for (const FixedPoint& point : {q.tl, q.tr, q.bl, q.br}) {
      quads.appendItem(cos::FixedNumber(point.h));
      quads.appendItem(cos::FixedNumber(point.v));
    }
  }
  PutOrRemove(annot, "/QuadPoints", p.numQuads > 0, quads);
  PutOrRemove(annot, "/IC", p.interiorColor != nullptr,
              p.interiorColor != nullptr ? ColorArray(*p.interiorColor) : QPDFObjectHandle());
  PutOrRemove(annot, "/C", p.borderColor != nullptr,
              p.borderColor != nullptr ? ColorArray(*p.borderColor) : QPDFObjectHandle());
  PutOrRemove(annot, "/OverlayText", p.overlayText != nullptr,
              p.overlayText != nullptr ? TextString(p.overlayText) : QPDFObjectHandle());
  PutOrRemove(annot, "/Repeat", p.repeat != 0, QPDFObjectHandle::newBool(true));
  // 0 is the default of /Q, so it is expressed by leaving the key out.
  PutOrRemove(annot, "/Q", p.alignment != 0, QPDFObjectHandle::newInteger(p.alignment));
  // Gives a name, a size and Tf, then the text color's numbers and operator if there is one.
  // ReadDA takes this form apart again.
  std::string da = FontName(p) + " " + Number(p.fontSize) + " Tf";
  if (p.textColor != nullptr) da += " " + ColorOperator(*p.textColor, false);
  annot.replaceKey("/DA", QPDFObjectHandle::newString(da));
  PutOrRemove(annot, "/T", p.title != nullptr, p.title != nullptr ? TextString(p.title) : QPDFObjectHandle());
  PutOrRemove(annot, "/Contents", p.note != nullptr, p.note != nullptr ? TextString(p.note) : QPDFObjectHandle());
  // Built anew each time, so a fill color or flag from an earlier write does not survive when the
  // new record lacks it.
  QPDFObjectHandle mark = QPDFObjectHandle::newDictionary();
  if (p.fillColor != nullptr) mark.replaceKey("/Fill", ColorArray(*p.fillColor));
  mark.replaceKey("/FillOpacity", cos::FixedReal(p.fillOpacity));
  if (p.scaleToFit != 0) mark.replaceKey("/ScaleToFit", QPDFObjectHandle::newBool(true));
  // Kept beside /DA so that the caller's own face can be told from the fallback. If the face is
  // null only /DA names a font, and reading the mark back then gives Helvetica.
  if (p.fontFace != nullptr) {
    mark.replaceKey("/FontFace", QPDFObjectHandle::newUnicodeString(AnsiToUtf8(p.fontFace)));
  }
  annot.replaceKey(kMark, mark);
  // RedactionSetParams passes an uninitialized handle here, which leaves the /P of an existing
  // mark as it is.
  if (page.isInitialized()) annot.replaceKey("/P", page);
  WriteAppearance(doc, annot, p);
  doc.MarkChanged(annot.getObjGen());
}

// Copies a value into a block of engine memory, which has to be given back with OrbiSupport::Free.
// The assignment goes into raw memory, so T must be a plain record.
template <class T>
T* NewBlock(const T& value) {
  T* block = static_cast<T*>(slots::OrbiSupport::Malloc(sizeof(T)));
  *block = value;
  return block;
}

// A missing or malformed array gives null, the record's way of saying that no color is set.
PDColorValueRec* ColorBlock(QPDFObjectHandle array) {
  PDColorValueRec color;
  return ReadColor(array, color) ? NewBlock(color) : nullptr;
}

// The caller owns the text object; the Release guard in RedactionGetParams destroys it if a later
// step fails.
ASText TextOf(const std::string& utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  ASText text = slots::ASExtra::NewText();
  SetTextObjectUnits(text, units);
  return text;
}

// The font name and size and the color of a /DA string, as far as they
// are given.
struct Appearance {
  std::string font;
  // The size when /DA names none or an unusable one. It is above zero, so Check accepts it if the
  // record is written back.
  ASFixed size = 12 * kFixedOne;
  bool hasColor = false;
  PDColorValueRec color;
};

// Operands collect until an operator uses them. For "/Helv 9 Tf 0 0 1 rg" the first two tokens set
// the font and the size at Tf, the list is cleared, and the next three make the color at rg. A
// later operator overrides an earlier one.
void ReadDA(const std::string& da, Appearance& result) {
  std::vector<std::string> operands;
  std::istringstream in(da);
  std::string token;
  while (in >> token) {
    if (token == "Tf" && operands.size() >= 2) {
      const std::string& name = operands[operands.size() - 2];
      // Parsing the name turns its #xx escapes back into characters; the leading slash is then
      // dropped.
      if (!name.empty() && name[0] == '/') result.font = QPDFObjectHandle::parse(name).getName().substr(1);
      QPDFObjectHandle size = QPDFObjectHandle::parse(operands.back());
      if (size.isNumber() && size.getNumericValue() > 0) result.size = cos::FixedOf(size);
    } else if ((token == "g" && !operands.empty()) || (token == "rg" && operands.size() >= 3) ||
               (token == "k" && operands.size() >= 4)) {
      // Only the last n operands are used, so surplus ones before them do no harm.
      const std::size_t n = token == "g" ? 1 : token == "rg" ? 3 : 4;
      QPDFObjectHandle array = QPDFObjectHandle::newArray();
      for (std::size_t i = operands.size() - n; i < operands.size(); ++i) array.appendItem(QPDFObjectHandle::parse(operands[i]));
      // A color that cannot be read also cancels one found earlier in the string.
      result.hasColor = ReadColor(array, result.color);
    }
    // A token starting with a letter or a quote is taken as an operator, known or not, and uses up
    // the operands. Names start with a slash and numbers with a digit, sign or point, so they are
    // kept.
    if (std::isalpha(static_cast<unsigned char>(token[0])) || token[0] == '\'' || token[0] == '"') {
      operands.clear();
    } else {
      operands.push_back(token);
    }
  }
}

// The string is the file's: a token qpdf cannot parse ends the reading.
Appearance ParseDA(const std::string& da) {
  Appearance result;
  try {
    // ReadDA writes straight into the result, so what it found before the bad token is still
    // returned.
    ReadDA(da, result);
  } catch (const std::exception&) {
  }
  return result;
}

// Tries the annotation's own /P first, then looks through the /Annots of every page. The answer is
// -1 if neither finds it, and a record with that page number is refused by RedactionCreate and
// RedactionSetParams.
int PageNumberOf(const pages::Opened& opened, QPDFObjectHandle annot) {
  QPDFObjectHandle page = annot.getKey("/P");
  if (page.isDictionary()) {
    const int at = pages::PositionOf(opened, page);
    if (at >= 0) return at;
  }
  const int count = pages::PageCount(opened);
  const QPDFObjGen og = annot.getObjGen();
  for (int i = 0; i < count; ++i) {
    QPDFObjectHandle list = pages::PageAt(opened, i).getKey("/Annots");
    if (!list.isArray()) continue;
    for (auto& item : list.aitems()) {
      // Matched by object number, so an annotation written directly into a list cannot be found
      // this way.
      if (item.isIndirect() && item.getObjGen() == og) return i;
    }
  }
  return -1;
}

bool IsRedact(QPDFObjectHandle annot) {
  QPDFObjectHandle subtype = annot.getKey("/Subtype");
  return subtype.isName() && subtype.getName() == "/Redact";
}

}  // namespace
}  // namespace kestrel::engine::annotations

namespace kestrel::engine::slots::PDModel {

using namespace annotations;

// Builds the record in a local copy and hands it over only when it is complete, so a failure
// leaves the caller's record unchanged. On success the caller owns the blocks and text objects;
// pointers that were in the record before are overwritten, not freed.
void RedactionGetParams(CosObj obj, RedactionParams* params) {
  if (params == nullptr || params->size != sizeof(RedactionParams)) Raise(kErrBadParameter);
  RedactionParams read;
  // Everything read is engine memory and text objects; what a failure
  // leaves half made is given back.
  struct Release {
    RedactionParams& p;
    bool keep = false;
    // Runs on every way out, including an exception, and does nothing once ownership has passed to
    // the caller.
    ~Release() {
      if (keep) return;
      for (void* block : {static_cast<void*>(p.quads), static_cast<void*>(p.interiorColor),
                          static_cast<void*>(p.fillColor), static_cast<void*>(p.borderColor),
                          static_cast<void*>(p.textColor), static_cast<void*>(p.fontFace)}) {
        OrbiSupport::Free(block);
      }
      for (ASText text : {p.overlayText, p.title, p.note}) {
        if (text != nullptr) ASExtra::DestroyText(text);
      }
    }
  } release{read};
  // Strings are gathered here and allocated after cos::Run. The face may be set twice, by /DA and
  // then by the private dictionary, and only the last one is allocated.
  std::string overlay, title, note, face;
  bool hasOverlay = false, hasTitle = false, hasNote = false, hasFace = false;
  cos::Run([&] {
    cos::Resolved annot = cos::Resolve(obj);
    if (annot.IsNull()) Fail(kErrCosInvalidObject);
    QPDFObjectHandle dict = annot.entry->object;
    if (!dict.isDictionary() || !IsRedact(dict)) Fail(kErrCosWrongType);
    read.pageNum = PageNumberOf(pages::Open(annot.doc->Owner()), dict);
    QPDFObjectHandle quads = dict.getKey("/QuadPoints");
    std::vector<FixedQuad> list;
    if (quads.isArray()) {
      // Numbers left over after the last group of eight are ignored: 19 numbers give 2 quads.
      const int n = quads.getArrayNItems() / 8;
      for (int i = 0; i < n; ++i) {
        ASFixed v[8];
        bool numbers = true;
        for (int k = 0; k < 8 && numbers; ++k) {
          v[k] = cos::FixedOf(quads.getArrayItem(8 * i + k));
          numbers = v[k] != kFixedNull;
        }
        // A quad that is not eight numbers is no area.
        if (numbers) list.push_back(FixedQuad{{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, {v[6], v[7]}});
      }
    }
    if (!list.empty()) {
      read.quads = static_cast<FixedQuad*>(OrbiSupport::Malloc(list.size() * sizeof(FixedQuad)));
      std::memcpy(read.quads, list.data(), list.size() * sizeof(FixedQuad));
      read.numQuads = static_cast<ASUns32>(list.size());
    }
    read.interiorColor = ColorBlock(dict.getKey("/IC"));
    read.borderColor = ColorBlock(dict.getKey("/C"));
    if (QPDFObjectHandle text = dict.getKey("/OverlayText"); text.isString()) {
      overlay = text.getUTF8Value();
      hasOverlay = true;
    }
    read.repeat = dict.getKey("/Repeat").isBool() && dict.getKey("/Repeat").getBoolValue() ? 1 : 0;
    // An alignment outside 0 to 2 leaves the record's default in place instead of failing the
    // read.
    if (QPDFObjectHandle q = dict.getKey("/Q"); q.isInteger() && q.getIntValue() >= 0 && q.getIntValue() <= 2) {
      read.alignment = static_cast<ASInt16>(q.getIntValue());
    }
    const Appearance da = ParseDA(dict.getKey("/DA").isString() ? dict.getKey("/DA").getStringValue() : "");
    read.fontSize = da.size;
    if (da.hasColor) read.textColor = NewBlock(da.color);
    if (!da.font.empty()) {
      face = da.font;
      hasFace = true;
    }
    if (QPDFObjectHandle t = dict.getKey("/T"); t.isString()) {
      title = t.getUTF8Value();
      hasTitle = true;
    }
    if (QPDFObjectHandle c = dict.getKey("/Contents"); c.isString()) {
      note = c.getUTF8Value();
      hasNote = true;
    }
    // Marks without the private dictionary read as fully opaque.
    read.fillOpacity = kFixedOne;
    if (QPDFObjectHandle mark = dict.getKey(kMark); mark.isDictionary()) {
      read.fillColor = ColorBlock(mark.getKey("/Fill"));
      if (mark.getKey("/FillOpacity").isNumber()) {
        // An opacity outside the range is pulled to the nearer end, so 1.5 reads as kFixedOne and
        // would pass Check.
        read.fillOpacity = std::clamp(cos::FixedOf(mark.getKey("/FillOpacity")), 0, kFixedOne);
      }
      read.scaleToFit = mark.getKey("/ScaleToFit").isBool() && mark.getKey("/ScaleToFit").getBoolValue() ? 1 : 0;
      if (QPDFObjectHandle f = mark.getKey("/FontFace"); f.isString()) {
        // Comes after /DA on purpose: this is the face as the caller gave it and wins over the
        // name in /DA.
        face = f.getUTF8Value();
        hasFace = true;
      }
    }
  });
  if (hasOverlay) read.overlayText = TextOf(overlay);
  if (hasTitle) read.title = TextOf(title);
  if (hasNote) read.note = TextOf(note);
  if (hasFace) {
    const std::string ansi = UnitsToAnsi(Utf8ToUtf16(face));
    // One byte more than the length, for the terminating zero that the copy below takes along.
    read.fontFace = static_cast<char*>(OrbiSupport::Malloc(ansi.size() + 1));
    std::memcpy(read.fontFace, ansi.c_str(), ansi.size() + 1);
  }
  *params = read;
  // Has to follow the copy into params: from here on the blocks belong to the caller and the guard
  // must leave them alone.
  release.keep = true;
}

// Checks the record and the page number before it makes any object. The mark is written first and
// then listed on its page.
CosObj RedactionCreate(PDDoc doc, const RedactionParams* params) {
  Check(params);
  return cos::Run([&] {
    pages::Opened opened = pages::Open(doc);
    if (params->pageNum < 0 || params->pageNum >= pages::PageCount(opened)) Fail(kErrPageNumber);
    QPDFObjectHandle page = pages::PageAt(opened, params->pageNum);
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Redact"));
    // The annotation must be an indirect object before WriteParams runs, which reports it as
    // changed by its object number. PageNumberOf and RedactionSetParams depend on that too.
    QPDFObjectHandle annot = opened.cos.MakeIndirect(dict);
    WriteParams(opened.cos, annot, page, *params);
    QPDFObjectHandle list = page.getKey("/Annots");
    // The page's own list: an indirect one may be shared with other pages.
    QPDFObjectHandle own = list.isArray() && !list.isIndirect() ? list
                           : list.isArray()                     ? QPDFObjectHandle::newArray(list.getArrayAsVector())
                                                                : QPDFObjectHandle::newArray();
    own.appendItem(annot);
    page.replaceKey("/Annots", own);
    opened.cos.MarkChanged(page);
    return opened.cos.Intern(annot);
  });
}

// Rewrites the mark from the whole record: a field that is null or zero clears its key, so to
// change one value the caller passes the others along as well.
void RedactionSetParams(CosObj obj, const RedactionParams* params) {
  Check(params);
  cos::Run([&] {
    cos::Resolved annot = cos::Resolve(obj);
    if (annot.IsNull()) Fail(kErrCosInvalidObject);
    QPDFObjectHandle dict = annot.entry->object;
    // A direct dictionary has no object number by which WriteParams could report the change, so it
    // is refused.
    if (!dict.isDictionary() || !IsRedact(dict) || !dict.isIndirect()) Fail(kErrCosWrongType);
    pages::Opened opened = pages::Open(annot.doc->Owner());
    // The page number must be valid, but it does not move the mark to that page.
    if (params->pageNum < 0 || params->pageNum >= pages::PageCount(opened)) Fail(kErrPageNumber);
    // The mark stays where it is listed.
    WriteParams(*annot.doc, dict, QPDFObjectHandle(), *params);
  });
}

}  // namespace kestrel::engine::slots::PDModel
