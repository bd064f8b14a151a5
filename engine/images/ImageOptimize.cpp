/*
 * Recompresses a PDF's images in place and lowers the resolution of those drawn finer than the
 * settings allow. A first pass walks page contents and annotation appearances, with the forms,
 * soft masks and tiling patterns they use, and notes the lowest resolution at which each image is
 * drawn. Only when that walk completes does a second pass class each image, unpack its samples to
 * one byte each, resample them if needed, encode them and store the result. An image with no
 * recorded placement, or one marked unknown, is left alone. The ids of the streams written go back
 * to the caller.
 */
#include "engine/images/ImageOptimize.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/cos/CosInternal.h"
#include "engine/images/Codecs.h"
#include "engine/images/ImagesInternal.h"
#include "engine/include/KestrelImageLimits.h"

namespace kestrel::engine::images {
namespace {

// Image compression codes as the settings give them.
enum : ASInt32 { kKeep = 0, kNone = 1, kFlate = 2, kLzw = 3, kG3 = 4, kG4 = 5, kDct = 6 };

// Forms nest; a crafted file may nest them deeply or place them very often:
// past these, no image is resampled.
constexpr int kMaxFormDepth = 32;
// Counts each parsed object, operands as well as operators, over the whole document: 16,777,216 in
// all.
constexpr std::uint64_t kMaxOperators = std::uint64_t{1} << 24;
// Counts content walks begun over the whole document, 65,536 in all; a form drawn twice counts
// twice.
constexpr std::uint64_t kMaxContentWalks = std::uint64_t{1} << 16;

// Maps x to a*x + c*y + e and y to b*x + d*y + f. The defaults are the identity.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// m applied first, then n.
Matrix Then(const Matrix& m, const Matrix& n) {
  // Order matters: doubling and then moving by 10 takes x = 1 to 12, while moving first would take
  // it to 22.
  return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c,
          m.c * n.b + m.d * n.d, m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
}

// False for anything but a finite number; out may have been written even then, so callers must
// test the result before using it.
bool Number(QPDFObjectHandle o, double& out) {
  if (o.isInteger() || o.isReal()) {
    out = o.getNumericValue();
    return std::isfinite(out);
  }
  return false;
}

// All or nothing: a missing array, a wrong length or one bad entry gives the identity, never a
// half-filled matrix.
Matrix MatrixOf(QPDFObjectHandle array) {
  Matrix m;
  if (!array.isArray() || array.getArrayNItems() != 6) return m;
  double v[6];
  for (int i = 0; i < 6; ++i) {
    if (!Number(array.getArrayItem(i), v[i])) return Matrix{};
  }
  return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

// The stream test comes first because getDict needs a stream. An empty handle is no stream, so a
// resource that was not found is neither image nor form.
bool IsImage(QPDFObjectHandle o) { return o.isStream() && o.getDict().getKey("/Subtype").isNameAndEquals("/Image"); }
bool IsForm(QPDFObjectHandle o) { return o.isStream() && o.getDict().getKey("/Subtype").isNameAndEquals("/Form"); }

// Where each image is placed: its lowest resolution over the placements
// found. An image in content that could not be read to its end is marked
// unknown (a placement may have been missed) and is left alone.
class Placements {
 public:
  // Pixels per inch, by object id. An image that is never drawn, or drawn with no area, has no
  // entry, and the second pass does not visit it.
  std::map<QPDFObjGen, double> lowest;
  std::set<QPDFObjGen> unknown;
  bool complete = true;  // false: the walk stopped at its budget or its depth

  void WalkPage(QPDFPageObjectHelper page) {
    QPDFObjectHandle dict = page.getObjectHandle();
    // Page content starts in default user space, hence the identity. /Resources may be inherited
    // from the page tree; false reads it without making a copy.
    WalkContent(dict.getKey("/Contents"), page.getAttribute("/Resources", false), Matrix{}, 0);
    QPDFObjectHandle annots = dict.getKey("/Annots");
    if (!annots.isArray()) return;
    for (QPDFObjectHandle annot : annots.aitems()) {
      if (!annot.isDictionary() || !annot.getKey("/AP").isDictionary()) continue;
      // Normal, rollover and down appearances, each of one stream or of one
      // for each state.
      std::vector<QPDFObjectHandle> appearances;
      // Appearances for states not showing now are walked too, since a viewer may show them later
      // and they may draw an image larger.
      for (const char* kind : {"/N", "/R", "/D"}) {
        QPDFObjectHandle appearance = annot.getKey("/AP").getKey(kind);
        if (appearance.isStream()) {
          appearances.push_back(appearance);
        } else if (appearance.isDictionary()) {
          for (auto& [state, stream] : appearance.ditems()) {
            if (stream.isStream()) appearances.push_back(stream);
          }
        }
      }
      for (QPDFObjectHandle form : appearances) WalkForm(form, AppearanceMatrix(annot, form), 0);
    }
  }

 private:
  // The matrix that fits an appearance's box, under its own matrix, to
  // its annotation's rectangle.
  static Matrix AppearanceMatrix(QPDFObjectHandle annot, QPDFObjectHandle form) {
    QPDFObjectHandle::Rectangle rect = annot.getKey("/Rect").getArrayAsRectangle();
    QPDFObjectHandle::Rectangle box = form.getDict().getKey("/BBox").getArrayAsRectangle();
    const Matrix m = MatrixOf(form.getDict().getKey("/Matrix"));
    // All four corners are mapped, since a rotation changes which of them are outermost: a box 0 0
    // 10 20 turned by 90 degrees spans x from -20 to 0 and y from 0 to 10.
    double xs[4], ys[4];
    const double cx[4] = {box.llx, box.urx, box.llx, box.urx};
    const double cy[4] = {box.lly, box.lly, box.ury, box.ury};
    for (int i = 0; i < 4; ++i) {
      xs[i] = m.a * cx[i] + m.c * cy[i] + m.e;
      ys[i] = m.b * cx[i] + m.d * cy[i] + m.f;
    }
    const double x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
    const double y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
    Matrix fit;
    // A box without area would divide by zero; the fit then stays the identity.
    if (x1 - x0 > 0 && y1 - y0 > 0) {
      // A rectangle from x = 100 to 150 over a box from 0 to 200 gives a = 50 / 200 = 0.25 and e =
      // 100. The form's own matrix is not part of the result: WalkForm applies it before this one.
      fit.a = (std::max(rect.llx, rect.urx) - std::min(rect.llx, rect.urx)) / (x1 - x0);
      fit.d = (std::max(rect.lly, rect.ury) - std::min(rect.lly, rect.ury)) / (y1 - y0);
      fit.e = std::min(rect.llx, rect.urx) - x0 * fit.a;
      fit.f = std::min(rect.lly, rect.ury) - y0 * fit.d;
    }
    return fit;
  }

  void WalkForm(QPDFObjectHandle form, const Matrix& outer, int depth, QPDFObjectHandle inherited = {}) {
    QPDFObjectHandle resources = form.getDict().getKey("/Resources");
    // A form without resources of its own uses those of the content that draws it. Appearances
    // pass none, so for them the handle stays empty.
    if (!resources.isDictionary()) resources = inherited;
    WalkContent(form, resources, Then(MatrixOf(form.getDict().getKey("/Matrix")), outer), depth + 1);
  }

  void Place(QPDFObjectHandle image, const Matrix& ctm) {
    QPDFObjectHandle dict = image.getDict();
    double width = 0, height = 0;
    if (!Number(dict.getKey("/Width"), width) || !Number(dict.getKey("/Height"), height)) return;
    // An image fills the unit square, so the lengths of (a, b) and (c, d) are its drawn sides in
    // units of 1/72 inch. Using lengths rather than a and d alone keeps rotated images right.
    const double across = std::hypot(ctm.a, ctm.b) / 72.0;
    const double down = std::hypot(ctm.c, ctm.d) / 72.0;
    if (!(across > 0) || !(down > 0)) return;  // drawn as nothing
    // The coarser direction counts: 600 by 400 pixels drawn 144 units square is 300 by 200 per
    // inch, recorded as 200.
    const double resolution = std::min(width / across, height / down);
    auto [at, added] = lowest.emplace(image.getObjGen(), resolution);
    // The largest placement decides: an image drawn at 300 and elsewhere at 150 counts as 150, so
    // resampling is judged by where its pixels show most.
    if (!added) at->second = std::min(at->second, resolution);
  }

  // Marks every image a resource dictionary names, for content that could
  // not be read whole.
  void Unknown(QPDFObjectHandle resources) {
    if (!resources.isDictionary()) return;
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary()) return;
    for (auto& [name, object] : xobjects.ditems()) {
      if (IsImage(object)) unknown.insert(object.getObjGen());
    }
  }

  // Interprets one content stream: operands gather until their operator arrives, and ctm_ follows
  // q, Q and cm. Forms, soft masks and patterns go back to the owner, which starts a new Reader
  // with its own graphics state.
  class Reader final : public QPDFObjectHandle::ParserCallbacks {
   public:
    Reader(Placements& owner, QPDFObjectHandle resources, const Matrix& base, int depth)
        : owner_(owner), resources_(resources), base_(base), depth_(depth), ctm_(base) {}
    void handleObject(QPDFObjectHandle object) override {
      if (++owner_.operators_ > kMaxOperators) {
        owner_.complete = false;
        // The exception ends this stream's parse and is caught in WalkContent. Enclosing streams
        // are still being parsed, but they throw in turn at their next object, since the count
        // stays past the limit.
        throw std::length_error("content budget");
      }
      if (!object.isOperator()) {
        operands_.push_back(object);
        return;
      }
      Operator(object.getOperatorValue());
      // Cleared after each operator, known or not, so that one operator's operands never reach the
      // next.
      operands_.clear();
    }
    void handleEOF() override {}

   private:
    QPDFObjectHandle Resource(const char* kind) {
      // The name is the last operand: scn may put color components before it, as in "0.5 0.2 /P1
      // scn".
      if (operands_.empty() || !operands_.back().isName() || !resources_.isDictionary()) return {};
      QPDFObjectHandle group = resources_.getKey(kind);
      return group.isDictionary() ? group.getKey(operands_.back().getName()) : QPDFObjectHandle{};
    }
    void Operator(const std::string& op) {
      if (op == "q") {
        stack_.push_back(ctm_);
      } else if (op == "Q") {
        // A Q without its q is ignored and leaves the matrix as it is.
        if (!stack_.empty()) {
          ctm_ = stack_.back();
          stack_.pop_back();
        }
      } else if (op == "cm" && operands_.size() == 6) {
        Matrix m;
        double v[6];
        for (int i = 0; i < 6; ++i) {
          // A cm with a bad operand is skipped whole.
          if (!Number(operands_[i], v[i])) return;
        }
        m = {v[0], v[1], v[2], v[3], v[4], v[5]};
        // The new matrix applies before the current one. After a doubling, a cm that moves by 10
        // puts the origin at 20, not 10.
        ctm_ = Then(m, ctm_);
      } else if (op == "Do") {
        QPDFObjectHandle xobject = Resource("/XObject");
        if (IsImage(xobject)) {
          owner_.Place(xobject, ctm_);
        } else if (IsForm(xobject)) {
          // The depth is tested before going down; a refusal also ends the whole walk, as Deeper
          // clears complete.
          if (!Deeper()) return;
          owner_.WalkForm(xobject, ctm_, depth_, resources_);
        }
      } else if (op == "gs") {
        // A soft mask's group is drawn in the space current when it is set.
        QPDFObjectHandle state = Resource("/ExtGState");
        // /SMask may also be a name, which has no group to walk.
        QPDFObjectHandle mask = state.isDictionary() ? state.getKey("/SMask") : QPDFObjectHandle{};
        QPDFObjectHandle group = mask.isDictionary() ? mask.getKey("/G") : QPDFObjectHandle{};
        if (group.isStream()) {
          if (!Deeper()) return;
          owner_.WalkForm(group, ctm_, depth_, resources_);
        }
      } else if (op == "scn" || op == "SCN") {
        QPDFObjectHandle pattern = Resource("/Pattern");
        // Of the pattern types, only tiling ones, type 1, have content that can draw images.
        if (pattern.isStream() && pattern.getDict().getKey("/PatternType").isInteger() &&
            pattern.getDict().getKey("/PatternType").getIntValue() == 1) {
          if (!Deeper()) return;
          // A tiling pattern's space is the default space of the content
          // that names it.
          QPDFObjectHandle own = pattern.getDict().getKey("/Resources");
          owner_.WalkContent(pattern, own.isDictionary() ? own : resources_,
                             Then(MatrixOf(pattern.getDict().getKey("/Matrix")), base_), depth_ + 1);
        }
      }
    }

    // Whether content may nest one level more; past the last, what it
    // places is not known, and the walk stops.
    bool Deeper() {
      // Page content is at depth 0, so forms at depths 1 to 32 are walked and a 33rd level stops
      // everything.
      if (depth_ < kMaxFormDepth) return true;
      owner_.complete = false;
      return false;
    }

    Placements& owner_;
    QPDFObjectHandle resources_;
    // The matrix this content started with. It does not follow cm, because patterns are placed
    // from it.
    Matrix base_;
    int depth_;
    Matrix ctm_;
    std::vector<Matrix> stack_;
    std::vector<QPDFObjectHandle> operands_;
  };

  // Walks one stream, or a page's array of streams. An array is parsed as one content, since its
  // parts share one graphics state. Every nested walk comes back through here, which makes this
  // the one place for the cycle and budget tests.
  void WalkContent(QPDFObjectHandle content, QPDFObjectHandle resources, const Matrix& base, int depth) {
    if (!complete) return;
    if (!content.isStream() && !content.isArray()) return;
    // A form that draws itself draws nothing more; forms drawn many times
    // over stop the walk, and then no image is resampled.
    if (content.isStream() && std::find(active_.begin(), active_.end(), content.getObjGen()) != active_.end()) return;
    if (++walks_ > kMaxContentWalks) {
      complete = false;
      return;
    }
    if (content.isStream()) active_.push_back(content.getObjGen());
    // Pops on every way out, so that active_ stays a true stack. Arrays push nothing, hence the
    // flag.
    struct Leave {
      std::vector<QPDFObjGen>& active;
      bool pushed;
      ~Leave() {
        if (pushed) active.pop_back();
      }
    } leave{active_, content.isStream()};
    Reader reader(*this, resources, base, depth);
    try {
      if (content.isStream()) {
        content.parseAsContents(&reader);
      } else {
        QPDFObjectHandle::parseContentStream(content, &reader);
      }
    } catch (const std::exception&) {
      // Placements found before the failure stay in lowest, but a mark in unknown outweighs them
      // in OptimizeImages.
      Unknown(resources);
    }
  }

  // Running totals for the document, not for a page: one Placements object serves all pages.
  std::uint64_t operators_ = 0;
  std::uint64_t walks_ = 0;
  std::vector<QPDFObjGen> active_;  // the content streams being walked, outermost first
};

// Collects a stream's decoded bytes, refusing more than it expects.
class Bounded final : public Pipeline {
 public:
  Bounded(std::string& out, std::uint64_t limit) : Pipeline("image", nullptr), out_(out), limit_(limit) {}
  void write(unsigned char const* data, size_t length) override {
    // Tested before appending, so out_ never grows past limit_ even when a small stream inflates
    // to a huge one.
    if (out_.size() + length > limit_) throw std::length_error("image data beyond its size");
    out_.append(reinterpret_cast<const char*>(data), length);
  }
  void finish() override {}

