/*
 * Drives the save paths of CDocument and checks what lands on disk. Most tests open or create a
 * document through the CSharp_ exports, change it with Mark, save it, and then let qpdf read the
 * file on its own through Inspect, so the engine's own view of its output is not the only witness.
 * Errors from the exports are not thrown to the test: they wait in the host, and a test has to
 * take each one it provokes before it ends. Bit 0x1 of the flag word decides the main split: with
 * it a whole new file is written to the given path, without it an update is appended to the
 * document's present file.
 */
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <functional>
#include <memory>
#include <utility>
#include <thread>
#include <vector>

#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/binding/Library.h"
#include "model/documents/DocumentExports.h"
#include "model/documents/DocumentPropertiesExports.h"
#include "model/documents/PageExports.h"
#include "model/framework/Strings.h"
#include "model/interop/CallbackClasses.h"
#include "model/interop/LibraryExports.h"
#include "tests/host/Host.h"
#include "tests/support/TestPdfs.h"

namespace {

using host::Kind;
using kestrel::CDocument;
using kestrel::interop::FactoryClass;
namespace Cos = kestrel::binding::Cos;

constexpr char kNoLongerValid[] = "Object is no longer valid (perhaps a parent object was already destroyed)";

std::u16string Wide(const std::string& text) { return kestrel::framework::UTF8ToUTF16(text); }

// Puts /Kestrel value into the document's catalog.
void Mark(CDocument* doc, int value) {
  // The frame has to be in place before the first engine call. Mark opens its own one, so it can
  // be called from a cancel procedure or from a plain thread as well as from a test body.
  kestrel::EngineExceptionFrame frame;
  const kestrel::CosDoc cos = kestrel::binding::PDModel::GetCosDoc(doc->GetPDDoc());
  Cos::DictPutByText(Cos::DocGetRoot(cos), "Kestrel", Cos::NewInteger(cos, 0, value));
}

// What qpdf finds in a file: its catalog's /Kestrel, its page count, and
// whether reading every object and stream gave any warning.
struct Found {
  // Stays -1 when the catalog has no /Kestrel or one that is not an integer, so tests mark with
  // values of zero or more.
  long long mark = -1;
  int pages = 0;
  bool clean = false;
};
Found Inspect(const std::string& file) {
  QPDF pdf;
  // Only keeps the warnings from being printed; qpdf still records them, and anyWarnings below
  // still sees them.
  pdf.setSuppressWarnings(true);
  pdf.processFile(file.c_str());
  Found found;
  QPDFObjectHandle mark = pdf.getRoot().getKey("/Kestrel");
  if (mark.isInteger()) found.mark = mark.getIntValue();
  found.pages = static_cast<int>(pdf.getAllPages().size());
  // qpdf resolves objects and decodes streams on demand, so a damaged one would raise no warning
  // unless it is touched. For this reason clean is computed last, after the page tree, the objects
  // and the stream data have been read.
  for (auto& object : pdf.getAllObjects()) {
    if (object.isStream()) object.getStreamData(qpdf_dl_generalized);
  }
  found.clean = !pdf.anyWarnings();
  return found;
}

// Fixture that gives each test a fresh set of hooks, a library and an empty folder. The folder is
// a member, so it is destroyed after TearDown and still exists while the proxies are released.
// Documents come back as plain pointers that the tests never delete; they belong to the proxies of
// the host.
class DocumentSave : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Install();
    kestrel::test::ResetHooks();
    // The library comes first, before a test makes any document, and its proxy is claimed at once
    // so that the next one expected is the document's.
    CSharp_new_Library__SWIG_0();
    host::Expect<kestrel::CLibrary>(FactoryClass::Library);
  }
  void TearDown() override {
    // An error that a test provoked but did not take fails it here, even if its other checks
    // passed.
    EXPECT_TRUE(host::NoPending());
    host::ReleaseProxies();
  }

  CDocument* Open(const std::string& path) {
    const host::Bstr bstr(Wide(path));
    CSharp_new_Document__SWIG_1(bstr);
    // Null when the export made no proxy, which is how a refused open shows; the error itself then
    // stays pending.
    return host::Proxies().empty() ? nullptr : host::Expect<CDocument>(FactoryClass::Document);
  }
  CDocument* New() {
    CSharp_new_Document__SWIG_0();
    return host::Expect<CDocument>(FactoryClass::Document);
  }
  void Save(CDocument* doc, int flags, const std::string& path) {
    const host::Bstr bstr(Wide(path));
    CSharp_Document_Save__SWIG_0(doc, flags, bstr);
  }
  std::string Pdf(const std::string& name, int pages = 3) {
    const std::string file = dir.File(name);
    testpdf::Write(file, testpdf::Layout::Pages(pages));
    return file;
  }
  // The files of the folder, to see that a failed save left nothing behind.
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(dir.File("")))) {
      names.push_back(entry.path().filename().string());
    }
    // A directory is iterated in no specified order, so the names are sorted to make two listings
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
  }

  testpdf::TempDir dir;
};

