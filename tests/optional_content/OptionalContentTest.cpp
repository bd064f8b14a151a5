/*
 * Calls the optional-content exports as .NET would and checks what they return, which errors they
 * leave behind and what a saved file contains. Objects made or fetched by an export arrive through
 * the host, where host::Expect collects them by factory class. Errors wait there too, and a test
 * collects an expected one with ExpectPending before it goes on. A document needs a group first,
 * since its default configuration is refused until one exists; configurations, orders, contexts
 * and membership dictionaries build on that. Saved files are also read with QPDF, so the written
 * form is checked without relying on the library's own reader.
 */
#include <gtest/gtest.h>

#include <limits>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "engine/include/KestrelErrors.h"
#include "model/binding/EngineCalls.h"
#include "model/documents/DocumentExports.h"
#include "model/interop/LibraryExports.h"
#include "model/objects/PDFContainerExports.h"
#include "model/objects/PDFScalarExports.h"
#include "model/optional_content/OptionalContentExports.h"
#include "tests/host/Host.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"

namespace {

using host::Kind;
using kestrel::CDocument;
using kestrel::COptionalContentConfig;
using kestrel::COptionalContentContext;
using kestrel::COptionalContentGroup;
using kestrel::COptionalContentMembershipDict;
using kestrel::COptionalContentOrderArray;
using kestrel::COptionalContentOrderLeaf;
using kestrel::COptionalContentOrderNode;
using kestrel::CPDFArray;
using kestrel::CPDFDict;
using kestrel::interop::FactoryClass;
using kestrel::ASInt32;
using kestrel::CosObj;
using kestrel::PDOCContext;

// The message of an engine error as .NET receives it.
std::string Engine(const char* text, kestrel::ASErrorCode code) {
  // The code is appended in decimal, so an expectation fails if either the text or the number
  // differs. Engine(kRange, code) gives "Kestrel Library Error: The index is out of range. Error
  // number: " followed by the digits of the code.
  return std::string("Kestrel Library Error: ") + text + " Error number: " + std::to_string(code);
}

// Expected when an order array is put into itself or into an array it already holds, whether the
// link is direct or a reference.
constexpr char kEndless[] = "The optional content is damaged, nested too deeply or contains itself.";
constexpr char kRange[] = "The index is out of range.";
// Compared as it stands, without Engine(): this one arrives as an application error, with no
// prefix and no error number.
constexpr char kNoLongerValid[] = "Object is no longer valid (perhaps a parent object was already destroyed)";

// A missing string becomes the text "<null>", so a comparison fails with a readable difference and
// does not throw on an empty optional. Tests that must tell a missing string from an empty one
// call host::TakeBstr themselves and compare with std::nullopt.
std::u16string Text(const win::BSTR text) { return host::TakeBstr(text).value_or(u"<null>"); }

// Fixture whose helpers pair an export with the collection of the object it delivers. Vectors are
// different: they come back as plain return values and not through the host, so whoever receives
// one deletes it, either directly or by passing it to Names or Strings.
class OptionalContent : public kestrel::test::LibraryTest {
 protected:
  static CDocument* NewDocument() {
    CSharp_new_Document__SWIG_0();
    return host::Expect<CDocument>(FactoryClass::Document);
  }
  // The path is widened byte by byte with no decoding, so it must be plain ASCII. A UTF-8 "é" is
  // two bytes and would turn into two characters. Save has the same precondition.
  static CDocument* Open(const std::string& path) {
    const host::Bstr bstr(std::u16string(path.begin(), path.end()));
    CSharp_new_Document__SWIG_1(bstr);
    return host::Expect<CDocument>(FactoryClass::Document);
  }
  // Has to return void, because ASSERT_TRUE returns from the function it stands in. It leaves Save
  // only: the calling test runs on after a failed save.
  static void Save(CDocument* doc, int flags, const std::string& path) {
    const host::Bstr bstr(std::u16string(path.begin(), path.end()));
    CSharp_Document_Save__SWIG_0(doc, flags, bstr);
    ASSERT_TRUE(host::NoPending());
  }
  // The constructor export also registers the group with the document. That one call is enough for
  // it to appear in the document's list of groups and, once saved, in /OCGs and in the default
  // configuration's /Order.
  static COptionalContentGroup* Group(CDocument* doc, const std::u16string& name) {
    const host::Bstr bstr(name);
    CSharp_new_OptionalContentGroup(doc, bstr);
    return host::Expect<COptionalContentGroup>(FactoryClass::OptionalContentGroup);
  }
  // Call it only after a group has been made. In a document without optional content the export
  // leaves a kErrNoOCProperties error and there is no configuration to collect.
  static COptionalContentConfig* DefaultConfig(CDocument* doc) {
    CSharp_Document_DefaultOptionalContentConfig_get(doc);
    return host::Expect<COptionalContentConfig>(FactoryClass::OptionalContentConfig);
  }
  static COptionalContentContext* NewContext(CDocument* doc) {
    CSharp_new_OptionalContentContext(doc);
    return host::Expect<COptionalContentContext>(FactoryClass::OptionalContentContext);
  }
  // Not a pure read: asking for the order can create it, so call this only where a test may change
  // the configuration.
  static COptionalContentOrderArray* Order(COptionalContentConfig* config) {
    CSharp_OptionalContentConfig_Order_get(config);
    return host::Expect<COptionalContentOrderArray>(FactoryClass::OptionalContentOrderArray);
  }
  // A vector made through the vector exports, as .NET makes one.
  static OCGVector* Groups(std::initializer_list<COptionalContentGroup*> groups) {
    // The caller deletes the result, an empty one included. Groups({}) is not the same as nullptr
    // for the configuration setters: the first stores an empty array, the second removes the
    // array.
    OCGVector* vector = CSharp_new_OptionalContentGroupVector__SWIG_0();
    for (COptionalContentGroup* group : groups) CSharp_OptionalContentGroupVector_Add(vector, group);
    return vector;
  }
  // Uses up the vector: the names are read from its elements in place and then it is deleted, so
  // pass a getter's fresh result and not a vector that is still needed. A null vector gives the
  // single entry "<null>", which keeps an absent array apart from an empty one, {}.
  static std::vector<std::u16string> Names(OCGVector* groups) {
    std::vector<std::u16string> names;
    if (groups == nullptr) return {u"<null>"};
    for (COptionalContentGroup& group : *groups) names.push_back(Text(CSharp_OptionalContentGroup_Name_get(&group)));
    CSharp_delete_OptionalContentGroupVector(groups);
    return names;
  }
  // Copies the strings out before deleting the vector, which the caller must not touch afterwards.
  // Unlike Names it has no case for null, so the vector must exist.
  static std::vector<std::u16string> Strings(OCStringVector* strings) {
    std::vector<std::u16string> out(strings->begin(), strings->end());
    CSharp_delete_StringVector(strings);
    return out;
  }

