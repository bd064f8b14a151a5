// PDF function objects (see catalogue/Functions.h): each object is read and
// checked once into a compiled function, kept per thread until its document
// changes, and evaluated from that without touching the document again.
#include <qpdf/QPDF.hh>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/color/Calculator.h"
#include "engine/color/FunctionPoints.h"
#include "engine/cos/CosInternal.h"
#include "engine/cos/StreamData.h"
#include "engine/testing/KestrelFunctionTestHooks.h"

namespace kestrel::engine {
namespace {

using cos::Fail;

// Evaluate is the way in for every kind of function; each subclass supplies only Compute, which
// can rely on inputs inside the domain. Once read, a function is held through pointers to const,
// so the cache, a stitching function and a FunctionPoints can share it.
class Function {
 public:
  virtual ~Function() = default;
  // x holds Inputs() values, y room for Outputs(); both clipped here.
  void Evaluate(const double* x, double* y) const {
    // The fixed size is enough because Intervals refuses a Domain of more than kMaxFunctionValues
    // pairs.
    double clipped[limits::kMaxFunctionValues];
    for (int i = 0; i < inputs; ++i) {
      // NaN must be caught before the clamp, which would let it through. Infinities are fine: they
      // land on an end of the domain.
      if (std::isnan(x[i])) Raise(kErrBadParameter);
      clipped[i] = std::clamp(x[i], domain[2 * i], domain[2 * i + 1]);
    }
    Compute(clipped, y);
    for (int j = 0; j < outputs; ++j) {
      // Tested before the range is applied, since clamping would turn an infinite result into an
      // ordinary looking one.
      if (!std::isfinite(y[j])) Raise(kErrFunctionUndefined);
      if (!range.empty()) y[j] = std::clamp(y[j], range[2 * j], range[2 * j + 1]);
    }
  }

  int inputs = 0;
  int outputs = 0;
  // Pairs of lowest and highest, so input i uses entries 2i and 2i + 1. Intervals has checked that
  // each pair is in order, which std::clamp requires.
  std::vector<double> domain;
  std::vector<double> range;  // empty when the function has none

 protected:
  virtual void Compute(const double* x, double* y) const = 0;
};

// Maps x linearly without clipping: 0.25 in 0 to 1 becomes 1.75 in 0 to 7. An interval of no width
// gives ymin instead of dividing by zero.
double Interpolate(double x, double xmin, double xmax, double ymin, double ymax) {
  if (xmax == xmin) return ymin;
  return ymin + (x - xmin) * ((ymax - ymin) / (xmax - xmin));
}

// Multilinear interpolation in a grid of samples. A size of 2 by 3 with three outputs has strides
// 3 and 6: one step along the first input moves three floats, and one along the second moves six.
class Sampled final : public Function {
 public:
  std::vector<int> size;
  std::vector<double> encode;
  std::vector<float> samples;  // decoded, outputs per sample point, first input fastest

 protected:
  void Compute(const double* x, double* y) const override {
    std::size_t base = 0;
    std::size_t stride = static_cast<std::size_t>(outputs);
    std::size_t strides[limits::kMaxSampledInputs];
    double fraction[limits::kMaxSampledInputs];
    for (int i = 0; i < inputs; ++i) {
      const double last = size[i] - 1;
      double e = Interpolate(x[i], domain[2 * i], domain[2 * i + 1], encode[2 * i], encode[2 * i + 1]);
      e = std::clamp(e, 0.0, last);
      // The cell below e; a point on the last sample uses the cell before it.
      double cell = std::floor(e);
      // With size 3 and e at 2, the cell is 1 and the fraction 1, so the upper corner is sample 2.
      // Staying at cell 2 would make that corner sample 3, past the end.
      if (cell >= last && last > 0) cell = last - 1;
      fraction[i] = size[i] == 1 ? 0.0 : e - cell;
      base += static_cast<std::size_t>(cell) * stride;
      // An input with a single sample has no upper neighbor, so its stride and its fraction are
      // both 0.
      strides[i] = size[i] == 1 ? 0 : stride;
      stride *= static_cast<std::size_t>(size[i]);
    }
    for (int j = 0; j < outputs; ++j) y[j] = 0;
    // Every corner of the cell, weighted by how near the point is to it;
    // corners of weight 0 are skipped, so a point on a sample reads it.
    const unsigned corners = 1u << inputs;
    // Bit i of corner chooses the upper sample along input i. For fractions 0.25 and 0.5, corner 1
    // weighs 0.25 * 0.5 = 0.125, and the four weights add up to 1.
    for (unsigned corner = 0; corner < corners; ++corner) {
      double weight = 1;
      std::size_t at = base;
      for (int i = 0; i < inputs && weight != 0; ++i) {
        if (corner & (1u << i)) {
          weight *= fraction[i];
          at += strides[i];
        } else {
          weight *= 1 - fraction[i];
        }
      }
      // Without this skip, the index of a corner that has no weight would still be read.
      if (weight == 0) continue;
      for (int j = 0; j < outputs; ++j) y[j] += weight * samples[at + static_cast<std::size_t>(j)];
    }
  }
};

class Exponential final : public Function {
 public:
  std::vector<double> c0, c1;
  double n = 1;