TEST_F(DocumentSave, AFullSaveWritesAFileThatReopensAndBecomesTheName) {
  CDocument* doc = Open(Pdf("in.pdf"));
  Mark(doc, 7);
  // The bytes E4 B8 AD are the UTF-8 form of U+4E2D. The name passes through UTF-16 on its way
  // into the export, so a save that mangled it would leave Inspect without a file to read.
  const std::string out = dir.File("out \xE4\xB8\xAD.pdf");
  Save(doc, 1, out);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(*doc->Impl()->fileName, Wide(out));
  const Found found = Inspect(out);
  EXPECT_EQ(found.mark, 7);
  EXPECT_EQ(found.pages, 3);
  EXPECT_TRUE(found.clean);
  CDocument* again = Open(out);
  ASSERT_NE(again, nullptr);
}

TEST_F(DocumentSave, SavingWithoutTheFullBitLeavesTheNameAndCloseAfterSaveCloses) {
  const std::string in = Pdf("in.pdf");
  CDocument* doc = Open(in);
  Mark(doc, 1);
  Save(doc, 0, dir.File("ignored.pdf"));  // an update of the document's own file
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(*doc->Impl()->fileName, Wide(in));
  EXPECT_EQ(Inspect(in).mark, 1);

  const std::string out = dir.File("closed.pdf");
  // 0x4001 is the full bit 0x1 together with 0x4000, which closes the document once it is saved.
  // The explicit close that follows must therefore find the object already invalid.
  Save(doc, 0x4001, out);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(Inspect(out).mark, 1);
  CSharp_Document_Close(doc);
  host::ExpectPending(Kind::Application, kNoLongerValid);
}

TEST_F(DocumentSave, TheStoredNameIsNeededAndUsed) {
  CDocument* doc = New();
  // This overload takes no path and relies on the stored name, which a new document lacks until
  // its first full save.
  CSharp_Document_Save__SWIG_2(doc, 2);
  host::ExpectPending(Kind::Application, "Document does not have a saved filename");
  // A path does not help here: without bit 0x1 the save wants an existing file of the document to
  // append to, and there is none.
  Save(doc, 0, dir.File("x.pdf"));
  const host::Pending p = host::TakePending().at(0);
  EXPECT_EQ(p.code, kestrel::kErrNoFileToSave);

  const std::string out = dir.File("new.pdf");
  Save(doc, 1, out);
  Mark(doc, 9);
  // No path again, but the full save above has stored one, so the new mark 9 has to turn up in
  // that same file.
  CSharp_Document_Save__SWIG_3(doc, 1, nullptr, nullptr);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(Inspect(out).mark, 9);
}

