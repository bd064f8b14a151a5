// Damaged fonts read with a fallback or an error, never a crash; fonts of
// different documents read on eight threads at once.
#include <gtest/gtest.h>

#include <thread>

#include "engine/include/KestrelErrors.h"
#include "model/binding/EngineTables.h"
#include "model/fonts/FontExports.h"
#include "model/interop/LibraryExports.h"
#include "tests/content/ContentSupport.h"
#include "tests/fonts/FontFiles.h"
#include "tests/fonts/FontSupport.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"

namespace {

namespace binding = kestrel::binding;

// A CMap of a single codespace and one range from code first to last.
std::string RangeCMap(const std::string& first, const std::string& last) {
  // The hex digits of first and last fix the code length as well as the range: 0000 gives two-byte
  // codes, 000000 three-byte ones. The cidrange maps first to CID 1, so with 0000 the code 0041
  // becomes CID 66.
  return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n1 begincodespacerange <" + first + "> <" +
         last + "> endcodespacerange\n1 begincidrange <" + first + "> <" + last +
         "> 1 endcidrange\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
}

// Each font added here goes under a resource name that DamagedFontsFallBack looks up, so a name
// changed here must change in its table too. The string given with each font is the text shown
// with it.
void WriteDamaged(const std::string& path) {
  fontfiles::Builder b;
  const std::string ttf = fontfiles::ReadFile(fontfiles::kTrueType);
  {
    // A program cut in half: no program, the font's own widths still.
    QPDFObjectHandle descriptor = b.Indirect("<< /Type /FontDescriptor /FontName /Cut /Flags 32 /MissingWidth 333 >>");
    // The table directory sits at the front of a TrueType file, so half the bytes can still list
    // tables that lie past the cut.
    descriptor.replaceKey("/FontFile2", b.Stream(ttf.substr(0, ttf.size() / 2)));
    QPDFObjectHandle font = QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /TrueType /BaseFont /Cut /FirstChar 65 /Widths [ 700 ] /Encoding /WinAnsiEncoding >>");
    font.replaceKey("/FontDescriptor", descriptor);
    b.AddFont("Truncated", font, "(AB)");
  }
  {
    QPDFObjectHandle descriptor = b.Indirect("<< /Type /FontDescriptor /FontName /Junk /Flags 32 >>");
    // /Widths is the number 12 where an array belongs and the descriptor has no /MissingWidth, so
    // the expected width is 0.
    descriptor.replaceKey("/FontFile3", b.Stream("not a font at all", "<< /Subtype /Type1C >>"));
    QPDFObjectHandle font = QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Junk /Widths 12 >>");
    font.replaceKey("/FontDescriptor", descriptor);
    b.AddFont("JunkProgram", font, "(A)");
  }
  // Code 32 takes 250, code 33 meets a string in place of a number, and code 34 is past the end of
  // the array; the last two take /MissingWidth.
  b.AddFont("ShortWidths",
            QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar 32 /Widths [ 250 (x) ] "
                                    "/FontDescriptor << /Flags 32 /MissingWidth 111 >> >>"),
            "( !\")");
  // Code 65 lies below /FirstChar 300, and both bounds are outside what a one-byte code can reach.
  b.AddFont("FarFirstChar",
            QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar 300 /LastChar 2000000000 "
                                    "/Widths [ 1 2 3 ] /FontDescriptor << /Flags 32 /MissingWidth 222 >> >>"),
            "(A)");
  // These sit at the ends of the signed 64-bit range, where plain arithmetic overflows: 65 minus
  // the low value does not fit, nor does the high value plus 1 for the second width.
  for (const char* first : {"9223372036854775807", "-9223372036854775807"}) {
    b.AddFont(first[0] == '-' ? "LowFirstChar" : "HighFirstChar",
              QPDFObjectHandle::parse(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar ") + first +
                                      " /Widths [ 1 2 ] /FontDescriptor << /Flags 32 /MissingWidth 222 >> >>"),
              "(A)");
  }
  // Builds a composite font around one descendant. /DW 900 shows in a result whenever /W gives no
  // usable width for a CID.
  auto type0 = [&](QPDFObjectHandle encoding, const std::string& w) {
    QPDFObjectHandle cid = b.Indirect("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /DW 900 /W " + w + " >>");
    QPDFObjectHandle font = QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type0 /BaseFont /X >>");
    font.replaceKey("/Encoding", encoding);
    font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({cid}));
    return font;
  };
  // A range whose width is missing at the end of /W.
  b.AddFont("CutRange", type0(QPDFObjectHandle::newName("/Identity-H"), "[ 3 [ 400 ] 1 5 ]"), "<0001>");
  // The range ends at the largest unsigned 32-bit value, which an inclusive loop with a 32-bit
  // counter would never get past. The list after it offers a string as the width of CID 1.
  b.AddFont("HugeRange", type0(b.Stream(RangeCMap("000000", "FFFFFF")), "[ 0 4294967295 5 1 [ (x) ] ]"), "<000041>");
  {
    // Each CMap names the other as its base, so following /UseCMap without a stop would never end.
    // Both streams must exist before either can refer to the other.
    QPDFObjectHandle one = b.Stream(RangeCMap("0000", "00FF"));
    QPDFObjectHandle two = b.Stream(RangeCMap("0100", "01FF"));
    one.getDict().replaceKey("/UseCMap", two);
    two.getDict().replaceKey("/UseCMap", one);
    b.AddFont("UseCMapLoop", type0(one, "[ ]"), "<0041>");
  }
  {
    // A ToUnicode entry naming a glyph no list knows tells nothing.
    QPDFObjectHandle font = QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
    // Code 41 gets the unknown name and falls back to WinAnsi A, while 42 is mapped to C, so the
    // bytes AB read as AC.
    font.replaceKey("/ToUnicode", b.Stream("1 begincodespacerange <00> <FF> endcodespacerange\n"
                                            "2 beginbfchar <41> /no.such.glyph <42> /C endbfchar\n"));
    b.AddFont("UnknownGlyphName", font, "(AB)");
  }
  b.Write(path);
}

