// The tree of page content: elements with their graphic state, clips shared
// by what they clip, and the lists (contents) that hold them. A content
// stream is parsed into it (ContentParser.h) and written back from it
// (ContentWriter.h); both run with the lock of the document whose objects
// the tree names held.
//
// Numbers keep the precision they were read with (doubles); fixed point is
// only for the slots. Resource names resolve to the objects they name when
// read, so an element keeps its meaning when it moves to another content
// or document; the writer chooses the names again.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <string_view>
#include <vector>

#include "engine/color/ContentObjects.h"
#include "engine/documents/Holders.h"
#include "engine/fonts/ContentFonts.h"
#include "engine/include/KestrelContentTypes.h"
#include "engine/include/KestrelDocumentTypes.h"

namespace kestrel::engine::content {

// ---- values ----

// The matrix (a b c d e f) of PDF: (x, y) -> (a·x + c·y + e, b·x + d·y + f).
struct Matrix {
  std::array<double, 6> m{1, 0, 0, 1, 0, 0};
  bool operator==(const Matrix& other) const = default;
  bool IsIdentity() const { return *this == Matrix{}; }
  // This matrix applied first, then next: the CTM after "this cm" is
  // this.Then(ctm).
  Matrix Then(const Matrix& next) const;
  std::optional<Matrix> Inverse() const;
};

// How a CTM was made: the cm operators that made it, each on the chain
// before it (null: the identity). The writer writes a chain's own numbers
// again where it can, so that a matrix comes back exactly as it was read.
struct CmNode {
  // A chain goes link by link, not by recursion: a stream may make it as
  // long as it has cm operators.
  ~CmNode();
  std::shared_ptr<const CmNode> parent;
  Matrix m;        // this cm's operands
  Matrix product;  // the CTM after it
  int depth = 1;
};
using CmPtr = std::shared_ptr<const CmNode>;
// Whether ancestor is chain or one of its parents (null is everyone's).
bool ChainWithin(const CmPtr& chain, const CmPtr& ancestor);

struct Rect {
  double left = 0, bottom = 0, right = 0, top = 0;
  bool empty = true;
  void Add(double x, double y);
  void Unite(const Rect& other);
};
// The box of a rectangle's four corners mapped by a matrix.
Rect Transform(const Matrix& m, double x0, double y0, double x1, double y1);

// Whether a handle holds an object at all (null objects included).
inline bool Has(const QPDFObjectHandle& object) { return object.isInitialized(); }

// An integer the state keeps (line cap, line join, render mode) from a
// number read; false for one no int holds, which counts as a bad operand.
inline bool IntegerValue(double value, int* out) {
  if (!(value >= INT_MIN && value <= INT_MAX)) return false;  // NaN too
  *out = static_cast<int>(value);
  return true;
}

// One operand: a number (object null) or any other object. Objects are
// mutable: qpdf's queries are not const.
struct Operand {
  double number = 0;
  mutable QPDFObjectHandle object;
  bool IsNumber() const { return !Has(object); }
};

// A resource of the content: its category ("/Font", "/XObject", ...), the
// name it had where it was read, and the object it named there (null when
// the name named nothing).
struct Resource {
  std::string category;
  std::string name;
  mutable QPDFObjectHandle object;
  ASUns32 cosId = 0;  // the document of object
  // For a direct object: the indirect one that holds it, which an edit of
  // it changes (none when unknown).
  QPDFObjGen holder;
  // Resources outlive their contents in caches of their own.
  HolderMark holderMark{};
};
using ResourcePtr = std::shared_ptr<const Resource>;

// The strings and shifts of a TJ array as plain values, read for drawing
// alone (ParseContent's drawing reading): the bytes of its items one
// after another, and its items in order, each a string or a number with
// the place of its bytes.
struct TextArray {
  struct Item {
    double number = 0;
    std::uint32_t at = 0, length = 0;
    bool string = false;
    bool integer = false;  // a number written as an integer
  };
  std::string bytes;
  std::vector<Item> items;
  std::string_view BytesOf(const Item& item) const { return std::string_view(bytes).substr(item.at, item.length); }
};

// An operator with its operands, kept as read. resources[i] is the
// resource that operand i names, for the operands that name one. A TJ of
// a drawing reading has its array as textArray, and no operands.
struct Op {
  std::string op;
  std::vector<Operand> operands;
  std::vector<std::pair<std::size_t, ResourcePtr>> resources;
  std::shared_ptr<const TextArray> textArray = nullptr;
};

// ---- graphic state ----

// A color space of the content: a family name of the device or pattern
// families, or a color-space resource.
struct Space {
  std::string family;  // "DeviceGray", "DeviceRGB", "DeviceCMYK", "Pattern" or the resource's family
  ResourcePtr resource;  // null for the families that need none
  bool operator==(const Space& other) const { return family == other.family && resource == other.resource; }
};

struct Color {
  Space space{"DeviceGray", nullptr};
  // Empty: the initial color of the space, as a cs or CS leaves it.
  std::vector<double> values;
  ResourcePtr pattern;  // the pattern of a Pattern space
  bool operator==(const Color& other) const = default;
};

// An entry only an extended graphic state sets (transparency, overprint,
// soft mask, transfer...): the resource it came from and the matrix in
// force when it was applied (a soft mask keeps that matrix).
struct ExtEntry {
  ResourcePtr source;
  Matrix ctm;
  CmPtr chain;
  std::uint64_t sequence = 0;  // the order in which the states were applied
  bool operator==(const ExtEntry& other) const { return source == other.source && ctm == other.ctm; }
};

// What the stream set of the state of an element; the rest is inherited
// from where it is drawn.
enum StateBit : std::uint32_t {
  kSetFill = 1u << 0,
  kSetStroke = 1u << 1,
  kSetLineWidth = 1u << 2,
  kSetLineCap = 1u << 3,
  kSetLineJoin = 1u << 4,
  kSetMiterLimit = 1u << 5,
  kSetDash = 1u << 6,
  kSetIntent = 1u << 7,
  kSetFlatness = 1u << 8,
  kSetExtended = 1u << 9,
  kSetTextState = 1u << 10,
  kSetMatrix = 1u << 11,
  kSetClip = 1u << 12,
};

struct GraphicState {
  Color fill;
  Color stroke;
  double lineWidth = 1;
  int lineCap = 0;
  int lineJoin = 0;
  double miterLimit = 10;
  std::vector<double> dash;
  double dashPhase = 0;
  std::string intent;  // "" for the default
  double flatness = 1;  // PDF's initial value; 0 asks for the device's default
  std::map<std::string, ExtEntry> extended;
  // Text state.
  double charSpacing = 0, wordSpacing = 0, horizontalScale = 100, leading = 0, rise = 0;
  int renderMode = 0;
  ResourcePtr font;
  double fontSize = 0;
  bool fontSet = false;
  std::uint32_t set = 0;  // StateBit
  bool operator==(const GraphicState& other) const = default;
};
using StatePtr = std::shared_ptr<const GraphicState>;
StatePtr DefaultState();

// ---- elements ----

class Element;
using ElementPtr = std::shared_ptr<Element>;
class Content;
using ContentPtr = std::shared_ptr<Content>;

// One step of a clip: a path (with the matrix it was set in and its rule)
// or a text that clips, added to the clip it is made in (parent).
struct ClipNode {
  // As a matrix chain: a clip goes step by step, not by recursion.
  ~ClipNode();
  std::shared_ptr<const ClipNode> parent;
  Matrix ctm;
  CmPtr chain;
  // A path: its construction ops; evenOdd for W*.
  std::vector<Op> path;
  bool evenOdd = false;
  // A text that clips (render modes 4 to 7).
  std::shared_ptr<const Element> text;
  int depth = 0;  // steps from the unclipped state
};
using ClipPtr = std::shared_ptr<const ClipNode>;
// Whether ancestor is clip or one of its parents (null is everyone's).
bool ClipWithin(const ClipPtr& clip, const ClipPtr& ancestor);

// Applies an extended state's dictionary as gs does: line parameters,
// intent and flatness go into state, every other entry becomes an entry of
// resource applied under ctm, numbered on from sequence.
void ApplyExtendedEntries(GraphicState& state, const ResourcePtr& resource, const Matrix& ctm, const CmPtr& chain,
                          std::uint64_t& sequence);

// The graphic-state record last read of an element, with the objects it
// names, which the element lends the reader and holds until its state
// changes or it goes.
struct LentState {
  LentState() = default;
  LentState(const LentState&) = delete;
  LentState& operator=(const LentState&) = delete;
  ~LentState();
  StatePtr state;  // the state the record was read from
  GraphicStateRecord record;
  std::vector<PDEObject> objects;
};

class Element : public ContentObject {
 public:
  explicit Element(ASInt32 kind) : kind(kind) {}
  ~Element() override;
  // A copy with no handle, under no content; containers copy their
  // contents too.
  virtual ElementPtr Clone() const = 0;
  // The box of what the element draws in page space, or empty.
  virtual Rect Box() const { return {}; }
  // The element's matrix: the CTM it is drawn with (the text's for text).
  virtual Matrix GetMatrix() const { return ctm; }
  virtual void SetMatrix(const Matrix& matrix) { ctm = matrix; }
  // Called after a slot changed the element's own state or matrix.
  virtual void Changed() {}

