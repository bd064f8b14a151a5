// Fonts through the exports, as .NET reads them: properties of document and
// content fonts, their lifetime against their document, encoding records,
// font vectors, and files made by qpdf's library and cairo checked against
// pdffonts.
#include <gtest/gtest.h>

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <sstream>

#include "engine/testing/KestrelColorTestHooks.h"
#include "model/binding/EngineTables.h"
#include "model/fonts/FontExports.h"
#include "tests/content/ContentSupport.h"
#include "tests/fonts/FontFiles.h"
#include "tests/fonts/FontSupport.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"

namespace {

using host::Kind;
using kestrel::CFont;
using kestrel::interop::FactoryClass;
namespace binding = kestrel::binding;

// Expected both from a font whose document is gone and from a font vector's element that was never
// set.
constexpr char kInvalid[] = "Object is no longer valid (perhaps a parent object was already destroyed)";

// A null BSTR becomes "<null>", so an expectation of the empty text fails on null instead of
// passing.
std::u16string Text(win::BSTR text) { return host::TakeBstr(text).value_or(u"<null>"); }

// A font .NET owns: deleted through its export.
struct DeleteFont {
  void operator()(CFont* font) const { CSharp_delete_Font(font); }
};
using Font = std::unique_ptr<CFont, DeleteFont>;

// Fonts whose dictionaries test what the document-font record reads.
void WriteRecordCases(const std::string& path) {
  fontfiles::Builder b;
  // The encoding is pasted into the dictionary's source, so it comes with its slash. Each call
  // makes its own indirect descendant, and /DescendantFonts is an array even for that one font.
  auto type0 = [&](const std::string& encoding) {
    QPDFObjectHandle cid = b.Indirect(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Any "
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>");
    QPDFObjectHandle font = QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type0 /BaseFont /Any /Encoding " + encoding + " >>");
    font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({cid}));
    return font;
  };
  b.AddFont("V", type0("/Identity-V"), "<0001>");
  b.AddFont("H", type0("/Identity-H"), "<0001>");
  // A name that is no predefined CMap: the record is expected to give the empty encoding and
  // horizontal writing, not an error.
  b.AddFont("Unknown", type0("/No-Such-CMap"), "<0001>");
  // Both this font and the next have an encoding dictionary with the same /Differences. Only this
  // one has a /BaseEncoding, and that is the name the record reports.
  b.AddFont("Based", QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman "
                                             "/Encoding << /BaseEncoding /MacRomanEncoding /Differences [ 65 /B ] >> >>"),
            "(A)");
  b.AddFont("Unbased", QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Courier "
                                               "/Encoding << /Differences [ 65 /B ] >> >>"),
            "(A)");
  // The metrics the test reads back all differ from one another, so a getter that reads a
  // neighbour's key fails. No font file is given, which makes this the font that is not embedded.
  QPDFObjectHandle descriptor = b.Indirect(
      "<< /Type /FontDescriptor /FontName /Metrics /Flags 262178 /FontBBox [-10 -250 1000 900] /ItalicAngle -12 "
      "/Ascent 750 /Descent -250 /Leading 100 /CapHeight 700 /XHeight 500 /StemV 80 /StemH 40 /AvgWidth 450 "
      "/MaxWidth 1000 /MissingWidth 300 >>");
  QPDFObjectHandle metrics = QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Metrics /FirstChar 65 /LastChar 65 /Widths [ 600 ] >>");
  metrics.replaceKey("/FontDescriptor", descriptor);
  b.AddFont("Metrics", metrics, "(A)");
  // This font has no /BaseFont, while its descriptor carries a name and flags. The test expects an
  // empty name and flags 0, so values taken from a Type 3 descriptor would show up.
  QPDFObjectHandle type3 = QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << >> "
      "/FirstChar 65 /LastChar 65 /Widths [ 500 ] /Encoding << /Differences [ 65 /a ] >> >>");
  type3.replaceKey("/FontDescriptor", b.Indirect("<< /Type /FontDescriptor /FontName /T3 /Flags 4 >>"));
  b.AddFont("T3", type3, "(A)");
  b.Write(path);
}

