// Independent documents on separate threads: each thread with its own
// library opens, draws, searches, edits, optimizes and saves its own
// documents at the same time as the others, two
// threads copying pages between the same two documents in opposite
// directions never deadlock, and objects under the global root are used
// from any thread. Built also with ThreadSanitizer (build-tsan).
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFCryptoProvider.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/include/KestrelErrors.h"
#include "engine/include/KestrelFileSys.h"
#include "engine/include/KestrelStreamTypes.h"
#include "engine/testing/KestrelFileSysTestHooks.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EnginePathName.h"
#include "model/binding/EngineTables.h"
#include "model/binding/Geometry.h"
#include "model/binding/Library.h"
#include "model/documents/DocumentExports.h"
#include "model/documents/PageExports.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Global.h"
#include "model/framework/Strings.h"
#include "model/interop/GeometryExports.h"
#include "model/interop/LibraryExports.h"
#include "model/output/DrawParams.h"
#include "model/output/DrawingExports.h"
#include "model/output/PDFOptimizerExports.h"
#include "model/words/WordExports.h"
#include "tests/fonts/FontFiles.h"
#include "tests/host/Host.h"
#include "tests/support/LoweredBudget.h"
#include "tests/support/TestObjects.h"
#include "tests/support/TestPdfs.h"

namespace {

using kestrel::CDocument;
using kestrel::interop::FactoryClass;

std::u16string Wide(const std::string& text) { return kestrel::framework::UTF8ToUTF16(text); }

// What qpdf reads in a saved file: its page count, its title, and whether
// reading every object and stream gave a warning.
struct Found {
  int pages = -1;
  std::string title;
  bool clean = false;
};
Found Inspect(const std::string& file) {
  Found found;
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(file.c_str());
    found.pages = static_cast<int>(pdf.getAllPages().size());
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    QPDFObjectHandle title = info.isDictionary() ? info.getKey("/Title") : QPDFObjectHandle::newNull();
    if (title.isString()) found.title = title.getUTF8Value();
    for (auto& object : pdf.getAllObjects()) {
      if (object.isStream()) object.getStreamData(qpdf_dl_generalized);
    }
    found.clean = !pdf.anyWarnings();
  } catch (const std::exception&) {
    found.clean = false;
  }
  return found;
}

// Each thread keeps its own count of what went wrong; the main thread
// reports them, as gtest's assertions are not for worker threads' failures
// to stop on.
struct Failures {
  std::vector<std::string> notes;
  void Note(bool ok, const std::string& what) {
    if (!ok) notes.push_back(what);
  }
};

// The next object handed over, kept until ReleaseProxies; null when it is
// not one of cls.
template <class T>
T* Next(FactoryClass cls) {
  if (host::Proxies().empty() || host::Proxies().front().cls != cls) return nullptr;
  return static_cast<T*>(host::KeepNext());
}

