/*
 * Builds, reads and rewrites one engine path, whose handle sits in the element's implementation
 * object. Segments are either appended one at a time through AddSegment or replaced as a whole by
 * SetSegments, and GetSegments decodes the same word stream back into segment objects. Numbers are
 * doubles on the caller's side and fixed-point words on the engine's. The methods are const
 * because the wrapper stays the same, yet many of them change the engine path.
 */
#include "model/content/Path.h"

#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/color/ColorSpace.h"
#include "model/content/GraphicState.h"

namespace kestrel {

namespace {

// Gives the base constructor an implementation object with no engine element yet; the CPath
// constructor fills that in.
CElementImpl* MakePlainImpl(const Container& parent) { return new CElementImpl(parent); }

}  // namespace

// The temporary state outlives the delegated constructor, which copies its record.
CPath::CPath() : CPath(CGraphicState()) {}

CPath::CPath(const CGraphicState& state) : CElement(CLibrary::GetCurrentLibrary(), &MakePlainImpl) {
  // The creation's reference is the path's own.
  Impl()->element = binding::PDFEditWrite::PathCreate();
  // Must follow PathCreate, since the setter writes to the element just stored.
  SetGraphicState(&state);
}

CPath::CPath(const Container& parent, PDEObject path) : CElement(parent, path) {}

// The engine call takes six operands whatever the segment, so unused slots stay zero. The list
// must hold at most six values, the size of the array; a full curve uses all of them.
void CPath::AddSegment(ASInt32 code, std::initializer_list<double> values) const {
  ASFixed fixed[6] = {0, 0, 0, 0, 0, 0};
  std::size_t i = 0;
  // ASFixed is 16.16 fixed point: 1.5 becomes 98304, and magnitudes from about 32768 up do not
  // fit.
  for (double value : values) fixed[i++] = binding::OrbiSupport::DoubleToFixed(value);
  binding::PDFEditWrite::PathAddSegment(Impl()->element, code, fixed[0], fixed[1], fixed[2], fixed[3], fixed[4],
                                       fixed[5]);
}

void CPath::MoveTo(double x, double y) const { AddSegment(kPathMoveTo, {x, y}); }

void CPath::AddLine(double x, double y) const { AddSegment(kPathLineTo, {x, y}); }

void CPath::AddCurve(double x1, double y1, double x2, double y2, double x3, double y3) const {
  AddSegment(kPathCurveTo, {x1, y1, x2, y2, x3, y3});
}

// The first control point is the path's current point, so it is not passed.
void CPath::AddCurveV(double x2, double y2, double x3, double y3) const { AddSegment(kPathCurveToV, {x2, y2, x3, y3}); }

// The second control point coincides with the end point x3, y3, so it is not passed.
void CPath::AddCurveY(double x1, double y1, double x3, double y3) const { AddSegment(kPathCurveToY, {x1, y1, x3, y3}); }

void CPath::AddRect(double x, double y, double width, double height) const {
  AddSegment(kPathRect, {x, y, width, height});
}

void CPath::ClosePath() const { AddSegment(kPathClosePath, {}); }

SegmentPtrVectorType CPath::GetSegments() const {
  const PDEObject path = Impl()->element;
  // With no buffer this call only reports the size in bytes; the second call below fetches the
  // data.
  const ASInt32 bytes = binding::PDFEditRead::PathGetData(path, nullptr, 0);
  if (bytes < 0) throw std::runtime_error("Insufficient path data");
  std::vector<ASInt32> words(static_cast<std::size_t>(bytes) / sizeof(ASInt32));
  // An empty path skips the second call and yields an empty list, which SetSegments would refuse.
  if (!words.empty()) {
    binding::PDFEditRead::PathGetData(path, words.data(), static_cast<ASInt32>(words.size() * sizeof(ASInt32)));
  }
  auto value = [](ASInt32 word) { return binding::OrbiSupport::FixedToDouble(word); };
  SegmentPtrVectorType segments;
  // Each record is an operator word followed by its operands. A move, a line and a close take 3 +
  // 3 + 1 = 7 words, with at standing at 0, 3 and 6.
  for (std::size_t at = 0; at < words.size();) {
    const auto code = static_cast<std::uint32_t>(words[at]);
    // The unsigned cast lets one comparison refuse negative codes too: -1 becomes 4294967295. It
    // must come before code indexes kPathValues.
    if (code > static_cast<std::uint32_t>(kPathClosePath)) throw std::runtime_error("Unknown path operator");
    // Checked before the operands are read: a curve operator with four words left needs six and
    // throws. The subtraction cannot wrap, as at is below the size.
    if (words.size() - at - 1 < static_cast<std::size_t>(kPathValues[code])) {
      throw std::runtime_error("Insufficient path data");
    }
    const ASInt32* v = words.data() + at + 1;
    boost::shared_ptr<CSegment> segment;
    switch (code) {
      case kPathMoveTo:
        segment.reset(new CMoveTo(value(v[0]), value(v[1])));
        break;
      case kPathLineTo:
        segment.reset(new CLineTo(value(v[0]), value(v[1])));
        break;
      case kPathCurveTo:
        segment.reset(new CCurveTo(value(v[0]), value(v[1]), value(v[2]), value(v[3]), value(v[4]), value(v[5])));
        break;
      case kPathCurveToV:
        segment.reset(new CCurveToV(value(v[0]), value(v[1]), value(v[2]), value(v[3])));
        break;
      case kPathCurveToY:
        segment.reset(new CCurveToY(value(v[0]), value(v[1]), value(v[2]), value(v[3])));
        break;
      case kPathRect:
        segment.reset(new CRectSegment(value(v[0]), value(v[1]), value(v[2]), value(v[3])));
        break;
      default:
        segment.reset(new CClosePath());
        break;
    }
    segments.push_back(segment);
    at += 1 + static_cast<std::size_t>(kPathValues[code]);
  }
  return segments;
}

void CPath::SetSegments(const SegmentPtrVectorType& segments) const {
  if (segments.empty()) throw std::runtime_error("A path must contain at least one segment.");
  // An empty entry is refused before anything reaches the engine.
  for (const auto& segment : segments) {
    if (segment == nullptr) throw std::invalid_argument("A path segment must not be null.");
  }
  std::vector<ASInt32> words;
  for (const auto& segment : segments) segment->AppendPathData(words);
  // The engine takes the byte count as a signed 32-bit value, so 536870911 words is the limit.
  if (words.size() > static_cast<std::size_t>(INT32_MAX) / sizeof(ASInt32)) throw std::length_error("path data too long");
  binding::PDFEditWrite::PathSetData(Impl()->element, words.data(), static_cast<ASInt32>(words.size() * sizeof(ASInt32)));
}

std::uint32_t CPath::GetPaintOp() const { return binding::PDFEditRead::PathGetPaintOp(Impl()->element); }

void CPath::SetPaintOp(std::uint32_t flags) const { binding::PDFEditWrite::PathSetPaintOp(Impl()->element, flags); }

CGraphicState* CPath::GetGraphicState() const {
  GraphicStateRecord record;
  // A zero result means the engine has no state to give, which callers see as null; otherwise they
  // own the new object.
  if (binding::PDFEditRead::ElementGetGState(Impl()->element, &record, sizeof record) == 0) return nullptr;
  return new CGraphicState(CLibrary::GetCurrentLibrary(), record);
}

void CPath::SetGraphicState(const CGraphicState* state) const {
  if (state == nullptr) throw std::runtime_error("Attempt to set null GraphicState");
  const GraphicStateRecord record = state->GetRecord();
  binding::PDFEditWrite::ElementSetGState(Impl()->element, &record, sizeof record);
}

CPath* CPath::ColorConvert(const CDocument& document, std::int32_t profile, std::int32_t intent, bool flag) const {
  return AsKind<CPath>(CElement::ColorConvert(document, profile, intent, flag));
}

CPath* CPath::Clone(std::int32_t flags) const {
  // Runs before the copy is made, so refused flags leave nothing to release.
  ValidateCloneFlags(flags);
  const PDEObject copy = binding::PDFEditWrite::ElementCopy(Impl()->element, static_cast<ASUns32>(flags));
  // The copy's own reference goes back once the new path holds one.
  struct Release {
    // The destructor runs after the return expression is evaluated, and also if constructing the
    // path throws, so the copy's reference is given back either way.
    PDEObject object;
    ~Release() { ReleasePDEObject(object); }
  } release{copy};
  return new CPath(CLibrary::GetCurrentLibrary(), copy);
}

}  // namespace kestrel
