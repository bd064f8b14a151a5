// Values, states, clips and the element kinds of the content tree.
#include "engine/content/ContentTree.h"

#include <algorithm>
#include <cmath>

#include "engine/EngineInternal.h"
#include "engine/cos/CosInternal.h"

namespace kestrel::engine::content {

// Points are row vectors, so the result applies this matrix first and n second, and the order
// matters. Scaling by 2 and then shifting x by 10 gives m[4] = 10 and takes x = 1 to 12; the shift
// first gives m[4] = 20 and takes it to 22.
Matrix Matrix::Then(const Matrix& n) const {
  const auto& a = m;
  const auto& b = n.m;
  return Matrix{{a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
                 a[2] * b[1] + a[3] * b[3], a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]}};
}

std::optional<Matrix> Matrix::Inverse() const {
  const double det = m[0] * m[3] - m[1] * m[2];
  // Only a determinant of exactly zero, or one that is not finite, counts as having no inverse. A
  // nearly flat matrix still yields a result, with very large entries.
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  Matrix r{{m[3] / det, -m[1] / det, -m[2] / det, m[0] / det, 0, 0}};
  // The shift is undone in the inverted axes, so r.m[0] to r.m[3] must be set already. For
  // {2,0,0,2,10,0} r.m[0] is 0.5 and r.m[4] is -5, which takes x = 12 back to 1.
  r.m[4] = -(m[4] * r.m[0] + m[5] * r.m[2]);
  r.m[5] = -(m[4] * r.m[1] + m[5] * r.m[3]);
  return r;
}

void Rect::Add(double x, double y) {
  // One NaN or infinite coordinate drops the whole point, so it can't spoil the bounds gathered
  // from the others.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (empty) {
    left = right = x;
    bottom = top = y;
    empty = false;
    return;
  }
  left = std::min(left, x);
  right = std::max(right, x);
  bottom = std::min(bottom, y);
  top = std::max(top, y);
}

void Rect::Unite(const Rect& other) {
  // The bounds of an empty box mean nothing; adding its corners would pull this box towards a
  // point nobody drew.
  if (other.empty) return;
  Add(other.left, other.bottom);
  Add(other.right, other.top);
}

Rect Transform(const Matrix& t, double x0, double y0, double x1, double y1) {
  Rect r;
  const auto& m = t.m;
  // All four corners are needed because a rotation or skew can make any of them the extreme one. A
  // quarter turn {0,1,-1,0,0,0} takes the unit square to x from -1 to 0 and y from 0 to 1.
  for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}) {
    r.Add(m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]);
  }
  return r;
}

StatePtr DefaultState() {
  // One immutable state is built on first use and shared by every caller, so a caller that wants
  // to change it must copy it first.
  static const StatePtr state = std::make_shared<const GraphicState>();
  return state;
}

CmNode::~CmNode() {
  // Parents are released in a loop, because letting each node destroy its own parent would recurse
  // once per link and a long chain could exhaust the stack.
  std::shared_ptr<const CmNode> next = std::move(parent);
  // A count of one means this loop is the last holder. A node that others still hold ends the walk
  // and keeps its own parent.
  while (next != nullptr && next.use_count() == 1) {
    // The last holder of its parent: unlink before it goes.
    std::shared_ptr<const CmNode> after = std::move(const_cast<CmNode&>(*next).parent);
    // The assignment destroys the old node, whose parent is already null, so its destructor finds
    // nothing to walk.
    next = std::move(after);
  }
}

ClipNode::~ClipNode() {
  // A clipping text holds the clip it was drawn in, the parent: it goes
  // first, so that the parent's last holder is this node.
  text.reset();
  std::shared_ptr<const ClipNode> next = std::move(parent);
  while (next != nullptr && next.use_count() == 1) {
    auto& node = const_cast<ClipNode&>(*next);
    // The same order holds for each ancestor: its text goes while its parent link is still in
    // place, so the count tested on the next round no longer includes that text's hold.
    node.text.reset();
    std::shared_ptr<const ClipNode> after = std::move(node.parent);
    next = std::move(after);
  }
}