class FontDamageTest : public kestrel::test::LibraryTest {
 protected:
  // Googletest builds a new fixture object for each test, so the tests do not share this
  // directory.
  testpdf::TempDir dir_;
};

TEST_F(FontDamageTest, DamagedFontsFallBack) {
  const std::string path = dir_.File("damaged.pdf");
  WriteDamaged(path);
  contenttest::Document doc = contenttest::Open(path);
  ASSERT_NE(doc, nullptr);
  struct Case {
    const char* font;
    std::string bytes;
    std::vector<float> widths;
  };
  // Strings holding zero bytes are given an explicit length; without it they would end at the
  // first zero.
  const Case cases[] = {
      {"Truncated", "AB", {700, 333}},
      {"JunkProgram", "A", {0}},
      {"ShortWidths", " !\"", {250, 111, 111}},  // a width that is no number, and codes past the array
      {"FarFirstChar", "A", {222}},
      {"HighFirstChar", "A", {222}},
      {"LowFirstChar", "A", {222}},
      {"CutRange", std::string("\x00\x01\x00\x03", 4), {900, 400}},
      // The CMap is refused and read as Identity-H (a code and the byte
      // left over); the /W range past the last CID ends there.
      {"HugeRange", std::string("\x00\x00\x41", 3), {5, 5}},
      {"UseCMapLoop", std::string("\x00\x41", 2), {900}},
  };
  for (const Case& c : cases) {
    const kestrel::PDEFont font = fonttest::ContentFont(doc.get(), c.font);
    const auto glyphs = fonttest::Decode(font, c.bytes);
    // The sizes must agree before the loop below uses a glyph's index in c.widths.
    ASSERT_EQ(glyphs.size(), c.widths.size()) << c.font;
    for (std::size_t i = 0; i < glyphs.size(); ++i) EXPECT_EQ(glyphs[i].width, c.widths[i]) << c.font << " " << i;
    // A program that cannot be read counts as none, so Truncated and JunkProgram answer like the
    // fonts that never had one.
    EXPECT_EQ(binding::PDFEditRead::FontIsEmbedded(font), 0) << c.font;
    kestrel::PDEFontAttrs attrs;
    binding::PDFEditRead::FontGetAttrs(font, &attrs, static_cast<kestrel::ASInt32>(sizeof attrs));
    // The reported range must be ordered and fit one byte even where the file says 300 to
    // 2000000000.
    EXPECT_TRUE(attrs.firstChar >= 0 && attrs.firstChar <= attrs.lastChar && attrs.lastChar <= 255) << c.font;
    binding::PDFEditRead::ReleaseObject(font);
  }
  // A code the ToUnicode maps to no character reads through the encoding.
  {
    const kestrel::PDEFont font = fonttest::ContentFont(doc.get(), "UnknownGlyphName");
    EXPECT_EQ(fonttest::UnicodeOf(fonttest::Decode(font, "AB")), u"AC");
    binding::PDFEditRead::ReleaseObject(font);
  }
  // The fonts answer through the exports too.
  kestrel::CFont* truncated = fonttest::DocumentFont(doc.get(), "Truncated");
  EXPECT_EQ(CSharp_Font_Embedded_get(truncated), 0u);
  EXPECT_EQ(host::TakeBstr(CSharp_Font_Name_get(truncated)), u"Cut");
  CSharp_delete_Font(truncated);

  // What is no font dictionary is an engine error.
  const std::unique_ptr<kestrel::CPDFDict> page(doc->GetPage(0).GetPDFDict());
  // A page dictionary is a valid object of the wrong kind, so the call has to look at what it was
  // given.
  const kestrel::CosObj notAFont = page->GetCosObj();
  // Stays 0 if nothing is thrown, so a call that wrongly succeeds is told apart from one that
  // reports the error.
  kestrel::ASErrorCode code = 0;
  try {
    kestrel::EngineExceptionFrame frame;
    binding::PDModel::FontFromCosObj(notAFont);
  } catch (const kestrel::framework::KestrelLibraryError& e) {
    code = e.errorCode;
  }
  EXPECT_EQ(code, kestrel::kErrBadFont);
}