 private:
  std::string& out_;
  std::uint64_t limit_;
};

std::vector<std::string> FilterNames(QPDFObjectHandle dict) {
  std::vector<std::string> names;
  QPDFObjectHandle filter = dict.getKey("/Filter");
  if (filter.isName()) {
    names.push_back(filter.getName());
  } else if (filter.isArray()) {
    // An entry that is no name is kept as an empty string, so the count of names still equals the
    // count of filters.
    for (QPDFObjectHandle f : filter.aitems()) names.push_back(f.isName() ? f.getName() : std::string());
  }
  return names;
}

bool Has(const std::vector<std::string>& names, const char* name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// An image's samples, one byte each (values up to 2^bits - 1).
struct Raster {
  long width = 0;
  long height = 0;
  int components = 1;
  int bits = 8;
  // Pixel by pixel with components interleaved and no padding between rows: width * components *
  // height entries.
  std::vector<std::uint8_t> samples;
};

std::uint64_t RowBytes(long width, int components, int bits) {
  // Rounds up to whole bytes: 10 pixels of one 1-bit component take (10 + 7) / 8 = 2 bytes.
  return (static_cast<std::uint64_t>(width) * components * bits + 7) / 8;
}

// The decoded bytes of an image stream; false when the engine cannot
// decode its filters.
bool Decoded(QPDFObjectHandle stream, std::uint64_t length, std::string& out) {
  QPDFObjectHandle dict = stream.getDict();
  const std::vector<std::string> filters = FilterNames(dict);
  // A lone fax filter goes to the engine's own decoder. All other chains go to qpdf, which reports
  // failure for filters it cannot decode.
  if (filters.size() == 1 && filters[0] == "/CCITTFaxDecode") {
    QPDFObjectHandle parms = dict.getKey("/DecodeParms");
    if (parms.isArray() && parms.getArrayNItems() == 1) parms = parms.getArrayItem(0);
    FaxParams fax;
    fax.columns = dict.getKey("/Width").getIntValue();
    fax.rows = dict.getKey("/Height").getIntValue();
    if (parms.isDictionary()) {
      auto integer = [&](const char* key, long otherwise) {
        QPDFObjectHandle v = parms.getKey(key);
        return v.isInteger() ? static_cast<long>(v.getIntValue()) : otherwise;
      };
      auto flag = [&](const char* key) { return parms.getKey(key).isBool() && parms.getKey(key).getBoolValue(); };
      fax.k = integer("/K", 0);
      // 1728 applies when /Columns is absent, here and in the branch without parameters, so an
      // image of another width is then refused below.
      fax.columns = integer("/Columns", 1728);
      fax.blackIs1 = flag("/BlackIs1");
      fax.endOfLine = flag("/EndOfLine");
      fax.byteAlign = flag("/EncodedByteAlign");
    } else {
      fax.columns = 1728;
    }
    // Rows coded at another width would not line up with the image's rows.
    if (fax.columns != dict.getKey("/Width").getIntValue()) return false;
    const std::shared_ptr<Buffer> raw = stream.getRawStreamData();
    DecodeFax(std::string(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize()), fax, out);
    // More bytes than needed are accepted, since Read looks at the first length bytes only; fewer
    // mean a damaged image.
    return out.size() >= length;
  }
  Bounded sink(out, length);
  // The decode level covers lossy filters as well, so JPEG data arrives as samples. Warnings are
  // suppressed, because a failure here just leaves the image alone.
  return stream.pipeStreamData(&sink, 0, qpdf_dl_all, true, false);
}

// The caller sets width, height, components and bits beforehand, with bits 1, 2, 4 or 8, so that
// no sample straddles two bytes. On false the raster must not be used.
bool Read(QPDFObjectHandle stream, Raster& raster) {
  std::string bytes;
  const std::uint64_t rowBytes = RowBytes(raster.width, raster.components, raster.bits);
  const std::uint64_t length = rowBytes * static_cast<std::uint64_t>(raster.height);
  if (!Decoded(stream, length, bytes) || bytes.size() < length) return false;
  const std::uint64_t perRow = static_cast<std::uint64_t>(raster.width) * raster.components;
  raster.samples.resize(perRow * raster.height);
  const int bits = raster.bits;
  const unsigned mask = (1u << bits) - 1;
  for (long y = 0; y < raster.height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(bytes.data()) + y * rowBytes;
    std::uint8_t* out = raster.samples.data() + y * perRow;
    for (std::uint64_t i = 0; i < perRow; ++i) {
      if (bits == 8) {
        out[i] = row[i];
      } else {
        const std::uint64_t bit = i * bits;
        // With 2 bits and i = 5, bit is 10: the shift is 8 - 2 - 2 = 4, taking the second pair of
        // bits in the second byte.
        out[i] = static_cast<std::uint8_t>((row[bit / 8] >> (8 - bits - bit % 8)) & mask);
      }
    }
  }
  return true;
}

// The reverse of the unpacking in Read, with each row again padded to a whole byte.
std::string Packed(const Raster& raster) {
  const std::uint64_t rowBytes = RowBytes(raster.width, raster.components, raster.bits);
  const std::uint64_t perRow = static_cast<std::uint64_t>(raster.width) * raster.components;
  // Zero-filled because samples are combined with OR below; the padding bits stay 0. A sample
  // above 2^bits - 1 would spill into its neighbour, which is why Resampled clamps.
  std::string out(rowBytes * raster.height, '\0');
  for (long y = 0; y < raster.height; ++y) {
    auto* row = reinterpret_cast<unsigned char*>(out.data()) + y * rowBytes;
    const std::uint8_t* in = raster.samples.data() + y * perRow;
    for (std::uint64_t i = 0; i < perRow; ++i) {
      if (raster.bits == 8) {
        row[i] = in[i];
      } else {
        const std::uint64_t bit = i * raster.bits;
        row[bit / 8] |= static_cast<unsigned char>(in[i] << (8 - raster.bits - bit % 8));
      }
    }
  }
  return out;
}

// The weights by which the source cells of one axis make each target cell.
struct Span {
  long first = 0;
  std::vector<float> weights;
};
std::vector<Span> Spans(long from, long to) {
  std::vector<Span> spans(static_cast<std::size_t>(to));
  // Going from 5 cells to 2, scale is 2.5: the first target takes cells 0, 1 and 2 at 0.4, 0.4 and
  // 0.2, the second takes cells 2, 3 and 4 at 0.2, 0.4 and 0.4. Scale is below 1 when a small soft
  // mask is enlarged, and then a target lying inside one cell takes it at weight 1.
  const double scale = static_cast<double>(from) / to;
  for (long i = 0; i < to; ++i) {
    const double start = i * scale;
    const double end = std::min<double>(from, (i + 1) * scale);
    Span& span = spans[i];
    span.first = static_cast<long>(start);
    // The second test keeps the index inside the source whatever the rounding of end.
    for (long s = span.first; s < end && s < from; ++s) {
      const double covered = std::min<double>(end, s + 1) - std::max<double>(start, s);
      span.weights.push_back(static_cast<float>(covered / scale));
    }
  }
  return spans;
}

// Area averaging, or the nearest sample (exact samples); one-bit samples
// are averaged and then thresholded.
Raster Resampled(const Raster& in, long width, long height, bool nearest) {
  // Carries over bits and components; the size and samples are replaced next.
  Raster out = in;
  out.width = width;
  out.height = height;
  const int n = in.components;
  out.samples.assign(static_cast<std::size_t>(width) * height * n, 0);
  if (nearest) {
    for (long y = 0; y < height; ++y) {
      // Adding 0.5 samples at the middle of the target cell: from 4 rows to 2, the targets take
      // rows 1 and 3. The minimum guards the last row against rounding.
      const long sy = std::min(in.height - 1, static_cast<long>((y + 0.5) * in.height / height));
      for (long x = 0; x < width; ++x) {
        const long sx = std::min(in.width - 1, static_cast<long>((x + 0.5) * in.width / width));
        for (int c = 0; c < n; ++c) {
          out.samples[(static_cast<std::size_t>(y) * width + x) * n + c] =
              in.samples[(static_cast<std::size_t>(sy) * in.width + sx) * n + c];
        }
      }
    }
    return out;
  }
  const std::vector<Span> across = Spans(in.width, width);
  const std::vector<Span> down = Spans(in.height, height);
  const double top = (1u << in.bits) - 1;
  // Down first, one target row at a time: the sums need one source row's
  // worth of room, whatever the image's size.
  const std::size_t inRow = static_cast<std::size_t>(in.width) * n;
  std::vector<float> summed(inRow);
  for (long y = 0; y < height; ++y) {
    const Span& rows = down[y];
    std::fill(summed.begin(), summed.end(), 0.0f);
    for (std::size_t k = 0; k < rows.weights.size(); ++k) {
      const std::uint8_t* src = in.samples.data() + static_cast<std::size_t>(rows.first + k) * inRow;
      const float weight = rows.weights[k];
      // Each source row is added by its share of the target row; the horizontal step below then
      // works on these sums.
      for (std::size_t i = 0; i < inRow; ++i) summed[i] += weight * src[i];
    }
    for (long x = 0; x < width; ++x) {
      const Span& span = across[x];
      for (int c = 0; c < n; ++c) {
        double sum = 0;
        for (std::size_t k = 0; k < span.weights.size(); ++k) sum += span.weights[k] * summed[(span.first + k) * n + c];
        // One-bit samples become 1 when at least half the area is 1. Others are rounded and
        // clamped, as rounded float weights could pass top by a little.
        const double value = in.bits == 1 ? (sum >= 0.5 ? 1.0 : 0.0) : std::clamp(std::round(sum), 0.0, top);
        out.samples[(static_cast<std::size_t>(y) * width + x) * n + c] = static_cast<std::uint8_t>(value);
      }
    }
  }
  return out;
}

std::string Deflated(const std::string& data) {
  // The bound is the worst case, so the buffer suffices for incompressible data too. compress2
  // then sets size to the length used, and the resize drops the rest.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), 9) != Z_OK) {
    throw std::runtime_error("deflate");
  }
  out.resize(size);
  return out;
}

// An empty filter or parms handle means there is none, and Store then removes that entry from the
// dictionary.
struct Encoded {
  std::string data;
  QPDFObjectHandle filter;
  QPDFObjectHandle parms;
};

// The image's own kind of compression, for settings that keep it.
ASInt32 OwnCompression(const std::vector<std::string>& filters, QPDFObjectHandle dict) {
  if (Has(filters, "/DCTDecode")) return kDct;
  if (Has(filters, "/CCITTFaxDecode")) {
    QPDFObjectHandle parms = dict.getKey("/DecodeParms");
    if (parms.isArray() && parms.getArrayNItems() > 0) parms = parms.getArrayItem(0);
    // A negative /K means Group 4; zero, positive or absent means Group 3.
    const bool g4 = parms.isDictionary() && parms.getKey("/K").isInteger() && parms.getKey("/K").getIntValue() < 0;
    return g4 ? kG4 : kG3;
  }
  if (Has(filters, "/LZWDecode")) return kLzw;
  if (filters.empty()) return kNone;
  // Any other filter, or a chain without the ones above, is replaced by Flate.
  return kFlate;
}

// Treats the requested type as a wish: where the raster does not fit it, Flate is used instead.
// Bits and components are never changed, so the image's color space and /BitsPerComponent still
// hold.
Encoded Encode(const Raster& raster, ASInt32 type, int quality, bool exact) {
  const bool mono = raster.bits == 1 && raster.components == 1;
  // Fax coding handles one bit for each pixel and nothing else.
  if ((type == kG3 || type == kG4) && !mono) type = kFlate;
  // JPEG is lossy: a palette index changed by one could name an unrelated color, so exact samples
  // must not go through it.
  if (type == kDct && (raster.bits != 8 || exact || (raster.components != 1 && raster.components != 3))) {
    type = kFlate;
  }
  const std::string packed = Packed(raster);
  Encoded e;
  switch (type) {
    case kNone:
      e.data = packed;
      return e;
    case kLzw:
      e.data = EncodeLzw(reinterpret_cast<const unsigned char*>(packed.data()), packed.size());
      e.filter = QPDFObjectHandle::newName("/LZWDecode");
      return e;
    case kDct:
      e.data = EncodeDct(reinterpret_cast<const unsigned char*>(packed.data()), raster.width, raster.height,
                         raster.components, std::clamp(quality, 1, 100));
      e.filter = QPDFObjectHandle::newName("/DCTDecode");
      return e;
    case kG3:
    case kG4: {
      FaxParams fax;
      fax.k = type == kG4 ? -1 : 0;
      fax.columns = raster.width;
      fax.rows = raster.height;
      e.data = EncodeFax(reinterpret_cast<const unsigned char*>(packed.data()), fax);
      e.filter = QPDFObjectHandle::newName("/CCITTFaxDecode");
      // The parameters must match the coding above. /Columns is always written, because a reader
      // would otherwise assume 1728.
      e.parms = QPDFObjectHandle::parse("<< /K " + std::to_string(fax.k) + " /Columns " +
                                        std::to_string(raster.width) + " /Rows " + std::to_string(raster.height) +
                                        " >>");
      return e;
    }
    // Also takes any compression code without a case of its own.
    default:
      e.data = Deflated(packed);
      e.filter = QPDFObjectHandle::newName("/FlateDecode");
      return e;
  }
}

// Changes the size, the data and how it is coded, and leaves the other entries, such as
// /ColorSpace and /Decode, as they were.
void Store(QPDFObjectHandle stream, const Encoded& e, long width, long height) {
  QPDFObjectHandle dict = stream.getDict();
  dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
  dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
  // Null stands for "none", so that an old /Filter does not go on describing data that has been
  // replaced.
  stream.replaceStreamData(e.data, e.filter.isInitialized() ? e.filter : QPDFObjectHandle::newNull(),
                           e.parms.isInitialized() ? e.parms : QPDFObjectHandle::newNull());
  if (!e.filter.isInitialized()) dict.removeKey("/Filter");
  if (!e.parms.isInitialized()) dict.removeKey("/DecodeParms");
}

// Trusts a plausible /Length, which spares reading the data, and otherwise counts the raw bytes.
std::size_t RawSize(QPDFObjectHandle stream) {
  QPDFObjectHandle length = stream.getDict().getKey("/Length");
  return length.isInteger() && length.getIntValue() >= 0 ? static_cast<std::size_t>(length.getIntValue())
                                                          : stream.getRawStreamData()->getSize();
}

// The image's soft mask resampled to width × height; null when it cannot
// be read.
QPDFObjectHandle ResampledMask(QPDF& pdf, QPDFObjectHandle mask, long width, long height) {
  QPDFObjectHandle dict = mask.getDict();
  Raster raster;
  raster.width = static_cast<long>(dict.getKey("/Width").getIntValue());
  raster.height = static_cast<long>(dict.getKey("/Height").getIntValue());
  raster.bits = dict.getKey("/BitsPerComponent").isInteger() ? static_cast<int>(dict.getKey("/BitsPerComponent").getIntValue()) : 8;
  // An empty result here and below makes OptimizeImages leave the parent image alone as well.
  if (raster.bits != 1 && raster.bits != 2 && raster.bits != 4 && raster.bits != 8) return {};
  if (!limits::ImageWithinBudget(raster.width, raster.height, 1, raster.bits)) return {};
  const std::vector<std::string> filters = FilterNames(dict);
  if (Has(filters, "/JPXDecode") || Has(filters, "/JBIG2Decode")) return {};
  if (!Read(mask, raster)) return {};
  const Raster small = Resampled(raster, width, height, false);
  const Encoded e = Encode(small, kFlate, 0, false);
  // A new stream is made and the old mask is not altered, since other images may use it at its
  // present size.
  QPDFObjectHandle made = pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf));
  QPDFObjectHandle madeDict = made.getDict();
  // Entries that say how the samples are read are copied; size, filter and parameters come from
  // Store.
  for (const char* key : {"/Type", "/Subtype", "/ColorSpace", "/BitsPerComponent", "/Decode", "/Matte", "/Interpolate"}) {
    if (dict.hasKey(key)) madeDict.replaceKey(key, dict.getKey(key));
  }
  Store(made, e, width, height);
  return made;
}