  const ASInt32 kind;  // kElement*
  Matrix ctm;
  CmPtr chain;  // how ctm was made, while it is still what the chain made
  StatePtr state = DefaultState();
  ClipPtr clip;
  // The document whose objects the element names (0: none yet).
  ASUns32 cosId = 0;
  // Set when the element is handed out: its handle, which carries one
  // reference for each content that holds it and each client holder.
  PDEObject handle = nullptr;
  // The clip object last handed out for clip (ElementGetClip), with the
  // element's reference on it, until the clip object changes; copies start
  // without one.
  PDEObject clipHandle = nullptr;
  // Guarded by the lock of the element's document.
  std::shared_ptr<LentState> lent;
};

class TextElement;

// One run of a text: the codes one string of a show operator shows, with
// the state (font, size and text state among it) and the text matrix at
// its start. Its matrix is the text matrix taken through the CTM.
class TextRunElement final : public Element {
 public:
  TextRunElement() : Element(kElementTextRun) {}
  ~TextRunElement() override;
  ElementPtr Clone() const override;
  Matrix GetMatrix() const override { return tm.Then(ctm); }
  void SetMatrix(const Matrix& matrix) override;
  void Changed() override;
  std::string bytes;
  Matrix tm;
  // The text that holds the run (none for a free-standing one): a change
  // of the run makes the text write its runs.
  std::weak_ptr<TextElement> owner;
  // The content font of state->font once asked for, with the run's
  // reference on it.
  PDEFont fontHandle = nullptr;
  // How state->font measures, once known (read where its document's lock
  // may be taken), and how many characters the codes make in it.
  fonts::FontMeasure measure;
  const Resource* measured = nullptr;
  std::string countedBytes;
  std::size_t count = 0;
  bool counted = false;
};
using TextRunPtr = std::shared_ptr<TextRunElement>;

// A show operator of a text as read: where it is among the ops, the state
// and CTM it shows with, the line matrix then, and whether a positioning
// operator came since the show before (else it starts where that ended).
struct TextShow {
  std::size_t op = 0;
  StatePtr state;
  Matrix ctm;
  Matrix lineMatrix;
  bool positioned = true;
};

// Text: the operators between BT and ET as read, with the state after ET.
// Its runs are made from the shows on first use; once one changes (or runs
// are added, removed or split), the text is written from its runs.
class TextElement final : public Element {
 public:
  TextElement() : Element(kElementText) {}
  ~TextElement() override;
  ElementPtr Clone() const override;
  Rect Box() const override;
  void SetMatrix(const Matrix& matrix) override;
  std::vector<Op> ops;
  std::vector<TextShow> shows;
  bool runsRead = false;
  bool edited = false;
  std::vector<TextRunPtr> runs;
  StatePtr after;  // the state at ET
  Matrix afterCtm;  // the CTM at ET (a cm inside the text changes it)
  CmPtr afterChain;
  bool clips = false;  // a render mode that clips was in force
  // The clip the text sets at ET, while what follows is clipped by it
  // (the clip holds the text, so the text does not hold the clip).
  std::weak_ptr<const ClipNode> clipsAs;
  // A marked-content sequence that opens or closes inside a text object
  // cuts it into segments, one each side, so that every sequence holds
  // exactly the glyphs it covers. A segment after the first goes on from
  // previous (its first glyphs start where that one's last ended); one
  // with continued set has no ET of its own: its text object goes on in
  // the next segment.
  std::shared_ptr<TextElement> previous;
  bool continued = false;
  // The text matrix after the segment's last show, once asked for.
  mutable std::optional<Matrix> endMatrix;
};

// Whether a text only clips, as a path ended by W n does: it clips, and
// shows every glyph in render mode 3 or 7 (drawing none), among operators
// of text and state alone.
bool OnlyClips(const TextElement& text);
// Whether an operator inside a text counts for its clip alone: it shows
// or places glyphs, or sets state.
bool ShapesTextClip(const std::string& op);

// A path: its construction and painting operators; clipsAs is the clip it
// also sets (W before the painting operator), applying after it paints.
class PathElement final : public Element {
 public:
  PathElement() : Element(kElementPath) {}
  ElementPtr Clone() const override;
  Rect Box() const override;
  std::vector<Op> segments;
  std::string paint;  // "S", "f", "B*", "n", ...
  // The paint word a caller set, given back as it was (bits the engine
  // gives no meaning included); otherwise the word is paint's.
  std::optional<ASUns32> paintWord;
  ClipPtr clipsAs;
};

// The paint word of a painting operator, and the operator of a word.
ASUns32 PaintWordOf(const std::string& paint);
std::string PaintOperatorOf(ASUns32 word);
// A path's construction operators as a reader sees them: s, b and b* close
// the path before they paint.
std::vector<Op> ConstructionOps(const PathElement& path);

// A drawn XObject (image, form or PostScript) or an inline image.
class XObjectElement final : public Element {
 public:
  explicit XObjectElement(ASInt32 kind) : Element(kind) {}
  ~XObjectElement() override;
  ElementPtr Clone() const override;
  Rect Box() const override;
  ResourcePtr xobject;  // the /XObject resource (null for an inline image)
  // A form's: the resources of the content that draws it (and the object
  // holding them when they are direct), which a form without its own
  // reads its names in, as old files expect.
  QPDFObjectHandle outerResources;
  QPDFObjGen outerHolder;
  // A form's own content, parsed from its stream on first use (null until
  // then); its handle once handed out, with the element's one reference.
  // Edits of it reach the stream only when the form is written again.
  ContentPtr content;
  PDEObject contentHandle = nullptr;
  // An inline image: its dictionary entries as written and its data as
  // read between ID and EI.
  std::vector<Operand> inlineEntries;
  std::vector<std::pair<std::size_t, ResourcePtr>> inlineResources;
  std::string inlineData;
};

// sh: a shading painted over the clip.
class ShadingElement final : public Element {
 public:
  ShadingElement() : Element(kElementShading) {}
  ElementPtr Clone() const override;
  Rect Box() const override;
  ResourcePtr shading;
};

// MP or DP: a marked point; BMC or BDC ... EMC: a marked-content container;
// a group, made by callers, is written as q ... Q.
class MarkElement final : public Element {
 public:
  explicit MarkElement(ASInt32 kind) : Element(kind) {}
  ~MarkElement() override;
  ElementPtr Clone() const override;
  Rect Box() const override;
  std::string tag;  // the name, with its slash
  // The properties: a dictionary inline, or a /Properties resource.
  mutable QPDFObjectHandle properties;
  ResourcePtr propertiesResource;
  ContentPtr content;  // containers and groups
  // The handle of content, once handed out; the element holds one
  // reference on it.
  PDEObject contentHandle = nullptr;
  // A container's optional-content membership (a /Properties resource:
  // an OCMD or OCG dictionary) when its tag is not /OC; one tagged /OC has
  // it as its properties. Written as an /OC sequence around the
  // container's own, and read back from such a pair as one container.
  ResourcePtr membership;
};

// The /OC value that decides whether a container shows (null when none),
// and the document it lies in.
struct Membership {
  mutable QPDFObjectHandle value;
  ASUns32 cosId = 0;
};
Membership MembershipOf(const MarkElement& mark);
// The properties of a BDC kept among a text's operators (a sequence that
// opens and closes inside one text object): the dictionary written inline
// or the /Properties resource it names; an uninitialized handle for none
// (and for a BDC whose tag is no name).
QPDFObjectHandle PropertiesOfMark(const Op& op);

// An operator the engine does not know (or d0/d1, BX/EX), kept in its place.
class VerbatimElement final : public Element {
 public:
  VerbatimElement() : Element(kElementVerbatim) {}
  ElementPtr Clone() const override;
  Op op;
};

// ---- contents ----

// What the repairs of a read noted, for the document's record of errors.
struct Repair {
  std::string what;
};

class Content final : public ContentObject {
 public:
  Content() = default;
  ~Content() override;
  // Copies (for the clone of a container): elements cloned, none handed out.
  ContentPtr DeepCopy() const;

