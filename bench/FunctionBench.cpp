// A million evaluations of two functions a page's colors go through: a
// sampled function of 2 inputs and 4 outputs (17 x 17 samples of 8 bits,
// stored in a file) and a calculator tint transform of 1 input and 4
// outputs, each through the model's Apply and through the engine's
// evaluation slot alone, against the same formula in plain C++ (the
// bilinear interpolation of the same table; the tint's four products).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/color/Function.h"
#include "model/documents/Document.h"
#include "model/framework/Strings.h"
#include "model/objects/PDFObject.h"

namespace {

// Six benchmarks feed the same kind of input walk to two functions, each reached by three routes
// that differ in how much of the library lies between the loop and the arithmetic. The sampled
// cases share one byte formula: it fills the stream of a PDF written once per process and, for the
// plain case, a float table in memory. Whatever is built before a loop stays out of its timing.
constexpr int kSide = 17;
constexpr long kEvaluations = 1000000;

// Wraps modulo 256: Sample(1, 2, 3) is 13 + 14 + 183 = 210, while Sample(16, 16, 3) is 503 % 256 =
// 247.
unsigned char Sample(int i, int j, int k) { return static_cast<unsigned char>((i * 13 + j * 7 + k * 61) % 256); }

// The catalog's /Sampled is the function.
const std::string& SampledFile() {
  static const std::string file = [] {
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/bench-functions.pdf";
    QPDF pdf;
    pdf.emptyPDF();
    std::string data;
    // A sampled function's first input varies fastest, so i runs inside j, and the four outputs of
    // a grid point lie together: 17 * 17 * 4 = 1156 bytes. SampledPlain fills its table in the
    // same order.
    for (int j = 0; j < kSide; ++j) {
      for (int i = 0; i < kSide; ++i) {
        for (int k = 0; k < 4; ++k) data.push_back(static_cast<char>(Sample(i, j, k)));
      }
    }
    QPDFObjectHandle stream = pdf.newStream(data);
    stream.getDict().replaceKey(
        "/FunctionType", QPDFObjectHandle::newInteger(0));
    stream.getDict().replaceKey("/Domain", QPDFObjectHandle::parse("[0 1 0 1]"));
    stream.getDict().replaceKey("/Range", QPDFObjectHandle::parse("[0 1 0 1 0 1 0 1]"));
    // Must agree with kSide, which sets the amount of data above. Without /Encode and /Decode the
    // format's defaults apply: an input of 0 to 1 maps to grid position 0 to 16, and a byte of 0
    // to 255 to 0 to 1, as in SampledPlain.
    stream.getDict().replaceKey("/Size", QPDFObjectHandle::parse("[17 17]"));
    stream.getDict().replaceKey("/BitsPerSample", QPDFObjectHandle::newInteger(8));
    pdf.getRoot().replaceKey("/Sampled", stream);
    QPDFWriter writer(pdf, path.c_str());
    writer.write();
    return path;
  }();
  return file;
}

// The inputs of evaluation n: a walk over the unit square.
std::array<double, 2> Point(long n) { return {(n % 1000) / 999.0, ((n / 1000) % 1000) / 999.0}; }

// Member order matters: the function is looked up in the document's catalog, so the document is
// made before it, after the library, and destruction runs the other way round.
struct Sampled {
  kestrel::CLibrary library;
  kestrel::CDocument document{kestrel::framework::UTF8ToUTF16(SampledFile())};
  std::unique_ptr<kestrel::CFunction> function{kestrel::CFunction::MakeFromCosObj(
      document, kestrel::binding::Cos::DictGetByText(
                    kestrel::binding::Cos::DocGetRoot(kestrel::binding::PDModel::GetCosDoc(document.GetPDDoc())), "Sampled"))};
};

void SampledApply(benchmark::State& state) {
  Sampled s;
  kestrel::EngineExceptionFrame frame;
  long n = 0;
  for (auto _ : state) {
    const auto p = Point(n++);
    benchmark::DoNotOptimize(s.function->Apply({p[0], p[1]}));
  }
}

void SampledEngine(benchmark::State& state) {
  Sampled s;
  kestrel::EngineExceptionFrame frame;
  const kestrel::CosObj object = s.function->GetCosObj();
  long n = 0;
  float out[4];
  for (auto _ : state) {
    const auto p = Point(n++);
    const float in[2] = {static_cast<float>(p[0]), static_cast<float>(p[1])};
    benchmark::DoNotOptimize(kestrel::binding::PDModel::FunctionEvaluate(object, in, 2, out, 4));
  }
}

void SampledPlain(benchmark::State& state) {
  std::vector<float> table;
  for (int j = 0; j < kSide; ++j) {
    for (int i = 0; i < kSide; ++i) {
      for (int k = 0; k < 4; ++k) table.push_back(Sample(i, j, k) / 255.0f);
    }
  }
  long n = 0;
  float out[4];
  for (auto _ : state) {
    const auto p = Point(n++);
    const double x = p[0] * (kSide - 1), y = p[1] * (kSide - 1);
    // At an input of 1, x is 16; the cap keeps i at 15 with fx = 1, so at(i + 1, j) reads the last
    // column and not an entry outside the row.
    const int i = std::min(static_cast<int>(x), kSide - 2), j = std::min(static_cast<int>(y), kSide - 2);
    const double fx = x - i, fy = y - j;
    for (int k = 0; k < 4; ++k) {
      auto at = [&](int a, int b) { return table[static_cast<std::size_t>((b * kSide + a) * 4 + k)]; };
      out[k] = static_cast<float>((1 - fx) * (1 - fy) * at(i, j) + fx * (1 - fy) * at(i + 1, j) +
                                  (1 - fx) * fy * at(i, j + 1) + fx * fy * at(i + 1, j + 1));
    }
    benchmark::DoNotOptimize(out);
  }
}

// Each "dup ... exch" leaves a product beneath the input, and the last mul uses the input up. For
// 0.5 the stack ends as 0.4 0.3 0.1 0.05, the order of TintPlain's outputs.
constexpr char16_t kTint[] = u"{ dup 0.8 mul exch dup 0.6 mul exch dup 0.2 mul exch 0.1 mul }";

void TintApply(benchmark::State& state) {
  kestrel::CLibrary library;
  kestrel::CPostScriptCalculatorFunction tint({0, 1}, {0, 1, 0, 1, 0, 1, 0, 1}, kTint);
  kestrel::EngineExceptionFrame frame;
  long n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(tint.Apply({(n++ % 1000) / 999.0}));
}

void TintEngine(benchmark::State& state) {
  kestrel::CLibrary library;
  kestrel::CPostScriptCalculatorFunction tint({0, 1}, {0, 1, 0, 1, 0, 1, 0, 1}, kTint);
  kestrel::EngineExceptionFrame frame;
  const kestrel::CosObj object = tint.GetCosObj();
  long n = 0;
  float out[4];
  for (auto _ : state) {
    const float in = static_cast<float>((n++ % 1000) / 999.0);
    benchmark::DoNotOptimize(kestrel::binding::PDModel::FunctionEvaluate(object, &in, 1, out, 4));
  }
}

void TintPlain(benchmark::State& state) {
  long n = 0;
  float out[4];
  for (auto _ : state) {
    const double x = (n++ % 1000) / 999.0;
    out[0] = static_cast<float>(x * 0.8);
    out[1] = static_cast<float>(x * 0.6);
    out[2] = static_cast<float>(x * 0.2);
    out[3] = static_cast<float>(x * 0.1);
    benchmark::DoNotOptimize(out);
  }
}

}  // namespace

// With the count fixed, n runs from 0 to 999999 in each case; the sampled ones so visit each point
// of the 1000 x 1000 walk once, ending at (1, 1).
BENCHMARK(SampledApply)->Iterations(kEvaluations);
BENCHMARK(SampledEngine)->Iterations(kEvaluations);
BENCHMARK(SampledPlain)->Iterations(kEvaluations);
BENCHMARK(TintApply)->Iterations(kEvaluations);
BENCHMARK(TintEngine)->Iterations(kEvaluations);
BENCHMARK(TintPlain)->Iterations(kEvaluations);

BENCHMARK_MAIN();