// A file of `pages` pages, each with a blue square at its lower left corner
// and the two words "Thread word".
std::string MadeFile(int pages) {
  const std::string content = "0 0 1 rg 0 0 100 100 re f BT /F1 24 Tf 72 700 Td (Thread word) Tj ET";
  std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Font << /F1 4 0 R >> >>",
                                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                   "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                       "\nendstream"};
  std::string kids;
  for (int i = 0; i < pages; ++i) {
    kids += std::to_string(6 + i) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 3 0 R /Contents 5 0 R >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  return testpdf::Assemble(objects);
}

// Draws the document's first page small and finds the words of every page:
// the pages made with content (the first `withContent`) show their square
// and their two words, the others nothing.
void DrawAndSearch(CDocument* doc, int withContent, const std::string& tag, Failures& failures) {
  CSharp_Document_GetPage(doc, 0);
  auto* page = Next<kestrel::CPage>(FactoryClass::Page);
  failures.Note(page != nullptr, tag + ": first page");
  if (page == nullptr) return;
  kestrel::CDrawParams params;
  params.Matrix = kestrel::CMatrix(0.1, 0, 0, -0.1, 0, 80);
  params.DestRect = kestrel::CRect(0, 0, 62, 80);
  std::unique_ptr<std::vector<unsigned char>> drawn(CSharp_Page_DrawContents(page, &params));
  // Rows of 62 RGB pixels, padded to 188 bytes.
  failures.Note(drawn != nullptr && drawn->size() == 188u * 80u, tag + ": drawing");
  if (drawn != nullptr && drawn->size() == 188u * 80u) {
    const unsigned char* px = drawn->data() + 75 * 188 + 5 * 3;
    const bool blue = px[2] > 200 && px[0] < 60 && px[1] < 60;
    failures.Note(blue == (withContent > 0), tag + ": the square's pixel");
  }
  CSharp_new_WordFinder(doc, 0, nullptr);
  auto* finder = Next<kestrel::CWordFinder>(FactoryClass::WordFinder);
  failures.Note(finder != nullptr, tag + ": word finder");
  if (finder == nullptr) return;
  const int count = CSharp_Document_NumPages_get(doc);
  for (int i = 0; i < count; ++i) {
    WordVectorNative* words = CSharp_WordFinder_GetWordList(finder, i);
    const int n = words != nullptr ? CSharp_WordVector_size(words) : -1;
    failures.Note(n == (i < withContent ? 2 : 0), tag + ": words of page " + std::to_string(i) + ": " + std::to_string(n));
    if (n > 0) {
      kestrel::CWord* word = CSharp_WordVector_getitem(words, 0);
      failures.Note(host::TakeBstr(CSharp_Word_Text_get(word)) == u"Thread", tag + ": first word");
      CSharp_delete_Word(word);
    }
    if (words != nullptr) CSharp_delete_WordVector(words);
  }
  failures.Note(host::NoPending(), tag + ": drawing's and search's exceptions");
}

// A thread's own library, its documents and their pages, through the
// exports as .NET would use them; every file it saves is checked.
void EditRounds(const std::string& file, int thread, int rounds, int startPages, Failures& failures) {
  CSharp_new_Library__SWIG_0();
  // Held apart from the documents' objects, which each round releases.
  auto* library = static_cast<kestrel::CLibrary*>(host::TakeProxy().object);
  int pages = startPages;
  for (int round = 0; round < rounds; ++round) {
    const std::string tag = "t" + std::to_string(thread) + " r" + std::to_string(round);
    const host::Bstr path(Wide(file));
    CSharp_new_Document__SWIG_1(path);
    auto* doc = Next<CDocument>(FactoryClass::Document);
    failures.Note(doc != nullptr, tag + ": open");
    failures.Note(host::NoPending(), tag + ": open's exceptions");
    if (doc == nullptr) break;
    // The first page is deleted on even rounds: made pages go first, as
    // new pages go last.
    DrawAndSearch(doc, std::max(0, startPages - (round + 1) / 2), tag, failures);

    // Edit: a title, a page more, on even rounds the first page less, and
    // each page's rotation.
    const host::Bstr title(Wide("title " + tag));
    CSharp_Document_Title_set(doc, title);
    kestrel::CRect box(0, 0, 300 + thread, 400 + round);
    CSharp_Document_CreatePage(doc, pages - 1, &box);
    Next<kestrel::CPage>(FactoryClass::Page);
    ++pages;
    if (round % 2 == 0 && pages > 1) {
      CSharp_Document_DeletePages(doc, 0, 0);
      --pages;
    }
    // Walk every page: its number, rotation, boxes and dictionary.
    const int count = CSharp_Document_NumPages_get(doc);
    failures.Note(count == pages, tag + ": page count " + std::to_string(count));
    for (int i = 0; i < count; ++i) {
      CSharp_Document_GetPage(doc, i);
      auto* page = Next<kestrel::CPage>(FactoryClass::Page);
      if (page == nullptr) break;
      failures.Note(CSharp_Page_PageNumber_get(page) == i, tag + ": page number");
      CSharp_Page_Rotation_set(page, ((i + round) % 4) * 90);
      failures.Note(CSharp_Page_Rotation_get(page) == ((i + round) % 4) * 90, tag + ": rotation");
      CSharp_Page_MediaBox_get(page);
      CSharp_Page_CropBox_get(page);
      CSharp_Page_PDFDict_get(page);
      while (host::KeepNext() != nullptr) {
      }
    }
    // Odd threads optimize a copy first: its writer compresses at a level
    // of its own while the other threads save.
    if (thread % 2 == 1) {
      CSharp_new_PDFOptimizer();
      auto* optimizer = Next<kestrel::CPDFOptimizer>(FactoryClass::PDFOptimizer);
      failures.Note(optimizer != nullptr, tag + ": an optimizer");
      const std::string copy = file + ".optimized.pdf";
      if (optimizer != nullptr) CSharp_PDFOptimizer_Optimize__SWIG_1(optimizer, doc, host::Bstr(Wide(copy)));
      failures.Note(host::NoPending(), tag + ": optimize");
      const Found optimized = Inspect(copy);
      failures.Note(optimized.clean && optimized.pages == pages, tag + ": the optimized copy reads clean");
    }
    // Save: a full rewrite and an update in turn, over the file itself.
    const int flags = round % 2 == 0 ? 1 : 0;
    CSharp_Document_Save__SWIG_0(doc, flags, path);
    failures.Note(host::NoPending(), tag + ": save");
    CSharp_Document_Close(doc);
    host::ReleaseProxies();
    failures.Note(host::NoPending(), tag + ": calls");

    const Found found = Inspect(file);
    failures.Note(found.clean, tag + ": the saved file reads clean");
    failures.Note(found.pages == pages, tag + ": saved pages " + std::to_string(found.pages));
    failures.Note(found.title == "title " + tag, tag + ": saved title '" + found.title + "'");
  }
  host::ReleaseProxies();
  CSharp_delete_Library(library);
}

class Threads : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Install();
    kestrel::test::ResetHooks();
    // qpdf makes its crypto provider on first use, as a function-local
    // static; qpdf is not built with the thread sanitizer, which then misses
    // the guard of that static and reports the first saves on two threads
    // as a race. Made here, before any thread starts, it is plainly shared.
    QPDFCryptoProvider::getImpl();
  }
  void TearDown() override { EXPECT_TRUE(host::NoPending()); }

  testpdf::TempDir dir;
};