// Entries with a field of their own go straight into the state. Everything else, including a known
// key whose value has the wrong type, is kept in extended under its key.
void ApplyExtendedEntries(GraphicState& state, const ResourcePtr& resource, const Matrix& ctm, const CmPtr& chain,
                          std::uint64_t& sequence) {
  for (auto& [key, value] : resource->object.ditems()) {
    if (key == "/Type") continue;
    if (key == "/LW" && value.isNumber()) {
      state.lineWidth = value.getNumericValue();
    } else if (key == "/LC" && value.isNumber()) {
      IntegerValue(value.getNumericValue(), &state.lineCap);
    } else if (key == "/LJ" && value.isNumber()) {
      IntegerValue(value.getNumericValue(), &state.lineJoin);
    } else if (key == "/ML" && value.isNumber()) {
      state.miterLimit = value.getNumericValue();
    } else if (key == "/RI" && value.isName()) {
      state.intent = value.getName();
    } else if (key == "/FL" && value.isNumber()) {
      state.flatness = value.getNumericValue();
    } else {
      // The matrix and chain in force now are stored with the entry. A later entry with the same
      // key replaces this one, and the caller's counter rises before each store, so numbers show
      // which entry was set later.
      state.extended[key] = ExtEntry{resource, ctm, chain, ++sequence};
    }
  }
}

bool ShapesTextClip(const std::string& op) {
  static const char* const kOps[] = {"Tj", "TJ", "'",  "\"", "Tr", "q",  "Q",  "Tc",  "Tw",  "Tz", "TL",
                                     "Tf", "Ts", "Td", "TD", "Tm", "T*", "cm", "w",   "J",   "j",  "M",
                                     "d",  "ri", "i",  "gs", "cs", "CS", "sc", "scn", "SC",  "SCN", "g",
                                     "G",  "rg", "RG", "k",  "K",  "BMC", "BDC", "EMC", "MP", "DP", "BX", "EX"};
  // op is a std::string, so this compares text, not pointers. An operator outside the list, such
  // as Do or re, makes OnlyClips answer false for unedited text.
  return std::find_if(std::begin(kOps), std::end(kOps), [&](const char* known) { return op == known; }) !=
         std::end(kOps);
}

// Tells whether the text adds to the clip without painting. Render mode 3 shows nothing and mode 7
// only clips; any other mode on shown text gives false. Edited text is judged by its runs,
// unedited text by replaying its operators.
bool OnlyClips(const TextElement& text) {
  if (text.edited) {
    // Written from its runs: each run shows in its own state's mode.
    if (text.runs.empty()) return false;
    for (const TextRunPtr& run : text.runs) {
      if (run->state->renderMode != 3 && run->state->renderMode != 7) return false;
    }
    // Runs that are all in mode 3 are invisible but clip nothing, so at least one must be in mode
    // 7.
    return std::any_of(text.runs.begin(), text.runs.end(), [](const TextRunPtr& run) { return run->state->renderMode == 7; });
  }
  if (!text.clips) return false;
  // The replay starts from the mode in force before the first operator, since the text may never
  // set Tr itself.
  int mode = text.state->renderMode;
  std::vector<int> saved;  // the modes of the text's own q levels
  for (const Op& op : text.ops) {
    if (!ShapesTextClip(op.op)) return false;
    if (op.op == "Tj" || op.op == "TJ" || op.op == "'" || op.op == "\"") {
      if (mode != 3 && mode != 7) return false;
    } else if (op.op == "Tr") {
      int value = 0;
      // A Tr with a missing, extra or non-numeric operand leaves the mode as it was.
      if (op.operands.size() == 1 && op.operands[0].IsNumber() && IntegerValue(op.operands[0].number, &value)) mode = value;
    } else if (op.op == "q") {
      saved.push_back(mode);
    } else if (op.op == "Q" && !saved.empty()) {
      // Starting in mode 7, the sequence q, 0 Tr, Q, Tj passes, because Q brings 7 back before the
      // text is shown. A Q without a matching q changes nothing.
      mode = saved.back();
      saved.pop_back();
    }
  }
  return true;
}

