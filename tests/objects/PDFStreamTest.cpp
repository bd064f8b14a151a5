#include <gtest/gtest.h>

#include <string>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelCosTestHooks.h"
#include "engine/testing/KestrelFileSysTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/documents/DocumentExports.h"
#include "model/interop/LibraryExports.h"
#include "model/interop/VectorExports.h"
#include "model/objects/PDFContainerExports.h"
#include "model/objects/PDFDict.h"
#include "model/objects/PDFObjectExports.h"
#include "model/objects/PDFStreamExports.h"
#include "tests/host/Host.h"
#include "tests/support/TestStreams.h"

namespace {

using host::Kind;
using kestrel::CDocument;
using kestrel::CosObj;
using kestrel::CPDFStream;
using kestrel::OutputNozzle;
using kestrel::kStreamDecoded;
using kestrel::kStreamRaw;
using kestrel::test::Bytes;
using kestrel::test::Nozzle;
using kestrel::test::ToText;
using kestrel::interop::FactoryClass;
namespace Cos = kestrel::binding::Cos;

// Exactly one pending library exception, with the engine's code.
void ExpectLibraryError(std::int32_t code) {
  const auto pending = host::TakePending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].kind, Kind::Library) << pending[0].message;
  EXPECT_EQ(pending[0].code, code) << pending[0].message;
}

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

constexpr char kNoLongerValid[] = "Object is no longer valid (perhaps a parent object was already destroyed)";

// Some bytes that are not all alike, so a piece out of place shows.
std::string Pattern(std::size_t size) {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
  return data;
}

class PDFStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Install();
    kestrel::test::ResetHooks();
    CSharp_new_Library__SWIG_0();
    host::Expect<kestrel::CLibrary>(FactoryClass::Library);
    CSharp_new_Document__SWIG_0();
    document = host::Expect<CDocument>(FactoryClass::Document);
    streams = kestrel::test::LiveReadStreams();
  }
  void TearDown() override {
    EXPECT_TRUE(host::NoPending());
    host::ReleaseProxies();
    EXPECT_EQ(kestrel::test::LiveReadStreams(), streams);  // every engine read stream closed
  }

  CPDFStream* NewStream(Nozzle& nozzle, kestrel::CPDFObject* dict = nullptr) {
    CSharp_new_PDFStream__SWIG_0(nozzle.nozzle, document, dict, nullptr);
    return host::Expect<CPDFStream>(FactoryClass::PDFStream);
  }
  OutputNozzle* NozzleOf(CPDFStream* stream, int mode) {
    CSharp_PDFStream_GetOutputNozzle(stream, mode);
    return host::Expect<OutputNozzle>(FactoryClass::OutputNozzle);
  }
  // Everything a nozzle gives, asked for in chunks of the given size.
  static std::string ReadAll(OutputNozzle* nozzle, int chunk) {
    std::string all;
    for (;;) {
      Bytes* piece = CSharp_OutputNozzle_read(nozzle, chunk);
      if (piece == nullptr) return all + "<failed>";
      const bool last = piece->empty();
      all += ToText(*piece);
      CSharp_delete_ByteVector(piece);
      if (last) return all;
    }
  }
  // A direct dictionary with /Filter /FlateDecode, as .NET would pass it.
  kestrel::CPDFObject* FlateDict(const char* filter = "FlateDecode") {
    kestrel::EngineExceptionFrame frame;
    const kestrel::CosDoc doc = kestrel::binding::PDModel::GetCosDoc(document->GetPDDoc());
    const CosObj dict = Cos::NewDict(doc, 0, 1);
    Cos::DictPutByText(dict, "Filter", Cos::NewName(doc, 0, filter));
    kestrel::interop::MakeManagedPDFObject(kestrel::CreatePDFObject(document, dict), 1);
    return host::Expect<kestrel::CPDFObject>(FactoryClass::PDFDict);
  }

  CDocument* document = nullptr;
  long streams = 0;
};

