// File attachments and portfolio collections through the exports, with
// qpdf's library, qpdf's check and pdfdetach as independent readers of the
// files saved.
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFCryptoProvider.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelFileSysTestHooks.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EnginePathName.h"
#include "model/documents/AttachmentExports.h"
#include "model/documents/DocumentExports.h"
#include "model/documents/DocumentLabelsExports.h"
#include "model/framework/Strings.h"
#include "model/objects/NameTreeExports.h"
#include "model/objects/PDFDict.h"
#include "tests/host/Host.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"

namespace {

using host::Kind;
using kestrel::CCollection;
using kestrel::CCollectionSchema;
using kestrel::CCollectionSchemaField;
using kestrel::CCollectionSortItem;
using kestrel::CDocument;
using kestrel::CFileAttachment;
using kestrel::interop::FactoryClass;

// Exactly one engine error of that code is pending.
void ExpectEngineError(kestrel::ASErrorCode code) {
  const std::vector<host::Pending> pending = host::TakePending();
  // The size is asserted before pending[0] is read, so an empty list never gets indexed. The
  // assertion returns from this helper only; the calling test goes on after a failure.
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].kind, Kind::Library);
  EXPECT_EQ(pending[0].code, code);
}

std::u16string Wide(const std::string& text) { return kestrel::framework::UTF8ToUTF16(text); }

// Gives the digest as its 16 raw bytes, not as hex text, because it is compared with the /CheckSum
// string, which holds the raw bytes as well.
std::string Md5(const std::string& bytes) {
  auto md5 = QPDFCryptoProvider::getImpl();
  md5->MD5_init();
  md5->MD5_update(reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())), bytes.size());
  md5->MD5_finalize();
  QPDFCryptoImpl::MD5_Digest digest;
  md5->MD5_digest(digest);
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

