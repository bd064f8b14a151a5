// PDF functions through the exports: made from values, read from files of
// every type and evaluated against values computed here, calculator
// programs against Ghostscript running the same code, and the named
// functions.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelCosTestHooks.h"
#include "engine/testing/KestrelFunctionTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/color/FunctionExports.h"
#include "model/documents/DocumentExports.h"
#include "model/interop/Handover.h"
#include "model/objects/PDFObject.h"
#include "model/objects/PDFStream.h"
#include "tests/host/Host.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/LoweredBudget.h"
#include "tests/support/TestPdfs.h"

namespace {

using host::Kind;
using kestrel::CDocument;
using kestrel::CExponentialFunction;
using kestrel::CFunction;
using kestrel::CNamedFunction;
using kestrel::CosObj;
using kestrel::CPostScriptCalculatorFunction;
using kestrel::interop::FactoryClass;
namespace binding = kestrel::binding;

using Vec = std::vector<double>;

// Takes ownership of a vector that an export returns and frees it after copying. A null result
// comes back as an empty vector, so a test that must tell the two apart compares the raw pointer
// with nullptr instead, as the checks of a missing Range do.
template <class T>
std::vector<T> Take(std::vector<T>* values) {
  std::unique_ptr<std::vector<T>> owned(values);
  return owned ? *owned : std::vector<T>{};
}

// Cuts each UTF-16 unit to one char, which is right only for ASCII text. A missing string becomes
// "<null>", so that it can't be mistaken for an empty one.
std::string Narrow(const std::optional<std::u16string>& text) {
  return text ? std::string(text->begin(), text->end()) : std::string("<null>");
}

// Builds the text that an engine error must start with. The table is expanded from the error list
// itself, so its wording isn't repeated here, and it is built once, on the first call. A code that
// isn't in the list makes at() throw.
std::string EngineMessage(kestrel::ASErrorCode code) {
  static const std::map<kestrel::ASErrorCode, std::string> messages = {
#define KESTREL_ERROR_TEXT(name, code, message) {code, message},
      KESTREL_ERRORS(KESTREL_ERROR_TEXT)
#undef KESTREL_ERROR_TEXT
  };
  return "Kestrel Library Error: " + messages.at(code) + " Error number: " + std::to_string(code);
}

// One engine error of that code; errors about a stored object name it.
void ExpectEngineError(kestrel::ASErrorCode code) {
  // Taking the pending errors also hands over the list, so the size is asserted before the first
  // element is read. A failed assertion leaves only this helper; the calling test runs on.
  const std::vector<host::Pending> pending = host::TakePending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].kind, Kind::Library);
  EXPECT_EQ(pending[0].code, code);
  // rfind with position 0 is a test for a prefix: text after the standard message, such as the
  // name of an object, is allowed.
  EXPECT_EQ(pending[0].message.rfind(EngineMessage(code), 0), 0u) << pending[0].message;
}

// Compresses data with qpdf's pipeline, where the flate stage writes into the buffer stage. The
// buffer is declared first because it must outlive the stage that points to it.
std::string Deflate(const std::string& data) {
  Pl_Buffer buffer("out");
  Pl_Flate flate("flate", &buffer, Pl_Flate::a_deflate);
  flate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
  // The compressor holds back output until it is finished, and the buffer can be read only after
  // that, so this has to come before the bytes are fetched.
  flate.finish();
  auto bytes = buffer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
}

// Samples packed high bit first, as a sampled function stores them.
std::string Pack(const std::vector<unsigned long>& samples, int bits) {
  // Samples follow one another without gaps, so they may straddle bytes: the 12-bit samples 0xABC
  // and 0xDEF become the bytes AB CD EF.
  std::string out;
  unsigned long long acc = 0;
  int held = 0;
  for (unsigned long s : samples) {
    for (int b = bits - 1; b >= 0; --b) {
      acc = (acc << 1) | ((s >> b) & 1);
      if (++held == 8) {
        out.push_back(static_cast<char>(acc));
        acc = 0;
        held = 0;
      }
    }
  }
  // Bits left over are moved to the top of a last byte and filled up with zeros. Five samples of
  // 12 bits make 60 bits, so the eighth byte holds 4 sample bits and 4 zeros.
  if (held > 0) out.push_back(static_cast<char>(acc << (8 - held)));
  return out;
}

// The Length is the size of the data as stored, so compressed data must be passed in already
// compressed, with its Filter in the dictionary text. The newline before endstream is not counted.
std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Fixture for tests that need a library and stored functions. Open writes a small PDF and opens
// it, Entry finds an object in it by key, and Stored makes a function from that object and passes
// it through the host, so Open has to run before the other two.
class Functions : public kestrel::test::LibraryTest {
 protected:
  // The base class is torn down first, and the files are removed only after that, since a document
  // may still be reading from its file until then.
  void TearDown() override {
    LibraryTest::TearDown();
    for (const std::string& file : files) std::filesystem::remove(file);
  }

  // A document whose catalog's /Test names each of the objects (3 on),
  // under its key.
  CDocument* Open(const std::vector<std::pair<std::string, std::string>>& objects) {
    // Object 1 is the catalog and object 2 the empty page tree, so objects[0] becomes object 3.
    // References written inside the objects' own text rely on this count: putting a new entry in
    // the middle of a list shifts the numbers after it.
    std::string test = "<<";
    // The first element only keeps the catalog's place. Its text needs the finished /Test
    // dictionary, so it is filled in after the loop.
    std::vector<std::string> all = {"", "<< /Type /Pages /Kids [] /Count 0 >>"};
    for (std::size_t i = 0; i < objects.size(); ++i) {
      // An object with an empty key still gets its number but no name in /Test. It can be reached
      // only by a reference from another object.
      if (!objects[i].first.empty()) test += " /" + objects[i].first + " " + std::to_string(i + 3) + " 0 R";
      all.push_back(objects[i].second);
    }
    all[0] = "<< /Type /Catalog /Pages 2 0 R /Test " + test + " >> >>";
    // The process id keeps test processes running side by side apart, and the count of files keeps
    // a second Open in the same test from overwriting the first file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("functions-" + std::to_string(getpid()) + "-" + std::to_string(files.size()) + ".pdf"))
                                 .string();
    files.push_back(path);
    testpdf::Store(path, testpdf::Assemble(all));
    // The path is widened char by char, which holds for ASCII paths only. The new document is not
    // taken from the call's result but from the host, on the next line.
    CSharp_new_Document__SWIG_1(host::Bstr(std::u16string(path.begin(), path.end())));
    document = host::Expect<CDocument>(FactoryClass::Document);
    return document;
  }

  // Walks from the catalog of the document opened last through /Test to the entry named by the
  // key.
  CosObj Entry(const char* key) {
    const CosObj root = binding::Cos::DocGetRoot(binding::PDModel::GetCosDoc(document->GetPDDoc()));
    return binding::Cos::DictGetByText(binding::Cos::DictGetByText(root, "Test"), key);
  }

  // A stored function, handed to .NET as the class of its kind.
  CFunction* Stored(const char* key, FactoryClass expected = FactoryClass::Function) {
    // Stays null when making the function raises an engine error. The expectation then records the
    // failure and the caller gets null, which it has to check before using the result.
    CFunction* made = nullptr;
    EXPECT_EQ(kestrel::CatchEngineError([&] { made = CFunction::MakeFromCosObj(*document, Entry(key)); }), 0);
    if (made == nullptr) return nullptr;
    // Sends the function through the same handover that gives .NET its objects, so that Expect can
    // check which class was chosen for it. A sampled or stitching function has no class of its own
    // and arrives as the plain Function.
    kestrel::interop::MakeManagedFunction(made, kestrel::interop::kOwned);
    return host::Expect<CFunction>(expected);
  }