// Checks how one 32-bit argument is spread over the fields of the engine's record. For 0x8011, bit
// 0x8000 becomes deterministicID 1 and 0x11 stays in flags. For 0x40030003, the upper half 0x4003
// goes to flags2 and the lower half leaves 0x3. Bit 0x4000 of the lower half is taken out too, so
// 0x4001 reaches the engine as 0x1. A target is passed just when bit 0x1 is set.
TEST_F(DocumentSave, TheFlagWordIsSplitIntoTheSaveRecord) {
  CDocument* doc = Open(Pdf("in.pdf"));
  struct Case {
    std::uint32_t flags;
    kestrel::ASUns16 engineFlags;
    bool target;
    kestrel::ASUns16 deterministicID;
    kestrel::ASUns32 flags2;
  } cases[] = {
      {0x1, 0x1, true, 0, 0},
      {0x0, 0x0, false, 0, 0},
      {0x8011, 0x11, true, 1, 0},
      {0x40030003, 0x3, true, 0, 0x4003},
      {0x4001, 0x1, true, 0, 0},  // last: it closes the document
  };
  for (const Case& c : cases) {
    // Set again in each round because a save uses it up: it travels as the record's minor version
    // and is back at -1 afterwards.
    doc->PendingMinorVersion = 4;
    Save(doc, static_cast<int>(c.flags), dir.File("out.pdf"));
    ASSERT_TRUE(host::NoPending()) << c.flags;
    const kestrel::PDSaveRecord record = kestrel::test::LastSaveRecord();
    EXPECT_EQ(record.size, sizeof(kestrel::PDSaveRecord));
    EXPECT_EQ(record.flags, c.engineFlags) << c.flags;
    EXPECT_EQ(record.target != nullptr, c.target) << c.flags;
    EXPECT_EQ(record.fs, nullptr);
    EXPECT_EQ(record.deterministicID, c.deterministicID) << c.flags;
    EXPECT_EQ(record.flags2, c.flags2) << c.flags;
    EXPECT_EQ(record.major, 0);
    EXPECT_EQ(record.minor, 4);
    EXPECT_EQ(record.monitor, nullptr);
    EXPECT_EQ(record.cancel, nullptr);
    // In the last round the document is closed by now, but the CDocument object itself still
    // exists, so its field can be read.
    EXPECT_EQ(doc->PendingMinorVersion, -1);
  }
}

TEST_F(DocumentSave, AnUpdateKeepsTheOriginalBytesAndReadsBackClean) {
  const std::string in = Pdf("in.pdf", 5);
  const std::string before = testpdf::Read(in);
  CDocument* doc = Open(in);
  Mark(doc, 3);
  Save(doc, 0, "");  // the target of an update is the document's file; the path only titles errors
  // Although an update does not write to the path, an empty one is still refused, and the file is
  // untouched when the next save runs.
  host::ExpectPending(Kind::Application, "empty file name");
  Save(doc, 0, in);
  ASSERT_TRUE(host::NoPending());
  const std::string after = testpdf::Read(in);
  ASSERT_GT(after.size(), before.size());
  // An update only appends: the old file must be a byte-for-byte prefix of the new one, which
  // keeps the offsets in its old tables valid.
  EXPECT_EQ(after.substr(0, before.size()), before);
  Found found = Inspect(in);
  EXPECT_EQ(found.mark, 3);
  EXPECT_EQ(found.pages, 5);
  EXPECT_TRUE(found.clean);

  // A second update follows the first one.
  Mark(doc, 4);
  Save(doc, 0, in);
  // The prefix is now the file with the first update in it, so the second may not overwrite the
  // first one's section.
  EXPECT_EQ(testpdf::Read(in).substr(0, after.size()), after);
  EXPECT_EQ(Inspect(in).mark, 4);
}

// A file whose table lists more entries than it has objects (free ones at
// its end), with a page of generation 2.
std::string SparseFile() {
  const std::vector<std::string> objects = {
      "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n",
      "2 0 obj\n<< /Type /Pages /Kids [3 2 R] /Count 1 >>\nendobj\n",
      "3 2 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>\nendobj\n",
  };
  // This header is 9 bytes long, so object 1 starts at offset 9 and its table entry reads
  // "0000000009 00000 n". Offsets are taken from the growing string, so the object texts can be
  // edited without recounting.
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> at;
  for (const std::string& object : objects) {
    at.push_back(out.size());
    out += object;
  }
  const std::size_t table = out.size();
  out += "xref\n0 9\n0000000000 65535 f\r\n";
  // These have to agree with the object headers above: the page is "3 2 obj" and its parent refers
  // to it as "3 2 R".
  const int generations[] = {0, 0, 2};
  for (std::size_t i = 0; i < at.size(); ++i) {
    char entry[32];
    // A table entry is exactly 20 bytes: ten digits, a space, five digits, a space, the letter and
    // a two-byte line end. Readers find entries by multiplying, so a one-byte line end would shift
    // all later ones.
    std::snprintf(entry, sizeof entry, "%010zu %05d n\r\n", at[i], generations[i]);
    out += entry;
  }
  // Entries 4 to 8 are free. With entry 0 and the three objects that makes nine, matching both "0
  // 9" and /Size 9, while the highest object in use is 3.
  for (int i = 4; i < 9; ++i) out += "0000000000 00001 f\r\n";
  out += "trailer\n<< /Size 9 /Root 1 0 R >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
  return out;
}