bool ClipWithin(const ClipPtr& clip, const ClipPtr& ancestor) {
  // A null ancestor stands for no clip at all, and every clip lies within that.
  if (ancestor == nullptr) return true;
  for (const ClipNode* node = clip.get(); node != nullptr; node = node->parent.get()) {
    // Relies on depth falling towards the root: once a node is shallower than the ancestor, the
    // ancestor can't be further up. Nodes match by identity, so an equal clip built separately
    // doesn't count, while a clip is within itself.
    if (node->depth < ancestor->depth) return false;
    if (node == ancestor.get()) return true;
  }
  return false;
}

bool ChainWithin(const CmPtr& chain, const CmPtr& ancestor) {
  if (ancestor == nullptr) return true;
  for (const CmNode* node = chain.get(); node != nullptr; node = node->parent.get()) {
    // The same early stop as in ClipWithin, with the same reliance on depth.
    if (node->depth < ancestor->depth) return false;
    if (node == ancestor.get()) return true;
  }
  return false;
}

namespace {

// A copy made by Clone: no handle, one reference for its maker.
template <class T>
std::shared_ptr<T> Fresh(const T& element) {
  auto copy = std::make_shared<T>(element);
  copy->handle = nullptr;
  // The element's destructor releases clipHandle, so a copy that kept it would release the same
  // handle a second time.
  copy->clipHandle = nullptr;
  copy->references = 1;
  return copy;
}

Rect PathBox(const std::vector<Op>& segments, const Matrix& ctm) {
  Rect box;
  const auto& m = ctm.m;
  auto add = [&](double x, double y) { box.Add(m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]); };
  for (const Op& op : segments) {
    // The operands of re are a corner and a size, not two points, so they can't go through the
    // pairwise loop below. Taking all four corners also handles negative widths and heights.
    if (op.op == "re" && op.operands.size() == 4) {
      const double x = op.operands[0].number, y = op.operands[1].number;
      const double w = op.operands[2].number, h = op.operands[3].number;
      add(x, y);
      add(x + w, y);
      add(x, y + h);
      add(x + w, y + h);
      continue;
    }
    // Curve control points count as well, so the box may be larger than the curve. A curve from
    // (0,0) to (10,0) with controls (0,10) and (10,10) rises to 7.5, yet the box reaches 10.
    for (std::size_t i = 0; i + 1 < op.operands.size(); i += 2) add(op.operands[i].number, op.operands[i + 1].number);
  }
  return box;
}

}  // namespace

Element::~Element() {
  if (clipHandle == nullptr) return;
  // An exception leaving a destructor would end the program, so a failed release is swallowed here
  // and in the destructors below.
  try {
    slots::PDFEditRead::ReleaseObject(clipHandle);
  } catch (...) {
    // Nothing to report to as an element goes.
  }
}

ClipSet::~ClipSet() {
  for (const ElementPtr& element : elements) {
    if (element->handle == nullptr) continue;
    try {
      slots::PDFEditRead::ReleaseObject(element->handle);
    } catch (...) {
      // A clip that goes gives back what it held; nothing to report to.
    }
  }
}

// The closing forms s, b and b* give the same word as S, B and B*, so the word alone can't tell
// that a path was closed. Anything else, n included, gives 0.
ASUns32 PaintWordOf(const std::string& paint) {
  if (paint == "S" || paint == "s") return kPaintStroke;
  if (paint == "f" || paint == "F") return kPaintFill;
  if (paint == "f*") return kPaintFill | kPaintEvenOdd;
  if (paint == "B" || paint == "b") return kPaintStroke | kPaintFill;
  if (paint == "B*" || paint == "b*") return kPaintStroke | kPaintFill | kPaintEvenOdd;
  return 0;
}

std::string PaintOperatorOf(ASUns32 word) {
  const bool stroke = (word & kPaintStroke) != 0, fill = (word & kPaintFill) != 0;
  // Even-odd matters only with a fill: with a stroke alone the result is S, and on its own it is
  // n.
  const bool evenOdd = (word & kPaintEvenOdd) != 0;
  if (stroke && fill) return evenOdd ? "B*" : "B";
  if (fill) return evenOdd ? "f*" : "f";
  if (stroke) return "S";
  return "n";
}