// What Describe finds out about one image. The raster's samples stay empty until Read fills them.
struct Candidate {
  QPDFObjectHandle stream;
  Raster raster;
  bool indexed = false;
  // Samples must keep their exact values: indexes into a palette, or
  // colors matched against a color key (a blend of the key and its
  // neighbours would be drawn where nothing was).
  bool exact = false;
  // Index into the settings array given to OptimizeImages.
  int kind = 0;
  std::vector<std::string> filters;
};

// What the pass can do for an image: false for those it leaves alone.
bool Describe(QPDFObjectHandle stream, Candidate& c) {
  QPDFObjectHandle dict = stream.getDict();
  if (dict.getKey("/ImageMask").isBool() && dict.getKey("/ImageMask").getBoolValue()) return false;
  c.filters = FilterNames(dict);
  if (c.filters.size() > 4 || Has(c.filters, "/JPXDecode") || Has(c.filters, "/JBIG2Decode")) return false;
  QPDFObjectHandle width = dict.getKey("/Width"), height = dict.getKey("/Height"), bits = dict.getKey("/BitsPerComponent");
  if (!width.isInteger() || !height.isInteger() || !bits.isInteger()) return false;
  // Clamped before narrowing so that huge values cannot wrap into plausible ones: a bit count of
  // 300 becomes 64, which the test below refuses.
  c.raster.width = static_cast<long>(std::clamp<long long>(width.getIntValue(), 0, 1ll << 30));
  c.raster.height = static_cast<long>(std::clamp<long long>(height.getIntValue(), 0, 1ll << 30));
  c.raster.bits = static_cast<int>(std::clamp<long long>(bits.getIntValue(), 0, 64));
  if (c.raster.bits != 1 && c.raster.bits != 2 && c.raster.bits != 4 && c.raster.bits != 8) return false;
  QPDFObjectHandle space = dict.getKey("/ColorSpace");
  c.indexed = space.isArray() && space.getArrayNItems() > 0 && (space.getArrayItem(0).isNameAndEquals("/Indexed") ||
                                                               space.getArrayItem(0).isNameAndEquals("/I"));
  c.exact = c.indexed || dict.getKey("/Mask").isArray();
  // An indexed image stores one index for each pixel, however many components its base has.
  c.raster.components = c.indexed ? 1 : ComponentsOf(space);
  if (c.raster.components <= 0) return false;
  // A CMYK JPEG's samples may be stored inverted for its Adobe marker:
  // such images stay as they are.
  if (Has(c.filters, "/DCTDecode") && c.raster.components == 4) return false;
  // The samples are read out one byte each: that is the buffer the budget
  // bounds, not the packed bytes.
  if (!limits::ImageWithinBudget(c.raster.width, c.raster.height, c.raster.components, 8)) return false;
  // A palette counts as color even over a gray base. One-bit images of one component are
  // monochrome, and what is left is gray.
  if (c.indexed || c.raster.components >= 3) {
    c.kind = kOptimizeColorImages;
  } else if (c.raster.bits == 1 && c.raster.components == 1) {
    c.kind = kOptimizeMonochromeImages;
  } else {
    c.kind = kOptimizeGrayImages;
  }
  return true;
}

}  // namespace