// The /Size of a file's last trailer.
long long LastTrailerSize(const std::string& bytes) {
  // Searching from the last "trailer" skips those of earlier sections in an updated file. If there
  // is no trailer, rfind gives npos, the find from there fails too, and the result is -1. The 5
  // added below is the length of "/Size".
  const std::size_t at = bytes.find("/Size", bytes.rfind("trailer"));
  return at == std::string::npos ? -1 : std::atoll(bytes.c_str() + at + 5);
}

TEST_F(DocumentSave, AnUpdateNeverShrinksTheTable) {
  const std::string in = dir.File("sparse.pdf");
  testpdf::Store(in, SparseFile());
  CDocument* doc = Open(in);
  Mark(doc, 6);
  Save(doc, 0, in);
  ASSERT_TRUE(host::NoPending());
  const Found found = Inspect(in);
  EXPECT_EQ(found.mark, 6);
  EXPECT_EQ(found.pages, 1);
  EXPECT_TRUE(found.clean);
  // Only the catalog was rewritten, and the highest number in use is 3, so a size worked out from
  // live objects would be 4. The update has to carry the old 9 forward.
  EXPECT_EQ(LastTrailerSize(testpdf::Read(in)), 9);
  // And one that adds an object.
  {
    kestrel::EngineExceptionFrame frame;
    const kestrel::CosDoc cos = kestrel::binding::PDModel::GetCosDoc(doc->GetPDDoc());
    Cos::DictPutByText(Cos::DocGetRoot(cos), "Extra", Cos::NewDict(cos, 1, 1));
  }
  Save(doc, 0, in);
  ASSERT_TRUE(host::NoPending());
  // Only a lower bound is checked, so the new object may take over a free number or be given one
  // past the end.
  EXPECT_GE(LastTrailerSize(testpdf::Read(in)), 9);
  EXPECT_TRUE(Inspect(in).clean);
}

TEST_F(DocumentSave, FullSavesWithObjectStreamsAndLinearizationReadBack) {
  CDocument* doc = Open(Pdf("in.pdf", 4));
  Mark(doc, 5);
  // The flag value in decimal becomes part of the file name: 0x1 | 0x10 gives out17.pdf, 0x1 |
  // 0x20 gives out33.pdf, 0x1 | 0x4 gives out5.pdf and 0x3 gives out3.pdf. The checks after the
  // loop open two of them by these names.
  for (int flags : {0x1 | 0x10, 0x1 | 0x20, 0x1 | 0x4, 0x3}) {
    const std::string out = dir.File("out" + std::to_string(flags) + ".pdf");
    Save(doc, flags, out);
    ASSERT_TRUE(host::NoPending()) << flags;
    const Found found = Inspect(out);
    EXPECT_EQ(found.mark, 5) << flags;
    EXPECT_EQ(found.pages, 4) << flags;
    EXPECT_TRUE(found.clean) << flags;
  }
  QPDF packed;
  packed.processFile(dir.File("out17.pdf").c_str());
  EXPECT_TRUE(packed.getXRefTable().size() > 0);
  QPDF linear;
  linear.processFile(dir.File("out5.pdf").c_str());
  EXPECT_TRUE(linear.isLinearized());
}

