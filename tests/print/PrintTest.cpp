/*
 * Checks printing below the document exports, in three steps: the parameter object's exports
 * against the engine record they fill, the callbacks that translate engine reports for the user's
 * object, and whole jobs handed straight to the engine. The parameter tests go through the exports
 * and then look into the record as well. EngineJob builds the engine's job record itself and hooks
 * in the callback holders, so its failures are caught as C++ exceptions and not taken as pending
 * ones. The delegates work on globals, which have to be set before each use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/include/KestrelErrors.h"
#include "engine/include/KestrelPrintUserTypes.h"
#include "model/binding/EngineCalls.h"
#include "model/documents/DocumentExports.h"
#include "model/framework/Exceptions.h"
#include "model/interop/CallbackClasses.h"
#include "model/interop/CallbackExports.h"
#include "model/optional_content/OptionalContentExports.h"
#include "model/output/PrintCallbacks.h"
#include "model/output/PrintExports.h"
#include "tests/print/PrintSupport.h"

namespace {

using namespace printtest;

using kestrel::CDocument;
using kestrel::COptionalContentContext;
using kestrel::CPrintParams;
using kestrel::CRect;
using kestrel::PDPageRange;
using kestrel::interop::FactoryClass;
using rendertest::Compare;
using rendertest::Image;

// Gives each test its own temporary folder and a way to make parameters through the export, as a
// host would.
class PrintTest : public kestrel::test::LibraryTest {
 protected:
  static CPrintParams* NewParams() {
    CSharp_new_PrintParams();
    return host::Expect<CPrintParams>(FactoryClass::PrintParams);
  }
  testpdf::TempDir dir;
};

TEST_F(PrintTest, NewParametersReadBackTheirDefaults) {
  CPrintParams* params = NewParams();
  struct Flag {
    unsigned int (*get)(CPrintParams*);
    unsigned int value;
  };
  // The first eight switches start on and the last four off.
  for (const Flag& f : {Flag{CSharp_PrintParams_ShrinkToFit_get, 1}, Flag{CSharp_PrintParams_RotateAndCenter_get, 1},
                        Flag{CSharp_PrintParams_EmitPS_get, 1}, Flag{CSharp_PrintParams_SetPageSize_get, 1},
                        Flag{CSharp_PrintParams_BinaryOK_get, 1}, Flag{CSharp_PrintParams_CenterCropBox_get, 1},
                        Flag{CSharp_PrintParams_EmitDeviceExtGState_get, 1},
                        Flag{CSharp_PrintParams_OptimizeForSpeed_get, 1}, Flag{CSharp_PrintParams_ExpandToFit_get, 0},
                        Flag{CSharp_PrintParams_Reverse_get, 0}, Flag{CSharp_PrintParams_DisableFlattening_get, 0},
                        Flag{CSharp_PrintParams_EmitColorSeps_get, 0}}) {
    EXPECT_EQ(f.get(params), f.value);
  }
  EXPECT_EQ(CSharp_PrintParams_PsLevel_get(params), 2);
  EXPECT_EQ(CSharp_PrintParams_BitmapResolution_get(params), 300);
  EXPECT_EQ(CSharp_PrintParams_GradientResolution_get(params), 150);
  EXPECT_EQ(CSharp_PrintParams_TransparencyQuality_get(params), 80);
  EXPECT_EQ(CSharp_PrintParams_NumCollatedCopies_get(params), 0);
  EXPECT_EQ(CSharp_PrintParams_Duplex_get(params), 0);
  EXPECT_EQ(CSharp_PrintParams_Scale_get(params), 100.0F);
  EXPECT_EQ(CSharp_PrintParams_LineWidth_get(params), 0.0F);
  EXPECT_EQ(CSharp_PrintParams_FlattenInfoExternalDPI_get(params), 144.0F);
  // The engine-side fields the exports do not touch.
  EXPECT_EQ(params->record.size, sizeof(kestrel::EnginePrintParams));
  EXPECT_EQ(params->record.reserved024, 1);
  EXPECT_EQ(params->record.flatten->size, sizeof(kestrel::EnginePrintFlattenParams));
  EXPECT_EQ(params->record.flatten->reserved20, 250);
  EXPECT_EQ(params->record.context, nullptr);
  // The getter returns a new vector that the caller owns, hence the unique_ptr.
  std::unique_ptr<std::vector<PDPageRange>> ranges(CSharp_PrintParams_PageRanges_get(params));
  EXPECT_TRUE(ranges->empty());
  CSharp_PrintParams_OptionalContentContext_get(params);
  // With no context set the getter makes no object at all, rather than a wrapper around null.
  EXPECT_TRUE(host::Proxies().empty());
  CSharp_PrintParams_BoundingBox_get(params);
  CRect* box = host::Expect<CRect>(FactoryClass::Rect);
  EXPECT_EQ(box->GetLeft(), 0);
  EXPECT_EQ(box->GetRight(), 0);
  EXPECT_EQ(box->GetTop(), 0);
  EXPECT_EQ(box->GetBottom(), 0);
}

TEST_F(PrintTest, FieldsKeepTheirWidthRules) {
  CPrintParams* params = NewParams();
  CSharp_PrintParams_BinaryOK_set(params, 0);
  EXPECT_EQ(CSharp_PrintParams_BinaryOK_get(params), 0u);
  // The low 16 bits of 0x10000 are all zero, so plain narrowing would store 0. The setter stores
  // whether the value is nonzero, which gives 1.
  CSharp_PrintParams_BinaryOK_set(params, 0x10000);  // nonzero beyond 16 bits
  EXPECT_EQ(CSharp_PrintParams_BinaryOK_get(params), 1u);
  EXPECT_EQ(params->record.BinaryOK, 1);
  CSharp_PrintParams_Duplex_set(params, -1);
  EXPECT_EQ(CSharp_PrintParams_Duplex_get(params), -1);
  // The field is 16 bits wide and read back with its sign: 0xFFFF comes out as -1, not as 65535.
  EXPECT_EQ(static_cast<std::uint16_t>(params->record.Duplex), 0xFFFF);
  CSharp_PrintParams_Mirrorprint_set(params, -2);
  EXPECT_EQ(CSharp_PrintParams_Mirrorprint_get(params), -2);
  // Unlike BinaryOK, this field keeps its number: 7 is not reduced to 1.
  CSharp_PrintParams_SuppressOPPWhenNoSpots_set(params, 7);
  EXPECT_EQ(CSharp_PrintParams_SuppressOPPWhenNoSpots_get(params), 7);
  CSharp_PrintParams_Scale_set(params, 37.5F);
  EXPECT_EQ(CSharp_PrintParams_Scale_get(params), 37.5F);
  CSharp_PrintParams_FlattenInfoExternalDPI_set(params, -3.0F);  // not range-checked
  // This setting is stored in the separate flattening record, not in the main one.
  EXPECT_EQ(params->record.flatten->ExternalDPI, -3.0F);
  CSharp_PrintParams_EmitPS_get(nullptr);
  host::ExpectPending(host::Kind::ArgumentNull, "Attempt to dereference null CPrintParams *");
}

TEST_F(PrintTest, PageRangesBoundingBoxAndContextAreKeptByTheObject) {
  CPrintParams* params = NewParams();
  std::vector<PDPageRange> three = {{0, 0, -3, 0}, {2, 5, -4, 0}, {1, 1, -3, 7}};
  CSharp_PrintParams_PageRanges_set(params, &three);
  // The setter keeps the pointer and the count in step: three ranges here, and null with 0 for an
  // empty list below.
  EXPECT_EQ(params->record.numRanges, 3);
  three[0].EndPage = 99;  // the object holds its own copy
  EXPECT_EQ(params->record.ranges[0].EndPage, 0);
  std::unique_ptr<std::vector<PDPageRange>> back(CSharp_PrintParams_PageRanges_get(params));
  ASSERT_EQ(back->size(), 3u);
  EXPECT_EQ((*back)[1].StartPage, 2);
  EXPECT_EQ((*back)[2].PagePaperSource, 7);
  (*back)[1].StartPage = 40;
  // The vector handed out is a copy as well, so changing it does not reach the parameters.
  EXPECT_EQ(params->record.ranges[1].StartPage, 2);
  std::vector<PDPageRange> none;
  CSharp_PrintParams_PageRanges_set(params, &none);
  EXPECT_EQ(params->record.ranges, nullptr);
  EXPECT_EQ(params->record.numRanges, 0);
  // An empty list is a valid way to clear the ranges, but a null one is refused.
  CSharp_PrintParams_PageRanges_set(params, nullptr);
  host::ExpectPending(host::Kind::ArgumentNull, "Attempt to dereference null std::vector<_t_PDPageRange >");

  CRect swapped;  // lower left above and to the right of upper right
  swapped.SetLeft(300.3);
  swapped.SetBottom(400.7);
  swapped.SetRight(10.25);
  swapped.SetTop(-20.5);
  // The setter puts the sides in order: left becomes 10.25 and right 300.3, bottom -20.5 and top
  // 400.7.
  CSharp_PrintParams_BoundingBox_set(params, &swapped);
  CSharp_PrintParams_BoundingBox_get(params);
  CRect* box = host::Expect<CRect>(FactoryClass::Rect);
  EXPECT_EQ(box->GetLeft(), 10.25);
  EXPECT_EQ(box->GetBottom(), -20.5);
  // 300.3 and 400.7 have no exact binary form and may come back off by up to 1/65536, while 10.25
  // and -20.5 have to return exactly.
  EXPECT_NEAR(box->GetRight(), 300.3, 1.0 / 65536);
  EXPECT_NEAR(box->GetTop(), 400.7, 1.0 / 65536);
  EXPECT_LE(params->record.boundingBox.left, params->record.boundingBox.right);
  CSharp_PrintParams_BoundingBox_set(params, nullptr);
  host::ExpectPending(host::Kind::ArgumentNull, "Attempt to dereference null CRect");

  contenttest::Document doc = contenttest::Open(ThreePages(dir, "oc.pdf"));
  CSharp_new_OptionalContentContext(doc.get());
  auto* context = host::Expect<COptionalContentContext>(FactoryClass::OptionalContentContext);
  CSharp_PrintParams_OptionalContentContext_set(params, context);
  EXPECT_EQ(params->record.context, context->GetEngineContext());
  CSharp_PrintParams_OptionalContentContext_get(params);
  auto* copy = host::Expect<COptionalContentContext>(FactoryClass::OptionalContentContext);
  // The getter builds a new wrapper each time, but both wrappers stand for the same engine
  // context.
  EXPECT_NE(copy, context);
  EXPECT_EQ(copy->GetEngineContext(), context->GetEngineContext());
  // Null is allowed here, unlike for the ranges and the box, and clears the context.
  CSharp_PrintParams_OptionalContentContext_set(params, nullptr);
  EXPECT_EQ(params->record.context, nullptr);
  CSharp_PrintParams_OptionalContentContext_get(params);
  EXPECT_TRUE(host::Proxies().empty());
}

// ---- callbacks ----

TEST_F(PrintTest, ProgressReportsAreMappedForTheUsersObject) {
  CSharp_new_PrintProgressProc();
  auto* progress = host::Expect<kestrel::CPrintProgressProc>(FactoryClass::PrintProgressProc);
  CSharp_PrintProgressProc_director_connect(progress, &OnProgress);
  // The holder is what the engine passes back as client data, so it has to live as long as calls
  // can come.
  auto holder = kestrel::CPrintProgressProc::MakeCallback(progress);
  struct Case {
    const char* name;
    int stage;
    float fraction;
    bool called;
    int stageSeen;
    float fractionSeen;
    std::u16string text;
  };
  // A fraction of 50 comes out as 0.5, 1.0 stays 1.0 and -0.2 is raised to 0. A Flattening stage
  // has 100 added, so 3 becomes 103. Some stages are dropped, such as KRXPrint 0 and Flattening 8.
  // An unknown name keeps its stage and is passed on as the text; names match by case, so
  // "krxprint" counts as unknown.
  for (const Case& c : {Case{"KRXPrint", 5, 50.0F, true, 5, 0.5F, u""}, Case{"KRXPrint", 0, 1, false, 0, 0, u""},
                        Case{"KRXPrintPage", 22, 1, false, 0, 0, u""},
                        Case{"PrintingProgressNameX", 21, -0.2F, true, 21, 0.0F, u""},
                        Case{"Flattening", 3, 1.0F, true, 103, 1.0F, u""}, Case{"Flattening", 8, 1, false, 0, 0, u""},
                        Case{"Other stage", -4, 0.25F, true, -4, 0.25F, u"Other stage"},
                        Case{"krxprint", 2, 0.5F, true, 2, 0.5F, u"krxprint"}}) {
    g_reports.clear();
    // The answer 0 lets the job go on, also for a report that is dropped.
    EXPECT_EQ(kestrel::EnginePrintProgressCallback(3, 9, c.fraction, c.name, c.stage, holder.get()), 0);
    // An ASSERT, because the checks below read g_reports[0].
    ASSERT_EQ(g_reports.size(), c.called ? 1u : 0u) << c.name << " " << c.stage;
    if (!c.called) continue;
    EXPECT_EQ(g_reports[0].first, 3);
    EXPECT_EQ(g_reports[0].second, 9);
    EXPECT_EQ(g_reports[0].stage, c.stageSeen);
    EXPECT_FLOAT_EQ(g_reports[0].fraction, c.fractionSeen);
    // OnProgress records a null text as "?", so an empty string here shows that a real, empty text
    // was passed.
    EXPECT_EQ(g_reports[0].text, c.text);
  }
  g_reports.clear();
  // A report without a name is dropped and does not stop the job.
  EXPECT_EQ(kestrel::EnginePrintProgressCallback(1, 2, 0.5F, nullptr, 1, holder.get()), 0);
  EXPECT_TRUE(g_reports.empty());

  // A delegate that throws stops the job: the holder keeps the exception
  // and nothing more is called.
  g_throw = true;
  // The exception does not travel through the engine's call: the callback catches it, keeps it in
  // the holder and answers 1.
  EXPECT_EQ(kestrel::EnginePrintProgressCallback(1, 2, 0.5F, "KRXPrint", 1, holder.get()), 1);
  g_throw = false;
  EXPECT_TRUE(holder->error != nullptr);
  // OnProgress stores its report before it throws, so the failed call left one behind.
  g_reports.clear();
  // The delegate would no longer throw by now; the 1 comes from the error already kept in the
  // holder.
  EXPECT_EQ(kestrel::EnginePrintProgressCallback(1, 2, 0.5F, "KRXPrint", 1, holder.get()), 1);
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(PrintTest, CancelProcsAnswerFalseUnlessTheirDelegateSaysSo) {
  CSharp_new_PrintCancelProc();
  auto* cancel = host::Expect<kestrel::CPrintCancelProc>(FactoryClass::PrintCancelProc);
  // With no delegate connected the object itself answers, and its answer is 0.
  EXPECT_EQ(CSharp_PrintCancelProc_Call(cancel), 0u);
  auto holder = kestrel::CPrintCancelProc::MakeCallback(cancel);
  EXPECT_EQ(kestrel::EnginePrintCancelCallback(nullptr, holder.get()), 0);
  // With a limit of 0, OnCancel says yes on its first call.
  g_cancelAfter = 0;
  g_cancelCalls = 0;
  CSharp_PrintCancelProc_director_connect(cancel, &OnCancel);
  // The explicit call takes the object's own answer and goes past the delegate, so it is still 0.
  EXPECT_EQ(CSharp_PrintCancelProc_CallSwigExplicitPrintCancelProc(cancel), 0u);
  // The holder was made before the delegate was connected and still reaches it, because it asks
  // the object anew at each call.
  EXPECT_EQ(kestrel::EnginePrintCancelCallback(nullptr, holder.get()), 1);
}

// ---- the engine's print job ----

class EngineJob : public PrintTest {
 protected:
  // A job of the whole document into `out`, with the hooks as given.
  void Print(CDocument* doc, const std::string& out, kestrel::CPrintCancelProc::Callback* cancel = nullptr,
             kestrel::CPrintProgressProc::Callback* progress = nullptr) {
    kestrel::EnginePrintUserParams record;
    // Points at the fixture's member, so what a test sets in params applies to the job without a
    // copy.
    record.printParams = &params.record;
    record.EmitToPrinter = 1;
    record.EndPage = kestrel::binding::PDModel::GetNumPages(doc->GetPDDoc()) - 1;  // the last, counted from 0
    const std::u16string path(out.begin(), out.end());
    // The record holds only the pointer, so the string is a named local that lasts until
    // PrintDocument returns.
    record.OutFileName = path.c_str();
    if (cancel != nullptr) {
      // The engine takes a plain function and a client data pointer; the callback finds the user's
      // object through the holder given here.
      record.cancelProc = &kestrel::EnginePrintCancelCallback;
      record.cancelProcClientData = cancel;
    }
    if (progress != nullptr) {
      record.progressProc = &kestrel::EnginePrintProgressCallback;
      record.progressProcClientData = progress;
    }
    using kestrel::binding::KestrelLibrary::RegisterNotification;
    using kestrel::binding::KestrelLibrary::UnregisterNotification;
    // Kept in variables because unregistering passes the same function and client data as
    // registering.
    const auto start = reinterpret_cast<kestrel::EngineNotificationProc>(&kestrel::EnginePrintPageStartCallback);
    const auto end = reinterpret_cast<kestrel::EngineNotificationProc>(&kestrel::EnginePrintPageEndCallback);
    kestrel::EngineExceptionFrame frame;
    if (progress != nullptr) {
      // The start and end of a page come as notifications, not through progressProc, so a job with
      // progress needs both routes.
      RegisterNotification(28, 0, start, progress);
      RegisterNotification(29, 0, end, progress);
    }
    // A destructor does this because PrintDocument throws when a job is cancelled or refused.
    // Without it, a later job would report to this job's holder. It is declared after the
    // exception frame and so runs while the frame is still in place.
    struct Unregister {
      kestrel::CPrintProgressProc::Callback* progress;
      kestrel::EngineNotificationProc start, end;
      ~Unregister() {
        if (progress == nullptr) return;
        UnregisterNotification(29, 0, end, progress);
        UnregisterNotification(28, 0, start, progress);
      }
    } unregister{progress, start, end};
    kestrel::binding::KestrelLibrary::PrintDocument(doc->GetPDDoc(), &record);
  }
  // Settings stay from one Print to the next within a test, so a test that prints again has to
  // reset what it changed.
  CPrintParams params;
};

TEST_F(EngineJob, PostScriptDrawsLikeThePdf) {
  const std::string pdf = ThreePages(dir, "three.pdf");
  contenttest::Document doc = contenttest::Open(pdf);
  const std::string ps = dir.File("three.ps");
  Print(doc.get(), ps);
  EXPECT_EQ(GhostscriptPages(ps), 3);
  for (int page = 1; page <= 3; ++page) {
    const std::string single = dir.File("page.pdf");
    // Pdftoppm is given no page number, so qpdf first cuts the page out into a file of its own.
    contenttest::Run("qpdf '" + pdf + "' --pages . " + std::to_string(page) + " -- '" + single + "'");
    const Image expected = rendertest::Pdftoppm(single, 50);
    const Image drawn = Ghostscript(ps, page, 50);
    // A letter page of 612 by 792 points is 425 by 550 pixels at 50 dpi, with nothing to round, so
    // the sizes have to match exactly.
    ASSERT_EQ(drawn.width, expected.width);
    ASSERT_EQ(drawn.height, expected.height);
    const auto agreement = Compare(drawn, expected);
    EXPECT_TRUE(agreement.Holds()) << "page " << page << ": " << agreement;
  }
}

TEST_F(EngineJob, ARealDocumentsTextDrawsLikeThePdf) {
  const std::string pdf = "/usr/share/doc/texlive-doc/latex/base/clsguide.pdf";
  // The document belongs to the machine's TeX installation and may not be there.
  if (!std::filesystem::exists(pdf)) GTEST_SKIP() << "no " << pdf;
  contenttest::Document doc = contenttest::Open(pdf);
  std::vector<PDPageRange> first = {{0, 0, kestrel::kPageSpecAll, 0}};
  params.SetPageRanges(first);
  const std::string ps = dir.File("guide.ps");
  Print(doc.get(), ps);
  const std::string single = dir.File("guide-1.pdf");
  // qpdf counts pages from 1, so its page 1 is the range's index 0.
  contenttest::Run("qpdf '" + pdf + "' --pages . 1 -- '" + single + "'");
  const Image drawn = Ghostscript(ps, 1, 72), expected = rendertest::Pdftoppm(single, 72);
  ASSERT_LE(std::abs(drawn.width - expected.width), 1);
  ASSERT_LE(std::abs(drawn.height - expected.height), 1);
  // The sizes may differ by a pixel, so both images are cut to the part they share before they are
  // compared.
  const int w = std::min(drawn.width, expected.width), h = std::min(drawn.height, expected.height);
  const auto agreement = Compare(Cropped(drawn, w, h), Cropped(expected, w, h));
  EXPECT_TRUE(agreement.Holds()) << agreement;
}

TEST_F(EngineJob, ProgressCancelAndSelection) {
  contenttest::Document doc = contenttest::Open(ThreePages(dir, "three.pdf"));
  CSharp_new_PrintProgressProc();
  auto* progress = host::Expect<kestrel::CPrintProgressProc>(FactoryClass::PrintProgressProc);
  CSharp_PrintProgressProc_director_connect(progress, &OnProgress);
  auto progressHolder = kestrel::CPrintProgressProc::MakeCallback(progress);
  CSharp_new_PrintCancelProc();
  auto* cancel = host::Expect<kestrel::CPrintCancelProc>(FactoryClass::PrintCancelProc);
  CSharp_PrintCancelProc_director_connect(cancel, &OnCancel);
  auto cancelHolder = kestrel::CPrintCancelProc::MakeCallback(cancel);

  // Pages 3 and 1 (odd pages, reversed).
  std::vector<PDPageRange> odd = {{0, 2, kestrel::kPageSpecOdd, 0}};
  // Odd means the page number counted from 1, so indexes 0 and 2 are chosen; Reverse then prints
  // index 2 first.
  params.SetPageRanges(odd);
  params.record.Reverse = 1;
  g_reports.clear();
  // High enough that the cancel hook is in place but never stops this job.
  g_cancelAfter = 100;
  const std::string ps = dir.File("odd.ps");
  Print(doc.get(), ps, cancelHolder.get(), progressHolder.get());
  EXPECT_EQ(GhostscriptPages(ps), 2);
  std::vector<std::tuple<int, int, float, int>> seen;
  for (const Report& r : g_reports) seen.emplace_back(r.first, r.second, r.fraction, r.stage);
  // The first number is the page's index and the second the document's 3 pages, though only two
  // are printed. Each page gives a stage 200 report at 0 and at 1, then a stage 2 report with the
  // share of the job done: 0.5 after the first of two pages, 1 after the second. Stage 1 opens the
  // job and stage 3 closes it.
  const std::vector<std::tuple<int, int, float, int>> expected = {
      {0, 3, 0.0F, 1}, {2, 3, 0.0F, 200}, {2, 3, 1.0F, 200}, {2, 3, 0.5F, 2},
      {0, 3, 0.0F, 200}, {0, 3, 1.0F, 200}, {0, 3, 1.0F, 2}, {3, 3, 1.0F, 3}};
  EXPECT_EQ(seen, expected);

  // A cancel after page 1 stops the job with an engine error; the file is
  // not written.
  params.SetPageRanges({});
  params.record.Reverse = 0;
  g_cancelAfter = 1;
  g_cancelCalls = 0;
  const std::string cancelled = dir.File("cancelled.ps");
  try {
    Print(doc.get(), cancelled, cancelHolder.get(), progressHolder.get());
    // Reached only if the job returns normally; without it a cancel that did nothing would pass
    // unnoticed.
    ADD_FAILURE() << "the job was not cancelled";
  } catch (const kestrel::framework::KestrelLibraryError& e) {
    EXPECT_EQ(e.errorCode, kestrel::kErrPrintCancelled);
  }
  // The first answer was no and the second yes; the engine does not ask again after that.
  EXPECT_EQ(g_cancelCalls, 2);
  EXPECT_FALSE(std::filesystem::exists(cancelled));

  // Pages outside the document are refused.
  std::vector<PDPageRange> beyond = {{1, 3, kestrel::kPageSpecAll, 0}};
  // Index 3 would be a fourth page. A range in this list is refused when it runs past the end,
  // whereas the document exports cut a too large EndPage to the last page.
  params.SetPageRanges(beyond);
  try {
    Print(doc.get(), dir.File("beyond.ps"));
    ADD_FAILURE() << "pages beyond the document were printed";
  } catch (const kestrel::framework::KestrelLibraryError& e) {
    EXPECT_EQ(e.errorCode, kestrel::kErrPageRange);
  }
  // No notification is left registered: a job without hooks reports nothing.
  params.SetPageRanges({});
  g_reports.clear();
  Print(doc.get(), dir.File("quiet.ps"));
  // This holds although the jobs before it ended by an exception as well as normally.
  EXPECT_TRUE(g_reports.empty());
}


}  // namespace