 protected:
  void Compute(const double* x, double* y) const override {
    const double t = x[0];
    // A negative base has no real power for a fractional exponent, and zero has none for a
    // negative one. Both are raised here, before pow gives NaN or infinity.
    if (t < 0 && n != std::floor(n)) Raise(kErrFunctionUndefined);
    if (t == 0 && n < 0) Raise(kErrFunctionUndefined);
    const double p = std::pow(t, n);
    // Zero to the power n gives c0 and one gives c1. With c0 0.2, c1 1, n 2 and t 0.5, the result
    // is 0.2 + 0.25 * 0.8 = 0.4.
    for (int j = 0; j < outputs; ++j) y[j] = c0[j] + p * (c1[j] - c0[j]);
  }
};

class Stitching final : public Function {
 public:
  std::vector<std::shared_ptr<const Function>> functions;
  std::vector<double> bounds, encode;

 protected:
  void Compute(const double* x, double* y) const override {
    const double t = x[0];
    // A point on a bound belongs to the function above it.
    const std::size_t i = static_cast<std::size_t>(std::upper_bound(bounds.begin(), bounds.end(), t) - bounds.begin());
    const double low = i == 0 ? domain[0] : bounds[i - 1];
    const double high = i == bounds.size() ? domain[1] : bounds[i];
    const double e = Interpolate(t, low, high, encode[2 * i], encode[2 * i + 1]);
    // The part clips e to its own domain and its results to its own range; the stitching
    // function's range is applied afterwards, by its own Evaluate.
    functions[i]->Evaluate(&e, y);
  }
};

class Calculator final : public Function {
 public:
  calculator::Program program;

 protected:
  void Compute(const double* x, double* y) const override {
    // The calculator reports failures with its own exception type; they leave here as engine
    // errors carrying the same code.
    try {
      program.Run(x, inputs, y, outputs);
    } catch (const calculator::CalculatorError& e) {
      Raise(e.code);
    }
  }
};

// ---- Reading a function object ----

class Reader {
 public:
  // Reads a function and, through ReadStitching, the functions inside it. One Reader serves one
  // outermost function: path_, read_ and spent_ build up over the whole tree, and after an error
  // the reader must not be used again, since path_ is not unwound.
  std::shared_ptr<const Function> Read(QPDFObjectHandle object, int depth) {
    if (depth > limits::kMaxFunctionDepth) Fail(kErrFunctionTooDeep, Name());
    // A direct object has no number to recognize it by, so it is neither shared nor looked for on
    // the path; the depth limit above is what bounds such nesting.
    if (!object.isIndirect()) return ReadDirect(object, depth);
    const QPDFObjGen id = object.getObjGen();
    // A function met again on the path holds itself; met again elsewhere,
    // it is shared and read once.
    if (std::find(path_.begin(), path_.end(), id) != path_.end()) Fail(kErrFunctionTooDeep, cos::NameOf(id));
    const auto known = read_.find(id);
    if (known != read_.end()) return known->second;
    path_.push_back(id);
    std::shared_ptr<const Function> function = ReadDirect(object, depth);
    path_.pop_back();
    read_[id] = function;
    return function;
  }

 private:
  [[noreturn]] void Bad(ASErrorCode code = kErrBadFunction) const { Fail(code, Name()); }
  // The innermost indirect function being read, so an error in a direct part is reported under the
  // object that contains it.
  std::string Name() const { return path_.empty() ? std::string() : cos::NameOf(path_.back()); }

