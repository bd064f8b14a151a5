// The engine's font layer per font kind: codes, CIDs, glyphs, Unicode and
// widths of decoded strings, checked against FreeType's and the metrics
// files' own numbers; a page's decoded text against pdftotext's.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/testing/KestrelColorTestHooks.h"
#include "tests/content/ContentSupport.h"
#include "tests/fonts/FontFiles.h"
#include "tests/fonts/FontSupport.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"

namespace {

using kestrel::PDEFont;
using kestrel::PDEGlyphInfo;
namespace binding = kestrel::binding;

// The glyph and advance (1/1000 em) FreeType gives a character of a file.
struct FreeTypeGlyph {
  unsigned glyph = 0;
  float advance = 0;
};
FreeTypeGlyph FreeTypeOf(const std::string& file, unsigned long unicode) {
  FT_Library library;
  FT_Init_FreeType(&library);
  FT_Face face;
  FreeTypeGlyph result;
  if (FT_New_Face(library, file.c_str(), 0, &face) == 0) {
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    result.glyph = FT_Get_Char_Index(face, unicode);
    FT_Load_Glyph(face, result.glyph, FT_LOAD_NO_SCALE);
    result.advance = static_cast<float>(face->glyph->advance.x) * 1000.0f / static_cast<float>(face->units_per_EM);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return result;
}

class FontEngineTest : public kestrel::test::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    fontfiles::WriteAllKinds(path_);
    doc_ = contenttest::Open(path_);
    ASSERT_NE(doc_, nullptr);
  }
  void TearDown() override {
    for (PDEFont font : held_) binding::PDFEditRead::ReleaseObject(font);
    doc_.reset();
    LibraryTest::TearDown();
  }
  std::vector<PDEGlyphInfo> Decode(const std::string& font, const std::string& bytes) {
    const PDEFont made = fonttest::ContentFont(doc_.get(), font);
    held_.push_back(made);
    return fonttest::Decode(made, bytes);
  }

  testpdf::TempDir dir_;
  std::string path_ = dir_.File("kinds.pdf");
  contenttest::Document doc_;
  std::vector<PDEFont> held_;
};

TEST_F(FontEngineTest, SimpleFontsGiveCodesGlyphsWidthsAndUnicode) {
  // Helvetica without a program: the metrics file's widths, glyph names'
  // Unicode, no glyphs.
  auto helvetica = Decode("F1", "Hi\x80");
  ASSERT_EQ(helvetica.size(), 3u);
  EXPECT_EQ(helvetica[0].code, 'H');
  EXPECT_EQ(helvetica[0].byteLength, 1);
  EXPECT_EQ(helvetica[0].width, 722);
  EXPECT_EQ(helvetica[1].width, 222);
  EXPECT_EQ(helvetica[0].glyph, 0u);
  EXPECT_EQ(fonttest::UnicodeOf(helvetica), u"Hi\u20AC");

  // Type 1 with /Differences: 65 is B, 66 C, 67 stays C; /Widths rule.
  auto type1 = Decode("F2", "ABC~\x7f");
  EXPECT_EQ(fonttest::UnicodeOf(type1), u"BCC~");
  EXPECT_EQ(type1[0].width, 500);
  EXPECT_EQ(type1[3].width, 500);
  EXPECT_EQ(type1[4].width, 250);  // past /LastChar: the descriptor's missing width
  EXPECT_NE(type1[0].glyph, 0u);
  EXPECT_EQ(type1[0].glyph, type1[1].glyph - 1);  // B and C follow each other in the program

  // TrueType through WinAnsi and the Unicode cmap: FreeType's glyphs and
  // advances (no /Widths: the program's).
  auto trueType = Decode("F3", "W\xe9");
  const FreeTypeGlyph w = FreeTypeOf(fontfiles::kTrueType, 'W');
  const FreeTypeGlyph eacute = FreeTypeOf(fontfiles::kTrueType, 0xE9);
  EXPECT_EQ(trueType[0].glyph, w.glyph);
  EXPECT_NEAR(trueType[0].width, w.advance, 0.01);
  EXPECT_EQ(trueType[1].glyph, eacute.glyph);
  EXPECT_EQ(fonttest::UnicodeOf(trueType), u"W\u00E9");

  // CFF, bare and in OpenType: the glyph of the name, FreeType's advance.
  const FreeTypeGlyph f = FreeTypeOf(fontfiles::kOpenTypeCFF, 'F');
  for (const char* font : {"F4", "F5"}) {
    auto cff = Decode(font, "F");
    ASSERT_EQ(cff.size(), 1u) << font;
    EXPECT_EQ(cff[0].glyph, f.glyph) << font;
    EXPECT_NEAR(cff[0].width, f.advance, 0.01) << font;
    EXPECT_EQ(fonttest::UnicodeOf(cff), u"F") << font;
  }

  // Symbolic TrueType: codes through the (3,0) cmap.
  auto symbolic = Decode("F8", "AC");
  EXPECT_EQ(symbolic[0].glyph, FreeTypeOf(fontfiles::kTrueType, 'A').glyph);
  EXPECT_EQ(symbolic[1].glyph, FreeTypeOf(fontfiles::kTrueType, 'C').glyph);
  EXPECT_EQ(symbolic[1].width, 698);

  // Type 3: widths through the FontMatrix (0.002: twice the numbers).
  auto type3 = Decode("F7", "abc");
  EXPECT_EQ(type3[0].width, 1000);
  EXPECT_EQ(type3[1].width, 500);
  EXPECT_EQ(type3[2].width, 0);  // past /LastChar: the missing width
  EXPECT_EQ(fonttest::UnicodeOf(type3), u"ab");  // names that tell nothing read as their codes
}

