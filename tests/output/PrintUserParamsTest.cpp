// Print-user parameters and the printer settings behind them, against the
// private print server's queues.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <cups/cups.h>

#include "model/documents/DocumentExports.h"
#include "model/interop/VectorExports.h"
#include "model/output/PrintUserParamsExports.h"
#include "tests/host/Host.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/PrintServer.h"
#include "tests/support/TestPdfs.h"
#include "win/Printing.h"
#include "win/System.h"
#include "win/TestHooks.h"

namespace {

using host::Kind;
using kestrel::CDocument;
using kestrel::CPrintParams;
using kestrel::CPrintUserParams;
using kestrel::PDPageRange;
using kestrel::interop::FactoryClass;
using testprint::kLongQueue;
using testprint::kMainQueue;
using testprint::kPlainQueue;

// Widens each byte to one UTF-16 unit without decoding, so it is right for ASCII only. A UTF-8
// path or queue name with other characters would come out garbled.
std::u16string U16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Takes ownership: the strings are copied out before the export deletes the vector, so callers
// must not touch the pointer afterwards. Null gives an empty list, which lets a test pass in a
// call it expects to fail and then look at the pending error.
std::vector<std::u16string> Strings(StringVectorNative* vector) {
  std::vector<std::u16string> out;
  if (vector == nullptr) return out;
  out = *vector;
  CSharp_delete_StringVector(vector);
  return out;
}

// The objects under test are made through the exports and then fetched from the host by factory
// class, not taken from a return value. Each test therefore has to fetch what it made before it
// makes the next object of that class.
class PrintUserParams : public kestrel::test::LibraryTest {
 protected:
  // The dialog answer is set outside the fixture, so it is dropped here. This runs after a failed
  // ASSERT too, and a later test cannot pick up an answer it did not ask for.
  void TearDown() override {
    win::test::StopAnsweringPrintDialogs();
    LibraryTest::TearDown();
  }
  static CPrintUserParams* New() {
    CSharp_new_PrintUserParams();
    return host::Expect<CPrintUserParams>(FactoryClass::PrintUserParams);
  }
  // Parameters naming a queue of the print server.
  static CPrintUserParams* For(const std::string& queue) {
    // Both names are set because the tray and paper calls refuse a missing device or port. The
    // queue is not looked up here: an unknown name passes and fails only at the first call that
    // asks the printer.
    CPrintUserParams* params = New();
    CSharp_PrintUserParams_DeviceName_set(params, host::Bstr(U16(queue)));
    CSharp_PrintUserParams_PortName_set(params, host::Bstr(u"file:"));
    EXPECT_TRUE(host::NoPending());
    return params;
  }
  // Null turns into a visible marker, so a comparison with an empty string fails when the export
  // returned no string at all.
  static std::u16string Name(win::BSTR name) { return host::TakeBstr(name).value_or(u"<null>"); }
  // Writes and opens a PDF of blank A4 pages. The references rely on objects being numbered by
  // position from 1: catalog 1, page tree 2, pages from 3. Two pages give Kids "3 0 R 4 0 R " and
  // Count 2.
  CDocument* Document(int pages) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(3 + i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    for (int i = 0; i < pages; ++i) objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
    const std::string path = dir.File("pages.pdf");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the document opens it.
    std::ofstream(path, std::ios::binary) << testpdf::Assemble(objects);
    CSharp_new_Document__SWIG_1(host::Bstr(U16(path)));
    return host::Expect<CDocument>(FactoryClass::Document);
  }
  // A member, so the folder outlasts TearDown; a document opened from it still has its file while
  // the base class cleans up.
  testpdf::TempDir dir;
};

TEST_F(PrintUserParams, StartsWithNothingChosen) {
  CPrintUserParams* params = New();
  EXPECT_FALSE(CSharp_PrintUserParams_EmitToFile_get(params));
  EXPECT_FALSE(CSharp_PrintUserParams_EmitToPrinter_get(params));
  // -1 means not chosen. It has to stay distinct from real values, because the update of the
  // driver settings leaves the paper alone for sizes that are unset.
  EXPECT_EQ(CSharp_PrintUserParams_PaperWidth_get(params), -1);
  EXPECT_EQ(CSharp_PrintUserParams_PaperHeight_get(params), -1);
  EXPECT_EQ(CSharp_PrintUserParams_PaperSource_get(params), -1);
  EXPECT_FALSE(CSharp_PrintUserParams_Collate_get(params));
  EXPECT_EQ(Name(CSharp_PrintUserParams_DeviceName_get(params)), u"");
  EXPECT_EQ(Name(CSharp_PrintUserParams_OutFileName_get(params)), u"");
  // The getters above return an empty string for a name whose field is null, so null and empty
  // look the same to .NET. Only the fields show that nothing is stored.
  EXPECT_EQ(params->DeviceName, nullptr);
  EXPECT_EQ(params->PortName, nullptr);
  EXPECT_EQ(params->devMode, nullptr);
  EXPECT_EQ(params->size, static_cast<kestrel::ASInt32>(sizeof(kestrel::EnginePrintUserParams)));

  // The embedded print parameters are the record's, lent to .NET.
  CSharp_PrintUserParams_PrintParams_get(params);
  auto* printParams = host::Expect<CPrintParams>(FactoryClass::PrintParams, 0);
  EXPECT_EQ(params->printParams, printParams->GetRecord());

  // A name is kept with its own terminated copy; an empty one clears it.
  CSharp_PrintUserParams_OutFileName_set(params, host::Bstr(u"out.ps"));
  ASSERT_NE(params->OutFileName, nullptr);
  EXPECT_EQ(std::u16string(params->OutFileName), u"out.ps");
  CSharp_PrintUserParams_OutFileName_set(params, host::Bstr(u""));
  EXPECT_EQ(params->OutFileName, nullptr);

  // Booleans are stored as 1 or 0; FarEastFontOpt reads back its low half.
  CSharp_PrintUserParams_ShrinkToFit_set(params, 7);
  EXPECT_EQ(params->ShrinkToFit, 1);
  // The whole value 0x1FFFF is stored, but the getter returns the low 16 bits as a signed number:
  // 0xFFFF, which is -1.
  CSharp_PrintUserParams_FarEastFontOpt_set(params, 0x1FFFF);
  EXPECT_EQ(params->FarEastFontOpt, 0x1FFFF);
  EXPECT_EQ(CSharp_PrintUserParams_FarEastFontOpt_get(params), -1);
}

// Needs no print server, since each refusal comes from checking the arguments and names before any
// printer is asked.
TEST_F(PrintUserParams, RefusesWhatIsMissing) {
  CPrintUserParams* params = New();
  CSharp_PrintUserParams_DeviceName_set(params, host::Bstr(u""));
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  };
  // All three rows run with device and port both unset, so each message shows which name that call
  // complains about. The wording differs from call to call and is part of what is checked.
  const Case cases[] = {
      {"no device", [&] { CSharp_PrintUserParams_ChoosePaperSourceBySize(params, 595, 842); },
       "Printer deviceName not set"},
      {"no port, sources", [&] { Strings(CSharp_PrintUserParams_EnumeratePaperSources(params)); },
       "Printer name has not been specified."},
      {"no port, by name", [&] { CSharp_PrintUserParams_PaperSourceIdByName(params, host::Bstr(u"Tray 3")); },
       "portName not set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.call();
    // This also uses up the pending error, so each case starts clean and cannot pass on the
    // message of the one before.
    host::ExpectPending(Kind::Application, c.message);
  }
  // With a device set, the same call gets as far as its port check. The device name can be
  // anything, because the port is missed before a printer is looked for.
  CSharp_PrintUserParams_DeviceName_set(params, host::Bstr(u"anything"));
  CSharp_PrintUserParams_ChoosePaperSourceBySize(params, 595, 842);
  host::ExpectPending(Kind::Application, "Printer portName not set");
  CSharp_PrintUserParams_ChoosePaperSourceBySize(nullptr, 595, 842);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CPrintUserParams *");
  // The port is still unset here, yet the null string is what gets reported: arguments are checked
  // before the state of the parameters.
  CSharp_PrintUserParams_PaperSourceIdByName(params, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  CSharp_PrintUserParams_PosePrintDialog(params, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CDocument const & type is null");
  CSharp_delete_PaperSource(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CPaperSource *");
}

TEST_F(PrintUserParams, ListsAndFindsTrays) {
  KESTREL_REQUIRE_PRINT_SERVER();
  CPrintUserParams* params = For(kMainQueue);
  // A driver that gives its second tray no name (no CUPS queue can).
  win::test::SetTrayNames(kMainQueue, {u"Upper Tray", u"", u" Manual Feed", u"Tray 3"});
  // Tray names are set per queue and other tests use the main queue too. The destructor clears
  // them even when an ASSERT leaves the test early.
  struct Restore {
    ~Restore() { win::test::SetTrayNames(kMainQueue, {}); }
  } restore;
  // The tray without a name is not listed; a leading space is dropped.
  EXPECT_EQ(Strings(CSharp_PrintUserParams_EnumeratePaperSources(params)),
            (std::vector<std::u16string>{u"Upper Tray", u"Manual Feed", u"Tray 3"}));
  ASSERT_TRUE(host::NoPending());
  // Listing the trays also fetched the driver's settings, which were null in new parameters. The
  // paper source read further down comes from them.
  ASSERT_NE(params->devMode, nullptr);
  struct Case {
    const char16_t* name;
    int id;
  };
  // The unnamed tray keeps its place: the trays after it keep their own
  // identifiers.
  for (const Case c : {Case{u"Upper Tray", win::DMBIN_UPPER}, Case{u"Manual Feed", 4}, Case{u"Tray 3", 256 + 3}}) {
    EXPECT_EQ(CSharp_PrintUserParams_PaperSourceIdByName(params, host::Bstr(c.name)), c.id)
        << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    EXPECT_TRUE(host::NoPending());
  }
  // Names match whole and by case, against the trimmed form that was listed. The driver's own
  // spelling with the leading space is therefore unknown, and an empty name does not find the
  // unnamed tray.
  for (const char16_t* unknown : {u"tray 3", u" Manual Feed", u""}) {
    CSharp_PrintUserParams_PaperSourceIdByName(params, host::Bstr(unknown));
    host::ExpectPending(Kind::Application, "Unknown tray name has been specified");
  }
  // The tray the driver sets is the paper source until one is chosen.
  EXPECT_EQ(CSharp_PrintUserParams_PaperSource_get(params), win::DMBIN_UPPER);
  CSharp_PrintUserParams_PaperSource_set(params, 7);
  EXPECT_EQ(CSharp_PrintUserParams_PaperSource_get(params), 7);
  // Every printer handle opened so far has been closed again, by the failed lookups as well.
  EXPECT_EQ(win::test::OpenPrinterCount(), 0);

  CPrintUserParams* missing = For("no-such-queue");
  Strings(CSharp_PrintUserParams_EnumeratePaperSources(missing));
  host::ExpectPending(Kind::Application, "The printer name is not valid.\r\n");
}

// Sizes go in as points and are compared with paper in tenths of a millimetre, points * 254 / 72.
// The fit needs some tolerance: 842 points are 2970.4 tenths, slightly more than A4's 2970, and A4
// must still hold the page.
TEST_F(PrintUserParams, ChoosesTheSmallestPaperThatHoldsThePage) {
  KESTREL_REQUIRE_PRINT_SERVER();
  struct Case {
    const char* queue;
    double width, height;
    short paper, paperWidth, paperLength;
  };
  const Case cases[] = {
      // Either way round, a page of A4's size takes A4 (Letter is too short,
      // Legal and A3 larger).
      {kMainQueue, 595, 842, win::DMPAPER_A4, 2100, 2970},
      {kMainQueue, 842, 595, win::DMPAPER_A4, 2100, 2970},
      {kMainQueue, 612, 792, win::DMPAPER_LETTER, 2159, 2794},
      // A3 is listed first, Legal is smaller; LegalTwin, as small, comes later.
      {kPlainQueue, 595, 842, 5, 2159, 3556},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.queue) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
    // New parameters for each row, so that settings left by one queue or size cannot influence the
    // next choice.
    CPrintUserParams* params = For(c.queue);
    CSharp_PrintUserParams_ChoosePaperSourceBySize(params, c.width, c.height);
    ASSERT_TRUE(host::NoPending());
    ASSERT_NE(params->devMode, nullptr);
    EXPECT_EQ(params->devMode->dmPaperSize, c.paper);
    // The paper keeps its own upright measures even for the 842 by 595 page; turning the page is
    // only a way to make it fit.
    EXPECT_EQ(params->devMode->dmPaperWidth, c.paperWidth);
    EXPECT_EQ(params->devMode->dmPaperLength, c.paperLength);
    // The three bits are DM_PAPERSIZE (2), DM_PAPERLENGTH (4) and DM_PAPERWIDTH (8). A DEVMODE
    // field counts only when its bit is set, so the values above would be ignored without them.
    EXPECT_EQ(params->devMode->dmFields & 0xE, 0xEu);
  }
  CPrintUserParams* params = For(kMainQueue);
  // 1000 points are 3528 tenths of a millimetre, wider than A3's 2970 whichever way round. The
  // call must fail and not settle for the largest paper.
  CSharp_PrintUserParams_ChoosePaperSourceBySize(params, 1000, 1000);
  host::ExpectPending(Kind::Application, "an appropriate paper size could not be found");
}

TEST_F(PrintUserParams, SettingsRoundTripThroughTheDriver) {
  KESTREL_REQUIRE_PRINT_SERVER();
  CPrintUserParams* params = For(kMainQueue);
  // Unset sizes leave the driver's paper (A4) as it is.
  CSharp_PrintUserParams_UpdateDevModeFromPrintUserParamsInternal(params);
  ASSERT_TRUE(host::NoPending());
  ASSERT_NE(params->devMode, nullptr);
  EXPECT_EQ(params->devMode->dmPaperSize, win::DMPAPER_A4);
  EXPECT_EQ(params->devMode->dmPaperWidth, 2100);
  EXPECT_EQ(params->devMode->dmPaperLength, 2970);
  EXPECT_EQ(params->devMode->dmDuplex, win::DMDUP_SIMPLEX);

  // Reading back converts tenths of a millimetre to points and drops the fraction. Letter's 2794
  // give exactly 792, but A4's 2970 give 841.9, read as 841, so the height asked for and the
  // height read differ by one.
  struct Case {
    short width, height;    // points asked for
    short paper;            // what the driver makes of them
    short readWidth, readHeight;  // what reads back
  };
  const int tray3 = CSharp_PrintUserParams_PaperSourceIdByName(params, host::Bstr(u"Tray 3"));
  for (const Case c : {Case{612, 792, win::DMPAPER_LETTER, 612, 792}, Case{595, 842, win::DMPAPER_A4, 595, 841}}) {
    SCOPED_TRACE(c.paper);
    CSharp_PrintUserParams_NCopies_set(params, 3);
    CSharp_PrintUserParams_Collate_set(params, 1);
    CSharp_PrintUserParams_PaperSource_set(params, tray3);
    CSharp_PrintUserParams_PaperWidth_set(params, c.width);
    CSharp_PrintUserParams_PaperHeight_set(params, c.height);
    params->GetPrintParams().GetRecord()->Duplex = 2;
    CSharp_PrintUserParams_UpdateDevModeFromPrintUserParamsInternal(params);
    ASSERT_TRUE(host::NoPending());
    // Copied by value, because the second update below writes the settings again and the two
    // states have to be compared.
    const win::DEVMODEW written = *params->devMode;
    EXPECT_EQ(written.dmCopies, 3);
    EXPECT_EQ(written.dmCollate, 1);
    EXPECT_EQ(written.dmDefaultSource, tray3);
    EXPECT_EQ(written.dmDuplex, win::DMDUP_VERTICAL);
    EXPECT_EQ(written.dmPaperSize, c.paper);

    // Read back into fresh values, then written again: the same settings.
    CSharp_PrintUserParams_NCopies_set(params, 0);
    params->GetPrintParams().GetRecord()->Duplex = 0;
    CSharp_PrintUserParams_UpdatePrintUserParamsFromDevModeInternal(params);
    EXPECT_EQ(CSharp_PrintUserParams_NCopies_get(params), 3);
    EXPECT_TRUE(CSharp_PrintUserParams_Collate_get(params));
    EXPECT_EQ(CSharp_PrintUserParams_PaperWidth_get(params), c.readWidth);
    EXPECT_EQ(CSharp_PrintUserParams_PaperHeight_get(params), c.readHeight);
    EXPECT_EQ(params->GetPrintParams().GetRecord()->Duplex, 2);
    CSharp_PrintUserParams_UpdateDevModeFromPrintUserParamsInternal(params);
    ASSERT_TRUE(host::NoPending());
    // The A4 row now writes 841 points, about 2967 tenths, and must still land on 2100 by 2970. If
    // it did not, the paper would shrink a little with each round trip. The comparison covers the
    // public DEVMODEW, not driver data behind it.
    EXPECT_EQ(std::memcmp(&written, params->devMode, sizeof written), 0);
  }

  // What the driver cannot do is refused, with what came before written.
  CPrintUserParams* plain = For(kPlainQueue);
  // Copies are written before the paper source is examined, and the refusal does not undo them.
  // After a failed update the settings may thus be partly changed.
  CSharp_PrintUserParams_NCopies_set(plain, 2);
  CSharp_PrintUserParams_PaperSource_set(plain, 7);
  CSharp_PrintUserParams_UpdateDevModeFromPrintUserParamsInternal(plain);
  host::ExpectPending(Kind::Application, "Current print driver does not support paper source selection.");
  ASSERT_NE(plain->devMode, nullptr);
  EXPECT_EQ(plain->devMode->dmCopies, 2);
}

// The getter has two sources: the driver's dmCollate until a value is set, and the set value from
// then on. Only 0 and 1 are accepted from the driver; 5 reads as false and leaves an error
// pending.
TEST_F(PrintUserParams, CollationFollowsTheDriverUntilSet) {
  KESTREL_REQUIRE_PRINT_SERVER();
  CPrintUserParams* params = For(kMainQueue);
  CSharp_PrintUserParams_UpdateDevModeFromPrintUserParamsInternal(params);
  ASSERT_NE(params->devMode, nullptr);
  params->devMode->dmCollate = 1;
  EXPECT_TRUE(CSharp_PrintUserParams_Collate_get(params));
  params->devMode->dmCollate = 5;
  EXPECT_FALSE(CSharp_PrintUserParams_Collate_get(params));
  host::ExpectPending(Kind::Application, "Unexpected value in devmode");
  CSharp_PrintUserParams_Collate_set(params, 1);
  EXPECT_TRUE(CSharp_PrintUserParams_Collate_get(params));
  // The driver now says 0, but the value set earlier wins and the getter stays true.
  params->devMode->dmCollate = 0;
  EXPECT_TRUE(CSharp_PrintUserParams_Collate_get(params));
}

TEST_F(PrintUserParams, KeepsTheSettingsOfAPrinterWithALongName) {
  KESTREL_REQUIRE_PRINT_SERVER();
  // A DEVMODE has room for 32 units of device name, terminator included. The queue's name must be
  // too long for that, or the test would not reach the cut-off case.
  ASSERT_GE(std::strlen(kLongQueue), 32u);
  CPrintUserParams* params = For(kLongQueue);
  CSharp_PrintUserParams_UpdateDevModeFromPrintUserParamsInternal(params);
  ASSERT_TRUE(host::NoPending());
  ASSERT_NE(params->devMode, nullptr);
  // As a dialog would: the manual tray chosen in the settings themselves.
  params->devMode->dmDefaultSource = 4;
  // Listing trays checks whether the settings belong to the named printer. The name in them is cut
  // off, so comparing it with the full name would take them for another printer's, fetch new ones
  // and lose tray 4.
  Strings(CSharp_PrintUserParams_EnumeratePaperSources(params));
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(params->devMode->dmDefaultSource, 4);

  // Another printer's settings are replaced by the named printer's.
  CSharp_PrintUserParams_DeviceName_set(params, host::Bstr(U16(kPlainQueue)));
  CSharp_PrintUserParams_UpdateDevModeFromPrintUserParamsInternal(params);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(std::u16string(params->devMode->dmDeviceName), U16(kPlainQueue));
  // The plain queue's driver has no paper source selection, so a set bit here would mean that
  // something of the long-named printer's settings was carried over.
  EXPECT_EQ(params->devMode->dmFields & win::DM_DEFAULTSOURCE, 0u);
}

TEST_F(PrintUserParams, SaysWhenNoPrintSystemAnswers) {
  KESTREL_REQUIRE_PRINT_SERVER();
  // This thread alone now asks a server that is not there.
  const std::string absent = testprint::PrintServer::Get().Folder() + "/absent.sock";
  cupsSetServer(absent.c_str());
  // Null puts the default server back. The tests after this one run on the same thread and would
  // otherwise ask the absent socket too.
  struct Restore {
    ~Restore() { cupsSetServer(nullptr); }
  } restore;
  const auto start = std::chrono::steady_clock::now();
  // Works without a server, since it only stores names; the first request is made by the tray
  // listing below.
  CPrintUserParams* params = For(kMainQueue);
  Strings(CSharp_PrintUserParams_EnumeratePaperSources(params));
  host::ExpectPending(Kind::Application, "The server is unavailable.\r\n");
  EXPECT_EQ(win::SubmitPostScriptJob(params->DeviceName, nullptr, "/dev/null", nullptr), 0);
  EXPECT_EQ(win::GetLastError(), win::RPC_S_SERVER_UNAVAILABLE);
  // An absent server must be reported promptly by both calls together, not after a long wait for a
  // connection.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(PrintUserParams, TakesTheDefaultPrinter) {
  KESTREL_REQUIRE_PRINT_SERVER();
  CDocument* document = Document(10);
  CPrintUserParams* params = New();
  // Counted after the document and the parameters exist, so that the later difference comes from
  // the dialog call alone.
  const long blocks = win::test::LiveGlobalBlocks();
  CSharp_PrintUserParams_UseDefaultPrinter(params, document);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(Name(CSharp_PrintUserParams_DeviceName_get(params)), U16(kMainQueue));
  EXPECT_EQ(Name(CSharp_PrintUserParams_DriverName_get(params)), u"CUPS");
  EXPECT_EQ(Name(CSharp_PrintUserParams_PortName_get(params)),
            U16("file://" + testprint::PrintServer::Get().OutputPath(kMainQueue)));
  EXPECT_TRUE(CSharp_PrintUserParams_EmitToPrinter_get(params));
  EXPECT_FALSE(CSharp_PrintUserParams_EmitToFile_get(params));
  EXPECT_EQ(CSharp_PrintUserParams_StartPage_get(params), 0);
  // Pages count from 0, so a document of 10 pages ends at 9. The range in the print parameters has
  // to agree with the start and end page.
  EXPECT_EQ(CSharp_PrintUserParams_EndPage_get(params), 9);
  const std::vector<PDPageRange> ranges = params->GetPrintParams().GetPageRanges();
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].StartPage, 0);
  EXPECT_EQ(ranges[0].EndPage, 9);
  EXPECT_EQ(ranges[0].PageSpec, kestrel::kPageSpecAll);
  EXPECT_EQ(CSharp_PrintUserParams_NCopies_get(params), 1);
  EXPECT_EQ(CSharp_PrintUserParams_PaperWidth_get(params), 595);
  // The record numbers duplex differently from a DEVMODE. This queue's default is DMDUP_SIMPLEX,
  // as the round trip test finds, and it arrives as 3, which in a DEVMODE would mean two-sided on
  // the short edge.
  EXPECT_EQ(params->GetPrintParams().GetRecord()->Duplex, 3);
  // The dialog's blocks are freed; only the kept settings remain.
  EXPECT_EQ(win::test::LiveGlobalBlocks(), blocks + 1);

  // No dialog can be shown, and the library says so.
  CPrintUserParams* asked = New();
  EXPECT_FALSE(CSharp_PrintUserParams_PosePrintDialog(asked, document));
  // Takes the error out of the queue; at() throws if none is pending, so a silent failure of the
  // dialog still fails the test.
  const host::Pending error = host::TakePending().at(0);
  EXPECT_NE(error.message.find("No print dialog can be shown"), std::string::npos) << error.message;
}

TEST_F(PrintUserParams, TakesWhatTheUserChoseInTheDialog) {
  KESTREL_REQUIRE_PRINT_SERVER();
  CDocument* document = Document(10);
  win::test::PrintDialogAnswer answer;
  // The dialog counts pages from 1 and the parameters from 0: pages 3 to 5 become 2 to 4, in the
  // start and end page as well as in the range.
  answer.fromPage = 3;
  answer.toPage = 5;
  answer.copies = 2;
  answer.collate = true;
  answer.duplex = win::DMDUP_VERTICAL;
  win::test::AnswerPrintDialogs(answer);
  CPrintUserParams* params = New();
  EXPECT_TRUE(CSharp_PrintUserParams_PosePrintDialog(params, document));
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(CSharp_PrintUserParams_StartPage_get(params), 2);
  EXPECT_EQ(CSharp_PrintUserParams_EndPage_get(params), 4);
  const std::vector<PDPageRange> ranges = params->GetPrintParams().GetPageRanges();
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].StartPage, 2);
  EXPECT_EQ(ranges[0].EndPage, 4);
  EXPECT_EQ(CSharp_PrintUserParams_NCopies_get(params), 2);
  EXPECT_TRUE(CSharp_PrintUserParams_Collate_get(params));
  EXPECT_EQ(params->GetPrintParams().GetRecord()->Duplex, 2);

  // A cancelled dialog changes nothing.
  answer.confirm = false;
  win::test::AnswerPrintDialogs(answer);
  CPrintUserParams* cancelled = New();
  EXPECT_FALSE(CSharp_PrintUserParams_PosePrintDialog(cancelled, document));
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(cancelled->DeviceName, nullptr);
  EXPECT_EQ(cancelled->devMode, nullptr);
}