  std::vector<double> Numbers(QPDFObjectHandle array) const {
    if (!array.isArray()) Bad();
    std::vector<double> values;
    const int n = array.getArrayNItems();
    // Refused before anything is reserved, so a huge array costs no memory.
    if (n > 4 * limits::kMaxFunctionValues) Bad(kErrFunctionTooLarge);
    values.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      QPDFObjectHandle item = array.getArrayItem(i);
      if (!item.isInteger() && !item.isReal()) Bad();
      values.push_back(cos::NumberValue(item));
    }
    return values;
  }

  // Pairs of minimum and maximum, at least one.
  std::vector<double> Intervals(QPDFObjectHandle array) const {
    std::vector<double> values = Numbers(array);
    // The upper limit is what lets the evaluation code use arrays of fixed size.
    if (values.empty() || values.size() % 2 != 0 || values.size() / 2 > limits::kMaxFunctionValues) Bad();
    for (std::size_t i = 0; i < values.size(); i += 2) {
      // Written as a negated comparison so that NaN is refused along with a reversed pair.
      if (!(values[i] <= values[i + 1])) Bad();
    }
    return values;
  }

  std::shared_ptr<const Function> ReadDirect(QPDFObjectHandle object, int depth) {
    QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
    if (!dict.isDictionary()) Bad();
    QPDFObjectHandle type = dict.getKey("/FunctionType");
    if (!type.isInteger()) Bad();
    std::shared_ptr<Function> function;
    const long long kind = type.getIntValue();
    // Kinds 0 and 4 keep their data in a stream, so a plain dictionary claiming either is bad.
    if (kind == 0 && object.isStream()) function = ReadSampled(object, dict);
    else if (kind == 2) function = ReadExponential(dict);
    else if (kind == 3) function = ReadStitching(dict, depth);
    else if (kind == 4 && object.isStream()) function = ReadCalculator(object, dict);
    else Bad();
    return function;
  }

  // Sets inputs from Domain and, if there is a Range, outputs from it. Without one, outputs stays
  // 0 and the caller must set it from the function's own entries.
  void ReadDomainRange(Function& f, QPDFObjectHandle dict, bool rangeNeeded) const {
    f.domain = Intervals(dict.getKey("/Domain"));
    f.inputs = static_cast<int>(f.domain.size() / 2);
    QPDFObjectHandle range = dict.getKey("/Range");
    if (!range.isNull()) {
      f.range = Intervals(range);
      f.outputs = static_cast<int>(f.range.size() / 2);
    } else if (rangeNeeded) {
      Bad();
    }
  }

