// The input becomes the content of a page and of a form it draws (split at
// a line "~~"), over a simple font, a Type0 font with a ToUnicode map and
// an annotation whose appearance is the form. The target finds the page's
// words through the exports, reads everything each word holds (text,
// quads, character quads, attributes, region end, styles with their
// texts), then enumerates them: either must give words or an error, and
// nothing may be held once the words are gone.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/testing/KestrelWordTestHooks.h"
#include "model/interop/GeometryExports.h"
#include "tests/fonts/WordSupport.h"
#include "tests/fuzz/FuzzHost.h"
#include "tests/host/Delegates.h"
#include "tests/support/TestPdfs.h"

namespace {

namespace fuzz = kestrel::fuzz;

// The newlines are part of the separator, so it has to be a whole line with text or an empty line
// before it. sizeof counts the closing zero too, hence the "- 1" where the four characters are
// skipped.
constexpr char kSplit[] = "\n~~\n";

// References rely on list order: the eighth entry is the form, named as 8 0 R, so an entry put in
// between shifts all later numbers. The form shares the page's resources, which name the form
// itself, so its content may draw itself. Under the ToUnicode range code 0001 maps to U+05D0 and
// 0002 to U+05D1, which brings right-to-left letters into play.
std::string MakeDocument(const std::string& page, const std::string& form) {
  const auto stream = [](const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  return testpdf::Assemble(
      {"<< /Type /Catalog /Pages 2 0 R >>",
       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Resources 5 0 R /Annots [10 0 R] >>",
       stream("", page),
       "<< /Font << /F1 6 0 R /F2 7 0 R >> /XObject << /Fm0 8 0 R >> >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
       "<< /Type /Font /Subtype /Type0 /BaseFont /J /Encoding /Identity-H /DescendantFonts [<< /Type /Font"
       " /Subtype /CIDFontType2 /BaseFont /J /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
       " >>] /ToUnicode 9 0 R >>",
       stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Matrix [1 0 0 1 10 10] /Resources 5 0 R", form),
       stream("", "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfrange <0001> <00FF> <05D0> endbfrange"),
       "<< /Type /Annot /Subtype /FreeText /Rect [0 0 100 100] /AP << /N 8 0 R >> >>"},
      " /Size {size} /Root 1 0 R");
}

// Leaves the word to the caller, but gives back each string, vector and style it obtains from it.
// Errors are not looked at between the calls.
void ReadWord(kestrel::CWord* word) {
  host::TakeBstr(CSharp_Word_Text_get(word));
  CSharp_delete_QuadVector(CSharp_Word_Quads_get(word));
  CSharp_delete_QuadVector(CSharp_Word_CharQuads_get(word));
  CSharp_Word_Attributes_get(word);
  CSharp_Word_IsLastWordInRegion_get(word);
  StyleTransitionVectorNative* styles = CSharp_Word_StyleTransitions_get(word);
  if (styles == nullptr) return;
  const int n = CSharp_StyleTransitionVector_size(styles);
  // Four styles bound the time spent on one word; the vector is still deleted whole afterwards.
  for (int i = 0; i < n && i < 4; ++i) {
    kestrel::CStyleTransition* style = CSharp_StyleTransitionVector_getitem(styles, i);
    host::TakeBstr(CSharp_StyleTransition_ToString(style));
    CSharp_delete_StyleTransition(style);
  }
  CSharp_delete_StyleTransitionVector(styles);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::StartLibrary();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find(kSplit);
  const std::string page = split == std::string::npos ? input : input.substr(0, split);
  // For "A\n~~\nB" the split is at 1, so the page is "A" and the form starts at 1 + 4 = 5 with
  // "B". A second separator stays in the form.
  const std::string form = split == std::string::npos ? "BT /F1 9 Tf (form) Tj ET" : input.substr(split + sizeof kSplit - 1);
  {
    fuzz::OpenedDocument doc(MakeDocument(page, form));
    // The input fills stream data only, never a dictionary, so a failure to open is a fault here
    // and not an answer.
    if (doc.Get() == nullptr) fuzz::Fault("the made document did not open");
    // Declared after the document, so it is destroyed before it when the block ends.
    wordtest::Finder finder = wordtest::MakeFinder(doc.Get());
    if (finder == nullptr) fuzz::Fault("no finder");
    WordVectorNative* words = CSharp_WordFinder_GetWordList(finder.get(), 0);
    if (words != nullptr) {
      const int n = CSharp_WordVector_size(words);
      for (int i = 0; i < n && i < 2000; ++i) {
        kestrel::CWord* word = CSharp_WordVector_getitem(words, i);
        ReadWord(word);
        CSharp_delete_Word(word);
      }
      CSharp_delete_WordVector(words);
    }
    int calls = 0;
    // Deletes both objects it is handed on every call. The first 499 calls return 1 and the 500th
    // returns 0, which bounds the enumeration.
    host::Delegate<std::uint32_t(void*, void*, std::int32_t)> call([&](void* f, void* w, std::int32_t) {
      CSharp_delete_WordFinder(static_cast<kestrel::CWordFinder*>(f));
      CSharp_delete_Word(static_cast<kestrel::CWord*>(w));
      return ++calls < 500 ? 1u : 0u;
    });
    CSharp_new_WordProc();
    auto* proc = static_cast<kestrel::CWordProc*>(host::TakeProxy().object);
    CSharp_WordProc_director_connect(proc, call);
    CSharp_WordFinder_EnumWords(finder.get(), 0, proc);
    // The procedure goes while the delegate it is connected to still exists.
    CSharp_delete_WordProc(proc);
    host::TakePending();
  }
  // Taken again because leaving the block has just destroyed the finder and the document.
  host::TakePending();
  host::Proxies().clear();
  // These counts mean something only after the block has ended, since the finder lives until then.
  if (kestrel::test::LiveWordLists() != 0 || kestrel::test::LiveWordFinders() != 0) fuzz::Fault("words still held");
  return 0;
}
