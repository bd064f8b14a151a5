// Page labels through the exports: the label values, the document's list
// of ranges, label texts and their reverse lookup, checked after a save
// with qpdf's own page-label helper.
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNumberTreeObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageLabelDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/include/KestrelErrors.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineTables.h"
#include "model/documents/DocumentExports.h"
#include "model/documents/DocumentLabelsExports.h"
#include "model/documents/DocumentPropertiesExports.h"
#include "model/framework/Strings.h"
#include "model/interop/LibraryExports.h"
#include "tests/host/Host.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"

namespace {

using host::Kind;
using kestrel::CDocument;
using kestrel::CPageLabel;
using kestrel::interop::FactoryClass;

// A file of count empty pages; labels, when given, is the catalog's
// /PageLabels as PDF syntax.
void WritePages(const std::string& file, int count, const std::string& labels = "") {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFPageDocumentHelper pages(pdf);
  for (int i = 0; i < count; ++i) {
    pages.addPage(pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] >>")), false);
  }
  if (!labels.empty()) pdf.getRoot().replaceKey("/PageLabels", QPDFObjectHandle::parse(labels));
  QPDFWriter writer(pdf, file.c_str());
  writer.setStaticID(true);
  writer.write();
}

// One range as a test writes it: start, style, prefix, first number.
struct Range {
  int start;
  int style;
  std::u16string prefix;
  int first;
};

class PageLabels : public kestrel::test::LibraryTest {
 protected:
  CDocument* Open(const std::string& path) {
    CSharp_new_Document__SWIG_1(host::Bstr(kestrel::framework::UTF8ToUTF16(path)));
    return host::Expect<CDocument>(FactoryClass::Document);
  }
  CDocument* OpenPages(const std::string& name, int count, const std::string& labels = "") {
    const std::string file = dir.File(name + ".pdf");
    WritePages(file, count, labels);
    return Open(file);
  }
  void Save(CDocument* doc, const std::string& file, int flags = 1) {
    CSharp_Document_Save__SWIG_0(doc, flags, host::Bstr(kestrel::framework::UTF8ToUTF16(file)));
    ASSERT_TRUE(host::NoPending());
  }

  static CPageLabel* NewLabel(const Range& range) {
    CSharp_new_PageLabel__SWIG_0(range.start, range.style, host::Bstr(range.prefix), range.first);
    return host::Expect<CPageLabel>(FactoryClass::PageLabel);
  }
  // Writes the ranges as .NET would: a vector of labels made through the
  // exports.
  static void SetLabels(CDocument* doc, const std::vector<Range>& ranges) {
    PageLabelVectorNative* vector = CSharp_new_PageLabelVector__SWIG_0();
    for (const Range& range : ranges) CSharp_PageLabelVector_Add(vector, NewLabel(range));
    CSharp_Document_PageLabels_set(doc, vector);
    CSharp_delete_PageLabelVector(vector);
  }
  // The document's ranges as "start-end style 'prefix' first" lines.
  static std::vector<std::string> Labels(CDocument* doc) {
    PageLabelVectorNative* vector = CSharp_Document_PageLabels_get(doc);
    EXPECT_TRUE(host::NoPending());
    std::vector<std::string> out;
    if (vector == nullptr) return out;
    for (std::uint32_t i = 0; i < CSharp_PageLabelVector_size(vector); ++i) {
      CPageLabel* label = CSharp_PageLabelVector_getitem(vector, static_cast<int>(i));
      const std::u16string prefix = *host::TakeBstr(CSharp_PageLabel_Prefix_get(label));
      out.push_back(std::to_string(CSharp_PageLabel_StartPageIndex_get(label)) + "-" +
                    std::to_string(CSharp_PageLabel_EndPageIndex_get(label)) + " " +
                    std::to_string(CSharp_PageLabel_NumberStyle_get(label)) + " '" +
                    kestrel::framework::UTF16ToUTF8(prefix) + "' " +
                    std::to_string(CSharp_PageLabel_FirstNumberInRange_get(label)));
      CSharp_delete_PageLabel(label);
    }
    CSharp_delete_PageLabelVector(vector);
    return out;
  }
  static std::u16string LabelOf(CDocument* doc, int page) {
    auto text = host::TakeBstr(CSharp_Document_FindLabelForPageNum(doc, page));
    EXPECT_TRUE(host::NoPending());
    return text.value_or(u"<null>");
  }
  static int PageOf(CDocument* doc, const std::u16string& label) {
    const int page = CSharp_Document_FindPageNumForLabel(doc, host::Bstr(label));
    EXPECT_TRUE(host::NoPending());
    return page;
  }