  std::shared_ptr<Function> ReadSampled(QPDFObjectHandle stream, QPDFObjectHandle dict) {
    auto f = std::make_shared<Sampled>();
    ReadDomainRange(*f, dict, true);
    // Bounds the fixed arrays in Sampled::Compute and its count of corners, which doubles with
    // each input.
    if (f->inputs > limits::kMaxSampledInputs) Bad(kErrFunctionTooLarge);
    const std::vector<double> size = Numbers(dict.getKey("/Size"));
    if (size.size() != static_cast<std::size_t>(f->inputs)) Bad();
    std::uint64_t points = 1;
    for (double s : size) {
      if (s < 1 || s != std::floor(s) || s > static_cast<double>(limits::kMaxFunctionSamples)) Bad();
      f->size.push_back(static_cast<int>(s));
      points *= static_cast<std::uint64_t>(s);
      // Tested after each factor, so that the product cannot keep growing through the remaining
      // ones.
      if (points > limits::kMaxFunctionSamples) Bad(kErrFunctionTooLarge);
    }
    const std::uint64_t count = points * static_cast<std::uint64_t>(f->outputs);
    if (count > limits::kMaxFunctionSamples) Bad(kErrFunctionTooLarge);
    QPDFObjectHandle bitsObject = dict.getKey("/BitsPerSample");
    if (!bitsObject.isInteger()) Bad();
    const long long bits = bitsObject.getIntValue();
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 12 && bits != 16 && bits != 24 && bits != 32) Bad();
    QPDFObjectHandle order = dict.getKey("/Order");
    if (!order.isNull() && (!order.isInteger() || (order.getIntValue() != 1 && order.getIntValue() != 3))) Bad();
    // Order 3 (cubic) is read, and interpolated linearly as readers may.
    QPDFObjectHandle encode = dict.getKey("/Encode");
    if (encode.isNull()) {
      for (int s : f->size) {
        f->encode.push_back(0);
        // By default the domain covers the whole grid: a size of 5 encodes to 0 through 4.
        f->encode.push_back(s - 1);
      }
    } else {
      f->encode = Numbers(encode);
      if (f->encode.size() != 2 * f->size.size()) Bad();
    }
    QPDFObjectHandle decodeObject = dict.getKey("/Decode");
    std::vector<double> decode = decodeObject.isNull() ? f->range : Numbers(decodeObject);
    if (decode.size() != f->range.size()) Bad();
    // Samples are packed with no padding between them, and only the end is rounded up to a whole
    // byte: three samples of 12 bits are 36 bits and need 5 bytes.
    const std::uint64_t bytes = (count * static_cast<std::uint64_t>(bits) + 7) / 8;
    if (bytes > limits::kMaxFunctionSampleBytes) Bad(kErrFunctionTooLarge);
    // Charged before the stream is decoded and the table allocated, so a table over the budget is
    // refused before it takes any memory.
    Spend(count * sizeof(float));
    cos::CheckFilterChain(stream);
    std::string data;
    // A stream may hold more than is needed, and the rest is ignored; one that ends early is
    // refused, since the loop below reads all of bytes without further tests.
    if (!cos::ReadDecodedPrefix(stream, static_cast<std::size_t>(bytes), data) || data.size() < bytes) Bad();
    // Samples are taken from the bits in order, high bit first, and decoded.
    const double top = bits == 32 ? 4294967295.0 : static_cast<double>((std::uint64_t{1} << bits) - 1);
    f->samples.resize(static_cast<std::size_t>(count));
    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    std::uint64_t bit = 0;
    for (std::size_t k = 0; k < f->samples.size(); ++k) {
      std::uint64_t value = 0;
      // Whole-byte samples always start on a byte boundary and are joined high byte first: 0x12
      // and 0x34 give 0x1234. Other widths go bit by bit: the second 12-bit sample starts at bit
      // 12, which is bit 3 of byte 1.
      if (bits % 8 == 0) {
        for (long long b = 0; b < bits; b += 8) value = (value << 8) | in[bit / 8 + static_cast<std::uint64_t>(b / 8)];
      } else {
        for (long long b = 0; b < bits; ++b) {
          const std::uint64_t at = bit + static_cast<std::uint64_t>(b);
          value = (value << 1) | ((in[at / 8] >> (7 - at % 8)) & 1u);
        }
      }
      bit += static_cast<std::uint64_t>(bits);
      const std::size_t j = k % static_cast<std::size_t>(f->outputs);
      // Each output has its own decode pair. An 8-bit sample of 51 is a fifth of 255, so a pair of
      // -1 and 1 turns it into -0.6.
      f->samples[k] = static_cast<float>(Interpolate(static_cast<double>(value), 0, top, decode[2 * j], decode[2 * j + 1]));
    }
    return f;
  }

  std::shared_ptr<Function> ReadExponential(QPDFObjectHandle dict) const {
    auto f = std::make_shared<Exponential>();
    ReadDomainRange(*f, dict, false);
    if (f->inputs != 1) Bad();
    QPDFObjectHandle c0 = dict.getKey("/C0");
    QPDFObjectHandle c1 = dict.getKey("/C1");
    f->c0 = c0.isNull() ? std::vector<double>{0} : Numbers(c0);
    f->c1 = c1.isNull() ? std::vector<double>{1} : Numbers(c1);
    // C0 and C1 must agree in length because Compute walks them together, and that length becomes
    // the number of outputs. With one of them missing, its single default value requires the other
    // to hold one number too.
    if (f->c0.size() != f->c1.size() || f->c0.empty() || f->c0.size() > limits::kMaxFunctionValues) Bad();
    if (!f->range.empty() && f->range.size() != 2 * f->c0.size()) Bad();
    f->outputs = static_cast<int>(f->c0.size());
    QPDFObjectHandle n = dict.getKey("/N");
    if (!n.isInteger() && !n.isReal()) Bad();
    f->n = cos::NumberValue(n);
    return f;
  }

