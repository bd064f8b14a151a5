// PDF/A and PDF/X copies of documents: what the standards forbid taken
// out, fonts embedded, an output intent and XMP identification added,
// transparency flattened where the part asks, and the engine's own check of
// the rules the conversion meets.
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <optional>
#include <lcms2.h>
#include <set>

#include "engine/cos/Deflate.h"
#include "engine/color/Profiles.h"
#include "engine/convert/Convert.h"
#include "engine/documents/Documents.h"
#include "engine/documents/Xmp.h"
#include "engine/fonts/Encodings.h"
#include "engine/fonts/FontData.h"
#include "engine/fonts/GlyphNames.h"
#include "engine/include/KestrelColorTypes.h"
#include "engine/include/KestrelSysFontTypes.h"
#include "engine/pages/PagesInternal.h"
#include "engine/render/Render.h"
#include "engine/testing/KestrelConvertTestHooks.h"

namespace kestrel::engine::convert {
namespace {

using cos::Fail;

// What a conversion aims at.
struct Target {
  // Selects the family: true for PDF/X, false for PDF/A. The two factories below fill this struct
  // by position (pdfx, part, conformance, type), so reordering the fields would silently shift
  // their values.
  bool pdfx = false;
  int part = 0;              // PDF/A: 1, 2 or 3
  char conformance = 'B';    // PDF/A: 'B' or 'U'
  ASInt32 type = 0;          // PDF/X: kPDFX*
  // Whether the target has to be free of transparency. kPDFA1b (part 1), kPDFX1a and kPDFX3 answer
  // true; kPDFA2b, kPDFA3u and kPDFX4 answer false. The appearance cleaning, the flattening in
  // Convert and the transparency test in Check ask this same question, so they stay in step.
  bool Flattens() const { return pdfx ? type != kPDFX4 : part == 1; }
  // True for PDF/A part 3 alone. It governs file attachment annotations, the /EmbeddedFiles name
  // tree and the catalog's /AF together, and Check uses it to decide whether embedded files are a
  // finding.
  bool KeepsEmbeddedFiles() const { return !pdfx && part == 3; }
  bool Cmyk() const { return pdfx; }
};

// The entry points call this before Convert, so an unknown type is refused before the caller's
// result document is touched. No return follows the default case: it relies on Raise not coming
// back.
Target PdfaTarget(ASInt32 type) {
  switch (type) {
    case kPDFA1b: return {false, 1, 'B', type};
    case kPDFA2b: return {false, 2, 'B', type};
    case kPDFA2u: return {false, 2, 'U', type};
    case kPDFA3b: return {false, 3, 'B', type};
    case kPDFA3u: return {false, 3, 'U', type};
    default: Raise(kErrConvertType);
  }
}

// The part of 0 keeps tests such as part == 1 false for PDF/X, and the 'B' keeps the ToUnicode
// rules of the "u" levels out of it.
Target PdfxTarget(ASInt32 type) {
  if (type != kPDFX1a && type != kPDFX3 && type != kPDFX4) Raise(kErrConvertType);
  return {true, 0, 'B', type};
}

// Identify writes this string into the information dictionary and Check compares it exactly, so
// both have to take it from here. Whatever is neither X-1a nor X-3 reads as X-4, which holds
// because PdfxTarget lets just the three types through.
const char* PdfxVersion(ASInt32 type) {
  return type == kPDFX1a ? "PDF/X-1a:2001" : type == kPDFX3 ? "PDF/X-3:2002" : "PDF/X-4";
}

// ---- the copy ----

// The source's bytes without its encryption.
std::string PlainBytes(PDDoc source) {
  // The document is written whole into a string in memory. Convert opens those bytes as a document
  // of its own, and the later steps then edit that one rather than the source.
  return cos::Run([&] {
    pages::Opened opened = pages::Open(source);
    pages::SyncQpdfPages(source, opened.pdf);
    std::string out;
    Pl_String sink("converted copy", nullptr, out);
    QPDFWriter writer(opened.pdf);
    writer.setOutputPipeline(&sink);
    // qpdf carries the input's encryption over to the output unless told not to, and Check reports
    // an encrypted copy as a finding.
    writer.setPreserveEncryption(false);
    writer.setObjectStreamMode(qpdf_o_disable);
    const cos::SharedFlateLevel level;
    writer.write();
    return out;
  });
}

// ---- what the standards forbid ----

const std::set<std::string>& ForbiddenActions() {
  static const std::set<std::string> kinds = {"/Launch",   "/Sound",     "/Movie",     "/ResetForm",
                                              "/ImportData", "/JavaScript", "/Hide",     "/SetOCGState",
                                              "/Rendition", "/Trans",      "/GoTo3DView", "/GoToE"};
  return kinds;
}

// A missing key comes back from qpdf as a null object, which is no dictionary, so callers may pass
// the result of getKey unchecked. The same goes for an /OpenAction that is a destination array: it
// is not an action and stays.
bool ActionForbidden(QPDFObjectHandle action) {
  if (!action.isDictionary()) return false;
  QPDFObjectHandle kind = action.getKey("/S");
  return kind.isName() && ForbiddenActions().count(kind.getName()) != 0;
}

// Takes forbidden actions out of a chain of /Next actions.
void CleanActionChain(QPDFObjectHandle action, int depth = 0) {
  // The action passed in is not itself tested; callers take a forbidden head away first and then
  // clean what hangs behind it. The depth limit ends chains whose /Next leads back to an earlier
  // action.
  if (!action.isDictionary() || depth > 64) return;
  QPDFObjectHandle next = action.getKey("/Next");
  if (next.isDictionary()) {
    if (ActionForbidden(next)) {
      // Whatever was chained behind the forbidden action goes with it: an action followed by
      // /Launch followed by /URI ends as the first action alone.
      action.removeKey("/Next");
    } else {
      CleanActionChain(next, depth + 1);
    }
  } else if (next.isArray()) {
    // With an array, the items are judged one by one, so a forbidden one does not take its
    // neighbors along. If none passes, /Next stays as an empty array.
    QPDFObjectHandle kept = QPDFObjectHandle::newArray();
    for (auto& item : next.aitems()) {
      if (!ActionForbidden(item)) {
        CleanActionChain(item, depth + 1);
        kept.appendItem(item);
      }
    }
    action.replaceKey("/Next", kept);
  }
}

// An empty appearance: the annotation shows nothing, as it showed before.
QPDFObjectHandle EmptyAppearance(QPDF& pdf, QPDFObjectHandle rect) {
  // The form's box starts at the origin and takes its size from the annotation's rectangle: [100
  // 200 150 220] gives a /BBox of [0 0 50 20]. Without a usable rectangle the box is 0 by 0.
  QPDFObjectHandle form = pdf.newStream(std::string());
  QPDFObjectHandle dict = form.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  double w = 0, h = 0;
  if (rect.isRectangle()) {
    const auto r = rect.getArrayAsRectangle();
    w = std::abs(r.urx - r.llx);
    h = std::abs(r.ury - r.lly);
  }
  dict.replaceKey("/BBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, w, h)));
  return form;
}

// The subtype is compared with its leading slash. An annotation without a /Subtype arrives as an
// empty string, matches nothing here and is kept.
bool AnnotationForbidden(const std::string& subtype, const Target& target) {
  static const std::set<std::string> always = {"/Sound", "/Movie", "/3D", "/RichMedia", "/Screen"};
  if (always.count(subtype) != 0) return true;
  if (subtype == "/FileAttachment" && !target.KeepsEmbeddedFiles()) return true;
  // Part 1 knows no transparency, which these kinds are drawn with.
  return target.part == 1 && !target.pdfx && subtype == "/Highlight";
}

// Where the target knows no transparency, an appearance draws without it:
// its group goes, and its graphics states (copies, as the page may share
// them) become opaque and normal. Nested forms are followed the same way.
void MakeAppearanceOpaque(pages::Opened& doc, QPDFObjectHandle form, std::set<QPDFObjGen>& seen, int depth) {
  // The set of visited streams ends the recursion where forms refer to each other in a circle, and
  // keeps a form reached twice from being rewritten twice; the depth limit bounds long nesting.
  if (!form.isStream() || depth > 64 || !seen.insert(form.getObjGen()).second) return;
  QPDFObjectHandle dict = form.getDict();
  QPDFObjectHandle group = dict.getKey("/Group");
  if (group.isDictionary() && group.getKey("/S").isNameAndEquals("/Transparency")) dict.removeKey("/Group");
  QPDFObjectHandle resources = dict.getKey("/Resources");
  if (resources.isDictionary()) {
    // The page or other forms may use the same resource dictionary, so the changes below go into a
    // shallow copy. The copy still shares its inner dictionaries with the original, which is why
    // /ExtGState is built anew rather than edited in place.
    resources = resources.shallowCopy();
    QPDFObjectHandle states = resources.getKey("/ExtGState");
    if (states.isDictionary()) {
      QPDFObjectHandle kept = QPDFObjectHandle::newDictionary();
      for (auto& [name, state] : states.ditems()) {
        if (!state.isDictionary() || !render::ExtGStateNeedsTransparency(state)) {
          kept.replaceKey(name, state);
          continue;
        }
        // Only the four entries that bring transparency are overridden: both alphas, the blend
        // mode and the soft mask. Other settings in the state, such as a line width, survive in
        // the copy.
        QPDFObjectHandle opaque = state.shallowCopy();
        opaque.replaceKey("/ca", QPDFObjectHandle::newReal(1.0, 1));
        opaque.replaceKey("/CA", QPDFObjectHandle::newReal(1.0, 1));
        opaque.replaceKey("/BM", QPDFObjectHandle::newName("/Normal"));
        opaque.replaceKey("/SMask", QPDFObjectHandle::newName("/None"));
        kept.replaceKey(name, opaque);
      }
      resources.replaceKey("/ExtGState", kept);
    }
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (xobjects.isDictionary()) {
      for (auto& [name, xobject] : xobjects.ditems()) {
        if (xobject.isStream() && xobject.getDict().getKey("/Subtype").isNameAndEquals("/Form")) {
          MakeAppearanceOpaque(doc, xobject, seen, depth + 1);
        }
      }
    }
    dict.replaceKey("/Resources", resources);
    doc.cos.Adopt(resources, form.getObjGen());
  }
  doc.cos.MarkChanged(form.getObjGen());
}

// Each page's annotations are filtered into a new array, and the survivors are brought to the form
// the target accepts. Checker::Page later tests the flags and appearances this leaves, so a change
// to the rules here usually needs its counterpart there.
void CleanAnnotations(pages::Opened& doc, const Target& target, bool removeAll) {
  const int count = pages::PageCount(doc);
  for (int i = 0; i < count; ++i) {
    QPDFObjectHandle page = pages::PageAt(doc, i);
    page.removeKey("/AA");
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray()) continue;
    if (removeAll) {
      page.removeKey("/Annots");
      doc.cos.MarkChanged(page);
      continue;
    }
    QPDFObjectHandle kept = QPDFObjectHandle::newArray();
    for (auto& annot : annots.aitems()) {
      if (!annot.isDictionary()) continue;
      QPDFObjectHandle subtype = annot.getKey("/Subtype");
      const std::string kind = subtype.isName() ? subtype.getName() : "";
      if (AnnotationForbidden(kind, target)) continue;
      // The order of these steps counts: the trigger actions go, then a forbidden main action, and
      // then the chain behind a main action that was allowed. When /A has just been removed, the
      // chain cleaning gets a null object and returns at once.
      annot.removeKey("/AA");
      if (ActionForbidden(annot.getKey("/A"))) annot.removeKey("/A");
      CleanActionChain(annot.getKey("/A"));
      // Printed, and never hidden: bits 1 (invisible), 2 (hidden), 6 (no
      // view) and 9 (toggle no view) off, bit 3 (print) on.
      long long flags = annot.getKey("/F").isInteger() ? annot.getKey("/F").getIntValue() : 0;
      // The mask clears 1 + 2 + 32 + 256 = 291 and the 4 is then set. Flags of 35 become 4, no
      // flags at all also become 4, and 132 (locked and printed) stays 132, so unrelated bits are
      // kept. Check asks for the 4 and for the two lowest bits to be clear.
      flags = (flags & ~(1LL | 2LL | 32LL | 256LL)) | 4LL;
      annot.replaceKey("/F", QPDFObjectHandle::newInteger(flags));
      // The annotation's own constant opacity goes for each target, including those that otherwise
      // keep transparency.
      annot.removeKey("/CA");
      // Popups and links may go without an appearance; Checker::Page makes the same exception.
      if (kind != "/Popup" && kind != "/Link") {
        QPDFObjectHandle ap = annot.getKey("/AP");
        // /N may be one stream, or a dictionary with a stream for each state, as check boxes have.
        // Anything else counts as no appearance and is replaced by an empty one.
        if (!ap.isDictionary() || !(ap.getKey("/N").isStream() || ap.getKey("/N").isDictionary())) {
          QPDFObjectHandle made = QPDFObjectHandle::newDictionary();
          made.replaceKey("/N", EmptyAppearance(doc.pdf, annot.getKey("/Rect")));
          annot.replaceKey("/AP", made);
        } else {
          // Only the normal appearance may stay.
          ap.removeKey("/R");
          ap.removeKey("/D");
          if (target.Flattens()) {
            // One set serves the states of this annotation, so a form used for two of them is
            // handled once. A form shared with another annotation is visited again there, which
            // changes nothing more, since its group and transparent states are already gone.
            std::set<QPDFObjGen> seen;
            QPDFObjectHandle normal = ap.getKey("/N");
            if (normal.isStream()) {
              MakeAppearanceOpaque(doc, normal, seen, 0);
            } else {
              for (auto& [state, form] : normal.ditems()) MakeAppearanceOpaque(doc, form, seen, 0);
            }
          }
        }
      }
      // A direct annotation has no object number to mark; it is part of the page's array and goes
      // along when the page is marked below.
      if (annot.isIndirect()) doc.cos.MarkChanged(annot.getObjGen());
      kept.appendItem(annot);
    }
    page.replaceKey("/Annots", kept);
    doc.cos.MarkChanged(page);
  }
}

// Bookmarks and form fields carry actions of their own: a bookmark's /A, a
// field's /A and /AA (its keystroke and format scripts among them). Each
// tree is walked once per item, however its links loop.
void CleanItemActions(pages::Opened& doc, QPDFObjectHandle item, std::set<QPDFObjGen>& seen) {
  if (!item.isDictionary()) return;
  // This is where an item enters the set. The two tree walks only look it up beforehand; if they
  // inserted it themselves, this line would return before anything was cleaned.
  if (item.isIndirect() && !seen.insert(item.getObjGen()).second) return;
  // Has to be read before the key is removed, as afterwards nothing would tell whether the item
  // had one.
  bool changed = item.hasKey("/AA");
  item.removeKey("/AA");
  if (ActionForbidden(item.getKey("/A"))) {
    item.removeKey("/A");
    changed = true;
  }
  CleanActionChain(item.getKey("/A"));
  if (changed && item.isIndirect()) doc.cos.MarkChanged(item.getObjGen());
}

void CleanOutlineActions(pages::Opened& doc, QPDFObjectHandle first, std::set<QPDFObjGen>& seen, int depth) {
  // Siblings are followed by the loop and children by recursion, so depth counts levels of nesting
  // and a long flat list of bookmarks does not use it up. Meeting an indirect item a second time
  // ends this list, which stops /Next links that run in a circle.
  for (QPDFObjectHandle item = first; item.isDictionary() && depth <= 64; item = item.getKey("/Next")) {
    if (item.isIndirect() && seen.count(item.getObjGen()) != 0) return;
    CleanItemActions(doc, item, seen);
    CleanOutlineActions(doc, item.getKey("/First"), seen, depth + 1);
  }
}

void CleanFieldActions(pages::Opened& doc, QPDFObjectHandle fields, std::set<QPDFObjGen>& seen, int depth) {
  if (!fields.isArray() || depth > 64) return;
  // /Kids holds both child fields and the widgets of a field, and both may carry actions, so they
  // are treated alike. An item already seen is skipped, but its siblings are still visited, unlike
  // in the bookmark walk, where the links themselves may loop.
  for (auto& field : fields.aitems()) {
    if (!field.isDictionary() || (field.isIndirect() && seen.count(field.getObjGen()) != 0)) continue;
    CleanItemActions(doc, field, seen);
    CleanFieldActions(doc, field.getKey("/Kids"), seen, depth + 1);
  }
}

void CleanCatalog(pages::Opened& doc, const Target& target, bool abortIfXFA) {
  QPDFObjectHandle root = doc.pdf.getRoot();
  QPDFObjectHandle form = root.getKey("/AcroForm");
  if (form.isDictionary() && form.hasKey("/XFA")) {
    // Stops before anything in the copy has been changed. Convert has already handed the copy to
    // the caller by then, so the caller still has a document to close.
    if (abortIfXFA) Fail(kErrConvertXFA);
    form.removeKey("/XFA");
  }
  // The key asks viewers to build field appearances themselves, which would put others in place of
  // the ones this conversion cleans and checks.
  if (form.isDictionary()) form.removeKey("/NeedAppearances");
  // One set serves fields and bookmarks alike; object numbers are unique in a document, so the two
  // walks cannot be confused by sharing it.
  std::set<QPDFObjGen> seen;
  if (form.isDictionary()) CleanFieldActions(doc, form.getKey("/Fields"), seen, 0);
  QPDFObjectHandle outlines = root.getKey("/Outlines");
  if (outlines.isDictionary()) CleanOutlineActions(doc, outlines.getKey("/First"), seen, 0);
  root.removeKey("/AA");
  if (ActionForbidden(root.getKey("/OpenAction"))) root.removeKey("/OpenAction");
  CleanActionChain(root.getKey("/OpenAction"));
  QPDFObjectHandle names = root.getKey("/Names");
  if (names.isDictionary()) {
    // This name tree holds the scripts that run when the document is opened. They hang on no
    // action, so the action cleaning above does not reach them.
    names.removeKey("/JavaScript");
    if (!target.KeepsEmbeddedFiles()) names.removeKey("/EmbeddedFiles");
    if (names.isIndirect()) doc.cos.MarkChanged(names.getObjGen());
  }
  if (!target.KeepsEmbeddedFiles()) root.removeKey("/AF");
  // Part 1 knows no optional content.
  if (!target.pdfx && target.part == 1) root.removeKey("/OCProperties");
  doc.cos.MarkChanged(root.getObjGen());
}

// /Filter may be a single name or an array of filters applied in turn; [/ASCII85Decode /LZWDecode]
// counts as well. Check uses the same test, so a stream that RecompressLzw has to leave alone is
// reported there.
bool LzwFiltered(QPDFObjectHandle stream) {
  QPDFObjectHandle filter = stream.getDict().getKey("/Filter");
  if (filter.isNameAndEquals("/LZWDecode")) return true;
  if (!filter.isArray()) return false;
  for (auto& item : filter.aitems()) {
    if (item.isNameAndEquals("/LZWDecode")) return true;
  }
  return false;
}

// Streams compressed with LZW get Flate instead.
void RecompressLzw(pages::Opened& doc) {
  for (QPDFObjectHandle& object : doc.pdf.getAllObjects()) {
    if (!object.isStream()) continue;
    if (!LzwFiltered(object)) continue;
    std::string decoded;
    Pl_String sink("LZW stream", nullptr, decoded);
    bool filtered = false;
    // The generalized level undoes LZW, Flate and the ASCII filters, but not image codecs such as
    // DCT. A stream that mixes LZW with one of those is not decoded, and is left untouched rather
    // than replaced by partial data.
    if (!object.pipeStreamData(&sink, &filtered, 0, qpdf_dl_generalized, true, false) || !filtered) continue;
    // The data was decoded through the entire filter chain, predictors included, so a single Flate
    // filter replaces the chain and the old decode parameters have to go. Leaving them would make
    // readers apply a predictor to data that no longer has one.
    object.replaceStreamData(cos::Deflated(decoded), QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    doc.cos.MarkChanged(object.getObjGen());
  }
}

// ---- color ----

std::string ProfileBytes(ASUns32 code) {
  cmsHPROFILE profile = static_cast<cmsHPROFILE>(profiles::OpenDefault(code));
  cmsUInt32Number size = 0;
  std::string bytes;
  // Little CMS is asked twice: with no buffer it reports the size needed, and the second call
  // fills a buffer of that size. Either call failing leaves bytes empty, and that is raised only
  // after the profile has been closed.
  if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
    bytes.resize(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
  }
  cmsCloseProfile(profile);
  if (bytes.empty()) Raise(kErrBadProfile);
  return bytes;
}

// components has to match the profile's color space, 4 for CMYK and 3 for sRGB: readers go by /N,
// and Check accepts an output intent only if its /N is the number the target expects.
QPDFObjectHandle ProfileStream(pages::Opened& doc, const std::string& bytes, int components) {
  QPDFObjectHandle stream = doc.pdf.newStream(bytes);
  stream.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(components));
  doc.cos.MarkChanged(stream.getObjGen());
  return stream;
}

void AddOutputIntent(pages::Opened& doc, const Target& target) {
  QPDFObjectHandle intent = QPDFObjectHandle::newDictionary();
  intent.replaceKey("/Type", QPDFObjectHandle::newName("/OutputIntent"));
  if (target.pdfx) {
    intent.replaceKey("/S", QPDFObjectHandle::newName("/GTS_PDFX"));
    intent.replaceKey("/OutputConditionIdentifier", QPDFObjectHandle::newUnicodeString("FOGRA39"));
    intent.replaceKey("/OutputCondition",
                      QPDFObjectHandle::newUnicodeString("Offset printing, coated paper (FOGRA39)"));
    intent.replaceKey("/RegistryName", QPDFObjectHandle::newUnicodeString("http://www.color.org"));
    intent.replaceKey("/Info", QPDFObjectHandle::newUnicodeString("Coated FOGRA39"));
    intent.replaceKey("/DestOutputProfile", ProfileStream(doc, ProfileBytes(kProfileCMYK), 4));
  } else {
    intent.replaceKey("/S", QPDFObjectHandle::newName("/GTS_PDFA1"));
    intent.replaceKey("/OutputConditionIdentifier", QPDFObjectHandle::newUnicodeString("sRGB IEC61966-2.1"));
    intent.replaceKey("/RegistryName", QPDFObjectHandle::newUnicodeString("http://www.color.org"));
    intent.replaceKey("/Info", QPDFObjectHandle::newUnicodeString("sRGB IEC61966-2.1"));
    intent.replaceKey("/DestOutputProfile", ProfileStream(doc, ProfileBytes(kProfileSRGB), 3));
  }
  QPDFObjectHandle made = doc.pdf.makeIndirectObject(intent);
  doc.cos.MarkChanged(made.getObjGen());
  // The array starts empty, so output intents the source brought along are replaced rather than
  // joined by this one.
  QPDFObjectHandle intents = QPDFObjectHandle::newArray();
  intents.appendItem(made);
  QPDFObjectHandle root = doc.pdf.getRoot();
  root.replaceKey("/OutputIntents", intents);
  doc.cos.MarkChanged(root.getObjGen());
}

// Device colors other than the output intent's family are tagged with
// ICC profiles through each page's default color spaces.
void TagDeviceColors(pages::Opened& doc, const Target& target) {
  // At most one of the two gets a value, and isInitialized tells which. PDF/A has an RGB intent,
  // so CMYK needs a profile; X-3 and X-4 have a CMYK intent, so RGB does. X-1a sets neither, as
  // its colors have already been converted. The profile stream is made once and shared by the
  // pages.
  QPDFObjectHandle cmyk, rgb;
  if (!target.Cmyk()) {
    QPDFObjectHandle space = QPDFObjectHandle::newArray();
    space.appendItem(QPDFObjectHandle::newName("/ICCBased"));
    space.appendItem(ProfileStream(doc, ProfileBytes(kProfileCMYK), 4));
    cmyk = space;
  } else if (target.type != kPDFX1a) {
    QPDFObjectHandle space = QPDFObjectHandle::newArray();
    space.appendItem(QPDFObjectHandle::newName("/ICCBased"));
    space.appendItem(ProfileStream(doc, ProfileBytes(kProfileSRGB), 3));
    rgb = space;
  }
  const int count = pages::PageCount(doc);
  for (int i = 0; i < count; ++i) {
    QPDFObjectHandle page = pages::PageAt(doc, i);
    QPDFObjectHandle inherited = pages::Inherited(page, "/Resources");
    // Resources may be inherited or shared between pages, so each page gets a shallow copy of its
    // own, and the color space dictionary inside it is copied in the same way before it is
    // changed.
    QPDFObjectHandle resources =
        inherited.isDictionary() ? inherited.shallowCopy() : QPDFObjectHandle::newDictionary();
    QPDFObjectHandle spaces = resources.getKey("/ColorSpace");
    spaces = spaces.isDictionary() ? spaces.shallowCopy() : QPDFObjectHandle::newDictionary();
    // A default color space the page already names is left as it is, as it defines how the page's
    // device colors were meant.
    if (cmyk.isInitialized() && !spaces.hasKey("/DefaultCMYK")) spaces.replaceKey("/DefaultCMYK", cmyk);
    if (rgb.isInitialized() && !spaces.hasKey("/DefaultRGB")) spaces.replaceKey("/DefaultRGB", rgb);
    resources.replaceKey("/ColorSpace", spaces);
    page.replaceKey("/Resources", resources);
    doc.cos.Adopt(resources, page.getObjGen());
    doc.cos.NoteEdit(page);
    doc.cos.MarkChanged(page);
  }
}

// X-1a: every color CMYK (or an ink), through the page color conversion.
void ConvertToCmyk(PDDoc doc) {
  const ICCProfile profile = slots::OrbiColorHFT::ProfileDefault(kProfileCMYK);
  struct Held {
    ICCProfile profile;
    // Releases the profile on each way out, including when converting a page throws. The
    // destructor swallows exceptions because one that escapes while another is unwinding would end
    // the process.
    ~Held() {
      try {
        slots::OrbiColorHFT::ProfileRelease(profile);
      } catch (...) {  // released already with its thread's engine
      }
    }
  } held{profile};
  ColorConvActionRec action;
  // The source color spaces to convert. DeviceCMYK and inks are not in the list and stay as they
  // are.
  action.mustMatchAnyCSAttrs = kColorSpaceRGB | kColorSpaceGray | kColorSpaceCalibrated | kColorSpaceICC |
                               kColorSpaceLab | kColorSpaceIndexed;
  action.action = kColorActionConvert;
  action.convertIntent = 1;
  action.profile = profile;
  action.preserveBlack = 1;
  action.promoteGrayToCMYK = 1;
  ColorConvParamsRec params;
  params.numActions = 1;
  params.actions = &action;
  const ASInt32 count = slots::PDModel::GetNumPages(doc);
  for (ASInt32 i = 0; i < count; ++i) {
    ASInt32 converted = 0;
    // Goes page by page. RGB that remains afterwards is looked for by Check, which searches
    // images, shadings, color spaces and content for it when the target is X-1a.
    slots::OrbiColorHFT::PageColorConvert(doc, &params, i, 0, 0, 0, 0, &converted);
  }
}

// ---- fonts ----

struct FontFailures {
  std::vector<std::u16string> names;
  // Static so that its address can serve as the record's callback; data is the FontFailures given
  // as the record's client data. A report without text still adds an empty name, as EmbedFonts
  // judges by whether the list is empty.
  static void Report(ASInt16, ASErrorCode, ASText, ASText text, ASCab, void* data) {
    static_cast<FontFailures*>(data)->names.push_back(text != nullptr ? TextObjectUnits(text) : u"");
  }
};

// Whether every font that lacked a program got one.
bool EmbedFonts(PDDoc doc) {
  FontFailures failures;
  EmbedFontsRecord record;
  record.reportProc = &FontFailures::Report;
  record.reportClientData = &failures;
  slots::QMExtras::EmbedDocumentFonts(doc, 0, &record);
  return failures.names.empty();
}

// ---- text ----

bool SimpleFont(QPDFObjectHandle font) {
  // Fonts whose codes are single bytes, so a table of 256 names covers them. Type 0 fonts have
  // longer codes and Type 3 fonts glyphs of their own, so neither gets a map from
  // AddToUnicodeMaps.
  QPDFObjectHandle subtype = font.getKey("/Subtype");
  return subtype.isNameAndEquals("/Type1") || subtype.isNameAndEquals("/TrueType") ||
         subtype.isNameAndEquals("/MMType1");
}

bool HasFontProgram(QPDFObjectHandle font);

// The glyph names of a simple font's codes: as readers take them for a
// font with a program (its own encoding under the font's /Encoding, as
// TeX's math fonts rely on), else from the /Encoding alone.
std::optional<std::array<std::string, 256>> GlyphNamesOf(QPDFObjectHandle font) {
  if (HasFontProgram(font)) {
    try {
      const std::shared_ptr<const fonts::LoadedFont> loaded = fonts::LoadFont(font);
      // A program that loads but yields no names at all is of no use here, and the /Encoding is
      // tried instead.
      if (std::any_of(loaded->charNames.begin(), loaded->charNames.end(), [](const std::string& n) { return !n.empty(); }))
        return loaded->charNames;
    } catch (const std::exception&) {
      // a damaged program: the /Encoding alone, below
    }
  }
  QPDFObjectHandle encoding = font.getKey("/Encoding");
  std::optional<fonts::BaseEncoding> base;
  QPDFObjectHandle differences;
  if (encoding.isName()) {
    base = fonts::EncodingByName(encoding.getName().substr(1));
  } else if (encoding.isDictionary()) {
    QPDFObjectHandle named = encoding.getKey("/BaseEncoding");
    // A dictionary without /BaseEncoding starts from the standard encoding, and /Differences then
    // overrides single codes.
    base = named.isName() ? fonts::EncodingByName(named.getName().substr(1)) : fonts::BaseEncoding::Standard;
    differences = encoding.getKey("/Differences");
  }
  // With no /Encoding, or one whose name is unknown, there is nothing to go by. The font then gets
  // no ToUnicode map, and Check reports it for the "u" levels.
  if (!base) return std::nullopt;
  std::array<std::string, 256> names;
  const fonts::EncodingTable& table = fonts::TableOf(*base);
  for (int i = 0; i < 256; ++i) names[i] = table[i] != nullptr ? table[i] : "";
  if (differences.isArray()) {
    // In /Differences a number sets the code and each name after it takes the next one: [65 /A /B
    // 200 /bullet] names 65, 66 and 200. Starting at -1 ignores names that come before the first
    // number, and the range test drops names for codes outside 0 to 255.
    long long code = -1;
    for (auto& item : differences.aitems()) {
      if (item.isInteger()) {
        code = item.getIntValue();
      } else if (item.isName() && code >= 0 && code < 256) {
        names[static_cast<std::size_t>(code++)] = item.getName().substr(1);
      }
    }
  }
  return names;
}

std::string Hex16(const std::u16string& units) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char16_t u : units) {
    // Four digits for each UTF-16 unit, high digit first, as ToUnicode values are written. "A"
    // gives 0041; a character beyond the basic plane gives its two surrogates, so U+1D400 becomes
    // D835DC00.
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(u >> shift) & 0xF];
  }
  return out;
}

