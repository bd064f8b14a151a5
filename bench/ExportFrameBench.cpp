// The cost of the export frame: checks, the initialised test, the engine
// exception frame and the handlers around a member that does almost nothing.
#include <benchmark/benchmark.h>

#include "model/binding/Library.h"
#include "model/interop/Export.h"

namespace frame = kestrel::interop::frame;

namespace {

struct CCounter {
  int value = 0;
};

}  // namespace

KESTREL_EXPORT int Bench_Counter_Next(CCounter* self) {
  return frame::Standard({frame::Self(self, "CCounter")}, [&] { return ++self->value; });
}

KESTREL_EXPORT int Bench_Counter_NextPlain(CCounter* self) {
  return frame::Plain({frame::Self(self, "CCounter")}, [&] { return ++self->value; });
}

static void FramedExport(benchmark::State& state) {
  kestrel::CLibrary library;
  CCounter counter;
  for (auto _ : state) benchmark::DoNotOptimize(Bench_Counter_Next(&counter));
}
BENCHMARK(FramedExport);

static void PlainExport(benchmark::State& state) {
  CCounter counter;
  for (auto _ : state) benchmark::DoNotOptimize(Bench_Counter_NextPlain(&counter));
}
BENCHMARK(PlainExport);

BENCHMARK_MAIN();
