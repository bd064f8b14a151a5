// The slots of texts and their runs (see catalogue/Content.h): runs made
// from a text's shows, measured through the fonts layer, edited in place,
// and new runs from Unicode text or shaped glyphs.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Handles.h"
#include "engine/content/ContentTree.h"
#include "engine/content/TextGlyphs.h"
#include "engine/cos/CosInternal.h"
#include "engine/fonts/ContentFonts.h"
#include "engine/fonts/FontMaker.h"
#include "engine/text/TextCodec.h"

namespace kestrel::engine::content {

// ---- run and text elements ----

TextRunElement::~TextRunElement() {
  // The run owns one reference on its font handle, taken in NewRun, TextRunSetFont, FontOfRun or
  // Clone, and gives it back here. An exception leaving a destructor would end the process, so the
  // release is wrapped.
  if (fontHandle == nullptr) return;
  try {
    slots::PDFEditRead::ReleaseObject(fontHandle);
  } catch (...) {
    // Nothing to report to as a run goes.
  }
}

// The copy constructor duplicates handle values without taking references, so the copy must drop
// them or two runs would release the same one. The copy belongs to no text until a caller sets its
// owner.
ElementPtr TextRunElement::Clone() const {
  auto copy = std::make_shared<TextRunElement>(*this);
  copy->handle = nullptr;
  copy->clipHandle = nullptr;
  copy->references = 1;
  copy->owner.reset();
  // The copy needs a font reference of its own because its destructor will release one. If that
  // can't be had, the handle is cleared and FontOfRun makes a new one from the font dictionary
  // when asked.
  if (copy->fontHandle != nullptr && !TryAcquire(copy->fontHandle)) copy->fontHandle = nullptr;
  return copy;
}

// Takes the whole placement, glyph space to page space, and solves for the text matrix with the
// CTM left alone. With a CTM that scales by 2 and a wanted translation of (100, 50), tm becomes a
// scale of 0.5 with translation (50, 25); following it with the CTM gives the translation back.
void TextRunElement::SetMatrix(const Matrix& matrix) {
  std::optional<Matrix> inverse = ctm.Inverse();
  if (!inverse) {
    // Nothing is drawn through a flat CTM: the run's matrix becomes its own.
    ctm = Matrix{};
    chain = nullptr;
    tm = matrix;
    return;
  }
  tm = matrix.Then(*inverse);
}

// Marks the text that owns the run as edited. The owner is a weak reference, so a free run, or one
// whose text has gone, has nothing to mark.
void TextRunElement::Changed() {
  if (std::shared_ptr<TextElement> text = owner.lock()) text->edited = true;
}

// A run's handle, once made or taken over, carries a reference that belongs to the text. Only that
// reference goes here: a run that a caller still holds lives on, and its weak owner then reads as
// null, which makes it a free run.
TextElement::~TextElement() {
  for (const TextRunPtr& run : runs) {
    if (run->handle == nullptr) continue;
    try {
      slots::PDFEditRead::ReleaseObject(run->handle);
    } catch (...) {
      // A text that goes gives back what it held; nothing to report to.
    }
  }
}

// The copied list still points at the original's runs, so each run is cloned too; otherwise an
// edit to one text would show in the other. The clones come back without an owner and are tied to
// the new text here.
ElementPtr TextElement::Clone() const {
  auto copy = std::make_shared<TextElement>(*this);
  copy->handle = nullptr;
  copy->clipHandle = nullptr;
  copy->references = 1;
  for (TextRunPtr& run : copy->runs) {
    run = std::static_pointer_cast<TextRunElement>(run->Clone());
    run->owner = copy;
  }
  return copy;
}

void TextElement::SetMatrix(const Matrix& matrix) {
  ctm = matrix;
  for (const TextRunPtr& run : runs) run->ctm = matrix;
}

namespace {

using cos::Fail;

// Called first inside cos::Run, before the element's data is touched, often with the result
// ignored. An id of 0 means the object belongs to no document and gives null, while an id that is
// no longer known fails.
cos::CosDocument* HoldDocumentOf(ASUns32 cosId) {
  if (cosId == 0) return nullptr;
  cos::CosDocument* doc = cos::FindCosDocument(cosId);
  if (doc == nullptr) Fail(kErrCosInvalidObject);
  return doc;
}

Matrix Translation(double x, double y) { return Matrix{{1, 0, 0, 1, x, y}}; }

// Maps a point as a row vector: m[0] to m[3] are the linear part, m[4] and m[5] the translation.
// With a scale of 2 and a translation of (10, 20), the point (3, 4) becomes (16, 28).
void Apply(const Matrix& m, double x, double y, double& ox, double& oy) {
  ox = m.m[0] * x + m.m[2] * y + m.m[4];
  oy = m.m[1] * x + m.m[3] * y + m.m[5];
}

// The measure of the font a state shows with (none when it names no font
// dictionary), read under the lock of the font's document.
fonts::FontMeasure MeasureIn(const GraphicState& state) {
  if (state.font == nullptr || !Has(state.font->object) || !state.font->object.isDictionary()) return {};
  // This lookup stands outside the try, so a font whose document is gone fails the call, whereas
  // damage inside the font dictionary only gives an empty measure.
  cos::CosDocument* doc = HoldDocumentOf(state.font->cosId);
  if (doc == nullptr) return {};
  try {
    return fonts::MeasureOf(*doc, state.font->object);
  } catch (const cos::CosError&) {
    return {};  // a damaged font measures as none, as readers skip it
  }
}

// Walks a text's shows from the text matrix tm: onString(show, state,
// measure, bytes, tm) for each string shown, with the matrix it starts at.
// Gives the matrix after the last glyph.
template <class OnString>
Matrix WalkShows(const TextElement& text, Matrix tm, std::map<const Resource*, fonts::FontMeasure>& measures,
                 OnString onString) {
  std::vector<PDEGlyphInfo> glyphs;
  for (const TextShow& show : text.shows) {
    // A positioned show starts at its own line matrix. Any other show carries on from where the
    // last glyph of the show before it ended, so the shows must be walked in order.
    if (show.positioned) tm = show.lineMatrix;
    const Op& op = text.ops[show.op];
    const GraphicState& state = *show.state;
    // Measures are kept by the address of the font resource, so shows that share a font read it
    // once. A state without a font uses the null key and gets the empty measure.
    auto found = measures.find(state.font.get());
    if (found == measures.end()) found = measures.emplace(state.font.get(), MeasureIn(state)).first;
    const fonts::FontMeasure& measure = found->second;
    const bool vertical = measure.loaded != nullptr && measure.loaded->wMode == 1;
    const double scale = state.horizontalScale / 100;
    auto showString = [&](const std::string& bytes) {
      // The callback runs before the glyphs move the matrix, so it sees where the string starts.
      // It is handed a reference to the live matrix and has to copy it to keep it, as ReadRuns
      // does.
      onString(show, measure, bytes, tm);
      glyphs.clear();
      // Without a loaded font no glyphs are decoded, so the string is still reported but leaves
      // the matrix where it was.
      if (measure.loaded != nullptr) measure.Decode(bytes, glyphs);
      for (const PDEGlyphInfo& glyph : glyphs) {
        // Word spacing is added only for the single-byte code 32, as PDF defines it. A two-byte
        // code with the value 32 gets character spacing alone.
        const double spacing =
            state.charSpacing + (glyph.byteLength == 1 && glyph.code == 32 ? state.wordSpacing : 0);
        // Glyph widths are in thousandths of the font size. A width of 500 at size 12 with a
        // character spacing of 1 advances by 500 / 1000 * 12 + 1 = 7, and horizontal scaling of 50
        // then makes that 3.5.
        const double advance = glyph.width / 1000.0 * state.fontSize + spacing;
        // The translation comes first and the old matrix second, so the step is taken in text
        // space and turns and scales with the text. Horizontal scaling applies only to sideways
        // movement.
        tm = (vertical ? Translation(0, advance) : Translation(advance * scale, 0)).Then(tm);
      }
    };
    // A show's array may be held in parsed form on the operation. When it is, the items are read
    // from there and the operands are not looked at.
    if (op.textArray != nullptr) {
      const TextArray& array = *op.textArray;
      for (const TextArray::Item& item : array.items) {
        if (item.string) {
          showString(std::string(array.BytesOf(item)));
        } else {
          // A number in the array moves against the writing direction, hence the minus sign. The
          // number 200 at size 10 gives a shift of -2, which pulls the next string back by 2 units
          // before horizontal scaling.
          const double shift = -item.number / 1000.0 * state.fontSize;
          tm = (vertical ? Translation(0, shift) : Translation(shift * scale, 0)).Then(tm);
        }
      }
      continue;
    }
    // Operators other than TJ have their string as the last operand, also the quote operator that
    // puts two spacing numbers before it. The operand list must not be empty here.
    QPDFObjectHandle last = op.operands.back().object;
    if (op.op == "TJ") {
      for (QPDFObjectHandle& item : op.operands[0].object.aitems()) {
        if (item.isString()) {
          showString(item.getStringValue());
        } else if (item.isNumber()) {
          const double shift = -item.getNumericValue() / 1000.0 * state.fontSize;
          tm = (vertical ? Translation(0, shift) : Translation(shift * scale, 0)).Then(tm);
        }
      }
    } else {
      showString(last.getStringValue());
    }
  }
  return tm;
}

}  // namespace

// Walks back over previous segments until one has a known end, then forward again, filling in the
// ends on the way. If C follows B and B follows A, and neither end is known, A is walked from the
// identity, B from A's end, and C starts at B's end.
Matrix StartMatrixOf(const TextElement& text) {
  if (text.previous == nullptr) return {};
  // The segments before it whose end is not known yet, nearest first; a
  // chain goes segment by segment, not by recursion.
  std::vector<const TextElement*> unknown;
  const TextElement* known = text.previous.get();
  // Stops at the nearest segment with a stored end. If the chain runs out first, known is null and
  // the walk starts from the identity.
  for (; known != nullptr && !known->endMatrix; known = known->previous.get()) unknown.push_back(known);
  Matrix tm = known != nullptr ? *known->endMatrix : Matrix{};
  std::map<const Resource*, fonts::FontMeasure> measures;
  // The list was gathered nearest first, so it is taken in reverse: each segment needs the end of
  // the one before it. The results are stored, and later calls for the same chain stop early.
  for (auto segment = unknown.rbegin(); segment != unknown.rend(); ++segment) {
    tm = WalkShows(**segment, tm, measures, [](const TextShow&, const fonts::FontMeasure&, const std::string&, const Matrix&) {});
    (*segment)->endMatrix = tm;
  }
  return tm;
}

namespace {

// The runs of a text, made from its shows on first use (inside the lock of
// its document).
void ReadRuns(const std::shared_ptr<TextElement>& text) {
  // Runs are built only once because they are what gets edited afterwards. Reading the shows a
  // second time would throw those edits away.
  if (text->runsRead) return;
  std::map<const Resource*, fonts::FontMeasure> measures;
  std::vector<TextRunPtr> runs;
  WalkShows(*text, StartMatrixOf(*text), measures,
            [&](const TextShow& show, const fonts::FontMeasure& measure, const std::string& bytes, const Matrix& tm) {
              // An empty string draws nothing and makes no run, so run indexes count only strings
              // that hold codes.
              if (bytes.empty()) return;
              auto run = std::make_shared<TextRunElement>();
              run->bytes = bytes;
              run->tm = tm;
              run->ctm = show.ctm;
              run->state = show.state;
              run->clip = text->clip;
              run->cosId = text->cosId;
              // The back reference is weak: the text owns its runs, and a strong one would form a
              // cycle that keeps both alive.
              run->owner = text;
              run->measure = measure;
              run->measured = show.state->font.get();
              runs.push_back(run);
            });
  // The runs are gathered in a local list and stored only after the whole walk. If the walk fails,
  // the text still counts as unread and can be tried again.
  text->runs = std::move(runs);
  text->runsRead = true;
}

// The glyphs of a run laid out: each one's text matrix and displacement.
struct GlyphPlace {
  Matrix tm;
  // The step to the next glyph in text space, with character and word spacing included. Only one
  // of the two is set, dx for horizontal writing and dy for vertical.
  double dx = 0, dy = 0;
  double width = 0;  // the glyph's own, without the spacing after it
  // Where the glyph's code starts within the run's bytes; TextSplitRun cuts there.
  std::size_t byteOffset = 0;
  PDEGlyphInfo info;
};

// A snapshot worked out from the run's present bytes, state and matrix. It holds copies, so later
// edits to the run don't change it and it has to be made anew to see them.
struct Layout {
  std::vector<GlyphPlace> glyphs;
  Matrix end;  // the text matrix after the run
  double ascent = 0, descent = 0;  // in text space, with the rise
  bool vertical = false;
};

// The measure of a run's font, read once for each font it is given.
const fonts::FontMeasure& MeasureOfRun(TextRunElement& run) {
  // The font is recognised by the address of its resource. A run that names a font but has no
  // loaded measure is read again on each call, so an earlier failure isn't kept.
  if (run.measured != run.state->font.get() || (run.measure.loaded == nullptr && run.state->font != nullptr)) {
    run.measure = MeasureIn(*run.state);
    run.measured = run.state->font.get();
  }
  return run.measure;
}

// How many characters a run's codes make, counted once for its codes.
std::size_t CountOf(TextRunElement& run) {
  const fonts::FontMeasure& measure = MeasureOfRun(run);
  // The count is kept together with the bytes it was made from, so replacing or cutting the run's
  // bytes is noticed here without the editing code having to reset anything.
  if (run.counted && run.countedBytes == run.bytes) return run.count;
  std::vector<PDEGlyphInfo> glyphs;
  if (measure.loaded != nullptr) {
    measure.loaded->Decode(run.bytes, glyphs);
    run.count = glyphs.size();
  } else {
    // With no loaded font each byte counts as one character, in step with the one-byte glyphs
    // LayOut makes in the same case.
    run.count = run.bytes.size();
  }
  run.countedBytes = run.bytes;
  run.counted = true;
  return run.count;
}

// Decodes the run's bytes and steps a text matrix from glyph to glyph with the same advance rule
// as WalkShows. Queries about position, box or hit testing rest on this result, so a change to the
// advance must be made in both places.
Layout LayOut(TextRunElement& run) {
  Layout layout;
  const GraphicState& state = *run.state;
  const fonts::FontMeasure& measure = MeasureOfRun(run);
  std::vector<PDEGlyphInfo> glyphs;
  if (measure.loaded != nullptr) {
    measure.Decode(run.bytes, glyphs);
  } else {
    for (unsigned char c : run.bytes) {
      PDEGlyphInfo glyph;
      glyph.code = c;
      glyph.byteLength = 1;
      glyphs.push_back(glyph);
    }
  }
  layout.vertical = measure.loaded != nullptr && measure.loaded->wMode == 1;
  const double scale = state.horizontalScale / 100;
  Matrix tm = run.tm;
  std::size_t offset = 0;
  for (const PDEGlyphInfo& glyph : glyphs) {
    GlyphPlace place;
    place.tm = tm;
    place.byteOffset = offset;
    place.info = glyph;
    // The offset moves by at least one byte per glyph, even where the decoder reports a length of
    // zero, so no two glyphs share an offset.
    offset += static_cast<std::size_t>(std::max(glyph.byteLength, 1));
    const double spacing = state.charSpacing + (glyph.byteLength == 1 && glyph.code == 32 ? state.wordSpacing : 0);
    const double advance = glyph.width / 1000.0 * state.fontSize + spacing;
    if (layout.vertical) {
      place.dy = advance;
    } else {
      place.dx = advance * scale;
      // The box uses the glyph's bare width, so spacing widens the gap between boxes and not the
      // boxes. For vertical writing width stays 0, since QuadOf takes the box from the font size
      // instead.
      place.width = glyph.width / 1000.0 * state.fontSize * scale;
    }
    tm = Translation(place.dx, place.dy).Then(tm);
    layout.glyphs.push_back(place);
  }
  layout.end = tm;
  // The height is taken from the first source that has one: the measured text ascent and descent,
  // the font's metrics, its bounding box, and finally these defaults. At size 12 with no rise the
  // defaults give 9.6 above the baseline and 2.4 below it.
  double ascent = 0.8, descent = -0.2;
  if (measure.loaded != nullptr) {
    const PDFontMetrics& m = measure.loaded->metrics;
    if (measure.loaded->textAscent != 0 || measure.loaded->textDescent != 0) {
      ascent = measure.loaded->textAscent / 1000.0;
      descent = measure.loaded->textDescent / 1000.0;
    } else if (m.ascent != 0 || m.descent != 0) {
      ascent = m.ascent / 1000.0;
      descent = m.descent / 1000.0;
    } else if (m.fontBBox[3] != m.fontBBox[1]) {
      ascent = m.fontBBox[3] / 1000.0;
      descent = m.fontBBox[1] / 1000.0;
    }
  }
  layout.ascent = ascent * state.fontSize + state.rise;
  layout.descent = descent * state.fontSize + state.rise;
  return layout;
}

// A glyph's box in page space: its quadrilateral's corners.
struct Quad {
  double x[4], y[4];
};

// Builds the box in text space at the glyph's origin and sends the four corners through the text
// matrix and the CTM. The corners stay in order round the box, also when the text is turned or
// slanted, which Inside depends on.
Quad QuadOf(const TextRunElement& run, const Layout& layout, const GlyphPlace& glyph) {
  const Matrix m = glyph.tm.Then(run.ctm);
  double x0 = 0, x1 = glyph.width, y0 = layout.descent, y1 = layout.ascent;
  if (layout.vertical) {
    // A vertical glyph stands centred on its origin, its advance downwards.
    const double half = run.state->fontSize / 2;
    x0 = -half;
    x1 = half;
    // The advance is used as the bottom edge and the origin as the top, so the box covers the
    // stretch between this glyph's origin and the next one's.
    y0 = glyph.dy;
    y1 = 0;
  }
  Quad q;
  Apply(m, x0, y0, q.x[0], q.y[0]);
  Apply(m, x1, y0, q.x[1], q.y[1]);
  Apply(m, x1, y1, q.x[2], q.y[2]);
  Apply(m, x0, y1, q.x[3], q.y[3]);
  return q;
}

// The upright rectangle round the four corners. For turned text it is larger than the
// quadrilateral itself.
Rect BoxOf(const Quad& q) {
  Rect box;
  for (int i = 0; i < 4; ++i) box.Add(q.x[i], q.y[i]);
  return box;
}

bool Inside(const Quad& q, double x, double y) {
  // Inside a convex quadrilateral: on one side of each edge.
  int sign = 0;
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    // The sign of the cross product tells which side of the edge the point is on. For the square
    // (0,0), (1,0), (1,1), (0,1) and the point (2, 0.5), the first edge gives 0.5 and the second
    // -1; the signs differ, so the point is outside.
    const double cross = (q.x[j] - q.x[i]) * (y - q.y[i]) - (q.y[j] - q.y[i]) * (x - q.x[i]);
    const int s = cross > 1e-12 ? 1 : cross < -1e-12 ? -1 : 0;
    // A point on the line of an edge, within the tolerance, takes no side there and is left to the
    // other edges. Points on the border therefore count as inside.
    if (s == 0) continue;
    if (sign == 0) sign = s;
    if (s != sign) return false;
  }
  return true;
}

// Rectangles that only touch along an edge or at a corner count as overlapping. The caller must
// pass left <= right and bottom <= top; TextRectIntersects swaps them first.
bool Overlaps(const Rect& box, double left, double bottom, double right, double top) {
  if (box.empty) return false;
  return box.left <= right && left <= box.right && box.bottom <= top && bottom <= box.top;
}

// What a selector and index name: a run, and one of its glyphs or all.
struct Target {
  TextRunPtr run;
  Layout layout;
  int glyph = -1;  // -1: the whole run
  std::size_t runIndex = 0;
};

// The low two bits of a selector choose what the index counts: 1 for runs, 2 for characters over
// the whole text. The other bits are ignored, and Find rejects the remaining two values.
bool RunSelector(ASInt32 selector) { return (selector & 3) == 1; }

// Reads the runs if need be, so callers must be inside cos::Run with the text's document held. It
// either returns a target with a run and its layout or fails; callers needn't check for an empty
// one.
Target Find(const std::shared_ptr<TextElement>& text, ASInt32 selector, ASInt32 index) {
  if ((selector & 3) != 1 && (selector & 3) != 2) Fail(kErrBadParameter);
  ReadRuns(text);
  if (index < 0) Fail(kErrCosRange);
  Target target;
  if (RunSelector(selector)) {
    if (static_cast<std::size_t>(index) >= text->runs.size()) Fail(kErrCosRange);
    target.run = text->runs[static_cast<std::size_t>(index)];
    target.runIndex = static_cast<std::size_t>(index);
    target.layout = LayOut(*target.run);
    return target;
  }
  // Takes off each run's character count until the index falls inside a run. With runs of 3 and 2
  // characters, index 4 leaves 1 after the first run and names the second character of the second
  // run.
  std::size_t left = static_cast<std::size_t>(index);
  for (std::size_t i = 0; i < text->runs.size(); ++i) {
    const std::size_t count = CountOf(*text->runs[i]);
    if (left < count) {
      target.run = text->runs[i];
      target.runIndex = i;
      target.layout = LayOut(*target.run);
      // The count and the layout come from separate decoding calls, so the index is checked
      // against the layout's own glyphs before it is used to reach into them.
      if (left >= target.layout.glyphs.size()) Fail(kErrCosRange);
      target.glyph = static_cast<int>(left);
      return target;
    }
    left -= count;
  }
  Fail(kErrCosRange);
}

// Gives one glyph for a character target and all of them for a run, so callers can loop the same
// way over both. The pointers lead into the target's layout and are good only while that target
// lives.
std::vector<const GlyphPlace*> GlyphsOf(const Target& target) {
  std::vector<const GlyphPlace*> out;
  if (target.glyph >= 0) {
    out.push_back(&target.layout.glyphs[static_cast<std::size_t>(target.glyph)]);
  } else {
    for (const GlyphPlace& glyph : target.layout.glyphs) out.push_back(&glyph);
  }
  return out;
}

// An empty run has no glyphs, so its box stays empty; TextGetBBox then leaves the caller's
// rectangle alone.
Rect BoxOfTarget(const Target& target) {
  Rect box;
  for (const GlyphPlace* glyph : GlyphsOf(target)) box.Unite(BoxOf(QuadOf(*target.run, target.layout, *glyph)));
  return box;
}

std::shared_ptr<TextElement> TextOf(PDEElement handle) { return FindAs<TextElement>(handle); }
std::shared_ptr<TextRunElement> RunOf(PDEElement handle) { return FindAs<TextRunElement>(handle); }

// The content font of a run, lent by the run (made on first use, outside
// the locks, as content fonts are).
PDEFont FontOfRun(const TextRunPtr& run) {
  // Carries the outcome of the first locked step: a handle the run already has, a dictionary to
  // make a font from, or none. The font is then made with the lock released, which is why the work
  // is split in two.
  struct Found {
    PDEFont handle = nullptr;
    CosObj dict{};
    bool none = false;
  };
  Found found = cos::Run([&] {
    HoldDocumentOf(run->cosId);
    Found f;
    if (run->fontHandle != nullptr) {
      f.handle = run->fontHandle;
      return f;
    }
    const ResourcePtr& font = run->state->font;
    if (font == nullptr || !Has(font->object) || !font->object.isDictionary()) {
      f.none = true;
      return f;
    }
    cos::CosDocument* doc = HoldDocumentOf(font->cosId);
    if (doc == nullptr) {
      f.none = true;
      return f;
    }
    f.dict = doc->Intern(font->object);
    return f;
  });
  if (found.handle != nullptr || found.none) return found.handle;
  const PDEFont made = fonts::ContentFontOf(found.dict);
  const PDEFont extra = cos::Run([&]() -> PDEFont {
    HoldDocumentOf(run->cosId);
    // Another caller may have given the run a font while the lock was released. The run keeps that
    // one, and the font just made is passed out as surplus to be released after the lock.
    if (run->fontHandle != nullptr) return made;
    run->fontHandle = made;  // the run's reference
    return nullptr;
  });
  if (extra != nullptr) slots::PDFEditRead::ReleaseObject(extra);
  return run->fontHandle;
}

// A font resource for a content font: its dictionary in its document.
ResourcePtr ResourceOfFont(PDEFont font) {
  std::shared_ptr<fonts::ContentFont> content = fonts::FindContentFont(font);
  return cos::Run([&] {
    cos::Resolved resolved = cos::Resolve(content->dict);
    if (resolved.IsNull() || !resolved.entry->object.isDictionary()) Fail(kErrBadFont);
    return std::make_shared<const Resource>(
        Resource{"/Font", "/F", resolved.entry->object, resolved.doc->Id(), QPDFObjGen()});
  });
}

// The text state a record gives: the fields whose bits are on, PDF's
// defaults for the others (a font size of 1).
void ApplyTextState(GraphicState& state, const TextStateRecord& record) {
  auto d = [](ASFixed v) { return slots::OrbiSupport::FixedToDouble(v); };
  const ASUns32 flags = record.setFlags;
  state.charSpacing = (flags & kTextStateCharSpacing) ? d(record.charSpacing) : 0;
  state.wordSpacing = (flags & kTextStateWordSpacing) ? d(record.wordSpacing) : 0;
  state.renderMode = (flags & kTextStateRenderMode) ? record.renderMode : 0;
  state.fontSize = (flags & kTextStateFontSize) ? d(record.fontSize) : 1;
  state.horizontalScale = (flags & kTextStateHScale) ? d(record.hScale) : 100;
  state.rise = (flags & kTextStateTextRise) ? d(record.textRise) : 0;
  state.set |= kSetTextState;
}

// The size must match exactly, not just be large enough. Records are checked before cos::Run is
// entered, hence Raise here where code inside it uses Fail.
void CheckRecord(const void* record, ASInt32 size, std::size_t wanted) {
  if (record == nullptr || size != static_cast<ASInt32>(wanted)) Raise(kErrBadParameter);
}

// Makes a free run with the font, text state and matrix given but no codes; callers fill in the
// bytes. The handle passed out carries the caller's reference, and the run holds a separate
// reference on the font.
TextRunPtr NewRun(PDEFont font, const GraphicStateRecord* gstate, ASInt32 gstateSize, const TextStateRecord* tstate,
                  ASInt32 tstateSize, const FixedMatrix* matrix, PDEElement* handleOut) {
  CheckRecord(gstate, gstateSize, sizeof(GraphicStateRecord));
  CheckRecord(tstate, tstateSize, sizeof(TextStateRecord));
  if (matrix == nullptr || font == nullptr) Raise(kErrBadParameter);
  ResourcePtr resource = ResourceOfFont(font);
  auto run = std::make_shared<TextRunElement>();
  GraphicState state;
  ApplyTextState(state, *tstate);
  state.font = resource;
  state.fontSet = true;
  run->state = std::make_shared<const GraphicState>(std::move(state));
  run->tm = FromFixed(*matrix);
  // The measure is stored with the address of its resource, so MeasureOfRun finds it current and
  // needn't read the font from its dictionary.
  run->measure = fonts::MeasureOf(font);
  run->measured = resource.get();
  slots::PDFEditRead::AcquireObject(font);
  run->fontHandle = font;  // the run's reference
  *handleOut = AddObject(run);  // the caller's reference
  run->handle = *handleOut;
  // The graphics state is applied through the element's handle, so the run has to be registered
  // first. If that fails, releasing the handle undoes the registration and the caller gets no run.
  try {
    slots::PDFEditWrite::ElementSetGState(*handleOut, gstate, gstateSize);
  } catch (...) {
    slots::PDFEditRead::ReleaseObject(*handleOut);
    throw;
  }
  return run;
}

}  // namespace

