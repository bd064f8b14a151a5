// The helpers other classes build their text forms and number arrays on:
// engine text holders, the bracketed list form, and arrays of numbers read
// into and written from vectors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelCosTestHooks.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineText.h"
#include "model/binding/Library.h"
#include "model/framework/Exceptions.h"
#include "model/objects/NumberArrays.h"
#include "model/objects/TextForms.h"

namespace kestrel {
namespace {

namespace Cos = binding::Cos;
using kestrel::framework::KestrelLibraryError;

class NumberArrays : public ::testing::Test {
 protected:
  void SetUp() override {
    pd = binding::PDModel::CreateDocument();
    doc = binding::PDModel::GetCosDoc(pd);
    texts = test::LiveTextObjects();
    blocks = test::LiveMemoryBlocks();
  }
  void TearDown() override {
    EXPECT_EQ(test::LiveTextObjects(), texts);
    EXPECT_EQ(test::LiveMemoryBlocks(), blocks);
    binding::PDModel::CloseDocument(pd);
  }

  CosObj Numbers(std::initializer_list<int> values) {
    CosObj array = Cos::NewArray(doc, 0, 2);
    for (int v : values) Cos::ArrayInsert(array, Cos::ArrayLength(array), Cos::NewInteger(doc, 0, v));
    return array;
  }

  CLibrary library;
  EngineExceptionFrame frame;
  PDDoc pd = nullptr;
  CosDoc doc = nullptr;
  long texts = 0;
  long blocks = 0;
};

TEST_F(NumberArrays, BracketedListForms) {
  EXPECT_EQ(DoubleVectorToString({1, 2.5}), u"[ 1, 2.5 ]");
  EXPECT_EQ(DoubleVectorToString({}), u"[  ]");
  EXPECT_EQ(DoubleVectorToString({0.0001, 0.00001, 123456, 1234567, -0.5}),
            u"[ 0.0001, 1e-05, 123456, 1.23457e+06, -0.5 ]");

  const CosObj reals = NewCosArray(doc, {0.1, 3});
  EXPECT_EQ(CosRealArrayToString(reals), u"[ 0.1, 3 ]");  // read back at single precision
  EXPECT_EQ(CosRealArrayToString(Cos::NewArray(doc, 0, 0)), u"[  ]");

  const CosObj names = Cos::NewArray(doc, 0, 2);
  for (const char* text : {"DeviceRGB", "Caf\xE9"}) Cos::ArrayInsert(names, Cos::ArrayLength(names), Cos::NewName(doc, 0, text));
  EXPECT_EQ(CosArrayToString(names), u"[ DeviceRGB, Caf\u00e9 ]");  // each byte one character
  // An element of the wrong type is the engine's error, and the name copies
  // made so far are given back.
  Cos::ArrayInsert(names, 1, Cos::NewInteger(doc, 0, 1));
  EXPECT_THROW(CosArrayToString(names), KestrelLibraryError);
}

TEST_F(NumberArrays, ArraysHoldExactlyTheValues) {
  const CosObj three = Numbers({1, 2, 3});
  FillCosArray(std::vector<double>{}, three);
  EXPECT_EQ(Cos::ArrayLength(three), 0);

  const CosObj five = Numbers({1, 2, 3, 4, 5});
  FillCosArray({0.1, 7}, five);
  EXPECT_EQ(test::ObjectText(five), "[ 0.1 7.0 ]");
  const std::vector<double> back = CosArrayToDoubleVector(five);
  EXPECT_EQ(back, (std::vector<double>{static_cast<double>(0.1f), 7}));

  FillCosArray({1, 2, 3}, Numbers({9}));  // grows as well
  EXPECT_EQ(CosArrayToDoubleVector(Numbers({4, -2})), (std::vector<double>{4, -2}));  // integers read too

  const CosObj made = NewCosArray(doc, {2.5});
  EXPECT_FALSE(Cos::ObjIsIndirect(made));
  EXPECT_EQ(test::ObjectText(made), "[ 2.5 ]");
  // A value the engine refuses: the half-made array is destroyed.
  const long handles = test::LiveCosHandles(doc);
  EXPECT_THROW(NewCosArray(doc, {1, 1e300}), KestrelLibraryError);
  EXPECT_EQ(test::LiveCosHandles(doc), handles);
}

TEST_F(NumberArrays, DictionariesKeepTheirArrayObject) {
  const CosObj dict = Cos::NewDict(doc, 0, 2);
  PutDoubleVectorInCosDict(dict, "Range", {0, 1});
  const CosObj range = Cos::DictGetByText(dict, "Range");
  EXPECT_EQ(test::ObjectText(range), "[ 0.0 1.0 ]");
  PutDoubleVectorInCosDict(dict, "Range", {0.5});
  EXPECT_EQ(Cos::DictGetByText(dict, "Range"), range);  // refilled, not replaced
  EXPECT_EQ(test::ObjectText(dict), "<< /Range [ 0.5 ] >>");

  Cos::DictPutByText(dict, "N", Cos::NewInteger(doc, 0, 1));
  EXPECT_THROW(PutDoubleVectorInCosDict(dict, "N", {1}), KestrelLibraryError);  // not an array
}

TEST_F(NumberArrays, EngineTextHolders) {
  {
    const EngineText text(u"Gr\u00FC\u00DFe \U0001F600");
    EXPECT_EQ(text.GetWString(), u"Gr\u00FC\u00DFe \U0001F600");
    EXPECT_EQ(test::LiveTextObjects(), texts + 1);
    const EngineText copy = CopyEngineText(text.Get());
    EXPECT_NE(copy.Get(), text.Get());
    EXPECT_EQ(copy.GetWString(), text.GetWString());
    EXPECT_EQ(EngineText().GetWString(), u"");
    // NULs are kept both ways.
    EXPECT_EQ(EngineText(std::u16string(u"ab\0c", 4)).GetWString(), std::u16string(u"ab\0c", 4));
    EXPECT_EQ(CopyEngineText(EngineText(std::u16string(u"\0\0", 2)).Get()).GetWString(), std::u16string(u"\0\0", 2));

    // Taking over a handle: the holder destroys it.
    EngineText adopted(binding::ASExtra::TextFromPDFText("x", 1));
    EXPECT_EQ(adopted.GetWString(), u"x");
    EXPECT_EQ(EngineText(static_cast<ASText>(nullptr)).GetWString(), u"");
  }
  EXPECT_EQ(test::LiveTextObjects(), texts);
}

}  // namespace
}  // namespace kestrel