TEST_F(PrintUserParams, TakesOnlySoundDialogBlocks) {
  KESTREL_REQUIRE_PRINT_SERVER();
  // Blocks as a dialog hands them over, to damage one way or another.
  win::PRINTDLGW dialog{};
  dialog.lStructSize = sizeof dialog;
  // PD_RETURNDEFAULT hands back the default printer's two blocks without showing a dialog. It
  // requires both handles to be null on entry, which is why makeBlocks clears them first; by then
  // the old ones have been freed or given away.
  dialog.Flags = win::PD_RETURNDEFAULT;
  auto makeBlocks = [&] {
    dialog.hDevMode = dialog.hDevNames = nullptr;
    EXPECT_TRUE(win::PrintDlgW(&dialog));
  };
  // The export takes handles as 32-bit integers, so this narrowing relies on the layer's handle
  // values fitting an int.
  auto asInt = [](win::HGLOBAL h) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(h)); };
  const long blocks = win::test::LiveGlobalBlocks();
  struct Case {
    const char* what;
    // The damage functions capture the dialog by reference and lock whatever handles it holds when
    // called, so makeBlocks has to run first for each case.
    std::function<void()> damage;
    const char* message;
  };
  const Case cases[] = {
      {"an offset past the end",
       [&] { static_cast<win::DEVNAMES*>(win::GlobalLock(dialog.hDevNames))->wOutputOffset = 0x7FFF; },
       "The printer names of the print dialog are damaged."},
      {"a driver part past the end",
       [&] { static_cast<win::DEVMODEW*>(win::GlobalLock(dialog.hDevMode))->dmDriverExtra = 4000; },
       "The printer settings of the print dialog are damaged."},
      {"a short settings size",
       [&] { static_cast<win::DEVMODEW*>(win::GlobalLock(dialog.hDevMode))->dmSize = 20; },
       "The printer settings of the print dialog are damaged."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeBlocks();
    c.damage();
    CPrintUserParams* params = New();
    CSharp_PrintUserParams_UpdateDevModeAndNamesFromPrintDlgInternal(params, asInt(dialog.hDevMode),
                                                                     asInt(dialog.hDevNames));
    host::ExpectPending(Kind::Application, c.message);
    // Only one block is damaged per case, yet neither half is taken: both are checked before the
    // parameters change.
    EXPECT_EQ(params->DeviceName, nullptr);
    EXPECT_EQ(params->devMode, nullptr);
    // Both blocks were taken over and freed.
    EXPECT_EQ(win::test::LiveGlobalBlocks(), blocks);
  }
  // A number the layer never handed out is not read.
  makeBlocks();
  CPrintUserParams* params = New();
  CSharp_PrintUserParams_UpdateDevModeAndNamesFromPrintDlgInternal(params, 0x7654320, asInt(dialog.hDevNames));
  host::ExpectPending(Kind::Application, "The handle is not valid.\r\n");
  EXPECT_EQ(params->DeviceName, nullptr);
  // The real settings block was never passed in, so it is still the test's to free. The names
  // block went with the failed call, and the final count holds only if that call freed it.
  win::GlobalFree(dialog.hDevMode);
  // A null block changes nothing; the other is still freed.
  makeBlocks();
  win::GlobalFree(dialog.hDevMode);
  CSharp_PrintUserParams_UpdateDevModeAndNamesFromPrintDlgInternal(params, 0, asInt(dialog.hDevNames));
  EXPECT_TRUE(host::NoPending());
  EXPECT_EQ(params->DeviceName, nullptr);
  EXPECT_EQ(win::test::LiveGlobalBlocks(), blocks);
}