// A ToUnicode CMap for each simple font of the pages without one, from its
// encoding's glyph names: the text of the "u" levels.
void AddToUnicodeMaps(pages::Opened& doc) {
  // The vector serves as a work list: it starts with the pages' resources and grows by those of
  // the forms found in them, so fonts used only inside nested forms are reached too.
  std::set<QPDFObjGen> done;
  const int count = pages::PageCount(doc);
  std::vector<QPDFObjectHandle> resources;
  for (int i = 0; i < count; ++i) resources.push_back(pages::Inherited(pages::PageAt(doc, i), "/Resources"));
  std::set<QPDFObjGen> seen;
  // Walked by index because push_back inside the loop may move the elements, which would
  // invalidate iterators. Indirect dictionaries are visited once through seen; direct ones have no
  // number to remember, so the cap bounds them.
  for (std::size_t r = 0; r < resources.size() && r < 100000; ++r) {
    QPDFObjectHandle res = resources[r];
    if (!res.isDictionary() || (res.isIndirect() && !seen.insert(res.getObjGen()).second)) continue;
    QPDFObjectHandle xobjects = res.getKey("/XObject");
    if (xobjects.isDictionary()) {
      for (auto& [name, xobject] : xobjects.ditems()) {
        if (xobject.isStream() && xobject.getDict().getKey("/Subtype").isNameAndEquals("/Form")) {
          // A form without resources of its own adds a null object here, which the dictionary test
          // at the top of the loop passes over.
          resources.push_back(xobject.getDict().getKey("/Resources"));
        }
      }
    }
    QPDFObjectHandle fonts = res.getKey("/Font");
    if (!fonts.isDictionary()) continue;
    for (auto& [name, font] : fonts.ditems()) {
      if (!font.isDictionary() || !SimpleFont(font) || font.hasKey("/ToUnicode")) continue;
      // A font shared by several pages is worked out once, even if no names were found for it the
      // first time.
      if (font.isIndirect() && !done.insert(font.getObjGen()).second) continue;
      const auto names = GlyphNamesOf(font);
      if (!names) continue;
      std::string entries;
      int n = 0;
      std::string block;
      for (int code = 0; code < 256; ++code) {
        if ((*names)[code].empty()) continue;
        // A glyph name with no known Unicode value gets no entry: readers find no text for that
        // code, rather than wrong text.
        const std::u16string text = fonts::UnicodeOfGlyphName((*names)[code]);
        if (text.empty()) continue;
        char hex[8];
        std::snprintf(hex, sizeof hex, "<%02X>", code);
        block += std::string(hex) + " <" + Hex16(text) + ">\n";
        // A bfchar block may hold at most 100 entries, so a full block is closed and a new one
        // begun. A font with 230 mapped codes gets blocks of 100, 100 and 30.
        if (++n == 100) {
          entries += "100 beginbfchar\n" + block + "endbfchar\n";
          block.clear();
          n = 0;
        }
      }
      // Writes the remainder. After an exact multiple of 100, n is 0 and no empty block is
      // written.
      if (n > 0) entries += std::to_string(n) + " beginbfchar\n" + block + "endbfchar\n";
      // The code space is one byte, <00> to <FF>, matching the two-digit codes of the entries; a
      // wider range would make readers take two codes of a simple font for one.
      const std::string cmap =
          "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
          "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
          "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<00> <FF>\n"
          "endcodespacerange\n" + entries + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
      QPDFObjectHandle stream = doc.pdf.newStream(cmap);
      doc.cos.MarkChanged(stream.getObjGen());
      font.replaceKey("/ToUnicode", stream);
      if (font.isIndirect()) doc.cos.MarkChanged(font.getObjGen());
    }
  }
}

