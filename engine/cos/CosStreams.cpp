// Stream objects: made and given new data from read streams, read back
// through read streams, their dictionary, length and position. The rules
// are set out in catalogue/Streams.h.
//
// New data is read from the read stream before the layer is locked (its
// procedure may be the client's code), in chunks, and is kept as those
// chunks: the stream object's data provider hands them to qpdf whenever it
// wants the bytes, so the data is held once.
#include <climits>
#include <qpdf/Pl_Flate.hh>

#include "engine/cos/Deflate.h"
#include "engine/Limits.h"
#include "engine/cos/CosInternal.h"
#include "engine/cos/StreamData.h"
#include "engine/cos/StreamPipes.h"
#include "engine/files/Chunks.h"
#include "engine/files/FileSys.h"
#include "engine/files/ReadStreams.h"

namespace kestrel::engine {
namespace {

using cos::ChunkProvider;

bool IsName(QPDFObjectHandle object, const char* name) { return object.isName() && object.getName() == name; }

// The filter entry names no filter.
bool NoFilter(QPDFObjectHandle filter) {
  return filter.isNull() || (filter.isArray() && filter.getArrayNItems() == 0);
}

bool IsFlate(QPDFObjectHandle filter) {
  if (filter.isArray()) return filter.getArrayNItems() == 1 && IsName(filter.getArrayItem(0), "/FlateDecode");
  return IsName(filter, "/FlateDecode");
}

bool HasPredictor(QPDFObjectHandle parms) {
  if (parms.isArray()) parms = parms.getArrayNItems() == 1 ? parms.getArrayItem(0) : QPDFObjectHandle::newNull();
  if (!parms.isDictionary()) return false;
  QPDFObjectHandle predictor = parms.getKey("/Predictor");
  return predictor.isInteger() && predictor.getIntValue() > 1;
}

// The dictionary and parameters as given to a slot; null when not given.
struct Given {
  QPDFObjectHandle dict = QPDFObjectHandle::newNull();
  QPDFObjectHandle params = QPDFObjectHandle::newNull();
};

// Resolves dict and params for a stream of document target: dict must be a
// dictionary, params a dictionary or array, both of that document.
Given ResolveGiven(cos::CosDocument& target, CosObj dict, CosObj params) {
  Given given;
  cos::Resolved d = cos::ResolveIn(target, dict);
  if (!d.IsNull()) {
    if (d.doc != &target) cos::Fail(kErrCosOtherDocument);
    if (!d.entry->object.isDictionary()) cos::Fail(kErrCosWrongType);
    given.dict = d.entry->object;
  }
  cos::Resolved p = cos::ResolveIn(target, params);
  if (!p.IsNull()) {
    if (p.doc != &target) cos::Fail(kErrCosOtherDocument);
    if (!p.entry->object.isDictionary() && !p.entry->object.isArray()) cos::Fail(kErrCosWrongType);
    given.params = p.entry->object;
  }
  return given;
}

// Whether data given decoded is to be Flate-compressed on its way in;
// raises for a filter the engine cannot apply.
bool CompressFor(QPDFObjectHandle filter, QPDFObjectHandle parms, bool decoded) {
  if (!decoded || NoFilter(filter)) return false;
  if (!IsFlate(filter) || HasPredictor(parms)) cos::Fail(kErrCosUnsupportedFilter);
  return true;
}

void CheckStart(ASStm stm, ASInt32 startPos) {
  streams::CheckLive(stm);
  // A read stream is read from where it is; there is no going back.
  if (startPos != -1 && startPos != 0) cos::Fail(kErrBadParameter);
}

// Reads the new data, compressing it on the way when asked.
std::shared_ptr<const Chunks> ReadData(ASStm stm, ASInt32 length, bool compress) {
  ChunkSink sink;
  const long long limit = length < 0 ? -1 : length;
  if (!compress) {
    streams::ReadInto(stm, sink, limit);
    return sink.Take();
  }
  SinkPipeline out(sink);
  Pl_Flate flate("kestrel deflate", &out, Pl_Flate::a_deflate);
  std::vector<unsigned char> piece(64 * 1024);
  long long left = limit;
  for (;;) {
    std::size_t ask = piece.size();
    if (left >= 0) ask = static_cast<std::size_t>(std::min<long long>(left, static_cast<long long>(ask)));
    if (ask == 0) break;
    const std::size_t got = streams::Read(stm, piece.data(), ask);
    if (got > 0) {
      const cos::SharedFlateLevel level;
      flate.write(piece.data(), got);
    }
    if (left >= 0) left -= static_cast<long long>(got);
    if (got < ask) break;
  }
  const cos::SharedFlateLevel level;
  flate.finish();
  return sink.Take();
}

void StoreData(QPDFObjectHandle& stream, std::shared_ptr<const Chunks> data, QPDFObjectHandle filter,
               QPDFObjectHandle parms) {
  const auto size = static_cast<long long>(data->size);
  stream.replaceStreamData(std::make_shared<ChunkProvider>(std::move(data)), filter, parms);
  stream.getDict().replaceKey("/Length", QPDFObjectHandle::newInteger(size));
}

// The dictionary entries of dict into the stream's, but for what the data
// itself decides.
void CopyEntries(QPDFObjectHandle from, QPDFObjectHandle to) {
  for (const std::string& key : from.getKeys()) {
    if (key == "/Length") continue;
    to.replaceKey(key, from.getKey(key));
  }
}

ASInt32 To32(long long value) {
  if (value > INT32_MAX || value < INT32_MIN) cos::Fail(kErrFileTooLarge);
  return static_cast<ASInt32>(value);
}

QPDFObjectHandle StreamOf(CosObj obj) {
  cos::Resolved object = cos::Resolve(obj);
  if (object.IsNull() || !object.entry->object.isStream()) cos::Fail(kErrCosWrongType);
  return object.entry->object;
}

}  // namespace

namespace slots::Cos {

CosObj StreamNew(CosDoc doc, ASUns8, ASStm stm, ASInt32 startPos, ASUns8 decoded, CosObj dict, CosObj params,
                 ASInt32 length) {
  // What the dictionary asks for, then the data without the lock, then the
  // object. Streams are always indirect.
  const bool compress = cos::Run([&] {
    CheckStart(stm, startPos);
    Given given = ResolveGiven(cos::GetCosDocument(doc), dict, params);
    QPDFObjectHandle filter = given.dict.isNull() ? QPDFObjectHandle::newNull() : given.dict.getKey("/Filter");
    QPDFObjectHandle parms = !given.params.isNull() || given.dict.isNull() ? given.params : given.dict.getKey("/DecodeParms");
    return CompressFor(filter, parms, decoded != 0);
  });
  std::shared_ptr<const Chunks> data = files::Guard([&] { return ReadData(stm, length, compress); });
  return cos::Run([&] {
    cos::CosDocument& document = cos::GetCosDocument(doc);
    Given given = ResolveGiven(document, dict, params);
    QPDFObjectHandle stream = document.Pdf().newStream();
    QPDFObjectHandle filter = QPDFObjectHandle::newNull();
    QPDFObjectHandle parms = given.params;
    if (given.dict.isDictionary()) {
      CopyEntries(given.dict, stream.getDict());
      filter = given.dict.getKey("/Filter");
      if (parms.isNull()) parms = given.dict.getKey("/DecodeParms");
    }
    // The dictionary may have changed while the data was read.
    if (CompressFor(filter, parms, decoded != 0) != compress) cos::Fail(kErrCosFailure);
    StoreData(stream, std::move(data), filter, parms);
    document.Adopt(stream.getDict(), stream.getObjGen());
    document.MarkChanged(stream.getObjGen());
    return document.Intern(stream);
  });
}

ASInt32 StreamLength(CosObj stream) {
  return cos::Run([&] {
    QPDFObjectHandle object = StreamOf(stream);
    QPDFObjectHandle length = object.getDict().getKey("/Length");
    if (length.isInteger()) return To32(length.getIntValue());
    return To32(static_cast<long long>(object.getRawStreamData()->getSize()));
  });
}

CosObj StreamDict(CosObj stream) {
  return cos::Run([&] {
    cos::Resolved object = cos::Resolve(stream);
    if (object.IsNull() || !object.entry->object.isStream()) cos::Fail(kErrCosWrongType);
    return object.doc->Intern(object.entry->object.getDict(), object.entry);
  });
}

ASStm StreamOpen(CosObj stream, ASInt32 mode) {
  std::shared_ptr<const Chunks> data = cos::Run([&] {
    if (mode != kStreamDecoded && mode != kStreamRaw) cos::Fail(kErrBadParameter);
    QPDFObjectHandle object = StreamOf(stream);
    ChunkSink sink;
    SinkPipeline out(sink);
    if (mode == kStreamRaw) {
      if (!object.pipeStreamData(&out, nullptr, 0, qpdf_dl_none, true)) cos::Fail(kErrCosFailure);
      return sink.Take();
    }
    bool filtered = false;
    const QPDFObjectHandle filter = object.getDict().getKey("/Filter");
    cos::CheckFilterChain(object);
    // Whether every filter can be undone, before any byte is piped.
    object.pipeStreamData(nullptr, &filtered, 0, qpdf_dl_specialized, true);
    if (!filtered && !NoFilter(filter)) cos::Fail(kErrCosUnsupportedFilter);
    cos::DecodeRequest request;
    request.level = filtered ? qpdf_dl_specialized : qpdf_dl_none;
    if (!cos::PipeDecoded(object, out, request)) cos::Fail(kErrCosFailure);
    return sink.Take();
  });
  return files::Guard([&] { return streams::NewDataStream(std::move(data)); });
}

ASInt32 StreamPos(CosObj stream) {
  return cos::Run([&] {
    QPDFObjectHandle object = StreamOf(stream);
    const qpdf_offset_t offset = object.getParsedOffset();
    // New objects have no offset (qpdf answers 0, where no object can be).
    return offset <= 0 ? -1 : To32(offset);
  });
}

}  // namespace slots::Cos

namespace slots::QMExtras {

void StreamReplaceData(CosObj stream, ASStm stm, ASInt32 startPos, ASUns8 decoded, CosObj dict, CosObj params,
                       ASInt32 length) {
  // A null dictionary keeps the stream's own entries, its filter among them.
  auto plan = [&](QPDFObjectHandle object, Given given) {
    QPDFObjectHandle source = given.dict.isNull() ? object.getDict() : given.dict;
    QPDFObjectHandle parms = given.params.isNull() ? source.getKey("/DecodeParms") : given.params;
    return std::make_pair(source.getKey("/Filter"), parms);
  };
  const bool compress = cos::Run([&] {
    CheckStart(stm, startPos);
    cos::Resolved object = cos::Resolve(stream);
    if (object.IsNull() || !object.entry->object.isStream()) cos::Fail(kErrCosWrongType);
    const Given given = ResolveGiven(*object.doc, dict, params);
    auto [filter, parms] = plan(object.entry->object, given);
    return CompressFor(filter, parms, decoded != 0);
  });
  std::shared_ptr<const Chunks> data = files::Guard([&] { return ReadData(stm, length, compress); });
  cos::Run([&] {
    cos::Resolved object = cos::Resolve(stream);
    if (object.IsNull() || !object.entry->object.isStream()) cos::Fail(kErrCosWrongType);
    QPDFObjectHandle target = object.entry->object;
    Given given = ResolveGiven(*object.doc, dict, params);
    auto [filter, parms] = plan(target, given);
    if (CompressFor(filter, parms, decoded != 0) != compress) cos::Fail(kErrCosFailure);
    QPDFObjectHandle own = target.getDict();
    // The stream's dictionary receives the parameters and the given
    // entries: none may hold that very dictionary.
    if (cos::WouldHoldItself(parms, own) || cos::WouldHoldItself(filter, own) ||
        (!given.dict.isSameObjectAs(own) && cos::WouldHoldItself(given.dict, own))) {
      cos::Fail(kErrCosCycle);
    }
    if (given.dict.isDictionary() && !given.dict.isSameObjectAs(own)) {
      for (const std::string& key : own.getKeys()) {
        if (key != "/Length") own.removeKey(key);
      }
      CopyEntries(given.dict, own);
    }
    StoreData(target, std::move(data), filter, parms);
    object.doc->Adopt(own, *object.entry);
    object.doc->MarkChanged(*object.entry);
  });
}

}  // namespace slots::QMExtras

}  // namespace kestrel::engine
