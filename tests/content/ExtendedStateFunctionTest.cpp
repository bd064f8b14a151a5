// The transfer, black-generation and undercolor-removal functions of
// extended graphic states, through the exports: what each combination of
// entries reads as, what a set writes and refuses, and functions made in
// the library's scratch document set on a page's state and saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <qpdf/QPDF.hh>
#include <string>
#include <vector>

#include "model/binding/EngineCalls.h"
#include "model/color/FunctionExports.h"
#include "model/content/ExtendedGraphicStateFunctionExports.h"
#include "model/content/GraphicStateExports.h"
#include "tests/content/ContentSupport.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"

namespace {

using namespace contenttest;
using kestrel::CExponentialFunction;
using kestrel::CExtendedGraphicState;
using kestrel::CFunction;
using kestrel::CNamedFunction;
using kestrel::CosDoc;
using kestrel::CosObj;
using host::Kind;
namespace binding = kestrel::binding;
namespace Cos = kestrel::binding::Cos;

using Vec = std::vector<double>;

// Drives extended graphic states through the exports and checks them from three sides: the text of
// what a getter hands back, the keys in the state's dictionary, and saved files read by QPDF. An
// export that makes or reads a single object delivers it as a host proxy, which must be taken
// before a later check looks for one. Describe turns such proxies into short texts like "N=2", so
// functions are told apart by N or by name and not by address. A refused call leaves a pending
// exception, matched by kind and message.
class ExtendedStateFunctions : public kestrel::test::LibraryTest {
 protected:
  CExtendedGraphicState* NewState() {
    CSharp_new_ExtendedGraphicState();
    return host::Expect<CExtendedGraphicState>(FactoryClass::ExtendedGraphicState);
  }

  // An exponential function of one output whose N tells it apart.
  CExponentialFunction* Exponential(double n) {
    // With C0 = 0 and C1 = 1 the function is x to the power n: for n = 3, an input of 0.5 gives
    // 0.125. The curve does not matter to these tests, since Describe reads back N alone.
    Vec domain{0, 1}, c0{0}, c1{1};
    CSharp_new_ExponentialFunction(&domain, 1, &c0, &c1, n);
    return host::Expect<CExponentialFunction>(FactoryClass::ExponentialFunction);
  }

  CNamedFunction* Named(const char16_t* name) {
    CSharp_new_NamedFunction(host::Bstr(name));
    return host::Expect<CNamedFunction>(FactoryClass::NamedFunction);
  }

  // The kinds and texts of the transfer functions as .NET gets them; "null"
  // for no list.
  std::string Transfer(CExtendedGraphicState* state) {
    // The caller owns the returned list, hence the unique_ptr. A null list and an empty one are
    // different answers: the first gives "null", the second the empty string.
    std::unique_ptr<FunctionPtrVectorNative> list(CSharp_ExtendedGraphicState_TransferFunction_get(state));
    if (list == nullptr) return "null";
    std::string text;
    for (std::uint32_t i = 0; i < CSharp_FunctionPtrVector_size(list.get()); ++i) {
      // The element comes as a proxy, not as a return value, so it is taken in the same round,
      // before the next index is asked for. The order of the list is kept: functions with N of 4
      // and 3 give "N=4;N=3;".
      CSharp_FunctionPtrVector_getitem(list.get(), static_cast<int>(i));
      text += Describe(host::TakeProxy()) + ";";
    }
    return text;
  }

  std::string BlackGeneration(CExtendedGraphicState* state) {
    // The getter has no return value, so "no function" shows only as the absence of a proxy. This
    // holds only if earlier proxies have been taken; a leftover one would be described as this
    // getter's result.
    CSharp_ExtendedGraphicState_BlackGeneration_get(state);
    return host::Proxies().empty() ? "null" : Describe(host::TakeProxy());
  }