TEST_F(Threads, EightLibrariesDrawSearchEditWalkAndSaveTheirOwnDocumentsAtOnce) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 8;
  std::vector<std::string> files;
  for (int t = 0; t < kThreads; ++t) {
    files.push_back(dir.File("doc" + std::to_string(t) + ".pdf"));
    testpdf::Store(files.back(), MadeFile(3 + t));
  }
  std::vector<Failures> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] { EditRounds(files[t], t, kRounds, 3 + t, failures[t]); });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(failures[t].notes.empty()) << "thread " << t << ": " << failures[t].notes.size()
                                           << " failures, the first: " << failures[t].notes.front();
  }
  EXPECT_EQ(kestrel::test::LiveDocuments(), 0);
}

// Engine calls on documents of another thread (the engine's handles are
// process-wide, and a document is locked for each operation on it): the
// engine error of a call, or 0.
template <class Call>
kestrel::ASErrorCode ErrorOf(Call&& call) {
  try {
    kestrel::EngineExceptionFrame frame;
    call();
    return 0;
  } catch (const kestrel::framework::KestrelLibraryError& e) {
    return e.errorCode;
  }
}

TEST_F(Threads, CopyingPagesBothWaysBetweenTwoDocumentsAtOnceNeverDeadlocks) {
  kestrel::CLibrary library;
  const std::string a = dir.File("a.pdf");
  const std::string b = dir.File("b.pdf");
  testpdf::Write(a, testpdf::Layout::Pages(2));
  testpdf::Write(b, testpdf::Layout::Pages(3));
  CDocument docA(Wide(a));
  CDocument docB(Wide(b));
  const kestrel::PDDoc pdA = docA.GetPDDoc();
  const kestrel::PDDoc pdB = docB.GetPDDoc();

  constexpr int kRounds = 150;
  std::atomic<int> errors{0};
  auto copy = [&](kestrel::PDDoc into, kestrel::PDDoc from) {
    kestrel::CLibrary own;
    for (int i = 0; i < kRounds; ++i) {
      // The last page of one after the first of the other, then the same
      // page replaced in place, so both locks are taken each way.
      const kestrel::ASErrorCode code = ErrorOf([&] {
        namespace PDModel = kestrel::binding::PDModel;
        PDModel::InsertPages(into, 0, from, PDModel::GetNumPages(from) - 1, 1, 0, nullptr, nullptr, nullptr,
                             nullptr);
        PDModel::ReplacePages(into, 1, from, 0, 1, 0, nullptr, nullptr, nullptr, nullptr);
        kestrel::binding::Cos::ObjEqual(kestrel::binding::Cos::DocGetRoot(kestrel::binding::PDModel::GetCosDoc(into)),
                                       kestrel::binding::Cos::DocGetRoot(kestrel::binding::PDModel::GetCosDoc(from)));
      });
      if (code != 0) ++errors;
    }
  };
  std::thread one(copy, pdA, pdB);
  std::thread two(copy, pdB, pdA);
  one.join();
  two.join();
  EXPECT_EQ(errors.load(), 0);
  EXPECT_EQ(docA.GetNumPages(), 2 + kRounds);
  EXPECT_EQ(docB.GetNumPages(), 3 + kRounds);

  // Both documents still save whole.
  docA.Save(1, Wide(dir.File("a2.pdf")));
  docB.Save(1, Wide(dir.File("b2.pdf")));
  const Found foundA = Inspect(dir.File("a2.pdf"));
  const Found foundB = Inspect(dir.File("b2.pdf"));
  EXPECT_TRUE(foundA.clean);
  EXPECT_TRUE(foundB.clean);
  EXPECT_EQ(foundA.pages, 2 + kRounds);
  EXPECT_EQ(foundB.pages, 3 + kRounds);
}

