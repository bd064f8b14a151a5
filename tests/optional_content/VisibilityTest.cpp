// Visibility of optional content checked against pdftoppm's drawing, and
// the removal of a group from every place a file names it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "engine/include/KestrelErrors.h"
#include "model/binding/EngineCalls.h"
#include "model/documents/DocumentExports.h"
#include "model/interop/LibraryExports.h"
#include "model/optional_content/OptionalContentExports.h"
#include "tests/host/Host.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"

namespace {

using host::Kind;
using kestrel::CDocument;
using kestrel::COptionalContentContext;
using kestrel::COptionalContentGroup;
using kestrel::interop::FactoryClass;
using kestrel::ASInt32;
using kestrel::CosObj;
using kestrel::PDOCContext;
namespace binding = kestrel::binding;

// The message of an engine error as .NET receives it.
std::string Engine(const char* text, kestrel::ASErrorCode code) {
  return std::string("Kestrel Library Error: ") + text + " Error number: " + std::to_string(code);
}

constexpr char kNoLongerValid[] = "Object is no longer valid (perhaps a parent object was already destroyed)";
constexpr int kSquare = 20;
constexpr int kStride = 40;

QPDFObjectHandle Parse(QPDF& pdf, const std::string& text) {
  return pdf.makeIndirectObject(QPDFObjectHandle::parse(&pdf, text));
}

// The grey value at the middle of each square of a page drawn by pdftoppm
// at 72 dpi; squares are drawn black on white.
std::vector<bool> Drawn(const std::string& pdf, int squares, const std::string& dir) {
  const std::string stem = dir + "/drawn";
  const std::string command = "pdftoppm -r 72 -gray -singlefile '" + pdf + "' '" + stem + "' 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(stem + ".pgm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  in >> magic >> width >> height >> maxval;
  in.get();
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height);
  in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  std::vector<bool> black;
  for (int i = 0; i < squares; ++i) {
    const int x = 10 + kStride * i + kSquare / 2;
    const int y = height - (10 + kSquare / 2);
    black.push_back(pixels[static_cast<std::size_t>(y) * width + x] < 128);
  }
  return black;
}

// One page with a square per /OC value of values, each marked by a
// /Properties resource; the values go into the catalog's /KestrelTest too.
void AddSquares(QPDF& pdf, const std::vector<QPDFObjectHandle>& values) {
  QPDFObjectHandle properties = QPDFObjectHandle::newDictionary();
  std::string content;
  QPDFObjectHandle list = QPDFObjectHandle::newArray();
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string name = "/M" + std::to_string(i);
    properties.replaceKey(name, values[i]);
    list.appendItem(values[i]);
    content += "/OC " + name + " BDC 0 g " + std::to_string(10 + kStride * static_cast<int>(i)) + " 10 " +
               std::to_string(kSquare) + " " + std::to_string(kSquare) + " re f EMC\n";
  }
  QPDFObjectHandle page = Parse(pdf, "<< /Type /Page /MediaBox [0 0 " + std::to_string(20 + kStride * values.size()) +
                                         " 40] >>");
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/Properties", properties);
  page.replaceKey("/Resources", resources);
  page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
  QPDFPageDocumentHelper(pdf).addPage(page, false);
  pdf.getRoot().replaceKey("/KestrelTest", list);
}

void Write(QPDF& pdf, const std::string& file) {
  QPDFWriter writer(pdf, file.c_str());
  writer.setStaticID(true);
  writer.write();
}