TEST_F(FontEngineTest, CompositeFontsGiveCodesCidsWidthsAndUnicode) {
  // Identity-H over TrueType: two-byte codes are CIDs are glyphs; /W and
  // /DW; ToUnicode with bfchar, both bfrange forms and a surrogate pair.
  auto identity = Decode("F6", std::string("\x00\x24\x00\x25\x00\x26\x00\x28\x00\x2a\x00\x30", 12));
  ASSERT_EQ(identity.size(), 6u);
  EXPECT_EQ(identity[0].code, 0x24u);
  EXPECT_EQ(identity[0].byteLength, 2);
  EXPECT_EQ(identity[0].cid, 0x24u);
  EXPECT_EQ(identity[0].glyph, 0x24u);
  EXPECT_EQ(identity[0].width, 684);
  EXPECT_EQ(identity[1].width, 686);
  EXPECT_EQ(identity[2].width, 600);  // between the /W entries: /DW
  EXPECT_EQ(identity[3].width, 700);
  EXPECT_EQ(identity[5].width, 600);  // past the last /W entry: /DW
  EXPECT_EQ(fonttest::UnicodeOf({identity[0]}), u"A");
  EXPECT_EQ(fonttest::UnicodeOf({identity[1]}), u"\U0001D400");
  EXPECT_EQ(fonttest::UnicodeOf({identity[2]}), u"C");
  EXPECT_EQ(fonttest::UnicodeOf({identity[3]}), u"E");
  EXPECT_EQ(fonttest::UnicodeOf({identity[4]}), u"X");

  // A predefined CMap of one- and two-byte codes, Unicode of the CID
  // collection.
  auto rksj = Decode("F9", "AB\x82\x9f\x83\x41");
  ASSERT_EQ(rksj.size(), 4u);
  EXPECT_EQ(rksj[0].byteLength, 1);
  EXPECT_EQ(rksj[2].byteLength, 2);
  EXPECT_EQ(rksj[2].code, 0x829Fu);
  EXPECT_EQ(rksj[0].cid, 264u);  // the half-width forms
  EXPECT_EQ(rksj[2].cid, 842u);
  EXPECT_EQ(rksj[0].width, 500);   // /W entries far apart read as near ones
  EXPECT_EQ(rksj[2].width, 1000);
  EXPECT_EQ(fonttest::UnicodeOf(rksj), u"AB\u3041\u30A2");

  // Identity-V: vertical advances from /W2 and /DW2.
  auto vertical = Decode("F10", std::string("\x03\x4b\x03\x4c", 4));
  ASSERT_EQ(vertical.size(), 2u);
  EXPECT_EQ(vertical[0].cid, 843u);
  EXPECT_EQ(vertical[0].width, -500);
  EXPECT_EQ(vertical[1].width, -1000);
}

TEST_F(FontEngineTest, OneContentFontPerDictionaryCounted) {
  const PDEFont first = fonttest::ContentFont(doc_.get(), "F3");
  const PDEFont second = fonttest::ContentFont(doc_.get(), "F3");
  EXPECT_EQ(first, second);
  EXPECT_EQ(kestrel::test::ContentObjectReferences(first), 2);
  binding::PDFEditRead::ReleaseObject(second);
  EXPECT_EQ(kestrel::test::ContentObjectReferences(first), 1);
  binding::PDFEditRead::ReleaseObject(first);
  EXPECT_EQ(kestrel::test::ContentObjectReferences(first), 0);
  // Made again once the last reference went.
  held_.push_back(fonttest::ContentFont(doc_.get(), "F3"));
  EXPECT_EQ(kestrel::test::ContentObjectReferences(held_.back()), 1);
}

TEST_F(FontEngineTest, PageTextEqualsPdftotext) {
  fonttest::PageTexts texts(doc_.get(), path_);
  const std::u16string ours = fonttest::Squeezed(texts.Text(0));
  const std::string theirs = fonttest::Run("pdftotext -raw -enc UTF-8 '" + path_ + "' -");
  EXPECT_EQ(kestrel::framework::UTF16ToUTF8(ours), kestrel::framework::UTF16ToUTF8(fonttest::Squeezed(kestrel::framework::UTF8ToUTF16(theirs))));
}

}  // namespace
