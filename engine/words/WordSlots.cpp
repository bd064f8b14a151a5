// The word-finding slots: finders, page word lists, words and styles.
//
// A word or style handle names its list and its place in it: the list's
// serial number in the high bits, its index plus one in the low 24. Lists
// are never renumbered, so a handle of a released list is refused, not
// misread.
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "engine/EngineInternal.h"
#include "engine/Handles.h"
#include "engine/testing/KestrelWordTestHooks.h"
#include "engine/words/Glyphs.h"

namespace kestrel::engine {
namespace {

using words::PageWords;

// A handle is 64 bits wide: the place plus one sits in bits 0 to 23, the serial starts at bit 24,
// and bit 62 tells styles from words. The first word of list 3 is (3 << 24) | 1, or 0x3000001, and
// the first style of that list is the same number with bit 62 set.
constexpr unsigned kIndexBits = 24;
constexpr std::uint64_t kIndexMask = (std::uint64_t{1} << kIndexBits) - 1;
constexpr std::uint64_t kStyleBit = std::uint64_t{1} << 62;

// The two handle arrays are filled once by MakeList and must not change afterwards, because
// WordFinderAcquireWordList gives callers pointers straight into them.
struct WordList {
  std::uint64_t serial = 0;
  PageWords page;
  std::vector<PDWord> contentOrder, readingOrder;
};

// The mutex guards both the map and the counter. Serials start at 1 and only go up, so a dropped
// list's number is not given to a later one.
struct Lists {
  std::mutex mutex;
  std::map<std::uint64_t, std::shared_ptr<WordList>> live;
  std::uint64_t next = 1;
};
Lists& AllLists() { return Lasting<Lists>(); }

// A finder refers to its lists by serial only; the shared map is what owns them. The count in each
// held entry is the number of releases still owed for that page.
struct Finder {
  PDDoc doc = nullptr;
  ASInt16 version = 0;
  PDWordFinderConfigRec config;
  // Lists this finder holds, by page, with how many times each was acquired.
  std::map<ASInt32, std::pair<std::uint64_t, int>> held;
};
HandleRegistry<Finder, PDWordFinder>& Finders() { return Lasting<HandleRegistry<Finder, PDWordFinder>>(); }

std::atomic<long> lastVersion{0};

// Returns a share of the finder, so a call already running keeps it alive even if its handle is
// destroyed meanwhile.
std::shared_ptr<Finder> FindFinder(PDWordFinder handle) {
  std::shared_ptr<Finder> finder = Finders().Find(handle);
  if (finder == nullptr) Raise(kErrBadParameter);
  return finder;
}

// Reads a page's words into a new live list.
std::shared_ptr<WordList> MakeList(const Finder& finder, ASInt32 page) {
  auto list = std::make_shared<WordList>();
  // The page is read before the lists' mutex is taken, so a long read does not hold up calls on
  // other lists, and a failed read leaves nothing registered.
  list->page = cos::Run([&] {
    pages::Opened opened = pages::Open(finder.doc);
    return words::FindWords(opened, page, finder.config);
  });
  // Places are stored plus one in 24 bits, so a list that could overflow into the serial bits is
  // refused before it gets a serial.
  if (list->page.words.size() >= kIndexMask || list->page.styles.size() >= kIndexMask) Raise(kErrNoMemory);
  Lists& all = AllLists();
  std::lock_guard<std::mutex> lock(all.mutex);
  list->serial = all.next++;
  const std::size_t n = list->page.words.size();
  list->readingOrder.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    list->readingOrder.push_back(reinterpret_cast<PDWord>(static_cast<std::uintptr_t>((list->serial << kIndexBits) | (i + 1))));
  list->contentOrder.reserve(n);
  // The content order holds indices into the reading order, so both arrays share the same handles:
  // if content begins with 2, its first handle is that of the third word in reading order.
  for (std::uint32_t i : list->page.content) list->contentOrder.push_back(list->readingOrder[i]);
  all.live.emplace(list->serial, list);
  return list;
}

void DropList(std::uint64_t serial) {
  // Declared before the lock so that it is destroyed after it: the words are freed with the mutex
  // already released. A call that still holds its own share keeps the list until it ends.
  std::shared_ptr<WordList> gone;
  Lists& all = AllLists();
  std::lock_guard<std::mutex> lock(all.mutex);
  auto found = all.live.find(serial);
  if (found == all.live.end()) return;
  gone = std::move(found->second);
  all.live.erase(found);
}

struct Located {
  std::shared_ptr<WordList> list;
  std::size_t index = 0;
};

// Every word and style handle is decoded here. The kind, the serial and the place are each checked
// before anything is reached through them, and the result carries a share of the list.
Located Locate(std::uintptr_t value, bool style) {
  const std::uint64_t v = value;
  if (((v & kStyleBit) != 0) != style) Raise(kErrBadParameter);
  // The style bit must go before the shift; left in, it would become bit 38 of the serial and no
  // style would find its list.
  const std::uint64_t serial = (v & ~kStyleBit) >> kIndexBits;
  const std::uint64_t index = v & kIndexMask;
  Lists& all = AllLists();
  std::lock_guard<std::mutex> lock(all.mutex);
  auto found = all.live.find(serial);
  // A place of 0 is never issued, so a null handle is refused here as well.
  if (index == 0 || found == all.live.end()) Raise(kErrBadParameter);
  const std::size_t limit = style ? found->second->page.styles.size() : found->second->page.words.size();
  // The place is still counted from one here, so a value equal to the limit means the last entry.
  if (index > limit) Raise(kErrBadParameter);
  return Located{found->second, static_cast<std::size_t>(index - 1)};
}

// The reference points into the list, so the caller's keep has to outlive each use of it; without
// that share, a release from another thread could free the word in mid-call.
const words::Word& WordOf(PDWord handle, std::shared_ptr<WordList>& keep) {
  Located at = Locate(reinterpret_cast<std::uintptr_t>(handle), false);
  keep = std::move(at.list);
  return keep->page.words[at.index];
}

const words::Style& StyleOf(PDStyle handle, std::shared_ptr<WordList>& keep) {
  Located at = Locate(reinterpret_cast<std::uintptr_t>(handle), true);
  keep = std::move(at.list);
  return keep->page.styles[at.index];
}

// Converts to fixed point with 16 fraction bits: 1.5 becomes 98304. Values beyond the range stop
// at its ends instead of wrapping round.
FixedQuad ToFixedQuad(const words::Quad& q) {
  auto fix = [](double v) -> ASFixed {
    const double scaled = std::round(v * 65536.0);
    // Only NaN differs from itself. It is caught first because it would slip past both range
    // tests, and its cast to an integer is undefined.
    if (!(scaled == scaled)) return 0;
    if (scaled >= 2147483647.0) return kFixedMax;
    if (scaled <= -2147483647.0) return kFixedMin;
    return static_cast<ASFixed>(scaled);
  };
  FixedQuad out;
  out.tl = {fix(q.tl.x), fix(q.tl.y)};
  out.tr = {fix(q.tr.x), fix(q.tr.y)};
  out.bl = {fix(q.bl.x), fix(q.bl.y)};
  out.br = {fix(q.br.x), fix(q.br.y)};
  return out;
}

}  // namespace

namespace slots::PDModel {

PDWordFinder WordFinderCreate(PDDoc doc, ASInt16 version, ASBool, const PDWordFinderConfigRec* config) {
  // Opened only to prove the document usable; the result is dropped, and MakeList opens it again
  // for each page it reads.
  cos::Run([&] { pages::Open(doc); });
  auto finder = std::make_shared<Finder>();
  finder->doc = doc;
  finder->version = version;
  // The record is copied whole, so the caller's own need not outlive the call. With null, the
  // finder keeps the record as it was default-made.
  if (config != nullptr) std::memcpy(static_cast<void*>(&finder->config), config, sizeof finder->config);
  lastVersion = version;
  return Finders().Add(std::move(finder));
}

// Drops the held lists whatever their counts, so word and style handles from them are refused from
// then on. The finder is removed first, so destroying it twice raises.
void WordFinderDestroy(PDWordFinder handle) {
  std::shared_ptr<Finder> finder = Finders().Remove(handle);
  if (finder == nullptr) Raise(kErrBadParameter);
  for (auto& [page, held] : finder->held) DropList(held.first);
}

// Acquiring a page again gives the same arrays and raises its count. The arrays belong to the list
// and last until the final release or the finder's end; for a page without words the count is 0
// and the pointers may be null.
void WordFinderAcquireWordList(PDWordFinder handle, ASInt32 page, PDWord** contentOrder, PDWord** readingOrder,
                               PDStyle** styles, ASInt32* count) {
  std::shared_ptr<Finder> finder = FindFinder(handle);
  // Refused before anything is acquired, so the caller owes no release. Styles are reached through
  // WordGetStyle instead.
  if (styles != nullptr) Raise(kErrBadParameter);
  std::shared_ptr<WordList> list;
  auto found = finder->held.find(page);
  if (found != finder->held.end()) {
    // By its serial: a page without words has no word to locate it by.
    Lists& all = AllLists();
    std::lock_guard<std::mutex> lock(all.mutex);
    auto live = all.live.find(found->second.first);
    if (live != all.live.end()) list = live->second;
  }
  if (list == nullptr) {
    list = MakeList(*finder, page);
    // Starts at zero because the increment below counts this acquisition too.
    finder->held[page] = {list->serial, 0};
  }
  ++finder->held[page].second;
  if (contentOrder != nullptr) *contentOrder = list->contentOrder.data();
  if (readingOrder != nullptr) *readingOrder = list->readingOrder.data();
  if (count != nullptr) *count = static_cast<ASInt32>(list->readingOrder.size());
}

void WordFinderReleaseWordList(PDWordFinder handle, ASInt32 page) {
  std::shared_ptr<Finder> finder = FindFinder(handle);
  auto found = finder->held.find(page);
  if (found == finder->held.end()) Raise(kErrBadParameter);
  // After two acquisitions the first release only takes the count from 2 to 1; the second drops
  // the list. Acquiring the page later builds a new list with a new serial, so the old handles
  // stay refused.
  if (--found->second.second > 0) return;
  DropList(found->second.first);
  finder->held.erase(found);
}

// Works on a list of its own, apart from any the finder holds for the page. The handles given to
// the procedure are good only until this returns.
ASUns16 WordFinderEnumWords(PDWordFinder handle, ASInt32 page, PDWordEnumProc proc, void* data) {
  std::shared_ptr<Finder> finder = FindFinder(handle);
  if (proc == nullptr) Raise(kErrBadParameter);
  std::shared_ptr<WordList> list = MakeList(*finder, page);
  // Drops the list on every way out, including an exception thrown by the procedure.
  struct Drop {
    std::uint64_t serial;
    ~Drop() { DropList(serial); }
  } drop{list->serial};
  // Stays 1 for a page without words; otherwise the answer is what the procedure returned last,
  // with 0 ending the walk early.
  ASUns16 result = 1;
  // The procedure runs with no lock held: it may use the library freely.
  for (PDWord word : list->readingOrder) {
    result = proc(handle, word, page, data);
    if (result == 0) break;
  }
  return result;
}

// Counted in bytes, two per unit: the longest word, 127 units, gives 254, which still fits the
// result.
std::uint8_t WordGetTextLength(PDWord handle) {
  std::shared_ptr<WordList> keep;
  return static_cast<std::uint8_t>(2 * WordOf(handle, keep).text.size());
}

// Writes the high byte of each unit first and no terminator. With size 3, the text AB gives 00 41
// 00: a short buffer can end in the middle of a unit.
void WordGetText(PDWord handle, char* buffer, ASInt32 size) {
  std::shared_ptr<WordList> keep;
  const words::Word& word = WordOf(handle, keep);
  if (size < 0 || (buffer == nullptr && size > 0)) Raise(kErrBadParameter);
  const std::size_t n = std::min(static_cast<std::size_t>(size), 2 * word.text.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t unit = word.text[i / 2];
    buffer[i] = static_cast<char>(i % 2 == 0 ? unit >> 8 : unit & 0xFF);
  }
}

// An index past the last part answers 0 rather than raising, so a caller can count upwards until
// it gets 0.
ASBool WordGetQuad(PDWord handle, ASInt32 index, FixedQuad* quad) {
  std::shared_ptr<WordList> keep;
  const words::Word& word = WordOf(handle, keep);
  if (quad == nullptr) Raise(kErrBadParameter);
  if (index < 0 || static_cast<std::size_t>(index) >= word.quads.size()) return 0;
  *quad = ToFixedQuad(word.quads[static_cast<std::size_t>(index)]);
  return 1;
}

ASUns16 WordGetCharQuad(PDWord handle, ASInt32 offset, FixedQuad* quad) {
  std::shared_ptr<WordList> keep;
  const words::Word& word = WordOf(handle, keep);
  if (quad == nullptr) Raise(kErrBadParameter);
  // One quad per character, at the byte offset where it starts.
  if (offset < 0 || offset % 2 != 0 || static_cast<std::size_t>(offset / 2) >= word.charQuads.size()) return 0;
  *quad = ToFixedQuad(word.charQuads[static_cast<std::size_t>(offset / 2)]);
  return 1;
}

ASUns16 WordGetAttributes(PDWord handle, ASInt32 selector) {
  std::shared_ptr<WordList> keep;
  const words::Word& word = WordOf(handle, keep);
  return selector == 0 ? word.attributes : selector == 1 ? word.moreAttributes : 0;
}

// Returns the number of styles even when fewer offsets fit, so a call with null and capacity 0
// learns the size to allocate. Offsets are in bytes: a style starting at unit 3 is reported as 6.
ASInt16 WordGetStyleOffsets(PDWord handle, ASInt16* offsets, ASInt32 capacity) {
  std::shared_ptr<WordList> keep;
  const words::Word& word = WordOf(handle, keep);
  if (capacity < 0 || (offsets == nullptr && capacity > 0)) Raise(kErrBadParameter);
  const std::size_t n = std::min(word.styles.size(), static_cast<std::size_t>(capacity));
  for (std::size_t i = 0; i < n; ++i) offsets[i] = static_cast<ASInt16>(2 * word.styles[i].first);
  return static_cast<ASInt16>(word.styles.size());
}

PDStyle WordGetStyle(PDWordFinder finder, PDWord handle, ASInt32 index) {
  FindFinder(finder);
  std::shared_ptr<WordList> keep;
  const words::Word& word = WordOf(handle, keep);
  if (index < 0 || static_cast<std::size_t>(index) >= word.styles.size()) Raise(kErrBadParameter);
  const std::uint64_t style = static_cast<std::uint64_t>(word.styles[static_cast<std::size_t>(index)].second);
  // The style handle carries the serial of the word's own list, so it stops working when that list
  // is dropped.
  return reinterpret_cast<PDStyle>(static_cast<std::uintptr_t>(kStyleBit | (keep->serial << kIndexBits) | (style + 1)));
}

void StyleGetColor(PDStyle handle, PDColorValueRec* color) {
  std::shared_ptr<WordList> keep;
  const words::Style& style = StyleOf(handle, keep);
  if (color == nullptr) Raise(kErrBadParameter);
  *color = style.color;
}

// The size has 16 fraction bits, so 12.5 gives 819200.
ASFixed StyleGetFontSize(PDStyle handle) {
  std::shared_ptr<WordList> keep;
  const double size = StyleOf(handle, keep).fontSize;
  const double scaled = std::round(size * 65536.0);
  return scaled >= 2147483647.0 ? kFixedMax : scaled <= -2147483647.0 ? kFixedMin : static_cast<ASFixed>(scaled);
}

PDFont StyleGetFont(PDStyle handle) {
  std::shared_ptr<WordList> keep;
  const CosObj dict = StyleOf(handle, keep).font;
  return FontFromCosObj(dict);
}

}  // namespace slots::PDModel

namespace slots::QMExtras {

ASBool WordIsLastInRegion(PDWord handle) {
  std::shared_ptr<WordList> keep;
  return WordOf(handle, keep).lastInRegion ? 1 : 0;
}

}  // namespace slots::QMExtras

}  // namespace kestrel::engine

namespace kestrel::test {

long LiveWordFinders() { return engine::Finders().LiveCount(); }

// Counts the lists held by finders and those of enumerations still running.
long LiveWordLists() {
  engine::Lists& all = engine::AllLists();
  std::lock_guard<std::mutex> lock(all.mutex);
  return static_cast<long>(all.live.size());
}

long LastWordFinderVersion() { return engine::lastVersion; }

}  // namespace kestrel::test