void ReadTextRuns(const std::shared_ptr<TextElement>& text) { ReadRuns(text); }

// The view of a layout for other areas: the spacing and advance stay behind, and each glyph
// carries its page-space corners in the order QuadOf makes them. The caller must hold the lock of
// the text's document.
std::vector<RunGlyph> GlyphsOfRun(TextRunElement& run) {
  const Layout layout = LayOut(run);
  std::vector<RunGlyph> out;
  out.reserve(layout.glyphs.size());
  for (const GlyphPlace& place : layout.glyphs) {
    RunGlyph glyph;
    glyph.tm = place.tm;
    glyph.byteOffset = place.byteOffset;
    glyph.byteLength = static_cast<std::size_t>(std::max(place.info.byteLength, 1));
    const Quad q = QuadOf(run, layout, place);
    for (int i = 0; i < 4; ++i) {
      glyph.x[i] = q.x[i];
      glyph.y[i] = q.y[i];
    }
    out.push_back(glyph);
  }
  return out;
}

}  // namespace kestrel::engine::content

namespace kestrel::engine::slots::PDFEditRead {

using namespace content;

ASInt32 TextGetNumRuns(PDEElement handle) {
  std::shared_ptr<TextElement> text = TextOf(handle);
  return cos::Run([&] {
    HoldDocumentOf(text->cosId);
    ReadRuns(text);
    return static_cast<ASInt32>(text->runs.size());
  });
}

ASInt32 TextGetNumChars(PDEElement handle) {
  std::shared_ptr<TextElement> text = TextOf(handle);
  return cos::Run([&] {
    HoldDocumentOf(text->cosId);
    ReadRuns(text);
    std::size_t count = 0;
    // Adds up CountOf, the same count Find steps through, so the character indexes accepted by a
    // character selector run from 0 to one less than this sum.
    for (const TextRunPtr& run : text->runs) count += CountOf(*run);
    return static_cast<ASInt32>(std::min<std::size_t>(count, INT32_MAX));
  });
}

PDEElement TextGetRun(PDEElement handle, ASInt32 index) {
  std::shared_ptr<TextElement> text = TextOf(handle);
  return cos::Run([&] {
    HoldDocumentOf(text->cosId);
    ReadRuns(text);
    if (index < 0 || static_cast<std::size_t>(index) >= text->runs.size()) Fail(kErrCosRange);
    const TextRunPtr& run = text->runs[static_cast<std::size_t>(index)];
    // The handle is made on first request and kept, so asking twice gives the same one. It is
    // lent: its reference belongs to the text and goes when the run is removed or the text ends.
    if (run->handle == nullptr) run->handle = AddObject(run);  // the text's reference
    return run->handle;
  });
}

ASInt32 TextGetRunForChar(PDEElement handle, ASInt32 index) {
  std::shared_ptr<TextElement> text = TextOf(handle);
  return cos::Run([&] {
    HoldDocumentOf(text->cosId);
    return static_cast<ASInt32>(Find(text, 2, index).runIndex);
  });
}

// Adds up the displacements of the glyphs named, spacing included, and turns the sum into page
// space. For a run this is the way from its first origin to the point after its last glyph.
void TextGetAdvance(PDEElement handle, ASInt32 selector, ASInt32 index, FixedPoint* advance) {
  if (advance == nullptr) Raise(kErrBadParameter);
  std::shared_ptr<TextElement> text = TextOf(handle);
  const auto [dx, dy] = cos::Run([&] {
    HoldDocumentOf(text->cosId);
    Target target = Find(text, selector, index);
    double x = 0, y = 0;
    for (const GlyphPlace* glyph : GlyphsOf(target)) {
      x += glyph->dx;
      y += glyph->dy;
    }
    // The displacement through the run's matrix, without its translation.
    const Matrix m = target.run->tm.Then(target.run->ctm);
    return std::make_pair(m.m[0] * x + m.m[2] * y, m.m[1] * x + m.m[3] * y);
  });
  advance->h = OrbiSupport::DoubleToFixed(dx);
  advance->v = OrbiSupport::DoubleToFixed(dy);
}

// Stops at the text matrix, without the CTM; TextGetMatrix goes on to page space. For a character
// it is the matrix at that glyph's origin, for a run the matrix the run starts with.
void TextGetTextMatrix(PDEElement handle, ASInt32 selector, ASInt32 index, FixedMatrix* matrix) {
  if (matrix == nullptr) Raise(kErrBadParameter);
  std::shared_ptr<TextElement> text = TextOf(handle);
  const Matrix m = cos::Run([&] {
    HoldDocumentOf(text->cosId);
    Target target = Find(text, selector, index);
    return target.glyph >= 0 ? target.layout.glyphs[static_cast<std::size_t>(target.glyph)].tm : target.run->tm;
  });
  *matrix = ToFixed(m);
}

void TextGetMatrix(PDEElement handle, ASInt32 selector, ASInt32 index, FixedMatrix* matrix) {
  if (matrix == nullptr) Raise(kErrBadParameter);
  std::shared_ptr<TextElement> text = TextOf(handle);
  const Matrix m = cos::Run([&] {
    HoldDocumentOf(text->cosId);
    Target target = Find(text, selector, index);
    const Matrix tm =
        target.glyph >= 0 ? target.layout.glyphs[static_cast<std::size_t>(target.glyph)].tm : target.run->tm;
    return tm.Then(target.run->ctm);
  });
  *matrix = ToFixed(m);
}

void TextGetBBox(PDEElement handle, ASInt32 selector, ASInt32 index, FixedRect* box) {
  if (box == nullptr) Raise(kErrBadParameter);
  std::shared_ptr<TextElement> text = TextOf(handle);
  const Rect rect = cos::Run([&] {
    HoldDocumentOf(text->cosId);
    return BoxOfTarget(Find(text, selector, index));
  });
  // With no box to report the caller's rectangle is left as it was, so a caller who wants to
  // notice this has to set it beforehand.
  if (rect.empty) return;
  box->left = OrbiSupport::DoubleToFixed(rect.left);
  box->bottom = OrbiSupport::DoubleToFixed(rect.bottom);
  box->right = OrbiSupport::DoubleToFixed(rect.right);
  box->top = OrbiSupport::DoubleToFixed(rect.top);
}

PDEFont TextGetFont(PDEElement handle, ASInt32 selector, ASInt32 index) {
  std::shared_ptr<TextElement> text = TextOf(handle);
  TextRunPtr run = cos::Run([&] {
    HoldDocumentOf(text->cosId);
    return Find(text, selector, index).run;
  });
  // The run is found under the lock, but FontOfRun is called after it is released because it takes
  // the lock itself and makes fonts outside it. The handle returned is the run's and not a new
  // reference.
  return FontOfRun(run);
}

ASBool TextIsPointInside(PDEElement handle, ASInt32 selector, ASInt32 index, ASFixed x, ASFixed y) {
  std::shared_ptr<TextElement> text = TextOf(handle);
  const double px = OrbiSupport::FixedToDouble(x), py = OrbiSupport::FixedToDouble(y);
  return cos::Run([&] {
    HoldDocumentOf(text->cosId);
    Target target = Find(text, selector, index);
    for (const GlyphPlace* glyph : GlyphsOf(target)) {
      // Tests the turned or slanted box of each glyph, not the upright rectangle round it. A point
      // in the gap that spacing leaves between two glyphs is therefore outside.
      if (Inside(QuadOf(*target.run, target.layout, *glyph), px, py)) return ASBool{1};
    }
    return ASBool{0};
  });
}

ASBool TextRectIntersects(PDEElement handle, ASInt32 selector, ASInt32 index, ASFixed left, ASFixed top,
                          ASFixed right, ASFixed bottom) {
  std::shared_ptr<TextElement> text = TextOf(handle);
  double l = OrbiSupport::FixedToDouble(left), r = OrbiSupport::FixedToDouble(right);
  double b = OrbiSupport::FixedToDouble(bottom), t = OrbiSupport::FixedToDouble(top);
  // The sides may come in either order; Overlaps needs them sorted.
  if (l > r) std::swap(l, r);
  if (b > t) std::swap(b, t);
  return cos::Run([&] {
    HoldDocumentOf(text->cosId);
    Target target = Find(text, selector, index);
    for (const GlyphPlace* glyph : GlyphsOf(target)) {
      // Compares upright boxes, which is coarser than TextIsPointInside: a rectangle near the
      // corner of turned text can count as meeting it without touching the glyph's own box.
      if (Overlaps(BoxOf(QuadOf(*target.run, target.layout, *glyph)), l, b, r, t)) return ASBool{1};
    }
    return ASBool{0};
  });
}

PDEFont TextRunGetFont(PDEElement handle) { return FontOfRun(RunOf(handle)); }

ASInt32 TextRunGetTextLength(PDEElement handle) {
  TextRunPtr run = RunOf(handle);
  return cos::Run([&] {
    HoldDocumentOf(run->cosId);
    return static_cast<ASInt32>(std::min<std::size_t>(run->bytes.size(), INT32_MAX));
  });
}

ASInt32 TextRunGetText(PDEElement handle, char* buffer, ASInt32 length) {
  TextRunPtr run = RunOf(handle);
  if (length < 0 || (buffer == nullptr && length > 0)) Raise(kErrBadParameter);
  return cos::Run([&] {
    HoldDocumentOf(run->cosId);
    // Copies as many bytes as fit and returns how many, without a closing zero. The bytes are
    // codes in the run's font and may contain zeros, so callers need the returned length.
    const std::size_t n = std::min(run->bytes.size(), static_cast<std::size_t>(length));
    if (n > 0) std::memcpy(buffer, run->bytes.data(), n);
    return static_cast<ASInt32>(n);
  });
}

void TextRunGetGState(PDEElement handle, GraphicStateRecord* record, ASInt32 size) {
  RunOf(handle);
  ElementGetGState(handle, record, size);
}

void TextRunGetTextState(PDEElement handle, TextStateRecord* record, ASInt32 size) {
  CheckRecord(record, size, sizeof(TextStateRecord));
  TextRunPtr run = RunOf(handle);
  // Only the shared pointer is taken under the lock. The state behind it is constant and edits
  // such as TextRunSetFont put a new one in its place, so it can be read afterwards.
  const StatePtr state = cos::Run([&] {
    HoldDocumentOf(run->cosId);
    return run->state;
  });
  TextStateRecord out;
  out.setFlags = kTextStateAll;
  out.charSpacing = OrbiSupport::DoubleToFixed(state->charSpacing);
  out.wordSpacing = OrbiSupport::DoubleToFixed(state->wordSpacing);
  out.renderMode = state->renderMode;
  out.fontSize = OrbiSupport::DoubleToFixed(state->fontSize);
  out.hScale = OrbiSupport::DoubleToFixed(state->horizontalScale);
  out.textRise = OrbiSupport::DoubleToFixed(state->rise);
  *record = out;
}

void TextRunGetMatrix(PDEElement handle, ASInt32, FixedMatrix* matrix) {
  if (matrix == nullptr) Raise(kErrBadParameter);
  TextRunPtr run = RunOf(handle);
  *matrix = ToFixed(cos::Run([&] {
    HoldDocumentOf(run->cosId);
    return run->GetMatrix();
  }));
}

// The width is a plain sum in thousandths of the font size, with no size, spacing or scaling
// applied. Glyphs of 500 and 250 give 750.
ASInt32 FontGetStringWidth(PDEFont font, const char* bytes, ASInt32 length) {
  if (length < 0 || (bytes == nullptr && length > 0)) Raise(kErrBadParameter);
  fonts::FontMeasure measure = fonts::MeasureOf(font);
  std::vector<PDEGlyphInfo> glyphs;
  cos::Run([&] { measure.Decode(std::string_view(bytes == nullptr ? "" : bytes, static_cast<std::size_t>(length)), glyphs); });
  double width = 0;
  for (const PDEGlyphInfo& glyph : glyphs) width += glyph.width;
  // The clamp keeps the sum within what a 32-bit integer can hold before it is rounded and
  // converted.
  return static_cast<ASInt32>(std::lround(std::clamp(width, -2e9, 2e9)));
}

}  // namespace kestrel::engine::slots::PDFEditRead