  std::shared_ptr<Function> ReadStitching(QPDFObjectHandle dict, int depth) {
    auto f = std::make_shared<Stitching>();
    ReadDomainRange(*f, dict, false);
    if (f->inputs != 1) Bad();
    QPDFObjectHandle functions = dict.getKey("/Functions");
    if (!functions.isArray() || functions.getArrayNItems() < 1) Bad();
    const int k = functions.getArrayNItems();
    if (k > 4 * limits::kMaxFunctionValues) Bad(kErrFunctionTooLarge);
    int outputs = -1;
    for (int i = 0; i < k; ++i) {
      std::shared_ptr<const Function> part = Read(functions.getArrayItem(i), depth + 1);
      // Each part gets the one encoded value and writes straight into the caller's outputs, so all
      // must take one input and give the same number of results.
      if (part->inputs != 1 || (outputs >= 0 && part->outputs != outputs)) Bad();
      outputs = part->outputs;
      f->functions.push_back(std::move(part));
    }
    if (f->range.empty()) f->outputs = outputs;
    else if (f->outputs != outputs) Bad();
    f->bounds = Numbers(dict.getKey("/Bounds"));
    if (f->bounds.size() != static_cast<std::size_t>(k - 1)) Bad();
    double previous = f->domain[0];
    for (double bound : f->bounds) {
      // Equal neighbors and bounds on the ends of the domain are allowed; descending ones are not,
      // as the search in Compute relies on their order.
      if (bound < previous || bound > f->domain[1]) Bad();
      previous = bound;
    }
    f->encode = Numbers(dict.getKey("/Encode"));
    if (f->encode.size() != 2 * static_cast<std::size_t>(k)) Bad();
    return f;
  }

  std::shared_ptr<Function> ReadCalculator(QPDFObjectHandle stream, QPDFObjectHandle dict) {
    auto f = std::make_shared<Calculator>();
    ReadDomainRange(*f, dict, true);
    cos::CheckFilterChain(stream);
    std::string text;
    if (!cos::ReadDecoded(stream, text, limits::kMaxCalculatorProgramBytes, kErrCalculatorTooLong)) Bad();
    // The program's text counts toward the same budget as sample tables.
    Spend(text.size());
    try {
      f->program = calculator::Program::Parse(text.data(), text.size());
    } catch (const calculator::CalculatorError& e) {
      Bad(e.code);
    }
    return f;
  }

  // What one function and everything in it may hold together, so that
  // many parts each within the limits cannot add up to far more.
  void Spend(std::uint64_t bytes) {
    // A function shared inside the tree is charged once, because read_ answers for it after the
    // first reading.
    spent_ += bytes;
    if (spent_ > limits::kMaxFunctionSampleBytes) Bad(kErrFunctionTooLarge);
  }

  std::vector<QPDFObjGen> path_;
  std::map<QPDFObjGen, std::shared_ptr<const Function>> read_;
  std::uint64_t spent_ = 0;
};

// ---- The calling thread's functions read so far ----

struct Compiled {
  std::shared_ptr<const Function> function;
  ASUns32 doc = 0;
  std::uint64_t changes = 0;  // the document's count of changes when it was read
};

// The two numbers of a CosObj. They only find a cache entry; the document's Id and its change
// count decide whether that entry may still be used.
struct Key {
  ASUns32 a, b;
  bool operator==(const Key& other) const { return a == other.a && b == other.b; }
};
struct KeyHash {
  std::size_t operator()(const Key& k) const { return (static_cast<std::size_t>(k.a) << 32) ^ k.b; }
};

// Enough for the functions a page or a color conversion uses; when full it
// starts again.
constexpr std::size_t kCachedFunctions = 64;

// Finds the compiled form of a function, reading it when it is new to this thread or its document
// has changed since. A failed reading raises before anything is stored, so a bad function is read
// anew each time.
std::shared_ptr<const Function> FunctionOf(CosObj object) {
  thread_local std::unordered_map<Key, Compiled, KeyHash> cache;
  return cos::Run([&] {
    cos::Resolved resolved = cos::Resolve(object);
    if (resolved.IsNull()) Fail(kErrBadParameter);
    const Key key{object.a, object.b};
    const std::uint64_t changes = resolved.doc->ChangeCount();
    auto found = cache.find(key);
    if (found != cache.end() && found->second.doc == resolved.doc->Id() && found->second.changes == changes) {
      return found->second.function;
    }
    std::shared_ptr<const Function> function = Reader().Read(resolved.entry->object, 0);
    // Callers that hold a function keep it alive through their shared pointer when the cache is
    // emptied.
    if (cache.size() >= kCachedFunctions) cache.clear();
    cache[key] = Compiled{function, resolved.doc->Id(), changes};
    return function;
  });
}