// Updates of files whose tables are streams, whose objects sit in object
// streams, or that are linearized.
TEST_F(DocumentSave, UpdatesFollowEveryKindOfTable) {
  CDocument* source = Open(Pdf("in.pdf", 4));
  for (const int flags : {0x1 | 0x10, 0x1 | 0x4}) {
    const std::string file = dir.File("kind" + std::to_string(flags) + ".pdf");
    Save(source, flags, file);
    ASSERT_TRUE(host::NoPending()) << flags;
    const std::string before = testpdf::Read(file);
    CDocument* doc = Open(file);
    // The flags double as the mark, 17 or 5, so each file is told from the other and from an
    // unmarked one.
    Mark(doc, flags);
    {
      kestrel::EngineExceptionFrame frame;
      const kestrel::CosDoc cos = kestrel::binding::PDModel::GetCosDoc(doc->GetPDDoc());
      // A page dictionary of the file changes too (in an object stream when there are some).
      const kestrel::CosObj kids = Cos::DictGetByText(Cos::DictGetByText(Cos::DocGetRoot(cos), "Pages"), "Kids");
      Cos::DictPutByText(Cos::ArrayGet(kids, 1), "Kestrel", Cos::NewInteger(cos, 0, 1));
    }
    Save(doc, 0, file);
    ASSERT_TRUE(host::NoPending()) << flags;
    const std::string after = testpdf::Read(file);
    EXPECT_EQ(after.substr(0, before.size()), before) << flags;
    const Found found = Inspect(file);
    EXPECT_EQ(found.mark, flags);
    EXPECT_EQ(found.pages, 4);
    EXPECT_TRUE(found.clean) << flags;
    QPDF pdf;
    pdf.processFile(file.c_str());
    // Index 1 is the second page both here and in the Kids array changed above, as both count from
    // zero.
    QPDFObjectHandle page = pdf.getAllPages().at(1);
    EXPECT_EQ(page.getKey("/Kestrel").getIntValue(), 1) << flags;
    CSharp_Document_Close(doc);
  }
}

TEST_F(DocumentSave, ASaveOverItsOwnFileWorks) {
  const std::string in = Pdf("in.pdf", 2);
  CDocument* doc = Open(in);
  Mark(doc, 11);
  // Source and target are one path, so the save has to read the document from the very file it
  // replaces.
  Save(doc, 1, in);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(Inspect(in).mark, 11);
  // Its objects still read after the file was replaced, and an update now
  // rewrites (the new file numbers objects its own way).
  Mark(doc, 12);
  Save(doc, 0, in);
  ASSERT_TRUE(host::NoPending());
  const Found found = Inspect(in);
  EXPECT_EQ(found.mark, 12);
  EXPECT_TRUE(found.clean);
}

TEST_F(DocumentSave, AFailedSaveLeavesTheTargetAndTheDocumentAsTheyWere) {
  const std::string in = Pdf("in.pdf");
  const std::string target = Pdf("target.pdf", 1);
  const std::string targetBytes = testpdf::Read(target);
  CDocument* doc = Open(in);
  Mark(doc, 2);
  // Taken once both files exist and before any save, so a temporary file left by one of the
  // failures below would show up as an extra name.
  const std::vector<std::string> files = Files();

  struct Cancel : kestrel::CCancelProc {
    bool Call() override { return true; }
  } cancel;
  const host::Bstr path(Wide(target));
  // The close bit is set on purpose: a cancelled save must not carry out the close, and the saves
  // that follow use the same document.
  CSharp_Document_Save__SWIG_1(doc, 0x4001, path, nullptr, &cancel);
  host::Pending p = host::TakePending().at(0);
  EXPECT_EQ(p.kind, Kind::Library);
  EXPECT_EQ(p.code, kestrel::kErrSaveCancelled);
  EXPECT_EQ(p.title, Wide(target));

  std::filesystem::permissions(target, std::filesystem::perms::owner_read);
  Save(doc, 1, target);
  p = host::TakePending().at(0);
  EXPECT_EQ(p.code, kestrel::kErrFileReadOnly);
  std::filesystem::permissions(target, std::filesystem::perms::owner_all);

  const std::string nowhere = dir.File("no such folder/out.pdf");
  Save(doc, 1, nowhere);
  p = host::TakePending().at(0);
  EXPECT_EQ(p.code, kestrel::kErrFileNotFound);
  EXPECT_EQ(p.title, Wide(nowhere));

  Save(doc, 1, dir.File(""));  // a folder
  EXPECT_EQ(host::TakePending().at(0).kind, Kind::Library);

  EXPECT_EQ(testpdf::Read(target), targetBytes);
  // Compared before the last save, which adds fine.pdf to the folder.
  EXPECT_EQ(Files(), files);
  EXPECT_EQ(*doc->Impl()->fileName, Wide(in));
  Save(doc, 1, dir.File("fine.pdf"));  // still open and usable
  EXPECT_TRUE(host::NoPending());
}

