/*
 * A .NET stream is made to serve as a file of the engine, and these tests check that adapter from
 * both sides. Some call the functions of the file system record directly and read the error codes
 * they return; others go through the engine, where a failure is raised and needs an
 * EngineExceptionFrame around it. MemoryStream stands for the .NET side, with switches for failing
 * writes and oversized reads. Further tests cover the exports of stream files and nozzles, whose
 * methods run either a connected delegate or, in the SwigExplicit variants, the base behaviour.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelFileSysTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/framework/Exceptions.h"
#include "model/interop/LibraryExports.h"
#include "model/interop/StreamExports.h"
#include "tests/host/Host.h"
#include "tests/support/TestStreams.h"

namespace {

using host::Kind;
using kestrel::ASFile;
using kestrel::ASInt64;
using kestrel::ASPathName;
using kestrel::test::Bytes;
using kestrel::test::MemoryStream;
using kestrel::test::ToBytes;
using kestrel::test::ToText;
using kestrel::interop::FactoryClass;
namespace Orbi = kestrel::binding::OrbiSupport;

// The error code an engine call fails with inside a frame; 0 when it does not.
template <class F>
std::int32_t ErrorOf(F&& call) {
  try {
    // The frame lives inside the try block, so it is closed before the handler runs. An exception
    // of another kind passes through to the test, which keeps it from being counted as a result of
    // 0.
    kestrel::EngineExceptionFrame frame;
    call();
  } catch (const kestrel::framework::KestrelLibraryError& e) {
    return e.errorCode;
  }
  return 0;
}

// The number of open engine files is noted in SetUp and compared in TearDown, so a test that
// leaves a file open, on an error path too, fails by itself.
class StreamFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Install();
    kestrel::test::ResetHooks();
    CSharp_new_Library__SWIG_0();
    host::Expect<kestrel::CLibrary>(FactoryClass::Library);
    fs = kestrel::GetStreamFileSystem();
    files = kestrel::test::LiveFiles();
  }
  void TearDown() override {
    EXPECT_EQ(kestrel::test::LiveFiles(), files);
    EXPECT_TRUE(host::NoPending());
    host::ReleaseProxies();
  }
  // Since the path name is the stream's own address, nothing is allocated and the tests do not
  // release it. It is valid for as long as the MemoryStream lives.
  ASPathName PathOf(MemoryStream& memory) {
    ASPathName path = nullptr;
    EXPECT_EQ(Orbi::FileSysMakePathName(fs, memory.stream, nullptr, &path), 0);
    EXPECT_EQ(static_cast<void*>(path), static_cast<void*>(memory.stream));  // the stream is the path name
    return path;
  }
  ASFile Open(MemoryStream& memory, kestrel::ASInt32 mode) {
    kestrel::EngineExceptionFrame frame;
    return Orbi::FileOpen(fs, PathOf(memory), mode);
  }
  void Close(ASFile file) {
    kestrel::EngineExceptionFrame frame;
    Orbi::FileClose(file);
  }

  kestrel::ASFileSys fs = nullptr;
  long files = 0;
};

TEST_F(StreamFiles, TheRecordAndItsName) {
  EXPECT_EQ(fs, kestrel::GetStreamFileSystem());  // one record, filled once
  EXPECT_EQ(fs->size, sizeof(kestrel::ASFileSysRec));
  const kestrel::ASAtom name = Orbi::FileSysGetName(fs);
  EXPECT_EQ(name, kestrel::binding::Core::AtomFromString("QMXFileSys"));
  EXPECT_STREQ(kestrel::binding::Core::AtomGetString(name), "QMXFileSys");
  // These three calls get null instead of a file, so the values expected here do not come from
  // looking at one.
  EXPECT_EQ(fs->getFreeSpace(nullptr), -1);
  EXPECT_EQ(fs->flush(nullptr), 0);
  EXPECT_EQ(fs->isSameFile(nullptr, nullptr), 0);
}

TEST_F(StreamFiles, ReadsCopyWhatTheStreamGivesAndKeepTheRest) {
  std::string text(3000, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7);
  struct Case {
    std::size_t streamLength;
    int extra;  // bytes the stream gives beyond each request
  } cases[] = {{600, 0}, {3000, 976}};
  for (const Case& c : cases) {
    MemoryStream memory(text.substr(0, c.streamLength));
    memory.readExtra = c.extra;
    kestrel::FileSysHandle handle = nullptr;
    ASSERT_EQ(fs->open(PathOf(memory), kestrel::kFileRead, &handle), 0);
    char buffer[1024];
    // 4 items of 256 bytes: a short stream gives its 600; a generous one
    // 2,000, of which 1,024 are copied and the rest kept for the next read.
    const ASInt64 first = fs->read(buffer, 256, 4, handle);
    // The result counts bytes and not items: the short stream gives 600, though that is no whole
    // number of 256-byte items, and the long one gives the full 4 * 256 = 1024.
    EXPECT_EQ(first, static_cast<ASInt64>(std::min<std::size_t>(c.streamLength, 1024)));
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(first)), text.substr(0, static_cast<std::size_t>(first)));
    ASInt64 position = -1;
    EXPECT_EQ(fs->getPosition(handle, &position), 0);
    EXPECT_EQ(position, first);  // the engine's view, not the stream's read-ahead
    if (c.extra > 0) {
      // The stream was asked for 1024 bytes and gave 976 more, 2000 in total. This read asks for
      // 1024 again but gets the 976 left over, without a second call to the stream to fill it up.
      EXPECT_EQ(fs->read(buffer, 1, 1024, handle), 976);
      EXPECT_EQ(std::string(buffer, 976), text.substr(1024, 976));
      EXPECT_EQ(memory.reads, 1);  // served from what the stream had given
    }
    EXPECT_EQ(fs->close(handle), 0);
    // Closing the handle ends the engine's use of the stream but not the stream, which still
    // answers through its export.
    EXPECT_EQ(CSharp_CDotNetStreamFile_endOfFile(memory.stream), static_cast<int>(c.streamLength));  // still usable
  }
}

TEST_F(StreamFiles, WriteSeekLengthAndTruncationThroughTheEngine) {
  MemoryStream memory(std::string(100, 'x'));
  ASFile file = Open(memory, kestrel::kFileRead | kestrel::kFileWrite);
  {
    kestrel::EngineExceptionFrame frame;
    EXPECT_EQ(Orbi::FileGetEOF(file), 100);
    Orbi::FileSetPos(file, 10);
    // The five letters replace bytes 10 to 14 and leave the position at 15. Reading 8 bytes from
    // position 8 then gives two x, the word, and one x from byte 15.
    EXPECT_EQ(Orbi::FileWrite(file, "hello", 5), 5);
    EXPECT_EQ(Orbi::FileGetPos(file), 15);
    Orbi::FileSetPos(file, 8);
    char buffer[8] = {};
    EXPECT_EQ(Orbi::FileRead(file, buffer, 8), 8);
    EXPECT_EQ(std::string(buffer, 8), "xxhellox");
    // Set-end-of-file truncates (the position follows the end)...
    Orbi::FileSetEOF(file, 0);
    EXPECT_EQ(Orbi::FileGetEOF(file), 0);
    EXPECT_EQ(Orbi::FileGetPos(file), 0);
    // ...and extends.
    Orbi::FileSetEOF(file, 40);
    EXPECT_EQ(Orbi::FileGetEOF(file), 40);
    EXPECT_EQ(Orbi::FileRead(file, buffer, 8), 8);
  }
  Close(file);
  EXPECT_EQ(memory.data.size(), 40u);
}

TEST_F(StreamFiles, FailuresAreReportedNotTakenForSuccess) {
  MemoryStream memory("abc");
  ASFile file = Open(memory, kestrel::kFileWrite);
  memory.failWrites = true;
  EXPECT_EQ(ErrorOf([&] { Orbi::FileWrite(file, "data", 4); }), kestrel::kErrFileWrite);
  memory.failWrites = false;
  // Positions and sizes beyond 32 bits cannot reach the stream.
  EXPECT_EQ(ErrorOf([&] { Orbi::FileSetPos(file, ASInt64{1} << 31); }), kestrel::kErrFileTooLarge);
  // Cut to 32 bits, this length would become 0 and the stream would be emptied, so it has to be
  // refused before the conversion.
  EXPECT_EQ(ErrorOf([&] { Orbi::FileSetEOF(file, ASInt64{1} << 32); }), kestrel::kErrFileTooLarge);
  // Both the start and the count fit into 32 bits here, but their sum does not: 0x7FFFFFF0 + 19 is
  // 0x80000003, past the largest signed value 0x7FFFFFFF. The check must therefore look at the end
  // of the write, and do so before the first byte goes out.
  memory.position = 0x7FFFFFF0;
  EXPECT_EQ(ErrorOf([&] { Orbi::FileWrite(file, "0123456789abcdefXYZ", 19); }), kestrel::kErrFileTooLarge);
  EXPECT_EQ(memory.data.size(), 3u);  // nothing written
  Close(file);

  // A stream without a length delegate cannot be truncated: an error, not
  // a silent no-op; asking for the length it has is no change.
  auto* plain = CSharp_new_CDotNetStreamFile();
  kestrel::FileSysHandle handle = nullptr;
  // The stream's address is passed as the path name, as PathOf does after its own checks. With no
  // delegates connected the length is 0, which is why setting it to 0 succeeds and setting it to
  // 10 does not.
  ASSERT_EQ(fs->open(reinterpret_cast<ASPathName>(plain), kestrel::kFileWrite, &handle), 0);
  EXPECT_EQ(fs->setEndOfFile(handle, 0), 0);
  EXPECT_EQ(fs->setEndOfFile(handle, 10), kestrel::kErrFileLength);
  EXPECT_EQ(fs->close(handle), 0);
  CSharp_delete_CDotNetStreamFile(plain);

  // A null path name names no stream.
  ASPathName path = nullptr;
  EXPECT_EQ(Orbi::FileSysMakePathName(fs, nullptr, nullptr, &path), kestrel::kErrBadPathName);
  EXPECT_EQ(fs->open(nullptr, kestrel::kFileWrite, &handle), kestrel::kErrBadPathName);
  // Called directly, the record's open returns its error code. Through the engine the same code is
  // raised instead, and ErrorOf turns it back into a number to compare.
  EXPECT_EQ(ErrorOf([&] { Orbi::FileOpen(fs, nullptr, kestrel::kFileRead); }), kestrel::kErrBadPathName);
}

// A small PDF whose cross-reference table is wrong on purpose: qpdf
// rebuilds it, so any offsets will do.
constexpr char kPdf[] =
    "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >> endobj\n"
    "trailer << /Root 1 0 R /Size 4 >>\n%%EOF\n";

TEST_F(StreamFiles, APdfReadFromAndWrittenToStreamsAndDiskFiles) {
  MemoryStream input(kPdf);
  // kPdf contains no # of its own, so a single # left in the output would show that the old tail
  // had not been cut off.
  MemoryStream output(std::string(100000, '#'));  // longer than the result: the rest is cut off
  {
    kestrel::EngineExceptionFrame frame;
    EXPECT_EQ(kestrel::test::CopyPdf(fs, PathOf(input), fs, PathOf(output)), 1);
  }
  const std::string written = ToText(output.data);
  EXPECT_EQ(written.substr(0, 5), "%PDF-");
  EXPECT_EQ(written.find('#'), std::string::npos);
  EXPECT_NE(written.find("%%EOF"), std::string::npos);

  // Through a disk file and back into a stream.
  char name[] = "/tmp/kestrel-stream-XXXXXX";
  // mkstemp writes the final name into the array, which is why it is not a constant, and creates
  // the file. The descriptor is closed at once because the engine opens the file by its name.
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  ::close(fd);
  MemoryStream again;
  {
    kestrel::EngineExceptionFrame frame;
    ASPathName disk = kestrel::binding::OrbiSupport::PathFromText(
        nullptr, kestrel::binding::Core::AtomFromString("Cstring"), name, nullptr);
    EXPECT_EQ(kestrel::test::CopyPdf(fs, PathOf(output), nullptr, disk), 1);
    EXPECT_EQ(kestrel::test::CopyPdf(nullptr, disk, fs, PathOf(again)), 1);
    // This path name was made from text and has to be given back, unlike those from PathOf, which
    // are the streams themselves.
    Orbi::ReleasePathName(nullptr, disk);
  }
  std::remove(name);
  EXPECT_EQ(ToText(again.data).substr(0, 5), "%PDF-");

  // A stream that fails while the document is written: the engine's error,
  // and every file closed.
  MemoryStream failing;
  failing.failWrites = true;
  // The failure comes in the middle of the copy, with input and output open. The file count in
  // TearDown is what proves that both were closed.
  EXPECT_EQ(ErrorOf([&] { kestrel::test::CopyPdf(fs, PathOf(input), fs, PathOf(failing)); }), kestrel::kErrFileWrite);
}

TEST_F(StreamFiles, StreamFileExports) {
  MemoryStream memory("0123456789");
  // The vector belongs to the caller, so each successful read in this test is followed by a
  // delete.
  Bytes* got = CSharp_CDotNetStreamFile_read(memory.stream, 4);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(ToText(*got), "0123");
  delete got;
  Bytes data = ToBytes("AB");
  CSharp_CDotNetStreamFile_write(memory.stream, &data);
  // The read moved the position to 4 and the two bytes written after it move it to 6, so reads and
  // writes share one position.
  EXPECT_EQ(CSharp_CDotNetStreamFile_position(memory.stream), 6);
  CSharp_CDotNetStreamFile_seek(memory.stream, 1);
  EXPECT_EQ(CSharp_CDotNetStreamFile_position(memory.stream), 1);
  CSharp_CDotNetStreamFile_setEndOfFile(memory.stream, 3);
  EXPECT_EQ(CSharp_CDotNetStreamFile_endOfFile(memory.stream), 3);
  CSharp_CDotNetStreamFile_Call(memory.stream, 5);

  // The defaults: no bytes, length and position 0; a fixed length.
  got = CSharp_CDotNetStreamFile_readSwigExplicitCDotNetStreamFile(memory.stream, 4);
  // The explicit variant goes past the connected delegates to the base class. That is why it
  // yields no bytes and a length of 0 although the memory stream still holds 3 bytes.
  EXPECT_TRUE(got->empty());
  delete got;
  EXPECT_EQ(CSharp_CDotNetStreamFile_endOfFileSwigExplicitCDotNetStreamFile(memory.stream), 0);
  EXPECT_EQ(CSharp_CDotNetStreamFile_positionSwigExplicitCDotNetStreamFile(memory.stream), 0);
  CSharp_CDotNetStreamFile_setEndOfFileSwigExplicitCDotNetStreamFile(memory.stream, 1);
  host::ExpectPending(Kind::Application, "The stream cannot change its length.");

  CSharp_CDotNetStreamFile_write(memory.stream, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null std::vector<unsigned char >");
  CSharp_CDotNetStreamFile_endOfFile(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CDotNetStreamFile *");
  CSharp_CDotNetStreamFile_DisposeChildren(memory.stream);

  // A read delegate answering null.
  auto* stream = CSharp_new_CDotNetStreamFile();
  host::Delegate<Bytes*(std::int32_t)> none([](std::int32_t) -> Bytes* { return nullptr; });
  // Just the read slot gets a delegate; the other five stay null. The delegate objects must
  // outlive the calls made through them, so they are locals of the test and not temporaries.
  CSharp_CDotNetStreamFile_director_connect(stream, none, nullptr, nullptr, nullptr, nullptr, nullptr);
  // The delegate's failure ends the call: no vector comes back with it.
  EXPECT_EQ(CSharp_CDotNetStreamFile_read(stream, 3), nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Unexpected null return for type std::vector<unsigned char >");
  CSharp_delete_CDotNetStreamFile(stream);

  CSharp_new_JavaStreamFile();
  auto* java = host::Expect<kestrel::JavaStreamFile>(FactoryClass::JavaStreamFile);
  got = CSharp_JavaStreamFile_read(java, 9);
  EXPECT_TRUE(got->empty());
  delete got;
  CSharp_JavaStreamFile_write(java, &data);
  CSharp_JavaStreamFile_seek(java, 4);
  // The write and the seek to 4 above are accepted but change nothing, so the position is still 0.
  EXPECT_EQ(CSharp_JavaStreamFile_position(java), 0);
  EXPECT_EQ(CSharp_JavaStreamFile_endOfFile(java), 0);
  CSharp_JavaStreamFile_read(nullptr, 1);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null JavaStreamFile *");
}

TEST_F(StreamFiles, NozzleExports) {
  // The default input nozzle ends its data at once.
  CSharp_new_BaseInputNozzle();
  auto* input = host::Expect<kestrel::BaseInputNozzle>(FactoryClass::BaseInputNozzle);
  Bytes* got = CSharp_BaseInputNozzle_readSwigExplicitBaseInputNozzle(input, 100);
  EXPECT_TRUE(got->empty());
  delete got;
  // One counter and one close delegate serve both nozzles, so the expected counts build on each
  // other: 1 after the input nozzle, 2 after the output nozzle. The explicit close does not reach
  // the delegate and adds nothing.
  int closes = 0;
  host::Delegate<Bytes*(std::int32_t)> read([](std::int32_t) -> Bytes* { return nullptr; });
  host::Delegate<void()> close([&] { ++closes; });
  CSharp_BaseInputNozzle_director_connect(input, read, close);
  EXPECT_EQ(CSharp_BaseInputNozzle_read(input, 1), nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Unexpected null return for type std::vector<unsigned char >");
  CSharp_BaseInputNozzle_close(input);
  CSharp_BaseInputNozzle_closeSwigExplicitBaseInputNozzle(input);
  EXPECT_EQ(closes, 1);

  CSharp_new_BaseOutputNozzle();
  auto* output = host::Expect<kestrel::BaseOutputNozzle>(FactoryClass::BaseOutputNozzle);
  std::string received;
  host::Delegate<void(Bytes*)> write([&](Bytes* bytes) { received += ToText(*bytes); });
  CSharp_BaseOutputNozzle_director_connect(output, write, close);
  Bytes data = ToBytes("chunk");
  CSharp_BaseOutputNozzle_write(output, &data);
  // Goes to the base class and not to the delegate, so the text is received once; a second chunk
  // would mean that the explicit call had been sent back to the delegate.
  CSharp_BaseOutputNozzle_writeSwigExplicitBaseOutputNozzle(output, &data);
  CSharp_BaseOutputNozzle_close(output);
  EXPECT_EQ(received, "chunk");
  EXPECT_EQ(closes, 2);
  CSharp_BaseOutputNozzle_write(output, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "std::vector<unsigned char > & type is null");
  CSharp_BaseOutputNozzle_close(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null BaseOutputNozzle *");
  CSharp_BaseInputNozzle_read(nullptr, 1);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null BaseInputNozzle *");
}

}  // namespace