  // A named function by its name, an exponential one by its N.
  static std::string Describe(const host::Proxy& proxy) {
    // Describe takes ownership: the wrapper is deleted on return, so a proxy can be described just
    // once. The class recorded in the proxy, not the pointer, decides which downcast below is
    // valid.
    std::unique_ptr<CFunction> function(static_cast<CFunction*>(proxy.object));
    if (proxy.cls == FactoryClass::NamedFunction) {
      return "named " + std::string(kestrel::framework::ToNarrowString(static_cast<CNamedFunction*>(function.get())->GetName()));
    }
    if (proxy.cls == FactoryClass::ExponentialFunction) {
      // The cast drops any fraction, so an N of 2.5 would also read as "N=2"; tests must tell
      // functions apart by whole numbers.
      return "N=" + std::to_string(static_cast<int>(static_cast<CExponentialFunction*>(function.get())->GetN()));
    }
    return "other";
  }
};

// One state serves all the cases. Each case rewrites its four function entries directly in the
// dictionary, bypassing the setters, so that combinations the setters refuse can be read too.
TEST_F(ExtendedStateFunctions, WhatTheEntriesReadAs) {
  CExtendedGraphicState* state = NewState();
  const CosObj dict = state->GetCosObj();
  // The arrays, names and numbers below are made in the state's own document, as they are put
  // straight into its dictionary.
  const CosDoc doc = Cos::ObjGetDoc(dict);
  std::vector<CosObj> f;
  // The index runs one behind N: f[0] has N = 1 and f[4] has N = 5.
  for (int n = 1; n <= 5; ++n) f.push_back(Exponential(n)->GetCosObj());
  auto array = [&](std::vector<CosObj> items) {
    const CosObj a = Cos::NewArray(doc, 0, 4);
    for (std::size_t i = 0; i < items.size(); ++i) Cos::ArrayPut(a, static_cast<kestrel::ASInt32>(i), items[i]);
    return a;
  };
  auto name = [&](const char* text) { return Cos::NewName(doc, 0, text); };
  // An integer is neither a function, a name nor an array, so it stands for an entry that is
  // present but unusable.
  auto number = [&] { return Cos::NewInteger(doc, 0, 3); };
  struct Case {
    // The entries hold makers, not objects: a value is built when its case runs, after the
    // previous case's entries are gone.
    std::vector<std::pair<const char*, std::function<CosObj()>>> entries;
    std::string transfer, black;
  };
  // TR2 wins over TR even when it is unusable: a number under TR2 beside a good TR reads as
  // "null", not "N=1". A number under TR alone, or an unknown name under TR2, gives an empty list
  // instead. BG2 differs: a number there is passed over and BG is used, so f[2] reads as "N=3".
  const Case cases[] = {
      {{}, "null", "null"},
      {{{"TR", [&] { return array({f[3], f[2], f[1], f[0]}); }}}, "N=4;N=3;N=2;N=1;", "null"},
      {{{"TR2", [&] { return name("Identity"); }}}, "named Identity;", "null"},
      {{{"TR", [&] { return name("Default"); }}}, "named Default;", "null"},
      {{{"TR2", [&] { return f[4]; }}, {"TR", [&] { return f[0]; }}}, "N=5;", "null"},
      {{{"TR2", number}, {"TR", [&] { return f[0]; }}}, "null", "null"},
      {{{"TR", number}}, "", "null"},
      {{{"TR2", [&] { return name("Other"); }}}, "", "null"},
      {{{"BG2", [&] { return f[1]; }}, {"BG", [&] { return f[2]; }}}, "null", "N=2"},
      {{{"BG2", number}, {"BG", [&] { return f[2]; }}}, "null", "N=3"},
      {{{"BG2", [&] { return name("Default"); }}}, "null", "named Default"},
      // A name under BG2 ends the search, and only Default is one.
      {{{"BG2", [&] { return name("Identity"); }}, {"BG", [&] { return f[2]; }}}, "null", "null"},
      {{{"BG", [&] { return name("Default"); }}}, "null", "named Default"},
  };
  for (const Case& c : cases) {
    // All four keys go first, since a case lists only the ones it sets and would otherwise see
    // those of the case before.
    for (const char* key : {"TR", "TR2", "BG", "BG2"}) Cos::DictRemoveByText(dict, key);
    for (const auto& [key, make] : c.entries) Cos::DictPutByText(dict, key, make());
    EXPECT_EQ(Transfer(state), c.transfer) << c.transfer;
    // This relies on Transfer having taken each proxy it caused; BlackGeneration treats a waiting
    // proxy as its own result.
    EXPECT_EQ(BlackGeneration(state), c.black) << c.black;
  }
  CSharp_ExtendedGraphicState_TransferFunction_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CExtendedGraphicState *");
}

// The steps build on each other through one dictionary: an old key is planted first, so that a set
// can be seen to remove it, keep it, or leave it alone when it refuses.
TEST_F(ExtendedStateFunctions, SettingWritesTheNewerKeysAndRefusesWhatPdfDoesNot) {
  CExtendedGraphicState* state = NewState();
  const CosObj dict = state->GetCosObj();
  CExponentialFunction* one = Exponential(1);
  CExponentialFunction* two = Exponential(2);
  CNamedFunction* identity = Named(u"Identity");
  // The list refers to the functions by pointer. The callers pass list(...).get() within one
  // expression, which keeps the temporary list alive until the export has returned.
  auto list = [](std::vector<CFunction*> functions) {
    auto made = std::make_unique<FunctionPtrVectorNative>();
    for (CFunction* f : functions) CSharp_FunctionPtrVector_Add(made.get(), f);
    return made;
  };
  auto has = [&](const char* key) { return Cos::DictHasKeyByText(dict, key) != 0; };

  Cos::DictPutByText(dict, "TR", Cos::NewName(Cos::ObjGetDoc(dict), 0, "Default"));
  CSharp_ExtendedGraphicState_TransferFunction_set(state, list({identity}).get());
  // A list of one is stored as the function itself, not as an array of one: the name can be read
  // straight from TR2.
  EXPECT_TRUE(Cos::NameAtom(Cos::DictGetByText(dict, "TR2")) == binding::Core::AtomFromString("Identity"));
  EXPECT_FALSE(has("TR"));
  EXPECT_EQ(Transfer(state), "named Identity;");

  // Four is the other count allowed, and the same function may stand in it more than once.
  CSharp_ExtendedGraphicState_TransferFunction_set(state, list({one, two, one, two}).get());
  EXPECT_EQ(Transfer(state), "N=1;N=2;N=1;N=2;");
  // Counts PDF does not allow, and a name among four, change nothing.
  Cos::DictPutByText(dict, "TR", Cos::NewName(Cos::ObjGetDoc(dict), 0, "Default"));
  for (auto functions : {std::vector<CFunction*>{one, two}, {one, two, one}, {one, one, one, one, one}}) {
    CSharp_ExtendedGraphicState_TransferFunction_set(state, list(functions).get());
    host::ExpectPending(Kind::Application, "A transfer function must be one function, or four (one for each colorant)");
  }
  // The count is right here, so it is the name in second place that is refused, although Identity
  // alone was accepted above.
  CSharp_ExtendedGraphicState_TransferFunction_set(state, list({one, identity, one, one}).get());
  host::ExpectPending(Kind::Application, "Named function Identity not permitted in this context");
  // A refusal comes before anything is written: TR2 still holds the last good four, and the
  // planted TR has not been removed.
  EXPECT_EQ(Transfer(state), "N=1;N=2;N=1;N=2;");
  EXPECT_TRUE(has("TR"));
  // An empty list means "no entry" and clears both keys, so the getter then gives "null" and not
  // an empty list.
  CSharp_ExtendedGraphicState_TransferFunction_set(state, list({}).get());
  EXPECT_FALSE(has("TR2"));
  EXPECT_FALSE(has("TR"));
  EXPECT_EQ(Transfer(state), "null");
  // A function is set first so that the null list after it has something to remove.
  CSharp_ExtendedGraphicState_TransferFunction_set(state, list({two}).get());
  CSharp_ExtendedGraphicState_TransferFunction_set(state, nullptr);
  EXPECT_EQ(Transfer(state), "null");

  // Black generation: only Default of the names; BG stays beside BG2.
  Cos::DictPutByText(dict, "BG", one->GetCosObj());
  CSharp_ExtendedGraphicState_BlackGeneration_set(state, identity);
  host::ExpectPending(Kind::Application, "Named function Identity not permitted in this context");
  EXPECT_FALSE(has("BG2"));
  // BG still holds the function with N = 1, so reading "N=2" shows that BG2 was written and is
  // preferred.
  CSharp_ExtendedGraphicState_BlackGeneration_set(state, two);
  EXPECT_TRUE(has("BG"));
  EXPECT_EQ(BlackGeneration(state), "N=2");
  CSharp_ExtendedGraphicState_BlackGeneration_set(state, Named(u"Default"));
  EXPECT_EQ(BlackGeneration(state), "named Default");
  // Null has to clear BG as well. If it removed BG2 alone, the getter would fall back to BG and
  // still report a function.
  CSharp_ExtendedGraphicState_BlackGeneration_set(state, nullptr);
  EXPECT_FALSE(has("BG2"));
  EXPECT_FALSE(has("BG"));
  // Undercolor removal follows the same pattern: UCR is planted, UCR2 must win over it, and null
  // must clear both.
  Cos::DictPutByText(dict, "UCR", one->GetCosObj());
  CSharp_ExtendedGraphicState_UndercolorRemoval_set(state, two);
  CSharp_ExtendedGraphicState_UndercolorRemoval_get(state);
  EXPECT_EQ(Describe(host::TakeProxy()), "N=2");
  CSharp_ExtendedGraphicState_UndercolorRemoval_set(state, nullptr);
  EXPECT_FALSE(has("UCR2"));
  EXPECT_FALSE(has("UCR"));
  CSharp_ExtendedGraphicState_UndercolorRemoval_get(state);
  EXPECT_TRUE(host::Proxies().empty());
}

TEST_F(ExtendedStateFunctions, FunctionsOfTheScratchDocumentAreCopiedIntoThePagesDocument) {
  testpdf::TempDir dir;
  const std::string file = dir.File("source.pdf");
  // The gs operator precedes the rectangle, so the page's first element carries GS0 as its
  // extended state.
  const std::string content = "/GS0 gs 0.5 g 10 10 100 100 re f";
  testpdf::Store(file,
                 testpdf::Assemble({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                                    "/Resources << /ExtGState << /GS0 << /Type /ExtGState /CA 0.5 >> >> >> >>",
                                    "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                        "\nendstream"}));
  const std::string saved = dir.File("saved.pdf");
  const std::string updated = dir.File("updated.pdf");
  {
    Document doc = Open(file);
    ASSERT_NE(doc, nullptr);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> elements = ContentOf(page.get());
    std::unique_ptr<CElement> path = ElementAt(elements.get(), 0);
    kestrel::GraphicStateRecord record;
    ASSERT_EQ(binding::PDFEditRead::ElementGetGState(path->GetPDEElement(), &record, sizeof record), 1);
    kestrel::CGraphicState graphics(kestrel::CLibrary::GetCurrentLibrary(), record);
    std::unique_ptr<CExtendedGraphicState> state(graphics.GetExtendedGraphicState());
    ASSERT_NE(state, nullptr);
    // Three different values of N, so that a function stored under the wrong key would be noticed.
    CExponentialFunction* transfer = Exponential(2);
    CExponentialFunction* black = Exponential(3);
    CExponentialFunction* removal = Exponential(4);
    auto list = std::make_unique<FunctionPtrVectorNative>();
    CSharp_FunctionPtrVector_Add(list.get(), transfer);
    CSharp_ExtendedGraphicState_TransferFunction_set(state.get(), list.get());
    CSharp_ExtendedGraphicState_BlackGeneration_set(state.get(), black);
    CSharp_ExtendedGraphicState_UndercolorRemoval_set(state.get(), removal);
    // Each is now an object of the page's document.
    const CosDoc pageDoc = binding::PDModel::GetCosDoc(doc->GetPDDoc());
    for (const char* key : {"TR2", "BG2", "UCR2"}) {
      const CosObj value = Cos::DictGetByText(state->GetCosObj(), key);
      EXPECT_EQ(Cos::ObjGetDoc(value), pageDoc) << key;
      // The original stays in its own document: what the state holds is a copy, and the caller's
      // function has not been moved.
      EXPECT_NE(Cos::ObjGetDoc(transfer->GetCosObj()), pageDoc);
    }
    // An update writes what changed; a full save writes it all.
    Save(doc.get(), 0, file);
    // The update went to the source path itself; its result is copied aside under its own name, to
    // be checked next to the full save.
    std::filesystem::copy_file(file, updated);
    EXPECT_TRUE(host::NoPending());
    Save(doc.get(), 1, saved);
    EXPECT_TRUE(host::NoPending());
  }
  // Reading starts after the block above has closed the document. QPDF then shows what really
  // reached each file, independently of the library under test.
  for (const std::string& written : {updated, saved}) {
    EXPECT_TRUE(QpdfCheck(written));
    QPDF pdf;
    pdf.processFile(written.c_str());
    QPDFObjectHandle page = pdf.getAllPages().at(0);
    QPDFObjectHandle gs = page.getKey("/Resources").getKey("/ExtGState").getKey("/GS0");
    const std::pair<const char*, double> expected[] = {{"/TR2", 2}, {"/BG2", 3}, {"/UCR2", 4}};
    for (const auto& [key, n] : expected) {
      QPDFObjectHandle function = gs.getKey(key);
      // An exponential function is a plain dictionary, with FunctionType 2 and no stream data.
      ASSERT_TRUE(function.isDictionary()) << written << key;
      EXPECT_EQ(function.getKey("/FunctionType").getIntValue(), 2) << key;
      EXPECT_EQ(function.getKey("/N").getNumericValue(), n) << key;
    }
  }
}

// Nothing is set back here: N is changed on the function the getter returned, and the save must
// notice. An update writes whole indirect objects, so a direct function can be written only along
// with the object around it, which is object 5 in the first layout and object 6 in the second.
TEST_F(ExtendedStateFunctions, AnEditOfAStoredFunctionIsWrittenByAnUpdate) {
  // The function sits directly in its state, the state directly in the
  // resources or in an object of its own.
  const std::string function = "<< /FunctionType 2 /Domain [0 1] /N 2 >>";
  const std::string state = "<< /Type /ExtGState /BG2 " + function + " >>";
  const std::string content = "/GS0 gs 0.5 g 10 10 100 100 re f";
  const std::string stream = "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
  // The listed objects follow the four fixed ones, so the resources become object 5 and a separate
  // state object 6, as the references expect.
  const std::pair<std::string, std::vector<std::string>> layouts[] = {
      {"direct state", {"<< /ExtGState << /GS0 " + state + " >> >>"}},
      {"indirect state", {"<< /ExtGState << /GS0 6 0 R >> >>", state}},
  };
  for (const auto& [layout, objects] : layouts) {
    testpdf::TempDir dir;
    const std::string file = dir.File("source.pdf");
    std::vector<std::string> pdf = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                                    "/Resources 5 0 R >>",
                                    stream};
    pdf.insert(pdf.end(), objects.begin(), objects.end());
    testpdf::Store(file, testpdf::Assemble(pdf));
    {
      Document doc = Open(file);
      ASSERT_NE(doc, nullptr) << layout;
      std::unique_ptr<CPage> page = Page(doc.get(), 0);
      std::unique_ptr<CContent> elements = ContentOf(page.get());
      std::unique_ptr<CElement> path = ElementAt(elements.get(), 0);
      kestrel::GraphicStateRecord record;
      ASSERT_EQ(binding::PDFEditRead::ElementGetGState(path->GetPDEElement(), &record, sizeof record), 1) << layout;
      kestrel::CGraphicState graphics(kestrel::CLibrary::GetCurrentLibrary(), record);
      std::unique_ptr<CExtendedGraphicState> gs(graphics.GetExtendedGraphicState());
      ASSERT_NE(gs, nullptr) << layout;
      CSharp_ExtendedGraphicState_BlackGeneration_get(gs.get());
      const host::Proxy proxy = host::TakeProxy();
      ASSERT_EQ(proxy.cls, FactoryClass::ExponentialFunction) << layout;
      std::unique_ptr<CExponentialFunction> black(static_cast<CExponentialFunction*>(proxy.object));
      // The stored N is 2, so finding 7 in the file can only come from this edit.
      CSharp_ExponentialFunction_N_set(black.get(), 7);
      EXPECT_TRUE(host::NoPending()) << layout;
      Save(doc.get(), 0, file);
      EXPECT_TRUE(host::NoPending()) << layout;
    }
    QPDF reopened;
    reopened.processFile(file.c_str());
    QPDFObjectHandle page = reopened.getAllPages().at(0);
    QPDFObjectHandle bg2 = page.getKey("/Resources").getKey("/ExtGState").getKey("/GS0").getKey("/BG2");
    EXPECT_EQ(bg2.getKey("/N").getNumericValue(), 7) << layout;
  }
}

}  // namespace
