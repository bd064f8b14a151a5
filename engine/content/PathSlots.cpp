// The slots of paths and clips (see catalogue/Content.h). A path keeps the
// operators it was read with until its geometry is replaced; its data is
// made from them on each read. A clip object makes the chain of clip steps
// the writer sets, once per change.
#include <cstring>
#include <map>
#include <mutex>

#include "engine/Handles.h"
#include "engine/content/ContentTree.h"
#include "engine/cos/CosInternal.h"
#include "engine/testing/KestrelPathTestHooks.h"

namespace kestrel::engine::content {
namespace {

using cos::Fail;

// Holds the lock of the document an element or clip reads from.
void HoldDocument(ASUns32 cosId) {
  // An id of 0 means the element reads from no document, so there is nothing to lock.
  if (cosId == 0) return;
  cos::CosDocument* doc = cos::FindCosDocument(cosId);
  if (doc == nullptr) Fail(kErrCosInvalidObject);
}

void HoldDocuments(const ClipSet& clip) {
  for (const ElementPtr& element : clip.elements) HoldDocument(element->cosId);
}

// Raw data the tests give a path, by handle.
struct RawData {
  // Guards words; the slots that read or erase an entry and the test hook that sets one take it
  // first.
  std::mutex mutex;
  std::map<PDEObject, std::vector<ASInt32>> words;
};
RawData& Raw() { return Lasting<RawData>(); }

// Indexed by path code, so the order is fixed: 0 is "m", 6 is "h". OpsOf and PathAddSegment check
// a code's range before they index with it.
const char* const kCodeOperators[] = {"m", "l", "c", "v", "y", "re", "h"};

ASInt32 CodeOf(const std::string& op) {
  for (ASInt32 code = 0; code < 7; ++code) {
    if (op == kCodeOperators[code]) return code;
  }
  return -1;
}

// A word set explicitly wins over the one derived from the paint operator, so a caller reads back
// exactly what PathSetPaintOp was given.
ASUns32 PaintWord(const PathElement& path) { return path.paintWord.value_or(PaintWordOf(path.paint)); }

// s, b and b* become their close path and paint, so that what follows
// the close (a segment added, a paint set) keeps its place.
void SplitClosingPaint(PathElement& path) {
  // Calling this again is harmless: "b*" turns into a trailing "h" and "B*", which no longer
  // matches here, so no second close is added.
  if (path.paint != "s" && path.paint != "b" && path.paint != "b*") return;
  path.segments.push_back(Op{"h", {}, {}});
  path.paint = path.paint == "s" ? "S" : path.paint == "b" ? "B" : "B*";
}

std::vector<ASInt32> DataOf(const PathElement& path) {
  std::vector<ASInt32> words;
  for (const Op& op : ConstructionOps(path)) {
    const ASInt32 code = CodeOf(op.op);
    // An operator without a code is left out together with its operands; otherwise its numbers
    // would be read as the codes of the next segment.
    if (code < 0) continue;
    words.push_back(code);
    for (const Operand& operand : op.operands) words.push_back(slots::OrbiSupport::DoubleToFixed(operand.number));
  }
  return words;
}

// The operators of checked data.
std::vector<Op> OpsOf(const ASInt32* data, std::size_t count) {
  std::vector<Op> ops;
  for (std::size_t at = 0; at < count;) {
    const ASInt32 code = data[at++];
    // The range check must come before the lookups in kPathValues and kCodeOperators, which the
    // code indexes directly.
    if (code < kPathMoveTo || code > kPathClosePath) Fail(kErrBadPathData);
    const std::size_t values = static_cast<std::size_t>(kPathValues[code]);
    // Here at never exceeds count, so the subtraction cannot wrap. Data that ends in the middle of
    // a segment fails instead of being read past its end.
    if (count - at < values) Fail(kErrBadPathData);
    Op op{kCodeOperators[code], {}, {}};
    for (std::size_t i = 0; i < values; ++i) {
      op.operands.push_back(Operand{slots::OrbiSupport::FixedToDouble(data[at + i]), {}});
    }
    at += values;
    ops.push_back(std::move(op));
  }
  return ops;
}

// The clip object of an element's clip: its steps, outermost first.
std::shared_ptr<ClipSet> SetOf(const std::shared_ptr<Element>& element) {
  const ClipPtr& chain = element->clip;
  const ASUns32 cosId = element->cosId;
  auto set = std::make_shared<ClipSet>();
  // The set refers to its element without owning it, as the element already holds a reference to
  // the set; Changed follows this link back.
  set->holder = element;
  std::vector<const ClipNode*> steps;
  // The chain links each step to its parent, so this walk runs from the innermost step outwards
  // and the loop below reverses it.
  for (const ClipNode* node = chain.get(); node != nullptr; node = node->parent.get()) steps.push_back(node);
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    const ClipNode& node = **step;
    if (node.text != nullptr) {
      set->elements.push_back(node.text->Clone());
      continue;
    }
    auto path = std::make_shared<PathElement>();
    path->segments = node.path;
    path->paint = "n";
    // The path paints nothing, so its fill rule travels in the paint word, from which ChainOf
    // reads it back through PaintWord.
    path->paintWord = node.evenOdd ? ASUns32{kPaintEvenOdd} : ASUns32{0};
    path->ctm = node.ctm;
    path->chain = node.chain;
    path->cosId = cosId;
    set->elements.push_back(path);
  }
  // Keeping the very chain the set was made from lets ElementGetClip recognise by pointer that the
  // set is still current.
  set->chain = chain;
  set->built = true;
  return set;
}

// The chain of a clip object, made once per change.
ClipPtr ChainOf(ClipSet& set) {
  // A chain already built is handed out as it is, so elements given the same unchanged clip share
  // its nodes.
  if (set.built) return set.chain;
  ClipPtr chain;
  for (const ElementPtr& element : set.elements) {
    auto node = std::make_shared<ClipNode>();
    // Each node takes the one before it as parent: three elements give depths 1, 2 and 3, and the
    // depth 3 node, the last element, is returned. An empty set gives a null chain, which means no
    // clip.
    node->parent = chain;
    node->ctm = element->ctm;
    node->chain = element->chain;
    if (const auto* path = dynamic_cast<const PathElement*>(element.get())) {
      node->path = ConstructionOps(*path);
      node->evenOdd = (PaintWord(*path) & kPaintEvenOdd) != 0;
    } else {
      node->text = element->Clone();
    }
    node->depth = chain ? chain->depth + 1 : 1;
    chain = node;
  }
  set.chain = chain;
  set.built = true;
  return chain;
}

// A clip that changes is no longer its holder's clip: the holder lets it
// go (the handle to release, once out of the locks).
PDEClip Changed(ClipSet& set) {
  set.built = false;
  set.chain = nullptr;
  std::shared_ptr<Element> holder = set.holder.lock();
  set.holder.reset();
  // There is nothing to release when the set has no living holder or when the holder has since
  // taken another clip object.
  if (holder == nullptr || holder->clipHandle != set.handle || set.handle == nullptr) return nullptr;
  holder->clipHandle = nullptr;
  return set.handle;
}

}  // namespace
}  // namespace kestrel::engine::content