  testpdf::TempDir dir;
};

// A document of 100 pages with a range of every style.
const std::vector<Range> kEveryStyle = {
    {0, 2, u"", 1},          // i .. iv
    {4, 0, u"A-", 1},        // A-1 .. A-6
    {10, 3, u"", 1},         // A .. Z, AA .. ZZ, AAA ..
    {70, 4, u"\u00e9\u20ac", 3},  // é€c ..: the code page and PDFDocEncoding place € apart
    {80, 5, u"Index", 1},    // the prefix alone
    {85, 1, u"", 1999},      // MCMXCIX, MM, ...
    {90, 0, u"", 5},         // 5 .. 14
};

TEST_F(PageLabels, EveryStyleReadsBackAndQpdfAgrees) {
  CDocument* doc = OpenPages("styles", 100);
  SetLabels(doc, kEveryStyle);
  ASSERT_TRUE(host::NoPending());
  const std::vector<std::string> expected = {"0-3 2 '' 1",     "4-9 0 'A-' 1", "10-69 3 '' 1",     "70-79 4 '\u00e9\u20ac' 3",
                                             "80-84 5 'Index' 1", "85-89 1 '' 1999", "90-99 0 '' 5"};
  EXPECT_EQ(Labels(doc), expected);
  const std::string file = dir.File("styles-saved.pdf");
  Save(doc, file);
  CSharp_Document_Close(doc);

  CDocument* reopened = Open(file);
  EXPECT_EQ(Labels(reopened), expected);

  // qpdf's reading of every page: the range's /S, /P and /St as of that page.
  QPDF pdf;
  pdf.processFile(file.c_str());
  QPDFPageLabelDocumentHelper helper(pdf);
  ASSERT_TRUE(helper.hasPageLabels());
  struct Expect {
    const char* style;  // "" for none
    const char* prefix;
    long long first;
    int start;
  };
  const Expect byRange[] = {{"/r", "", 1, 0},           {"/D", "A-", 1, 4}, {"/A", "", 1, 10},
                            {"/a", "\u00e9\u20ac", 3, 70}, {"", "Index", 1, 80}, {"/R", "", 1999, 85},
                            {"/D", "", 5, 90}};
  for (int page = 0; page < 100; ++page) {
    int r = 0;
    while (r + 1 < 7 && byRange[r + 1].start <= page) ++r;
    QPDFObjectHandle label = helper.getLabelForPage(page);
    SCOPED_TRACE("page " + std::to_string(page));
    const std::string style = label.getKey("/S").isName() ? label.getKey("/S").getName() : "";
    EXPECT_EQ(style, byRange[r].style);
    const std::string prefix = label.getKey("/P").isString() ? label.getKey("/P").getUTF8Value() : "";
    EXPECT_EQ(prefix, byRange[r].prefix);
    const long long st = label.getKey("/St").isInteger() ? label.getKey("/St").getIntValue() : 1;
    EXPECT_EQ(st, byRange[r].first + (page - byRange[r].start));
  }
  // Only the ranges that need one carry /St.
  QPDFObjectHandle nums = pdf.getRoot().getKey("/PageLabels").getKey("/Nums");
  ASSERT_TRUE(nums.isArray());
  EXPECT_FALSE(nums.getArrayItem(1).hasKey("/St"));
  EXPECT_FALSE(nums.getArrayItem(9).hasKey("/S"));
  EXPECT_EQ(nums.getArrayItem(7).getKey("/St").getIntValue(), 3);
}

TEST_F(PageLabels, LabelTextsAndTheirPages) {
  CDocument* doc = OpenPages("texts", 100);
  SetLabels(doc, kEveryStyle);
  ASSERT_TRUE(host::NoPending());
  struct Case {
    int page;
    std::u16string label;
    int firstPage;  // the first page with the label
  };
  const Case cases[] = {
      {0, u"i", 0},           {3, u"iv", 3},          {4, u"A-1", 4},        {9, u"A-6", 9},
      {10, u"A", 10},         {35, u"Z", 35},         {36, u"AA", 36},       {61, u"ZZ", 61},
      {62, u"AAA", 62},       {69, u"HHH", 69},       {70, u"\u00e9\u20acc", 70}, {79, u"\u00e9\u20acl", 79},
      {80, u"Index", 80},     {84, u"Index", 80},     {85, u"MCMXCIX", 85},  {86, u"MM", 48},
      {89, u"MMIII", 89},     {90, u"5", 90},         {99, u"14", 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(LabelOf(doc, c.page), c.label);
    EXPECT_EQ(PageOf(doc, c.label), c.firstPage);
  }
  // Texts that no page has, and spellings that are not how a style writes
  // its numbers.
  for (const char16_t* text : {u"", u"v", u"iiii", u"A-0", u"A-7", u"A-01", u"AB", u"4", u"15", u"Index1",
                                     u"\u00e9\u20acb", u"mcmxcix", u"aa"}) {
    EXPECT_EQ(PageOf(doc, text), -1) << kestrel::framework::UTF16ToUTF8(text);
  }
  // Every page's label leads back to the first page that has it.
  for (int page = 0; page < 100; ++page) {
    const int found = PageOf(doc, LabelOf(doc, page));
    EXPECT_LE(found, page);
    EXPECT_EQ(LabelOf(doc, found), LabelOf(doc, page));
  }
  CSharp_Document_FindLabelForPageNum(doc, 100);
  const std::vector<host::Pending> pending = host::TakePending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].kind, Kind::Library);
  EXPECT_EQ(pending[0].code, kestrel::kErrPageNumber);
}