class Visibility : public kestrel::test::LibraryTest {
 protected:
  static CDocument* Open(const std::string& path) {
    const host::Bstr bstr(std::u16string(path.begin(), path.end()));
    CSharp_new_Document__SWIG_1(bstr);
    return host::Expect<CDocument>(FactoryClass::Document);
  }
  static COptionalContentContext* NewContext(CDocument* doc) {
    CSharp_new_OptionalContentContext(doc);
    return host::Expect<COptionalContentContext>(FactoryClass::OptionalContentContext);
  }
  // The engine's answers for each value of /KestrelTest.
  static std::vector<bool> EngineSays(CDocument* doc, COptionalContentContext* context) {
    const CosObj root = binding::Cos::DocGetRoot(binding::PDModel::GetCosDoc(doc->GetPDDoc()));
    const CosObj list = binding::Cos::DictGetByText(root, "KestrelTest");
    std::vector<bool> says;
    for (ASInt32 i = 0; i < binding::Cos::ArrayLength(list); ++i) {
      says.push_back(binding::PDModel::OCContextIsVisible(context->GetEngineContext(), binding::Cos::ArrayGet(list, i)) != 0);
    }
    return says;
  }

  testpdf::TempDir dir;
};

TEST_F(Visibility, PoliciesAndExpressionsMatchTheDrawing) {
  for (int pair = 0; pair < 4; ++pair) {
    const bool on1 = (pair & 1) != 0, on2 = (pair & 2) != 0;
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle g1 = Parse(pdf, "<< /Type /OCG /Name (G1) >>");
    QPDFObjectHandle g2 = Parse(pdf, "<< /Type /OCG /Name (G2) >>");
    const std::string refs = g1.unparse() + " " + g2.unparse();
    std::vector<QPDFObjectHandle> values;
    for (const char* policy : {"AllOn", "AnyOn", "AnyOff", "AllOff"}) {
      values.push_back(Parse(pdf, "<< /Type /OCMD /OCGs [" + refs + "] /P /" + policy + " >>"));
    }
    values.push_back(Parse(pdf, "<< /Type /OCMD /VE [/And " + g1.unparse() + " [/Not " + g2.unparse() + "]] >>"));
    values.push_back(Parse(pdf, "<< /Type /OCMD /VE [/Or [/Not " + g1.unparse() + "] [/And " + refs + "]] >>"));
    values.push_back(g1);
    values.push_back(Parse(pdf, "<< /Type /OCMD /OCGs " + g2.unparse() + " >>"));  // AnyOn by default
    AddSquares(pdf, values);
    std::string off;
    if (!on1) off += g1.unparse() + " ";
    if (!on2) off += g2.unparse();
    pdf.getRoot().replaceKey("/OCProperties",
                             QPDFObjectHandle::parse(&pdf, "<< /OCGs [" + refs + "] /D << /OFF [" + off + "] >> >>"));
    const std::string file = dir.File("squares" + std::to_string(pair) + ".pdf");
    Write(pdf, file);

    const std::vector<bool> expected = {on1 && on2, on1 || on2, !on1 || !on2, !on1 && !on2,
                                        on1 && !on2, !on1 || (on1 && on2), on1, on2};
    EXPECT_EQ(Drawn(file, static_cast<int>(values.size()), dir.File("")), expected) << "pair " << pair;
    CDocument* doc = Open(file);
    EXPECT_EQ(EngineSays(doc, NewContext(doc)), expected) << "pair " << pair;
    CSharp_Document_Close(doc);
  }
}