namespace kestrel::engine::slots::PDFEditWrite {

using namespace content;

PDEElement TextCreate() {
  auto text = std::make_shared<TextElement>();
  // A new text has no shows to make runs from, so its empty list already counts as read and
  // ReadRuns leaves it alone.
  text->runsRead = true;
  text->edited = true;
  text->after = text->state;
  text->handle = AddObject(text);  // the caller's reference
  return text->handle;
}

// Places a run after the one at the given position, without moving it on the page. A free run goes
// in itself, so its handle still leads to it; a run that is in a text is copied, and its handle
// goes on naming the original.
void TextInsertRun(PDEElement handle, ASInt32 position, PDEElement runHandle) {
  std::shared_ptr<TextElement> text = TextOf(handle);
  TextRunPtr run = RunOf(runHandle);
  bool acquired = false;
  cos::Run([&] {
    HoldDocumentOf(text->cosId);
    ReadRuns(text);
    if (position < -1 || static_cast<std::int64_t>(position) > static_cast<std::int64_t>(text->runs.size())) {
      Fail(kErrCosRange);
    }
    // Position -1 puts the run first. In a text of 3 runs, position 2 gives place 3, the end, and
    // position 3 is accepted too and is brought back to the same place.
    const std::size_t at = std::min(static_cast<std::size_t>(position + 1), text->runs.size());
    // A run of a text goes in as a copy; a free one itself, with the
    // text's reference on its handle.
    TextRunPtr placed = run;
    if (run->owner.lock() != nullptr) {
      placed = std::static_pointer_cast<TextRunElement>(run->Clone());
    } else {
      acquired = true;
    }
    // The run keeps where it is drawn: its matrix goes under the text's CTM.
    const Matrix placement = placed->GetMatrix();
    placed->ctm = text->ctm;
    placed->chain = nullptr;
    placed->SetMatrix(placement);
    placed->owner = text;
    // A run made on its own belongs to no document; it takes on the text's, so that later calls
    // hold the right one.
    if (placed->cosId == 0) placed->cosId = text->cosId;
    text->runs.insert(text->runs.begin() + static_cast<std::ptrdiff_t>(at), placed);
    text->edited = true;
  });
  // The text's reference is taken once the locked step has succeeded, so a failed insertion leaves
  // the count alone. A copy has no handle yet and gets one from TextGetRun.
  if (acquired) PDFEditRead::AcquireObject(runHandle);
}

void TextRemoveRuns(PDEElement handle, ASInt32 index, ASInt32 count) {
  std::shared_ptr<TextElement> text = TextOf(handle);
  std::vector<TextRunPtr> removed = cos::Run([&] {
    HoldDocumentOf(text->cosId);
    ReadRuns(text);
    const auto size = static_cast<std::int64_t>(text->runs.size());
    // The sum is made in 64 bits, since index and count together could overflow 32. A count of 0
    // is allowed and leaves the text unedited.
    if (index < 0 || count < 0 || std::int64_t{index} + count > size) Fail(kErrCosRange);
    auto first = text->runs.begin() + index;
    std::vector<TextRunPtr> taken(first, first + count);
    text->runs.erase(first, first + count);
    // Without an owner the run is free again: a caller who still holds it can put it into a text
    // as itself instead of as a copy.
    for (const TextRunPtr& run : taken) run->owner.reset();
    if (count > 0) text->edited = true;
    return taken;
  });
  // The text's references are given back outside the lock. The local list keeps the runs alive
  // until then, and those without a handle end with it.
  for (const TextRunPtr& run : removed) {
    if (run->handle != nullptr) PDFEditRead::ReleaseObject(run->handle);
  }
}

// Cuts the run before the given character, counted over the whole text. The tail gets the matrix
// its first glyph already had, so nothing moves. A run of five two-byte codes cut at its character
// 2 keeps 4 bytes and gives the tail 6.
void TextSplitRun(PDEElement handle, ASInt32 charIndex) {
  std::shared_ptr<TextElement> text = TextOf(handle);
  cos::Run([&] {
    HoldDocumentOf(text->cosId);
    Target target = Find(text, 2, charIndex);
    if (target.glyph <= 0) return;  // a run's first character: nothing to split
    const GlyphPlace& glyph = target.layout.glyphs[static_cast<std::size_t>(target.glyph)];
    // The clone is made while the run still has its full bytes, since the tail is taken from them.
    // It shares the constant graphics state and gets its own font reference.
    auto tail = std::static_pointer_cast<TextRunElement>(target.run->Clone());
    tail->bytes = target.run->bytes.substr(glyph.byteOffset);
    tail->tm = glyph.tm;
    tail->owner = text;
    target.run->bytes.resize(glyph.byteOffset);
    text->runs.insert(text->runs.begin() + static_cast<std::ptrdiff_t>(target.runIndex + 1), tail);
    text->edited = true;
  });
}

void TextSetRunMatrix(PDEElement handle, ASInt32 index, const FixedMatrix* matrix) {
  if (matrix == nullptr) Raise(kErrBadParameter);
  std::shared_ptr<TextElement> text = TextOf(handle);
  cos::Run([&] {
    HoldDocumentOf(text->cosId);
    ReadRuns(text);
    if (index < 0 || static_cast<std::size_t>(index) >= text->runs.size()) Fail(kErrCosRange);
    // Sets the complete placement, from which the run works out its text matrix.
    // TextSetRunTextMatrix stores the text matrix directly, so there the CTM still applies on top.
    text->runs[static_cast<std::size_t>(index)]->SetMatrix(FromFixed(*matrix));
    text->edited = true;
  });
}

void TextSetRunTextMatrix(PDEElement handle, ASInt32 index, const FixedMatrix* matrix) {
  if (matrix == nullptr) Raise(kErrBadParameter);
  std::shared_ptr<TextElement> text = TextOf(handle);
  cos::Run([&] {
    HoldDocumentOf(text->cosId);
    ReadRuns(text);
    if (index < 0 || static_cast<std::size_t>(index) >= text->runs.size()) Fail(kErrCosRange);
    text->runs[static_cast<std::size_t>(index)]->tm = FromFixed(*matrix);
    text->edited = true;
  });
}

void TextRunSetFont(PDEElement handle, PDEFont font) {
  TextRunPtr run = RunOf(handle);
  if (font == nullptr) Raise(kErrBadParameter);
  ResourcePtr resource = ResourceOfFont(font);
  fonts::FontMeasure measure = fonts::MeasureOf(font);
  // The new reference is taken before the old one is given back, so setting the font the run
  // already has can't let it drop to zero in between.
  PDFEditRead::AcquireObject(font);
  const PDEFont old = cos::Run([&] {
    HoldDocumentOf(run->cosId);
    // Runs made from one show share a state, so the change goes into a copy. Altering the shared
    // one would change the font of the other runs too.
    GraphicState state = *run->state;
    state.font = resource;
    state.fontSet = true;
    state.set |= kSetTextState;
    run->state = std::make_shared<const GraphicState>(std::move(state));
    run->measure = measure;
    run->measured = resource.get();
    const PDEFont held = run->fontHandle;
    run->fontHandle = font;  // the run's reference
    run->Changed();
    return held;
  });
  // The old font is released after the lock, as releasing may end an object.
  if (old != nullptr) PDFEditRead::ReleaseObject(old);
}

// Takes codes in the run's own font, not Unicode; TextRunCreate does the encoding from text. A
// length of 0 empties the run but leaves it in its text.
void TextRunSetText(PDEElement handle, const char* bytes, ASInt32 length) {
  TextRunPtr run = RunOf(handle);
  if (length < 0 || (bytes == nullptr && length > 0)) Raise(kErrBadParameter);
  cos::Run([&] {
    HoldDocumentOf(run->cosId);
    run->bytes.assign(bytes == nullptr ? "" : bytes, static_cast<std::size_t>(length));
    run->Changed();
  });
}

void TextRunSetGState(PDEElement handle, const GraphicStateRecord* record, ASInt32 size) {
  RunOf(handle);
  ElementSetGState(handle, record, size);
}

void TextRunSetMatrix(PDEElement handle, const FixedMatrix* matrix) {
  if (matrix == nullptr) Raise(kErrBadParameter);
  TextRunPtr run = RunOf(handle);
  cos::Run([&] {
    HoldDocumentOf(run->cosId);
    run->SetMatrix(FromFixed(*matrix));
    run->Changed();
  });
}

void TextAddGlyphs(PDEElement handle, ASInt32, ASInt32 position, const GlyphRunRecord* glyphs, PDEFont font,
                   const GraphicStateRecord* gstate, ASInt32 gstateSize, const TextStateRecord* tstate,
                   ASInt32 tstateSize, const FixedMatrix* matrix, void*) {
  std::shared_ptr<TextElement> text = TextOf(handle);
  if (glyphs == nullptr || glyphs->count < 0 || (glyphs->count > 0 && glyphs->glyphs == nullptr)) {
    Raise(kErrBadParameter);
  }
  std::shared_ptr<fonts::ContentFont> content = fonts::FindContentFont(font);
  // The glyph numbers are written straight out as codes, which only holds for a composite font
  // whose character map leaves codes unchanged. The name is tested by its beginning, so both the
  // horizontal and the vertical identity map pass.
  if (!content->font->composite || content->font->cmap == nullptr || content->font->cmap->Name().rfind("Identity", 0) != 0) {
    Raise(kErrFontEncoding);
  }
  fonts::FontMeasure measure = fonts::MeasureOf(font);
  std::string codes;
  codes.reserve(static_cast<std::size_t>(glyphs->count) * 2);
  for (ASInt32 i = 0; i < glyphs->count; ++i) {
    // Each glyph becomes two bytes, high byte first: glyph 0x0123 is written as 01 23. Only the
    // low 16 bits are kept.
    const ASUns32 glyph = glyphs->glyphs[i].glyph & 0xFFFF;
    codes += static_cast<char>(glyph >> 8);
    codes += static_cast<char>(glyph & 0xFF);
    // A font that has a maker is told of each glyph used and the character it stands for. A
    // Unicode value of 0 means none is known, and the glyph is reported with an empty string.
    if (measure.maker != nullptr) {
      std::u32string unicode;
      if (glyphs->unicode != nullptr && glyphs->unicode[i] != 0) unicode += static_cast<char32_t>(glyphs->unicode[i]);
      measure.maker->UseGlyph(glyph, std::move(unicode));
    }
  }
  PDEElement runHandle = nullptr;
  TextRunPtr run = NewRun(font, gstate, gstateSize, tstate, tstateSize, matrix, &runHandle);
  // The codes are set before the run goes into the text, while no text can reach it yet.
  run->bytes = std::move(codes);
  try {
    // The run is free, so the insertion takes it as it is and adds the text's reference. The one
    // from NewRun is given back on both paths, which on failure ends the run.
    TextInsertRun(handle, position, runHandle);
  } catch (...) {
    PDFEditRead::ReleaseObject(runHandle);
    throw;
  }
  PDFEditRead::ReleaseObject(runHandle);  // the text holds it now
}

}  // namespace kestrel::engine::slots::PDFEditWrite

