// View destinations (see catalogue/Navigation.h).
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "engine/EngineInternal.h"
#include "engine/navigation/NavigationInternal.h"
#include "engine/pages/PagesInternal.h"
#include "engine/trees/NameTrees.h"

namespace kestrel::engine {
namespace {

using cos::Fail;
using navigation::FixedObject;
using navigation::FixedOf;

// FitOf maps a name to one of these, ParameterCount gives the array length each needs, and Write
// and ViewDestGetAttr switch on them, so a new type has to be handled in all four.
enum class Fit { XYZ, Fit, FitH, FitV, FitR, FitB, FitBH, FitBV };

// The fit type of a name, spelled exactly.
std::optional<Fit> FitOf(const std::string& name) {
  static const std::pair<const char*, Fit> kFits[] = {
      {"XYZ", Fit::XYZ}, {"Fit", Fit::Fit},   {"FitH", Fit::FitH},   {"FitV", Fit::FitV},
      {"FitR", Fit::FitR}, {"FitB", Fit::FitB}, {"FitBH", Fit::FitBH}, {"FitBV", Fit::FitBV}};
  for (const auto& [text, fit] : kFits) {
    if (name == text) return fit;
  }
  return std::nullopt;
}

// Elements of the array after the page and the name.
int ParameterCount(Fit fit) {
  switch (fit) {
    case Fit::XYZ:
      return 3;
    case Fit::FitR:
      return 4;
    case Fit::FitH:
    case Fit::FitV:
    case Fit::FitBH:
    case Fit::FitBV:
      return 1;
    default:
      return 0;
  }
}

// Of two sides, an absent one gives way to the other.
ASFixed Smaller(ASFixed x, ASFixed y) {
  // With both absent, y is returned, itself kFixedNull, so the absence reaches FixedObject and
  // becomes a PDF null; std::min would treat kFixedNull as an ordinary number.
  if (x == kFixedNull) return y;
  if (y == kFixedNull) return x;
  return std::min(x, y);
}
ASFixed Larger(ASFixed x, ASFixed y) {
  if (x == kFixedNull) return y;
  if (y == kFixedNull) return x;
  return std::max(x, y);
}

// A page's rotation as 0, 90, 180 or 270; anything else counts as 0.
int RotationOf(QPDFObjectHandle page) {
  QPDFObjectHandle rotate = pages::Inherited(page, "/Rotate");
  if (!rotate.isInteger()) return 0;
  // In C++ the remainder of a negative number is never positive, hence the added 360: -90 becomes
  // 270, 450 becomes 90, and 45 falls back to 0. ViewDestGetAttr indexes tables of four by the
  // result / 90.
  const long long degrees = ((rotate.getIntValue() % 360) + 360) % 360;
  return degrees % 90 == 0 ? static_cast<int>(degrees) : 0;
}

// The crop box of a page (its media box when it has none), corners ordered.
FixedRect CropBoxOf(QPDFObjectHandle page) {
  FixedRect box{0, 0, 0, 0};
  QPDFObjectHandle rect = pages::Inherited(page, "/CropBox");
  if (!rect.isRectangle()) rect = pages::Inherited(page, "/MediaBox");
  if (!rect.isRectangle()) return box;
  const QPDFObjectHandle::Rectangle r = rect.getArrayAsRectangle();
  const auto fixed = [](double v) { return slots::OrbiSupport::DoubleToFixed(v); };
  // A PDF rectangle may name any two opposite corners: [612 792 0 0] gives left 0, right 612,
  // bottom 0, top 792.
  box.left = fixed(std::min(r.llx, r.urx));
  box.right = fixed(std::max(r.llx, r.urx));
  box.bottom = fixed(std::min(r.lly, r.ury));
  box.top = fixed(std::max(r.lly, r.ury));
  return box;
}

// Replaces an element or, past the end, appends the value whatever the index says. An array
// therefore has to be filled in rising order without gaps, as Write does from element 1 on, with
// the page already at 0.
void PutAt(QPDFObjectHandle& array, int index, QPDFObjectHandle value) {
  if (index < array.getArrayNItems()) {
    array.setArrayItem(index, value);
  } else {
    array.appendItem(value);
  }
}

// Lays out elements 1 on of a destination for its fit type.
void Write(QPDFObjectHandle array, QPDFObjectHandle page, Fit fit, const std::string& name, FixedRect r,
           ASFixed zoom) {
  const int rotation = RotationOf(page);
  ASFixed leftEdge = Smaller(r.left, r.right);
  ASFixed topEdge = Larger(r.top, r.bottom);
  ASFixed x = Smaller(r.left, r.right);
  ASFixed y = Larger(r.top, r.bottom);
  // The rectangle is in unrotated page space, while the top and left edges wanted are those seen
  // on the turned page. At 90 degrees clockwise the left side is shown on top and the bottom side
  // at the left: with left 10, right 200, bottom 20 and top 700, FitH gets 10, FitV 20, and XYZ 10
  // and 20. ViewDestGetAttr puts values back into the same sides, so both have to change together.
  switch (rotation) {
    case 90:
      leftEdge = Smaller(r.bottom, r.top);
      topEdge = Smaller(r.left, r.right);
      y = Smaller(r.top, r.bottom);
      break;
    case 180:
      leftEdge = Larger(r.left, r.right);
      topEdge = Smaller(r.top, r.bottom);
      x = Larger(r.left, r.right);
      y = Smaller(r.top, r.bottom);
      break;
    case 270:
      leftEdge = Larger(r.bottom, r.top);
      topEdge = Larger(r.left, r.right);
      x = Larger(r.left, r.right);
      break;
    default:
      break;
  }
  PutAt(array, 1, QPDFObjectHandle::newName("/" + name));
  switch (fit) {
    case Fit::XYZ:
      PutAt(array, 2, FixedObject(x));
      PutAt(array, 3, FixedObject(y));
      PutAt(array, 4, FixedObject(zoom));
      break;
    case Fit::FitH:
    case Fit::FitBH:
      PutAt(array, 2, FixedObject(topEdge));
      break;
    case Fit::FitV:
    case Fit::FitBV:
      PutAt(array, 2, FixedObject(leftEdge));
      break;
    case Fit::FitR: {
      // FitR keeps the sides as given, neither turned nor ordered. It needs four numbers, so an
      // absent side comes from the crop box instead of being written as null.
      const FixedRect box = CropBoxOf(page);
      const auto side = [](ASFixed given, ASFixed fallback) { return given == kFixedNull ? fallback : given; };
      PutAt(array, 2, FixedObject(side(r.left, box.left)));
      PutAt(array, 3, FixedObject(side(r.bottom, box.bottom)));
      PutAt(array, 4, FixedObject(side(r.right, box.right)));
      PutAt(array, 5, FixedObject(side(r.top, box.top)));
      break;
    }
    default:
      break;
  }
  const int length = 2 + ParameterCount(fit);
  // Drops what a longer former type left when ViewDestSetAttr rewrites an array: going from XYZ (5
  // elements) to FitH (2 + 1 = 3) erases elements 4 and 3. Working from the end keeps the lower
  // indexes valid.
  for (int n = array.getArrayNItems(); n > length; --n) array.eraseItem(n - 1);
}

// A page handle of the document, with its dictionary.
QPDFObjectHandle PageOf(PDDoc doc, PDPage page) {
  pages::Page& held = pages::LivePage(page);
  if (held.doc != doc) Fail(kErrBadParameter);
  return held.dict;
}

std::string AtomName(ASAtom atom) {
  const char* text = slots::Core::AtomGetString(atom);
  return text == nullptr ? std::string() : std::string(text);
}

}  // namespace

// Unwraps a dictionary to its /D, looks up a name or string, then unwraps a dictionary found
// there. Each unwrapping happens once and a name that leads to another name is not followed, so no
// loop can arise; unless an array comes out at the end, the result is the empty handle.
CosObj navigation::ResolveStored(const pages::Opened& opened, CosObj stored) {
  cos::CosDocument& cos = opened.cos;
  cos::Resolved object = cos::ResolveIn(cos, stored);
  if (object.IsNull()) return CosObj{};
  // Each step is taken through handles interned with what holds them, so
  // that an edit of what is found is recorded as a change of its holders.
  const auto child = [&](CosObj holder, const std::string& key) {
    // A missing or wrong holder gives the empty handle, so calls can be nested without a test in
    // between.
    cos::Resolved dict = cos::Resolve(holder);
    if (dict.IsNull() || !dict.entry->object.isDictionary()) return CosObj{};
    return cos.Intern(dict.entry->object.getKey(key), dict.entry);
  };
  const auto typeOf = [&](CosObj handle) {
    cos::Resolved value = cos::Resolve(handle);
    return value.IsNull() ? kCosNull : cos::TypeOf(value.entry->object);
  };
  cos::Entry trailer;  // a direct catalog sits in the trailer
  trailer.indirect = true;
  trailer.objGen = cos::CosDocument::Trailer();
  const CosObj catalog = cos.Intern(opened.pdf.getRoot(), &trailer);
  const auto inDests = [&](const std::string& key, CosObj& found) {
    found = child(child(catalog, "/Dests"), "/" + key);
    return typeOf(found) != kCosNull;
  };
  const auto inTree = [&](const std::string& key, CosObj& found) {
    cos::Resolved root = cos::Resolve(child(child(catalog, "/Names"), "/Dests"));
    if (root.IsNull() || !root.entry->object.isDictionary()) return false;
    return trees::FindName(root, key, &found);
  };
  CosObj value = stored;
  if (typeOf(value) == kCosDict) value = child(value, "/D");
  CosObj found{};
  cos::Resolved given = cos::Resolve(value);
  if (!given.IsNull()) {
    QPDFObjectHandle item = given.entry->object;
    if (item.isArray()) {
      found = value;
    } else if (item.isName()) {
      // getName includes the slash, which name tree keys lack; inDests puts it back. /Chap1 is
      // thus sought as "/Chap1" in /Dests and as "Chap1" in the tree.
      const std::string key = item.getName().substr(1);
      // Names belong in the /Dests dictionary and strings in the name tree, so each kind tries its
      // own place first and the other only when that has nothing.
      if (!inDests(key, found)) inTree(key, found);
    } else if (item.isString()) {
      const std::string key = item.getStringValue();
      if (!inTree(key, found)) inDests(key, found);
    }
  }
  if (typeOf(found) == kCosDict) found = child(found, "/D");
  return typeOf(found) == kCosArray ? found : CosObj{};
}

namespace slots::PDModel {

using navigation::HandleOf;
using navigation::WordsOf;

PDViewDest ViewDestCreate(PDDoc doc, PDPage page, ASAtom fit, FixedRect rect, ASFixed zoom, ASInt32) {
  const std::string name = AtomName(fit);
  const std::optional<Fit> kind = FitOf(name);
  if (!kind) Raise(kErrBadFitName);
  return cos::Run([&] {
    const pages::Opened opened = pages::Open(doc);
    QPDFObjectHandle pageDict = PageOf(doc, page);
    QPDFObjectHandle array = QPDFObjectHandle::newArray();
    array.appendItem(pageDict);
    Write(array, pageDict, *kind, name, rect, zoom);
    // The array becomes an object of its own; nothing here links it to an annotation, outline or
    // action.
    array = opened.cos.MakeIndirect(array);
    return HandleOf<PDViewDest>(opened.cos.Intern(array));
  });
}

void ViewDestGetAttr(PDViewDest dest, ASInt32* page, ASAtom* fit, FixedRect* rect, ASFixed* zoom) {
  cos::Run([&] {
    cos::Resolved object = navigation::LiveArray(WordsOf(dest));
    QPDFObjectHandle array = object.entry->object;
    const int n = array.getArrayNItems();
    // A short array reads as if padded with kFixedNull: on an unrotated page, [page /XYZ 100]
    // gives left 100 and no top or zoom.
    const auto at = [&](int i) { return i < n ? FixedOf(array.getArrayItem(i)) : kFixedNull; };
    QPDFObjectHandle pageDict = n > 0 ? array.getArrayItem(0) : QPDFObjectHandle::newNull();
    // Stays -1 when element 0 is not an indirect dictionary or not among the document's pages; the
    // rotation then counts as 0, so values land in the unrotated sides.
    int number = -1;
    int rotation = 0;
    if (pageDict.isDictionary() && pageDict.isIndirect()) {
      number = pages::PositionOf(pages::Open(object.doc->Owner()), pageDict);
      if (number >= 0) rotation = RotationOf(pageDict);
    }
    QPDFObjectHandle nameObject = n > 1 ? array.getArrayItem(1) : QPDFObjectHandle::newNull();
    const std::string name = nameObject.isName() ? nameObject.getName().substr(1) : std::string();
    FixedRect r{kFixedNull, kFixedNull, kFixedNull, kFixedNull};
    ASFixed z = kFixedNull;
    // A missing or unknown name is read like Fit, leaving the rectangle and zoom at kFixedNull,
    // but the caller still receives the name as stored.
    switch (FitOf(name).value_or(Fit::Fit)) {
      case Fit::XYZ: {
        const ASFixed x = at(2);
        const ASFixed y = at(3);
        z = at(4);
        (rotation == 180 || rotation == 270 ? r.right : r.left) = x;
        (rotation == 90 || rotation == 180 ? r.bottom : r.top) = y;
        break;
      }
      case Fit::FitH:
      case Fit::FitBH: {
        // Indexed by quarter turns, this lists the side shown on top. At 90 degrees [page /FitH
        // 10] comes back as left 10, the side Write took it from.
        ASFixed* side[] = {&r.top, &r.left, &r.bottom, &r.right};
        *side[rotation / 90] = at(2);
        break;
      }
      case Fit::FitV:
      case Fit::FitBV: {
        ASFixed* side[] = {&r.left, &r.bottom, &r.right, &r.top};
        *side[rotation / 90] = at(2);
        break;
      }
      case Fit::FitR:
        r.left = at(2);
        r.bottom = at(3);
        r.right = at(4);
        r.top = at(5);
        break;
      default:
        break;
    }
    if (page != nullptr) *page = number;
    if (fit != nullptr) *fit = Atom(name.c_str());
    if (rect != nullptr) *rect = r;
    if (zoom != nullptr) *zoom = z;
  });
}

void ViewDestSetAttr(PDViewDest dest, PDPage page, ASAtom fit, FixedRect rect, ASFixed zoom) {
  const std::string name = AtomName(fit);
  const std::optional<Fit> kind = FitOf(name);
  if (!kind) Raise(kErrBadFitName);
  cos::Run([&] {
    cos::Resolved object = navigation::LiveArray(WordsOf(dest));
    // Comes before the first PutAt, so a page of another document fails with the array untouched.
    QPDFObjectHandle pageDict = PageOf(object.doc->Owner(), page);
    QPDFObjectHandle array = object.entry->object;
    PutAt(array, 0, pageDict);
    Write(array, pageDict, *kind, name, rect, zoom);
    object.doc->MarkChanged(*object.entry);
  });
}

CosObj ViewDestGetCosObj(PDViewDest dest) { return WordsOf(dest); }

// Only repacks the two words, so any object passes; its type is checked when ViewDestGetAttr or
// ViewDestSetAttr calls LiveArray.
PDViewDest ViewDestFromCosObj(CosObj obj) { return HandleOf<PDViewDest>(obj); }

ASBool ViewDestIsValid(PDViewDest dest) {
  return navigation::Answer([&]() -> ASBool {
    cos::CosDocument* doc = nullptr;
    cos::Entry* entry = cos::TryResolve(WordsOf(dest), &doc);
    // The page and one more element must be there, but that element is not checked, so an unknown
    // fit name still counts as valid.
    if (entry == nullptr || !entry->object.isArray() || entry->object.getArrayNItems() < 2) return 0;
    QPDFObjectHandle page = entry->object.getArrayItem(0);
    if (!page.isDictionary() || !page.isIndirect()) return 0;
    return pages::PositionOf(pages::Open(doc->Owner()), page) >= 0 ? 1 : 0;
  });
}

PDViewDest ViewDestResolve(PDDoc doc, CosObj stored) {
  return cos::Run([&] { return HandleOf<PDViewDest>(navigation::ResolveStored(pages::Open(doc), stored)); });
}

}  // namespace slots::PDModel

}  // namespace kestrel::engine