  // The elements; a page's are read on first use.
  std::vector<ElementPtr> elements;
  // The resources the content was read with (null when none): names of
  // default color spaces are looked up there, and a writer keeps them.
  QPDFObjectHandle resources;
  // Default color spaces set or removed since ("/DefaultRGB" ...): a
  // resource without an object removes.
  std::map<std::string, ResourcePtr> defaultSpaces;
  ASUns32 cosId = 0;
  // A page's content: its document and page dictionary, and whether it is
  // still to be read.
  PDDoc doc = nullptr;
  QPDFObjectHandle page;
  bool unread = false;
  bool edited = false;
  // Written next with resources that name only what it names (set by a
  // conversion, whose originals are then left behind); a plain edit keeps
  // the resources, shared ones among them, as they are.
  bool pruneResources = false;
};

// A clip object: the paths (each with the rule of its paint word) and
// texts that clip, in the order they apply. Elements take a clip as it is
// when it is set on them (ElementSetClip); the chain made for it is kept
// until the clip changes, so the elements given one unchanged clip share
// their clip and are written inside one q ... Q.
class ClipSet final : public ContentObject {
 public:
  ClipSet() = default;
  ~ClipSet() override;
  std::vector<ElementPtr> elements;
  ClipPtr chain;  // made for elements, or the clip the set was read from
  bool built = false;  // chain is elements' own
  // The element whose clip this is (made by ElementGetClip), which holds it
  // until it changes. Only such clips are held by an element, and they
  // hold nothing but copies, so no clip and element hold each other.
  std::weak_ptr<Element> holder;
  PDEObject handle = nullptr;
};

// Whether element is, or holds through containers and groups, content.
bool Holds(const Element& element, const Content& content, int depth = 0);
// Whether content holds element, through containers, groups and the
// contents of forms.
bool Within(const Element& element, const Content& content, int depth = 0);

// A matrix in the engine's fixed point and back, through the engine's own
// conversions.
FixedMatrix ToFixed(const Matrix& m);
Matrix FromFixed(const FixedMatrix& f);

}  // namespace kestrel::engine::content