  testpdf::TempDir dir;
};

// getUTF8Value decodes whichever encoding the PDF string uses, so the text can be compared
// regardless of how it was stored. Checks on the stored bytes themselves use getStringValue.
std::string Utf8(QPDFObjectHandle string) { return string.getUTF8Value(); }

// ---- groups ----

TEST_F(OptionalContent, GroupNameAndIntentSurviveASave) {
  CDocument* doc = NewDocument();
  // The β has no place in PDFDocEncoding, so the name survives only if it is written in a Unicode
  // form.
  COptionalContentGroup* group = Group(doc, u"Ebene β");
  OCStringVector intent{u"X", u"Y"};
  CSharp_OptionalContentGroup_Intent_set(group, &intent);
  EXPECT_EQ(Text(CSharp_OptionalContentGroup_ToString(group)), u"[ name=Ebene β, intent=[ X, Y ] ]");
  COptionalContentGroup* plain = Group(doc, u"Notes");
  // A group with no intent set prints an empty list, with both inner spaces. PDF's default intent,
  // View, is not filled in.
  EXPECT_EQ(Text(CSharp_OptionalContentGroup_ToString(plain)), u"[ name=Notes, intent=[  ] ]");
  const std::string file = dir.File("groups.pdf");
  Save(doc, 1, file);

  QPDF pdf;
  pdf.processFile(file.c_str());
  QPDFObjectHandle props = pdf.getRoot().getKey("/OCProperties");
  ASSERT_EQ(props.getKey("/OCGs").getArrayNItems(), 2);
  QPDFObjectHandle written = props.getKey("/OCGs").getArrayItem(0);
  EXPECT_EQ(Utf8(written.getKey("/Name")), "Ebene β");
  EXPECT_EQ(written.getKey("/Intent").unparse(), "[ /X /Y ]");
  EXPECT_TRUE(written.getKey("/Type").isNameAndEquals("/OCG"));
  // The default configuration's order lists both groups although this test never asked for a
  // configuration or an order.
  EXPECT_EQ(props.getKey("/D").getKey("/Order").getArrayNItems(), 2);

  CDocument* reopened = Open(file);
  // The vector hands out references to its own elements, so the pointers taken from it below are
  // good only until it is deleted at the end.
  OCGVector* groups = CSharp_Document_OptionalContentGroups_get(reopened);
  ASSERT_EQ(groups->size(), 2u);
  EXPECT_EQ(Text(CSharp_OptionalContentGroup_ToString(&(*groups)[0])), u"[ name=Ebene β, intent=[ X, Y ] ]");
  EXPECT_EQ(Strings(CSharp_OptionalContentGroup_Intent_get(&(*groups)[0])), (std::vector<std::u16string>{u"X", u"Y"}));
  CSharp_delete_OptionalContentGroupVector(groups);
}

// The made and the listed group are two separate wrapper objects for one engine group. They must
// compare equal while the document lives, and both must stop working when it closes.
TEST_F(OptionalContent, GroupsCompareByTheirEngineGroupAndGoWithTheirDocument) {
  CDocument* doc = NewDocument();
  COptionalContentGroup* made = Group(doc, u"Text");
  OCGVector* listed = CSharp_Document_OptionalContentGroups_get(doc);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(CSharp_OptionalContentGroup_SameTypeEquals(made, &(*listed)[0]), 1u);
  // Wrappers with no engine group behind them. Two such wrappers are equal to each other and
  // unequal to one that has a group.
  COptionalContentGroup empty, other;
  EXPECT_EQ(CSharp_OptionalContentGroup_SameTypeEquals(&empty, &other), 1u);
  EXPECT_EQ(CSharp_OptionalContentGroup_SameTypeEquals(made, &empty), 0u);
  CSharp_OptionalContentGroup_PDFDict_get(made);
  auto* dict = host::Expect<CPDFDict>(FactoryClass::PDFDict);
  EXPECT_EQ(kestrel::binding::Cos::ObjGetType(dict->GetCosObj()), kestrel::kCosDict);

  // Closing invalidates the wrappers without deleting them, so both pointers can still be passed
  // to exports, which then report the error. The vector is therefore still there to be deleted at
  // the end.
  CSharp_Document_Close(doc);
  ASSERT_TRUE(host::NoPending());
  for (COptionalContentGroup* group : {made, &(*listed)[0]}) {
    // The returned string is collected but not examined; the pending error is what counts. It is
    // taken in each pass, so the second group has to raise its own.
    host::TakeBstr(CSharp_OptionalContentGroup_Name_get(group));
    host::ExpectPending(Kind::Application, kNoLongerValid);
  }
  // Comparing a group with itself still answers 1 after the close, where reading its name is an
  // error.
  EXPECT_EQ(CSharp_OptionalContentGroup_SameTypeEquals(made, made), 1u);
  CSharp_delete_OptionalContentGroupVector(listed);
}

TEST_F(OptionalContent, NullArgumentsAreRefused) {
  CDocument* doc = NewDocument();
  COptionalContentGroup* group = Group(doc, u"G");
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  // The wording depends on how the parameter is passed. A null reference gives "... type is null",
  // a null pointer or by-value object gives "Attempt to dereference null ...", and a null string
  // gives "null string". The C++ type is part of the text, down to the space before the closing
  // bracket in "COptionalContentGroup >". GetOCGStates gets two nulls and must name the context,
  // so the object is checked before its argument.
  const Case cases[] = {
      {[&] { CSharp_new_OptionalContentGroup(nullptr, host::Bstr(u"x")); }, "CDocument const & type is null"},
      {[&] { CSharp_new_OptionalContentGroup(doc, nullptr); }, "null string"},
      {[&] { CSharp_OptionalContentGroup_Name_set(group, nullptr); }, "null string"},
      {[&] { CSharp_OptionalContentGroup_Intent_set(group, nullptr); },
       "Attempt to dereference null std::vector<std::wstring >"},
      {[&] { CSharp_OptionalContentGroup_ToString(nullptr); }, "Attempt to dereference null COptionalContentGroup const *"},
      {[&] { CSharp_OptionalContentGroup_Name_get(nullptr); }, "Attempt to dereference null COptionalContentGroup *"},
      {[&] { CSharp_OptionalContentGroup_SameTypeEquals(group, nullptr); }, "COptionalContentGroup const & type is null"},
      {[&] { CSharp_new_OptionalContentConfig(nullptr); }, "CDocument const & type is null"},
      {[&] { CSharp_OptionalContentContext_GetOCGStates(nullptr, nullptr); },
       "Attempt to dereference null COptionalContentContext *"},
      {[&] { CSharp_new_OptionalContentOrderLeaf(nullptr); }, "Attempt to dereference null COptionalContentGroup"},
      {[&] { CSharp_new_OptionalContentOrderArray__SWIG_0(nullptr); }, "CDocument & type is null"},
      {[&] { CSharp_Document_RemoveOCG(doc, nullptr); }, "Attempt to dereference null COptionalContentGroup"},
      {[&] { CSharp_new_OptionalContentMembershipDict__SWIG_0(doc, nullptr, 0); },
       "std::vector<COptionalContentGroup > const & type is null"},
  };
  for (const Case& c : cases) {
    // Each error is collected before the next call, so a row cannot pass on the error of the row
    // before it.
    c.call();
    host::ExpectPending(Kind::ArgumentNull, c.message);
  }
}

// ---- configurations ----

TEST_F(OptionalContent, DefaultConfigurationNeedsOptionalContent) {
  CDocument* doc = NewDocument();
  CSharp_Document_DefaultOptionalContentConfig_get(doc);
  EXPECT_EQ(host::ExpectPending(Kind::Library, Engine("The document has no optional content.", kestrel::kErrNoOCProperties)).code,
            kestrel::kErrNoOCProperties);
  // Listing configurations is no error in a document without optional content: the result is an
  // empty vector, not null.
  OCConfigVector* none = CSharp_Document_OptionalContentConfigs_get(doc);
  EXPECT_TRUE(none->empty());
  CSharp_delete_OptionalContentConfigVector(none);
  // The group itself is not used. Making it gives the document optional content, and the call that
  // was refused above now succeeds.
  Group(doc, u"G");
  COptionalContentConfig* d = DefaultConfig(doc);
  EXPECT_EQ(CSharp_OptionalContentConfig_BaseState_get(d), 0);
  // An array that was never set reads as null and not as an empty vector. In the same way a name
  // that was never set reads as nullopt and not as an empty string.
  EXPECT_EQ(CSharp_OptionalContentConfig_OnArray_get(d), nullptr);
  EXPECT_EQ(host::TakeBstr(CSharp_OptionalContentConfig_Name_get(d)), std::nullopt);
}

TEST_F(OptionalContent, EachPresetSetterKeepsTheOtherTwo) {
  CDocument* doc = NewDocument();
  COptionalContentGroup* a = Group(doc, u"A");
  COptionalContentGroup* b = Group(doc, u"B");
  COptionalContentConfig* d = DefaultConfig(doc);
  OCGVector* onlyA = Groups({a});
  OCGVector* onlyB = Groups({b});
  OCGVector* none = Groups({});
  // All three values are set first, so that a setter which resets one of the others is noticed in
  // the rows below.
  CSharp_OptionalContentConfig_BaseState_set(d, 1);
  CSharp_OptionalContentConfig_OnArray_set(d, onlyA);
  CSharp_OptionalContentConfig_OffArray_set(d, onlyB);
  struct Case {
    std::function<void()> set;
    int base;
    // Expected in the form that Names returns: {} for an empty array and {u"<null>"} for an absent
    // one.
    std::vector<std::u16string> on, off;
  };
  // The rows build on one another, so their order matters and each lists the full state after it.
  // The start is base 1, on A, off B. Row one changes only the base to 2, row two empties the on
  // array, and row three removes the off array, which then reads "<null>" through to the last row.
  // Row four puts B into the on array, and row five sets the base to 0 while B stays.
  const Case cases[] = {
      {[&] { CSharp_OptionalContentConfig_BaseState_set(d, 2); }, 2, {u"A"}, {u"B"}},
      {[&] { CSharp_OptionalContentConfig_OnArray_set(d, none); }, 2, {}, {u"B"}},
      {[&] { CSharp_OptionalContentConfig_OffArray_set(d, nullptr); }, 2, {}, {u"<null>"}},
      {[&] { CSharp_OptionalContentConfig_OnArray_set(d, onlyB); }, 2, {u"B"}, {u"<null>"}},
      {[&] { CSharp_OptionalContentConfig_BaseState_set(d, 0); }, 0, {u"B"}, {u"<null>"}},
  };
  for (const Case& c : cases) {
    c.set();
    ASSERT_TRUE(host::NoPending());
    EXPECT_EQ(CSharp_OptionalContentConfig_BaseState_get(d), c.base);
    EXPECT_EQ(Names(CSharp_OptionalContentConfig_OnArray_get(d)), c.on);
    EXPECT_EQ(Names(CSharp_OptionalContentConfig_OffArray_get(d)), c.off);
  }
  // A base state the engine does not know changes nothing.
  CSharp_OptionalContentConfig_BaseState_set(d, 3);
  EXPECT_EQ(host::ExpectPending(Kind::Library, Engine("The optional-content setting is not one the engine knows.", kestrel::kErrBadOCValue)).code,
            kestrel::kErrBadOCValue);
  EXPECT_EQ(CSharp_OptionalContentConfig_BaseState_get(d), 0);
  for (OCGVector* v : {onlyA, onlyB, none}) CSharp_delete_OptionalContentGroupVector(v);
}

TEST_F(OptionalContent, ConfigurationsAndNestedOrderReadBack) {
  CDocument* doc = NewDocument();
  COptionalContentGroup* a = Group(doc, u"A");
  COptionalContentGroup* b = Group(doc, u"B");
  COptionalContentGroup* c = Group(doc, u"C");
  CSharp_new_OptionalContentConfig(doc);
  auto* second = host::Expect<COptionalContentConfig>(FactoryClass::OptionalContentConfig);
  COptionalContentConfig* d = DefaultConfig(doc);
  OCGVector* onA = Groups({a});
  OCGVector* offBC = Groups({b, c});
  // One pair of vectors serves both configurations: the setters do not take them over, and the
  // test deletes them at the end.
  for (COptionalContentConfig* config : {d, second}) {
    CSharp_OptionalContentConfig_OnArray_set(config, onA);
    CSharp_OptionalContentConfig_OffArray_set(config, offBC);
  }
  CSharp_OptionalContentConfig_Name_set(d, host::Bstr(u"Standard"));
  CSharp_OptionalContentConfig_Name_set(second, host::Bstr(u"Druck – Ansicht"));
  CSharp_OptionalContentConfig_BaseState_set(second, 1);
  OCStringVector intent{u"Design", u"View"};
  CSharp_OptionalContentConfig_Intent_set(second, &intent);

  // The second configuration's order: [ A [ (Ἑλλάς) B [ (Inner) C ] ] ]
  COptionalContentOrderArray* order = Order(second);
  // Made on first use, listing the groups; emptied here to be built anew.
  ASSERT_EQ(CSharp_OptionalContentOrderArray_Length_get(order), 3);
  // Index 0 in every pass, because removal moves the rest down. Counting up would go from [A, B,
  // C] to [B, C] to [B], and index 2 would then be out of range with one entry left.
  for (int i = 0; i < 3; ++i) CSharp_OptionalContentOrderArray_RemoveAt(order, 0);
  EXPECT_EQ(CSharp_OptionalContentOrderArray_Length_get(order), 0);
  CSharp_new_OptionalContentOrderLeaf(a);
  auto* leafA = host::Expect<COptionalContentOrderLeaf>(FactoryClass::OptionalContentOrderLeaf);
  // Add takes the common node type, which can be a leaf or an array. The exports work with raw
  // pointers, so the step from the derived class to its base goes through an Upcast export.
  CSharp_OptionalContentOrderArray_Add(order, CSharp_OptionalContentOrderLeafUpcast(leafA));
  CSharp_new_OptionalContentOrderArray__SWIG_1(doc, host::Bstr(u"Ἑλλάς"));
  auto* greek = host::Expect<COptionalContentOrderArray>(FactoryClass::OptionalContentOrderArray);
  CSharp_new_OptionalContentOrderLeaf(b);
  auto* leafB = host::Expect<COptionalContentOrderLeaf>(FactoryClass::OptionalContentOrderLeaf);
  CSharp_OptionalContentOrderArray_Add(greek, CSharp_OptionalContentOrderLeafUpcast(leafB));
  CSharp_new_OptionalContentOrderArray__SWIG_1(doc, host::Bstr(u"Inner"));
  auto* inner = host::Expect<COptionalContentOrderArray>(FactoryClass::OptionalContentOrderArray);
  CSharp_new_OptionalContentOrderLeaf(c);
  auto* leafC = host::Expect<COptionalContentOrderLeaf>(FactoryClass::OptionalContentOrderLeaf);
  CSharp_OptionalContentOrderArray_Add(inner, CSharp_OptionalContentOrderLeafUpcast(leafC));
  // Each sub-array is filled before it goes into the array around it: C into inner, inner into
  // greek, greek into order.
  CSharp_OptionalContentOrderArray_Add(greek, CSharp_OptionalContentOrderArrayUpcast(inner));
  CSharp_OptionalContentOrderArray_Add(order, CSharp_OptionalContentOrderArrayUpcast(greek));
  CSharp_OptionalContentOrderArray_Add(order, nullptr);  // nothing
  ASSERT_TRUE(host::NoPending());
  // The length counts direct child nodes only. The order has A and greek, as the null added
  // nothing. Greek has B and inner: neither its title nor the C nested inside is counted.
  EXPECT_EQ(CSharp_OptionalContentOrderArray_Length_get(order), 2);
  EXPECT_EQ(CSharp_OptionalContentOrderArray_Length_get(greek), 2);
  const std::string file = dir.File("configs.pdf");
  Save(doc, 1, file);

  QPDF pdf;
  pdf.processFile(file.c_str());
  QPDFObjectHandle props = pdf.getRoot().getKey("/OCProperties");
  QPDFObjectHandle written = props.getKey("/Configs").getArrayItem(0);
  EXPECT_EQ(Utf8(written.getKey("/Name")), "Druck – Ansicht");
  // The base state 1 set above is written as the name /OFF.
  EXPECT_EQ(written.getKey("/BaseState").unparse(), "/OFF");
  EXPECT_EQ(written.getKey("/Intent").unparse(), "[ /Design /View ]");
  // In the file a title is entry 0 of its own array, so node n of a titled array stands at entry n
  // + 1. In the Greek array the title is at 0, leaf B at 1 and the inner array at 2, although the
  // exports number those two nodes 0 and 1.
  QPDFObjectHandle title = written.getKey("/Order").getArrayItem(1).getArrayItem(0);
  EXPECT_EQ(Utf8(title), "Ἑλλάς");
  EXPECT_EQ(title.getStringValue().substr(0, 2), "\xFE\xFF");  // UTF-16BE: no single-byte form holds it
  EXPECT_EQ(written.getKey("/Order").getArrayItem(1).getArrayItem(2).getArrayItem(0).getStringValue(), "Inner");
  EXPECT_EQ(props.getKey("/D").getKey("/ON").getArrayNItems(), 1);

  CDocument* reopened = Open(file);
  OCConfigVector* configs = CSharp_Document_OptionalContentConfigs_get(reopened);
  ASSERT_EQ(configs->size(), 2u);
  // The default configuration comes first in the list, followed by the one from /Configs. This
  // holds although the test created the second one before it fetched the default.
  COptionalContentConfig& first = (*configs)[0];
  COptionalContentConfig& last = (*configs)[1];
  EXPECT_EQ(host::TakeBstr(CSharp_OptionalContentConfig_Name_get(&first)), u"Standard");
  EXPECT_EQ(host::TakeBstr(CSharp_OptionalContentConfig_Name_get(&last)), u"Druck – Ansicht");
  EXPECT_EQ(CSharp_OptionalContentConfig_BaseState_get(&last), 1);
  EXPECT_EQ(Strings(CSharp_OptionalContentConfig_Intent_get(&last)), (std::vector<std::u16string>{u"Design", u"View"}));
  for (COptionalContentConfig* config : {&first, &last}) {
    EXPECT_EQ(Names(CSharp_OptionalContentConfig_OnArray_get(config)), (std::vector<std::u16string>{u"A"}));
    EXPECT_EQ(Names(CSharp_OptionalContentConfig_OffArray_get(config)), (std::vector<std::u16string>{u"B", u"C"}));
  }
  COptionalContentOrderArray* readOrder = Order(&last);
  EXPECT_EQ(host::TakeBstr(CSharp_OptionalContentOrderArray_Title_get(readOrder)), std::nullopt);
  // Get delivers a leaf or an array depending on what the entry holds, so the factory class given
  // to Expect is itself part of the check.
  CSharp_OptionalContentOrderArray_Get(readOrder, 0);
  auto* readLeaf = host::Expect<COptionalContentOrderLeaf>(FactoryClass::OptionalContentOrderLeaf);
  CSharp_OptionalContentOrderLeaf_OptionalContentGroup_get(readLeaf);
  EXPECT_EQ(Text(CSharp_OptionalContentGroup_Name_get(
                host::Expect<COptionalContentGroup>(FactoryClass::OptionalContentGroup))),
            u"A");
  CSharp_OptionalContentOrderArray_Get(readOrder, 1);
  auto* readGreek = host::Expect<COptionalContentOrderArray>(FactoryClass::OptionalContentOrderArray);
  EXPECT_EQ(host::TakeBstr(CSharp_OptionalContentOrderArray_Title_get(readGreek)), u"Ἑλλάς");
  EXPECT_EQ(CSharp_OptionalContentOrderArray_Length_get(readGreek), 2);
  CSharp_OptionalContentOrderArray_Get(readGreek, 1);
  auto* readInner = host::Expect<COptionalContentOrderArray>(FactoryClass::OptionalContentOrderArray);
  EXPECT_EQ(host::TakeBstr(CSharp_OptionalContentOrderArray_Title_get(readInner)), u"Inner");
  CSharp_delete_OptionalContentConfigVector(configs);
  for (OCGVector* v : {onA, offBC}) CSharp_delete_OptionalContentGroupVector(v);
}

TEST_F(OptionalContent, OrderTitlesAndCyclesAreHandled) {
  CDocument* doc = NewDocument();
  COptionalContentGroup* a = Group(doc, u"A");
  COptionalContentGroup* b = Group(doc, u"B");
  CSharp_new_OptionalContentOrderArray__SWIG_0(doc);
  auto* array = host::Expect<COptionalContentOrderArray>(FactoryClass::OptionalContentOrderArray);
  for (COptionalContentGroup* group : {a, b}) {
    CSharp_new_OptionalContentOrderLeaf(group);
    CSharp_OptionalContentOrderArray_Add(
        array, CSharp_OptionalContentOrderLeafUpcast(host::Expect<COptionalContentOrderLeaf>(FactoryClass::OptionalContentOrderLeaf)));
  }
  EXPECT_EQ(host::TakeBstr(CSharp_OptionalContentOrderArray_Title_get(array)), std::nullopt);
  CSharp_OptionalContentOrderArray_Title_set(array, host::Bstr(u"Café"));
  EXPECT_EQ(host::TakeBstr(CSharp_OptionalContentOrderArray_Title_get(array)), u"Café");
  // The title takes up an entry of the underlying array: one title and two leaves make 3, while
  // the export's length stays at 2.
  EXPECT_EQ(kestrel::binding::Cos::ArrayLength(array->GetCosObj()), 3);
  ASInt32 length = 0;
  EXPECT_EQ(std::string(kestrel::binding::Cos::StringBytes(kestrel::binding::Cos::ArrayGet(array->GetCosObj(), 0), &length)),
            "Caf\xE9");  // PDFDocEncoding holds it
  // Index 0 still means leaf A, although the title now occupies entry 0 of the underlying array.
  CSharp_OptionalContentOrderArray_Get(array, 0);
  auto* first = host::Expect<COptionalContentOrderLeaf>(FactoryClass::OptionalContentOrderLeaf);
  CSharp_OptionalContentOrderLeaf_OptionalContentGroup_get(first);
  EXPECT_EQ(CSharp_OptionalContentGroup_SameTypeEquals(
                host::Expect<COptionalContentGroup>(FactoryClass::OptionalContentGroup), a),
            1u);
  // Indices outside the nodes are refused alike, the largest and the
  // negative ones too; none reaches the title.
  for (int index : {2, std::numeric_limits<int>::max(), -1, std::numeric_limits<int>::min()}) {
    // The values sit where shifting an index past the title could go wrong. With a title the entry
    // is index + 1, so -1 would land on entry 0, the title itself, and the largest int plus one
    // does not fit into an int. The value 2 is the first index after the two leaves.
    SCOPED_TRACE(index);
    EXPECT_EQ(CSharp_OptionalContentOrderArray_Get(array, index), 0);
    EXPECT_EQ(host::ExpectPending(Kind::Library, Engine(kRange, kestrel::kErrCosRange)).code, kestrel::kErrCosRange);
    CSharp_OptionalContentOrderArray_RemoveAt(array, index);
    EXPECT_EQ(host::ExpectPending(Kind::Library, Engine(kRange, kestrel::kErrCosRange)).code, kestrel::kErrCosRange);
    // At index 2 this succeeds and the array grows to three nodes. The indices that follow are
    // outside that length too, so their refusals do not depend on the extra leaf.
    CSharp_OptionalContentOrderArray_Put(array, index, CSharp_OptionalContentOrderLeafUpcast(first));
    if (index == 2) continue;  // a put at the length appends: taken out below
    EXPECT_EQ(host::ExpectPending(Kind::Library, Engine(kRange, kestrel::kErrCosRange)).code, kestrel::kErrCosRange);
  }
  CSharp_OptionalContentOrderArray_RemoveAt(array, 2);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(host::TakeBstr(CSharp_OptionalContentOrderArray_Title_get(array)), u"Café");
  EXPECT_EQ(CSharp_OptionalContentOrderArray_Length_get(array), 2);
  CSharp_OptionalContentOrderArray_Title_set(array, host::Bstr(u""));
  EXPECT_EQ(host::TakeBstr(CSharp_OptionalContentOrderArray_Title_get(array)), u"");
  // Null removes the title, whereas the empty string before it was stored as a title and read back
  // as "". The underlying array shrinks from 3 entries to 2 and both leaves stay.
  CSharp_OptionalContentOrderArray_Title_set(array, nullptr);
  EXPECT_EQ(CSharp_OptionalContentOrderArray_Length_get(array), 2);
  EXPECT_EQ(kestrel::binding::Cos::ArrayLength(array->GetCosObj()), 2);

  // An array put into itself, or into its own sub-array, is refused; so is
  // an indirect one (references are legal PDF, an endless order is not).
  CSharp_new_OptionalContentOrderArray__SWIG_1(doc, host::Bstr(u"Sub"));
  auto* sub = host::Expect<COptionalContentOrderArray>(FactoryClass::OptionalContentOrderArray);
  CSharp_OptionalContentOrderArray_Add(array, CSharp_OptionalContentOrderArrayUpcast(sub));
  ASSERT_TRUE(host::NoPending());
  CSharp_OptionalContentOrderArray_Add(array, CSharp_OptionalContentOrderArrayUpcast(array));
  EXPECT_EQ(host::ExpectPending(Kind::Library, Engine(kEndless, kestrel::kErrBadOptionalContent)).code,
            kestrel::kErrBadOptionalContent);
  // Sub is empty, so index 0 is its length and a put there would normally append. The refusal
  // therefore comes from the cycle alone: array already holds sub.
  CSharp_OptionalContentOrderArray_Put(sub, 0, CSharp_OptionalContentOrderArrayUpcast(array));
  EXPECT_EQ(host::ExpectPending(Kind::Library, Engine(kEndless, kestrel::kErrBadOptionalContent)).code,
            kestrel::kErrBadOptionalContent);
  // The three nodes are A, B and sub; neither refused call left anything behind.
  EXPECT_EQ(CSharp_OptionalContentOrderArray_Length_get(array), 3);
  EXPECT_EQ(CSharp_OptionalContentOrderArray_Length_get(sub), 0);
  const CosObj indirect = kestrel::binding::Cos::NewArray(kestrel::binding::Cos::ObjGetDoc(array->GetCosObj()), 1, 1);
  COptionalContentOrderArray outer(indirect);
  COptionalContentOrderArray middle(kestrel::binding::Cos::NewArray(kestrel::binding::Cos::ObjGetDoc(indirect), 1, 1));
  // The first link, from outer to middle, is accepted. Only the second, from middle back to outer,
  // would close the ring, and it must leave middle empty.
  CSharp_OptionalContentOrderArray_Add(&outer, &middle);
  ASSERT_TRUE(host::NoPending());
  CSharp_OptionalContentOrderArray_Add(&middle, &outer);
  host::ExpectPending(Kind::Library, Engine(kEndless, kestrel::kErrBadOptionalContent));
  EXPECT_EQ(CSharp_OptionalContentOrderArray_Length_get(&middle), 0);
}

// ---- contexts ----

TEST_F(OptionalContent, ContextStatesClonesAndTheDocumentsOwn) {
  CDocument* doc = NewDocument();
  COptionalContentGroup* notes = Group(doc, u"Notes");
  COptionalContentGroup* draft = Group(doc, u"Draft");
  COptionalContentGroup* third = Group(doc, u"Third");
  OCStringVector intent{u"X"};
  CSharp_OptionalContentGroup_Intent_set(notes, &intent);
  COptionalContentConfig* d = DefaultConfig(doc);
  OCGVector* offDraft = Groups({draft});
  // Set before the context is made, so that the new context starts with Draft off and the other
  // two on.
  CSharp_OptionalContentConfig_OffArray_set(d, offDraft);
  COptionalContentContext* context = NewContext(doc);
  OCGVector* all = Groups({notes, draft, third});
  OCBoolVector* states = CSharp_OptionalContentContext_GetOCGStates(context, all);
  EXPECT_EQ(states->size(), 3u);
  // The states come back in the order of the vector passed in: Notes is first and on, Draft second
  // and off.
  EXPECT_TRUE(states->get(0));
  EXPECT_FALSE(states->get(1));
  CSharp_delete_BooleanVector(states);
  // Each group is followed by a space, the last one too, so the expected text ends with one.
  EXPECT_EQ(Text(CSharp_OptionalContentContext_ToString(context)),
            u"[ name=Notes, intent=[ X ] ][ state=ON ] [ name=Draft, intent=[  ] ][ state=OFF ] "
            u"[ name=Third, intent=[  ] ][ state=ON ] ");

  // Three groups and two states: the message, and nothing changes.
  OCBoolVector two;
  two.resize(2);
  CSharp_OptionalContentContext_SetOCGStates(context, all, &two);
  host::ExpectPending(Kind::Application, "Number of new states must match number of OptionalContentGroups");
  EXPECT_EQ(CSharp_OptionalContentContext_GetStateOfOCG(context, notes), 1u);
  // Empty vectors call nothing.
  OCGVector* none = Groups({});
  OCBoolVector noStates;
  CSharp_OptionalContentContext_SetOCGStates(context, none, &noStates);
  OCBoolVector* empty = CSharp_OptionalContentContext_GetOCGStates(context, none);
  EXPECT_EQ(empty->size(), 0u);
  CSharp_delete_BooleanVector(empty);
  // Notes was on until now. With it turned off, the clone made next can read 0 only if it took
  // over the current state and not the one from the configuration.
  CSharp_OptionalContentContext_SetStateOfOCG(context, notes, 0);
  EXPECT_EQ(CSharp_OptionalContentContext_GetStateOfOCG(context, notes), 0u);

  // A clone is unequal, starts with the source's states and goes with it.
  CSharp_OptionalContentContext_Clone(context);
  auto* clone = host::Expect<COptionalContentContext>(FactoryClass::OptionalContentContext);
  EXPECT_EQ(CSharp_OptionalContentContext_SameTypeEquals(context, clone), 0u);
  EXPECT_EQ(CSharp_OptionalContentContext_GetStateOfOCG(clone, notes), 0u);
  CSharp_OptionalContentContext_SetStateOfOCG(clone, notes, 1);
  EXPECT_EQ(CSharp_OptionalContentContext_GetStateOfOCG(context, notes), 0u);
  // Fetched while the clone is still valid, so that the engine can be asked about the handle
  // directly once the wrapper refuses its calls.
  const PDOCContext copy = clone->GetEngineContext();
  CSharp_OptionalContentContext_DisposeChildren(context);
  ASSERT_TRUE(host::NoPending());
  CSharp_OptionalContentContext_DrawOptionalContent_get(clone);
  host::ExpectPending(Kind::Application, kNoLongerValid);
  // Freed with its source: the engine knows the copy no more.
  EXPECT_THROW(kestrel::binding::PDModel::OCContextGetDrawMode(copy), std::exception);

  // Drawing modes: 0 to 2; others are refused.
  COptionalContentContext* fresh = NewContext(doc);
  CSharp_OptionalContentContext_DrawOptionalContent_set(fresh, 2);
  EXPECT_EQ(CSharp_OptionalContentContext_DrawOptionalContent_get(fresh), 2);
  CSharp_OptionalContentContext_DrawOptionalContent_set(fresh, 3);
  host::ExpectPending(Kind::Library, Engine("The optional-content setting is not one the engine knows.", kestrel::kErrBadOCValue));

  // The document's own context: one engine context, never freed by the model.
  CSharp_Document_OptionalContentContext_get(doc);
  auto* own = host::Expect<COptionalContentContext>(FactoryClass::OptionalContentContext);
  CSharp_Document_OptionalContentContext_get(doc);
  auto* again = host::Expect<COptionalContentContext>(FactoryClass::OptionalContentContext);
  EXPECT_EQ(CSharp_OptionalContentContext_SameTypeEquals(own, again), 1u);
  CSharp_OptionalContentContext_SetStateOfOCG(own, third, 0);
  // Disposing one wrapper must leave the shared engine context alone: the other wrapper still
  // reads Third as off, the state set through the first.
  CSharp_OptionalContentContext_DisposeChildren(own);
  EXPECT_EQ(CSharp_OptionalContentContext_GetStateOfOCG(again, third), 0u);
  ASSERT_TRUE(host::NoPending());
  for (OCGVector* v : {offDraft, all, none}) CSharp_delete_OptionalContentGroupVector(v);
}

TEST_F(OptionalContent, ContextsTakeLaterGroupsFromTheDefaultConfiguration) {
  CDocument* doc = NewDocument();
  Group(doc, u"First");
  COptionalContentContext* context = NewContext(doc);
  COptionalContentConfig* d = DefaultConfig(doc);
  // The context already exists when the base state becomes 1, which is off, and Later is made
  // after that. Later is in neither the on nor the off array, so its state of 0 comes from the
  // base state as it is now and not as it was when the context was made.
  CSharp_OptionalContentConfig_BaseState_set(d, 1);
  COptionalContentGroup* later = Group(doc, u"Later");
  EXPECT_EQ(CSharp_OptionalContentContext_GetStateOfOCG(context, later), 0u);
  CDocument* other = NewDocument();
  COptionalContentGroup* foreign = Group(other, u"Foreign");
  // The returned state means nothing here; the error left pending is what is checked.
  CSharp_OptionalContentContext_GetStateOfOCG(context, foreign);
  EXPECT_EQ(host::ExpectPending(Kind::Library, Engine("The optional-content group belongs to another document.", kestrel::kErrOCOtherDocument)).code,
            kestrel::kErrOCOtherDocument);

  // A closed document's own context goes once another document asks for its own.
  const PDOCContext own = kestrel::binding::PDModel::DocGetOCContext(doc->GetPDDoc());
  CSharp_Document_Close(doc);
  CSharp_Document_OptionalContentContext_get(other);
  host::Expect<COptionalContentContext>(FactoryClass::OptionalContentContext);
  EXPECT_THROW(kestrel::binding::PDModel::OCContextGetDrawMode(own), std::exception);
}

// ---- membership dictionaries ----

TEST_F(OptionalContent, MembershipDictionariesPrintAndReadBack) {
  CDocument* doc = NewDocument();
  COptionalContentGroup* text = Group(doc, u"Text");
  COptionalContentGroup* images = Group(doc, u"Images");
  OCGVector* both = Groups({text, images});
  CSharp_new_OptionalContentMembershipDict__SWIG_0(doc, both, 1);
  auto* md = host::Expect<COptionalContentMembershipDict>(FactoryClass::OptionalContentMembershipDict);
  EXPECT_EQ(Text(CSharp_OptionalContentMembershipDict_ToString(md)), u"[ OCGs=[Text, Images], VisibilityPolicy=AnyOn ]");
  // Without an expression the export returns 0 and delivers no object, which the empty proxy list
  // confirms.
  EXPECT_EQ(CSharp_OptionalContentMembershipDict_VisibilityExpression_get(md), 0);
  EXPECT_TRUE(host::Proxies().empty());
  OCGVector* none = Groups({});
  CSharp_new_OptionalContentMembershipDict__SWIG_0(doc, none, 0);
  auto* empty = host::Expect<COptionalContentMembershipDict>(FactoryClass::OptionalContentMembershipDict);
  EXPECT_EQ(Text(CSharp_OptionalContentMembershipDict_ToString(empty)), u"[ OCGs=[], VisibilityPolicy=AllOn ]");
  EXPECT_EQ(CSharp_OptionalContentMembershipDict_SameTypeEquals(md, empty), 0u);
  // A second wrapper around the same engine handle, made without the exports. It must equal the
  // first, since equality goes by the handle.
  COptionalContentMembershipDict wrapped(*doc, md->GetEngineOCMD());
  EXPECT_EQ(CSharp_OptionalContentMembershipDict_SameTypeEquals(md, &wrapped), 1u);

  // With an expression [/Not Text].
  CSharp_new_PDFArray__SWIG_0(doc, 0);
  auto* ve = host::Expect<CPDFArray>(FactoryClass::PDFArray);
  // A visibility expression is an array with its operator name first and the operands after it.
  // Not takes exactly one operand, here the dictionary of the group Text.
  kestrel::binding::Cos::ArrayPut(ve->GetCosObj(), 0,
                                 kestrel::binding::Cos::NewName(kestrel::binding::Cos::ObjGetDoc(ve->GetCosObj()), 0, "Not"));
  kestrel::binding::Cos::ArrayPut(ve->GetCosObj(), 1, text->GetCosObj());
  // The group vector is empty here, so this dictionary differs from the earlier ones by its
  // expression and by policy 3, and both are read back.
  CSharp_new_OptionalContentMembershipDict__SWIG_1(doc, none, 3, ve);
  auto* withVe = host::Expect<COptionalContentMembershipDict>(FactoryClass::OptionalContentMembershipDict);
  CSharp_OptionalContentMembershipDict_VisibilityExpression_get(withVe);
  auto* readVe = host::Expect<CPDFArray>(FactoryClass::PDFArray);
  EXPECT_EQ(kestrel::binding::Cos::ArrayLength(readVe->GetCosObj()), 2);
  EXPECT_EQ(CSharp_OptionalContentMembershipDict_VisibilityPolicy_get(withVe), 3);

  // A policy the engine does not know is refused.
  CSharp_new_OptionalContentMembershipDict__SWIG_0(doc, both, 4);
  host::ExpectPending(Kind::Library, Engine("The optional-content setting is not one the engine knows.", kestrel::kErrBadOCValue));
  for (OCGVector* v : {both, none}) CSharp_delete_OptionalContentGroupVector(v);
}

}  // namespace