TEST_F(PDFStreams, AStreamHoldsExactlyTheNozzlesBytes) {
  const std::string data = Pattern(300 * 1024 + 17);
  struct Case {
    const char* what;
    std::size_t piece;  // 0: as asked
    bool firstEmpty;
    std::string expected;
  } cases[] = {
      {"as asked", 0, false, data},
      {"in small pieces", 1000, false, data},
      {"more than asked, all at once", data.size(), false, data},
      {"first read empty", 0, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Nozzle nozzle(Nozzle::Serving(data, c.piece, c.firstEmpty));
    CPDFStream* stream = NewStream(nozzle);
    EXPECT_EQ(kestrel::test::StreamData(stream->GetCosObj()), c.expected);
    EXPECT_EQ(CSharp_PDFStream_Length_get(stream), static_cast<int>(c.expected.size()));
    EXPECT_EQ(ReadAll(NozzleOf(stream, kStreamRaw), 65536), c.expected);
    if (c.firstEmpty) {
      EXPECT_EQ(nozzle.asked.size(), 1u);  // the end at once
    }
  }
}

// The model's classes over streams (functions, profiles, images) use the
// dictionary exports on the stream itself.
TEST_F(PDFStreams, DictionaryExportsOverAStreamEditItsDictionary) {
  Nozzle nozzle(Nozzle::Serving("data"));
  CPDFStream* stream = NewStream(nozzle);
  kestrel::interop::MakeManagedPDFObject(new kestrel::CPDFDict(*document, stream->GetCosObj()), 1);
  auto* asDict = host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict);
  CSharp_new_PDFDict__SWIG_0(document, 0);
  auto* value = host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict);
  const host::Bstr key(u"Extra");
  CSharp_PDFDict_Put__SWIG_1(asDict, key, value);
  EXPECT_TRUE(CSharp_PDFDict_Contains__SWIG_1(asDict, key));
  CSharp_PDFDict_Get__SWIG_1(asDict, key);
  host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict);
  PDFObjectPtrVectorNative* keys = CSharp_PDFDict_Keys_get(asDict);
  ASSERT_NE(keys, nullptr);
  EXPECT_GE(CSharp_PDFObjectPtrVector_size(keys), 2u);  // /Length and /Extra
  CSharp_delete_PDFObjectPtrVector(keys);
  // Seen through the stream's own dictionary.
  CSharp_PDFStream_Dict_get(stream);
  auto* own = host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict);
  EXPECT_TRUE(CSharp_PDFDict_Contains__SWIG_1(own, key));
  CSharp_PDFDict_Remove__SWIG_1(asDict, key);
  EXPECT_FALSE(CSharp_PDFDict_Contains__SWIG_1(own, key));
  EXPECT_EQ(ReadAll(NozzleOf(stream, kStreamDecoded), 64), "data");
}

TEST_F(PDFStreams, OutputNozzlesReadInChunksEachOnItsOwn) {
  Nozzle nozzle(Nozzle::Serving("0123456789"));
  CPDFStream* stream = NewStream(nozzle);
  OutputNozzle* first = NozzleOf(stream, kStreamDecoded);
  OutputNozzle* second = NozzleOf(stream, kStreamDecoded);
  auto read = [](OutputNozzle* nozzle, int count) {
    Bytes* bytes = CSharp_OutputNozzle_read(nozzle, count);
    std::string text = bytes ? ToText(*bytes) : "<failed>";
    CSharp_delete_ByteVector(bytes);
    return text;
  };
  EXPECT_EQ(read(first, 0), "");  // nothing, and the position stays
  EXPECT_EQ(read(first, 4), "0123");
  EXPECT_EQ(read(second, 3), "012");
  EXPECT_EQ(read(first, 4), "4567");
  EXPECT_EQ(read(first, 4), "89");  // the last one short
  EXPECT_EQ(read(first, 4), "");    // then empty, every time
  EXPECT_EQ(read(first, 4), "");
  EXPECT_EQ(read(second, 100), "3456789");

  CSharp_OutputNozzle_read(first, -1);
  host::ExpectPending(Kind::ArgumentOutOfRange, "count must not be negative");
  CSharp_OutputNozzle_read(nullptr, 1);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null OutputNozzle *");

  // The nozzles are disposed with the document, and their engine streams
  // closed with them.
  const long open = kestrel::test::LiveReadStreams();
  CSharp_Document_Close(document);
  EXPECT_EQ(kestrel::test::LiveReadStreams(), open - 2);
  EXPECT_EQ(CSharp_OutputNozzle_read(second, 4), nullptr);
  host::ExpectPending(Kind::Application, kNoLongerValid);
}