namespace kestrel::engine::slots::QMExtras {

using namespace content;

ASBool FontShowsText(PDEFont font, ASText text, void*) { return FontTextRepresentable(font, text, nullptr); }

PDEElement TextRunCreate(ASText text, PDEFont font, const GraphicStateRecord* gstate, ASInt32 gstateSize,
                         const TextStateRecord* tstate, ASInt32 tstateSize, const FixedMatrix* matrix) {
  if (text == nullptr) Raise(kErrBadParameter);
  std::shared_ptr<fonts::ContentFont> content = fonts::FindContentFont(font);
  const std::u16string units = TextObjectUnits(text);
  fonts::FontMeasure measure = fonts::MeasureOf(font);
  std::string codes;
  // There are two ways to encode. A font with a maker goes through FontEncodeText, called once
  // without a buffer for the length and again to fill it; a loaded font is looked up with
  // EncodeInLoaded.
  if (measure.maker != nullptr) {
    const ASInt32 length = PDFEditWrite::FontEncodeText(font, text, nullptr, 0);
    // A length below zero is treated as zero and leaves the run without codes.
    codes.resize(static_cast<std::size_t>(std::max(length, 0)));
    if (length > 0) PDFEditWrite::FontEncodeText(font, text, codes.data(), length);
  } else {
    codes = fonts::EncodeInLoaded(*content->font.Get(), units);
  }
  PDEElement handle = nullptr;
  TextRunPtr run = NewRun(font, gstate, gstateSize, tstate, tstateSize, matrix, &handle);
  run->bytes = std::move(codes);
  // The run is free and the handle carries the caller's reference, to be released by the caller
  // also after TextInsertRun, which takes its own.
  return handle;
}

// Decodes the run's codes through its font and joins the Unicode units of the glyphs. A run
// without a usable font gives an empty text, not an error.
void TextRunGetUnicode(PDEElement handle, ASText text) {
  if (text == nullptr) Raise(kErrBadParameter);
  TextRunPtr run = RunOf(handle);
  // Asked for before the lock is taken, since FontOfRun locks for itself. The bytes are then
  // copied out, so decoding doesn't depend on the run staying as it is.
  const PDEFont font = FontOfRun(run);
  std::string bytes = cos::Run([&] {
    HoldDocumentOf(run->cosId);
    return run->bytes;
  });
  std::u16string units;
  if (font != nullptr) {
    fonts::FontMeasure measure = fonts::MeasureOf(font);
    std::vector<PDEGlyphInfo> glyphs;
    cos::Run([&] { measure.Decode(bytes, glyphs); });
    for (const PDEGlyphInfo& glyph : glyphs) {
      // The reported length is held between 0 and 8, so a glyph adds at most eight units and a
      // negative length adds none.
      units.append(glyph.unicode, glyph.unicode + std::clamp(glyph.unicodeLength, 0, 8));
    }
  }
  const ASText made = NewTextObject(std::move(units));
  // The result is copied into the caller's text object; the temporary one belongs to this function
  // and is destroyed right after.
  ASExtra::TextCopy(text, made);
  ASExtra::DestroyText(made);
}

}  // namespace kestrel::engine::slots::QMExtras