namespace kestrel::engine::slots::PDFEditRead {

using namespace content;

ASInt32 PathGetData(PDEElement handle, ASInt32* buffer, ASInt32 byteLength) {
  std::shared_ptr<PathElement> path = FindAs<PathElement>(handle);
  // A null buffer is accepted only with length 0, which asks for the size alone. Checks outside
  // cos::Run use Raise, those inside it use Fail.
  if (byteLength < 0 || (buffer == nullptr && byteLength != 0)) Raise(kErrBadParameter);
  std::vector<ASInt32> words;
  bool raw = false;
  {
    RawData& data = Raw();
    std::lock_guard<std::mutex> lock(data.mutex);
    auto found = data.words.find(handle);
    // Words set by a test hide the path's real geometry until PathSetData drops them.
    if (found != data.words.end()) {
      words = found->second;
      raw = true;
    }
  }
  if (!raw) {
    words = cos::Run([&] {
      HoldDocument(path->cosId);
      return DataOf(*path);
    });
  }
  const std::size_t bytes = words.size() * sizeof(ASInt32);
  if (bytes > static_cast<std::size_t>(INT32_MAX)) Raise(kErrNoMemory);
  if (buffer != nullptr) {
    const std::size_t room = static_cast<std::size_t>(byteLength) / sizeof(ASInt32);
    // Only whole words that fit are copied, while the full size is still returned. One "re" with
    // four numbers is 5 words, 20 bytes; a 10-byte buffer receives 2 words and the result is 20.
    std::memcpy(buffer, words.data(), std::min(room, words.size()) * sizeof(ASInt32));
  }
  return static_cast<ASInt32>(bytes);
}

ASUns32 PathGetPaintOp(PDEElement handle) {
  std::shared_ptr<PathElement> path = FindAs<PathElement>(handle);
  return cos::Run([&] {
    HoldDocument(path->cosId);
    return PaintWord(*path);
  });
}

// The handle returned is the element's own reference, not a new one for the caller. Repeated calls
// give the same handle while the clip stays the same.
PDEClip ElementGetClip(PDEElement handle) {
  std::shared_ptr<Element> element = FindAs<Element>(handle);
  PDEClip stale = nullptr;
  const PDEClip clip = cos::Run([&]() -> PDEClip {
    HoldDocument(element->cosId);
    if (element->clip == nullptr) return nullptr;
    if (element->clipHandle != nullptr) {
      std::shared_ptr<ClipSet> held = FindAs<ClipSet>(element->clipHandle);
      // The element may have taken another chain, or the set may have changed, since the handle
      // was made; then a new set replaces it and the old handle is released after the lambda ends.
      if (held->built && held->chain == element->clip) return element->clipHandle;
      stale = element->clipHandle;
    }
    std::shared_ptr<ClipSet> set = SetOf(element);
    set->handle = AddObject(set);  // the element's reference
    element->clipHandle = set->handle;
    return element->clipHandle;
  });
  ReleaseObject(stale);
  return clip;
}

ASInt32 ClipGetNumElements(PDEClip handle) {
  std::shared_ptr<ClipSet> clip = FindAs<ClipSet>(handle);
  return cos::Run([&] { return static_cast<ASInt32>(clip->elements.size()); });
}

PDEElement ClipGetElement(PDEClip handle, ASInt32 index) {
  std::shared_ptr<ClipSet> clip = FindAs<ClipSet>(handle);
  return cos::Run([&] {
    if (index < 0 || static_cast<std::size_t>(index) >= clip->elements.size()) Fail(kErrCosRange);
    const ElementPtr& element = clip->elements[static_cast<std::size_t>(index)];
    // A handle is made on first request and stored in the element, so later calls return the same
    // one.
    if (element->handle == nullptr) element->handle = AddObject(element);  // the clip's reference
    return element->handle;
  });
}

}  // namespace kestrel::engine::slots::PDFEditRead