TEST_F(Visibility, IntentsNullMembersAndCyclesByTable) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle off = Parse(pdf, "<< /Type /OCG /Name (Off) >>");
  QPDFObjectHandle design = Parse(pdf, "<< /Type /OCG /Name (Design) /Intent /Design >>");
  QPDFObjectHandle all = Parse(pdf, "<< /Type /OCG /Name (All) /Intent [/Design /All] >>");
  QPDFObjectHandle on = Parse(pdf, "<< /Type /OCG /Name (On) >>");
  QPDFObjectHandle cycle = pdf.makeIndirectObject(QPDFObjectHandle::newArray());
  cycle.appendItem(QPDFObjectHandle::newName("/And"));
  cycle.appendItem(on);
  cycle.appendItem(cycle);
  std::string deep = "/Not " + off.unparse();
  for (int i = 0; i < 100; ++i) deep = "/Not [" + deep + "]";
  // Each level names the one below twice: 2^60 ways down to one group.
  QPDFObjectHandle shared = Parse(pdf, "[/Not " + off.unparse() + "]");
  for (int i = 0; i < 60; ++i) {
    shared = Parse(pdf, "[/And " + shared.unparse() + " " + shared.unparse() + "]");
  }
  struct Case {
    const char* what;
    QPDFObjectHandle value;
    std::optional<bool> visible;  // nullopt: an engine error
  };
  const std::vector<Case> cases = {
      {"a group that is off", off, false},
      {"an intent /D does not have: no effect", design, true},
      {"an intent of All meets View", all, false},
      {"a null member is left out", Parse(pdf, "<< /Type /OCMD /OCGs [null 999 0 R " + off.unparse() + "] /P /AllOn >>"), false},
      {"only null members: no effect", Parse(pdf, "<< /Type /OCMD /OCGs [null 999 0 R] /P /AllOn >>"), true},
      {"an expression of null members: no effect", Parse(pdf, "<< /Type /OCMD /VE [/And null] >>"), true},
      {"an expression over a design group", Parse(pdf, "<< /Type /OCMD /VE [/And " + design.unparse() + " " + off.unparse() + "] >>"), false},
      {"a cyclic expression", Parse(pdf, "<< /Type /OCMD /VE " + cycle.unparse() + " >>"), std::nullopt},
      {"an expression too deep", Parse(pdf, "<< /Type /OCMD /VE [" + deep + "] >>"), std::nullopt},
      {"a value that is no dictionary", QPDFObjectHandle::newInteger(3), true},
      {"an expression whose arrays are shared many times over", Parse(pdf, "<< /Type /OCMD /VE " + shared.unparse() + " >>"), true},
  };
  std::vector<QPDFObjectHandle> values;
  for (const Case& c : cases) values.push_back(c.value);
  AddSquares(pdf, {off});
  pdf.getRoot().replaceKey("/KestrelTest", QPDFObjectHandle::newArray(values));
  pdf.getRoot().replaceKey(
      "/OCProperties",
      QPDFObjectHandle::parse(&pdf, "<< /OCGs [" + off.unparse() + " " + design.unparse() + " " + all.unparse() + " " +
                                        on.unparse() + "] /D << /OFF [" + off.unparse() + " " + design.unparse() + " " +
                                        all.unparse() + "] >> >>"));
  const std::string file = dir.File("table.pdf");
  Write(pdf, file);
  CDocument* doc = Open(file);
  COptionalContentContext* context = NewContext(doc);
  const CosObj root = binding::Cos::DocGetRoot(binding::PDModel::GetCosDoc(doc->GetPDDoc()));
  const CosObj list = binding::Cos::DictGetByText(root, "KestrelTest");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const CosObj value = binding::Cos::ArrayGet(list, static_cast<ASInt32>(i));
    if (cases[i].visible) {
      EXPECT_EQ(binding::PDModel::OCContextIsVisible(context->GetEngineContext(), value) != 0, *cases[i].visible)
          << cases[i].what;
    } else {
      EXPECT_THROW(binding::PDModel::OCContextIsVisible(context->GetEngineContext(), value), std::exception)
          << cases[i].what;
    }
  }
  // Drawing everything, or nothing optional.
  const CosObj first = binding::Cos::ArrayGet(list, 0);
  CSharp_OptionalContentContext_DrawOptionalContent_set(context, 1);
  EXPECT_NE(binding::PDModel::OCContextIsVisible(context->GetEngineContext(), first), 0);
  CSharp_OptionalContentContext_DrawOptionalContent_set(context, 2);
  EXPECT_EQ(binding::PDModel::OCContextIsVisible(context->GetEngineContext(), binding::Cos::ArrayGet(list, 9)), 1);
  EXPECT_EQ(binding::PDModel::OCContextIsVisible(context->GetEngineContext(), binding::Cos::ArrayGet(list, 4)), 0);
}

