// Creating and reading 100,000 integers in a dictionary: through the object
// model and through qpdf directly. ModelDictionary makes the values and
// puts them with engine calls and wraps each value read; ModelDictionaryClasses
// does what a .NET user's calls do, through the public classes (a wrapper
// for each value made and each value read, keys as UTF-16 text), one
// engine frame per call as the exports open. EngineDictionary,
// EngineDictionaryInterleaved, ModelWrappers and QpdfDictionaryPhases are
// for finding where time goes: engine calls alone under one frame (made
// all first and timed by phase, or in ModelDictionary's order), one
// wrapper's life alone, and qpdf's phases (printed to stderr at the end).
#include <benchmark/benchmark.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/documents/Document.h"
#include "model/objects/PDFDict.h"
#include "model/objects/PDFObject.h"
#include "model/objects/PDFScalars.h"

namespace {

constexpr int kCount = 100000;

std::vector<std::string> Keys() {
  std::vector<std::string> keys;
  for (int i = 0; i < kCount; ++i) keys.push_back("K" + std::to_string(i));
  return keys;
}

void ModelDictionary(benchmark::State& state) {
  kestrel::CLibrary library;
  const std::vector<std::string> keys = Keys();
  for (auto _ : state) {
    kestrel::CDocument document;
    const kestrel::CosDoc doc = kestrel::binding::PDModel::GetCosDoc(document.GetPDDoc());
    kestrel::CosObj dict;
    {
      kestrel::EngineExceptionFrame frame;
      dict = kestrel::binding::Cos::NewDict(doc, 0, 0);
    }
    for (int i = 0; i < kCount; ++i) {
      kestrel::EngineExceptionFrame frame;
      kestrel::binding::Cos::DictPutByText(dict, keys[i].c_str(), kestrel::binding::Cos::NewInteger(doc, 0, i));
    }
    long sum = 0;
    for (int i = 0; i < kCount; ++i) {
      kestrel::EngineExceptionFrame frame;
      std::unique_ptr<kestrel::CPDFObject> value(
          kestrel::CreatePDFObject(&document, kestrel::binding::Cos::DictGetByText(dict, keys[i].c_str())));
      sum += kestrel::binding::Cos::IntegerValue(value->GetCosObj());
    }
    benchmark::DoNotOptimize(sum);
    document.Close();
  }
}
BENCHMARK(ModelDictionary)->Unit(benchmark::kMillisecond);

void ModelDictionaryClasses(benchmark::State& state) {
  kestrel::CLibrary library;
  std::vector<std::u16string> keys;
  for (const std::string& key : Keys()) keys.emplace_back(key.begin(), key.end());
  for (auto _ : state) {
    kestrel::CDocument document;
    std::unique_ptr<kestrel::CPDFDict> dict;
    {
      kestrel::EngineExceptionFrame frame;
      dict = std::make_unique<kestrel::CPDFDict>(document, false);
    }
    for (int i = 0; i < kCount; ++i) {
      std::unique_ptr<kestrel::CPDFInteger> value;
      {
        kestrel::EngineExceptionFrame frame;
        value = std::make_unique<kestrel::CPDFInteger>(i, document, false);
      }
      kestrel::EngineExceptionFrame frame;
      dict->Put(keys[i], value.get());
    }
    long sum = 0;
    for (int i = 0; i < kCount; ++i) {
      std::unique_ptr<kestrel::CPDFObject> value;
      {
        kestrel::EngineExceptionFrame frame;
        value.reset(dict->Get(keys[i]));
      }
      kestrel::EngineExceptionFrame frame;
      sum += static_cast<const kestrel::CPDFInteger&>(*value).GetValue();
    }
    benchmark::DoNotOptimize(sum);
    dict.reset();
    document.Close();
  }
}
BENCHMARK(ModelDictionaryClasses)->Unit(benchmark::kMillisecond);

void QpdfDictionary(benchmark::State& state) {
  std::vector<std::string> keys = Keys();
  for (auto& key : keys) key = "/" + key;
  for (auto _ : state) {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    for (int i = 0; i < kCount; ++i) dict.replaceKey(keys[i], QPDFObjectHandle::newInteger(i));
    long sum = 0;
    for (int i = 0; i < kCount; ++i) sum += dict.getKey(keys[i]).getIntValue();
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(QpdfDictionary)->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;

// Mean milliseconds of each phase over a benchmark's iterations.
struct Phases {
  const char* side;
  double made = 0, put = 0, got = 0, closed = 0;
  int runs = 0;
  void Add(Clock::time_point t0, Clock::time_point t1, Clock::time_point t2, Clock::time_point t3,
           Clock::time_point t4) {
    auto ms = [](Clock::time_point a, Clock::time_point b) {
      return std::chrono::duration<double, std::milli>(b - a).count();
    };
    made += ms(t0, t1);
    put += ms(t1, t2);
    got += ms(t2, t3);
    closed += ms(t3, t4);
    ++runs;
  }
  ~Phases() {
    if (runs > 0)
      std::fprintf(stderr, "%s: make %.1f ms, put %.1f ms, get %.1f ms, close %.1f ms\n", side, made / runs,
                   put / runs, got / runs, closed / runs);
  }
};

void EngineDictionary(benchmark::State& state) {
  kestrel::CLibrary library;
  const std::vector<std::string> keys = Keys();
  Phases phases{"engine calls"};
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    kestrel::CDocument document;
    const kestrel::CosDoc doc = kestrel::binding::PDModel::GetCosDoc(document.GetPDDoc());
    Clock::time_point t1, t2, t3;
    {
      kestrel::EngineExceptionFrame frame;
      const kestrel::CosObj dict = kestrel::binding::Cos::NewDict(doc, 0, 0);
      std::vector<kestrel::CosObj> made(kCount);
      for (int i = 0; i < kCount; ++i) made[i] = kestrel::binding::Cos::NewInteger(doc, 0, i);
      t1 = Clock::now();
      for (int i = 0; i < kCount; ++i) kestrel::binding::Cos::DictPutByText(dict, keys[i].c_str(), made[i]);
      t2 = Clock::now();
      long sum = 0;
      for (int i = 0; i < kCount; ++i)
        sum += kestrel::binding::Cos::IntegerValue(kestrel::binding::Cos::DictGetByText(dict, keys[i].c_str()));
      t3 = Clock::now();
      benchmark::DoNotOptimize(sum);
    }
    document.Close();
    phases.Add(t0, t1, t2, t3, Clock::now());
  }
}
BENCHMARK(EngineDictionary)->Unit(benchmark::kMillisecond);

// The same engine calls as ModelDictionary, in the same order (each value
// made just before it is put), under one frame and without wrappers: what
// ModelDictionary costs beyond this is the model's.
void EngineDictionaryInterleaved(benchmark::State& state) {
  kestrel::CLibrary library;
  const std::vector<std::string> keys = Keys();
  for (auto _ : state) {
    kestrel::CDocument document;
    const kestrel::CosDoc doc = kestrel::binding::PDModel::GetCosDoc(document.GetPDDoc());
    {
      kestrel::EngineExceptionFrame frame;
      const kestrel::CosObj dict = kestrel::binding::Cos::NewDict(doc, 0, 0);
      for (int i = 0; i < kCount; ++i)
        kestrel::binding::Cos::DictPutByText(dict, keys[i].c_str(), kestrel::binding::Cos::NewInteger(doc, 0, i));
      long sum = 0;
      for (int i = 0; i < kCount; ++i)
        sum += kestrel::binding::Cos::IntegerValue(kestrel::binding::Cos::DictGetByText(dict, keys[i].c_str()));
      benchmark::DoNotOptimize(sum);
    }
    document.Close();
  }
}
BENCHMARK(EngineDictionaryInterleaved)->Unit(benchmark::kMillisecond);

// The model's cost of one wrapper alone: 100,000 wrappers of one integer
// made and destroyed, each under the document (one engine type read each).
void ModelWrappers(benchmark::State& state) {
  kestrel::CLibrary library;
  kestrel::CDocument document;
  const kestrel::CosDoc doc = kestrel::binding::PDModel::GetCosDoc(document.GetPDDoc());
  kestrel::EngineExceptionFrame frame;
  const kestrel::CosObj value = kestrel::binding::Cos::NewInteger(doc, 0, 7);
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      std::unique_ptr<kestrel::CPDFObject> wrapper(kestrel::CreatePDFObject(&document, value));
      benchmark::DoNotOptimize(wrapper.get());
    }
  }
}
BENCHMARK(ModelWrappers)->Unit(benchmark::kMillisecond);

void QpdfDictionaryPhases(benchmark::State& state) {
  std::vector<std::string> keys = Keys();
  for (auto& key : keys) key = "/" + key;
  Phases phases{"qpdf"};
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    Clock::time_point t1, t2, t3;
    {
      QPDF pdf;
      pdf.emptyPDF();
      QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
      std::vector<QPDFObjectHandle> made(kCount);
      for (int i = 0; i < kCount; ++i) made[i] = QPDFObjectHandle::newInteger(i);
      t1 = Clock::now();
      for (int i = 0; i < kCount; ++i) dict.replaceKey(keys[i], made[i]);
      t2 = Clock::now();
      long sum = 0;
      for (int i = 0; i < kCount; ++i) sum += dict.getKey(keys[i]).getIntValue();
      t3 = Clock::now();
      benchmark::DoNotOptimize(sum);
    }
    phases.Add(t0, t1, t2, t3, Clock::now());
  }
}
BENCHMARK(QpdfDictionaryPhases)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
