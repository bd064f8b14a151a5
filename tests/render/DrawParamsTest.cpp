// DrawParams through its exports, and the engine records built from it.
#include <gtest/gtest.h>

#include "model/color/Ink.h"
#include "model/interop/CallbackExports.h"
#include "tests/render/RenderSupport.h"

namespace {

using namespace rendertest;
using kestrel::EngineDeviceDrawRecord;
using kestrel::EngineMemoryDrawRecord;

// Checks drawing parameters from both sides: through the exports, whose returned objects and
// exceptions are collected from the host, and through the memory and device records that
// CDrawParams fills for the engine. Objects and errors are collected right after the call that
// produced them, before the next one is made. The callback tests then call the engine-side
// function pointers directly, with no page drawn, to see what reaches the C++ callback objects.
class DrawParamsTest : public kestrel::test::LibraryTest {};

TEST_F(DrawParamsTest, ANewRecordHasTheDefaults) {
  Params params = NewParams();
  // The getter's result is not a return value here: the matrix is made through the host's factory,
  // and Expect picks it up with its type checked.
  CSharp_DrawParams_Matrix_get(params.get());
  auto* matrix = host::Expect<kestrel::CMatrix>(FactoryClass::Matrix);
  EXPECT_TRUE(matrix->SameTypeEquals(kestrel::CMatrix(1, 0, 0, 1, 0, 0)));
  CSharp_DrawParams_DestRect_get(params.get());
  auto* dest = host::Expect<kestrel::CRect>(FactoryClass::Rect);
  EXPECT_TRUE(dest->SameTypeEquals(kestrel::CRect()));
  EXPECT_EQ(CSharp_DrawParams_Flags_get(params.get()), 0);
  EXPECT_EQ(CSharp_DrawParams_SmoothFlags_get(params.get()), 0);
  // The one numeric default that is not zero; the memory record carries the same 1 as its intent.
  EXPECT_EQ(CSharp_DrawParams_RenderIntent_get(params.get()), 1);
  EXPECT_EQ(CSharp_DrawParams_BypassCopyPerm_get(params.get()), 0u);
  EXPECT_EQ(CSharp_DrawParams_EnableBlackPointCompensation_get(params.get()), 0u);
  EXPECT_EQ(CSharp_DrawParams_EnableThinLineHeuristics_get(params.get()), 0u);
  EXPECT_EQ(CSharp_DrawParams_OptionalContentContext_get(params.get()), 0);
  // Shows that no proxy exists beforehand, so the same check after the read below proves that an
  // unset callback makes none.
  EXPECT_TRUE(host::Proxies().empty());
  CSharp_DrawParams_CancelProc_get(params.get());
  EXPECT_TRUE(host::Proxies().empty());
  // Two reads give two clones of the DeviceRGB space.
  CSharp_DrawParams_ColorSpace_get(params.get());
  auto* first = host::Expect<kestrel::CNamedColorSpace>(FactoryClass::NamedColorSpace);
  CSharp_DrawParams_ColorSpace_get(params.get());
  auto* second = host::Expect<kestrel::CNamedColorSpace>(FactoryClass::NamedColorSpace);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->GetName(), u"DeviceRGB");
}

// The kind of exception differs: a null color space is an application error, while a null matrix,
// rectangle, copy source or record is a null argument.
TEST_F(DrawParamsTest, NullArgumentsAreRefusedWithTheirMessages) {
  Params params = NewParams();
  CSharp_DrawParams_ColorSpace_set(params.get(), nullptr);
  host::ExpectPending(host::Kind::Application, "attempt to set a null ColorSpace into DrawParams");
  CSharp_DrawParams_Matrix_set(params.get(), nullptr);
  host::ExpectPending(host::Kind::ArgumentNull, "Attempt to dereference null CMatrix");
  CSharp_DrawParams_DestRect_set(params.get(), nullptr);
  host::ExpectPending(host::Kind::ArgumentNull, "Attempt to dereference null CRect");
  CSharp_new_DrawParams__SWIG_1(nullptr);
  host::ExpectPending(host::Kind::ArgumentNull, "CDrawParams const & type is null");
  CSharp_DrawParams_Flags_get(nullptr);
  host::ExpectPending(host::Kind::ArgumentNull, "Attempt to dereference null CDrawParams *");
}

// Ordering puts the smaller x at left and the larger y at top, so left 20, right 10, bottom 30,
// top 5 becomes left 10, right 20, top 30, bottom 5.
TEST_F(DrawParamsTest, TheMemoryRecordOrdersRectanglesAndStandsInForAZeroUpdate) {
  CDrawParams params;
  params.DestRect = kestrel::CRect(0, 0, 0, 0);
  params.DestRect.SetLeft(20);
  params.DestRect.SetRight(10);
  params.DestRect.SetBottom(30);
  params.DestRect.SetTop(5);
  // Not exactly zero, but small enough to count as zero: the memory record then takes the ordered
  // destination as its update rectangle, hence left 10 and top 30 below.
  params.UpdateRect = kestrel::CRect(0, 0, 3e-5, -3e-5);
  EngineMemoryDrawRecord memory;
  params.MakeMemoryDrawRecord(memory);
  EXPECT_EQ(memory.destRect->left, 10);
  EXPECT_EQ(memory.destRect->right, 20);
  EXPECT_EQ(memory.destRect->top, 30);
  EXPECT_EQ(memory.destRect->bottom, 5);
  EXPECT_EQ(memory.updateRect->left, 10);
  EXPECT_EQ(memory.updateRect->top, 30);
  EXPECT_EQ(memory.bitsPerComponent, 8);
  EXPECT_EQ(memory.intent, 1);
  EXPECT_EQ(memory.cancel, nullptr);
  params.UpdateRect = kestrel::CRect();
  EngineDeviceDrawRecord device;
  // The device record does not substitute the destination: an empty update rectangle stays empty
  // there.
  params.MakeDeviceDrawRecord(device);
  EXPECT_EQ(device.updateRect.left, 0);
  EXPECT_EQ(device.updateRect.right, 0);
}