// ---- identification ----

std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // XML 1.0 allows no control characters below 0x20 but tab, line feed and carriage return,
        // and a single other one would make the packet unreadable, so they are dropped. The cast
        // matters where char is signed: the bytes of UTF-8 letters would otherwise be negative and
        // be dropped as well.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += c;
    }
  }
  return out;
}

// The date of now, as the information dictionary and XMP write it.
void Now(std::string& pdfDate, std::string& xmpDate) {
  // The clock is read once and both strings are made from that value, so the dictionary and the
  // packet cannot differ by a second. The time is UTC, which the closing Z states.
  const std::time_t t = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char a[32], b[32];
  std::strftime(a, sizeof a, "D:%Y%m%d%H%M%SZ", &utc);
  std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%SZ", &utc);
  pdfDate = a;
  xmpDate = b;
}

// "D:YYYYMMDDHHmmSS..." as an XMP date; empty when it is none.
std::string XmpDate(const std::string& pdf) {
  std::string d = pdf.rfind("D:", 0) == 0 ? pdf.substr(2) : pdf;
  if (d.size() < 4) return "";
  // Keeps the leading digits, looking at no more than the 14 that a full date and time take, and
  // cuts at the first other character, so a shorter date followed by a zone does not pass the zone
  // on as a time.
  for (std::size_t i = 0; i < std::min<std::size_t>(d.size(), 14); ++i) {
    if (d[i] < '0' || d[i] > '9') {
      d = d.substr(0, i);
      break;
    }
  }
  // Takes the two digits at a position, or the fallback where the date ends sooner. A date of just
  // a year becomes its first of January at midnight, and one without seconds gets 00.
  auto part = [&](std::size_t at, const char* fallback) { return d.size() >= at + 2 ? d.substr(at, 2) : fallback; };
  return d.substr(0, 4) + "-" + part(4, "01") + "-" + part(6, "01") + "T" + part(8, "00") + ":" + part(10, "00") +
         ":" + part(12, "00") + "Z";
}