TEST_F(Threads, ADocumentClosedOnOneThreadIsACleanErrorOnAnother) {
  kestrel::CLibrary library;
  const std::string file = dir.File("c.pdf");
  testpdf::Write(file, testpdf::Layout::Pages(40));
  namespace PDModel = kestrel::binding::PDModel;
  namespace Cos = kestrel::binding::Cos;
  constexpr int kRounds = 40;
  for (int round = 0; round < kRounds; ++round) {
    kestrel::PDDoc doc = nullptr;
    ASSERT_EQ(ErrorOf([&] { doc = PDModel::OpenDocument(kestrel::EnginePathName(Wide(file)).Get(), nullptr, nullptr, 1); }), 0);
    std::atomic<bool> started{false};
    std::atomic<int> unexpected{0};
    std::thread reader([&] {
      kestrel::CLibrary own;
      started = true;
      // Until the document is gone: every call either works or fails as a
      // dead handle does.
      for (;;) {
        const kestrel::ASErrorCode code = ErrorOf([&] {
          const kestrel::CosObj root = Cos::DocGetRoot(PDModel::GetCosDoc(doc));
          Cos::DictGetByText(root, "Pages");
          for (int i = 0; i < PDModel::GetNumPages(doc); ++i) PDModel::ReleasePage(PDModel::AcquirePage(doc, i));
        });
        if (code == kestrel::kErrBadParameter || code == kestrel::kErrCosInvalidObject) break;
        if (code != 0) {
          ++unexpected;
          break;
        }
      }
    });
    while (!started) std::this_thread::yield();
    ASSERT_EQ(ErrorOf([&] { PDModel::CloseDocument(doc); }), 0);
    reader.join();
    EXPECT_EQ(unexpected.load(), 0);
  }
  EXPECT_EQ(kestrel::test::LiveDocuments(), 0);
}

