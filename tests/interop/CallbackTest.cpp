/*
 * Calls the flat CSharp_ exports as managed code would and checks what crosses the boundary
 * between engine objects and delegates. Each test creates an object through its export, fetches
 * the native pointer with host::Expect, connects delegates, then makes calls either through an
 * export or through the callback the engine would use. Refusals and thrown exceptions surface as a
 * pending host exception, which the test must collect with ExpectPending. The two fixtures share
 * the host setup and a BSTR count, and the second adds a small dictionary to walk.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineText.h"
#include "model/documents/DocumentExports.h"
#include "model/interop/CallbackClasses.h"
#include "model/interop/CallbackExports.h"
#include "model/interop/LibraryExports.h"
#include "model/objects/PDFContainerExports.h"
#include "tests/host/Delegates.h"
#include "tests/host/Host.h"
#include "win/OleStrings.h"
#include "win/TestHooks.h"

namespace {

using host::Delegate;
using host::Kind;
using kestrel::CPDFObject;
using kestrel::interop::FactoryClass;

// Takes the length from the BSTR instead of scanning for a terminator, so text with an embedded
// null is compared in full.
std::u16string FromBstr(win::BSTR text) { return std::u16string(text, win::SysStringLen(text)); }

// Base fixture: a test passes only if it also leaves no pending exception and as many live BSTRs
// as it started with.
class Callbacks : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Install();
    // The baseline is read after the host is installed, so only what happens from here on counts
    // towards the comparison in TearDown.
    bstrs = win::test::LiveBstrCount();
  }
  // Runs once the test body's locals are gone, so strings and delegates declared there no longer
  // exist when the count is taken. Proxies are released before counting too.
  void TearDown() override {
    EXPECT_TRUE(host::NoPending());
    host::ReleaseProxies();
    EXPECT_EQ(win::test::LiveBstrCount(), bstrs);  // every BSTR handed to a delegate was freed
  }
  long bstrs = 0;
};

TEST_F(Callbacks, ProgressMonitorDefaultsAndDelegates) {
  CSharp_new_ProgressMonitor();
  auto* monitor = host::Expect<kestrel::CProgressMonitor>(FactoryClass::ProgressMonitor);
  CSharp_ProgressMonitor_SetDuration(monitor, 100);
  CSharp_ProgressMonitor_SetCurrentValue(monitor, 40);
  EXPECT_EQ(CSharp_ProgressMonitor_GetDuration(monitor), 100);
  EXPECT_EQ(CSharp_ProgressMonitor_GetCurrentValue(monitor), 40);
  EXPECT_EQ(monitor->Duration, 100);

  // Only SetText overridden: texts arrive as strings, the rest keeps the fields.
  std::vector<std::u16string> texts;
  Delegate<void(win::BSTR)> setText([&](win::BSTR text) { texts.push_back(FromBstr(text)); });
  // The seven slots are positional and SetText is the last. A null slot leaves that method on its
  // default, which is why SetDuration(7) below still reaches the field.
  CSharp_ProgressMonitor_director_connect(monitor, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, setText);
  host::Bstr text(u"page 1 of 2 \u2013 done");
  CSharp_ProgressMonitor_SetText(monitor, text);
  CSharp_ProgressMonitor_SetDuration(monitor, 7);
  EXPECT_EQ(texts, std::vector<std::u16string>{u"page 1 of 2 \u2013 done"});
  EXPECT_EQ(CSharp_ProgressMonitor_GetDuration(monitor), 7);

  // A delegate replaces the default entirely; the explicit export does not.
  Delegate<void(int)> setDuration([](int) {});
  Delegate<int()> getDuration([] { return 99; });
  // Duration's setter sits in the third slot and its getter in the fifth. The empty setter
  // swallows the 1 passed next, so the field stays at 7 while the getter delegate answers 99.
  CSharp_ProgressMonitor_director_connect(monitor, nullptr, nullptr, setDuration, nullptr, getDuration, nullptr, nullptr);
  CSharp_ProgressMonitor_SetDuration(monitor, 1);
  EXPECT_EQ(monitor->Duration, 7);
  EXPECT_EQ(CSharp_ProgressMonitor_GetDuration(monitor), 99);
  EXPECT_EQ(CSharp_ProgressMonitor_GetDurationSwigExplicitProgressMonitor(monitor), 7);

  // The null is refused with a pending exception, which has to be collected before the next
  // failing call is made.
  CSharp_ProgressMonitor_SetText(monitor, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  CSharp_ProgressMonitor_GetDuration(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CProgressMonitor *");

  // A plain monitor, not a director: connecting stores nothing.
  kestrel::CProgressMonitor plain;
  // The same delegates are offered as before, yet the 3 is stored and read back; had they been
  // connected, the getter would have answered 99.
  CSharp_ProgressMonitor_director_connect(&plain, nullptr, nullptr, setDuration, nullptr, getDuration, nullptr, nullptr);
  CSharp_ProgressMonitor_SetDuration(&plain, 3);
  EXPECT_EQ(CSharp_ProgressMonitor_GetDuration(&plain), 3);
}

TEST_F(Callbacks, EngineReportsReachAReportDirector) {
  CSharp_new_Library__SWIG_0();
  host::Expect<kestrel::CLibrary>(FactoryClass::Library);
  CSharp_new_ReportProc();
  auto* report = host::Expect<kestrel::CReportProc>(FactoryClass::ReportProc);
  std::vector<std::pair<int, std::u16string>> calls;
  Delegate<void(int, win::BSTR, win::BSTR)> onReport(
      [&](int kind, win::BSTR message, win::BSTR text) { calls.emplace_back(kind, FromBstr(message) + u"|" + FromBstr(text)); });
  CSharp_ReportProc_director_connect(report, onReport);
  // Ties the engine's plain callback to this director. It has to stay alive across both SendReport
  // calls, which receive only the raw pointer.
  const auto data = kestrel::CReportProc::MakeEngineClientData(report);
  const long cabinets = kestrel::test::LiveCabinets();
  // Both reports carry the same error code, but here the supplied message wins over the code's own
  // text.
  kestrel::test::SendReport(&kestrel::CReportProc::EngineReportProc, data.get(), -2, kestrel::kErrNoMemory,
                            u"Font missing \u4E2D", u"Helvetica", true);
  // No message: the engine's own for the code; no second text: empty.
  kestrel::test::SendReport(&kestrel::CReportProc::EngineReportProc, data.get(), 3, kestrel::kErrNoMemory, nullptr,
                            nullptr, false);
  // Stops the test on a wrong count, since the lines below index into calls.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], std::make_pair(-2, std::u16string(u"Font missing \u4E2D|Helvetica")));
  EXPECT_EQ(calls[1], std::make_pair(3, std::u16string(u"Out of memory.|")));
  EXPECT_EQ(kestrel::test::LiveCabinets(), cabinets);  // the details were destroyed
}

TEST_F(Callbacks, EngineTextsReachDelegatesWhole) {
  CSharp_new_Library__SWIG_0();
  host::Expect<kestrel::CLibrary>(FactoryClass::Library);
  CSharp_new_ProgressMonitor();
  auto* monitor = host::Expect<kestrel::CProgressMonitor>(FactoryClass::ProgressMonitor);
  std::vector<std::u16string> texts;
  Delegate<void(win::BSTR)> setText([&](win::BSTR text) { texts.push_back(FromBstr(text)); });
  CSharp_ProgressMonitor_director_connect(monitor, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, setText);
  const auto record = kestrel::CProgressMonitor::MakeEngineMonitor(monitor);
  // The explicit length of 7 keeps the null and the two characters after it; without it the string
  // would end after "page".
  const std::u16string text(u"page\0 2", 7);
  {
    // Declared before engineText, so the frame is still in place while that text is created, used
    // and destroyed.
    kestrel::EngineExceptionFrame frame;
    const kestrel::EngineText engineText(text);
    record->setText(engineText.Get(), record.get());
  }
  EXPECT_EQ(texts, std::vector<std::u16string>{text});
}

TEST_F(Callbacks, SingleCallDirectors) {
  CSharp_new_CancelProc();
  auto* cancel = host::Expect<kestrel::CCancelProc>(FactoryClass::CancelProc);
  EXPECT_EQ(CSharp_CancelProc_Call(cancel), 0u);
  // Answers 5 to show that the result is normalised: the export returns 1 for a nonzero answer,
  // not the number itself.
  Delegate<std::uint32_t()> yes([] { return 5u; });
  CSharp_CancelProc_director_connect(cancel, yes);
  EXPECT_EQ(CSharp_CancelProc_Call(cancel), 1u);
  EXPECT_EQ(CSharp_CancelProc_CallSwigExplicitCancelProc(cancel), 0u);

  CSharp_new_ReportProc();
  auto* report = host::Expect<kestrel::CReportProc>(FactoryClass::ReportProc);
  std::vector<std::pair<int, std::u16string>> calls;
  Delegate<void(int, win::BSTR, win::BSTR)> onReport(
      [&](int kind, win::BSTR message, win::BSTR text) { calls.emplace_back(kind, FromBstr(message) + u"|" + FromBstr(text)); });
  CSharp_ReportProc_director_connect(report, onReport);
  host::Bstr message(u"msg");
  // An empty string is valid and arrives as such, giving "msg|"; only a null one is refused.
  host::Bstr second(u"");
  CSharp_ReportProc_Call(report, -2, message, second);
  CSharp_ReportProc_Call(report, 1, nullptr, second);  // refused before the call
  host::ExpectPending(Kind::ArgumentNull, "null string");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::make_pair(-2, std::u16string(u"msg|")));

  CSharp_new_RenderProgressProc();
  auto* render = host::Expect<kestrel::CRenderProgressProc>(FactoryClass::RenderProgressProc);
  float seen = 0;
  Delegate<void(float, win::BSTR, int)> onRender([&](float progress, win::BSTR, int) { seen = progress; });
  CSharp_RenderProgressProc_director_connect(render, onRender);
  host::Bstr stage(u"stage");
  CSharp_RenderProgressProc_Call(render, 0.5f, stage, 2);
  // Exact comparison works because 0.5 has an exact binary representation.
  EXPECT_EQ(seen, 0.5f);
  CSharp_CancelProc_Call(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CCancelProc *");
}

// Adds a dictionary with three entries: A and C hold the same inner dictionary, B an array.
class Enumeration : public Callbacks {
 protected:
  void SetUp() override {
    Callbacks::SetUp();
    CSharp_new_Library__SWIG_0();
    host::Expect<kestrel::CLibrary>(FactoryClass::Library);
    CSharp_new_Document__SWIG_0();
    document = host::Expect<kestrel::CDocument>(FactoryClass::Document);
    CSharp_new_PDFDict__SWIG_0(document, 0);
    dict = host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict);
    CSharp_new_PDFDict__SWIG_0(document, 0);
    auto* inner = host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict);
    CSharp_new_PDFArray__SWIG_0(document, 0);
    auto* array = host::Expect<kestrel::CPDFArray>(FactoryClass::PDFArray);
    CSharp_PDFDict_Put__SWIG_1(dict, host::Bstr(u"A"), inner);
    CSharp_PDFDict_Put__SWIG_1(dict, host::Bstr(u"B"), array);
    CSharp_PDFDict_Put__SWIG_1(dict, host::Bstr(u"C"), inner);
    CSharp_new_PDFObjectEnumProc();
    proc = host::Expect<kestrel::CPDFObjectEnumProc>(FactoryClass::PDFObjectEnumProc);
  }
  kestrel::CDocument* document = nullptr;
  kestrel::CPDFDict* dict = nullptr;
  kestrel::CPDFObjectEnumProc* proc = nullptr;
};

// Goes by the dynamic type, so an entry wrapped in too general a class shows up as "PDFObject" in
// the comparison.
std::string ClassOf(CPDFObject* object) {
  if (object == nullptr) return "null";
  if (dynamic_cast<kestrel::CPDFDict*>(object)) return "PDFDict";
  if (dynamic_cast<kestrel::CPDFArray*>(object)) return "PDFArray";
  if (dynamic_cast<kestrel::CPDFName*>(object)) return "PDFName";
  return "PDFObject";
}

// Deleting the value received for A must not spoil the one for C, although both stand for the same
// inner dictionary.
TEST_F(Enumeration, EntriesArriveAsTheirClasses) {
  std::vector<std::string> seen;
  Delegate<std::uint32_t(CPDFObject*, CPDFObject*)> visit([&](CPDFObject* key, CPDFObject* value) {
    seen.push_back(ClassOf(key) + "=" + ClassOf(value));
    CSharp_delete_PDFObject(key);  // .NET owns what it was given
    CSharp_delete_PDFObject(value);
    return 1u;
  });
  // The default procedure answers no: the walk stops at once.
  EXPECT_EQ(CSharp_PDFObject_EnumPDFObjects(dict, proc), 0u);
  CSharp_PDFObjectEnumProc_director_connect(proc, visit);
  EXPECT_EQ(CSharp_PDFObject_EnumPDFObjects(dict, proc), 1u);
  EXPECT_EQ(seen, (std::vector<std::string>{"PDFName=PDFDict", "PDFName=PDFArray", "PDFName=PDFDict"}));
  // Bypasses the connected delegate: visit would have answered 1 and deleted dict, its key
  // argument.
  EXPECT_EQ(CSharp_PDFObjectEnumProc_CallSwigExplicitPDFObjectEnumProc(proc, dict, nullptr), 0u);

  CSharp_PDFObject_EnumPDFObjects(dict, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CPDFObjectEnumProc & type is null");
}

TEST_F(Enumeration, AFalseAnswerStopsTheWalk) {
  int calls = 0;
  Delegate<std::uint32_t(CPDFObject*, CPDFObject*)> stop([&](CPDFObject* key, CPDFObject* value) {
    ++calls;
    CSharp_delete_PDFObject(key);
    CSharp_delete_PDFObject(value);
    // The counter is already raised here: the first entry gives 1 and continues, the second gives
    // 0 and stops, so C is never visited.
    return calls < 2 ? 1u : 0u;
  });
  CSharp_PDFObjectEnumProc_director_connect(proc, stop);
  EXPECT_EQ(CSharp_PDFObject_EnumPDFObjects(dict, proc), 0u);
  EXPECT_EQ(calls, 2);
}

TEST_F(Enumeration, AnExceptionInTheCallbackEndsTheWalkCleanly) {
  // Taken before the walk, to show that leaving it through an exception puts the engine's frame
  // stack back to the same depth.
  const int depth = kestrel::test::FrameDepth();
  int calls = 0;
  Delegate<std::uint32_t(CPDFObject*, CPDFObject*)> fail([&](CPDFObject* key, CPDFObject* value) -> std::uint32_t {
    ++calls;
    // Both objects are deleted before the throw, as nothing after it would run.
    CSharp_delete_PDFObject(key);
    CSharp_delete_PDFObject(value);
    throw std::runtime_error("callback failed");
  });
  CSharp_PDFObjectEnumProc_director_connect(proc, fail);
  // The exception does not escape the export: the walk ends at the first entry with 0, and the
  // message waits as a pending Application exception.
  EXPECT_EQ(CSharp_PDFObject_EnumPDFObjects(dict, proc), 0u);
  host::ExpectPending(Kind::Application, "callback failed");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(kestrel::test::FrameDepth(), depth);
  // The engine is still usable afterwards.
  EXPECT_EQ(CSharp_PDFDict_Contains__SWIG_1(dict, host::Bstr(u"A")), 1u);
}

}  // namespace