// The copy's information dictionary and XMP packet, naming the level it
// was made for only when claim: a copy that does not meet it says nothing
// of it.
void Identify(pages::Opened& doc, const Target& target, bool claim) {
  // Convert may call this twice: first with the claim, as Check looks for the identification, and
  // again without it if Check found something. It therefore has to undo its own earlier work, and
  // does so by removing the version keys and writing the packet anew.
  QPDF& pdf = doc.pdf;
  std::string pdfNow, xmpNow;
  Now(pdfNow, xmpNow);
  // The information dictionary and the packet say the same.
  xmp::SetInfoEntry(pdf, "ModDate", pdfNow);
  // A copy without a creation date gets the present time. This comes before the value is read back
  // for the packet below, so that both name the same date.
  if (xmp::InfoEntry(pdf, "CreationDate").empty()) xmp::SetInfoEntry(pdf, "CreationDate", pdfNow);
  xmp::SetInfoEntry(pdf, "Producer", "Kestrel");
  QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
  if (target.pdfx && claim) {
    xmp::SetInfoEntry(pdf, "GTS_PDFXVersion", PdfxVersion(target.type));
    if (target.type == kPDFX1a) xmp::SetInfoEntry(pdf, "GTS_PDFXConformance", "PDF/X-1a:2001");
  } else if (info.isDictionary()) {
    // Reached for PDF/A targets as well, where it takes out a PDF/X version the source may have
    // carried along.
    info.removeKey("/GTS_PDFXVersion");
    info.removeKey("/GTS_PDFXConformance");
  }
  info = pdf.getTrailer().getKey("/Info");
  if (info.isDictionary()) {
    // A name, not a boolean: Check tests isName, and the packet below says the same with its
    // Trapped element.
    if (target.pdfx) info.replaceKey("/Trapped", QPDFObjectHandle::newName("/False"));
    if (info.isIndirect()) doc.cos.MarkChanged(info.getObjGen());
  }
  // Read back only after the changes above, so the packet repeats what the dictionary now says.
  const std::string title = xmp::InfoEntry(pdf, "Title");
  const std::string author = xmp::InfoEntry(pdf, "Author");
  const std::string subject = xmp::InfoEntry(pdf, "Subject");
  const std::string keywords = xmp::InfoEntry(pdf, "Keywords");
  const std::string creator = xmp::InfoEntry(pdf, "Creator");
  const std::string created = XmpDate(xmp::InfoEntry(pdf, "CreationDate"));

  // The packet is built from nothing but the values gathered here; other properties of the
  // source's XMP are not carried over.
  std::string x = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                  "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                  "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
  x += "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n";
  x += "<xmp:ModifyDate>" + xmpNow + "</xmp:ModifyDate>\n";
  x += "<xmp:MetadataDate>" + xmpNow + "</xmp:MetadataDate>\n";
  if (!created.empty()) x += "<xmp:CreateDate>" + created + "</xmp:CreateDate>\n";
  if (!creator.empty()) x += "<xmp:CreatorTool>" + XmlEscaped(creator) + "</xmp:CreatorTool>\n";
  x += "</rdf:Description>\n";
  x += "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n";
  x += "<pdf:Producer>Kestrel</pdf:Producer>\n";
  if (!keywords.empty()) x += "<pdf:Keywords>" + XmlEscaped(keywords) + "</pdf:Keywords>\n";
  if (target.pdfx) x += "<pdf:Trapped>False</pdf:Trapped>\n";
  x += "</rdf:Description>\n";
  if (!title.empty() || !author.empty() || !subject.empty()) {
    x += "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
    if (!title.empty()) {
      x += "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + XmlEscaped(title) + "</rdf:li></rdf:Alt></dc:title>\n";
    }
    if (!author.empty()) x += "<dc:creator><rdf:Seq><rdf:li>" + XmlEscaped(author) + "</rdf:li></rdf:Seq></dc:creator>\n";
    if (!subject.empty()) {
      x += "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + XmlEscaped(subject) +
           "</rdf:li></rdf:Alt></dc:description>\n";
    }
    x += "</rdf:Description>\n";
  }
  // The level is named last and only under the claim. X-1a and X-3 add nothing here, as they name
  // their version in the information dictionary; X-4 names it in both places.
  if (!claim) {
    // nothing of the level
  } else if (target.pdfx) {
    if (target.type == kPDFX4) {
      x += "<rdf:Description rdf:about=\"\" xmlns:pdfxid=\"http://www.npes.org/pdfx/ns/id/\">\n";
      x += "<pdfxid:GTS_PDFXVersion>PDF/X-4</pdfxid:GTS_PDFXVersion>\n</rdf:Description>\n";
    }
  } else {
    x += "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n";
    // Check searches the packet for these elements as literal text, so spaces, or writing them as
    // attributes, would make the copy fail it. For kPDFA2u they hold 2 and U.
    x += "<pdfaid:part>" + std::to_string(target.part) + "</pdfaid:part>\n";
    x += std::string("<pdfaid:conformance>") + target.conformance + "</pdfaid:conformance>\n</rdf:Description>\n";
  }
  x += "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
  QPDFObjectHandle stream = pdf.newStream(x);
  stream.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
  stream.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
  doc.cos.MarkChanged(stream.getObjGen());
  QPDFObjectHandle root = pdf.getRoot();
  // Takes the place of the source's metadata stream or, on the second call, of the one the first
  // call made.
  root.replaceKey("/Metadata", stream);
  doc.cos.MarkChanged(root.getObjGen());
}