// Holds one open document and makes fonts over the resources of its first page. Fonts are locals
// of the tests, so they go before doc_ unless a test resets doc_ itself.
class FontTest : public kestrel::test::LibraryTest {
 protected:
  void Open(const std::string& path) {
    doc_ = contenttest::Open(path);
    ASSERT_NE(doc_, nullptr);
  }
  Font DocFont(const std::string& name) { return Font(fonttest::DocumentFont(doc_.get(), name)); }
  // The engine hands out a reference with the new font, and the CFont takes another. Releasing the
  // first leaves the CFont as the only holder, which is the count of 1 that
  // ContentFontsAndTheirDocument checks.
  Font ContentFont(const std::string& name) {
    const kestrel::PDEFont made = fonttest::ContentFont(doc_.get(), name);
    Font font(new CFont(made));
    binding::PDFEditRead::ReleaseObject(made);  // the font holds its own reference
    return font;
  }
  // The getter's own result is ignored: the record reaches the host through its factory, and
  // Expect picks it up from there. The names are returned as a copy.
  std::vector<std::u16string> CharNames(CFont* font) {
    CSharp_Font_EncodingInfo_get(font);
    auto* info = host::Expect<kestrel::CEncodingInfo>(FactoryClass::EncodingInfo);
    return *CSharp_EncodingInfo_CharNames_get(info);
  }

  // Declared before doc_ and so destroyed after it: the directory outlasts the document opened
  // from it.
  testpdf::TempDir dir_;
  contenttest::Document doc_;
};

TEST_F(FontTest, DocumentFontRecord) {
  const std::string path = dir_.File("record.pdf");
  WriteRecordCases(path);
  Open(path);
  struct Case {
    const char* font;
    const char16_t* encoding;
    int writingMode;
    const char16_t* type;
  };
  for (const Case& c : {Case{"V", u"Identity-V", 1, u"Type0"}, Case{"H", u"Identity-H", 0, u"Type0"},
                        Case{"Unknown", u"", 0, u"Type0"}, Case{"Based", u"MacRomanEncoding", 0, u"Type1"},
                        Case{"Unbased", u"", 0, u"Type1"}}) {
    Font font = DocFont(c.font);
    EXPECT_EQ(Text(CSharp_Font_Encoding_get(font.get())), c.encoding) << c.font;
    // Both sides are reduced to zero or not zero, so only vertical against horizontal is compared;
    // of these cases only "V" is vertical.
    EXPECT_EQ(CSharp_Font_WritingMode_get(font.get()) != 0, c.writingMode != 0) << c.font;
    EXPECT_EQ(Text(CSharp_Font_Type_get(font.get())), c.type) << c.font;
    // A document font's CID font type is atom 0, the empty text.
    EXPECT_EQ(Text(CSharp_Font_CidFontType_get(font.get())), u"") << c.font;
  }

  // Counts as embedded although its descriptor names no font file: a Type 3 font's glyphs are
  // procedures in the PDF itself.
  Font type3 = DocFont("T3");
  EXPECT_EQ(CSharp_Font_Flags_get(type3.get()), 0);
  EXPECT_EQ(CSharp_Font_Embedded_get(type3.get()), 1u);
  EXPECT_EQ(Text(CSharp_Font_Name_get(type3.get())), u"");

  Font metrics = DocFont("Metrics");
  EXPECT_EQ(Text(CSharp_Font_Name_get(metrics.get())), u"Metrics");
  EXPECT_EQ(CSharp_Font_Flags_get(metrics.get()), 262178);
  EXPECT_EQ(CSharp_Font_Ascent_get(metrics.get()), 750.0);
  EXPECT_EQ(CSharp_Font_Descent_get(metrics.get()), -250.0);
  EXPECT_EQ(CSharp_Font_ItalicAngle_get(metrics.get()), -12.0);
  EXPECT_EQ(CSharp_Font_Leading_get(metrics.get()), 100.0);
  EXPECT_EQ(CSharp_Font_CapHeight_get(metrics.get()), 700.0);
  EXPECT_EQ(CSharp_Font_XHeight_get(metrics.get()), 500.0);
  EXPECT_EQ(CSharp_Font_StemV_get(metrics.get()), 80.0);
  EXPECT_EQ(CSharp_Font_StemH_get(metrics.get()), 40.0);
  EXPECT_EQ(CSharp_Font_AvgWidth_get(metrics.get()), 450.0);
  EXPECT_EQ(CSharp_Font_MaxWidth_get(metrics.get()), 1000.0);
  EXPECT_EQ(CSharp_Font_MissingWidth_get(metrics.get()), 300.0);
  EXPECT_EQ(CSharp_Font_Embedded_get(metrics.get()), 0u);
}