// Runs a command; its exit status and what it printed.
std::pair<int, std::string> RunCommand(const std::string& command) {
  std::string out;
  // Error output is folded into the same stream, so the text printed by a failing expectation
  // includes the tool's complaints.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  // An exit status lies between 0 and 255, so -1 cannot be taken for one. It stands for a command
  // that did not start here, and for one that did not exit normally below.
  if (pipe == nullptr) return {-1, out};
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // The pipe has been read to its end by now. Closing it waits for the command to finish and
  // yields the wait status, which still has to be unpacked: a command ended by a signal has no
  // exit status.
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// What qpdf's helper finds: each attachment's file name, bytes, /Size and
// /CheckSum, by file name.
struct Found {
  std::string bytes;
  // No recorded size is negative, so an entry that was never filled in cannot match an expected
  // length, not even that of an empty file.
  long long size = -1;
  std::string checksum;
};
// The result is keyed by file name and not by the key in the name tree, so attachments sharing a
// name fall together and the last one visited stays. Two entries under the tree keys "same.txt"
// and "same.txt (2)", both named same.txt, give a map of size 1.
std::map<std::string, Found> QpdfAttachments(const std::string& file) {
  QPDF pdf;
  pdf.processFile(file.c_str());
  QPDFEmbeddedFileDocumentHelper helper(pdf);
  std::map<std::string, Found> out;
  for (auto& [key, filespec] : helper.getEmbeddedFiles()) {
    QPDFEFStreamObjectHelper stream = filespec->getEmbeddedFileStream();
    Found found;
    // An empty stream becomes an empty string without its buffer pointer being used. Other streams
    // are decoded through their whole filter chain and copied by length, so zero bytes inside the
    // data do not cut the string short.
    found.bytes = stream.getObjectHandle().getStreamData(qpdf_dl_all)->getSize() == 0
                      ? std::string()
                      : [&] {
                          auto data = stream.getObjectHandle().getStreamData(qpdf_dl_all);
                          return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
                        }();
    // Size and checksum are what the file records about the stream, not measurements of the
    // decoded data. Comparing them with the expected bytes therefore tests what the engine wrote
    // into /Params.
    found.size = static_cast<long long>(stream.getSize());
    found.checksum = stream.getChecksum();
    out[filespec->getFilename()] = found;
  }
  return out;
}

// The fixture wraps the exports so that a test can work with plain paths and byte strings.
// Constructor exports deliver their object through the host, where host::Expect picks it up with
// its class checked. The temporary folder and the counters belong to one test, as gtest builds a
// new fixture object for each.
class Attachments : public kestrel::test::LibraryTest {
 protected:
  CDocument* Open(const std::string& file) {
    CSharp_new_Document__SWIG_1(host::Bstr(Wide(file)));
    return host::Expect<CDocument>(FactoryClass::Document);
  }
  // A new one-page file, opened.
  CDocument* OpenNew(const std::string& name) {
    // The document is written to dir.File(name), so a test can find the file again by the same
    // name after an update in place, as the one using messages.pdf does.
    const std::string file = dir.File(name);
    testpdf::Write(file);
    return Open(file);
  }
  // Returns the full path of the file stored. A name may carry a folder, and the test that uses
  // one creates the folder first.
  std::string Make(const std::string& name, const std::string& bytes) {
    const std::string file = dir.File(name);
    testpdf::Store(file, bytes);
    return file;
  }
  // Meant for attachments that must succeed. Tests of refusals call the export directly, because
  // the check here would report the very error they are waiting for.
  CFileAttachment* Attach(CDocument* doc, const std::string& file) {
    CSharp_new_FileAttachment(doc, host::Bstr(Wide(file)));
    EXPECT_TRUE(host::NoPending());
    return host::Expect<CFileAttachment>(FactoryClass::FileAttachment);
  }
  void SaveFull(CDocument* doc, const std::string& file) {
    // This form names a target, so the document's own file can be compared with the result or left
    // aside. A failed assertion ends the helper but not the test that called it.
    CSharp_Document_Save__SWIG_0(doc, 1, host::Bstr(Wide(file)));
    ASSERT_TRUE(host::NoPending());
  }
  // No path is given, so the changes go back into the file the document was opened from. Callers
  // reopen that same path afterwards to see the result.
  void SaveUpdate(CDocument* doc) {
    CSharp_Document_Save__SWIG_2(doc, 0);
    ASSERT_TRUE(host::NoPending());
  }
  // Walks the native vector and returns the attachments in its order, which tests rely on when
  // they index the result. The vector belongs to the caller and is deleted here, while the
  // attachments collected are used after it is gone.
  static std::vector<CFileAttachment*> List(CDocument* doc) {
    FileAttachmentPtrVectorNative* vector = CSharp_Document_Attachments_get(doc);
    EXPECT_TRUE(host::NoPending());
    std::vector<CFileAttachment*> out;
    if (vector == nullptr) return out;
    for (std::uint32_t i = 0; i < CSharp_FileAttachmentPtrVector_size(vector); ++i) {
      // The getter's own return value is null even on success; the element arrives through the
      // host, so it has to be claimed before the next one is asked for.
      EXPECT_EQ(CSharp_FileAttachmentPtrVector_getitem(vector, static_cast<int>(i)), nullptr);
      out.push_back(host::Expect<CFileAttachment>(FactoryClass::FileAttachment));
    }
    CSharp_delete_FileAttachmentPtrVector(vector);
    return out;
  }
  static std::string Name(CFileAttachment* attachment) {
    // A null string turns into "?", which then shows up as a wrong name in the comparison instead
    // of ending the test.
    return kestrel::framework::UTF16ToUTF8(host::TakeBstr(CSharp_FileAttachment_FileName_get(attachment)).value_or(u"?"));
  }
  // The bytes SaveToFile writes.
  std::string Extract(CFileAttachment* attachment) {
    // The counter gives each extraction a new file, extracted-1, extracted-2 and so on. A write
    // that failed could otherwise pass by leaving an earlier, equal output in place.
    const std::string file = dir.File("extracted-" + std::to_string(++extracted));
    CSharp_FileAttachment_SaveToFile(attachment, host::Bstr(Wide(file)));
    EXPECT_TRUE(host::NoPending());
    return testpdf::Read(file);
  }
  // The attachments of a document by file name, with their bytes.
  std::map<std::string, std::string> Contents(CDocument* doc) {
    // The size export is checked against the extracted bytes along the way. Comparing the returned
    // map with the expected one then catches missing, extra, renamed and altered attachments at
    // once, provided the names differ, since equal names share one entry.
    std::map<std::string, std::string> out;
    for (CFileAttachment* attachment : List(doc)) {
      const std::string bytes = Extract(attachment);
      EXPECT_EQ(CSharp_FileAttachment_FileSize_get(attachment), static_cast<int>(bytes.size()));
      out[Name(attachment)] = bytes;
    }
    return out;
  }
  // Checks a saved file with every outside reader against what it holds.
  void CheckWithOthers(const std::string& file, const std::map<std::string, std::string>& expected) {
    // The path is wrapped in single quotes for the shell, so it may contain spaces but no single
    // quote.
    const auto [checkStatus, checkText] = RunCommand("qpdf --check '" + file + "'");
    EXPECT_EQ(checkStatus, 0) << checkText;
    const auto found = QpdfAttachments(file);
    // Equal counts, together with each expected name being present, mean that the two sets of
    // names are the same. Without the count an unexpected extra attachment would go unnoticed.
    ASSERT_EQ(found.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
      SCOPED_TRACE(name);
      ASSERT_EQ(found.count(name), 1u);
      const Found& f = found.at(name);
      // The comparison is made inside EXPECT_TRUE, so a mismatch does not print both strings,
      // which reach 20 MiB for large.bin.
      EXPECT_TRUE(f.bytes == bytes);
      EXPECT_EQ(f.size, static_cast<long long>(bytes.size()));
      EXPECT_TRUE(f.checksum == Md5(bytes));
    }
    const auto [listStatus, listText] = RunCommand("pdfdetach -list '" + file + "'");
    EXPECT_EQ(listStatus, 0) << listText;
    EXPECT_NE(listText.find(std::to_string(expected.size()) + " embedded files"), std::string::npos) << listText;
    // A new folder for each call keeps the files detached from one document away from those of the
    // next. The first test checks two documents with the same names, so leftovers could hide a
    // file that was not written.
    const std::string out = dir.File("detached-" + std::to_string(++detached));
    std::filesystem::create_directory(out);
    const auto [saveStatus, saveText] = RunCommand("pdfdetach -saveall -o '" + out + "' '" + file + "'");
    EXPECT_EQ(saveStatus, 0) << saveText;
    for (const auto& [name, bytes] : expected) {
      // The colon and space before the name and the line break after it tie the match to a whole
      // entry; a bare search for "a.txt" would also be satisfied by "data.txt".
      EXPECT_NE(listText.find(": " + name + "\n"), std::string::npos) << listText;
      EXPECT_TRUE(testpdf::Read(out + "/" + name) == bytes) << name;
    }
  }

  testpdf::TempDir dir;
  int extracted = 0;
  int detached = 0;
};

TEST_F(Attachments, FilesOfEveryKindTravelIntactThroughFullSavesAndUpdates) {
  std::string everyByte;
  for (int round = 0; round < 3; ++round) {
    // Three rounds of all 256 values give 768 bytes, so each value occurs, zero and line breaks
    // included, and any text conversion on the way would show.
    for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
  }
  // 20u << 20 is 20,971,520 bytes. The generator has a fixed seed, so the content is the same in
  // each run, and random bytes hardly compress, which keeps the stream large in the saved file
  // too.
  std::string large(20u << 20, '\0');
  std::mt19937 random(40);
  for (char& c : large) c = static_cast<char>(random());
  // Zeros, where the encoding shortens whole groups, ending in a part group.
  const std::map<std::string, std::string> files = {
      {"empty.bin", ""}, {"bytes.bin", everyByte}, {"zeros.bin", std::string(4099, '\0')}, {"large.bin", large}};

  // A full save, reopened.
  CDocument* doc = OpenNew("full-source.pdf");
  for (const auto& [name, bytes] : files) Attach(doc, Make(name, bytes));
  // The bytes are read back before anything is saved, then from the reopened copy, then by the
  // other tools. The first of these to fail tells whether attaching, saving or the file format is
  // at fault.
  EXPECT_EQ(Contents(doc), files);
  const std::string full = dir.File("full.pdf");
  SaveFull(doc, full);
  EXPECT_EQ(Contents(Open(full)), files);
  CheckWithOthers(full, files);

  // An update of a file that had none.
  const std::string updated = dir.File("updated.pdf");
  testpdf::Write(updated);
  // Kept from before the edit for the prefix check below. There compare() takes the first
  // before.size() bytes of the updated file, so it gives 0 only if the old content still stands
  // unchanged at the start.
  const std::string before = testpdf::Read(updated);
  CDocument* edited = Open(updated);
  for (const auto& [name, bytes] : files) Attach(edited, Make(name, bytes));
  SaveUpdate(edited);
  EXPECT_EQ(testpdf::Read(updated).compare(0, before.size(), before), 0);  // appended, not rewritten
  EXPECT_EQ(Contents(Open(updated)), files);
  CheckWithOthers(updated, files);
  // The update keeps the streams as the engine encoded them.
  QPDF pdf;
  pdf.processFile(updated.c_str());
  for (auto& [key, filespec] : QPDFEmbeddedFileDocumentHelper(pdf).getEmbeddedFiles()) {
    SCOPED_TRACE(key);
    QPDFObjectHandle fileSpec = filespec->getObjectHandle();
    EXPECT_EQ(fileSpec.getKey("/Type").unparse(), "/Filespec");
    // Tree key, /F and /UF agree here because the four names are distinct and plain ASCII. When a
    // name is attached twice, the key gets a suffix and no longer equals the file name.
    EXPECT_EQ(fileSpec.getKey("/F").getUTF8Value(), key);
    EXPECT_EQ(fileSpec.getKey("/UF").getUTF8Value(), key);
    QPDFObjectHandle dict = fileSpec.getKey("/EF").getKey("/F").getDict();
    EXPECT_EQ(dict.getKey("/Type").unparse(), "/EmbeddedFile");
    // Filters are listed in decoding order: a reader undoes ASCII85 first and inflates the result,
    // so the engine deflated the bytes and then turned them into ASCII85.
    EXPECT_EQ(dict.getKey("/Filter").unparse(), "[ /ASCII85Decode /FlateDecode ]");
    // Only the prefix that marks a PDF date is compared, so the result does not depend on the
    // clock.
    EXPECT_EQ(dict.getKey("/Params").getKey("/ModDate").getUTF8Value().substr(0, 2), "D:");
  }
}

// The engine encodes with whichever of its filters it is given, in their
// decoding order; qpdf decodes each as the engine does.
TEST_F(Attachments, TheEngineEncodesWithTheFiltersNamed) {
  namespace binding = kestrel::binding;
  // 4099 is 4 * 1024 + 3, so ASCII85, which works on four bytes at a time, ends on a part group of
  // three when it gets these bytes directly. The first 2000 bytes are zeros, 500 whole groups.
  // After them comes a changing pattern: index 2000 gives 14000, which cut to a byte is 176.
  std::string bytes(4099, '\0');
  for (std::size_t i = 2000; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  const std::string source = Make("mixed.bin", bytes);
  CDocument* doc = OpenNew("filters.pdf");
  // The last two chains hold the same filters in opposite order. With FlateDecode first, the data
  // was made into ASCII85 and then compressed; with ASCII85Decode first, it was compressed and
  // then made into ASCII85. The empty chain stores the bytes as they are.
  const std::vector<std::vector<const char*>> chains = {
      {}, {"ASCII85Decode"}, {"FlateDecode"}, {"FlateDecode", "ASCII85Decode"}, {"ASCII85Decode", "FlateDecode"}};
  // Filled once per chain and in the same order, so specs[i], /Item plus i and chains[i] belong
  // together in the loops below.
  std::vector<kestrel::CosObj> specs;
  {
    // The direct engine calls sit within the scope of this frame, and the block ends it before the
    // exports are used again.
    kestrel::EngineExceptionFrame frame;
    const kestrel::CosDoc cosDoc = binding::PDModel::GetCosDoc(doc->GetPDDoc());
    for (const auto& chain : chains) {
      // For the empty chain the vector has nothing to point at, and data() may be null; the count
      // of 0 passed with it says that there are no filters.
      std::vector<kestrel::ASAtom> atoms;
      for (const char* name : chain) atoms.push_back(binding::Core::AtomFromString(name));
      const kestrel::EnginePathName path(Wide(source));
      kestrel::ASFile file = binding::OrbiSupport::FileOpen(nullptr, path.Get(), kestrel::kFileRead);
      const kestrel::EngineAttachment made = binding::PDModel::AttachmentNew(
          cosDoc, file, atoms.data(), static_cast<kestrel::ASInt32>(atoms.size()), binding::Cos::NewNull(), 0, 0, 0);
      // The source is closed before the size is asked for and the bytes are written out, so the
      // checks that follow also show that the attachment no longer needs the open file.
      binding::OrbiSupport::FileClose(file);
      EXPECT_EQ(binding::PDModel::AttachmentFileSize(made), 4099);
      const std::string copy = dir.File("copy-" + std::to_string(specs.size()));
      const kestrel::EnginePathName target(Wide(copy));
      kestrel::ASFile out = binding::OrbiSupport::FileOpen(nullptr, target.Get(), kestrel::kFileWrite | kestrel::kFileCreate);
      binding::PDModel::AttachmentWriteToFile(made, out);
      binding::OrbiSupport::FileClose(out);
      EXPECT_TRUE(testpdf::Read(copy) == bytes);
      specs.push_back(binding::PDModel::AttachmentGetCosObj(made));
    }
  }
  // Each as the catalog's own entry, for qpdf to find.
  CSharp_Document_Root_get(doc);
  auto* root = host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict);
  for (std::size_t i = 0; i < specs.size(); ++i) {
    kestrel::CPDFObject filespec(*doc, specs[i]);
    root->Put(u"Item" + Wide(std::to_string(i)), &filespec);
  }
  const std::string saved = dir.File("filters-saved.pdf");
  SaveFull(doc, saved);
  QPDF pdf;
  pdf.processFile(saved.c_str());
  for (std::size_t i = 0; i < chains.size(); ++i) {
    SCOPED_TRACE(i);
    QPDFObjectHandle stream = pdf.getRoot().getKey("/Item" + std::to_string(i)).getKey("/EF").getKey("/F");
    // qpdf reports a missing key as null, so this holds when /Filter is absent for the empty chain
    // and present for the others. The decoding below covers the names and their order: a chain
    // listed in the wrong order would not give the bytes back.
    EXPECT_EQ(stream.getDict().getKey("/Filter").isNull(), chains[i].empty());
    auto data = stream.getStreamData(qpdf_dl_all);
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()) == bytes);
  }
}