void AddTrimBoxes(pages::Opened& doc) {
  const int count = pages::PageCount(doc);
  for (int i = 0; i < count; ++i) {
    QPDFObjectHandle page = pages::PageAt(doc, i);
    // Either box is enough, and Check asks the same question, so a page that has one is left
    // alone.
    if (page.getKey("/TrimBox").isRectangle() || page.getKey("/ArtBox").isRectangle()) continue;
    // The crop box is preferred to the media box, and both may come from a parent node. /TrimBox
    // is not inheritable, so it is written on the page itself. A page with neither box gets none,
    // and Check reports it.
    QPDFObjectHandle box = pages::Inherited(page, "/CropBox");
    if (!box.isRectangle()) box = pages::Inherited(page, "/MediaBox");
    if (!box.isRectangle()) continue;
    page.replaceKey("/TrimBox", QPDFObjectHandle::newArray(box.getArrayAsRectangle()));
    doc.cos.MarkChanged(page);
  }
}

// ---- the engine's check ----

bool HasFontProgram(QPDFObjectHandle font) {
  QPDFObjectHandle subtype = font.getKey("/Subtype");
  // The glyphs of a Type 3 font are content streams inside the font itself, so there is no program
  // that could be missing.
  if (subtype.isNameAndEquals("/Type3")) return true;
  if (subtype.isNameAndEquals("/Type0")) {
    QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
    if (!descendants.isArray() || descendants.getArrayNItems() < 1) return false;
    // A Type 0 font has no descriptor of its own; its descendant carries the descriptor and the
    // program, so the test goes on with that one.
    font = descendants.getArrayItem(0);
  }
  QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
  if (!descriptor.isDictionary()) return false;
  for (const char* key : {"/FontFile", "/FontFile2", "/FontFile3"}) {
    if (descriptor.getKey(key).isStream()) return true;
  }
  return false;
}