// Evaluation once the function is found.
ASInt32 EvaluateFound(const Function* function, const float* inputs, ASInt32 inputCount, float* outputs,
                      ASInt32 capacity) {
  // The number of inputs must match exactly, while outputs may have room to spare. Both are
  // checked before anything is computed or written.
  if (inputCount != function->inputs) Raise(kErrBadParameter);
  if (capacity < function->outputs) Raise(kErrFunctionOutputs);
  double x[limits::kMaxFunctionValues];
  double y[limits::kMaxFunctionValues];
  for (ASInt32 i = 0; i < inputCount; ++i) x[i] = inputs[i];
  function->Evaluate(x, y);
  // Results beyond what a float holds are no finite result either.
  for (int j = 0; j < function->outputs; ++j) {
    // A double such as 1e39 is finite and passes Evaluate, yet it is too large for a float.
    // Outputs before the one refused have already been written when this raises.
    if (std::fabs(y[j]) > std::numeric_limits<float>::max()) Raise(kErrFunctionUndefined);
    outputs[j] = static_cast<float>(y[j]);
  }
  return function->outputs;
}

bool BadArguments(const float* inputs, ASInt32 inputCount, float* outputs, ASInt32 capacity) {
  // A null pointer is accepted with a count of 0.
  return inputCount < 0 || capacity < 0 || (inputs == nullptr && inputCount > 0) || (outputs == nullptr && capacity > 0);
}

}  // namespace

namespace functions {

struct FunctionPoints::Compiled {
  std::shared_ptr<const Function> function;
};

// Looks the function up once and then shares ownership of it, so neither an emptied cache nor a
// later change to the document affects the points evaluated afterwards.
FunctionPoints::FunctionPoints(CosObj function)
    : compiled_(std::make_shared<const Compiled>(Compiled{FunctionOf(function)})) {}

FunctionPoints::~FunctionPoints() = default;

ASInt32 FunctionPoints::Evaluate(const float* inputs, ASInt32 inputCount, float* outputs, ASInt32 capacity) const {
  if (BadArguments(inputs, inputCount, outputs, capacity)) Raise(kErrBadParameter);
  return EvaluateFound(compiled_->function.get(), inputs, inputCount, outputs, capacity);
}

}  // namespace functions
}  // namespace kestrel::engine

namespace kestrel::engine::slots::PDModel {

ASInt32 FunctionEvaluate(CosObj object, const float* inputs, ASInt32 inputCount, float* outputs, ASInt32 capacity) {
  if (BadArguments(inputs, inputCount, outputs, capacity)) Raise(kErrBadParameter);
  // The temporary shared pointer lives until the end of the full expression, so the raw pointer
  // stays valid throughout the evaluation.
  return EvaluateFound(FunctionOf(object).get(), inputs, inputCount, outputs, capacity);
}

// Reads and checks the whole function if it is not cached, so it raises for a bad one just as
// FunctionEvaluate does.
ASInt32 FunctionGetNumOutputs(CosObj object) { return FunctionOf(object)->outputs; }

}  // namespace kestrel::engine::slots::PDModel

namespace kestrel::test {

namespace {

// Parses and runs a bare program, without the domain and range clipping a function object gets. A
// calculator failure in either step comes back as its code, and success as 0. stepwise picks
// Interpret in place of Run, so that tests can compare the two on the same program.
ASErrorCode RunParsed(const char* program, std::size_t size, const double* inputs, int inputCount, double* outputs,
                      int outputCount, bool stepwise) {
  if (inputCount < 0 || outputCount < 0 || inputCount > engine::limits::kMaxCalculatorStack) return kErrBadParameter;
  try {
    const engine::calculator::Program parsed = engine::calculator::Program::Parse(program, size);
    if (stepwise) parsed.Interpret(inputs, inputCount, outputs, outputCount);
    else parsed.Run(inputs, inputCount, outputs, outputCount);
  } catch (const engine::calculator::CalculatorError& e) {
    return e.code;
  }
  return 0;
}

}  // namespace

ASErrorCode RunCalculator(const char* program, std::size_t size, const double* inputs, int inputCount, double* outputs,
                          int outputCount) {
  return RunParsed(program, size, inputs, inputCount, outputs, outputCount, false);
}

ASErrorCode RunCalculatorStepwise(const char* program, std::size_t size, const double* inputs, int inputCount,
                                  double* outputs, int outputCount) {
  return RunParsed(program, size, inputs, inputCount, outputs, outputCount, true);
}

}  // namespace kestrel::test