TEST_F(PrintUserParams, SubmitsPostScriptJobsWithTheSettings) {
  KESTREL_REQUIRE_PRINT_SERVER();
  const testprint::PrintServer& server = testprint::PrintServer::Get();
  const std::string postScript =
      "%!PS-Adobe-3.0\n%%Pages: 2\n%%EndComments\n%%Page: 1 1\nshowpage\n%%Page: 2 2\nshowpage\n%%EOF\n";
  const std::string path = dir.File("job.ps");
  std::ofstream(path, std::ios::binary) << postScript;

  CPrintUserParams* params = For(kMainQueue);
  CSharp_PrintUserParams_NCopies_set(params, 2);
  CSharp_PrintUserParams_Collate_set(params, 1);
  CSharp_PrintUserParams_PaperSource_set(params, CSharp_PrintUserParams_PaperSourceIdByName(params, host::Bstr(u"Tray 3")));
  // This writes Letter into the driver settings directly. The parameters' own width and height
  // stay unset, so the update below adds copies, collation, tray and duplex without replacing the
  // paper.
  CSharp_PrintUserParams_ChoosePaperSourceBySize(params, 612, 792);
  params->GetPrintParams().GetRecord()->Duplex = 2;
  CSharp_PrintUserParams_UpdateDevModeFromPrintUserParamsInternal(params);
  ASSERT_TRUE(host::NoPending());

  // The queue prints to a file that earlier jobs may have written; it has to be emptied before
  // submitting for the comparison below to see this job alone.
  server.ClearOutput(kMainQueue);
  const int id = win::SubmitPostScriptJob(params->DeviceName, params->devMode, path.c_str(), "two pages");
  ASSERT_GT(id, 0) << win::LastPrintSystemMessage();
  // Waits for the job to finish, since the output file is complete only then.
  const testprint::Job job = server.WaitForJob(id);
  // IPP's job state 9 is "completed"; a cancelled or aborted job would end with another number.
  EXPECT_EQ(job.Get("job-state"), "9");
  EXPECT_EQ(job.Get("copies"), "2");
  EXPECT_EQ(job.Get("sides"), "two-sided-long-edge");
  EXPECT_EQ(job.Get("multiple-document-handling"), "separate-documents-collated-copies");
  // The job carries the driver's keyword for the tray, without the space of the displayed name
  // "Tray 3".
  EXPECT_EQ(job.Get("InputSlot"), "Tray3");
  EXPECT_EQ(job.Get("media"), "Letter");
  EXPECT_EQ(job.Get("job-name"), "two pages");
  // The data arrives byte for byte and once, although 2 copies were asked for: copies travel as a
  // job attribute, not as repeated PostScript.
  EXPECT_EQ(server.ReadOutput(kMainQueue), postScript);

  // Without settings the queue's own defaults hold.
  const int plain = win::SubmitPostScriptJob(u"kestrel-plain", nullptr, path.c_str(), nullptr);
  ASSERT_GT(plain, 0) << win::LastPrintSystemMessage();
  // With no title given, the job is named after the file, without its folder.
  EXPECT_EQ(server.WaitForJob(plain).Get("job-name"), "job.ps");

  // Job numbers are positive, and 0 means failure. An unknown queue is told by the last error; for
  // a missing file the print system's message must at least say something.
  EXPECT_EQ(win::SubmitPostScriptJob(u"no-such-queue", nullptr, path.c_str(), nullptr), 0);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PRINTER_NAME);
  EXPECT_EQ(win::SubmitPostScriptJob(params->DeviceName, nullptr, dir.File("missing.ps").c_str(), nullptr), 0);
  EXPECT_FALSE(win::LastPrintSystemMessage().empty());
}

}  // namespace