TEST_F(Visibility, MakingVisibleHonoursRadioButtonsOrChangesNothing) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle a = Parse(pdf, "<< /Type /OCG /Name (A) >>");
  QPDFObjectHandle b = Parse(pdf, "<< /Type /OCG /Name (B) >>");
  QPDFObjectHandle c = Parse(pdf, "<< /Type /OCG /Name (C) >>");
  const std::string ra = a.unparse(), rb = b.unparse(), rc = c.unparse();
  std::vector<QPDFObjectHandle> values = {
      a,                                                                          // A on, so B (its radio sibling) off
      Parse(pdf, "<< /Type /OCMD /OCGs [" + ra + " " + rb + "] /P /AllOn >>"),  // A and B cannot both be on
      Parse(pdf, "<< /Type /OCMD /VE [/And " + rc + " [/Not " + ra + "]] >>"),   // C on, A off
  };
  AddSquares(pdf, values);
  pdf.getRoot().replaceKey("/OCProperties",
                           QPDFObjectHandle::parse(&pdf, "<< /OCGs [" + ra + " " + rb + " " + rc + "] /D << /OFF [" + ra +
                                                             " " + rc + "] /RBGroups [[" + ra + " " + rb + "]] >> >>"));
  const std::string file = dir.File("radio.pdf");
  Write(pdf, file);
  CDocument* doc = Open(file);
  COptionalContentContext* context = NewContext(doc);
  OCGVector* groups = CSharp_Document_OptionalContentGroups_get(doc);
  auto states = [&] {
    OCBoolVector* read = CSharp_OptionalContentContext_GetOCGStates(context, groups);
    std::string out;
    for (std::size_t i = 0; i < read->size(); ++i) out += read->get(i) ? '1' : '0';
    CSharp_delete_BooleanVector(read);
    return out;
  };
  const CosObj root = binding::Cos::DocGetRoot(binding::PDModel::GetCosDoc(doc->GetPDDoc()));
  const CosObj list = binding::Cos::DictGetByText(root, "KestrelTest");
  const PDOCContext ctx = context->GetEngineContext();
  EXPECT_EQ(states(), "010");
  binding::PDModel::OCContextMakeVisible(ctx, binding::Cos::ArrayGet(list, 0));
  EXPECT_EQ(states(), "100");
  EXPECT_THROW(binding::PDModel::OCContextMakeVisible(ctx, binding::Cos::ArrayGet(list, 1)), std::exception);
  EXPECT_EQ(states(), "100");
  binding::PDModel::OCContextMakeVisible(ctx, binding::Cos::ArrayGet(list, 2));
  EXPECT_EQ(states(), "001");
  EXPECT_NE(binding::PDModel::OCContextIsVisible(ctx, binding::Cos::ArrayGet(list, 2)), 0);
  CSharp_delete_OptionalContentGroupVector(groups);
}