std::string StreamBytes(QPDFObjectHandle stream) {
  std::string data;
  if (!stream.isStream()) return data;
  Pl_String sink("content", nullptr, data);
  // A stream that fails to decode does not end the check: what arrived before the error is
  // returned and searched. Anything that is not a stream gives an empty string.
  try {
    stream.pipeStreamData(&sink, 0, qpdf_dl_generalized, false, false);
  } catch (const std::exception&) {
  }
  return data;
}

bool NamesDeviceRgb(QPDFObjectHandle space, int depth = 0) {
  if (depth > 8) return false;
  // The second name is the abbreviation that inline images use.
  if (space.isNameAndEquals("/DeviceRGB") || space.isNameAndEquals("/RGB")) return true;
  if (!space.isArray() || space.getArrayNItems() < 1) return false;
  QPDFObjectHandle family = space.getArrayItem(0);
  if (family.isNameAndEquals("/CalRGB")) return true;
  if (family.isNameAndEquals("/ICCBased")) {
    // An ICC profile is judged by its number of components alone: 3 counts as RGB, while 1 and 4
    // pass.
    QPDFObjectHandle profile = space.getArrayItem(1);
    return profile.isStream() && profile.getDict().getKey("/N").isInteger() &&
           profile.getDict().getKey("/N").getIntValue() == 3;
  }
  // Indexed bases, Separation and DeviceN alternates, pattern bases.
  for (int i = 1; i < space.getArrayNItems(); ++i) {
    // The nested space may stand at any place after the family name: [/Indexed /DeviceRGB 255 ...]
    // has it at 1, [/Separation /Spot /DeviceRGB ...] at 2. Trying them in turn covers both
    // without a case for each family; numbers and strings simply do not match.
    if (NamesDeviceRgb(space.getArrayItem(i), depth + 1)) return true;
  }
  return false;
}

// Everything a page draws, as a reader meets it: its content, and the
// forms, patterns, Type 3 glyphs and annotation appearances it reaches,
// each resource dictionary and stream once.
class Checker {
 public:
  // Both arguments are kept as references and have to outlive the checker. The sets of visited
  // objects last across pages, so a fault in a shared font or form is reported once, with the
  // first page that reaches it.
  Checker(const Target& target, std::vector<std::string>& findings) : target_(target), findings_(findings) {}