TEST_F(Attachments, ReplacingBytesAndAttachingOneNameTwice) {
  CDocument* doc = OpenNew("replace.pdf");
  CFileAttachment* first = Attach(doc, Make("same.txt", "first"));
  // The folder has to exist before the second source is stored in it. Both sources end in
  // same.txt, and their folders play no part in the attached name, which is what makes the names
  // collide.
  std::filesystem::create_directory(dir.File("folder"));
  CFileAttachment* second = Attach(doc, Make("folder/same.txt", "second one"));
  CSharp_FileAttachment_UpdateFromFile(first, host::Bstr(Wide(Make("new.txt", "replaced bytes"))));
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(Extract(first), "replaced bytes");
  // "replaced bytes" has 14 characters and the old content "first" had 5, so the size must have
  // been brought up to date with the data. The attachment keeps the name same.txt although the new
  // bytes come from new.txt.
  EXPECT_EQ(CSharp_FileAttachment_FileSize_get(first), 14);
  EXPECT_EQ(Extract(second), "second one");
  const std::string saved = dir.File("replace-saved.pdf");
  SaveFull(doc, saved);

  // Both are listed, keyed by the file name alone and apart.
  {
    // The inner block ends this reader, and with it its hold on the file, before the same file is
    // opened and updated in place.
    QPDF pdf;
    pdf.processFile(saved.c_str());
    std::vector<std::string> keys;
    for (auto& [key, filespec] : QPDFEmbeddedFileDocumentHelper(pdf).getEmbeddedFiles()) {
      keys.push_back(key);
      EXPECT_EQ(filespec->getFilename(), "same.txt");
    }
    // The suffix goes into the tree key alone, as the file name checked in the loop stays
    // same.txt. qpdf returns the entries sorted by key, and the shorter key sorts first, so the
    // order can be compared.
    EXPECT_EQ(keys, (std::vector<std::string>{"same.txt", "same.txt (2)"}));
  }

  // Replaced again after reopening, and updated in place.
  CDocument* reopened = Open(saved);
  std::vector<CFileAttachment*> listed = List(reopened);
  ASSERT_EQ(listed.size(), 2u);
  // Position 1 is the attachment under "same.txt (2)". The reads at the end check position 0 as
  // well, so an update that reached the wrong one of the two names would be caught.
  CSharp_FileAttachment_UpdateFromFile(listed[1], host::Bstr(Wide(Make("third.txt", std::string(1000, 'x')))));
  ASSERT_TRUE(host::NoPending());
  SaveUpdate(reopened);
  CDocument* last = Open(saved);
  std::vector<CFileAttachment*> final = List(last);
  ASSERT_EQ(final.size(), 2u);
  EXPECT_EQ(Extract(final[0]), "replaced bytes");
  EXPECT_EQ(Extract(final[1]), std::string(1000, 'x'));
  EXPECT_EQ(QpdfAttachments(saved).size(), 1u);  // both under one file name
  const auto [status, text] = RunCommand("qpdf --check '" + saved + "'");
  EXPECT_EQ(status, 0) << text;
}