// Twelve groups that must all be turned on (every other assignment is tried
// first) in a file with 20,000 radio-button sets: the sets are read once
// per call, not once per assignment, and the sibling still goes off.
TEST_F(Visibility, MakingVisibleStaysFastWithManyRadioButtonSets) {
  QPDF pdf;
  pdf.emptyPDF();
  std::vector<QPDFObjectHandle> groups;
  std::string refs;
  for (int i = 0; i < 12; ++i) {
    groups.push_back(Parse(pdf, "<< /Type /OCG /Name (G" + std::to_string(i) + ") >>"));
    refs += groups.back().unparse() + " ";
  }
  QPDFObjectHandle sibling = Parse(pdf, "<< /Type /OCG /Name (Sibling) >>");
  QPDFObjectHandle f1 = Parse(pdf, "<< /Type /OCG /Name (F1) >>");
  QPDFObjectHandle f2 = Parse(pdf, "<< /Type /OCG /Name (F2) >>");
  std::string sets = "[" + groups[0].unparse() + " " + sibling.unparse() + "]";
  for (int i = 0; i < 20000; ++i) sets += " [" + f1.unparse() + " " + f2.unparse() + "]";
  AddSquares(pdf, {Parse(pdf, "<< /Type /OCMD /OCGs [" + refs + "] /P /AllOn >>")});
  pdf.getRoot().replaceKey("/OCProperties",
                           QPDFObjectHandle::parse(&pdf, "<< /OCGs [" + refs + sibling.unparse() + " " + f1.unparse() +
                                                             " " + f2.unparse() + "] /D << /BaseState /OFF /ON [" +
                                                             sibling.unparse() + "] /RBGroups [" + sets + "] >> >>"));
  const std::string file = dir.File("many-sets.pdf");
  Write(pdf, file);
  CDocument* doc = Open(file);
  COptionalContentContext* context = NewContext(doc);
  const PDOCContext ctx = context->GetEngineContext();
  const CosObj root = binding::Cos::DocGetRoot(binding::PDModel::GetCosDoc(doc->GetPDDoc()));
  const CosObj value = binding::Cos::ArrayGet(binding::Cos::DictGetByText(root, "KestrelTest"), 0);
  EXPECT_EQ(binding::PDModel::OCContextIsVisible(ctx, value), 0);
  const auto start = std::chrono::steady_clock::now();
  binding::PDModel::OCContextMakeVisible(ctx, value);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 5.0);
  EXPECT_NE(binding::PDModel::OCContextIsVisible(ctx, value), 0);
  OCGVector* listed = CSharp_Document_OptionalContentGroups_get(doc);
  ASSERT_EQ(listed->size(), 15u);
  OCBoolVector* read = CSharp_OptionalContentContext_GetOCGStates(context, listed);
  std::string states;
  for (std::size_t i = 0; i < read->size(); ++i) states += read->get(i) ? '1' : '0';
  EXPECT_EQ(states, "111111111111000");  // the groups on, their sibling off
  CSharp_delete_BooleanVector(read);
  CSharp_delete_OptionalContentGroupVector(listed);
}

// ---- removal ----

// Every reference inside an object, depth first, direct objects followed.
void References(QPDFObjectHandle object, std::vector<QPDFObjGen>& out, std::set<const void*>& seen) {
  if (object.isStream()) object = object.getDict();
  if (!(object.isArray() || object.isDictionary())) return;
  if (!seen.insert(object.getObjectPtr()).second) return;
  auto visit = [&](QPDFObjectHandle item) {
    if (item.isIndirect()) out.push_back(item.getObjGen());
    else References(item, out, seen);
  };
  if (object.isArray()) {
    for (QPDFObjectHandle& item : object.aitems()) visit(item);
  } else {
    for (const std::string& key : object.getKeys()) visit(object.getKey(key));
  }
}