namespace kestrel::engine::slots::PDFEditWrite {

using namespace content;

PDEElement PathCreate() {
  auto path = std::make_shared<PathElement>();
  path->paint = "n";
  path->handle = AddObject(path);  // the caller's reference
  return path->handle;
}

// Only the first kPathValues[code] of the six values are used; the others are ignored.
void PathAddSegment(PDEElement handle, ASInt32 code, ASFixed v1, ASFixed v2, ASFixed v3, ASFixed v4, ASFixed v5,
                    ASFixed v6) {
  std::shared_ptr<PathElement> path = FindAs<PathElement>(handle);
  if (code < kPathMoveTo || code > kPathClosePath) Raise(kErrBadPathData);
  const ASFixed values[] = {v1, v2, v3, v4, v5, v6};
  cos::Run([&] {
    HoldDocument(path->cosId);
    Op op{kCodeOperators[code], {}, {}};
    for (int i = 0; i < kPathValues[code]; ++i) op.operands.push_back(Operand{OrbiSupport::FixedToDouble(values[i]), {}});
    // The split comes before the append: a path "m l" painted "s" then becomes "m l h" plus the
    // new segment, painted "S". Appended first, the segment would land inside the outline that "s"
    // closes.
    SplitClosingPaint(*path);
    path->segments.push_back(std::move(op));
  });
}

void PathSetData(PDEElement handle, const ASInt32* data, ASInt32 byteLength) {
  std::shared_ptr<PathElement> path = FindAs<PathElement>(handle);
  if (byteLength < 0 || byteLength % 4 != 0 || (data == nullptr && byteLength != 0)) Raise(kErrBadPathData);
  cos::Run([&] {
    // Parsing comes before any change, so bad data leaves the path as it was.
    std::vector<Op> ops = OpsOf(data, static_cast<std::size_t>(byteLength) / 4);
    HoldDocument(path->cosId);
    // The "h" this adds goes away with the old segments, but the paint operator stays without its
    // implied close: the new geometry is closed only where its data says so.
    SplitClosingPaint(*path);
    path->segments = std::move(ops);
  });
  RawData& raw = Raw();
  std::lock_guard<std::mutex> lock(raw.mutex);
  raw.words.erase(handle);
}

void PathSetPaintOp(PDEElement handle, ASUns32 word) {
  std::shared_ptr<PathElement> path = FindAs<PathElement>(handle);
  cos::Run([&] {
    HoldDocument(path->cosId);
    // The implied close has to become a segment before the paint operator holding it is
    // overwritten, or the outline would lose its closing line.
    SplitClosingPaint(*path);
    path->paint = PaintOperatorOf(word);
    path->paintWord = word;
  });
}

void ElementSetClip(PDEElement handle, PDEClip clipHandle) {
  std::shared_ptr<Element> element = FindAs<Element>(handle);
  std::shared_ptr<ClipSet> clip = clipHandle != nullptr ? FindAs<ClipSet>(clipHandle) : nullptr;
  const PDEClip old = cos::Run([&] {
    HoldDocument(element->cosId);
    if (clip != nullptr) HoldDocuments(*clip);
    // The element takes the chain, not the clip object. Later changes to that object build new
    // nodes and reach the element only when the clip is set again. A null handle removes the clip.
    element->clip = clip != nullptr ? ChainOf(*clip) : nullptr;
    // The clip the element held, if any, is no longer its clip.
    const PDEClip held = element->clipHandle;
    element->clipHandle = nullptr;
    return held;
  });
  PDFEditRead::ReleaseObject(old);
}

PDEClip ClipCreate() {
  auto clip = std::make_shared<ClipSet>();
  // An empty clip counts as built with a null chain, so setting it on an element leaves that
  // element unclipped.
  clip->built = true;
  clip->handle = AddObject(clip);  // the caller's reference
  return clip->handle;
}

void ClipAddElement(PDEClip handle, ASInt32 afterIndex, PDEElement elementHandle) {
  std::shared_ptr<ClipSet> clip = FindAs<ClipSet>(handle);
  std::shared_ptr<Element> element = FindAs<Element>(elementHandle);
  if (element->kind != kElementPath && element->kind != kElementText) Raise(kErrNotContent);
  // Taken before the insertion so that the clip never lists an element it holds no reference for;
  // the catch block gives it back when the insertion fails.
  PDFEditRead::AcquireObject(elementHandle);  // the clip's reference
  PDEClip stale = nullptr;
  try {
    cos::Run([&] {
      std::size_t at = 0;
      if (afterIndex == kInsertAfterLast) {
        at = clip->elements.size();
      } else if (afterIndex != kInsertBeforeFirst) {
        if (afterIndex < 0 || static_cast<std::size_t>(afterIndex) >= clip->elements.size()) Fail(kErrCosRange);
        // Inserting after index 0 of three elements puts the new one at position 1;
        // kInsertBeforeFirst leaves the position at 0.
        at = static_cast<std::size_t>(afterIndex) + 1;
      }
      clip->elements.insert(clip->elements.begin() + static_cast<std::ptrdiff_t>(at), element);
      stale = Changed(*clip);
    });
  } catch (...) {
    PDFEditRead::ReleaseObject(elementHandle);
    throw;
  }
  PDFEditRead::ReleaseObject(stale);
}

void ClipRemoveElements(PDEClip handle, ASInt32 index, ASInt32 count) {
  std::shared_ptr<ClipSet> clip = FindAs<ClipSet>(handle);
  PDEClip stale = nullptr;
  std::vector<ElementPtr> removed = cos::Run([&] {
    const auto size = static_cast<std::int64_t>(clip->elements.size());
    // The sum is made in 64 bits, so a large index and count cannot overflow past the check. A
    // count of 0 passes even when index equals the size.
    if (index < 0 || count < 0 || std::int64_t{index} + count > size) Fail(kErrCosRange);
    auto first = clip->elements.begin() + index;
    std::vector<ElementPtr> taken(first, first + count);
    clip->elements.erase(first, first + count);
    // Removing nothing keeps the built chain and the link to the holder.
    if (count > 0) stale = Changed(*clip);
    return taken;
  });
  PDFEditRead::ReleaseObject(stale);
  for (const ElementPtr& element : removed) {
    // Elements made by SetOf have no handle until ClipGetElement asks for one, so there may be no
    // reference to release.
    if (element->handle != nullptr) PDFEditRead::ReleaseObject(element->handle);
  }
}

PDEClip ClipCopy(PDEClip handle) {
  std::shared_ptr<ClipSet> clip = FindAs<ClipSet>(handle);
  std::shared_ptr<ClipSet> copy = cos::Run([&] {
    HoldDocuments(*clip);
    auto made = std::make_shared<ClipSet>();
    for (const ElementPtr& element : clip->elements) made->elements.push_back(element->Clone());
    // The copy starts with the same chain but no holder, so changing it never detaches the clip of
    // the element the original belongs to.
    made->chain = clip->chain;
    made->built = clip->built;
    return made;
  });
  copy->handle = AddObject(copy);  // the caller's reference
  return copy->handle;
}

}  // namespace kestrel::engine::slots::PDFEditWrite

namespace kestrel::test {

void SetRawPathData(PDEObject path, const std::vector<ASInt32>& words) {
  engine::content::RawData& raw = engine::content::Raw();
  std::lock_guard<std::mutex> lock(raw.mutex);
  // The words are stored unchecked, and PathGetData returns them as they stand; a second call for
  // the same path replaces the first.
  raw.words[path] = words;
}

}  // namespace kestrel::test
