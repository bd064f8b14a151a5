// Graphic states and extended graphic states, through the exports.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/testing/KestrelColorTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/color/ColorExports.h"
#include "model/content/GraphicStateExports.h"
#include "model/interop/Handover.h"
#include "model/objects/PDFContainerExports.h"
#include "model/objects/PDFDict.h"
#include "tests/host/Host.h"
#include "tests/support/LibraryTest.h"

namespace {

using host::Kind;
using kestrel::ASUns32;
using kestrel::CColor;
using kestrel::CExtendedGraphicState;
using kestrel::CGraphicState;
using kestrel::GraphicStateRecord;
using kestrel::interop::FactoryClass;

// Each UTF-16 unit is cut down to one char, which is enough for the ASCII texts compared here. A
// null string becomes "<null>", so a failed export can't be mistaken for one that returned an
// empty text.
std::string Narrow(const std::optional<std::u16string>& text) {
  return text ? std::string(text->begin(), text->end()) : std::string("<null>");
}

// Besides its own checks, each test is a leak check: the number of live engine content objects
// must be the same after the test as before it. The tests don't delete the proxies they get from
// host::Expect, so the count can match only once the base class's TearDown has let go of them.
class GraphicStates : public kestrel::test::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // Taken after the base SetUp, so that whatever the library itself creates while starting is
    // part of the baseline.
    live = kestrel::test::LiveContentObjects();
  }
  void TearDown() override {
    // The base TearDown has to run before the count is compared; the other way round, objects
    // still held by the test's proxies would count as leaks.
    LibraryTest::TearDown();
    EXPECT_EQ(kestrel::test::LiveContentObjects(), live);
  }

  // The new object arrives as a proxy at the host, not as a return value. Expect picks it up under
  // the given class.
  CGraphicState* NewState() {
    CSharp_new_GraphicState();
    return host::Expect<CGraphicState>(FactoryClass::GraphicState);
  }
  CExtendedGraphicState* NewExtended() {
    CSharp_new_ExtendedGraphicState();
    return host::Expect<CExtendedGraphicState>(FactoryClass::ExtendedGraphicState);
  }
  // The getter hands over a new vector, which the unique_ptr frees. A null result becomes an empty
  // vector, and this can't pass for the default pattern, since that reads as the single value 0.
  std::vector<double> Dash(CGraphicState* state) {
    std::unique_ptr<std::vector<double>> dash(CSharp_GraphicState_DashPattern_get(state));
    return dash ? *dash : std::vector<double>{};
  }
  // Setters mark what they changed as bits of setFlags. The tests below pin them: 0x3 for the fill
  // color, 0xC for the stroke color, 0x10 for the dash, 0x20 to 0x200 for the five line parameters
  // and 0x400 for the intent.
  static ASUns32 Flags(CGraphicState* state) { return state->GetRecord().setFlags; }

  long live = 0;
};



TEST_F(GraphicStates, ANewStateReadsPdfsInitialState) {
  CGraphicState* state = NewState();
  EXPECT_EQ(CSharp_GraphicState_Width_get(state), 1.0);
  EXPECT_EQ(CSharp_GraphicState_MiterLimit_get(state), 10.0);
  EXPECT_EQ(CSharp_GraphicState_LineFlatness_get(state), 1.0);
  EXPECT_EQ(CSharp_GraphicState_LineCap_get(state), 0);
  EXPECT_EQ(CSharp_GraphicState_LineJoin_get(state), 0);
  // The null intent atom reads as RelativeColorimetric.
  EXPECT_EQ(state->GetRecord().renderIntent, kestrel::ASAtomNull);
  EXPECT_EQ(CSharp_GraphicState_RenderIntent_get(state), 1);
  // One value means phase 0 and no dash lengths, which is a solid line.
  EXPECT_EQ(Dash(state), std::vector<double>{0});
  // The defaults are readable although no bit says that they were set.
  EXPECT_EQ(Flags(state), 0u);
  CSharp_GraphicState_FillColor_get(state);
  auto* fill = host::Expect<CColor>(FactoryClass::Color);
  EXPECT_EQ(Narrow(host::TakeBstr(CSharp_Color_ToString(fill))), "[ space = DeviceGray, Gray=0 ]");
  // With no extended state linked, the getter makes no proxy and raises no error.
  CSharp_GraphicState_ExtendedGraphicState_get(state);
  EXPECT_TRUE(host::Proxies().empty());
  EXPECT_TRUE(host::NoPending());
}