TEST_F(Visibility, RemovedGroupLeavesNoTraceAndItsContentShows) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle target = Parse(pdf, "<< /Type /OCG /Name (Target) >>");
  QPDFObjectHandle keep = Parse(pdf, "<< /Type /OCG /Name (Keep) >>");
  const std::string t = target.unparse(), k = keep.unparse();
  QPDFObjectHandle md = Parse(pdf, "<< /Type /OCMD /OCGs [" + t + " " + k + "] /VE [/And " + t + " [/Not " + t + "]] >>");
  QPDFObjectHandle lone = Parse(pdf, "<< /Type /OCMD /OCGs " + t + " >>");
  AddSquares(pdf, {target, md, lone});
  pdf.getRoot().replaceKey("/KestrelTest", QPDFObjectHandle::newArray({md}));
  QPDFObjectHandle page = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle();
  page.replaceKey("/Annots", QPDFObjectHandle::parse(&pdf, "[<< /Type /Annot /Subtype /Square /Rect [0 0 5 5] /OC " + t + " >>]"));
  QPDFObjectHandle form = QPDFObjectHandle::newStream(&pdf, "");
  form.getDict().replaceKey("/OC", target);
  form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  form.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 1 1]"));
  page.getKey("/Resources").replaceKey("/XObject", QPDFObjectHandle::parse(&pdf, "<< /X " + form.unparse() + " >>"));
  pdf.getRoot().replaceKey(
      "/OCProperties",
      QPDFObjectHandle::parse(&pdf, "<< /OCGs [" + t + " " + k + "] /D << /OFF [" + t + "] /ON [" + k + "] /Order [" + t +
                                        " [(Sub) " + t + " " + k + "]] /RBGroups [[" + t + " " + k + "]] /Locked [" + t +
                                        "] /AS [<< /Event /View /OCGs [" + t + "] /Category [/View] >>] >> /Configs [<< /OFF [" +
                                        t + " " + k + "] >>] >>"));
  const std::string file = dir.File("remove.pdf");
  Write(pdf, file);
  EXPECT_EQ(Drawn(file, 3, dir.File("")), (std::vector<bool>{false, false, false}));

  CDocument* doc = Open(file);
  OCGVector* listed = CSharp_Document_OptionalContentGroups_get(doc);
  ASSERT_EQ(listed->size(), 2u);
  COptionalContentGroup* removed = &(*listed)[0];
  ASSERT_EQ(host::TakeBstr(CSharp_OptionalContentGroup_Name_get(removed)), u"Target");
  // A group of another document is refused.
  CSharp_new_Document__SWIG_0();
  CDocument* other = host::Expect<CDocument>(FactoryClass::Document);
  CSharp_Document_RemoveOCG(other, removed);
  EXPECT_EQ(host::ExpectPending(Kind::Library, Engine("The optional-content group belongs to another document.", kestrel::kErrOCOtherDocument)).code,
            kestrel::kErrOCOtherDocument);

  CSharp_Document_RemoveOCG(doc, removed);
  ASSERT_TRUE(host::NoPending());
  CSharp_OptionalContentGroup_Name_get(removed);
  host::ExpectPending(Kind::Application, kNoLongerValid);
  EXPECT_EQ(host::TakeBstr(CSharp_OptionalContentGroup_Name_get(&(*listed)[1])), u"Keep");
  const std::string saved = dir.File("removed.pdf");
  const host::Bstr path(std::u16string(saved.begin(), saved.end()));
  CSharp_Document_Save__SWIG_0(doc, 1, path);
  ASSERT_TRUE(host::NoPending());

  QPDF check;
  check.processFile(saved.c_str());
  for (QPDFObjectHandle& object : check.getAllObjects()) {
    std::vector<QPDFObjGen> refs;
    std::set<const void*> seen;
    References(object, refs, seen);
    for (const QPDFObjGen& ref : refs) {
      QPDFObjectHandle named = check.getObject(ref);
      EXPECT_FALSE(named.isNull()) << object.unparse() << " names a missing object";
      if (named.isDictionary()) {
        EXPECT_NE(named.getKey("/Name").unparse(), "(Target)") << object.unparse();
      }
    }
  }
  QPDFObjectHandle d = check.getRoot().getKey("/OCProperties").getKey("/D");
  EXPECT_EQ(d.getKey("/Order").getArrayItem(0).getArrayNItems(), 2);  // (Sub) and Keep
  EXPECT_EQ(d.getKey("/OFF").getArrayNItems(), 0);
  EXPECT_EQ(d.getKey("/Locked").getArrayNItems(), 0);
  QPDFObjectHandle readMd = check.getRoot().getKey("/KestrelTest").getArrayItem(0);
  EXPECT_FALSE(readMd.hasKey("/VE"));
  EXPECT_EQ(readMd.getKey("/OCGs").getArrayNItems(), 1);
  EXPECT_EQ(std::system(("qpdf --check '" + saved + "' >/dev/null 2>&1").c_str()), 0);
  // The content of the group shows; the others follow what is left.
  EXPECT_EQ(Drawn(saved, 3, dir.File("")), (std::vector<bool>{true, true, true}));

  // A group made in the document and removed: the engine refuses it.
  const host::Bstr name(u"New");
  CSharp_new_OptionalContentGroup(doc, name);
  auto* fresh = host::Expect<COptionalContentGroup>(FactoryClass::OptionalContentGroup);
  CSharp_Document_RemoveOCG(doc, fresh);
  ASSERT_TRUE(host::NoPending());
  CSharp_OptionalContentGroup_Name_get(fresh);
  host::ExpectPending(Kind::Library, Engine("The PDF object no longer exists.", kestrel::kErrCosInvalidObject));
  CSharp_delete_OptionalContentGroupVector(listed);
}