TEST_F(DocumentSave, ASaveThroughALinkReplacesTheFileItNames) {
  namespace fs = std::filesystem;
  const std::string real = Pdf("real.pdf", 1);
  // Mode 0640 can be told from the modes a new file commonly gets, so the check after the save
  // shows that the mode of the replaced file was kept.
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const std::string link = dir.File("link.pdf");
  fs::create_symlink(real, link);
  CDocument* doc = Open(Pdf("in.pdf", 2));
  Mark(doc, 21);
  Save(doc, 1, link);
  ASSERT_TRUE(host::NoPending());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Inspect(real).mark, 21);
  EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The document is now of the link's file, and an update goes there too.
  Mark(doc, 22);
  Save(doc, 0, link);
  ASSERT_TRUE(host::NoPending());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Inspect(real).mark, 22);
  // The exact list shows that neither save left a helper file beside the link or its target.
  EXPECT_EQ(Files(), (std::vector<std::string>{"in.pdf", "link.pdf", "real.pdf"}));

  // A new file has the mode the umask leaves.
  const mode_t mask = ::umask(027);
  Save(doc, 1, dir.File("new.pdf"));
  ::umask(mask);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(fs::status(dir.File("new.pdf")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(DocumentSave, TheMonitorHearsTheSave) {
  CDocument* doc = Open(Pdf("in.pdf", 50));
  struct Monitor : kestrel::CProgressMonitor {
    void BeginOperation() override { ++begun; }
    void EndOperation() override { ++ended; }
    void SetCurrentValue(std::int32_t value) override { values.push_back(value); }
    int begun = 0;
    int ended = 0;
    std::vector<int> values;
  } monitor;
  struct NeverCancel : kestrel::CCancelProc {
    bool Call() override {
      ++asked;
      return false;
    }
    int asked = 0;
  } cancel;
  const host::Bstr path(Wide(dir.File("out.pdf")));
  CSharp_Document_Save__SWIG_1(doc, 1, path, &monitor, &cancel);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(monitor.begun, 1);
  EXPECT_EQ(monitor.ended, 1);
  ASSERT_FALSE(monitor.values.empty());
  // Progress is reported on a scale that ends at 100, the same number the monitor holds as its
  // Duration.
  EXPECT_EQ(monitor.values.back(), 100);
  EXPECT_GT(cancel.asked, 0);
  EXPECT_EQ(monitor.Duration, 100);
}

// The client's monitor and cancel procedure run while the engine is free:
// they may use it from another thread, or use the document being saved.
TEST_F(DocumentSave, TheMonitorMayUseTheEngineWhileTheSaveRuns) {
  const std::string in = Pdf("in.pdf", 20);
  {
    CDocument* doc = Open(in);
    struct Monitor : kestrel::CProgressMonitor {
      void SetCurrentValue(std::int32_t) override {
        // Progress arrives many times, but only the first call starts the other thread; a valid
        // future marks that it has been done.
        if (done.valid()) return;
        // The destructor of a future from std::async waits for its task. If the limit below runs
        // out, the task can still finish after the save returns, when the monitor goes out of
        // scope, so a failure is reported instead of a hang.
        done = std::async(std::launch::async, [] {
          kestrel::CLibrary library;
          CDocument other;
          other.Close();
        });
        // Waited for with a limit: a save that holds the engine would never let it finish.
        answered = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
      }
      std::future<void> done;
      bool answered = false;
    } monitor;
    const host::Bstr path(Wide(dir.File("out.pdf")));
    CSharp_Document_Save__SWIG_1(doc, 1, path, &monitor, nullptr);
    EXPECT_TRUE(host::NoPending());
    // Shows that the monitor was called at all, which tells a silent monitor from one whose thread
    // got no answer.
    EXPECT_TRUE(monitor.done.valid());
    EXPECT_TRUE(monitor.answered);
  }
  for (const int flags : {0, 1}) {
    CDocument* doc = Open(in);
    Mark(doc, 8);
    // Closing the document from its own save's cancel procedure.
    struct CloseIt : kestrel::CCancelProc {
      bool Call() override {
        // The procedure can be asked many times during a save. The exchange clears the pointer
        // before the close runs, so the document is closed once, and the null checked afterwards
        // proves that the procedure was asked.
        if (doc != nullptr) CSharp_Document_Close(std::exchange(doc, nullptr));
        return false;
      }
      CDocument* doc = nullptr;
    } cancel;
    cancel.doc = doc;
    const std::string out = dir.File("closed" + std::to_string(flags) + ".pdf");
    const host::Bstr path(Wide(out));
    CSharp_Document_Save__SWIG_1(doc, flags | 0x2, path, nullptr, &cancel);
    EXPECT_EQ(cancel.doc, nullptr) << flags;
    host::TakePending();  // the closed document may fail its after-save step
    // Even with the document closed midway, the written file must be whole: the update is found in
    // the input file, the full save in the new one.
    EXPECT_EQ(Inspect(flags ? out : in).mark, 8) << flags;
  }
  for (const int flags : {0, 1}) {
    // An edit made while the save writes is not in what it wrote: the
    // document still needs a save, and the next one has it.
    CDocument* doc = Open(in);
    Mark(doc, 30);
    struct EditIt : kestrel::CCancelProc {
      bool Call() override {
        // Changes the mark from 30 to 31 once, while the save is under way. The file just written
        // must still hold 30.
        if (doc != nullptr) Mark(std::exchange(doc, nullptr), 31);
        return false;
      }
      CDocument* doc = nullptr;
    } cancel;
    cancel.doc = doc;
    const std::string out = dir.File("edited" + std::to_string(flags) + ".pdf");
    const host::Bstr path(Wide(out));
    CSharp_Document_Save__SWIG_1(doc, flags, path, nullptr, &cancel);
    ASSERT_TRUE(host::NoPending());
    const std::string written = flags ? out : in;
    EXPECT_EQ(Inspect(written).mark, 30) << flags;
    {
      kestrel::EngineExceptionFrame frame;
      // A save that cleared this bit without regard to the edit would let the value 31 be lost
      // without notice.
      EXPECT_NE(kestrel::binding::PDModel::GetDocumentFlags(doc->GetPDDoc()) & kestrel::kDocNeedsSave, 0u) << flags;
    }
    // With no full bit, this goes to the file the document now belongs to: the new one after a
    // full save, the input file after an update. That is the same choice as written above.
    CSharp_Document_Save__SWIG_0(doc, 0, path);
    ASSERT_TRUE(host::NoPending());
    EXPECT_EQ(Inspect(written).mark, 31) << flags;
    CSharp_Document_Close(doc);
  }
}

// A failure of the monitor's own code reaches the caller, also when the
// save failed before it.
TEST_F(DocumentSave, AFailingMonitorFailsTheSaveAndNothingElse) {
  CDocument* doc = Open(Pdf("in.pdf", 2));
  struct Failing : kestrel::CProgressMonitor {
    void EndOperation() override { throw std::runtime_error("the monitor failed"); }
  } monitor;
  const host::Bstr path(Wide(dir.File("out.pdf")));
  CSharp_Document_Save__SWIG_1(doc, 1, path, &monitor, nullptr);
  host::ExpectPending(Kind::Application, "the monitor failed");
  struct Cancel : kestrel::CCancelProc {
    bool Call() override { return true; }
  } cancel;
  CSharp_Document_Save__SWIG_1(doc, 1, path, &monitor, &cancel);
  // Both the cancel and the monitor fail this time. The first error taken must be the cancel, so
  // the later exception from EndOperation may not displace it.
  EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrSaveCancelled);
  CSharp_Document_Save__SWIG_1(doc, 1, path, nullptr, nullptr);
  EXPECT_TRUE(host::NoPending());
}

TEST_F(DocumentSave, EditsOfEveryKindNeedASaveAndASaveClearsThat) {
  const std::string in = Pdf("in.pdf");
  CDocument* doc = Open(in);
  const host::Bstr title(u"A title \u4E2D");
  const host::Bstr packet(
      u"<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      u"</rdf:RDF></x:xmpmeta>");
  // The edits run in this order on one document. The page deletion takes from the three pages of
  // the file, and the rotation then works on whichever page is first afterwards.
  const std::function<void()> edits[] = {
      [&] { Mark(doc, 1); },
      [&] { CSharp_Document_Title_set(doc, title); },
      [&] { CSharp_Document_XMPMetadata_set(doc, packet); },
      [&] { CSharp_Document_DeletePages(doc, 0, 0); },
      [&] {
        CSharp_Document_GetPage(doc, 0);
        CSharp_Page_Rotation_set(host::Expect<kestrel::CPage>(FactoryClass::Page), 90);
      },
  };
  for (const auto& edit : edits) {
    // Saving first brings the document back to unmodified, so the flag seen after an edit comes
    // from that edit and not from the one before it.
    Save(doc, 0, in);
    ASSERT_TRUE(host::NoPending());
    EXPECT_EQ(CSharp_Document_NeedsSave_get(doc), 0u);
    edit();
    ASSERT_TRUE(host::NoPending());
    EXPECT_EQ(CSharp_Document_NeedsSave_get(doc), 1u);
    EXPECT_EQ(CSharp_Document_IsModified_get(doc), 1u);
  }
}

// A dead handle is the engine's bad parameter, whichever slot it reaches.
TEST_F(DocumentSave, ADeadDocumentHandleIsABadParameter) {
  CDocument* doc = New();
  // The raw handle has to be fetched while the document is open; closing it leaves this copy
  // behind as the dead value under test.
  const kestrel::PDDoc dead = doc->GetPDDoc();
  CSharp_Document_Close(doc);
  ASSERT_TRUE(host::NoPending());
  const std::vector<std::function<void()>> calls = {
      [&] {
        kestrel::PDSaveRecord record{};
        record.size = sizeof record;
        kestrel::binding::PDModel::SaveDocument(dead, &record);
      },
      [&] { kestrel::binding::PDModel::SetDocumentFlags(dead, 1); },
      [&] { kestrel::binding::PDModel::ClearDocumentFlags(dead, 1); },
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    std::int32_t code = 0;
    try {
      // The frame lives inside the try block, so it is gone by the time the catch clause runs. If
      // a call raises nothing, code stays 0 and the comparison below reports the index of that
      // call.
      kestrel::EngineExceptionFrame frame;
      calls[i]();
    } catch (const kestrel::framework::KestrelLibraryError& e) {
      code = e.errorCode;
    }
    EXPECT_EQ(code, kestrel::kErrBadParameter) << i;
  }
}

TEST_F(DocumentSave, ArgumentsAreChecked) {
  CDocument* doc = New();
  CSharp_Document_Save__SWIG_0(doc, 1, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  const host::Bstr path(u"x.pdf");
  CSharp_Document_Save__SWIG_0(nullptr, 1, path);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CDocument *");
  CSharp_Document_Save__SWIG_2(nullptr, 1);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CDocument *");
}

// Uses the C++ classes directly and not the exports, so no host or fixture is involved. Each
// thread has its own library object, input and outputs; what the threads share is the engine
// beneath them.
TEST(DocumentSaveThreads, EightThreadsOpenEditAndSaveAtOnce) {
  testpdf::TempDir dir;
  constexpr int kThreads = 8;
  constexpr int kRounds = 6;
  std::vector<std::string> inputs;
  for (int t = 0; t < kThreads; ++t) {
    inputs.push_back(dir.File("in" + std::to_string(t) + ".pdf"));
    testpdf::Write(inputs.back(), testpdf::Layout::Pages(t + 1));
  }
  // Sized before the threads start, and each thread writes only its own element, so no lock is
  // needed. The values are read after the joins.
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      try {
        kestrel::CLibrary library;
        for (int round = 0; round < kRounds; ++round) {
          const std::string out = dir.File("out" + std::to_string(t) + "-" + std::to_string(round) + ".pdf");
          CDocument doc(Wide(inputs[t]));
          // The mark names thread and round: thread 3 in round 2 writes 302. Together with the
          // page count, 4 for that thread, it would expose content that strayed from another
          // thread's document. The scheme stays unique while there are fewer than 100 rounds.
          Mark(&doc, t * 100 + round);
          doc.Save(round % 2 == 0 ? 1 : 0x11, Wide(out));
          doc.Close();
          const Found found = Inspect(out);
          if (found.mark != t * 100 + round || found.pages != t + 1 || !found.clean) ++failures[t];
        }
      } catch (const std::exception&) {
        // An exception that left the thread function would end the whole process, so it is counted
        // as a failure here; the thread's remaining rounds are skipped.
        ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << t;
}

}  // namespace