// Runs in two passes, since an image's resolution is known only after all its placements are seen.
std::set<QPDFObjGen> OptimizeImages(QPDF& pdf, const ImageSettings (&kinds)[kOptimizerImageKindCount]) {
  std::set<QPDFObjGen> written;
  bool any = false;
  // With no recompression and no complete pair of resolutions for any kind, the document is not
  // even walked.
  for (const ImageSettings& s : kinds) any = any || s.recompression != kKeep || (s.maxResolution > 0 && s.resampleTo > 0);
  if (!any) return written;
  Placements placements;
  for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    placements.WalkPage(page);
    // Nothing has been written yet, so a walk that stops early leaves the document untouched.
    if (!placements.complete) return written;
  }
  for (const auto& [id, resolution] : placements.lowest) {
    if (placements.unknown.count(id) != 0) continue;
    QPDFObjectHandle stream = pdf.getObject(id);
    Candidate c;
    try {
      if (!stream.isStream() || !Describe(stream, c)) continue;
      const ImageSettings& s = kinds[c.kind];
      // With a limit of 225 and a target of 150, an image at 300 is resampled and one at 200 is
      // not. The last test makes sure that images only shrink.
      const bool resample = s.maxResolution > 0 && s.resampleTo > 0 && resolution > s.maxResolution &&
                            s.resampleTo < resolution;
      if (!resample && s.recompression == kKeep) continue;
      if (!Read(stream, c.raster)) continue;
      const ASInt32 type = s.recompression == kKeep ? OwnCompression(c.filters, stream.getDict()) : s.recompression;
      QPDFObjectHandle dict = stream.getDict();
      if (!resample) {
        const Encoded e = Encode(c.raster, type, s.quality, c.exact);
        // Recompression alone has to save bytes; the same size or more leaves the image as it was.
        if (e.data.size() >= RawSize(stream)) continue;  // not worth it
        Store(stream, e, c.raster.width, c.raster.height);
        written.insert(id);
        continue;
      }
      // From 300 to 150 the factor is 0.5, so 1200 pixels become 600.
      const double factor = s.resampleTo / resolution;
      // Never below one pixel: 3 pixels at a factor of 0.1 round to 0 and become 1.
      const long width = std::max(1L, std::lround(c.raster.width * factor));
      const long height = std::max(1L, std::lround(c.raster.height * factor));
      QPDFObjectHandle mask = dict.getKey("/SMask");
      QPDFObjectHandle newMask;
      if (mask.isStream()) {
        // Made before the image is stored, so that a mask that cannot be read skips the image with
        // nothing changed.
        newMask = ResampledMask(pdf, mask, width, height);
        if (!newMask.isInitialized()) continue;
      }
      // Exact samples take the nearest source pixel, because averaging would invent indexes or key
      // colors.
      const Raster small = Resampled(c.raster, width, height, c.exact);
      const Encoded e = Encode(small, type, s.quality, c.exact);
      Store(stream, e, width, height);
      written.insert(id);
      if (newMask.isInitialized()) {
        dict.replaceKey("/SMask", newMask);
        // The new mask is reported too, as it has an id the caller has not seen.
        written.insert(newMask.getObjGen());
      }
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception&) {
      // Damaged image data: the image stays as it was.
    } catch (const cos::CosError&) {
    }
  }
  return written;
}

}  // namespace kestrel::engine::images