// Returns false, which the engine-side function passes on as 0, and counts the calls so that a
// test can tell whether it was reached.
struct CountingCancel : kestrel::CCancelProc {
  int calls = 0;
  bool Call() override {
    ++calls;
    return false;
  }
};

TEST_F(DrawParamsTest, CopiesShareCallbacksAndADeletedCallbackIsForgotten) {
  CDrawParams params;
  auto cancel = std::make_unique<CountingCancel>();
  params.SetCancelProc(cancel.get());
  CDrawParams copy(params);
  EngineMemoryDrawRecord record;
  // The record is built from the copy, though the callback was set on the original before copying,
  // so a call that arrives proves that the two share it.
  copy.MakeMemoryDrawRecord(record);
  ASSERT_NE(record.cancel, nullptr);
  EXPECT_EQ(record.cancel(record.cancelData), 0);
  EXPECT_EQ(cancel->calls, 1);
  // Deleted while both records name it: never called again.
  cancel.reset();
  EXPECT_EQ(params.GetCancelProc(), nullptr);
  // The record built earlier still holds its function and data. Calling it must stay valid and
  // answer 0, so the data cannot depend on the deleted callback being alive.
  EXPECT_EQ(record.cancel(record.cancelData), 0);
  copy.MakeMemoryDrawRecord(record);
  EXPECT_EQ(record.cancel, nullptr);
  // Set to null: records carry no callback.
  CountingCancel other;
  // This callback is still alive when the record is built, so the null below comes from clearing
  // it and not from its deletion.
  params.SetCancelProc(&other);
  params.SetCancelProc(nullptr);
  params.MakeMemoryDrawRecord(record);
  EXPECT_EQ(record.cancel, nullptr);
  EXPECT_EQ(record.cancelData, nullptr);
}

// Stores a copy of the text with each call, because the reference passed in need not last beyond
// it.
struct RecordingProgress : kestrel::CRenderProgressProc {
  struct Seen {
    float fraction;
    std::u16string text;
    int stage;
  };
  std::vector<Seen> seen;
  void Call(float fraction, const std::u16string& text, std::int32_t stage) override {
    seen.push_back({fraction, text, stage});
  }
};

TEST_F(DrawParamsTest, ProgressIsPassedOnAsTheStagesSay) {
  RecordingProgress progress;
  // The engine-side function receives this holder as its client data, so it has to live through
  // all the cases.
  auto holder = kestrel::CRenderProgressProc::MakeCallback(&progress);
  struct Case {
    float fraction;
    const char* stage;
    int number;
    bool called;
    float fractionSeen;
    std::u16string textSeen;
    int stageSeen;
  };
  // Fractions are brought into 0 to 1: -0.5 becomes 0, and 50 is taken as a percentage and becomes
  // 0.5. Flattening loses its text and has 100 added to its number, so 3 arrives as 103.
  // KestrelRender 0 reports fraction 0 whatever was given. Flattening 8, KestrelRender 10 and a
  // null stage never reach the callback.
  const Case cases[] = {
      {-0.5f, "Drawing", 2, true, 0, u"Drawing", 2},   {50, "Drawing", 2, true, 0.5f, u"Drawing", 2},
      {0.3f, "Flattening", 3, true, 0.3f, u"", 103},   {0.3f, "Flattening", 8, false, 0, u"", 0},
      {0.7f, "KestrelRender", 0, true, 0, u"", 0},     {0.7f, "KestrelRender", 4, true, 0.7f, u"", 4},
      {0.7f, "KestrelRender", 10, false, 0, u"", 0},   {0.7f, nullptr, 1, false, 0, u"", 0},
  };
  for (const Case& c : cases) {
    progress.seen.clear();
    // The answer is 0 whether or not the callback is reached, so a dropped stage does not look
    // like a failure.
    EXPECT_EQ(kestrel::EngineRenderProgressCallback(c.fraction, c.stage, c.number, holder.get()), 0);
    // An assertion and not an expectation, because the lines below read the first entry, which
    // must exist.
    ASSERT_EQ(progress.seen.size(), c.called ? 1u : 0u) << (c.stage ? c.stage : "null") << " " << c.number;
    if (!c.called) continue;
    EXPECT_FLOAT_EQ(progress.seen[0].fraction, c.fractionSeen);
    EXPECT_EQ(progress.seen[0].text, c.textSeen);
    EXPECT_EQ(progress.seen[0].stage, c.stageSeen);
  }
}

}  // namespace
