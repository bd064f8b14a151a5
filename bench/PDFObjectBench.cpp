// Creating and reading 100,000 integers in a dictionary: through the object
// model and through qpdf directly. ModelDictionary makes the values and
// puts them with engine calls and wraps each value read; ModelDictionaryClasses
// does what a .NET user's calls do, through the public classes (a wrapper
// for each value made and each value read, keys as UTF-16 text), one
// engine frame per call as the exports open.
#include <benchmark/benchmark.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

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

}  // namespace

BENCHMARK_MAIN();
