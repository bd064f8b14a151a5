// What a page says of itself: its boxes, bounding box and rotation. The
// rules are set out in catalogue/Pages.h.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/pages/PagesInternal.h"

namespace kestrel::engine::pages {
namespace {

using cos::Fail;

// Members run left, top, right, bottom in fixed point, so this is 612 units wide and 792 high with
// its lower left corner at the origin.
constexpr FixedRect kDefaultMediaBox{0, 792 * kFixedOne, 612 * kFixedOne, 0};

struct BoxName {
  const char* atomText;
  const char* key;
  // True for the boxes GetPageBox also looks up in the page's ancestors; the others count only
  // when the page itself holds them.
  bool inherited;
};

constexpr BoxName kBoxes[] = {
    {"MediaBox", "/MediaBox", true}, {"CropBox", "/CropBox", true}, {"BleedBox", "/BleedBox", false},
    {"TrimBox", "/TrimBox", false},  {"ArtBox", "/ArtBox", false},
};

// Raises kErrBadParameter for an atom that names no box; outside the lock.
const BoxName& BoxOf(ASAtom atom) {
  const char* text = slots::Core::AtomGetString(atom);
  for (const BoxName& box : kBoxes) {
    if (std::strcmp(box.atomText, text) == 0) return box;
  }
  Raise(kErrBadParameter);
}

// Makes left <= right and bottom <= top whichever two opposite corners were given; the clipping in
// GetPageBBox relies on that order.
FixedRect Ordered(FixedRect r) {
  return FixedRect{std::min(r.left, r.right), std::max(r.top, r.bottom), std::max(r.left, r.right),
                   std::min(r.top, r.bottom)};
}

// A rectangle of four numbers, ordered; false for anything else.
bool ReadRect(QPDFObjectHandle value, FixedRect& result) {
  if (!value.isArray() || value.getArrayNItems() != 4) return false;
  ASFixed words[4];
  for (int i = 0; i < 4; ++i) {
    QPDFObjectHandle item = value.getArrayItem(i);
    if (!item.isNumber()) return false;
    words[i] = slots::OrbiSupport::DoubleToFixed(item.getNumericValue());
  }
  // A PDF array lists left, bottom, right, top, while FixedRect wants left, top, right, bottom,
  // hence the crossed indexes. [612 792 0 0] comes out as left 0, top 792, right 612, bottom 0.
  result = Ordered(FixedRect{words[0], words[3], words[2], words[1]});
  return true;
}

// Written with six decimals: enough to read back the same 16.16 value.
QPDFObjectHandle Number(ASFixed value) {
  // Whole units are written as integers: a value of 612 * kFixedOne becomes 612, not a real with
  // decimals.
  if (value % kFixedOne == 0) return QPDFObjectHandle::newInteger(value / kFixedOne);
  return QPDFObjectHandle::newReal(slots::OrbiSupport::FixedToDouble(value), 6, true);
}

FixedRect MediaBoxOf(QPDFObjectHandle page) {
  FixedRect box;
  return ReadRect(Inherited(page, "/MediaBox"), box) ? box : kDefaultMediaBox;
}

// Brings any multiple of 90 into 0, 90, 180 or 270; anything else counts as 0. The added 360
// handles C++'s negative remainders: -90 gives -90 + 360 = 270, and 450 gives 90.
int NormalRotation(long long value) {
  if (value % 90 != 0) return 0;
  return static_cast<int>(((value % 360) + 360) % 360);
}

}  // namespace

QPDFObjectHandle Inherited(QPDFObjectHandle page, const char* key, QPDFObjectHandle* holder) {
  QPDFObjectHandle node = page;
  // The depth limit also ends the walk when /Parent entries form a loop; the caller then gets
  // null, as for a missing key.
  for (int depth = 0; depth <= limits::kMaxPageTreeDepth && node.isDictionary(); ++depth) {
    QPDFObjectHandle value = node.getKey(key);
    if (!value.isNull()) {
      if (holder != nullptr) *holder = node;
      return value;
    }
    node = node.getKey("/Parent");
  }
  return QPDFObjectHandle::newNull();
}

QPDFObjectHandle RectArray(const FixedRect& rect) {
  const FixedRect r = Ordered(rect);
  QPDFObjectHandle array = QPDFObjectHandle::newArray();
  for (ASFixed word : {r.left, r.bottom, r.right, r.top}) array.appendItem(Number(word));
  return array;
}

}  // namespace kestrel::engine::pages

