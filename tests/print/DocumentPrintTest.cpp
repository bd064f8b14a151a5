/*
 * Runs whole jobs through the document's print and export exports and judges the PostScript by
 * letting gs count or draw its pages. The fixture makes fresh settings for a test, which changes
 * them through the setter exports, starts a job and then either takes the pending exception or
 * requires that there is none. Failures arrive here as pending exceptions with a kind, code and
 * message, not as C++ throws. The callback test also shares the globals behind OnCancel and
 * OnProgress, so it resets them before the job that reads them. The queue tests need a print
 * server.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/include/KestrelErrors.h"
#include "model/interop/CallbackExports.h"
#include "model/output/DocumentPrintExports.h"
#include "model/output/PrintExports.h"
#include "model/output/PrintUserParamsExports.h"
#include "tests/print/PrintSupport.h"
#include "tests/support/PrintServer.h"

namespace {

using namespace printtest;
using kestrel::interop::FactoryClass;
using rendertest::Compare;

// ---- the document's print and export exports ----

class DocumentJob : public kestrel::test::LibraryTest {
 protected:
  // Settings for the pages of the tests' files: the first to the third.
  static kestrel::CPrintUserParams* NewUserParams() {
    CSharp_new_PrintUserParams();
    // The new object is picked up on the host side by its factory class, not from the constructor
    // export's result, so this has to follow the call above.
    auto* user = host::Expect<kestrel::CPrintUserParams>(FactoryClass::PrintUserParams);
    // Pages count from zero, so 2 is the third page.
    CSharp_PrintUserParams_EndPage_set(user, 2);
    return user;
  }
  testpdf::TempDir dir;
  // Each char becomes one UTF-16 unit, which is right for ASCII paths such as the ones built here.
  static host::Bstr Path(const std::string& path) { return host::Bstr(std::u16string(path.begin(), path.end())); }
  // The one pending exception, a library error.
  static host::Pending OneLibraryError() {
    const std::vector<host::Pending> pending = host::TakePending();
    // EXPECT and the early return stand in for ASSERT, which cannot be used in a function that
    // returns a value; without the return, pending[0] would read an empty vector.
    EXPECT_EQ(pending.size(), 1u);
    if (pending.empty()) return {};
    EXPECT_EQ(pending[0].kind, host::Kind::Library) << pending[0].message;
    return pending[0];
  }
};

// A progress object of the library's own callers that fails on its first
// page report.
struct FailingProgress : kestrel::CPrintProgressProc {
  // Counts every report, whatever its stage, so that a test can show that a later job adds none.
  int calls = 0;
  void Call(std::int32_t, std::int32_t, float, const std::u16string&, std::int32_t stage) override {
    ++calls;
    // The report for the start of the job has stage 1 and passes; the first one with stage 200
    // throws.
    if (stage == 200) throw std::runtime_error("the progress object failed");
  }
};

TEST_F(DocumentJob, ExportAndPrintToFileWritePostScriptThatDrawsLikeThePdf) {
  const std::string pdf = ThreePages(dir, "three.pdf");
  contenttest::Document doc = contenttest::Open(pdf);
  kestrel::CPrintUserParams* user = NewUserParams();
  // The path given to the export has to win over this name without replacing it in the settings.
  CSharp_PrintUserParams_OutFileName_set(user, host::Bstr(u"own-name.ps"));
  // The pointer itself is kept: the later check is for the same buffer, not just for equal text.
  const char16_t* own = user->OutFileName;
  // Whatever the caller's switches, they read as a print to the printer after the job.
  struct Switches {
    unsigned int toFile, toPrinter;
  };
  for (const Switches& before : {Switches{0, 1}, Switches{1, 0}}) {
    CSharp_PrintUserParams_EmitToFile_set(user, before.toFile);
    CSharp_PrintUserParams_EmitToPrinter_set(user, before.toPrinter);
    const std::string exported = dir.File("export.ps"), printed = dir.File("printed.ps");
    CSharp_Document_ExportAsPostScript__SWIG_0(doc.get(), user, Path(exported));
    ASSERT_TRUE(host::NoPending());
    CSharp_Document_PrintToFile__SWIG_0(doc.get(), user, Path(printed));
    ASSERT_TRUE(host::NoPending());
    EXPECT_EQ(CSharp_PrintUserParams_EmitToFile_get(user), 0u);
    EXPECT_EQ(CSharp_PrintUserParams_EmitToPrinter_get(user), 1u);
    EXPECT_EQ(user->outputStream, nullptr);
    EXPECT_EQ(user->OutFileName, own);
    EXPECT_EQ(host::TakeBstr(CSharp_PrintUserParams_OutFileName_get(user)), u"own-name.ps");
    for (const std::string& ps : {exported, printed}) {
      EXPECT_EQ(GhostscriptPages(ps), 3) << ps;
      // Only page 1 of the PostScript is drawn and compared; the page count above covers the other
      // two.
      const auto agreement = Compare(Ghostscript(ps, 1, 50), rendertest::Pdftoppm(pdf, 50));
      EXPECT_TRUE(agreement.Holds()) << ps << ": " << agreement;
    }
  }
  // The name is relative, so a job that used it would have left the file in the working directory.
  EXPECT_FALSE(std::filesystem::exists("own-name.ps"));
}

TEST_F(DocumentJob, StartAndEndPageCountFromZeroWithTheLastIncluded) {
  contenttest::Document doc = contenttest::Open(ThreePages(dir, "three.pdf"));
  kestrel::CPrintUserParams* user = NewUserParams();
  struct Case {
    int start, end;
    int pages;  // -1: refused
  };
  // With three pages the last index is 2. An end of 99 is cut to it and gives 3 pages, but a start
  // of 3 lies past it and is refused, as is an end before the start: 2 to 1, or 0 to -1.
  for (const Case& c : {Case{0, 0, 1}, Case{1, 1, 1}, Case{1, 2, 2}, Case{0, 99, 3}, Case{3, 3, -1}, Case{2, 1, -1},
                        Case{0, -1, -1}}) {
    SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.end));
    CSharp_PrintUserParams_StartPage_set(user, c.start);
    CSharp_PrintUserParams_EndPage_set(user, c.end);
    const std::string out = dir.File("range.ps");
    // All cases write to the same name, so a file left by the case before could otherwise be
    // counted for this one.
    std::filesystem::remove(out);
    CSharp_Document_ExportAsPostScript__SWIG_0(doc.get(), user, Path(out));
    if (c.pages < 0) {
      // This also takes the exception away, so the next case starts with none pending.
      EXPECT_EQ(OneLibraryError().code, kestrel::kErrPageRange);
      continue;
    }
    ASSERT_TRUE(host::NoPending());
    EXPECT_EQ(GhostscriptPages(out), c.pages);
  }
}

TEST_F(DocumentJob, AFailedExportLeavesTheSettingsFitForTheNextJob) {
  contenttest::Document doc = contenttest::Open(ThreePages(dir, "three.pdf"));
  kestrel::CPrintUserParams* user = NewUserParams();
  CSharp_PrintUserParams_EmitToPrinter_set(user, 1);
  // The folders do not exist, so the output cannot be opened.
  CSharp_Document_ExportAsPostScript__SWIG_0(doc.get(), user, Path(dir.File("missing/folder/out.ps")));
  const host::Pending failed = OneLibraryError();
  EXPECT_NE(failed.code, 0);
  EXPECT_FALSE(failed.title.empty());
  // The switches read as after a successful job, and no stream is left behind: the settings are
  // put back on the failing path too.
  EXPECT_EQ(CSharp_PrintUserParams_EmitToFile_get(user), 0u);
  EXPECT_EQ(CSharp_PrintUserParams_EmitToPrinter_get(user), 1u);
  EXPECT_EQ(user->outputStream, nullptr);
  // A print into the settings' own file works after it.
  const std::string out = dir.File("after.ps");
  CSharp_PrintUserParams_OutFileName_set(user, Path(out));
  CSharp_Document_Print__SWIG_0(doc.get(), user);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(GhostscriptPages(out), 3);

  // Each of these calls has one null argument, and the message shows which one was refused.
  CSharp_Document_ExportAsPostScript__SWIG_0(nullptr, user, Path(out));
  host::ExpectPending(host::Kind::ArgumentNull, "Attempt to dereference null CDocument *");
  CSharp_Document_Print__SWIG_0(doc.get(), nullptr);
  host::ExpectPending(host::Kind::ArgumentNull, "CPrintUserParams & type is null");
  CSharp_Document_PrintToFile__SWIG_0(doc.get(), user, nullptr);
  host::ExpectPending(host::Kind::ArgumentNull, "null string");
}

TEST_F(DocumentJob, CallbacksStopTheJobAndAreUnhookedAfterIt) {
  contenttest::Document doc = contenttest::Open(ThreePages(dir, "three.pdf"));
  kestrel::CPrintUserParams* user = NewUserParams();
  const std::string out = dir.File("job.ps");
  CSharp_PrintUserParams_OutFileName_set(user, Path(out));
  CSharp_new_PrintCancelProc();
  auto* cancel = host::Expect<kestrel::CPrintCancelProc>(FactoryClass::PrintCancelProc);
  CSharp_PrintCancelProc_director_connect(cancel, &OnCancel);
  CSharp_new_PrintProgressProc();
  auto* progress = host::Expect<kestrel::CPrintProgressProc>(FactoryClass::PrintProgressProc);
  CSharp_PrintProgressProc_director_connect(progress, &OnProgress);

  // A cancel after page 1: an engine error, and page 1's reports only.
  g_cancelAfter = 1;
  // OnCancel raises this count and answers 1 once it exceeds g_cancelAfter: with a limit of 1 the
  // first call answers 0 and the second 1.
  g_cancelCalls = 0;
  g_reports.clear();
  CSharp_Document_Print__SWIG_2(doc.get(), user, cancel, progress);
  const host::Pending cancelled = OneLibraryError();
  EXPECT_EQ(cancelled.code, kestrel::kErrPrintCancelled);
  EXPECT_EQ(cancelled.title, u"The print job was cancelled.");
  int pageReports = 0;
  for (const Report& r : g_reports) pageReports += r.stage == 200 ? 1 : 0;
  // One report for the start of page 1 and one for its end; page 2 never starts.
  EXPECT_EQ(pageReports, 2);
  // The settings outlive the job, so a hook left in them would be called by the next one.
  EXPECT_EQ(user->cancelProc, nullptr);
  EXPECT_EQ(user->progressProcClientData, nullptr);

  // Neither is called by a job without them: the hooks and the page
  // notifications are gone.
  g_reports.clear();
  CSharp_Document_Print__SWIG_0(doc.get(), user);
  ASSERT_TRUE(host::NoPending());
  // Still the two calls of the cancelled job: a third would mean that the old hook was asked
  // again.
  EXPECT_EQ(g_cancelCalls, 2);
  EXPECT_TRUE(g_reports.empty());

  // A progress object that throws: the job stops, the exception comes
  // after it, and the notifications are unregistered all the same.
  FailingProgress failing;
  // This object overrides Call in C++ and needs no connected delegate. Its std::runtime_error
  // comes back as an Application exception, not as a library error.
  CSharp_Document_PrintToFile__SWIG_2(doc.get(), user, nullptr, &failing, Path(dir.File("failing.ps")));
  host::ExpectPending(host::Kind::Application, "the progress object failed");
  const int calls = failing.calls;
  EXPECT_EQ(calls, 2);  // the start of the job and of page 1
  CSharp_Document_Print__SWIG_0(doc.get(), user);
  ASSERT_TRUE(host::NoPending());
  // The object lives on this test's stack, so a registration that outlasted the job would later
  // point at a dead object.
  EXPECT_EQ(failing.calls, calls);
}


TEST_F(DocumentJob, AQueueGetsOneJobWithTheCopiesAndSidesAsked) {
  KESTREL_REQUIRE_PRINT_SERVER();
  const testprint::PrintServer& server = testprint::PrintServer::Get();
  contenttest::Document doc = contenttest::Open(ThreePages(dir, "three.pdf"));
  kestrel::CPrintUserParams* user = NewUserParams();
  CSharp_PrintUserParams_UseDefaultPrinter(user, doc.get());
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(host::TakeBstr(CSharp_PrintUserParams_DeviceName_get(user)), u"kestrel-main");
  CSharp_PrintUserParams_NCopies_set(user, 2);
  CSharp_PrintUserParams_PrintParams_get(user);
  auto* params = host::Expect<kestrel::CPrintParams>(FactoryClass::PrintParams, 0);
  // The change is made on the parameters that belong to the settings, so the job below sees it;
  // the queue reports it as two-sided-long-edge.
  CSharp_PrintParams_Duplex_set(params, 2);
  std::vector<kestrel::PDPageRange> pages = {{1, 2, kestrel::kPageSpecAll, 0}};
  CSharp_PrintParams_PageRanges_set(params, &pages);
  // Emptied first, so that what is read back below can only come from this job.
  server.ClearOutput(testprint::kMainQueue);
  CSharp_Document_Print__SWIG_0(doc.get(), user);
  ASSERT_TRUE(host::NoPending());
  // After a queued print, StartResult holds the id by which the server knows the job.
  const testprint::Job job = server.WaitForJob(CSharp_PrintUserParams_StartResult_get(user));
  ASSERT_NE(job.id, 0);
  EXPECT_EQ(job.Get("job-state"), "9");
  EXPECT_EQ(job.Get("copies"), "2");
  EXPECT_EQ(job.Get("sides"), "two-sided-long-edge");
  // The queue passes PostScript through: its file is the job's, pages 2
  // and 3 once (the copies are the printer's to make).
  const std::string ps = dir.File("queued.ps");
  testpdf::Store(ps, server.ReadOutput(testprint::kMainQueue));
  // Two copies written out by the engine would make this 4.
  EXPECT_EQ(GhostscriptPages(ps), 2);
}

TEST_F(DocumentJob, PrintToFileWithAnEmptyPathFailsInsteadOfPrinting) {
  KESTREL_REQUIRE_PRINT_SERVER();
  contenttest::Document doc = contenttest::Open(ThreePages(dir, "three.pdf"));
  kestrel::CPrintUserParams* user = NewUserParams();
  // With a default printer set, a job that ignored the empty path would have somewhere to go.
  CSharp_PrintUserParams_UseDefaultPrinter(user, doc.get());
  ASSERT_TRUE(host::NoPending());
  const testprint::PrintServer& server = testprint::PrintServer::Get();
  server.ClearOutput(testprint::kMainQueue);
  // The caller asked for a file: the printer named in the settings must not
  // get the job.
  CSharp_Document_PrintToFile__SWIG_0(doc.get(), user, host::Bstr(u""));
  host::ExpectPending(host::Kind::Application, "empty file name");
  // Zero means that no job reached the queue.
  EXPECT_EQ(CSharp_PrintUserParams_StartResult_get(user), 0);
  EXPECT_EQ(user->OutFileName, nullptr);
}

TEST_F(DocumentJob, AQueueJobWithNoPlaceForItsFileIsAnEngineError) {
  KESTREL_REQUIRE_PRINT_SERVER();
  contenttest::Document doc = contenttest::Open(ThreePages(dir, "three.pdf"));
  kestrel::CPrintUserParams* user = NewUserParams();
  CSharp_PrintUserParams_UseDefaultPrinter(user, doc.get());
  ASSERT_TRUE(host::NoPending());
  // The job's PostScript waits in the temporary folder: one that is not
  // there fails the job as the engine's error, not as a stray exception.
  const char* own = std::getenv("TMPDIR");
  // Copied, because the pointer from getenv may no longer be valid once setenv changes the
  // variable.
  const std::string kept = own != nullptr ? own : "";
  setenv("TMPDIR", dir.File("no-such-folder").c_str(), 1);
  CSharp_Document_Print__SWIG_0(doc.get(), user);
  // Put back before the checks, so that later tests in this process find their temporary folder. A
  // variable that was not set is removed again, not set to an empty string.
  if (own != nullptr) {
    setenv("TMPDIR", kept.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_EQ(OneLibraryError().code, kestrel::kErrPrintOutput);
  EXPECT_EQ(CSharp_PrintUserParams_StartResult_get(user), 0);
}

}  // namespace