TEST_F(GraphicStates, LineParametersAreStoredAsGiven) {
  CGraphicState* state = NewState();
  // The setters check no range: a negative width, a miter limit of 0, cap 9 and join -1 are all
  // kept. The fractions used, 2.5 and 0.5, are exact in binary, so comparing with EXPECT_EQ is
  // sound.
  CSharp_GraphicState_Width_set(state, -2.5);
  CSharp_GraphicState_MiterLimit_set(state, 0);
  CSharp_GraphicState_LineFlatness_set(state, 0.5);
  CSharp_GraphicState_LineCap_set(state, 9);
  CSharp_GraphicState_LineJoin_set(state, -1);
  EXPECT_EQ(CSharp_GraphicState_Width_get(state), -2.5);
  EXPECT_EQ(CSharp_GraphicState_MiterLimit_get(state), 0.0);
  EXPECT_EQ(CSharp_GraphicState_LineFlatness_get(state), 0.5);
  EXPECT_EQ(CSharp_GraphicState_LineCap_get(state), 9);
  EXPECT_EQ(CSharp_GraphicState_LineJoin_get(state), -1);
  // One bit for each of the five setters called, 0x3E0 together, and none for what was left alone.
  EXPECT_EQ(Flags(state), 0x20u | 0x40 | 0x80 | 0x100 | 0x200);
}