// Follows document fonts and a content font from before their content fonts exist until after the
// document is gone. The order matters: some getters make the content font, and that decides what a
// font can still answer later.
TEST_F(FontTest, ContentFontsAndTheirDocument) {
  const std::string path = dir_.File("kinds.pdf");
  fontfiles::WriteAllKinds(path);
  Open(path);
  Font fromDoc = DocFont("F3");
  // Answers 0 for a font just made from a document and 1 once its content font exists, so it tells
  // of the content font and not of where the font came from.
  EXPECT_EQ(CSharp_Font_IsFromDoc(fromDoc.get()), 0u);
  // Copied before the content font is made. That the copy has one afterwards shows shared state,
  // not a pointer taken over at copying.
  Font copy(new CFont(*fromDoc));
  EXPECT_FALSE(copy->HasPDEFont());
  EXPECT_EQ(CSharp_Font_Embedded_get(fromDoc.get()), 1u);  // makes the content font
  EXPECT_EQ(CSharp_Font_IsFromDoc(fromDoc.get()), 1u);
  EXPECT_TRUE(copy->HasPDEFont());  // copies share it

  Font content = ContentFont("F6");
  EXPECT_EQ(CSharp_Font_IsFromDoc(content.get()), 1u);
  EXPECT_EQ(Text(CSharp_Font_Type_get(content.get())), u"Type0");
  // Here the descendant's subtype is given, where the record of a document font answers the empty
  // text.
  EXPECT_EQ(Text(CSharp_Font_CidFontType_get(content.get())), u"CIDFontType2");
  EXPECT_EQ(Text(CSharp_Font_Encoding_get(content.get())), u"Identity-H");
  CSharp_Font_PDFDict_get(content.get());
  host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict);

  // This font must stay without a content font until the document is gone, so nothing that makes
  // one, such as the Embedded getter, may be called on it. Reading the metrics below does not make
  // one.
  Font unmade = DocFont("F1");
  // Helvetica's metrics file gives no ascender or descender: the stand-in
  // program's.
  EXPECT_GT(CSharp_Font_Ascent_get(unmade.get()), 600.0);
  EXPECT_LT(CSharp_Font_Descent_get(unmade.get()), -100.0);
  EXPECT_EQ(CSharp_Font_CapHeight_get(unmade.get()), 729.0);
  // The document goes while four fonts over it are still held: fromDoc and its copy, content, and
  // unmade.
  CSharp_Document_DisposeChildren(doc_.get());
  doc_.reset();
  // Without its content font a document font goes with its document; with
  // one it still answers, but its document font and dictionary are gone.
  CSharp_Font_Name_get(unmade.get());
  host::ExpectPending(Kind::Application, kInvalid);
  EXPECT_EQ(Text(CSharp_Font_Name_get(fromDoc.get())), u"DejaVuSans");
  EXPECT_EQ(CSharp_Font_Descent_get(fromDoc.get()), -236.0);
  // The same font that just answered its name fails here: the result is 0 and an error is left
  // pending for the host.
  EXPECT_EQ(CSharp_Font_PDFDict_get(fromDoc.get()), 0);
  host::ExpectPending(Kind::Application, kInvalid);
  EXPECT_EQ(Text(CSharp_Font_Type_get(content.get())), u"Type0");

  // A font holds one reference on its content font, and gives it back.
  const kestrel::PDEFont held = content->GetPDEFont();
  EXPECT_EQ(kestrel::test::ContentObjectReferences(held), 1);
  content.reset();
  EXPECT_EQ(kestrel::test::ContentObjectReferences(held), 0);

  // A content object that is no font is refused, and keeps its count.
  const auto encoding = reinterpret_cast<kestrel::PDEObject>(
      binding::PDFEditWrite::EncodingFromName(binding::Core::AtomFromString("WinAnsiEncoding")));
  bool refused = false;
  try {
    // The frame is in scope while the constructor runs, and the engine's refusal arrives as a
    // KestrelLibraryError that the catch below can take.
    kestrel::EngineExceptionFrame frame;
    CFont wrong(reinterpret_cast<kestrel::PDEFont>(encoding));
  } catch (const kestrel::framework::KestrelLibraryError&) {
    refused = true;
  }
  EXPECT_TRUE(refused);
  // The refused constructor neither kept a reference nor gave one back, so the one from
  // EncodingFromName is still there for the test to release.
  EXPECT_EQ(kestrel::test::ContentObjectReferences(encoding), 1);
  binding::PDFEditRead::ReleaseObject(encoding);
}