std::vector<Op> ConstructionOps(const PathElement& path) {
  std::vector<Op> ops = path.segments;
  // Puts back the close that PaintWordOf drops: s becomes an explicit h, to be followed by S. The
  // path's own segments stay untouched.
  if (path.paint == "s" || path.paint == "b" || path.paint == "b*") ops.push_back(Op{"h", {}, {}});
  return ops;
}

ElementPtr PathElement::Clone() const { return Fresh(*this); }
ElementPtr XObjectElement::Clone() const {
  auto copy = Fresh(*this);
  // Fresh copies every member, so at this point the copy shares both the handle and the content.
  // The handle is cleared to avoid a double release, and the content is duplicated so that edits
  // to one element don't show in the other.
  copy->contentHandle = nullptr;
  if (content != nullptr) copy->content = content->DeepCopy();
  return copy;
}

XObjectElement::~XObjectElement() {
  if (contentHandle == nullptr) return;
  try {
    slots::PDFEditRead::ReleaseObject(contentHandle);
  } catch (...) {
    // Nothing to report to as an element goes.
  }
}
ElementPtr ShadingElement::Clone() const { return Fresh(*this); }
ElementPtr VerbatimElement::Clone() const { return Fresh(*this); }

MarkElement::~MarkElement() {
  if (contentHandle == nullptr) return;
  try {
    slots::PDFEditRead::ReleaseObject(contentHandle);
  } catch (...) {
    // Nothing to report to as an element goes.
  }
}

ElementPtr MarkElement::Clone() const {
  auto copy = Fresh(*this);
  copy->contentHandle = nullptr;
  if (content != nullptr) copy->content = content->DeepCopy();
  return copy;
}

Membership MembershipOf(const MarkElement& mark) {
  // An empty result means the mark belongs to nothing; marks that aren't containers always end
  // here.
  if (mark.kind != kElementContainer) return {};
  if (mark.tag != "/OC") {
    if (mark.membership == nullptr || !Has(mark.membership->object)) return {};
    return {mark.membership->object, mark.membership->cosId};
  }
  // For /OC a named resource takes precedence over inline properties. If that resource has no
  // object the answer is empty, with no fallback to the inline ones.
  if (mark.propertiesResource != nullptr) {
    if (!Has(mark.propertiesResource->object)) return {};
    return {mark.propertiesResource->object, mark.propertiesResource->cosId};
  }
  if (!Has(mark.properties)) return {};
  return {mark.properties, mark.cosId};
}

QPDFObjectHandle PropertiesOfMark(const Op& op) {
  if (op.op != "BDC" || op.operands.size() != 2 || !Has(op.operands[0].object) || !op.operands[0].object.isName() ||
      !Has(op.operands[1].object)) {
    return {};
  }
  if (op.operands[1].object.isDictionary()) return op.operands[1].object;
  for (const auto& [index, resource] : op.resources) {
    // Index 1 is the position of the properties operand, so this finds the dictionary that a name
    // in that place stands for.
    if (index == 1 && resource != nullptr && Has(resource->object) && resource->object.isDictionary()) {
      return resource->object;
    }
  }
  return {};
}

// Text reports no extent, so it adds nothing when MarkElement::Box unites its children.
Rect TextElement::Box() const { return {}; }

Rect PathElement::Box() const {
  Rect box = PathBox(segments, ctm);
  if (box.empty || paint == "n") return paint == "n" ? Rect{} : box;
  const bool strokes = paint == "S" || paint == "s" || paint == "B" || paint == "B*" || paint == "b" || paint == "b*";
  if (strokes) {
    const auto& m = ctm.m;
    // The square root of the determinant is the geometric mean of the two axis scales. With
    // {2,0,0,8,0,0} it is 4, so a line width of 3 widens the box by 6 on each side.
    const double scale = std::sqrt(std::fabs(m[0] * m[3] - m[1] * m[2]));
    const double half = std::max(state->lineWidth, 0.0) * scale / 2;
    box.left -= half;
    box.bottom -= half;
    box.right += half;
    box.top += half;
  }
  return box;
}