TEST_F(PageLabels, FilesOfOtherWriters) {
  // The first range starts at 3 and its prefix is UTF-16; a roman numeral
  // past the thousands; a letters label longer than the buffer.
  CDocument* doc = OpenPages("other", 12,
                             "<< /Nums [ 3 << /S /D /P <FEFF20AC0078> >> 6 << /S /R /St 12345 >> "
                             "8 << /S /a /St 20000 >> 10 << /P (p) /St 0 >> ] >>");
  EXPECT_EQ(Labels(doc), (std::vector<std::string>{"3-5 0 '\u20acx' 1", "6-7 1 '' 12345", "8-9 4 '' 20000",
                                                   "10-11 5 'p' 1"}));
  EXPECT_EQ(LabelOf(doc, 0), u"1");
  EXPECT_EQ(LabelOf(doc, 2), u"3");
  EXPECT_EQ(LabelOf(doc, 3), u"\u20acx1");
  EXPECT_EQ(LabelOf(doc, 6), u"MMMMMMMMMMMMCCCXLV");
  // 20000 in letters is 770 letters: cut to fit, with its NUL, in the 255
  // bytes the engine is told of.
  EXPECT_EQ(LabelOf(doc, 8), std::u16string(254, u'f'));
  EXPECT_EQ(LabelOf(doc, 10), u"p");
  EXPECT_EQ(PageOf(doc, u"2"), 1);
  EXPECT_EQ(PageOf(doc, u"4"), -1);  // page 3 is labelled €x1
  EXPECT_EQ(PageOf(doc, u"\u20acx2"), 4);
  EXPECT_EQ(PageOf(doc, u"MMMMMMMMMMMMCCCXLVI"), 7);
  EXPECT_EQ(PageOf(doc, u"p"), 10);
  {
    // A page before the first range has no label of its own; the query
    // says where the labels begin.
    kestrel::EngineExceptionFrame frame;
    kestrel::ASInt32 first = -7, last = -7;
    const kestrel::PDPageLabel none = kestrel::binding::PDModel::PageLabelRange(doc->GetPDDoc(), 1, &first, &last);
    EXPECT_EQ(none.a, 0u);
    EXPECT_EQ(none.b, 0u);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 5);
    const kestrel::PDPageLabel labelled = kestrel::binding::PDModel::PageLabelRange(doc->GetPDDoc(), 3, &first, &last);
    EXPECT_NE(labelled.b, 0u);
    EXPECT_EQ(kestrel::binding::PDModel::PageLabelFirstNumber(labelled), 1);
  }

  // Ranges listed out of order are read in page order; equal starts count
  // once.
  CDocument* unsorted = OpenPages("unsorted", 8, "<< /Nums [ 5 << /S /r >> 0 << /S /A >> 5 << /S /D >> ] >>");
  EXPECT_EQ(Labels(unsorted), (std::vector<std::string>{"0-4 3 '' 1", "5-7 2 '' 1"}));
  EXPECT_EQ(LabelOf(unsorted, 6), u"ii");
  EXPECT_EQ(PageOf(unsorted, u"E"), 4);

  // An edit of the tree through its objects shows at once.
  {
    kestrel::EngineExceptionFrame frame;
    const kestrel::CosObj root = kestrel::binding::Cos::DocGetRoot(kestrel::binding::PDModel::GetCosDoc(unsorted->GetPDDoc()));
    kestrel::binding::Cos::DictRemoveByText(root, "PageLabels");
  }
  EXPECT_TRUE(Labels(unsorted).empty());
  EXPECT_EQ(LabelOf(unsorted, 6), u"7");

  // A document without labels: an empty list, decimal labels, and writing
  // an empty list changes nothing.
  CDocument* plain = OpenPages("plain", 3);
  EXPECT_TRUE(Labels(plain).empty());
  EXPECT_EQ(LabelOf(plain, 2), u"3");
  EXPECT_EQ(PageOf(plain, u"3"), 2);
  EXPECT_EQ(PageOf(plain, u"4"), -1);
  SetLabels(plain, {});
  EXPECT_TRUE(host::NoPending());
  EXPECT_EQ(CSharp_Document_IsModified_get(plain), 0u);
}