TEST_F(FontTest, EncodingInfo) {
  const std::string path = dir_.File("kinds.pdf");
  fontfiles::WriteAllKinds(path);
  Open(path);
  Font winAnsi = DocFont("F1");
  CSharp_Font_EncodingInfo_get(winAnsi.get());
  auto* info = host::Expect<kestrel::CEncodingInfo>(FactoryClass::EncodingInfo);
  winAnsi.reset();  // the record outlives its font
  EXPECT_EQ(Text(CSharp_EncodingInfo_EncodingName_get(info)), u"WinAnsiEncoding");
  const std::vector<std::u16string>& names = *CSharp_EncodingInfo_CharNames_get(info);
  // The list is indexed by character code and always full length; a code without a glyph name
  // holds the empty text, as 129 does.
  ASSERT_EQ(names.size(), 256u);
  EXPECT_EQ(names[65], u"A");
  EXPECT_EQ(names[129], u"");
  EXPECT_EQ(names[0x80], u"Euro");

  Font differences = DocFont("F2");
  const std::vector<std::u16string> overridden = CharNames(differences.get());
  // Codes 65 and 66 differ from the base encoding, which has A and B there. Code 67 is C in the
  // base as well, so C appears twice.
  EXPECT_EQ(overridden[65], u"B");
  EXPECT_EQ(overridden[66], u"C");
  EXPECT_EQ(overridden[67], u"C");
  EXPECT_EQ(overridden[0x80], u"Euro");  // the base encoding's
  EXPECT_EQ(Text(CSharp_Font_Encoding_get(differences.get())), u"WinAnsiEncoding");

  Font type3 = DocFont("F7");
  const std::vector<std::u16string> few = CharNames(type3.get());
  // A Type 3 font that names only a few glyphs still gets all 256 entries.
  ASSERT_EQ(few.size(), 256u);
  EXPECT_EQ(few[97], u"square");
  EXPECT_EQ(few[99], u"");
}