// Pages that each draw one form XObject, the same one on every page.
void WriteFormPages(const std::string& file, int count) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle form = QPDFObjectHandle::newStream(&pdf, "0 0 m 50 50 l S\n");
  form.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  form.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 100 100]"));
  QPDFPageDocumentHelper pages(pdf);
  for (int i = 0; i < count; ++i) {
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
    QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /XObject << >> >>");
    resources.getKey("/XObject").replaceKey("/Fm1", form);
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "q /Fm1 Do Q\n"));
    pages.addPage(page, false);
  }
  QPDFWriter writer(pdf, file.c_str());
  writer.write();
}

// A close hands the freeing of a document's qpdf objects to another thread
// only when nothing else can read them: here an element of the closed
// document, and a copy of it written into another document, are used on a
// second thread while the close runs (the sanitizer build checks that
// nothing races), so the closer frees it; closed with nothing of it held,
// the same file's document is freed later, and opening the file again
// meanwhile works.
TEST_F(Threads, ObjectsOfADocumentInUseWhileItClosesKeepItsFreeingOnTheCloser) {
  kestrel::CLibrary library;
  // A small file's documents go to the reaper too.
  const kestrel::test::LoweredBudget everyDocument("ReaperObjects", 0);
  const std::string file = dir.File("forms.pdf");
  constexpr int kPages = 30;
  WriteFormPages(file, kPages);
  namespace PDModel = kestrel::binding::PDModel;
  namespace PagePDEContent = kestrel::binding::PagePDEContent;
  namespace PDFEditRead = kestrel::binding::PDFEditRead;
  namespace PDFEditWrite = kestrel::binding::PDFEditWrite;
  const auto open = [&] {
    kestrel::PDDoc doc = nullptr;
    EXPECT_EQ(ErrorOf([&] { doc = PDModel::OpenDocument(kestrel::EnginePathName(Wide(file)).Get(), nullptr, nullptr, 1); }), 0);
    return doc;
  };
  const long freedBefore = kestrel::test::DocumentsFreedLater();

  // The target first: a write into it then takes the source's lock after
  // its own, in lock order.
  kestrel::PDDoc target = nullptr;
  ASSERT_EQ(ErrorOf([&] { target = PDModel::CreateDocument(); }), 0);
  kestrel::PDDoc source = open();
  ASSERT_NE(source, nullptr);
  kestrel::PDEElement form = nullptr;
  kestrel::PDPage targetPage = nullptr;
  kestrel::PDEContent targetContent = nullptr;
  ASSERT_EQ(ErrorOf([&] {
              const kestrel::PDPage page = PDModel::AcquirePage(source, 0);
              const kestrel::PDEContent content = PagePDEContent::AcquirePageContent(page, 0);
              form = PDFEditRead::ContentGetElement(content, 0);
              PDFEditRead::AcquireObject(form);  // kept past the close
              PagePDEContent::ReleasePageContent(page);
              PDModel::ReleasePage(page);
              targetPage = PDModel::CreatePage(target, -1, kestrel::FixedRect{0, 792 << 16, 612 << 16, 0});
              targetContent = PagePDEContent::AcquirePageContent(targetPage, 0);
              PDFEditWrite::ContentAddElement(targetContent, kestrel::kInsertAfterLast, form);
              PagePDEContent::UpdatePageContent(targetPage, 0);  // the form copied in
            }),
            0);

  std::atomic<bool> stop{false};
  std::atomic<int> unexpected{0};
  std::atomic<bool> started{false};
  std::thread user([&] {
    kestrel::CLibrary own;
    while (!stop) {
      const kestrel::ASErrorCode code = ErrorOf([&] {
        kestrel::FixedRect box{};
        PDFEditRead::ElementGetBBox(form, &box);
        const kestrel::PDEElement copy = PDFEditWrite::ElementCopy(form, 0);
        PDFEditRead::ReleaseObject(copy);
        PDFEditRead::ContentGetNumElements(targetContent);
        PagePDEContent::UpdatePageContent(targetPage, 0);
      });
      started = true;
      // Once the source is closed, what reads it may fail as a dead object.
      if (code != 0 && code != kestrel::kErrCosInvalidObject && code != kestrel::kErrBadParameter) ++unexpected;
    }
  });
  while (!started) std::this_thread::yield();
  EXPECT_EQ(ErrorOf([&] { PDModel::CloseDocument(source); }), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  stop = true;
  user.join();
  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_EQ(kestrel::test::DocumentsFreedLater(), freedBefore);  // freed by its closer

  // The copy in the other document stands on its own: its page reads back
  // with the form.
  EXPECT_EQ(ErrorOf([&] {
              PDFEditRead::ReleaseObject(form);
              PagePDEContent::ReleasePageContent(targetPage);
              const kestrel::PDEContent reread = PagePDEContent::AcquirePageContent(targetPage, 0);
              EXPECT_EQ(PDFEditRead::ContentGetNumElements(reread), 1);
              kestrel::FixedRect box{};
              PDFEditRead::ElementGetBBox(PDFEditRead::ContentGetElement(reread, 0), &box);
              EXPECT_EQ(box.right, 100 << 16);  // the form's box
              PagePDEContent::ReleasePageContent(targetPage);
              PDModel::ReleasePage(targetPage);
            }),
            0);
  EXPECT_EQ(ErrorOf([&] { PDModel::CloseDocument(target); }), 0);
  kestrel::test::WaitForFreedDocuments();

  // Nothing of it held: its freeing goes to the reaper, and the file opens
  // again at once.
  EXPECT_EQ(kestrel::test::LiveQpdfHolders(), 0);
  const long freedThen = kestrel::test::DocumentsFreedLater();
  const long expected = freedThen + 2;
  kestrel::PDDoc again = open();
  EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(PDModel::GetNumPages(again), kPages); }), 0);
  EXPECT_EQ(ErrorOf([&] { PDModel::CloseDocument(again); }), 0);
  kestrel::PDDoc third = open();
  EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(PDModel::GetNumPages(third), kPages); }), 0);
  EXPECT_EQ(ErrorOf([&] { PDModel::CloseDocument(third); }), 0);
  kestrel::test::WaitForFreedDocuments();
  EXPECT_EQ(kestrel::test::DocumentsFreedLater(), expected);

  // Documents freed later while another thread reads its own document of
  // the same file, more of them than the reaper takes at once.
  std::atomic<bool> done{false};
  std::thread reader([&] {
    kestrel::CLibrary own;
    kestrel::PDDoc mine = open();
    while (!done) {
      if (ErrorOf([&] { PDModel::ReleasePage(PDModel::AcquirePage(mine, PDModel::GetNumPages(mine) - 1)); }) != 0) {
        ++unexpected;
      }
    }
    if (ErrorOf([&] { PDModel::CloseDocument(mine); }) != 0) ++unexpected;
  });
  for (int i = 0; i < 8; ++i) {
    kestrel::PDDoc doc = open();
    EXPECT_EQ(ErrorOf([&] { PDModel::ReleasePage(PDModel::AcquirePage(doc, kPages - 1)); }), 0);
    EXPECT_EQ(ErrorOf([&] { PDModel::CloseDocument(doc); }), 0);
  }
  done = true;
  reader.join();
  EXPECT_EQ(unexpected.load(), 0);
  kestrel::test::WaitForFreedDocuments();
  EXPECT_EQ(kestrel::test::LiveDocuments(), 0);
}