// The parts a file keeps as objects of their own (an order sub-array, a
// radio-button set, a membership dictionary's /OCGs and a sub-expression of
// its /VE, a /Properties dictionary) are edited by the removal, and an
// update must write each of them.
TEST_F(Visibility, RemovalInsideObjectsOfTheirOwnReachesAnUpdate) {
  const std::string content = "/OC /M0 BDC 0 g 10 10 20 20 re f EMC\n/OC /M1 BDC 0 g 50 10 20 20 re f EMC\n";
  const std::string file = dir.File("inside.pdf");
  const std::string original = testpdf::Assemble({
      "<< /Type /Catalog /Pages 2 0 R /OCProperties 5 0 R /KestrelTest [9 0 R] >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 40] /Resources << /Properties 4 0 R >> /Contents 13 0 R >>",
      "<< /M0 6 0 R /M1 9 0 R >>",
      "<< /OCGs [6 0 R 7 0 R] /D << /OFF [6 0 R] /Order [7 0 R 8 0 R] /RBGroups [12 0 R] >> >>",
      "<< /Type /OCG /Name (Target) >>",
      "<< /Type /OCG /Name (Keep) >>",
      "[(Sub) 6 0 R 7 0 R]",
      "<< /Type /OCMD /OCGs 10 0 R /VE [/And 7 0 R 11 0 R] >>",
      "[6 0 R 7 0 R]",
      "[/Or 6 0 R 7 0 R]",
      "[6 0 R 7 0 R]",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
  });
  testpdf::Store(file, original);
  EXPECT_EQ(Drawn(file, 2, dir.File("")), (std::vector<bool>{false, true}));

  CDocument* doc = Open(file);
  OCGVector* listed = CSharp_Document_OptionalContentGroups_get(doc);
  ASSERT_EQ(listed->size(), 2u);
  ASSERT_EQ(host::TakeBstr(CSharp_OptionalContentGroup_Name_get(&(*listed)[0])), u"Target");
  CSharp_Document_RemoveOCG(doc, &(*listed)[0]);
  ASSERT_TRUE(host::NoPending());
  CSharp_delete_OptionalContentGroupVector(listed);
  CSharp_Document_Save__SWIG_2(doc, 0);  // no full-save bit: an update
  ASSERT_TRUE(host::NoPending());
  CSharp_Document_Close(doc);
  const std::string updated = testpdf::Read(file);
  ASSERT_GT(updated.size(), original.size());
  ASSERT_EQ(updated.compare(0, original.size(), original), 0) << "the save rewrote the file";

  QPDF check;
  check.processFile(file.c_str());
  for (QPDFObjectHandle& object : check.getAllObjects()) {
    std::vector<QPDFObjGen> refs;
    std::set<const void*> seen;
    References(object, refs, seen);
    for (const QPDFObjGen& ref : refs) {
      EXPECT_NE(ref, QPDFObjGen(6, 0)) << object.unparse() << " still names the group";
    }
  }
  EXPECT_EQ(check.getObject(8, 0).unparseResolved(), "[ (Sub) 7 0 R ]");
  EXPECT_EQ(check.getObject(10, 0).unparseResolved(), "[ 7 0 R ]");
  EXPECT_EQ(check.getObject(11, 0).unparseResolved(), "[ /Or 7 0 R ]");
  EXPECT_EQ(check.getObject(12, 0).unparseResolved(), "[ 7 0 R ]");
  QPDFObjectHandle emptied = check.getObject(4, 0).getKey("/M0");
  EXPECT_TRUE(emptied.getKey("/Type").isNameAndEquals("/OCMD")) << emptied.unparseResolved();
  EXPECT_EQ(emptied.getKey("/OCGs").unparse(), "[ ]");
  EXPECT_EQ(std::system(("qpdf --check '" + file + "' >/dev/null 2>&1").c_str()), 0);
  EXPECT_EQ(Drawn(file, 2, dir.File("")), (std::vector<bool>{true, true}));
}