TEST_F(FontTest, EmptyNullAndVectors) {
  CSharp_Font_Name_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CFont *");
  CSharp_EncodingInfo_EncodingName_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CEncodingInfo *");

  // Resizing makes an element with no font behind it. It is not null, so its getters fail with the
  // message of a lost document and not with the null argument error above.
  FontVectorNative* vector = CSharp_new_FontVector__SWIG_0();
  CSharp_FontVector_resize(vector, 1);
  CFont* empty = CSharp_FontVector_getitem(vector, 0);
  CSharp_Font_Ascent_get(empty);
  host::ExpectPending(Kind::Application, kInvalid);
  CSharp_delete_Font(empty);

  const std::string path = dir_.File("kinds.pdf");
  fontfiles::WriteAllKinds(path);
  Open(path);
  Font font = DocFont("F3");
  CSharp_FontVector_setitem(vector, 0, font.get());
  // Each getitem hands out an object the caller deletes, apart from the element in the vector.
  Font item(CSharp_FontVector_getitem(vector, 0));
  EXPECT_EQ(Text(CSharp_Font_Name_get(item.get())), u"DejaVuSans");
  item.reset();  // the element stays
  Font again(CSharp_FontVector_getitem(vector, 0));
  EXPECT_EQ(Text(CSharp_Font_Type_get(again.get())), u"TrueType");
  CSharp_delete_FontVector(vector);
}

// ---- Files of other makers, against pdffonts ----

struct PdfFontsRow {
  std::string name, type, encoding;
  bool embedded = false;
};

// pdffonts' rows by object number.
std::map<int, PdfFontsRow> PdfFonts(const std::string& path) {
  // The type can be several words, so the columns after it are counted from the right end. For
  // "Name CID TrueType Identity-H yes yes yes 12 0", nine words, the type is words 1 and 2, the
  // encoding is word 3, embedded is word 4 and the key is word 7, the object number 12.
  std::map<int, PdfFontsRow> rows;
  std::istringstream lines(fonttest::Run("pdffonts '" + path + "'"));
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    // The first two lines are the column titles and the dashes under them.
    if (++n <= 2) continue;
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() < 7) continue;
    PdfFontsRow row;
    // A nameless font is "[none]" to pdffonts and the empty text to the engine.
    row.name = w[0] == "[none]" ? "" : w[0];
    for (std::size_t i = 1; i + 6 < w.size(); ++i) row.type += (row.type.empty() ? "" : " ") + w[i];
    row.encoding = w[w.size() - 6];
    row.embedded = w[w.size() - 5] == "yes";
    rows[std::stoi(w[w.size() - 2])] = row;
  }
  return rows;
}

// The font subtype a pdffonts type stands for.
std::u16string SubtypeOf(const std::string& type) {
  // pdffonts describes the descendant of a composite font, while the engine names the outer font,
  // so every CID type is a Type0. Prefixes are compared because the types have variants: "Type 1C"
  // is a Type1 too.
  if (type.rfind("CID", 0) == 0) return u"Type0";
  if (type.rfind("Type 1", 0) == 0) return u"Type1";
  if (type.rfind("TrueType", 0) == 0) return u"TrueType";
  if (type == "Type 3") return u"Type3";
  // Equals no subtype the engine gives, so the comparison fails and shows the type that was not
  // known.
  return u"?" + kestrel::framework::UTF8ToUTF16(type);
}

class MadeFilesTest : public FontTest {
 protected:
  // Every font of page 1 agrees with pdffonts; answers how many there were.
  int CheckAgainstPdfFonts(const std::string& path) {
    // When pdffonts gives no output the map is empty, and each font of the page is then reported
    // as a failure below.
    const std::map<int, PdfFontsRow> rows = PdfFonts(path);
    Open(path);
    const std::unique_ptr<kestrel::CPDFDict> page(doc_->GetPage(0).GetPDFDict());
    const kestrel::CosObj fonts =
        binding::Cos::DictGetByText(binding::Cos::DictGetByText(page->GetCosObj(), "Resources"), "Font");
    int count = 0;
    // Collects the resource names first and looks the fonts up afterwards. Visit appends to
    // names_, which is never cleared, so this runs once in a test.
    binding::Cos::ObjEnum(fonts, &Visit, &names_);
    for (const std::string& name : names_) {
      const kestrel::CosObj dict = fonttest::FontDict(doc_.get(), 0, name);
      // The object number joins the two sides, as pdffonts does not print resource names.
      const auto row = rows.find(binding::Cos::ObjGetNumber(dict));
      if (row == rows.end()) {
        // A font without a row is not counted either, so the caller's expected total fails as
        // well.
        ADD_FAILURE() << "pdffonts lists no font " << name;
        continue;
      }
      Font font = DocFont(name);
      EXPECT_EQ(Text(CSharp_Font_Name_get(font.get())), kestrel::framework::UTF8ToUTF16(row->second.name)) << name;
      EXPECT_EQ(Text(CSharp_Font_Type_get(font.get())), SubtypeOf(row->second.type)) << name;
      EXPECT_EQ(CSharp_Font_Embedded_get(font.get()) != 0, row->second.embedded) << name << " " << row->second.type;
      ++count;
    }
    return count;
  }
  // Static, so that it can be passed as a plain callback; the list arrives through data. Returning
  // 1 lets the enumeration go on.
  static kestrel::ASBool Visit(kestrel::CosObj key, kestrel::CosObj, void* data) {
    static_cast<std::vector<std::string>*>(data)->push_back(binding::Core::AtomGetString(binding::Cos::NameAtom(key)));
    return 1;
  }
  std::vector<std::string> names_;
};