  // Set by the latest Open and not deleted by the fixture.
  CDocument* document = nullptr;
  std::vector<std::string> files;
};

// The inputs are taken by value so that a test can pass a braced list and the export still gets
// the address of a real vector. A call that fails is seen through the pending error, not through
// the vector returned.
Vec Apply(CFunction* f, Vec in) { return Take(CSharp_Function_Apply(f, &in)); }

void ExpectNear(const Vec& got, const Vec& expected, double tolerance = 1e-6) {
  // The sizes must agree before the loop indexes both vectors by the length of one of them.
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], tolerance) << "value " << i;
}

// ---- Made from values ----

TEST_F(Functions, ExponentialFromValues) {
  Vec domain{0, 1}, c0{0}, c1{1};
  // The export doesn't return the function to the test: the new object arrives through the host's
  // factory, and Expect takes it from there while checking its class.
  CSharp_new_ExponentialFunction(&domain, 1, &c0, &c1, 1);
  auto* f = host::Expect<CExponentialFunction>(FactoryClass::ExponentialFunction);
  // With N of 1, C0 of 0 and C1 of 1 the function returns its input. 0.5 is exact in single and
  // double precision, so the comparison needs no tolerance.
  EXPECT_EQ(Apply(CSharp_ExponentialFunctionUpcast(f), {0.5}), (Vec{0.5}));
  EXPECT_EQ(CSharp_Function_NOutputs_get(f), 1);
  // A function without a Range gives a null pointer, not an empty vector, so the pointer is
  // compared without Take.
  EXPECT_EQ(CSharp_Function_Range_get(f), nullptr);

  Vec three0{0, 0, 0}, three1{1, 0.5, 0};
  CSharp_new_ExponentialFunction(&domain, 3, &three0, &three1, 1);
  auto* g = host::Expect<CExponentialFunction>(FactoryClass::ExponentialFunction);
  EXPECT_EQ(Narrow(host::TakeBstr(CSharp_ExponentialFunction_ToString(g))),
            "[ ExponentialFunction, NInputs=1, NOutputs=3, Domain=[ 0, 1 ], N=1, C0=[ 0, 0, 0 ], C1=[ 1, 0.5, 0 ] ]");
  Vec range{0, 1, 0, 1, 0, 1};
  // Three outputs need three pairs in the Range. Once it is set, ToString lists it between Domain
  // and N, as the second text below shows.
  CSharp_Function_Range_set(g, &range);
  CSharp_ExponentialFunction_N_set(g, 2.2);
  // N passes through single precision: 2.2 reads back as the double nearest to 2.2f, not as 2.2.
  // The expected outputs below are computed from 2.2f for the same reason.
  EXPECT_EQ(CSharp_ExponentialFunction_N_get(g), static_cast<double>(2.2f));
  EXPECT_EQ(Narrow(host::TakeBstr(CSharp_Function_ToString(g))),
            "[ ExponentialFunction, NInputs=1, NOutputs=3, Domain=[ 0, 1 ], Range=[ 0, 1, 0, 1, 0, 1 ], N=2.2, "
            "C0=[ 0, 0, 0 ], C1=[ 1, 0.5, 0 ] ]");
  // Each output is C0 + x^N * (C1 - C0), so C1 of 1, 0.5 and 0 gives the power, half of it and
  // zero.
  ExpectNear(Apply(g, {0.5}), {std::pow(0.5, 2.2f), 0.5 * std::pow(0.5, 2.2f), 0}, 1e-6);

  // Checks in their order, each before anything is made.
  const long handles = kestrel::test::LiveCosHandles(binding::PDModel::GetCosDoc(kestrel::CLibrary::GetScratchDocument()));
  struct Case {
    Vec domain;
    int n;
    Vec c0, c1;
    std::string message;
  };
  // The first case has an odd domain and also an n of 0, and expects the message about the domain:
  // the domain is checked before n. The later cases break one thing at a time.
  const Case cases[] = {
      {{0, 1, 2}, 0, {0}, {1}, "domain must have a positive even number of elements"},
      {{}, 1, {0}, {1}, "domain must have a positive even number of elements"},
      {{0, 1}, 0, {0}, {1}, "n must be a positive integer"},
      {{0, 1}, 3, {0, 0}, {1, 1, 1}, "For this function of 3 outputs, there must be 3 elements in the C0"},
      {{0, 1}, 3, {0, 0, 0}, {1, 1}, "For this function of 3 outputs, there must be 3 elements in the C1"},
  };
  // Each case is copied because the exports take pointers to vectors that aren't const.
  for (Case c : cases) {
    CSharp_new_ExponentialFunction(&c.domain, c.n, &c.c0, &c.c1, 1);
    host::ExpectPending(Kind::Application, c.message);
  }
  EXPECT_EQ(kestrel::test::LiveCosHandles(binding::PDModel::GetCosDoc(kestrel::CLibrary::GetScratchDocument())), handles);
  // Both valid functions were taken by Expect above, so a proxy still waiting here could only come
  // from a refused call.
  EXPECT_TRUE(host::Proxies().empty());

  // A setter that refuses its value must leave the old one in place: C0 still has its three zeros
  // afterwards.
  Vec two{1, 2};
  CSharp_ExponentialFunction_C0_set(g, &two);
  host::ExpectPending(Kind::Application, "For this function of 3 outputs, there must be 3 elements in the C0");
  EXPECT_EQ(Take(CSharp_ExponentialFunction_C0_get(g)), three0);
  CSharp_new_ExponentialFunction(nullptr, 1, &c0, &c1, 1);
  host::ExpectPending(Kind::ArgumentNull, "std::vector<double > const & type is null");
}