// A handle of each kind is read on one thread while another closes it.
struct Closable {
  const char* kind;
  std::function<void*()> open;
  std::function<void(void*)> read;
  std::function<void(void*)> close;
};

kestrel::ASInt32 EndlessZeros(char* buffer, kestrel::ASInt32 count, void*) {
  std::fill(buffer, buffer + count, '\0');
  return count;
}

TEST_F(Threads, AFileOrStreamClosedOnOneThreadIsACleanErrorOnAnother) {
  kestrel::CLibrary library;
  const std::string file = dir.File("f.pdf");
  testpdf::Write(file, testpdf::Layout::Pages(5));
  const kestrel::EnginePathName name(Wide(file));
  namespace Orbi = kestrel::binding::OrbiSupport;
  kestrel::EngineReadProcs procs;
  procs.read = &EndlessZeros;
  const Closable kinds[] = {
      {"file", [&] { return static_cast<void*>(Orbi::FileOpen(nullptr, name.Get(), kestrel::kFileRead)); },
       [](void* h) {
         char buffer[64];
         Orbi::FileSetPos(static_cast<kestrel::ASFile>(h), 0);
         Orbi::FileRead(static_cast<kestrel::ASFile>(h), buffer, sizeof buffer);
       },
       [](void* h) { Orbi::FileClose(static_cast<kestrel::ASFile>(h)); }},
      {"read stream", [&] { return static_cast<void*>(Orbi::NewProcReadStream(&procs, nullptr)); },
       [](void* h) {
         char buffer[64];
         Orbi::ReadStreamRead(buffer, 1, sizeof buffer, static_cast<kestrel::ASStm>(h));
       },
       [](void* h) { Orbi::ReadStreamClose(static_cast<kestrel::ASStm>(h)); }},
  };
  for (const Closable& kind : kinds) {
    SCOPED_TRACE(kind.kind);
    for (int round = 0; round < 40; ++round) {
      void* handle = nullptr;
      ASSERT_EQ(ErrorOf([&] { handle = kind.open(); }), 0);
      std::atomic<int> unexpected{0};
      std::thread reader([&] {
        kestrel::CLibrary own;
        for (;;) {
          const kestrel::ASErrorCode code = ErrorOf([&] { kind.read(handle); });
          if (code == kestrel::kErrBadParameter) break;
          if (code != 0) {
            ++unexpected;
            break;
          }
        }
      });
      std::this_thread::yield();
      ASSERT_EQ(ErrorOf([&] { kind.close(handle); }), 0);
      reader.join();
      EXPECT_EQ(unexpected.load(), 0);
    }
  }
  EXPECT_EQ(kestrel::test::LiveFiles(), 0);
  EXPECT_EQ(kestrel::test::LiveReadStreams(), 0);
}