TEST_F(MadeFilesTest, QpdfMadeFontsAgreeWithPdfFonts) {
  const std::string path = dir_.File("kinds.pdf");
  fontfiles::WriteAllKinds(path);
  // The exact count keeps the test from passing when the enumeration finds no fonts.
  EXPECT_EQ(CheckAgainstPdfFonts(path), 10);
}

// A user font's glyph: a box.
cairo_status_t DrawBox(cairo_scaled_font_t*, unsigned long, cairo_t* cr, cairo_text_extents_t* extents) {
  // Units are those of a font of size 1: at the size 20 used below, the advance of 0.8 is 16
  // units. The glyph index is ignored, so every letter draws the same box.
  cairo_rectangle(cr, 0.1, 0, 0.6, 0.7);
  cairo_fill(cr);
  extents->x_advance = 0.8;
  return CAIRO_STATUS_SUCCESS;
}

TEST_F(MadeFilesTest, CairoMadeFontsAgreeWithPdfFonts) {
  const std::string path = dir_.File("cairo.pdf");
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face trueType, cff;
  ASSERT_EQ(FT_New_Face(library, fontfiles::kTrueType.c_str(), 0, &trueType), 0);
  ASSERT_EQ(FT_New_Face(library, fontfiles::kOpenTypeCFF.c_str(), 0, &cff), 0);
  {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 300, 300);
    cairo_t* cr = cairo_create(surface);
    // One face for each kind of font: TrueType, CFF and a user font. Each shows the same word on
    // its own line, at y 40, 80 and 120.
    cairo_font_face_t* faces[] = {cairo_ft_font_face_create_for_ft_face(trueType, 0),
                                  cairo_ft_font_face_create_for_ft_face(cff, 0), cairo_user_font_face_create()};
    cairo_user_font_face_set_render_glyph_func(faces[2], &DrawBox);
    double y = 40;
    for (cairo_font_face_t* face : faces) {
      cairo_set_font_face(cr, face);
      cairo_set_font_size(cr, 20);
      cairo_move_to(cr, 20, y);
      cairo_show_text(cr, "Fonts");
      y += 40;
    }
    // The context holds a reference on the surface, so both must go before the PDF is finished and
    // can be read.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    for (cairo_font_face_t* face : faces) cairo_font_face_destroy(face);
  }
  // The cairo faces only borrow these FreeType faces, so they are destroyed first; the library
  // goes last.
  FT_Done_Face(trueType);
  FT_Done_Face(cff);
  FT_Done_FreeType(library);
  // Also opens the file into doc_, which PageTexts needs next.
  EXPECT_EQ(CheckAgainstPdfFonts(path), 3);
  // Cairo's subsets (and its user font's) decode to the text shown.
  fonttest::PageTexts texts(doc_.get(), path);
  // The three lines run together because only shown strings are collected, and moves between them
  // add nothing.
  EXPECT_EQ(texts.Text(0), u"FontsFontsFonts");
}

}  // namespace