TEST_F(Functions, DomainAndRangeKeepTheirSizes) {
  Vec domain{0, 1}, c0{0}, c1{1};
  CSharp_new_ExponentialFunction(&domain, 1, &c0, &c1, 1);
  auto* f = host::Expect<CFunction>(FactoryClass::ExponentialFunction);
  // Two pairs are one too many for one input and one output. The message gives the count of values
  // wanted, which is twice the count of inputs or outputs.
  Vec four{0, 1, 0, 1};
  CSharp_Function_Domain_set(f, &four);
  host::ExpectPending(Kind::Application, "For this function of 1 inputs, there must be 2 elements in the Domain");
  CSharp_Function_Range_set(f, &four);
  host::ExpectPending(Kind::Application, "For this function of 1 outputs, there must be 2 elements in the Range");
  // Stored numbers are single precision, so 0.1 comes back as 0.1f widened to double, while 1
  // comes back unchanged.
  Vec tenth{0.1, 1};
  CSharp_Function_Domain_set(f, &tenth);
  EXPECT_EQ(Take(CSharp_Function_Domain_get(f)), (Vec{static_cast<double>(0.1f), 1}));
  // Clones share the implementation: the clone sees the edit, and the
  // cached evaluation does too.
  std::unique_ptr<CFunction> clone(f->QM_SWIG_Internal_Clone());
  Vec half{0.5, 1};
  // The edit goes in through the clone and is read through the original. An evaluation prepared
  // before the edit must not be used afterwards: with the old Domain, the input 0.25 would give
  // 0.25 instead of 0.5.
  CSharp_Function_Domain_set(clone.get(), &half);
  EXPECT_EQ(Take(CSharp_Function_Domain_get(f)), half);
  EXPECT_EQ(Apply(f, {0.25}), (Vec{0.5}));  // clipped to the new Domain
  Vec range{0, 0.25};
  // The Range clips the output where the Domain clips the input: 0.75 is inside the Domain and
  // passes through as 0.75, then is lowered to 0.25.
  CSharp_Function_Range_set(f, &range);
  EXPECT_EQ(Apply(f, {0.75}), (Vec{0.25}));
  // Null is a valid value for the Range and removes it, whereas a null Domain is refused further
  // down. The count of outputs stays 1 without a Range, and 0.75 is no longer clipped.
  CSharp_Function_Range_set(f, nullptr);
  EXPECT_EQ(CSharp_Function_Range_get(f), nullptr);
  EXPECT_EQ(CSharp_Function_NOutputs_get(f), 1);
  EXPECT_EQ(Apply(f, {0.75}), (Vec{0.75}));
  // Two inputs for a function of one. Only the pending error matters here, so the result is
  // dropped.
  Apply(f, {0.5, 0.5});
  host::ExpectPending(Kind::Application, "function requires 1 arguments");
  // A null function and a null argument have different messages, and the null function's own
  // wording changes between exports, with or without "const". The texts are compared as they
  // stand.
  CSharp_Function_Apply(nullptr, &range);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CFunction const *");
  CSharp_Function_Apply(f, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "std::vector<double > const & type is null");
  CSharp_Function_Domain_set(f, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null std::vector<double >");
  CSharp_Function_NInputs_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CFunction *");
}

TEST_F(Functions, CalculatorFromValues) {
  // For a calculator function the count of outputs comes from the Range: four pairs, four outputs.
  Vec domain{0, 1}, range{0, 1, 0, 1, 0, 1, 0, 1};
  const std::u16string code = u"{ 0 0 0 4 -1 roll }";
  CSharp_new_PostScriptCalculatorFunction(&domain, &range, host::Bstr(code));
  auto* f = host::Expect<CPostScriptCalculatorFunction>(FactoryClass::PostScriptCalculatorFunction);
  // The input 0.4 lies below the three zeros, and "4 -1 roll" brings the lowest of the four to the
  // top, which leaves 0 0 0 0.4.
  ExpectNear(Apply(CSharp_PostScriptCalculatorFunctionUpcast(f), {0.4}), {0, 0, 0, 0.4});
  EXPECT_EQ(host::TakeBstr(CSharp_PostScriptCalculatorFunction_Code_get(f)), code);
  EXPECT_EQ(Narrow(host::TakeBstr(CSharp_PostScriptCalculatorFunction_ToString(f))),
            "[ PostScriptCalculatorFunction, NInputs=1, NOutputs=4, Domain=[ 0, 1 ], "
            "Range=[ 0, 1, 0, 1, 0, 1, 0, 1 ], Code=\"{ 0 0 0 4 -1 roll }\" ]");
  // The stream reaches the test through the host, like the function itself. Its dictionary must
  // already carry the function's type and Domain.
  CSharp_PostScriptCalculatorFunction_Stream_get(f);
  auto* stream = host::Expect<kestrel::CPDFStream>(FactoryClass::PDFStream);
  const CosObj dict = binding::Cos::StreamDict(stream->GetCosObj());
  EXPECT_EQ(binding::Cos::IntegerValue(binding::Cos::DictGetByText(dict, "FunctionType")), 4);
  EXPECT_TRUE(binding::Cos::DictHasKeyByText(dict, "Domain"));

  // Every character of the code page comes back.
  std::u16string all = u"{ ";
  // The euro and trademark signs lie above U+00FF, so cutting each unit to a byte would lose them,
  // while the two accented letters would survive that. Together they show that the text is really
  // converted both ways.
  for (char16_t c : std::u16string(u"\u20ac\u00e9\u00ff\u2122")) all += c;
  all += u" }";
  CSharp_new_PostScriptCalculatorFunction(&domain, &range, host::Bstr(all));
  auto* g = host::Expect<CFunction>(FactoryClass::PostScriptCalculatorFunction);
  EXPECT_EQ(host::TakeBstr(CSharp_PostScriptCalculatorFunction_Code_get(static_cast<CPostScriptCalculatorFunction*>(g))),
            all);
  Apply(g, {0.5});  // not a program: an engine error at evaluation
  ExpectEngineError(kestrel::kErrCalculatorSyntax);

  // Empty code is accepted and reads back as empty, whereas a null string is refused at the end of
  // this test.
  CSharp_new_PostScriptCalculatorFunction(&domain, &range, host::Bstr(u""));
  auto* empty = host::Expect<CPostScriptCalculatorFunction>(FactoryClass::PostScriptCalculatorFunction);
  EXPECT_EQ(host::TakeBstr(CSharp_PostScriptCalculatorFunction_Code_get(empty)), u"");
  const std::string text = Narrow(host::TakeBstr(CSharp_PostScriptCalculatorFunction_ToString(empty)));
  // Only the end of the text is compared; the 11 characters are the length of the expected piece.
  EXPECT_EQ(text.substr(text.size() - 11), ", Code=\"\" ]");

  // One vector has a single element and the other three: odd counts for the Range and the Domain,
  // each tried with the other argument valid.
  Vec one{0}, three{0, 1, 2};
  CSharp_new_PostScriptCalculatorFunction(&three, &range, host::Bstr(code));
  host::ExpectPending(Kind::Application, "domain must have a positive even number of elements");
  CSharp_new_PostScriptCalculatorFunction(&domain, &one, host::Bstr(code));
  host::ExpectPending(Kind::Application, "range must have a positive even number of elements");
  CSharp_new_PostScriptCalculatorFunction(&domain, &range, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
}

// ---- Stored functions of every type ----

TEST_F(Functions, SampledTablesOnAndBetweenSamples) {
  // A width of a sample in bits and the largest value it can hold, which decodes to the upper end
  // of the output's range.
  struct Table {
    int bits;
    unsigned long top;
  };
  std::vector<std::pair<std::string, std::string>> objects;
  // At 12 bits the samples cross byte borders, which the 8-bit and 16-bit tables don't test.
  const Table tables[] = {{8, 255}, {12, 4095}, {16, 65535}};
  for (const Table& t : tables) {
    // One input: five samples rising unevenly.
    const std::vector<unsigned long> line{0, t.top / 4, t.top / 2, t.top, t.top / 3};
    objects.push_back({"S1_" + std::to_string(t.bits),
                       Stream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [5] /BitsPerSample " +
                                  std::to_string(t.bits),
                              Pack(line, t.bits))});
    // Two inputs, two outputs, Size [3 2], first input fastest; the second
    // output decoded to [10 20].
    std::vector<unsigned long> grid;
    // i + 3 * j runs from 0 to 5 over the grid, so the first output rises from 0 to the top value
    // while the second falls from the top to 0. The two outputs of a grid point are stored side by
    // side.
    for (int j = 0; j < 2; ++j) {
      for (int i = 0; i < 3; ++i) {
        grid.push_back(t.top * static_cast<unsigned long>(i + 3 * j) / 5);
        grid.push_back(t.top * static_cast<unsigned long>(5 - i - 3 * j) / 5);
      }
    }
    objects.push_back({"S2_" + std::to_string(t.bits),
                       Stream("/FunctionType 0 /Domain [0 2 0 1] /Range [0 1 0 100] /Decode [0 1 10 20] /Size [3 2] "
                              "/BitsPerSample " + std::to_string(t.bits),
                              Pack(grid, t.bits))});
  }
  Open(objects);
  for (const Table& t : tables) {
    const double top = t.top;
    // The expected value goes through float so that it is rounded to single precision before the
    // comparison.
    auto v = [&](unsigned long s) { return static_cast<double>(static_cast<float>(s / top)); };
    CFunction* line = Stored(("S1_" + std::to_string(t.bits)).c_str());
    ASSERT_NE(line, nullptr);
    // A stored sampled function has only the base class's text, without its Domain or sizes.
    EXPECT_EQ(Narrow(host::TakeBstr(CSharp_Function_ToString(line))), "[ Function ]");
    const std::vector<unsigned long> s{0, t.top / 4, t.top / 2, t.top, t.top / 3};
    // Five samples over the Domain [0 1] put input x at position 4x, so 0.25 falls on sample 1.
    ExpectNear(Apply(line, {0.25}), {v(s[1])});                          // on a sample
    ExpectNear(Apply(line, {1.0}), {v(s[4])});                           // the last one
    // 0.625 is position 2.5, half way between samples 2 and 3. For 8 bits that is the mean of
    // 127/255 and 255/255, about 0.749.
    ExpectNear(Apply(line, {0.625}), {(v(s[2]) + v(s[3])) / 2}, 1e-6);  // half way
    ExpectNear(Apply(line, {-3}), {v(s[0])});                            // clipped
    CFunction* grid = Stored(("S2_" + std::to_string(t.bits)).c_str());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(CSharp_Function_NInputs_get(grid), 2);
    EXPECT_EQ(CSharp_Function_NOutputs_get(grid), 2);
    // Repeats the integer division used to fill the grid, then applies the Decode of the second
    // output. For 8 bits at (1, 1) the raw values are 204 and 51, which give 0.8 and 10 + 10 * 0.2
    // = 12.
    auto sample = [&](int i, int j, int out) {
      const unsigned long raw = out == 0 ? t.top * static_cast<unsigned long>(i + 3 * j) / 5
                                         : t.top * static_cast<unsigned long>(5 - i - 3 * j) / 5;
      return out == 0 ? raw / top : 10 + 10 * (raw / top);
    };
    ExpectNear(Apply(grid, {1, 1}), {sample(1, 1, 0), sample(1, 1, 1)}, 1e-5);
    // Between four samples: the mean of the cell's corners.
    const double mean0 = (sample(1, 0, 0) + sample(2, 0, 0) + sample(1, 1, 0) + sample(2, 1, 0)) / 4;
    // The second output is averaged after decoding. Since decoding is linear, this equals decoding
    // the average.
    const double mean1 = (sample(1, 0, 1) + sample(2, 0, 1) + sample(1, 1, 1) + sample(2, 1, 1)) / 4;
    // 1.5 lies midway between columns 1 and 2, and 0.5 midway between the two rows, so each corner
    // has a weight of one quarter.
    ExpectNear(Apply(grid, {1.5, 0.5}), {mean0, mean1}, 1e-5);
  }
}

TEST_F(Functions, ExponentialStitchingAndCalculatorStored) {
  const std::string program = "{ dup mul 2 exch sub }";
  // The entries become objects 3 to 11: the three unnamed functions at the end are 9, 10 and 11,
  // which T and T3 refer to. Both stitching functions depend on this order.
  Open({{"E", "<< /FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1 0.5] /N 2 >>"},
        {"ER", "<< /FunctionType 2 /Domain [0 1] /Range [0 0.2 0 1] /C0 [0 0] /C1 [1 0.5] /N 1 >>"},
        {"EC1", "<< /FunctionType 2 /Domain [0 1] /C1 [1 1 1] /N 1 >>"},
        {"T", "<< /FunctionType 3 /Domain [0 1] /Functions [9 0 R 10 0 R] /Bounds [0.5] /Encode [0 1 0 1] >>"},
        {"C", Stream("/FunctionType 4 /Domain [-1 1] /Range [0 2] /Filter /FlateDecode", Deflate(program))},
        {"T3", "<< /FunctionType 3 /Domain [0 2] /Functions [11 0 R 11 0 R] /Bounds [1] /Encode [0 1 1 0] >>"},
        {"", "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>"},
        {"", "<< /FunctionType 2 /Domain [0 1] /C0 [10] /C1 [11] /N 1 >>"},
        {"", "<< /FunctionType 2 /Domain [0 1] /C0 [0 1 2] /C1 [1 2 3] /N 1 >>"}});
  CFunction* e = Stored("E", FactoryClass::ExponentialFunction);
  EXPECT_EQ(CSharp_Function_NOutputs_get(e), 2);
  // 0.5 squared is 0.25, scaled by C1 of 1 and 0.5. These values are exact in binary, so they are
  // compared without tolerance.
  EXPECT_EQ(Apply(e, {0.5}), (Vec{0.25, 0.125}));
  // The input 7 is clipped to the end of the Domain, so the result is C1 itself.
  EXPECT_EQ(Apply(e, {7}), (Vec{1, 0.5}));
  CFunction* er = Stored("ER", FactoryClass::ExponentialFunction);
  ExpectNear(Apply(er, {0.5}), {0.2, 0.25});  // outputs clipped to the Range
  // C0 is left out here, and the three values of C1 set the count of outputs.
  EXPECT_EQ(CSharp_Function_NOutputs_get(Stored("EC1", FactoryClass::ExponentialFunction)), 3);

  CFunction* t = Stored("T");
  // The part [0 0.5] is stretched onto [0 1] by Encode, so 0.25 becomes 0.5 for the first
  // function.
  ExpectNear(Apply(t, {0.25}), {0.5});
  // At the bound the upper function gets 0 and returns its C0 of 10. Choosing the lower one would
  // give 1.
  ExpectNear(Apply(t, {0.5}), {10});  // on the bound: the upper function
  ExpectNear(Apply(t, {1}), {11});
  ExpectNear(Apply(t, {-1}), {0});

  // Without Range, the stitching function has its functions' count.
  CFunction* t3 = Stored("T3");
  EXPECT_EQ(CSharp_Function_NOutputs_get(t3), 3);
  ExpectNear(Apply(t3, {0.5}), {0.5, 1.5, 2.5});
  // The second part has its Encode reversed: 1.25 is a quarter of the way through [1 2] and
  // becomes 0.75, which the three outputs add to 0, 1 and 2.
  ExpectNear(Apply(t3, {1.25}), {0.75, 1.75, 2.75});

  auto* c = static_cast<CPostScriptCalculatorFunction*>(Stored("C", FactoryClass::PostScriptCalculatorFunction));
  // The stream is stored compressed, yet Code gives the program's plain text.
  EXPECT_EQ(Narrow(host::TakeBstr(CSharp_PostScriptCalculatorFunction_Code_get(c))), program);
  // 2 - 0.5 * 0.5 is 1.75. The input -3 below is first clipped to -1, which gives 2 - 1 = 1.
  ExpectNear(Apply(c, {0.5}), {1.75});
  ExpectNear(Apply(c, {-3}), {1});
}

TEST_F(Functions, BrokenStoredFunctionsAreEngineErrors) {
  // 8,400,000 samples of one byte. They are zeros, so the compressed stream in the test file stays
  // small while the decoded table is large.
  const std::string big = Stream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [8400000] /BitsPerSample 8 "
                                 "/Filter /FlateDecode",
                                 Deflate(std::string(8400000, '\0')));
  // The numbers start at 3, so Loop refers to itself. Order uses the unnamed object 9, and Many
  // the two tables 12 and 13.
  Open({{"Loop", "<< /FunctionType 3 /Domain [0 1] /Functions [3 0 R] /Bounds [] /Encode [0 1] >>"},
        {"Short", Stream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [100] /BitsPerSample 8", "abc")},
        {"Huge", Stream("/FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [100000 100000] /BitsPerSample 8", "")},
        {"Order", "<< /FunctionType 3 /Domain [0 1] /Functions [9 0 R 9 0 R] /Bounds [2] /Encode [0 1 0 1] >>"},
        {"Neg", "<< /FunctionType 2 /Domain [-1 1] /N 0.5 >>"},
        {"Zero", "<< /FunctionType 2 /Domain [0 1] /N -1 >>"},
        {"", "<< /FunctionType 2 /Domain [0 1] /N 1 >>"},
        {"Type", Stream("/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ true }")},
        // Two tables each within the limits, too large together.
        {"Many", "<< /FunctionType 3 /Domain [0 1] /Functions [12 0 R 13 0 R] /Bounds [0.5] /Encode [0 1 0 1] >>"},
        {"", big},
        {"", big}});
  // Short has 3 bytes for 100 samples, and Order a bound of 2 outside its Domain. Huge would need
  // 10,000,000,000 samples and has no data at all, yet it must be reported as too large and not as
  // a table with missing data.
  const std::pair<const char*, kestrel::ASErrorCode> cases[] = {
      {"Loop", kestrel::kErrFunctionTooDeep},  {"Short", kestrel::kErrBadFunction},
      {"Huge", kestrel::kErrFunctionTooLarge}, {"Order", kestrel::kErrBadFunction},
      {"Type", kestrel::kErrCalculatorResult}, {"Many", kestrel::kErrFunctionTooLarge},
  };
  for (const auto& [key, code] : cases) {
    // Making each of these functions succeeds, since the faults are reported only when it is
    // evaluated. Type alone is a calculator function and arrives as that class.
    CFunction* f = Stored(key, std::string(key) == "Type" ? FactoryClass::PostScriptCalculatorFunction
                                                          : FactoryClass::Function);
    ASSERT_NE(f, nullptr) << key;
    // The count of inputs can be read even from a broken function. Huge has two, so a fixed single
    // input would fail for the wrong reason.
    Vec in(static_cast<std::size_t>(CSharp_Function_NInputs_get(f)), 0.5);
    CSharp_Function_Apply(f, &in);
    ExpectEngineError(code);
  }
  CFunction* neg = Stored("Neg", FactoryClass::ExponentialFunction);
  // Without C0 and C1 the function is x^N, so 0.25 to the power 0.5 is 0.5. The negative input
  // that follows is inside the Domain but has no real square root.
  ExpectNear(Apply(neg, {0.25}), {0.5});
  Apply(neg, {-0.25});
  ExpectEngineError(kestrel::kErrFunctionUndefined);
  CFunction* zero = Stored("Zero", FactoryClass::ExponentialFunction);
  // 0.5 to the power -1 is 2. At 0 the same function would divide by zero, so the error depends on
  // the input and not on the stored function.
  ExpectNear(Apply(zero, {0.5}), {2});
  Apply(zero, {0});
  ExpectEngineError(kestrel::kErrFunctionUndefined);
}

// Stitching functions nest 16 deep at most: a chain of 17 (objects 3 to
// 19, the last holding an exponential one) is refused from its top and
// read from its second.
TEST_F(Functions, StitchingFunctionsAtTheirDepthLimit) {
  std::vector<std::pair<std::string, std::string>> objects;
  // Object i + 3 refers to object i + 4, and the last stitching function, object 19, refers to the
  // exponential one added after the loop as object 20.
  for (int i = 0; i < 17; ++i) {
    objects.emplace_back(i == 0 ? "Top" : i == 1 ? "Second" : "",
                         "<< /FunctionType 3 /Domain [0 1] /Functions [" + std::to_string(i + 4) +
                             " 0 R] /Bounds [] /Encode [0 1] >>");
  }
  objects.emplace_back("", "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>");
  Open(objects);
  CFunction* second = Stored("Second");
  ASSERT_NE(second, nullptr);
  // Each level has one function, no bounds and an Encode equal to its Domain, so the input passes
  // through unchanged. Sixteen stitching functions are allowed with the exponential one below
  // them, which does not count as a level.
  ExpectNear(Apply(second, {0.25}), {0.25});
  CFunction* top = Stored("Top");
  ASSERT_NE(top, nullptr);
  Vec in{0.25};
  CSharp_Function_Apply(top, &in);
  ExpectEngineError(kestrel::kErrFunctionTooDeep);
}

// ---- The calculator ----

// Runs code on inputs through the engine's calculator; the error code, 0
// when it ran.
kestrel::ASErrorCode RunCode(const std::string& code, const Vec& in, Vec& out) {
  // The size of out tells the calculator how many results to expect, so the caller must size it
  // before the call.
  return kestrel::test::RunCalculator(code.data(), code.size(), in.data(), static_cast<int>(in.size()), out.data(),
                                      static_cast<int>(out.size()));
}

// What Ghostscript leaves on its stack for each program, run on its inputs
// in one process: one line of numbers per program.
std::vector<Vec> Ghostscript(const std::vector<std::pair<std::string, Vec>>& programs) {
  // One file holds all the programs, so Ghostscript is started once rather than once for each
  // program.
  const std::string path = (std::filesystem::temp_directory_path() / ("calc-" + std::to_string(getpid()) + ".ps")).string();
  {
    // The inner block closes the file, and so writes out its buffer, before Ghostscript opens it.
    std::ofstream out(path);
    for (const auto& [code, in] : programs) {
      // Clearing the stack first keeps values left by one program from being counted among the
      // next one's results.
      out << "clear ";
      // The stream's default of six significant digits is enough for short decimals like the
      // inputs of these programs, but would round longer ones.
      for (double x : in) out << x << " ";
      // Every value, reals with enough digits to compare.
      out << code << " exec count array astore { 20 string cvs print ( ) print } forall () =\n";
    }
  }
  std::vector<Vec> results;
  // Error output is merged into the lines read below. A message from Ghostscript or the shell then
  // disturbs the count or the values, so a failed run does not pass unseen.
  FILE* gs = popen(("gs -q -dNODISPLAY -dBATCH -dNOPAUSE -dNOSAFER " + path + " 2>&1").c_str(), "r");
  if (gs == nullptr) return results;
  char line[4096];
  while (std::fgets(line, sizeof line, gs) != nullptr) {
    std::istringstream in(line);
    Vec values;
    // Reading stops at the first word that isn't a number, so an empty line or an error text
    // starting with a word gives an empty vector.
    double v;
    while (in >> v) values.push_back(v);
    results.push_back(values);
  }
  pclose(gs);
  std::filesystem::remove(path);
  return results;
}

TEST(Calculator, EveryOperatorAsGhostscriptRunsIt) {
  // Each operator at least once, with PostScript's own rules where they
  // differ from C's.
  const std::vector<std::pair<std::string, Vec>> programs = {
      {"{ abs }", {-0.75}},
      {"{ 3 add 2 sub 4 mul }", {0.25}},
      {"{ 1 atan -1 3 atan 0 -2 atan }", {0.5}},
      {"{ ceiling exch floor }", {-1.5, 2.25}},
      {"{ 60 mul cos exch 30 mul sin }", {0.5, 0.5}},
      {"{ 10 mul cvi 7 cvr }", {0.47}},
      {"{ 3 div 2 exp }", {0.6}},
      {"{ pop 7 2 idiv -7 2 idiv 7 -2 mod -7 2 mod }", {0.1}},
      {"{ 1 add ln exch 1 add log }", {0.5, 0.25}},
      {"{ neg -2.5 round 2.5 round -3.7 truncate 16 sqrt }", {0.3}},
      {"{ 0.5 gt { 1 } { 0 } ifelse }", {0.75}},
      {"{ 0.5 gt { 1 } { 0 } ifelse }", {0.25}},
      {"{ dup 0.5 le { 2 mul } if }", {0.25}},
      {"{ pop 12 10 and 12 10 or 12 10 xor 5 not 1 4 bitshift 32 -2 bitshift }", {0}},
      {"{ dup 0.5 eq exch 0.5 ne and { 1 } { 0 } ifelse 1 1.0 eq { 2 } if true false or { 3 } if }", {0.5}},
      {"{ dup 0.2 ge exch dup 0.2 lt exch 0.1 le xor and { 9 } { 8 } ifelse }", {0.2}},
      {"{ 1 2 3 2 copy 4 index 5 1 roll 3 -1 roll exch pop }", {0.5}},
      {"{ 16#ff 2#101 add 1.5e1 add -.5 add }", {0}},
      {"{ 2147483647 1 add 1073741824 2 mul -2147483648 neg }", {0}},
      {"{ true { false { 1 } { 2 } ifelse } { 3 } ifelse }", {0}},
      // Numbers that the next operator takes, and operators that a branch
      // ends on (the number before such an operator is the branch's own).
      {"{ dup 0.5 gt { 2 } { 3 } ifelse mul 1.5 add 2 div 0.25 sub dup 2 copy 3 1 roll 1 index 4 -1 roll 2 mul }", {0.75}},
      {"{ dup 0.5 gt { 2 } { 3 } ifelse mul 1.5 add 2 div 0.25 sub dup 2 copy 3 1 roll 1 index 4 -1 roll 2 mul }", {0.25}},
      {"{ 0.5 lt { 10 } { 20 } ifelse 3 add 2147483647 add 7 sub 3 mul }", {0.25}},
      {"{ 0.5 lt { 10 } { 20 } ifelse 3 add 2147483647 add 7 sub 3 mul }", {0.75}},
      {"{ 1 2 true { 3 } { 4 } ifelse 2 1 roll false { 5 } if 3 copy }", {0.5}},
  };
  const std::vector<Vec> expected = Ghostscript(programs);
  // Results are matched to programs by position alone, so a missing or an extra line would compare
  // the wrong pairs. The test stops here in that case, and also when Ghostscript can't be started.
  ASSERT_EQ(expected.size(), programs.size()) << "Ghostscript did not run every program";
  for (std::size_t i = 0; i < programs.size(); ++i) {
    // As many outputs are asked for as Ghostscript left on its stack, so programs that leave
    // several values are compared in full.
    Vec out(expected[i].size());
    ASSERT_EQ(RunCode(programs[i].first, programs[i].second, out), 0) << programs[i].first;
    for (std::size_t k = 0; k < out.size(); ++k) {
      // The tolerance is 1e-5 for values up to 1 and grows with the value above that, because the
      // printed numbers carry only a limited count of digits.
      EXPECT_NEAR(out[k], expected[i][k], 1e-5 * std::max(1.0, std::fabs(expected[i][k])))
          << programs[i].first << " value " << k;
    }
  }
  // The Parts' example, and PostScript's round.
  Vec out(4);
  EXPECT_EQ(RunCode("{ 0 0 0 4 -1 roll }", {0.4}, out), 0);
  EXPECT_EQ(out, (Vec{0, 0, 0, 0.4}));
  Vec one(1);
  // PostScript rounds a half upwards, so -2.5 becomes -2, where C's round would give -3.
  EXPECT_EQ(RunCode("{ round }", {-2.5}, one), 0);
  EXPECT_EQ(one[0], -2);
  // The nearest integer even where adding a half would round the sum.
  const std::pair<const char*, double> rounds[] = {
      {"{ pop 0.49999999999999994 round }", 0},
      {"{ pop 4503599627370497.0 dup round sub }", 0},
      {"{ pop -0.5 round }", 0},
      {"{ pop 2.5 round }", 3},
  };
  for (const auto& [code, value] : rounds) {
    EXPECT_EQ(RunCode(code, {0}, one), 0) << code;
    // Negative zero equals zero here, so the case of -0.5 passes with either sign.
    EXPECT_EQ(one[0], value) << code;
  }
}

TEST(Calculator, BadProgramsAreErrorsAtOnce) {
  std::string deep, deepEnd;
  // The comma joins both additions into the loop's one statement, so openings and closings stay
  // equal in number. The result is 200 nested ifs, properly closed, and the error is about size
  // and not syntax.
  for (int i = 0; i < 200; ++i) deep += "true { ", deepEnd += " } if";
  std::string pushes = "{";
  // With the input this would make 102 values, past the 100 that the stack holds.
  for (int i = 0; i < 101; ++i) pushes += " 1";
  pushes += " }";
  std::string copies = "{";
  // 59 ones and the input are 60 values, which fit. Only the copy, which would make 120, goes
  // over, so this tests the check inside copy.
  for (int i = 0; i < 59; ++i) copies += " 1";
  copies += " 60 copy }";
  std::string longProgram = "{";
  // 140,000 operators that leave the stack as it was, so only the length of the program can be at
  // fault.
  for (int i = 0; i < 70000; ++i) longProgram += " dup pop";
  longProgram += " }";
  // The programs run on the single input 0.5 and must leave one number. So "{ neg sqrt }" takes
  // the root of -0.5, "{ 2 mod }" meets a real where an integer is needed, "{ { 1 } if }" has 0.5
  // as its condition, and "{ 1 }" leaves two values. The largest counts for index, copy and roll
  // must be refused without overflowing when they are checked.
  const std::pair<std::string, kestrel::ASErrorCode> cases[] = {
      {"", kestrel::kErrCalculatorSyntax},
      {"{ 1 add", kestrel::kErrCalculatorSyntax},
      {"1 add }", kestrel::kErrCalculatorSyntax},
      {"{ 1 add } }", kestrel::kErrCalculatorSyntax},
      {"{ 1 add } junk", kestrel::kErrCalculatorSyntax},
      {"{ 1 frobnicate }", kestrel::kErrCalculatorSyntax},
      {"{ { 1 } }", kestrel::kErrCalculatorSyntax},
      {"{ 1 if }", kestrel::kErrCalculatorSyntax},
      {"{ (text) }", kestrel::kErrCalculatorSyntax},
      {"{ /name }", kestrel::kErrCalculatorSyntax},
      {"{ 1e999 }", kestrel::kErrCalculatorRange},
      {"{ " + deep + "1" + deepEnd + " }", kestrel::kErrCalculatorTooLong},
      {longProgram, kestrel::kErrCalculatorTooLong},
      {pushes, kestrel::kErrCalculatorStack},
      {"{ pop pop }", kestrel::kErrCalculatorStack},
      {"{ 99 copy }", kestrel::kErrCalculatorStack},
      {copies, kestrel::kErrCalculatorStack},
      {"{ true add }", kestrel::kErrCalculatorType},
      {"{ 2 mod }", kestrel::kErrCalculatorType},
      {"{ { 1 } if }", kestrel::kErrCalculatorType},
      {"{ 1.5 2 bitshift }", kestrel::kErrCalculatorType},
      {"{ true 1 and }", kestrel::kErrCalculatorType},
      {"{ true 1 lt }", kestrel::kErrCalculatorType},
      {"{ 0 div }", kestrel::kErrFunctionUndefined},
      {"{ cvi 0 idiv }", kestrel::kErrFunctionUndefined},
      {"{ neg sqrt }", kestrel::kErrCalculatorRange},
      {"{ neg ln }", kestrel::kErrCalculatorRange},
      {"{ 0 mul log }", kestrel::kErrCalculatorRange},
      {"{ 0 0 atan }", kestrel::kErrFunctionUndefined},
      {"{ neg 0.5 exp }", kestrel::kErrFunctionUndefined},
      {"{ 5 1 roll }", kestrel::kErrCalculatorStack},
      {"{ -1 1 roll }", kestrel::kErrCalculatorRange},
      {"{ 1.5 1 roll }", kestrel::kErrCalculatorType},
      {"{ 3 index }", kestrel::kErrCalculatorStack},
      {"{ 2147483647 index }", kestrel::kErrCalculatorStack},
      {"{ 2147483647 copy }", kestrel::kErrCalculatorStack},
      {"{ 2147483647 1 roll }", kestrel::kErrCalculatorStack},
      {"{ 1e30 mul 1e30 mul 1e300 mul 1e300 mul }", kestrel::kErrFunctionUndefined},
      {"{ 1e20 cvi }", kestrel::kErrCalculatorRange},
      {"{ 1 }", kestrel::kErrCalculatorResult},
      {"{ pop true }", kestrel::kErrCalculatorResult},
  };
  for (const auto& [code, error] : cases) {
    Vec out(1);
    // The name shown is cut to 60 characters because some of these programs are thousands of
    // characters long.
    EXPECT_EQ(RunCode(code, {0.5}, out), error) << code.substr(0, 60);
  }
}

// The operand stack holds 100 numbers, the input among them; a run takes
// at most its step budget of operators.
TEST(Calculator, StackAndStepsAtTheirLimits) {
  std::string full = "{";
  // 99 ones and the input fill the stack to exactly 100, and the 99 pops bring back the input as
  // the only result.
  for (int i = 0; i < 99; ++i) full += " 1";
  for (int i = 0; i < 99; ++i) full += " pop";
  full += " }";
  Vec out(1);
  EXPECT_EQ(RunCode(full, {0.5}, out), 0);
  EXPECT_EQ(out[0], 0.5);
  // Dropping the opening brace and adding "{ 1" puts one more number in front, so the last push
  // would be the 101st value.
  EXPECT_EQ(RunCode("{ 1" + full.substr(1), {0.5}, out), kestrel::kErrCalculatorStack);
  // A number and the operator taking it, one short of room for the number.
  std::string ones = "{";
  for (int i = 0; i < 99; ++i) ones += " 1";
  // The stack is already full when the number comes. The operator would take it off at once, but
  // the push still needs a place, so running the two as one step must not skip that check.
  for (const char* tail : {" 1 add", " 0.5 mul", " 2 div", " 1 copy", " 0 index", " 1 1 roll"}) {
    EXPECT_EQ(RunCode(ones + tail + " }", {0.5}, out), kestrel::kErrCalculatorStack) << tail;
  }
  // With room for it they run.
  std::string fewer = "{";
  for (int i = 0; i < 97; ++i) fewer += " 1";
  for (int i = 0; i < 97; ++i) fewer += " pop";
  // After the pops only 0.5 is left. The roll changes nothing, mul gives 0.25, copy and index make
  // three of them, and the two adds give 0.75.
  EXPECT_EQ(RunCode(fewer + " 1 1 roll 0.5 mul 1 copy 0 index add add }", {0.5}, out), 0);
  EXPECT_EQ(out[0], 0.75);
  const std::string four = "{ dup pop dup pop }";
  {
    // Four operators pass with a budget of exactly four: the braces use no step. The block ends
    // this budget before the next one is set.
    const kestrel::test::LoweredBudget budget("CalculatorSteps", 4);
    EXPECT_EQ(RunCode(four, {0.5}, out), 0);
  }
  const kestrel::test::LoweredBudget budget("CalculatorSteps", 3);
  EXPECT_EQ(RunCode(four, {0.5}, out), kestrel::kErrCalculatorTooLong);
}

// Each program run both ways, compiled for its count of inputs and operator
// by operator, on a grid of inputs: the same error, or the same outputs to
// the bit. The first two are shadings of the PGF manual.
TEST(Calculator, CompiledAndStepwiseRunsAgree) {
  // Each program is paired with its count of inputs, which is what it is compiled for. The list
  // covers branches, integers and reals, errors that depend on the input, and programs that leave
  // a different count of values on each branch.
  const std::vector<std::pair<std::string, int>> programs = {
      {"{ 25 sub 50 div exch 25 sub 50 div 2 copy neg 1 add exch neg 1 add 3 1 roll 2 copy exch 5 2 roll 6 copy 6 copy "
       "0.0 mul exch 1.0 mul add mul 4 1 roll 0.0 mul exch 1.0 mul add mul add 13 1 roll 0.0 mul exch 1.0 mul add mul 4 1 "
       "roll 1.0 mul exch 0.0 mul add mul add 7 1 roll 1.0 mul exch 0.0 mul add mul 4 1 roll 0.0 mul exch 0.0 mul add mul "
       "add }",
       2},
      {"{ 2 copy abs exch abs add 0.0001 ge {atan 360.0 div} { pop } ifelse 1.0 1.0 3 2 roll 6.0 mul dup 4 1 roll floor "
       "cvr dup 5 1 roll 3 index sub neg 1.0 3 index sub 2 index mul 6 1 roll dup 3 index mul neg 1.0 add 2 index mul 7 1 "
       "roll neg 1.0 add 2 index mul neg 1.0 add 1 index mul 7 2 roll pop pop dup 0.5 le { pop exch pop } { dup 1.5 le { "
       "pop exch 4 1 roll exch pop } { dup 2.5 le { pop 4 1 roll pop } { dup 3.5 le { pop exch 4 2 roll pop } { dup 4.5 "
       "le { pop exch pop 3 -1 roll } { pop 3 1 roll exch pop } ifelse } ifelse } ifelse } ifelse } ifelse }",
       2},
      // Branches that leave a place in different registers, nested ones
      // ending together, an if whose skipped path keeps the values.
      {"{ dup dup 0.3 gt { exch dup mul } { 0.5 add exch dup pop exch } ifelse sub }", 1},
      {"{ dup dup 0.5 lt { pop 7.5 } if add }", 1},
      {"{ dup 0.2 gt { dup 0.6 gt { 3 mul } if } if 1 add }", 1},
      {"{ dup 0.5 ge { 1.0 } { 2.5 } ifelse add }", 1},
      {"{ 0.5 ge { 1 } { 0 } ifelse }", 1},
      {"{ 3 copy 0.5 gt { add } { mul } ifelse 0.1 gt { sub } { exch pop } ifelse }", 3},
      // Every operator of numbers and booleans, integers among them.
      {"{ exch 2 copy atan 3 1 roll 2 copy div 3 1 roll exp abs neg 0.5 mul sin cos add }", 2},
      {"{ dup 1 add ln exch dup 1 add log exch abs sqrt add add }", 1},
      {"{ dup ceiling exch dup floor exch dup round exch truncate add add add 10 mul cvi 0 index pop 1 1 roll 2.5 add }", 1},
      {"{ 10 mul cvi 7 cvr 2 copy eq 3 1 roll 2 copy ne 3 1 roll 2 copy ge 3 1 roll lt and xor not { 1 } { 0 } ifelse "
       "exch pop }",
       1},
      {"{ dup 0.5 lt exch 0.25 gt or true eq 1 true ne { 2.0 } { 3.0 } ifelse exch { 5.0 } { 6.0 } ifelse add }", 1},
      {"{ 0.5 sub cvi dup 1 exch atan }", 1},  // cvi of -0.4 is 0, not -0
      // Errors at run time, and programs with no compiled form.
      {"{ 0.5 sub 1 exch div }", 1},
      {"{ 0.5 sub ln }", 1},
      {"{ 0.5 sub sqrt }", 1},
      {"{ 0.5 sub 0 atan }", 1},
      {"{ 0.5 sub 0.5 exp }", 1},
      {"{ 1e300 mul 1e300 mul }", 1},
      {"{ 1e12 mul cvi }", 1},
      {"{ 0.5 gt { 1 2 } { 3 } ifelse }", 1},
      {"{ 0.5 gt { pop } if }", 1},
      {"{ 0.5 gt }", 1},
      {"{ pop pop }", 1},
      {"{ 2 copy }", 2},
      {"{ cvi neg }", 1},
      {"{ pop 7 2 idiv 2147483647 1 add }", 1},
      {"{ 2 mul 1 sub 0 index 1 roll 2 1 roll }", 1},
      {"{ 3 4 mul 2 div add 5 2 sub mul }", 1},
  };
  // The values include 0.1, 0.25, 0.5 and 0.6, which some programs compare with or subtract, so
  // both sides of a branch and the equal case are reached. Zero, negative and very small inputs
  // lead to errors in division, logarithms and roots.
  const double grid[] = {0, 0.1, 0.25, 0.4, 0.5, 0.6, 0.75, 1, -0.5, 100.00128, -50.00064, 1e-300};
  int compared = 0;
  for (const auto& [code, inputs] : programs) {
    for (double x : grid) {
      for (double y : grid) {
        // Three values are prepared, but only the first ones, as many as the program's inputs, are
        // passed on. For a program of one input the loop over y just repeats the run.
        const Vec in = {x, y, 1 - x}, none;
        // Also asks for counts of outputs that the program doesn't leave, since both ways must
        // then refuse with the same error.
        for (int outputs = 0; outputs <= 4; ++outputs) {
          // Both arrays start with the same marker, so places that neither run writes stay equal
          // and all four can be compared at once. A write past the requested outputs by one of the
          // runs would show up too.
          double a[4] = {-1, -1, -1, -1}, b[4] = {-1, -1, -1, -1};
          const kestrel::ASErrorCode compiledCode =
              kestrel::test::RunCalculator(code.data(), code.size(), in.data(), inputs, a, outputs);
          const kestrel::ASErrorCode stepwiseCode =
              kestrel::test::RunCalculatorStepwise(code.data(), code.size(), in.data(), inputs, b, outputs);
          ASSERT_EQ(compiledCode, stepwiseCode) << code << " at " << x << ", " << y << " for " << outputs;
          if (compiledCode == 0) {
            // Comparing bytes is stricter than comparing doubles: it tells 0 from -0, which the
            // program with cvi above depends on.
            ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << code << " at " << x << ", " << y;
            ++compared;
          }
        }
      }
    }
  }
  // If each run ended in the same error, the loops would pass without comparing a single output.
  EXPECT_GT(compared, 0);
}

// ---- Named functions ----

TEST_F(Functions, NamedFunctions) {
  CSharp_NamedFunction_MakeIdentity();
  auto* identity = host::Expect<CNamedFunction>(FactoryClass::NamedFunction);
  Vec in{0.2, 0.7};
  // Identity has no fixed count of inputs: two values come back as two, and an empty list as an
  // empty one.
  EXPECT_EQ(Take(CSharp_NamedFunction_Apply(identity, &in)), in);
  Vec none;
  EXPECT_EQ(Take(CSharp_NamedFunction_Apply(identity, &none)), none);
  CSharp_NamedFunction_MakeDefault();
  auto* def = host::Expect<CNamedFunction>(FactoryClass::NamedFunction);
  EXPECT_EQ(Narrow(host::TakeBstr(CSharp_NamedFunction_ToString(def))), "Default");
  EXPECT_EQ(Narrow(host::TakeBstr(CSharp_NamedFunction_Name_get(def))), "Default");
  // Default is only a name. It can be printed, but evaluating it or asking for its inputs or
  // Domain is refused with the same message.
  CSharp_NamedFunction_Apply(def, &in);
  host::ExpectPending(Kind::Application, "Not permitted for a named function");
  CSharp_Function_NInputs_get(CSharp_NamedFunctionUpcast(def));
  host::ExpectPending(Kind::Application, "Not permitted for a named function");
  CSharp_Function_Domain_get(def);
  host::ExpectPending(Kind::Application, "Not permitted for a named function");
  // Names are compared with their case, so "identity" makes a named function that can't be
  // evaluated as Identity can.
  CSharp_new_NamedFunction(host::Bstr(u"identity"));
  auto* lower = host::Expect<CNamedFunction>(FactoryClass::NamedFunction);
  CSharp_NamedFunction_Apply(lower, &in);
  host::ExpectPending(Kind::Application, "Not permitted for a named function");
  // An empty name is accepted and prints as empty text, while a null name is refused at the end of
  // this test.
  CSharp_new_NamedFunction(host::Bstr(u""));
  auto* empty = host::Expect<CNamedFunction>(FactoryClass::NamedFunction);
  EXPECT_EQ(Narrow(host::TakeBstr(CSharp_NamedFunction_ToString(empty))), "");

  CSharp_NamedFunction_MakeIdentity();
  auto* other = host::Expect<CNamedFunction>(FactoryClass::NamedFunction);
  // Two objects made separately are equal when their names are. The export answers with 1 or 0 as
  // an unsigned number.
  EXPECT_EQ(CSharp_NamedFunction_SameTypeEquals(identity, other), 1u);
  EXPECT_EQ(CSharp_NamedFunction_SameTypeEquals(identity, def), 0u);
  CSharp_NamedFunction_SameTypeEquals(identity, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CNamedFunction const & type is null");

  std::unique_ptr<CFunction> clone(identity->QM_SWIG_Internal_Clone());
  // Cloning goes through the base class pointer, so this checks that the copy is still a named
  // function and hasn't been cut down to the base.
  EXPECT_EQ(typeid(*clone), typeid(CNamedFunction));
  try {
    // CheckNotNamed reports by throwing, with the function's name in the text. The line after it
    // is reached only if nothing was thrown, and fails the test then.
    clone->CheckNotNamed();
    ADD_FAILURE() << "a named function passed";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Named function Identity not permitted in this context");
  }
  CSharp_new_NamedFunction(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
}

TEST_F(Functions, VectorsHandOutEachKindAsItsClass) {
  Vec domain{0, 1}, c0{0}, c1{1}, range{0, 1};
  CSharp_new_ExponentialFunction(&domain, 1, &c0, &c1, 1);
  auto* e = host::Expect<CFunction>(FactoryClass::ExponentialFunction);
  CSharp_NamedFunction_MakeDefault();
  auto* named = host::Expect<CNamedFunction>(FactoryClass::NamedFunction);
  CSharp_new_PostScriptCalculatorFunction(&domain, &range, host::Bstr(u"{ }"));
  auto* calc = host::Expect<CPostScriptCalculatorFunction>(FactoryClass::PostScriptCalculatorFunction);
  // The vector belongs to the test and is freed by the unique_ptr. The functions put into it
  // remain usable through their own pointers, as the edit through e further down shows.
  std::unique_ptr<FunctionPtrVectorNative> list(CSharp_new_FunctionPtrVector__SWIG_0());
  CSharp_FunctionPtrVector_Add(list.get(), e);
  CSharp_FunctionPtrVector_Add(list.get(), CSharp_NamedFunctionUpcast(named));
  CSharp_FunctionPtrVector_Add(list.get(), CSharp_PostScriptCalculatorFunctionUpcast(calc));
  EXPECT_EQ(CSharp_FunctionPtrVector_size(list.get()), 3u);
  const FactoryClass classes[] = {FactoryClass::ExponentialFunction, FactoryClass::NamedFunction,
                                  FactoryClass::PostScriptCalculatorFunction};
  for (int i = 0; i < 3; ++i) {
    // The getter returns null because the element travels through the host's factory, which picks
    // the class from the element's real kind and not from the vector's type.
    EXPECT_EQ(CSharp_FunctionPtrVector_getitem(list.get(), i), nullptr);
    auto* out = host::Expect<CFunction>(classes[i]);
    // What is handed out is a new object and not the element itself, so the vector and the
    // receiver don't hold the same pointer.
    EXPECT_NE(out, list->at(static_cast<std::size_t>(i)).get());
  }
  // Elements share their implementation with what went in.
  Vec half{0.5, 1};
  // Changing the Domain of the function that was added is visible in the vector's element,
  // although the two are separate objects.
  CSharp_Function_Domain_set(e, &half);
  EXPECT_EQ(list->at(0)->GetDomain(), half);
  CSharp_FunctionPtrVector_Add(list.get(), nullptr);
  host::ExpectPending(Kind::ArgumentNull, "std::vector<boost::shared_ptr<CFunction > >::value_type const & type is null");
}

}  // namespace