// Fonts of every kind in one engine document, drawn smoothed on four
// threads at once: the first drawing of a font takes the face its reading
// made, the others open faces of their own, and all of them draw the same
// pixels as a fresh open drawn alone.
TEST_F(Threads, OneDocumentsFontsDrawnOnFourThreadsAtOnceDrawAlike) {
  kestrel::CLibrary library;
  const std::string file = dir.File("fonts.pdf");
  fontfiles::WriteAllKinds(file);
  namespace PDModel = kestrel::binding::PDModel;
  const auto draw = [](kestrel::PDDoc doc, std::vector<unsigned char>& pixels) {
    return ErrorOf([&] {
      const kestrel::PDPage page = PDModel::AcquirePage(doc, 0);
      kestrel::CDrawParams params;
      params.Matrix = kestrel::CMatrix(2, 0, 0, -2, 0, 1584);
      params.DestRect = kestrel::CRect(0, 0, 1224, 1584);
      params.SmoothFlags = 7;
      kestrel::EngineMemoryDrawRecord record;
      params.MakeMemoryDrawRecord(record);
      pixels.assign(static_cast<std::size_t>(std::max(0, kestrel::binding::QMExtras::DrawPageToMemory(page, &record))), 0);
      record.buffer = pixels.data();
      record.bufferSize = static_cast<kestrel::ASInt32>(pixels.size());
      kestrel::binding::QMExtras::DrawPageToMemory(page, &record);
      PDModel::ReleasePage(page);
    });
  };
  const auto open = [&] {
    kestrel::PDDoc doc = nullptr;
    EXPECT_EQ(ErrorOf([&] { doc = PDModel::OpenDocument(kestrel::EnginePathName(Wide(file)).Get(), nullptr, nullptr, 1); }), 0);
    return doc;
  };
  constexpr int kThreads = 4;
  std::vector<std::vector<unsigned char>> drawn(kThreads);
  std::vector<kestrel::ASErrorCode> errors(kThreads, -1);
  kestrel::PDDoc shared = open();
  ASSERT_NE(shared, nullptr);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      kestrel::CLibrary own;
      ++ready;
      while (ready < kThreads) std::this_thread::yield();
      errors[t] = draw(shared, drawn[t]);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(ErrorOf([&] { PDModel::CloseDocument(shared); }), 0);
  kestrel::PDDoc alone = open();
  ASSERT_NE(alone, nullptr);
  std::vector<unsigned char> expected;
  ASSERT_EQ(draw(alone, expected), 0);
  EXPECT_EQ(ErrorOf([&] { PDModel::CloseDocument(alone); }), 0);
  ASSERT_EQ(expected.size(), 1224u * 3u * 1584u);
  EXPECT_NE(std::count(expected.begin(), expected.end(), 255), static_cast<long>(expected.size()));
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(errors[t], 0) << "thread " << t;
    EXPECT_TRUE(drawn[t] == expected) << "thread " << t;
  }
}