TEST_F(PDFStreams, NewDataKeepsTheObjectAndFlateRoundTrips) {
  const std::string text = Pattern(5000) + std::string(20000, 'a');
  Nozzle nozzle(Nozzle::Serving(text, 777));
  kestrel::CPDFObject* dict = FlateDict();
  CPDFStream* stream = NewStream(nozzle, dict);

  const std::string raw = kestrel::test::StreamData(stream->GetCosObj());
  EXPECT_LT(raw.size(), text.size());  // stored compressed
  EXPECT_EQ(CSharp_PDFStream_Length_get(stream), static_cast<int>(raw.size()));
  EXPECT_EQ(ReadAll(NozzleOf(stream, kStreamDecoded), 4096), text);
  EXPECT_EQ(ReadAll(NozzleOf(stream, kStreamRaw), 4096), raw);
  EXPECT_EQ(CSharp_PDFStream_StreamPos_get(stream), -1);  // not read from a file

  CSharp_PDFStream_Dict_get(stream);
  auto* own = host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict);
  auto filter = std::unique_ptr<kestrel::CPDFObject>(own->Get(u"Filter"));
  ASSERT_NE(filter, nullptr);
  EXPECT_NE(dynamic_cast<kestrel::CPDFName*>(filter.get()), nullptr);

  const int id = CSharp_PDFObject_ID_get(stream);
  const int generation = CSharp_PDFObject_Generation_get(stream);
  const auto textForm = host::TakeBstr(CSharp_PDFStream_ToString(stream));
  EXPECT_EQ(textForm, u"[ PDFStream: Indirect=true, ID=" + Wide(std::to_string(id)) + u", Generation=0 ]");

  // New data, the dictionary kept: still compressed, same object.
  Nozzle replacement(Nozzle::Serving("short and new"));
  CSharp_PDFStream_SetDataInternal(stream, replacement.nozzle, nullptr, nullptr);
  EXPECT_EQ(CSharp_PDFObject_ID_get(stream), id);
  EXPECT_EQ(CSharp_PDFObject_Generation_get(stream), generation);
  EXPECT_EQ(host::TakeBstr(CSharp_PDFStream_ToString(stream)), textForm);
  EXPECT_EQ(ReadAll(NozzleOf(stream, kStreamDecoded), 5), "short and new");
  EXPECT_NE(kestrel::test::StreamData(stream->GetCosObj()), "short and new");

  // A filter the engine cannot apply is refused, and nothing changes.
  Nozzle other(Nozzle::Serving("jpeg?"));
  CSharp_PDFStream_SetDataInternal(stream, other.nozzle, FlateDict("DCTDecode"), nullptr);
  ExpectLibraryError(kestrel::kErrCosUnsupportedFilter);
  EXPECT_EQ(ReadAll(NozzleOf(stream, kStreamDecoded), 64), "short and new");
}

TEST_F(PDFStreams, EngineStreamsAreClosedOnEveryPath) {
  // An injected engine error while the stream is made.
  Nozzle nozzle(Nozzle::Serving("data"));
  kestrel::test::RaiseAtNextCall("Cos", 0x38, kestrel::kErrCosFailure);
  EXPECT_EQ(CSharp_new_PDFStream__SWIG_0(nozzle.nozzle, document, nullptr, nullptr), 0);
  ExpectLibraryError(kestrel::kErrCosFailure);
  EXPECT_TRUE(host::Proxies().empty());
  EXPECT_EQ(kestrel::test::LiveReadStreams(), streams);

  // The nozzle failing in the middle of its data.
  int calls = 0;
  Nozzle failing([&](std::int32_t count) -> Bytes {
    if (++calls == 3) throw std::runtime_error("nozzle failed");
    return Bytes(static_cast<std::size_t>(std::min(count, 10)), 'x');
  });
  CSharp_new_PDFStream__SWIG_0(failing.nozzle, document, nullptr, nullptr);
  host::ExpectPending(Kind::Application, "nozzle failed");
  EXPECT_EQ(kestrel::test::LiveReadStreams(), streams);

  // An injected engine error during an output nozzle's read; the nozzle's
  // stream is closed when the nozzle goes.
  CPDFStream* stream = NewStream(nozzle);
  OutputNozzle* reader = NozzleOf(stream, kStreamRaw);
  EXPECT_EQ(kestrel::test::LiveReadStreams(), streams + 1);
  kestrel::test::RaiseAtNextCall("OrbiSupport", 0xac, kestrel::kErrFileRead);
  EXPECT_EQ(CSharp_OutputNozzle_read(reader, 10), nullptr);
  ExpectLibraryError(kestrel::kErrFileRead);
  host::ReleaseProxies();
  EXPECT_EQ(kestrel::test::LiveReadStreams(), streams);
}

TEST_F(PDFStreams, ArgumentsAndNeighbours) {
  CSharp_new_PDFStream__SWIG_0(nullptr, document, nullptr, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null BaseInputNozzle *");
  Nozzle nozzle(Nozzle::Serving("abc"));
  CSharp_new_PDFStream__SWIG_0(nozzle.nozzle, nullptr, nullptr, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CDocument & type is null");
  CSharp_new_PDFStream__SWIG_1(nozzle.nozzle, nullptr, nullptr, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CPDFObject const & type is null");
  CSharp_PDFStream_GetOutputNozzle(nullptr, 1);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CPDFStream const *");
  CSharp_PDFStream_Length_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CPDFStream *");

  // A stream in the document of another object; its clone sees the same object.
  CPDFStream* first = NewStream(nozzle);
  Nozzle more(Nozzle::Serving("def"));
  CSharp_new_PDFStream__SWIG_1(more.nozzle, first, nullptr, nullptr);
  CPDFStream* second = host::Expect<CPDFStream>(FactoryClass::PDFStream);
  EXPECT_EQ(kestrel::test::StreamData(second->GetCosObj()), "def");
  std::unique_ptr<kestrel::CPDFObject> clone(second->QM_SWIG_Internal_Clone());
  EXPECT_NE(dynamic_cast<CPDFStream*>(clone.get()), nullptr);
  EXPECT_EQ(clone->GetCosObj(), second->GetCosObj());

  CSharp_PDFStream_GetOutputNozzle(first, 7);  // no such mode
  ExpectLibraryError(kestrel::kErrBadParameter);
}

}  // namespace