Rect XObjectElement::Box() const {
  // An image always fills the unit square of its own space, and the matrix gives it its size and
  // place.
  if (kind == kElementImage) return Transform(ctm, 0, 0, 1, 1);
  if (xobject == nullptr || !Has(xobject->object) || !xobject->object.isStream()) return {};
  QPDFObjectHandle dict = xobject->object.getDict();
  QPDFObjectHandle bbox = dict.getKey("/BBox");
  if (!bbox.isRectangle()) return {};
  const QPDFObjectHandle::Rectangle r = bbox.getArrayAsRectangle();
  Matrix form;
  QPDFObjectHandle matrix = dict.getKey("/Matrix");
  if (matrix.isMatrix()) {
    const QPDFObjectHandle::Matrix fm = matrix.getArrayAsMatrix();
    form = Matrix{{fm.a, fm.b, fm.c, fm.d, fm.e, fm.f}};
  }
  // The form's own matrix applies before the page's, so the order of this product must not be
  // swapped.
  const Matrix full = form.Then(ctm);
  return Transform(full, r.llx, r.lly, r.urx, r.ury);
}

Rect ShadingElement::Box() const {
  if (shading == nullptr || !Has(shading->object)) return {};
  QPDFObjectHandle dict = shading->object.isStream() ? shading->object.getDict() : shading->object;
  if (!dict.isDictionary()) return {};
  QPDFObjectHandle bbox = dict.getKey("/BBox");
  if (!bbox.isRectangle()) return {};
  const QPDFObjectHandle::Rectangle r = bbox.getArrayAsRectangle();
  return Transform(ctm, r.llx, r.lly, r.urx, r.ury);
}

Rect MarkElement::Box() const {
  Rect box;
  if (content == nullptr) return box;
  // Each child has already applied its own matrix, so the boxes are united as they are, and nested
  // marks recurse through the same call.
  for (const ElementPtr& element : content->elements) box.Unite(element->Box());
  return box;
}

Content::~Content() {
  for (const ElementPtr& element : elements) {
    if (element->handle == nullptr) continue;
    try {
      // Handles are released while the elements are still alive, since the vector is destroyed
      // only after this body ends.
      slots::PDFEditRead::ReleaseObject(element->handle);
    } catch (...) {
      // A content that goes gives back what it held; nothing to report to.
    }
  }
}

ContentPtr Content::DeepCopy() const {
  auto copy = std::make_shared<Content>();
  copy->resources = resources;
  copy->defaultSpaces = defaultSpaces;
  copy->cosId = cosId;
  copy->elements.reserve(elements.size());
  // Clone copies the content of marks and forms through DeepCopy in turn, so the whole subtree is
  // duplicated.
  for (const ElementPtr& element : elements) copy->elements.push_back(element->Clone());
  return copy;
}

// Looks for content by identity below the element, going through marks only. A form's content is
// not searched here, unlike in Within.
bool Holds(const Element& element, const Content& content, int depth) {
  const auto* mark = dynamic_cast<const MarkElement*>(&element);
  if (mark == nullptr || mark->content == nullptr) return false;
  if (mark->content.get() == &content) return true;
  if (depth > limits::kMaxContentNesting) cos::Fail(kErrContentTooDeep);
  for (const ElementPtr& child : mark->content->elements) {
    if (Holds(*child, content, depth + 1)) return true;
  }
  return false;
}

// Searches the other way, for an element below the content, and enters both marks and forms. The
// depth grows by one per level so that very deep nesting ends in an error rather than a stack
// overflow.
bool Within(const Element& element, const Content& content, int depth) {
  if (depth > limits::kMaxContentNesting) cos::Fail(kErrContentTooDeep);
  for (const ElementPtr& child : content.elements) {
    if (child.get() == &element) return true;
    const auto* mark = dynamic_cast<const MarkElement*>(child.get());
    if (mark != nullptr && mark->content != nullptr && Within(element, *mark->content, depth + 1)) return true;
    const auto* form = dynamic_cast<const XObjectElement*>(child.get());
    if (form != nullptr && form->content != nullptr && Within(element, *form->content, depth + 1)) return true;
  }
  return false;
}

}  // namespace kestrel::engine::content