TEST_F(PageLabels, ABadListChangesNothing) {
  CDocument* doc = OpenPages("bad", 10);
  SetLabels(doc, {{0, 2, u"", 1}, {5, 0, u"B-", 1}});
  ASSERT_TRUE(host::NoPending());
  const std::vector<std::string> before = Labels(doc);
  struct Case {
    Range bad;
    Kind kind;
    std::int32_t code;  // for engine errors
    const char* message;
  };
  const Case cases[] = {
      {{3, 7, u"", 1}, Kind::Application, 0, "Unknown page label numbering style encountered."},
      {{3, -1, u"", 1}, Kind::Application, 0, "Unknown page label numbering style encountered."},
      {{10, 0, u"", 1}, Kind::Library, kestrel::kErrPageNumber, ""},
      {{-1, 0, u"", 1}, Kind::Library, kestrel::kErrPageNumber, ""},
      {{3, 0, u"", 0}, Kind::Library, kestrel::kErrBadParameter, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The bad label comes after a good one, which must not be written.
    SetLabels(doc, {{0, 3, u"X", 1}, c.bad});
    const std::vector<host::Pending> pending = host::TakePending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].kind, c.kind);
    if (c.kind == Kind::Library) {
      EXPECT_EQ(pending[0].code, c.code);
    } else {
      EXPECT_EQ(pending[0].message, c.message);
    }
    EXPECT_EQ(Labels(doc), before);
  }
  // A character outside the code page is written as its default character.
  SetLabels(doc, {{0, 0, u"\u03a9-", 1}});
  EXPECT_EQ(Labels(doc), (std::vector<std::string>{"0-9 0 '?-' 1"}));
  // Null arguments.
  CSharp_Document_PageLabels_set(doc, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null std::vector<CPageLabel >");
  CSharp_Document_FindPageNumForLabel(doc, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  CSharp_Document_PageLabels_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CDocument *");
}

TEST_F(PageLabels, LabelValues) {
  CSharp_new_PageLabel__SWIG_1(2, 1);
  CPageLabel* roman = host::Expect<CPageLabel>(FactoryClass::PageLabel);
  EXPECT_EQ(*host::TakeBstr(CSharp_PageLabel_ToString(roman)),
            u"[ Start Page=2, End Page=-1, Number Style=uppercase roman, Prefix=, First Page Number=1 ]");
  CPageLabel* full = NewLabel({7, 5, u"App-", 3});
  EXPECT_EQ(*host::TakeBstr(CSharp_PageLabel_ToString(full)),
            u"[ Start Page=7, End Page=-1, Number Style=none, Prefix=App-, First Page Number=3 ]");
  // The setters store what they are given; style 7 prints as decimal.
  CSharp_PageLabel_NumberStyle_set(full, 7);
  CSharp_PageLabel_StartPageIndex_set(full, 9);
  CSharp_PageLabel_FirstNumberInRange_set(full, -4);
  CSharp_PageLabel_Prefix_set(full, host::Bstr(u"\u20ac"));
  EXPECT_EQ(CSharp_PageLabel_NumberStyle_get(full), 7);
  EXPECT_EQ(*host::TakeBstr(CSharp_PageLabel_ToString(full)),
            u"[ Start Page=9, End Page=-1, Number Style=decimal, Prefix=\u20ac, First Page Number=-4 ]");

  // A vector grown by resize holds default labels: decimal from 1.
  PageLabelVectorNative* vector = CSharp_new_PageLabelVector__SWIG_0();
  CSharp_PageLabelVector_resize(vector, 1);
  CPageLabel* grown = CSharp_PageLabelVector_getitem(vector, 0);
  EXPECT_EQ(*host::TakeBstr(CSharp_PageLabel_ToString(grown)),
            u"[ Start Page=-1, End Page=-1, Number Style=decimal, Prefix=, First Page Number=1 ]");
  CSharp_delete_PageLabel(grown);
  CSharp_delete_PageLabelVector(vector);
  EXPECT_TRUE(host::NoPending());

  CSharp_new_PageLabel__SWIG_0(0, 0, nullptr, 1);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  CSharp_PageLabel_Prefix_set(full, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  CSharp_PageLabel_ToString(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CPageLabel const *");
  CSharp_PageLabel_StartPageIndex_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CPageLabel *");
}

// Keys a damaged tree has outside the document (below the first page,
// past the last) are no range a list can name: writing a list leaves none
// of them, whatever the file held.
TEST_F(PageLabels, AWrittenListLeavesNoKeyOutsideTheDocument) {
  struct Case {
    const char* tree;
    std::vector<Range> written;
    std::vector<long long> keys;  // the tree's keys after a save, qpdf reading
    std::vector<std::string> read;
    std::u16string firstLabel;  // of page 0
  };
  const Case cases[] = {
      {"<< /Nums [ -5 << /S /r >> 3 << /S /D >> 20 << /S /A >> ] >>", {{2, 0, u"n-", 1}}, {2}, {"2-9 0 'n-' 1"}, u"1"},
      {"<< /Nums [ -9 << /S /R >> -5 << /S /r >> 0 << /S /a >> 12 << /S /A >> ] >>", {{0, 1, u"", 1}, {6, 4, u"", 1}},
       {0, 6}, {"0-5 1 '' 1", "6-9 4 '' 1"}, u"I"},
      {"<< /Nums [ 20 << /S /A >> ] >>", {{0, 0, u"", 3}}, {0}, {"0-9 0 '' 3"}, u"3"},
      {"<< /Nums [ -5 << /S /A >> 30 << /S /r >> ] >>", {}, {}, {}, u"1"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tree);
    CDocument* doc = OpenPages("outside" + std::to_string(n), 10, c.tree);
    SetLabels(doc, c.written);
    ASSERT_TRUE(host::NoPending());
    EXPECT_EQ(Labels(doc), c.read);
    EXPECT_EQ(LabelOf(doc, 0), c.firstLabel);
    const std::string saved = dir.File("outside-saved" + std::to_string(n++) + ".pdf");
    Save(doc, saved);
    QPDF pdf;
    pdf.processFile(saved.c_str());
    std::vector<long long> keys;
    QPDFObjectHandle root = pdf.getRoot().getKey("/PageLabels");
    if (root.isDictionary()) {
      QPDFNumberTreeObjectHelper tree(root, pdf);
      for (const auto& [key, value] : tree) keys.push_back(key);
    }
    EXPECT_EQ(keys, c.keys);
  }
}

// The ranges are read again when the tree changes, also through a label's
// own dictionary, and not after an edit elsewhere: 2,000 edits of a page,
// each followed by a label lookup, in a document of 2,000 ranges.
TEST_F(PageLabels, TheRangesAreReadAgainOnlyWhenTheTreeChanges) {
  const std::string file = dir.File("watched.pdf");
  std::string nums;
  for (int i = 0; i < 2000; ++i) nums += std::to_string(i) + " << /S /D /St " + std::to_string(i + 1) + " /P (p" + std::to_string(i) + "-) >> ";
  WritePages(file, 2000, "<< /Nums [ " + nums + "] >>");
  const std::string original = testpdf::Read(file);
  CDocument* doc = Open(file);
  ASSERT_EQ(LabelOf(doc, 1999), u"p1999-2000");
  kestrel::EngineExceptionFrame frame;
  const kestrel::CosDoc cosDoc = kestrel::binding::PDModel::GetCosDoc(doc->GetPDDoc());
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 2000; ++i) {
    kestrel::PDPage page = kestrel::binding::PDModel::AcquirePage(doc->GetPDDoc(), i);
    const kestrel::CosObj dict = kestrel::binding::PDModel::GetPageCosObj(page);
    kestrel::binding::Cos::DictPutByText(dict, "KestrelMark", kestrel::binding::Cos::NewInteger(cosDoc, 0, i));
    kestrel::binding::PDModel::ReleasePage(page);
    ASSERT_EQ(LabelOf(doc, i), u"p" + kestrel::framework::UTF8ToUTF16(std::to_string(i)) + u"-" +
                                   kestrel::framework::UTF8ToUTF16(std::to_string(i + 1)));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 4.0);

  // An edit of a label through its own dictionary shows at once, and an
  // update writes it: the dictionary is held by the tree's node.
  kestrel::ASInt32 first = 0, last = 0;
  const kestrel::PDPageLabel label = kestrel::binding::PDModel::PageLabelRange(doc->GetPDDoc(), 7, &first, &last);
  kestrel::binding::Cos::DictPutByText(kestrel::CosObj{label.a, label.b}, "P",
                                      kestrel::binding::Cos::NewString(cosDoc, 0, "x-", 2));
  kestrel::binding::Cos::DictPutByText(kestrel::CosObj{label.a, label.b}, "S",
                                      kestrel::binding::Cos::NewName(cosDoc, 0, "r"));
  EXPECT_EQ(LabelOf(doc, 7), u"x-viii");
  CSharp_Document_Save__SWIG_2(doc, 0);  // no full-save bit: an update
  ASSERT_TRUE(host::NoPending());
  CSharp_Document_Close(doc);
  const std::string updated = testpdf::Read(file);
  ASSERT_GT(updated.size(), original.size());
  ASSERT_EQ(updated.compare(0, original.size(), original), 0) << "the save rewrote the file";
  CDocument* reopened = Open(file);
  EXPECT_EQ(LabelOf(reopened, 7), u"x-viii");
  EXPECT_EQ(LabelOf(reopened, 8), u"p8-9");
}

TEST_F(PageLabels, AnUpdateKeepsTheLabels) {
  const std::string file = dir.File("update.pdf");
  WritePages(file, 6, "<< /Nums [ 0 << /S /D >> ] >>");
  CDocument* doc = Open(file);
  SetLabels(doc, {{0, 2, u"", 1}, {2, 4, u"x-", 5}});
  ASSERT_TRUE(host::NoPending());
  CSharp_Document_Save__SWIG_2(doc, 0);  // an update appended to the file
  ASSERT_TRUE(host::NoPending());
  CSharp_Document_Close(doc);
  CDocument* reopened = Open(file);
  EXPECT_EQ(Labels(reopened), (std::vector<std::string>{"0-1 2 '' 1", "2-5 4 'x-' 5"}));
  EXPECT_EQ(LabelOf(reopened, 5), u"x-h");

  // Enough ranges to split the tree's nodes: the new nodes are in the
  // update too, as qpdf reads it.
  std::vector<Range> many;
  const std::string big = dir.File("update-many.pdf");
  WritePages(big, 80);
  CDocument* split = Open(big);
  many.clear();
  for (int i = 0; i < 80; ++i) many.push_back({i, i % 5, u"p" + kestrel::framework::UTF8ToUTF16(std::to_string(i)) + u"-", i + 1});
  SetLabels(split, many);
  CSharp_Document_Save__SWIG_2(split, 0);
  ASSERT_TRUE(host::NoPending());
  CSharp_Document_Close(split);
  {
    QPDF pdf;
    pdf.processFile(big.c_str());
    QPDFPageLabelDocumentHelper helper(pdf);
    const char* styles[] = {"/D", "/R", "/r", "/A", "/a"};
    for (int i = 0; i < 80; ++i) {
      QPDFObjectHandle label = helper.getLabelForPage(i);
      EXPECT_EQ(label.getKey("/S").getName(), styles[i % 5]) << i;
      EXPECT_EQ(label.getKey("/P").getUTF8Value(), "p" + std::to_string(i) + "-") << i;
      EXPECT_EQ(label.getKey("/St").getIntValue(), i + 1) << i;
    }
  }
  // Removing every range takes /PageLabels out of the catalog.
  SetLabels(reopened, {});
  const std::string emptied = dir.File("emptied.pdf");
  Save(reopened, emptied);
  QPDF pdf;
  pdf.processFile(emptied.c_str());
  EXPECT_FALSE(pdf.getRoot().hasKey("/PageLabels"));
}

}  // namespace