TEST_F(Visibility, AnUpdateWritesTheEdits) {
  const std::string file = dir.File("update.pdf");
  testpdf::Write(file);
  CDocument* doc = Open(file);
  const host::Bstr name(u"Später");
  CSharp_new_OptionalContentGroup(doc, name);
  auto* group = host::Expect<COptionalContentGroup>(FactoryClass::OptionalContentGroup);
  CSharp_Document_Save__SWIG_2(doc, 0);
  ASSERT_TRUE(host::NoPending());
  CSharp_Document_Close(doc);

  // A second update: the default configuration's presets, name and order.
  CDocument* again = Open(file);
  CSharp_Document_DefaultOptionalContentConfig_get(again);
  auto* d = host::Expect<kestrel::COptionalContentConfig>(FactoryClass::OptionalContentConfig);
  OCGVector* groups = CSharp_Document_OptionalContentGroups_get(again);
  CSharp_OptionalContentConfig_OffArray_set(d, groups);
  CSharp_OptionalContentConfig_Name_set(d, host::Bstr(u"Vorgabe"));
  CSharp_OptionalContentConfig_Order_get(d);
  auto* order = host::Expect<kestrel::COptionalContentOrderArray>(FactoryClass::OptionalContentOrderArray);
  CSharp_new_OptionalContentOrderArray__SWIG_1(again, host::Bstr(u"Gruppe"));
  CSharp_OptionalContentOrderArray_Add(order, CSharp_OptionalContentOrderArrayUpcast(host::Expect<kestrel::COptionalContentOrderArray>(FactoryClass::OptionalContentOrderArray)));
  CSharp_delete_OptionalContentGroupVector(groups);
  CSharp_Document_Save__SWIG_2(again, 0);
  ASSERT_TRUE(host::NoPending());
  CSharp_Document_Close(again);
  (void)group;

  CDocument* reopened = Open(file);
  groups = CSharp_Document_OptionalContentGroups_get(reopened);
  ASSERT_EQ(groups->size(), 1u);
  EXPECT_EQ(host::TakeBstr(CSharp_OptionalContentGroup_Name_get(&(*groups)[0])), u"Später");
  CSharp_delete_OptionalContentGroupVector(groups);
  CSharp_Document_DefaultOptionalContentConfig_get(reopened);
  d = host::Expect<kestrel::COptionalContentConfig>(FactoryClass::OptionalContentConfig);
  EXPECT_EQ(host::TakeBstr(CSharp_OptionalContentConfig_Name_get(d)), u"Vorgabe");
  OCGVector* off = CSharp_OptionalContentConfig_OffArray_get(d);
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(off->size(), 1u);
  CSharp_delete_OptionalContentGroupVector(off);
  CSharp_OptionalContentConfig_Order_get(d);
  order = host::Expect<kestrel::COptionalContentOrderArray>(FactoryClass::OptionalContentOrderArray);
  ASSERT_EQ(CSharp_OptionalContentOrderArray_Length_get(order), 2);
  CSharp_OptionalContentOrderArray_Get(order, 1);
  auto* sub = host::Expect<kestrel::COptionalContentOrderArray>(FactoryClass::OptionalContentOrderArray);
  EXPECT_EQ(host::TakeBstr(CSharp_OptionalContentOrderArray_Title_get(sub)), u"Gruppe");
  EXPECT_EQ(std::system(("qpdf --check '" + file + "' >/dev/null 2>&1").c_str()), 0);
}

}  // namespace