  void Page(QPDFObjectHandle page, int index) {
    where_ = " on page " + std::to_string(index + 1);
    Resources(pages::Inherited(page, "/Resources"), 0);
    QPDFObjectHandle contents = page.getKey("/Contents");
    std::string data;
    if (contents.isArray()) {
      // The parts of a content array are separated by whitespace in effect, so the added newline
      // keeps the last token of one part from running into the first of the next.
      for (auto& item : contents.aitems()) data += StreamBytes(item) + "\n";
    } else {
      data = StreamBytes(contents);
    }
    Content(data, "the page's content");
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray()) return;
    for (auto& annot : annots.aitems()) {
      if (!annot.isDictionary()) continue;
      const std::string kind = annot.getKey("/Subtype").isName() ? annot.getKey("/Subtype").getName() : "";
      const long long flags = annot.getKey("/F").isInteger() ? annot.getKey("/F").getIntValue() : 0;
      // 4 passes, while 0 (not printed) and 6 (printed but hidden) do not.
      if (!(flags & 4) || (flags & 3)) findings_.push_back("annotation not printed" + where_);
      QPDFObjectHandle ap = annot.getKey("/AP");
      if (kind != "/Popup" && kind != "/Link" && !ap.isDictionary()) {
        findings_.push_back("annotation without appearance" + where_);
      }
      if (!ap.isDictionary()) continue;
      const std::string what = "an appearance of a " + (kind.empty() ? std::string("?") : kind.substr(1)) + " annotation";
      // CleanAnnotations leaves just /N, but the check also runs on documents that did not come
      // from a conversion, so the rollover and down appearances are followed too.
      for (const char* key : {"/N", "/R", "/D"}) {
        QPDFObjectHandle entry = ap.getKey(key);
        if (entry.isStream()) Form(entry, what, 1);
        if (!entry.isDictionary()) continue;
        for (auto& [state, stream] : entry.ditems()) Form(stream, what, 1);
      }
    }
  }

 private:
  static constexpr int kDepth = 32;

  void Content(const std::string& data, const std::string& what) {
    // X-1a is the only target that bars RGB outright, so the others return before any searching.
    if (!(target_.pdfx && target_.type == kPDFX1a)) return;
    // A search for the operators as text, not a parse of the content. The leading space or newline
    // keeps a longer word that ends in the same letters from matching, and the return after the
    // first hit gives at most one finding for a stream.
    for (const char* op : {" rg", " RG", "\nrg", "\nRG", "/DeviceRGB"}) {
      if (data.find(op) != std::string::npos) {
        findings_.push_back("RGB color in " + what + where_);
        return;
      }
    }
  }

  void Form(QPDFObjectHandle stream, const std::string& what, int depth) {
    if (!stream.isStream() || depth > kDepth) return;
    // Besides saving work, this ends the recursion for forms that draw each other in a circle.
    if (stream.isIndirect() && !streams_.insert(stream.getObjGen()).second) return;
    Resources(stream.getDict().getKey("/Resources"), depth);
    Content(StreamBytes(stream), what);
  }

  void Font(const std::string& key, QPDFObjectHandle font, int depth) {
    if (!font.isDictionary()) return;
    if (font.isIndirect() && !fonts_.insert(font.getObjGen()).second) return;
    QPDFObjectHandle base = font.getKey("/BaseFont");
    // The finding names the font by its /BaseFont or, where it has none, by its key in the
    // resources.
    const std::string name = base.isName() ? base.getName().substr(1) : key;
    const bool type3 = font.getKey("/Subtype").isNameAndEquals("/Type3");
    // AddToUnicodeMaps covers simple fonts only, so a Type 0 font that came without a map is still
    // reported here. Type 3 fonts are exempt.
    if (!target_.pdfx && target_.conformance == 'U' && !font.hasKey("/ToUnicode") && !type3) {
      findings_.push_back("font without ToUnicode: " + name + where_);
    }
    // Convert finds this entry by its opening words and cuts off their 19 characters to get the
    // name for its error, so the wording must change in both places together.
    if (!HasFontProgram(font)) findings_.push_back("font not embedded: " + name + where_);
    if (!type3) return;
    // A Type 3 font's glyphs draw with its own resources.
    Resources(font.getKey("/Resources"), depth + 1);
    QPDFObjectHandle procs = font.getKey("/CharProcs");
    if (!procs.isDictionary()) return;
    for (auto& [glyph, proc] : procs.ditems()) Form(proc, "a glyph of Type 3 font " + name, depth + 1);
  }

  // Fonts, forms and tiling patterns are followed for each target; the color spaces and shadings
  // at the end matter to X-1a alone. Form, Font and this method call one another, and the depth
  // passed along, with the sets of visited objects, is what makes that end.
  void Resources(QPDFObjectHandle resources, int depth) {
    if (!resources.isDictionary() || depth > kDepth) return;
    if (resources.isIndirect() && !resources_.insert(resources.getObjGen()).second) return;
    const bool x1a = target_.pdfx && target_.type == kPDFX1a;
    QPDFObjectHandle fonts = resources.getKey("/Font");
    if (fonts.isDictionary()) {
      for (auto& [key, font] : fonts.ditems()) Font(key, font, depth);
    }
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (xobjects.isDictionary()) {
      for (auto& [name, xobject] : xobjects.ditems()) {
        if (!xobject.isStream()) continue;
        QPDFObjectHandle dict = xobject.getDict();
        if (dict.getKey("/Subtype").isNameAndEquals("/Form")) {
          Form(xobject, "form " + name, depth + 1);
        } else if (x1a && NamesDeviceRgb(dict.getKey("/ColorSpace"))) {
          findings_.push_back("RGB image " + name + where_);
        }
      }
    }
    QPDFObjectHandle patterns = resources.getKey("/Pattern");
    if (patterns.isDictionary()) {
      for (auto& [name, pattern] : patterns.ditems()) {
        if (pattern.isStream()) {
          Form(pattern, "pattern " + name, depth + 1);  // a tiling pattern's cell
        } else if (x1a && pattern.isDictionary() && RgbShading(pattern.getKey("/Shading"))) {
          findings_.push_back("RGB shading in pattern " + name + where_);
        }
      }
    }
    if (!x1a) return;
    QPDFObjectHandle spaces = resources.getKey("/ColorSpace");
    if (spaces.isDictionary()) {
      for (auto& [name, space] : spaces.ditems()) {
        if (NamesDeviceRgb(space)) findings_.push_back("RGB color space " + name + where_);
      }
    }
    QPDFObjectHandle shadings = resources.getKey("/Shading");
    if (shadings.isDictionary()) {
      for (auto& [name, shading] : shadings.ditems()) {
        if (RgbShading(shading)) findings_.push_back("RGB shading " + name + where_);
      }
    }
  }

  static bool RgbShading(QPDFObjectHandle shading) {
    // Mesh shadings are streams and the others plain dictionaries; the color space is in the
    // dictionary either way.
    QPDFObjectHandle dict = shading.isStream() ? shading.getDict() : shading;
    return dict.isDictionary() && NamesDeviceRgb(dict.getKey("/ColorSpace"));
  }

  const Target& target_;
  std::vector<std::string>& findings_;
  std::string where_;
  std::set<QPDFObjGen> resources_, streams_, fonts_;
};

// What the copy breaks of its level, each naming where; the transparency
// of pages only when drawing (it draws them).
std::vector<std::string> Check(PDDoc doc, const Target& target, bool drawing = true) {
  std::vector<std::string> findings;
  std::vector<int> transparentPages;
  const int pageCount = slots::PDModel::GetNumPages(doc);
  // Done before the block below and through the page interface, with the pages only remembered.
  // Their findings are added at the end, so they come last in the list.
  if (target.Flattens() && drawing) {
    for (int i = 0; i < pageCount; ++i) {
      const PDPage page = slots::PDModel::AcquirePage(doc, i);
      bool transparent = false;
      try {
        transparent = render::PageNeedsTransparency(page, true);
      } catch (...) {
        // The page has to be released on both ways out; the exception goes on to the caller
        // unchanged.
        slots::PDModel::ReleasePage(page);
        throw;
      }
      slots::PDModel::ReleasePage(page);
      if (transparent) transparentPages.push_back(i);
    }
  }
  cos::Run([&] {
    pages::Opened opened = pages::Open(doc);
    QPDF& pdf = opened.pdf;
    if (pdf.isEncrypted()) findings.push_back("encrypted");
    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle intents = root.getKey("/OutputIntents");
    bool intent = false;
    if (intents.isArray()) {
      for (auto& item : intents.aitems()) {
        const bool kind = item.getKey("/S").isNameAndEquals(target.pdfx ? "/GTS_PDFX" : "/GTS_PDFA1");
        QPDFObjectHandle profile = item.getKey("/DestOutputProfile");
        // The profile must be of the target's color family, CMYK for PDF/X and RGB for PDF/A. One
        // fitting intent is enough, whatever others stand beside it.
        const int n = target.pdfx ? 4 : 3;
        if (kind && profile.isStream() && profile.getDict().getKey("/N").isInteger() &&
            profile.getDict().getKey("/N").getIntValue() == n) {
          intent = true;
        }
      }
    }
    if (!intent) findings.push_back("no output intent with its profile");
    QPDFObjectHandle metadata = root.getKey("/Metadata");
    // Stays empty when the metadata is missing or cannot be read, so the searches below fail and
    // report the missing identification instead of the check breaking off.
    std::string packet;
    if (metadata.isStream()) {
      try {
        packet = xmp::ReadMetadataStream(metadata);
      } catch (const cos::CosError&) {
      }
    }
    if (target.pdfx) {
      if (xmp::InfoEntry(pdf, "GTS_PDFXVersion") != PdfxVersion(target.type)) findings.push_back("no PDF/X version");
      QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
      if (!info.isDictionary() || !info.getKey("/Trapped").isName()) findings.push_back("no Trapped key");
      if (target.type == kPDFX4 && packet.find("<pdfxid:GTS_PDFXVersion>PDF/X-4<") == std::string::npos) {
        findings.push_back("XMP does not name PDF/X-4");
      }
    } else {
      const std::string part = "<pdfaid:part>" + std::to_string(target.part) + "</pdfaid:part>";
      const std::string conformance = std::string("<pdfaid:conformance>") + target.conformance + "<";
      if (packet.find(part) == std::string::npos || packet.find(conformance) == std::string::npos) {
        findings.push_back("XMP does not identify the part");
      }
    }
    QPDFObjectHandle names = root.getKey("/Names");
    if (names.isDictionary() && names.hasKey("/JavaScript")) findings.push_back("JavaScript");
    if (names.isDictionary() && names.hasKey("/EmbeddedFiles") && !target.KeepsEmbeddedFiles()) {
      findings.push_back("embedded files");
    }
    if (root.hasKey("/AA") || ActionForbidden(root.getKey("/OpenAction"))) findings.push_back("forbidden action");
    QPDFObjectHandle form = root.getKey("/AcroForm");
    if (form.isDictionary() && form.hasKey("/XFA")) findings.push_back("XFA");
    for (QPDFObjectHandle& object : pdf.getAllObjects()) {
      if (!object.isStream()) continue;
      if (LzwFiltered(object)) findings.push_back("LZW stream");
    }
    // One checker serves the whole document, so what pages share is examined once.
    Checker checker(target, findings);
    const int count = pages::PageCount(opened);
    for (int i = 0; i < count; ++i) {
      QPDFObjectHandle page = pages::PageAt(opened, i);
      checker.Page(page, i);
      if (target.pdfx && !page.getKey("/TrimBox").isRectangle() && !page.getKey("/ArtBox").isRectangle()) {
        findings.push_back("page " + std::to_string(i + 1) + " has no TrimBox");
      }
    }
  });
  for (int page : transparentPages) findings.push_back("transparency on page " + std::to_string(page + 1));
  return findings;
}