TEST_F(Attachments, FailuresGiveTheirMessagesAndLeaveNothingOpen) {
  CDocument* doc = OpenNew("messages.pdf");
  // A document without the tree.
  CSharp_Document_Attachments_get(doc);
  // Each failing call is followed at once by its expectation. An error left pending would mix with
  // that of the next call, and ExpectEngineError accepts exactly one.
  host::ExpectPending(Kind::Application, "The document doesn't contain 'EmbeddedFiles' dictionary.");

  // The count of open engine files before the first failure. It is compared again after each group
  // of failures, where a file left open by a failing call would make it higher.
  const long files = kestrel::test::LiveFiles();
  CSharp_new_FileAttachment(doc, host::Bstr(Wide(dir.File("missing.txt"))));
  host::ExpectPending(Kind::Application, "The file to attach is invalid or doesn't exist.");
  CSharp_new_FileAttachment(doc, host::Bstr(u""));
  host::ExpectPending(Kind::Application, "empty file name");
  CSharp_new_FileAttachment(nullptr, host::Bstr(u"x"));
  host::ExpectPending(Kind::ArgumentNull, "CDocument & type is null");
  CSharp_new_FileAttachment(doc, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");

  CFileAttachment* attachment = Attach(doc, Make("kept.txt", "kept"));
  CSharp_FileAttachment_SaveToFile(attachment, host::Bstr(Wide(dir.File("no/such/folder/out.txt"))));
  host::ExpectPending(Kind::Application, "Can't save attachment to the file.");
  CSharp_FileAttachment_UpdateFromFile(attachment, host::Bstr(Wide(dir.File("missing.txt"))));
  host::ExpectPending(Kind::Application, "Can't update attachment. The input file invalid or doesn't exists.");
  CSharp_FileAttachment_SaveToFile(nullptr, host::Bstr(u"x"));
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CFileAttachment *");
  // The update from a missing file was refused before it touched the attachment, so the old bytes
  // must still be there.
  EXPECT_EQ(Extract(attachment), "kept");
  EXPECT_EQ(kestrel::test::LiveFiles(), files);

  // Failures past the opening of a file close it; an attachment made before
  // the failure is taken out again.
  kestrel::test::RaiseAtNextCall("PDModel", 0x2418, kestrel::kErrFileWrite);  // writing it out
  // Unlike the refused path above, this target folder exists. The file is therefore opened, and
  // the raised error strikes while it is open.
  CSharp_FileAttachment_SaveToFile(attachment, host::Bstr(Wide(dir.File("out.txt"))));
  ExpectEngineError(kestrel::kErrFileWrite);
  kestrel::test::RaiseAtNextCall("PDModel", 0x241c, kestrel::kErrFileRead);  // reading the new bytes
  CSharp_FileAttachment_UpdateFromFile(attachment, host::Bstr(Wide(dir.File("kept.txt"))));
  ExpectEngineError(kestrel::kErrFileRead);
  kestrel::test::RaiseAtNextCall("PDModel", 0x2414, kestrel::kErrGeneral);  // naming it for the tree
  CSharp_new_FileAttachment(doc, host::Bstr(Wide(Make("half.txt", "half made"))));
  ExpectEngineError(kestrel::kErrGeneral);
  EXPECT_EQ(kestrel::test::LiveFiles(), files);
  // Just kept.txt is listed; half.txt failed on its way into the tree and must not appear in it.
  EXPECT_EQ(List(doc).size(), 1u);
  // A name beyond Latin-1 keeps every character.
  CFileAttachment* wide = Attach(doc, Make("r\u00e9sum\u00e9 \u6587\u66f8.txt", "wide"));
  EXPECT_EQ(Name(wide), "r\u00e9sum\u00e9 \u6587\u66f8.txt");
  EXPECT_EQ(List(doc).size(), 2u);
  // An update writes every object the edits left; the half-made one is gone.
  SaveUpdate(doc);
  const std::string saved = dir.File("messages.pdf");
  {
    QPDF pdf;
    pdf.processFile(saved.c_str());
    int embedded = 0;
    // This walks the objects of the file whether or not the name tree leads to them, so a stream
    // left behind by half.txt would be counted as a third. The two expected are kept.txt and the
    // one with the wide name.
    for (QPDFObjectHandle& object : pdf.getAllObjects()) {
      if (object.isStream() && object.getDict().getKey("/Type").unparse() == "/EmbeddedFile") ++embedded;
    }
    EXPECT_EQ(embedded, 2);
  }

  // Opened with the user password of a file that forbids changes.
  const std::string locked = dir.File("locked.pdf");
  testpdf::Layout layout;
  layout.security = testpdf::Security::kAES_256;
  layout.user = "user";
  layout.owner = "owner";
  layout.allowModify = false;
  testpdf::Write(locked, layout);
  CSharp_new_Document__SWIG_2(host::Bstr(Wide(locked)), host::Bstr(u"user"), kestrel::kPermOpOpen, 1);
  CDocument* restricted = host::Expect<CDocument>(FactoryClass::Document);
  // kept.txt exists and could be attached elsewhere, so the refusal here can only come from the
  // permissions and not from the file.
  CSharp_new_FileAttachment(restricted, host::Bstr(Wide(dir.File("kept.txt"))));
  host::ExpectPending(Kind::Application, "Can't add attachment. There are no permissions to modify this document.");
  EXPECT_EQ(kestrel::test::LiveFiles(), files);

  // A tree root with neither entries nor kids.
  const std::string bare = dir.File("bare.pdf");
  {
    QPDF pdf;
    pdf.emptyPDF();
    // The tree is present but empty, which is a different case from the document without any tree
    // at the top of this test and has its own message.
    QPDFObjectHandle names = QPDFObjectHandle::parse("<< /EmbeddedFiles << >> >>");
    pdf.getRoot().replaceKey("/Names", names);
    QPDFWriter(pdf, bare.c_str()).write();
  }
  CSharp_Document_Attachments_get(Open(bare));
  host::ExpectPending(Kind::Application, "The EmbeddedFiles dictionary doesn't contain 'Names' array.");
}

TEST_F(Attachments, ATreeWithKidsListsEveryAttachment) {
  const std::string file = dir.File("kids.pdf");
  {
    QPDF pdf;
    pdf.emptyPDF();
    auto filespec = [&](const std::string& name, const std::string& data) {
      return QPDFFileSpecObjectHelper::createFileSpec(pdf, name, QPDFEFStreamObjectHelper::createEFStream(pdf, data))
          .getObjectHandle();
    };
    QPDFObjectHandle left = QPDFObjectHandle::newDictionary();
    // /Limits names the lowest and highest key in a kid and is written by hand here, so it has to
    // match the names added below. A kid with one entry repeats its key, as the right one does.
    left.replaceKey("/Limits", QPDFObjectHandle::parse("[(a.txt) (b.txt)]"));
    QPDFObjectHandle leftNames = QPDFObjectHandle::newArray();
    // A /Names array is flat, with each key followed by its value, and its keys must be in sorted
    // order.
    for (const char* name : {"a.txt", "b.txt"}) {
      leftNames.appendItem(QPDFObjectHandle::newString(name));
      leftNames.appendItem(filespec(name, std::string("bytes of ") + name));
    }
    left.replaceKey("/Names", leftNames);
    QPDFObjectHandle right = QPDFObjectHandle::newDictionary();
    right.replaceKey("/Limits", QPDFObjectHandle::parse("[(c.txt) (c.txt)]"));
    QPDFObjectHandle rightNames = QPDFObjectHandle::newArray();
    rightNames.appendItem(QPDFObjectHandle::newString("c.txt"));
    rightNames.appendItem(filespec("c.txt", "bytes of c.txt"));
    right.replaceKey("/Names", rightNames);
    // The root holds only /Kids. A reader that looked just for a /Names array in the root would
    // find nothing, so listing three attachments requires going down into both kids.
    QPDFObjectHandle root = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    kids.appendItem(pdf.makeIndirectObject(left));
    kids.appendItem(pdf.makeIndirectObject(right));
    root.replaceKey("/Kids", kids);
    QPDFObjectHandle names = QPDFObjectHandle::newDictionary();
    names.replaceKey("/EmbeddedFiles", pdf.makeIndirectObject(root));
    pdf.getRoot().replaceKey("/Names", names);
    QPDFWriter(pdf, file.c_str()).write();
  }
  CDocument* doc = Open(file);
  const std::map<std::string, std::string> expected = {
      {"a.txt", "bytes of a.txt"}, {"b.txt", "bytes of b.txt"}, {"c.txt", "bytes of c.txt"}};
  EXPECT_EQ(Contents(doc), expected);
  // A new one joins the tree with kids; every reader sees all four.
  Attach(doc, Make("d.txt", "bytes of d.txt"));
  // d.txt sorts after c.txt, the upper limit of the right kid, so the tree cannot take it in
  // without a change to its limits or its nodes. The outside readers then have to find it along
  // with the three older entries.
  const std::string saved = dir.File("kids-saved.pdf");
  SaveFull(doc, saved);
  std::map<std::string, std::string> all = expected;
  all["d.txt"] = "bytes of d.txt";
  EXPECT_EQ(Contents(Open(saved)), all);
  CheckWithOthers(saved, all);
}

// ---- portfolios ----

struct FieldCase {
  const char16_t* id;
  // Runs from 0 to 7 and serves as an index too: the saved /Subtype name is looked up with it in
  // kNames.
  int subtype;
  // Differs from the id in several rows, so that mixing up the field's key and its shown name is
  // noticed.
  const char16_t* display;
};
// Row n must hold subtype n, because ExpectPortfolio finds the expected row as kFields[7 - index].
// A new or moved row also affects the literal 7 and 8 in the tests below.
constexpr FieldCase kFields[] = {
    {u"Title", 0, u"Title"},     {u"When", 1, u"Date"},         {u"Amount", 2, u"Amount"},
    {u"File", 3, u"File name"},  {u"Desc", 4, u"Description"},  {u"Modified", 5, u"Modified"},
    {u"Created", 6, u"Created"}, {u"Size", 7, u"\u5927\u5c0f"},
};

// Adds the collection, its schema, fields and sort order to the attachment helpers.
// ExpectPortfolio is the shared check, run on the document as edited and again on the reopened
// file, so both are held to the same values.
class Portfolios : public Attachments {
 protected:
  CCollection* Collection(CDocument* doc) {
    CSharp_Document_Collection_get(doc);
    EXPECT_TRUE(host::NoPending());
    // A document without a collection raises no error and hands nothing to the host, so the empty
    // list is the sign of absence; host::Expect is called only when there is an object to claim.
    if (host::Proxies().empty()) return nullptr;
    return host::Expect<CCollection>(FactoryClass::Collection);
  }
  CCollectionSchema* Schema(CCollection* collection) {
    CSharp_Collection_Schema_get(collection);
    EXPECT_TRUE(host::NoPending());
    return host::Expect<CCollectionSchema>(FactoryClass::CollectionSchema);
  }
  // The field belongs to no schema until AddField is called. Pending errors are not checked here,
  // and an unknown subtype code does not fail at this point but when the subtype is read or the
  // field is added.
  static CCollectionSchemaField* NewField(const char16_t* id, int subtype) {
    CSharp_new_CollectionSchemaField(host::Bstr(id), subtype);
    return host::Expect<CCollectionSchemaField>(FactoryClass::CollectionSchemaField);
  }
  // The field a lookup hands over, or null.
  static CCollectionSchemaField* Field(CCollectionSchema* schema, const char16_t* id) {
    CSharp_CollectionSchema_GetField__SWIG_0(schema, host::Bstr(id));
    EXPECT_TRUE(host::NoPending());
    return host::Proxies().empty() ? nullptr : host::Expect<CCollectionSchemaField>(FactoryClass::CollectionSchemaField);
  }
  // An index past the last field gives null without an error. A negative one is an error, which is
  // why the test of refusals calls the export itself instead of this helper.
  static CCollectionSchemaField* Field(CCollectionSchema* schema, int index) {
    CSharp_CollectionSchema_GetField__SWIG_1(schema, index);
    EXPECT_TRUE(host::NoPending());
    return host::Proxies().empty() ? nullptr : host::Expect<CCollectionSchemaField>(FactoryClass::CollectionSchemaField);
  }
  // A null string is given a visible text so that it cannot pass for an empty one.
  static std::u16string Text(win::BSTR text) { return host::TakeBstr(text).value_or(u"<null>"); }
  static std::vector<std::pair<std::u16string, bool>> Sort(CCollection* collection) {
    CollectionSortItemPtrVectorNative* vector = CSharp_Collection_Sort_get(collection);
    EXPECT_TRUE(host::NoPending());
    std::vector<std::pair<std::u16string, bool>> out;
    for (std::uint32_t i = 0; i < CSharp_CollectionSortItemPtrVector_size(vector); ++i) {
      CSharp_CollectionSortItemPtrVector_getitem(vector, static_cast<int>(i));
      auto* item = host::Expect<CCollectionSortItem>(FactoryClass::CollectionSortItem);
      out.emplace_back(Text(CSharp_CollectionSortItem_Name_get(item)), CSharp_CollectionSortItem_Ascending_get(item) != 0);
    }
    CSharp_delete_CollectionSortItemPtrVector(vector);
    return out;
  }

  // Everything the portfolio of the test holds, read through the exports.
  void ExpectPortfolio(CDocument* doc) {
    CCollection* collection = Collection(doc);
    ASSERT_NE(collection, nullptr);
    CCollectionSchema* schema = Schema(collection);
    EXPECT_EQ(CSharp_CollectionSchema_FieldsNumber_get(schema), 8);
    for (int index = 0; index < 8; ++index) {
      // Each field's index is 7 - its subtype code, so /O order reverses it.
      const FieldCase& c = kFields[7 - index];
      SCOPED_TRACE(index);
      CCollectionSchemaField* field = Field(schema, index);
      ASSERT_NE(field, nullptr);
      EXPECT_EQ(Text(CSharp_CollectionSchemaField_ID_get(field)), c.id);
      EXPECT_EQ(Text(CSharp_CollectionSchemaField_Name_get(field)), c.display);
      EXPECT_EQ(CSharp_CollectionSchemaField_Index_get(field), index);
      EXPECT_EQ(CSharp_CollectionSchemaField_Subtype_get(field), c.subtype);
      // Even codes are visible and multiples of three are editable, which covers each mix of the
      // two flags: 0 has both, 2 only the first, 3 only the second, 1 neither. The test sets
      // visible to 5, so reading 1 also shows that any non-zero value counts as true.
      EXPECT_EQ(CSharp_CollectionSchemaField_Visible_get(field), c.subtype % 2 == 0 ? 1u : 0u);
      EXPECT_EQ(CSharp_CollectionSchemaField_Editable_get(field), c.subtype % 3 == 0 ? 1u : 0u);
      CCollectionSchemaField* byName = Field(schema, c.id);
      ASSERT_NE(byName, nullptr);
      EXPECT_EQ(CSharp_CollectionSchemaField_Subtype_get(byName), c.subtype);
    }
    // Eight fields take the indexes 0 to 7, so 8 is the first one past the end.
    EXPECT_EQ(Field(schema, 8), nullptr);
    EXPECT_EQ(Field(schema, u"Nothing"), nullptr);
    EXPECT_EQ(Sort(collection), (std::vector<std::pair<std::u16string, bool>>{{u"Size", false}, {u"Desc", true}}));
    CCollectionSchemaField* title = Field(schema, u"Title");
    CCollectionSchemaField* amount = Field(schema, u"Amount");
    std::vector<CFileAttachment*> listed = List(doc);
    ASSERT_EQ(listed.size(), 2u);
    // Which attachment comes first depends on the order of the list: alpha.txt, then beta.txt.
    EXPECT_EQ(Text(CSharp_FileAttachment_GetCollectionItemString(listed[0], title)), u"Alpha");
    EXPECT_EQ(Text(CSharp_FileAttachment_GetCollectionItemString(listed[1], title)), u"Beta \u00fc\u4e16");
    // The floats are compared exactly. 0.1 has no exact binary form, so this holds after a save
    // only if the number is written with enough digits to give the same float again; -42.5 is
    // exact in binary.
    EXPECT_EQ(CSharp_FileAttachment_GetCollectionItemNumber(listed[0], amount), 0.1f);
    EXPECT_EQ(CSharp_FileAttachment_GetCollectionItemNumber(listed[1], amount), -42.5f);
    EXPECT_TRUE(host::NoPending());
  }
};

TEST_F(Portfolios, APortfolioReadsBackEqualThroughTheExportsAndAsQpdfSeesIt) {
  // Taken before any schema exists in this test and compared at its very end, to show that none
  // outlives its users.
  const long schemas = kestrel::test::LiveCollectionSchemas();
  CDocument* doc = OpenNew("portfolio.pdf");
  EXPECT_EQ(Collection(doc), nullptr);
  CSharp_Document_CreateCollection(doc);
  ASSERT_TRUE(host::NoPending());
  CCollection* collection = Collection(doc);
  ASSERT_NE(collection, nullptr);
  CCollectionSchema* schema = Schema(collection);
  EXPECT_EQ(CSharp_CollectionSchema_FieldsNumber_get(schema), 0);
  EXPECT_EQ(Field(schema, 0), nullptr);
  for (const FieldCase& c : kFields) {
    CCollectionSchemaField* field = NewField(c.id, c.subtype);
    // Until a name is set, the field shows its id. Setting the name must leave the id alone, as
    // the check after it confirms.
    EXPECT_EQ(Text(CSharp_CollectionSchemaField_Name_get(field)), c.id);
    EXPECT_EQ(CSharp_CollectionSchemaField_Visible_get(field), 0u);
    CSharp_CollectionSchemaField_Name_set(field, host::Bstr(c.display));
    EXPECT_EQ(Text(CSharp_CollectionSchemaField_ID_get(field)), c.id);
    // The order runs against the subtype codes: Title with code 0 gets index 7 and Size with code
    // 7 gets index 0. Lookup by index must therefore follow this number and not the order in which
    // fields were added.
    CSharp_CollectionSchemaField_Index_set(field, 7 - c.subtype);
    CSharp_CollectionSchemaField_Visible_set(field, c.subtype % 2 == 0 ? 5u : 0u);
    CSharp_CollectionSchemaField_Editable_set(field, c.subtype % 3 == 0 ? 1u : 0u);
    CSharp_CollectionSchema_AddField(schema, field);
    ASSERT_TRUE(host::NoPending());
  }
  CollectionSortItemPtrVectorNative* sort = CSharp_new_CollectionSortItemPtrVector__SWIG_0();
  // 0 means descending and any other value ascending, so the 7 must read back as true. The order
  // of the pairs matters, since the first is the main sort key.
  for (const auto& [name, ascending] : {std::pair{u"Size", 0u}, std::pair{u"Desc", 7u}}) {
    CSharp_new_CollectionSortItem(host::Bstr(name), ascending);
    CSharp_CollectionSortItemPtrVector_Add(sort, host::Expect<CCollectionSortItem>(FactoryClass::CollectionSortItem));
  }
  CSharp_Collection_Sort_set(collection, sort);
  // The vector is deleted right after the call. The sort order is read back from the collection
  // later, so it must not depend on this vector.
  CSharp_delete_CollectionSortItemPtrVector(sort);
  // Seen in the saved file, view 1 becomes /T and split 2 becomes /V. The later call with 2 and 0
  // gives /H and /N.
  CSharp_Collection_ChangeCollectionViewMode(collection, 1, 2);
  ASSERT_TRUE(host::NoPending());

  CFileAttachment* alpha = Attach(doc, Make("alpha.txt", "alpha"));
  CFileAttachment* beta = Attach(doc, Make("beta.txt", "beta"));
  CCollectionSchemaField* title = Field(schema, u"Title");
  CCollectionSchemaField* amount = Field(schema, u"Amount");
  CCollectionSchemaField* when = Field(schema, u"When");
  // The field is in the schema, but this attachment has no value for it yet. That is an error and
  // not a zero.
  CSharp_FileAttachment_GetCollectionItemNumber(alpha, amount);
  host::ExpectPending(Kind::Application, "Specified field not found");
  CSharp_FileAttachment_SetCollectionItemString(alpha, title, host::Bstr(u"Alpha"));
  CSharp_FileAttachment_SetCollectionItemNumber(alpha, amount, 0.1f);
  CSharp_FileAttachment_SetCollectionItemString(beta, title, host::Bstr(u"Beta \u00fc\u4e16"));
  CSharp_FileAttachment_SetCollectionItemNumber(beta, amount, -42.5f);
  ASSERT_TRUE(host::NoPending());
  // Items of the wrong kind.
  CSharp_FileAttachment_GetCollectionItemNumber(alpha, title);
  host::ExpectPending(Kind::Application, "The collection schema field subtype should be a Number.");
  // The field has subtype 1, a date, and the string setter takes text fields only, although a date
  // is also stored as a string in PDF.
  CSharp_FileAttachment_SetCollectionItemString(alpha, when, host::Bstr(u"x"));
  host::ExpectPending(Kind::Application, "The collection schema field subtype should be a Text.");
  CSharp_FileAttachment_GetCollectionItemString(alpha, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CCollectionSchemaField const & type is null");
  // Run after the refused calls, so it also shows that they left the stored values alone.
  ExpectPortfolio(doc);

  // Saved in full and reopened, then as qpdf's library reads it.
  const std::string saved = dir.File("portfolio-saved.pdf");
  SaveFull(doc, saved);
  ExpectPortfolio(Open(saved));
  {
    QPDF pdf;
    pdf.processFile(saved.c_str());
    QPDFObjectHandle c = pdf.getRoot().getKey("/Collection");
    EXPECT_EQ(c.getKey("/View").getName(), "/T");
    EXPECT_EQ(c.getKey("/Split").getKey("/Direction").getName(), "/V");
    // The two arrays run in parallel: /Size goes with false and /Desc with true, in the order the
    // items were added.
    EXPECT_EQ(c.getKey("/Sort").getKey("/S").unparse(), "[ /Size /Desc ]");
    EXPECT_EQ(c.getKey("/Sort").getKey("/A").unparse(), "[ false true ]");
    QPDFObjectHandle s = c.getKey("/Schema");
    for (const FieldCase& f : kFields) {
      // Indexed by subtype code, so the order of the names must match the codes 0 to 7.
      static const char* kNames[] = {"/S", "/D", "/N", "/F", "/Desc", "/ModDate", "/CreationDate", "/Size"};
      QPDFObjectHandle field = s.getKey("/" + kestrel::framework::UTF16ToUTF8(f.id));
      EXPECT_EQ(field.getKey("/Subtype").getName(), kNames[f.subtype]);
      EXPECT_EQ(field.getKey("/N").getUTF8Value(), kestrel::framework::UTF16ToUTF8(f.display));
      EXPECT_EQ(field.getKey("/O").getIntValue(), 7 - f.subtype);
    }
    std::map<std::string, QPDFObjectHandle> items;
    for (auto& [key, filespec] : QPDFEmbeddedFileDocumentHelper(pdf).getEmbeddedFiles()) {
      items[key] = filespec->getObjectHandle().getKey("/CI");
    }
    EXPECT_EQ(items["alpha.txt"].getKey("/Title").getUTF8Value(), "Alpha");
    // qpdf reads the decimal text as a double, which need not equal 0.1f widened to a double;
    // narrowing it to float first makes the comparison fair. -42.5 is exact in both types and
    // needs no cast.
    EXPECT_EQ(static_cast<float>(items["alpha.txt"].getKey("/Amount").getNumericValue()), 0.1f);
    EXPECT_EQ(items["beta.txt"].getKey("/Title").getUTF8Value(), "Beta \u00fc\u4e16");
    EXPECT_EQ(items["beta.txt"].getKey("/Amount").getNumericValue(), -42.5);
  }

  // An update of the view reopens with it; removing drops the collection.
  CDocument* reopened = Open(saved);
  CSharp_Collection_ChangeCollectionViewMode(Collection(reopened), 2, 0);
  ASSERT_TRUE(host::NoPending());
  SaveUpdate(reopened);
  {
    QPDF pdf;
    pdf.processFile(saved.c_str());
    EXPECT_EQ(pdf.getRoot().getKey("/Collection").getKey("/View").getName(), "/H");
    EXPECT_EQ(pdf.getRoot().getKey("/Collection").getKey("/Split").getKey("/Direction").getName(), "/N");
  }
  CDocument* last = Open(saved);
  // Fetched before the removal on purpose: using it afterwards must raise one error and not reach
  // into a dictionary the document has dropped.
  CCollection* doomed = Collection(last);
  CSharp_Document_RemoveCollection(last);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(Collection(last), nullptr);
  CSharp_Collection_Sort_get(doomed);
  EXPECT_EQ(host::TakePending().size(), 1u);
  // The objects handed to the host are released before the count, as schemas still held through
  // them would otherwise be included in it.
  host::ReleaseProxies();
  EXPECT_EQ(kestrel::test::LiveCollectionSchemas(), schemas);
}

// A collection's dictionaries may each be an object of its own or sit in
// the one that holds them: an update of the view writes both keys it sets,
// /View in the collection and /Direction in its split, wherever they sit.
TEST_F(Portfolios, AnUpdateOfTheViewWritesBothKeysWhereverTheFileKeepsThem) {
  struct Shape {
    const char* name;
    // The entry at position n is object n + 1, which is how the references are written: pages
    // comes second and is 2 0 R, page third and is 3 0 R. Inserting an object shifts the numbers
    // of those after it.
    std::vector<std::string> objects;
  };
  const std::string pages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>";
  const Shape shapes[] = {
      {"split of its own",
       {"<< /Type /Catalog /Pages 2 0 R /Collection 4 0 R >>", pages, page,
        "<< /Type /Collection /View /D /Split 5 0 R >>", "<< /Type /CollectionSplit /Direction /N >>"}},
      {"collection in the catalog, split of its own",
       {"<< /Type /Catalog /Pages 2 0 R /Collection << /Type /Collection /View /D /Split 4 0 R >> >>", pages, page,
        "<< /Type /CollectionSplit /Direction /N >>"}},
      {"split in the collection",
       {"<< /Type /Catalog /Pages 2 0 R /Collection 4 0 R >>", pages, page,
        "<< /Type /Collection /View /D /Split << /Direction /N >> >>"}},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const std::string file = dir.File(std::string(shape.name) + ".pdf");
    testpdf::Store(file, testpdf::Assemble(shape.objects));
    CDocument* doc = Open(file);
    CCollection* collection = Collection(doc);
    ASSERT_NE(collection, nullptr);
    // Asks for /H in both places, while the files start with /View /D and /Direction /N. If an
    // update missed the object holding one of the keys, its old value would still be read below.
    CSharp_Collection_ChangeCollectionViewMode(collection, 2, 1);
    ASSERT_TRUE(host::NoPending());
    SaveUpdate(doc);
    QPDF pdf;
    pdf.processFile(file.c_str());
    QPDFObjectHandle c = pdf.getRoot().getKey("/Collection");
    EXPECT_EQ(c.getKey("/View").unparse(), "/H");
    EXPECT_EQ(c.getKey("/Split").getKey("/Direction").unparse(), "/H");
  }
}

TEST_F(Portfolios, RefusalsOfLookupsViewsSortsAndFields) {
  CDocument* doc = OpenNew("refusals.pdf");
  CSharp_Document_CreateCollection(doc);
  CCollection* collection = Collection(doc);
  CCollectionSchema* schema = Schema(collection);

  CSharp_CollectionSchema_GetField__SWIG_0(schema, host::Bstr(u""));
  host::ExpectPending(Kind::Application, "The field name can't be empty during extracting from schema.");
  CSharp_CollectionSchema_GetField__SWIG_1(schema, -1);
  host::ExpectPending(Kind::Application, "The field index can't be less then zero during extracting from schema.");
  CSharp_CollectionSchema_GetField__SWIG_0(schema, host::Bstr(u"\u4e16"));
  host::ExpectPending(Kind::ArgumentOutOfRange, kestrel::framework::kNameOutsideCodePage);

  // A field without a subtype is refused by the schema.
  for (const int code : {8, -1}) {
    // 8 and -1 lie just outside the known codes 0 to 7 on either side. The field itself can be
    // made with them; the error comes first when its subtype is read and again, from the engine,
    // when it is added.
    CCollectionSchemaField* odd = NewField(u"Odd", code);
    CSharp_CollectionSchemaField_Subtype_get(odd);
    host::ExpectPending(Kind::Application, "The document has wrong schema field's subtype.");
    CSharp_CollectionSchema_AddField(schema, odd);
    ExpectEngineError(kestrel::kErrBadCollectionField);
  }
  // Neither of the refused fields may have been added in part.
  EXPECT_EQ(CSharp_CollectionSchema_FieldsNumber_get(schema), 0);
  // Removing takes the field of that key away.
  CCollectionSchemaField* kept = NewField(u"Kept", 0);
  CSharp_CollectionSchema_AddField(schema, kept);
  CSharp_CollectionSchema_AddField(schema, NewField(u"Gone", 2));
  // The field passed in is a new object with subtype 0, while the stored one has 2, so the match
  // is made by id alone.
  CSharp_CollectionSchema_RemoveField(schema, NewField(u"Gone", 0));
  EXPECT_EQ(CSharp_CollectionSchema_FieldsNumber_get(schema), 1);
  EXPECT_NE(Field(schema, u"Kept"), nullptr);

  // View codes: values beyond 16 bits, and codes the engine does not know.
  CSharp_Collection_ChangeCollectionViewMode(collection, 65537, 0);
  // 65537 is 65536 + 1, so cutting it to 16 bits would leave 1, a valid view. The range has to be
  // checked before the value is narrowed, or the call would quietly succeed.
  host::ExpectPending(Kind::ArgumentOutOfRange, "The collection view mode does not fit in 16 bits.");
  CSharp_Collection_ChangeCollectionViewMode(collection, 0, -70000);
  host::ExpectPending(Kind::ArgumentOutOfRange, "The collection view mode does not fit in 16 bits.");
  // These values fit in 16 bits, so they pass the range check and it is the engine that refuses
  // them. Each pair has one bad code beside a 0, so view and split are tested apart.
  for (const auto& [view, split] : {std::pair{3, 0}, std::pair{0, 3}, std::pair{-1, 0}}) {
    CSharp_Collection_ChangeCollectionViewMode(collection, view, split);
    ExpectEngineError(kestrel::kErrBadCollectionView);
  }

  // Sorts: a null element, a null vector, and an empty one.
  CollectionSortItemPtrVectorNative* sort = CSharp_new_CollectionSortItemPtrVector__SWIG_0();
  // Growing the vector this way fills the new place with a null element.
  CSharp_CollectionSortItemPtrVector_resize(sort, 1);
  CSharp_Collection_Sort_set(collection, sort);
  host::ExpectPending(Kind::ArgumentNull, "CCollectionSortItem const & type is null");
  CSharp_Collection_Sort_set(collection, nullptr);
  host::ExpectPending(Kind::ArgumentNull,
                      "Attempt to dereference null std::vector<boost::shared_ptr<CCollectionSortItem > >");
  // The same vector is used again once emptied. An empty one is a valid sort order and clears the
  // sorting, whereas a null vector is refused.
  CSharp_CollectionSortItemPtrVector_Clear(sort);
  CSharp_Collection_Sort_set(collection, sort);
  CSharp_delete_CollectionSortItemPtrVector(sort);
  EXPECT_TRUE(Sort(collection).empty());
}

}  // namespace