TEST_F(Threads, ObjectsUnderTheGlobalRootAreMadeAndUsedOnEveryThread) {
  kestrel::test::Journal journal;
  kestrel::test::g_journal = &journal;
  {
    kestrel::test::Node shared(kestrel::framework::CGlobal(), "shared");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 50; ++i) {
          kestrel::test::Node own(kestrel::framework::CGlobal(), "own");
          own.SetValue(t);
          shared.Exclusive();
          own.DisposeChildren();
        }
      });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(shared.Raw().overlaps.load(), 0);
    EXPECT_EQ(journal.disposed.size(), 8u * 50u);
  }
  kestrel::test::g_journal = nullptr;
}

}  // namespace

namespace {

// Runs the exit program with its arguments; its exit status, or -1 when it
// did not exit (a signal).
int RunChild(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = KESTREL_EXIT_CHILD;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Threads, AProgramEndsCleanlyWithDocumentsStillOpen) {
  const std::string updated = dir.File("updated.pdf");
  testpdf::Write(updated, testpdf::Layout::Pages(3));
  const std::string before = testpdf::Read(updated);
  EXPECT_EQ(RunChild({"update", updated}), 0);
  // The update was appended and reads back.
  const std::string after = testpdf::Read(updated);
  EXPECT_GT(after.size(), before.size());
  EXPECT_EQ(after.compare(0, before.size(), before), 0);
  const Found found = Inspect(updated);
  EXPECT_TRUE(found.clean);
  EXPECT_EQ(found.title, "updated");

  const std::string one = dir.File("one.pdf");
  const std::string two = dir.File("two.pdf");
  testpdf::Write(one, testpdf::Layout::Pages(1));
  testpdf::Write(two, testpdf::Layout::Pages(2));
  EXPECT_EQ(RunChild({"two", one, two}), 0);
}

}  // namespace