// ---- the conversion ----

struct Options {
  bool removeAllAnnotations = false;
  // Matters to PDF/A only: Convert refuses a PDF/X copy with a missing font whatever this says.
  bool failOnFontErrors = false;
  bool abortIfXFA = false;
  // When set, findings of the final check raise an error; otherwise the copy is kept but claims no
  // level.
  bool noValidationErrors = false;
  // In dots per inch. ConvertToPDFX leaves this value as it is, while ConvertToPDFA replaces it
  // with one from its record.
  double resolution = 300;
};

ASUns16 Convert(PDDoc source, PDDoc* result, const Target& target, const Options& options,
                PDSaveRecord* saveRecord) {
  if (source == nullptr || result == nullptr || saveRecord == nullptr) Raise(kErrBadParameter);
  ConversionWatch watch(ExtensionId::PDFProcessor);
  // Returns before the copy is made, so *result is left as the caller passed it.
  if (watch.AnswerZero()) return 0;
  const PDDoc copy = OpenDocumentFromBytes(PlainBytes(source));
  // The copy replaces the document the caller made, which closes it when
  // anything below fails.
  if (*result != nullptr) slots::PDModel::CloseDocument(*result);
  *result = copy;

  // Cleaning comes first, so that the later steps do not spend work on annotations and actions
  // that go anyway. The ToUnicode maps are made before fonts are embedded, so a font that arrived
  // without a program is mapped from its /Encoding alone.
  cos::Run([&] {
    pages::Opened doc = pages::Open(copy);
    CleanCatalog(doc, target, options.abortIfXFA);
    CleanAnnotations(doc, target, options.removeAllAnnotations);
    RecompressLzw(doc);
    if (!target.pdfx && target.conformance == 'U') AddToUnicodeMaps(doc);
  });
  // PDF/X stops here at a font that could not be embedded. PDF/A goes on unless the option says
  // otherwise, and the missing font then turns up in the final check. The check below is told not
  // to draw, as it is wanted for the font names only.
  if (!EmbedFonts(copy) && (options.failOnFontErrors || target.pdfx)) {
    // The error names the first font left out and its page.
    for (const std::string& finding : Check(copy, target, false)) {
      if (finding.rfind("font not embedded: ", 0) == 0) Raise(kErrConvertFontNotEmbedded, finding.substr(19));
    }
    Raise(kErrConvertFontNotEmbedded);
  }
  if (target.Flattens()) {
    FlattenOptions flatten;
    flatten.dpi = options.resolution;
    flatten.gradientDpi = options.resolution;
    flatten.colorCompression = 1;  // Flate: the look kept exactly
    FlattenPages(copy, 0, slots::PDModel::GetNumPages(copy) - 1, flatten);
  }
  // After the flattening, whose images are RGB.
  if (target.pdfx && target.type == kPDFX1a) ConvertToCmyk(copy);
  // The identification is written with the claim before the check, since the check fails a copy
  // that does not name its level. The default color spaces go onto the pages as flattening and
  // CMYK conversion left them.
  cos::Run([&] {
    pages::Opened doc = pages::Open(copy);
    AddOutputIntent(doc, target);
    TagDeviceColors(doc, target);
    if (target.pdfx) AddTrimBoxes(doc);
    Identify(doc, target, true);
    doc.document.flags |= kDocRequiresFullSave;
  });
  // A copy that breaks its level where the options said go on past what
  // could not be mended claims no level.
  const std::vector<std::string> findings = Check(copy, target);
  if (!findings.empty()) {
    if (options.noValidationErrors) {
      std::string detail;
      // The first three findings are spelled out and the rest counted: five of them give three
      // texts joined by semicolons and then "and 2 more".
      for (std::size_t i = 0; i < findings.size() && i < 3; ++i) detail += (i > 0 ? "; " : "") + findings[i];
      if (findings.size() > 3) detail += "; and " + std::to_string(findings.size() - 3) + " more";
      Raise(kErrConvertFindings, detail);
    }
    // Writes the identification again, now without the level. The copy is still returned to the
    // caller and the result is still 1.
    cos::Run([&] {
      pages::Opened doc = pages::Open(copy);
      Identify(doc, target, false);
    });
  }

  // Part 1 stands on PDF 1.4, without object streams; the rest on 1.7
  // (X-1a and X-3 on 1.3 and X-4 on 1.6).
  saveRecord->flags = kSaveFull;
  if (!target.pdfx && target.part == 1) saveRecord->flags |= kSaveNoObjectStreams;
  if (target.pdfx && target.type != kPDFX4) saveRecord->flags |= kSaveNoObjectStreams;
  saveRecord->flags2 = 0;
  saveRecord->major = 1;
  saveRecord->minor = target.pdfx ? (target.type == kPDFX4 ? 6 : 3) : (target.part == 1 ? 4 : 7);
  ASUns16 flags = 0;
  ASUns32 flags2 = 0;
  // Replaces the flags chosen above as a whole, but leaves the PDF version as it was set.
  if (ForcedSaveFlags(flags, flags2)) {
    saveRecord->flags = flags;
    saveRecord->flags2 = flags2;
  }
  return 1;
}

}  // namespace
}  // namespace kestrel::engine::convert

namespace kestrel::engine::extensions::PDFProcessor {

ASUns16 ConvertToPDFA(PDDoc source, PDDoc* result, ASInt32 type, PDFAConversionRecord* record,
                      PDSaveRecord* saveRecord) {
  convert::RequireInitialized(ExtensionId::PDFProcessor);
  // The caller states the record's size in the record itself; one of another size has a different
  // layout and is refused before its other fields are read.
  if (record == nullptr || record->size != sizeof(PDFAConversionRecord)) Raise(kErrBadParameter);
  const convert::Target target = convert::PdfaTarget(type);
  convert::Options options;
  options.removeAllAnnotations = record->removeAllAnnotations != 0;
  options.failOnFontErrors = record->failOnFontErrors != 0;
  options.abortIfXFA = record->abortIfXFA != 0;
  options.noValidationErrors = record->noValidationErrors != 0;
  // A resolution of 0 in the record means 72, not the 300 that Options starts with.
  options.resolution = record->rasterizationResolution != 0 ? record->rasterizationResolution : 72;
  return convert::Convert(source, result, target, options, saveRecord);
}

ASUns16 ConvertToPDFX(PDDoc source, PDDoc* result, ASInt32 type, PDFXConversionRecord* record,
                      PDSaveRecord* saveRecord) {
  convert::RequireInitialized(ExtensionId::PDFProcessor);
  if (record == nullptr || record->size != sizeof(PDFXConversionRecord)) Raise(kErrBadParameter);
  const convert::Target target = convert::PdfxTarget(type);
  convert::Options options;
  // Two fields are taken from this record and the other options keep their defaults, so a PDF/X
  // copy that fails the final check comes back without its claim instead of raising an error.
  options.removeAllAnnotations = record->removeAllAnnotations != 0;
  options.abortIfXFA = record->abortIfXFA != 0;
  return convert::Convert(source, result, target, options, saveRecord);
}

}  // namespace kestrel::engine::extensions::PDFProcessor

namespace kestrel::test {

std::string ConformanceFindings(PDDoc doc, bool pdfx, ASInt32 type) {
  const engine::convert::Target target = pdfx ? engine::convert::PdfxTarget(type) : engine::convert::PdfaTarget(type);
  std::string out;
  // Gives one finding on each line and an empty string when there are none. The transparency of
  // pages is included where the target flattens, as drawing is left at its default.
  for (const std::string& finding : engine::convert::Check(doc, target)) out += finding + "\n";
  return out;
}

}  // namespace kestrel::test