// Two threads take and give back the content font of one dictionary, so
// that its last release often races the other's acquire.
TEST_F(FontDamageTest, ContentFontTakenWhileItsLastReleaseRuns) {
  const std::string path = dir_.File("kinds.pdf");
  fontfiles::WriteAllKinds(path);
  contenttest::Document doc = contenttest::Open(path);
  ASSERT_NE(doc, nullptr);
  const kestrel::CosObj dict = fonttest::FontDict(doc.get(), 0, "F1");
  // Sized before the threads start, and each thread writes only its own element, so no lock is
  // needed.
  std::vector<std::string> notes(2);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    // The index is captured by value because the loop changes t while the thread runs; the rest is
    // shared by reference and outlives the joins.
    threads.emplace_back([&, t] {
      CSharp_new_Library__SWIG_0();
      void* library = host::KeepNext();
      // A thread stops at its first error, which keeps that error code in its note.
      for (int round = 0; round < 20000 && notes[t].empty(); ++round) {
        try {
          kestrel::EngineExceptionFrame frame;
          const kestrel::PDEFont font = binding::PDFEditWrite::FontFromCosObj(&dict);
          binding::PDFEditRead::ReleaseObject(font);
        } catch (const kestrel::framework::KestrelLibraryError& e) {
          // An exception leaving a thread function would end the whole process, so it becomes text
          // that the main thread checks.
          notes[t] = "error " + std::to_string(e.errorCode);
        }
      }
      host::ReleaseProxies();
      (void)library;
    });
  }
  // The notes may be read only after the joins, which also keep doc and dict alive while the
  // threads use them.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(notes[0], "");
  EXPECT_EQ(notes[1], "");
}

TEST(FontThreads, EightThreadsReadFontsOfTheirOwnDocuments) {
  host::Install();
  testpdf::TempDir dir;
  constexpr int kThreads = 8;
  std::vector<std::string> files;
  for (int t = 0; t < kThreads; ++t) {
    files.push_back(dir.File("kinds" + std::to_string(t) + ".pdf"));
    // All files are written before any thread starts, by the same function, which is why their
    // texts can be compared later.
    fontfiles::WriteAllKinds(files.back());
  }
  std::vector<std::u16string> texts(kThreads);
  std::vector<std::string> notes(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      CSharp_new_Library__SWIG_0();
      void* library = host::KeepNext();
      for (int round = 0; round < 5; ++round) {
        // The document is opened again in each round and closed at its end, so opening and closing
        // overlap between threads as well as reading.
        contenttest::Document doc = contenttest::Open(files[t]);
        if (doc == nullptr) {
          notes[t] = "open failed";
          // Leaves only the loop, so the proxies are still released below.
          break;
        }
        {
          // The inner scope ends the page texts before the font is fetched and before the document
          // closes.
          fonttest::PageTexts pages(doc.get(), files[t]);
          texts[t] = pages.Text(0);
        }
        kestrel::CFont* font = fonttest::DocumentFont(doc.get(), "F6");
        if (CSharp_Font_Embedded_get(font) != 1) notes[t] = "not embedded";
        CSharp_delete_Font(font);
      }
      // Appended, so that an earlier note is not lost.
      if (!host::NoPending()) notes[t] += " exceptions";
      host::ReleaseProxies();
      (void)library;
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(notes[t], "") << t;
    EXPECT_EQ(texts[t], texts[0]) << t;
  }
  // Without this, eight empty texts would pass as equal.
  EXPECT_FALSE(texts[0].empty());
}

}  // namespace