namespace kestrel::engine::slots::PDModel {

using namespace kestrel::engine::pages;

ASBool GetPageBox(PDPage handle, ASAtom atom, FixedRect* result) {
  if (result == nullptr) Raise(kErrBadParameter);
  // Looked up before cos::Run, since BoxOf uses Raise, which belongs outside the lock.
  const BoxName& box = BoxOf(atom);
  return cos::Run([&]() -> ASBool {
    Page& page = LivePage(handle);
    QPDFObjectHandle value = box.inherited ? Inherited(page.dict, box.key) : page.dict.getKey(box.key);
    FixedRect rect;
    if (ReadRect(value, rect)) {
      *result = rect;
      return 1;
    }
    // Only the media box has a default. For the other boxes a missing or malformed value returns 0
    // and leaves *result untouched.
    if (std::strcmp(box.key, "/MediaBox") != 0) return 0;
    *result = kDefaultMediaBox;
    return 1;
  });
}

void SetPageBox(PDPage handle, ASAtom atom, FixedRect rect) {
  const BoxName& box = BoxOf(atom);
  RequirePermission(GetPageDoc(handle), kPermOpModify);
  cos::Run([&] {
    Page& page = LivePage(handle);
    // Written to the page itself even for an inheritable box, so sibling pages that share an
    // ancestor's value keep theirs.
    page.dict.replaceKey(box.key, RectArray(rect));
    Open(page.doc).cos.MarkChanged(page.dict.getObjGen());
  });
}

void GetPageBBox(PDPage handle, FixedRect* result) {
  if (result == nullptr) Raise(kErrBadParameter);
  cos::Run([&] {
    Page& page = LivePage(handle);
    const FixedRect media = MediaBoxOf(page.dict);
    FixedRect crop;
    if (!ReadRect(Inherited(page.dict, "/CropBox"), crop)) crop = media;
    // The intersection of both boxes: the larger left and bottom, the smaller right and top. With
    // media 0 to 612 and crop 100 to 700 across, the result runs from 100 to 612.
    const FixedRect clipped{std::max(crop.left, media.left), std::min(crop.top, media.top),
                            std::min(crop.right, media.right), std::max(crop.bottom, media.bottom)};
    // A crop box wholly outside the media box shows nothing of it: the
    // media box is all there is.
    *result = clipped.left <= clipped.right && clipped.bottom <= clipped.top ? clipped : media;
  });
}

ASInt16 GetPageRotate(PDPage handle) {
  return cos::Run([&]() -> ASInt16 {
    QPDFObjectHandle value = Inherited(LivePage(handle).dict, "/Rotate");
    return static_cast<ASInt16>(value.isInteger() ? NormalRotation(value.getIntValue()) : 0);
  });
}

void SetPageRotate(PDPage handle, ASInt32 rotation) {
  // Setting refuses an angle that is no multiple of 90, whereas reading treats such a stored value
  // as 0.
  if (rotation % 90 != 0) Raise(kErrBadRotation);
  RequirePermission(GetPageDoc(handle), kPermOpAssemble);
  cos::Run([&] {
    Page& page = LivePage(handle);
    // Stored in normal form, so a request for -90 is written as 270.
    page.dict.replaceKey("/Rotate", QPDFObjectHandle::newInteger(NormalRotation(rotation)));
    Open(page.doc).cos.MarkChanged(page.dict.getObjGen());
  });
}

}  // namespace kestrel::engine::slots::PDModel