TEST_F(GraphicStates, DashPatterns) {
  CGraphicState* state = NewState();
  std::vector<double> empty;
  // An empty vector changes nothing and does not even mark the dash as set.
  CSharp_GraphicState_DashPattern_set(state, &empty);
  EXPECT_EQ(Dash(state), std::vector<double>{0});
  EXPECT_EQ(Flags(state), 0u);

  // The first value is the phase and the rest are dash lengths, so {3} is a solid line with phase
  // 3, and {0, 2, 1} further down is phase 0, a dash of 2 and a gap of 1.
  std::vector<double> phaseOnly{3};
  CSharp_GraphicState_DashPattern_set(state, &phaseOnly);
  EXPECT_EQ(Dash(state), std::vector<double>{3});
  EXPECT_EQ(Flags(state), 0x10u);

  std::vector<double> pattern{0, 2, 1};
  CSharp_GraphicState_DashPattern_set(state, &pattern);
  EXPECT_EQ(Dash(state), pattern);

  // Twelve values fill the record; thirteen would overrun it and change nothing.
  std::vector<double> full(12, 1.5);
  CSharp_GraphicState_DashPattern_set(state, &full);
  EXPECT_EQ(Dash(state), full);
  std::vector<double> tooLong(13, 2.0);
  CSharp_GraphicState_DashPattern_set(state, &tooLong);
  host::ExpectPending(Kind::ArgumentOutOfRange, "A dash pattern holds at most 12 values: the phase and 11 dash lengths");
  EXPECT_EQ(Dash(state), full);

  CSharp_GraphicState_DashPattern_set(state, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null std::vector<double >");
}

TEST_F(GraphicStates, RenderingIntents) {
  CGraphicState* state = NewState();
  for (int intent = 0; intent <= 3; ++intent) {
    CSharp_GraphicState_RenderIntent_set(state, intent);
    EXPECT_EQ(CSharp_GraphicState_RenderIntent_get(state), intent);
  }
  EXPECT_EQ(Flags(state), 0x400u);
  // The loop ended on 3. Setting 2 first gives the two refusals below a value of their own to
  // leave untouched.
  CSharp_GraphicState_RenderIntent_set(state, 2);
  CSharp_GraphicState_RenderIntent_set(state, 4);
  host::ExpectPending(Kind::Application, "UseProfileIntent not permitted for graphic state.");
  EXPECT_EQ(CSharp_GraphicState_RenderIntent_get(state), 2);
  CSharp_GraphicState_RenderIntent_set(state, 7);
  host::ExpectPending(Kind::Application, "Unknown rendering intent.");
  EXPECT_EQ(CSharp_GraphicState_RenderIntent_get(state), 2);
  // A record with an intent of no known name cannot be read.
  GraphicStateRecord record = state->GetRecord();
  // Only the copied record gets the odd atom. The state on the stack is built from that copy and
  // destroyed when the test body ends, before TearDown counts objects.
  record.renderIntent = kestrel::binding::Core::AtomFromString("Vivid");
  CGraphicState odd(kestrel::CLibrary::GetCurrentLibrary(), record);
  CSharp_GraphicState_RenderIntent_get(&odd);
  host::ExpectPending(Kind::Application, "Unknown rendering intent.");
}

TEST_F(GraphicStates, ColorsHoldOneReferencePerObjectAndOutliveTheState) {
  CGraphicState* state = NewState();
  // A plain copy of the record that holds no reference itself, as the count of 0 for its color
  // space shows further down.
  const GraphicStateRecord initial = state->GetRecord();
  CSharp_new_Color__SWIG_1(1, 0, 0);
  auto* red = host::Expect<CColor>(FactoryClass::Color);
  // The same color is set twice on purpose: the second set must not leave an extra reference
  // behind.
  CSharp_GraphicState_FillColor_set(state, red);
  CSharp_GraphicState_FillColor_set(state, red);
  const kestrel::PDEColorSpace space = state->GetRecord().fillColorSpec.space;
  // The color's own reference and the state's one.
  EXPECT_EQ(kestrel::test::ContentObjectReferences(space), 2);
  // The default gray space went with the first set.
  EXPECT_EQ(kestrel::test::ContentObjectReferences(initial.fillColorSpec.space), 0);
  EXPECT_EQ(Flags(state), 0x3u);
  CSharp_GraphicState_StrokeColor_set(state, red);
  EXPECT_EQ(Flags(state), 0xFu);
  CSharp_GraphicState_FillColor_set(state, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CColor");

  CSharp_GraphicState_FillColor_get(state);
  auto* read = host::Expect<CColor>(FactoryClass::Color);
  EXPECT_EQ(CSharp_Color_SameTypeEquals(read, red), 0u);  // a content color against a device one
  // The second disposal must do nothing. If it released again, it would take references that
  // belong to the colors.
  CSharp_GraphicState_DisposeChildren(state);
  CSharp_GraphicState_DisposeChildren(state);
  EXPECT_TRUE(host::NoPending());
  // The state's references went once; the colors keep theirs.
  EXPECT_EQ(kestrel::test::ContentObjectReferences(space), 2);
  EXPECT_EQ(Narrow(host::TakeBstr(CSharp_Color_ToString(read))), "[ space = DeviceRGB, Red=1, Green=0, Blue=0 ]");
  CSharp_GraphicState_Width_get(state);
  host::ExpectPending(Kind::Application, "Object is no longer valid (perhaps a parent object was already destroyed)");
}

TEST_F(GraphicStates, ExtendedStateLinks) {
  CGraphicState* state = NewState();
  // Null is a legal value for this link, unlike for the colors, where it raises an error.
  CSharp_GraphicState_ExtendedGraphicState_set(state, nullptr);
  EXPECT_EQ(state->GetRecord().extGState, nullptr);
  CExtendedGraphicState* extended = NewExtended();
  CSharp_ExtendedGraphicState_OpacityForOtherThanStroking_set(extended, 0.5);
  CSharp_GraphicState_ExtendedGraphicState_set(state, extended);
  // Linking an extended state marks no bit in setFlags.
  EXPECT_EQ(Flags(state), 0u);
  const kestrel::PDEExtGState object = extended->GetPDEExtGState();
  // One reference belongs to the extended state's wrapper and one to the graphic state. Disposing
  // the wrapper therefore leaves 1.
  EXPECT_EQ(kestrel::test::ContentObjectReferences(object), 2);
  CSharp_ExtendedGraphicState_DisposeChildren(extended);
  EXPECT_EQ(kestrel::test::ContentObjectReferences(object), 1);
  CSharp_GraphicState_ExtendedGraphicState_get(state);
  auto* read = host::Expect<CExtendedGraphicState>(FactoryClass::ExtendedGraphicState);
  CSharp_GraphicState_DisposeChildren(state);
  // The wrapper read from the state holds a reference of its own, so the opacity can still be read
  // after the state is disposed.
  EXPECT_EQ(CSharp_ExtendedGraphicState_OpacityForOtherThanStroking_get(read), 0.5);
}

TEST_F(GraphicStates, ANewExtendedStateReadsPdfsDefaults) {
  CExtendedGraphicState* state = NewExtended();
  EXPECT_EQ(CSharp_ExtendedGraphicState_AlphaIsShape_get(state), 0u);
  EXPECT_EQ(CSharp_ExtendedGraphicState_ApplyAutoStroke_get(state), 0u);
  EXPECT_EQ(CSharp_ExtendedGraphicState_ApplyOverprintForStroking_get(state), 0u);
  EXPECT_EQ(CSharp_ExtendedGraphicState_ApplyOverprintForOtherThanStroking_get(state), 0u);
  EXPECT_EQ(CSharp_ExtendedGraphicState_OverprintMode_get(state), 0);
  EXPECT_EQ(CSharp_ExtendedGraphicState_OpacityForStroking_get(state), 1.0);
  EXPECT_EQ(CSharp_ExtendedGraphicState_OpacityForOtherThanStroking_get(state), 1.0);
  EXPECT_EQ(CSharp_ExtendedGraphicState_BlendMode_get(state), 1);
  EXPECT_EQ(CSharp_ExtendedGraphicState_TextKnockout_get(state), 1u);
  EXPECT_EQ(CSharp_ExtendedGraphicState_SmoothnessTolerance_get(state), 0.0);
  // Without op, the stroking overprint serves both.
  CSharp_ExtendedGraphicState_ApplyOverprintForStroking_set(state, 1);
  EXPECT_EQ(CSharp_ExtendedGraphicState_ApplyOverprintForOtherThanStroking_get(state), 1u);
  // An explicit 0 ends the fallback, although the stroking overprint is still 1.
  CSharp_ExtendedGraphicState_ApplyOverprintForOtherThanStroking_set(state, 0);
  EXPECT_EQ(CSharp_ExtendedGraphicState_ApplyOverprintForOtherThanStroking_get(state), 0u);
  // The first entry's type decides the type of the other two, so all three setters and getters
  // must share one signature.
  for (auto [set, get] : {std::pair{&CSharp_ExtendedGraphicState_AlphaIsShape_set, &CSharp_ExtendedGraphicState_AlphaIsShape_get},
                          {&CSharp_ExtendedGraphicState_ApplyAutoStroke_set, &CSharp_ExtendedGraphicState_ApplyAutoStroke_get},
                          {&CSharp_ExtendedGraphicState_TextKnockout_set, &CSharp_ExtendedGraphicState_TextKnockout_get}}) {
    set(state, 1);
    EXPECT_EQ(get(state), 1u);
    set(state, 0);
    EXPECT_EQ(get(state), 0u);
  }
  // The overprint mode is stored without a range check.
  CSharp_ExtendedGraphicState_OverprintMode_set(state, 7);
  EXPECT_EQ(CSharp_ExtendedGraphicState_OverprintMode_get(state), 7);
  EXPECT_TRUE(host::NoPending());
}

TEST_F(GraphicStates, OpacitiesAndSmoothness) {
  CExtendedGraphicState* state = NewExtended();
  // Both ends of the range are allowed. 0.25 comes last and is the value that must survive the
  // refusals below.
  for (double good : {0.0, 1.0, 0.25}) {
    CSharp_ExtendedGraphicState_OpacityForStroking_set(state, good);
    EXPECT_EQ(CSharp_ExtendedGraphicState_OpacityForStroking_get(state), good);
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN needs its own case: it compares false with everything, so a check for "below 0 or above 1"
  // would let it through.
  for (double bad : {1.5, -0.1, nan}) {
    CSharp_ExtendedGraphicState_OpacityForStroking_set(state, bad);
    host::ExpectPending(Kind::Application, "Opacity value must be between 0.0 and 1.0");
    CSharp_ExtendedGraphicState_OpacityForOtherThanStroking_set(state, bad);
    host::ExpectPending(Kind::Application, "Opacity value must be between 0.0 and 1.0");
    CSharp_ExtendedGraphicState_SmoothnessTolerance_set(state, bad);
    host::ExpectPending(Kind::Application, "Smoothness tolerance value must be between 0.0 and 1.0");
  }
  EXPECT_EQ(CSharp_ExtendedGraphicState_OpacityForStroking_get(state), 0.25);
  CSharp_ExtendedGraphicState_SmoothnessTolerance_set(state, 1.01);
  host::ExpectPending(Kind::Application, "Smoothness tolerance value must be between 0.0 and 1.0");
  CSharp_ExtendedGraphicState_SmoothnessTolerance_set(state, 0.1);
  // The value is held in single precision, so 0.1 comes back as 0.1f widened to double. The
  // opacities tested above are exact in both types and show no such difference.
  EXPECT_EQ(CSharp_ExtendedGraphicState_SmoothnessTolerance_get(state), static_cast<double>(0.1f));
  CSharp_ExtendedGraphicState_PDFDict_get(state);
  auto* dict = host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict);
  // The setters write straight into the state's dictionary: SM comes from the smoothness and CA
  // from the stroking opacity.
  EXPECT_EQ(CSharp_PDFDict_Contains__SWIG_1(dict, host::Bstr(u"SM")), 1u);
  EXPECT_EQ(CSharp_PDFDict_Contains__SWIG_1(dict, host::Bstr(u"CA")), 1u);
  // The dictionary view outlives the state.
  CSharp_ExtendedGraphicState_DisposeChildren(state);
  EXPECT_EQ(CSharp_PDFDict_Contains__SWIG_1(dict, host::Bstr(u"Type")), 1u);
}

TEST_F(GraphicStates, BlendModes) {
  CExtendedGraphicState* state = NewExtended();
  CSharp_ExtendedGraphicState_BlendMode_set(state, 15);
  EXPECT_EQ(CSharp_ExtendedGraphicState_BlendMode_get(state), 15);
  const kestrel::CosObj dict = state->GetCosObj();
  // Reads the BM entry past the getter, to see the name actually stored. The engine allocates the
  // text and reports its length, so it is copied by length and then freed with the engine's own
  // Free.
  auto name = [&] {
    kestrel::ASInt32 length = 0;
    char* text = kestrel::binding::Cos::NameValue(kestrel::binding::Cos::DictGetByText(dict, "BM"), &length);
    const std::string value(text, static_cast<std::size_t>(length));
    kestrel::binding::OrbiSupport::Free(text);
    return value;
  };
  EXPECT_EQ(name(), "Saturation");
  // 17, the getter's "other", is taken back without a change; other numbers are refused.
  CSharp_ExtendedGraphicState_BlendMode_set(state, 17);
  EXPECT_EQ(CSharp_ExtendedGraphicState_BlendMode_get(state), 15);
  // These are the nearest numbers on either side of the accepted 0 to 17.
  for (int bad : {-1, 18}) {
    CSharp_ExtendedGraphicState_BlendMode_set(state, bad);
    host::ExpectPending(Kind::ArgumentOutOfRange, "Blend mode must be a number from 0 to 16");
  }
  EXPECT_EQ(name(), "Saturation");
  // Names of another program read as 17; of an array, the first known one counts.
  const kestrel::CosDoc doc = kestrel::binding::Cos::ObjGetDoc(dict);
  // Put straight into the dictionary, because the setter takes numbers and could not store an
  // unknown name.
  kestrel::binding::Cos::DictPutByText(dict, "BM", kestrel::binding::Cos::NewName(doc, 0, "Sparkle"));
  EXPECT_EQ(CSharp_ExtendedGraphicState_BlendMode_get(state), 17);
  const kestrel::CosObj modes = kestrel::binding::Cos::NewArray(doc, 0, 2);
  kestrel::binding::Cos::ArrayPut(modes, 0, kestrel::binding::Cos::NewName(doc, 0, "Sparkle"));
  kestrel::binding::Cos::ArrayPut(modes, 1, kestrel::binding::Cos::NewName(doc, 0, "Multiply"));
  kestrel::binding::Cos::DictPutByText(dict, "BM", modes);
  EXPECT_EQ(CSharp_ExtendedGraphicState_BlendMode_get(state), 2);
  EXPECT_TRUE(host::NoPending());
}

}  // namespace
