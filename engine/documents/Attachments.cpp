// File attachments: embedded file streams with their file specifications,
// and the collection items a portfolio shows for each (see
// catalogue/Attachments.h).
//
// A file's bytes are read without the layer's lock (its file system may be
// the client's code), encoded on the way in and kept as chunks that the
// stream's data provider hands to qpdf, so a large file is held once.
#include <qpdf/QPDFCryptoProvider.hh>
#include <qpdf/Pl_Flate.hh>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/cos/Deflate.h"
#include "engine/EngineInternal.h"
#include "engine/Limits.h"
#include "engine/cos/CosInternal.h"
#include "engine/cos/StreamData.h"
#include "engine/cos/StreamPipes.h"
#include "engine/documents/Documents.h"
#include "engine/files/Chunks.h"
#include "engine/files/FileSys.h"
#include "engine/text/TextCodec.h"

namespace kestrel::engine {
namespace {

using cos::ChunkProvider;
using cos::Fail;
using cos::LimitPipeline;

// Turns files into embedded file streams held by PDF file specifications, reads them back,
// replaces or removes them, and keeps the collection items under /CI. A handle is only the two
// words of a cos object, so calls that need the object resolve it inside cos::Run, and no qpdf
// object is carried from one run to the next. Bytes enter through ReadEncoded and StoreFile and
// leave through PipeDecoded, which undoes the same filters. Where a client's file is read or
// written, that step runs in files::Guard between or after the cos::Run steps, so the document may
// change in the meantime.
CosObj WordsOf(EngineAttachment attachment) { return CosObj{attachment.a, attachment.b}; }
EngineAttachment AttachmentOf(CosObj obj) { return EngineAttachment{obj.a, obj.b}; }

// ---- encoders ----

// ASCII base-85: four bytes make five characters ('z' for four zeros), a
// last group of n bytes makes n + 1, and "~>" ends the data. Lines are
// broken so that no line of the stream grows long.
class Ascii85Encoder final : public Pipeline {
 public:
  explicit Ascii85Encoder(Pipeline* next) : Pipeline("kestrel ascii85", next) {}
  // Bytes gather in group_ across calls, so a group may begin in one write and end in the next.
  // Between calls count_ stays between 0 and 3.
  void write(unsigned char const* data, size_t length) override {
    for (size_t i = 0; i < length; ++i) {
      group_[count_++] = data[i];
      if (count_ == 4) Flush(4);
    }
  }
  void finish() override {
    if (count_ > 0) {
      // group_ still holds bytes of the group before, so the unused places must be cleared or they
      // would leak into the digits of the last one.
      for (int i = count_; i < 4; ++i) group_[i] = 0;
      Flush(count_);
    }
    Put('~');
    Put('>');
    if (used_ > 0) getNext()->write(line_, static_cast<size_t>(used_));
    used_ = 0;
    getNext()->finish();
  }

 private:
  // Reads the group as one big-endian number and writes its base-85 digits, highest first. The
  // bytes 4D 61 6E 20 make 1298230816, whose digits 24 73 80 78 61 come out as "9jqo^". A short
  // group writes only its first digits: 4D alone gives 24 63, or "9`".
  void Flush(int bytes) {
    const std::uint32_t value = (std::uint32_t{group_[0]} << 24) | (std::uint32_t{group_[1]} << 16) |
                                (std::uint32_t{group_[2]} << 8) | std::uint32_t{group_[3]};
    count_ = 0;
    // Only a full group may shrink to 'z', which decodes to four bytes. A last group of one zero
    // byte is written as "!!" so that its length survives.
    if (bytes == 4 && value == 0) {
      Put('z');
      return;
    }
    char digits[5];
    std::uint32_t rest = value;
    for (int i = 4; i >= 0; --i) {
      digits[i] = static_cast<char>('!' + rest % 85);
      rest /= 85;
    }
    for (int i = 0; i <= bytes; ++i) Put(digits[i]);
  }
  // Collects characters and hands them on a line at a time; the line break does not count towards
  // kLine, which is why line_ has one place more.
  void Put(char c) {
    line_[used_++] = static_cast<unsigned char>(c);
    if (used_ == kLine) {
      line_[used_++] = '\n';
      getNext()->write(line_, static_cast<size_t>(used_));
      used_ = 0;
    }
  }

  static constexpr int kLine = 78;
  unsigned char group_[4] = {};
  int count_ = 0;
  unsigned char line_[kLine + 1] = {};
  int used_ = 0;
};

// The reverse: whitespace between characters is skipped, "~>" ends the
// data, and a malformed group is damage.
class Ascii85Decoder final : public Pipeline {
 public:
  explicit Ascii85Decoder(Pipeline* next) : Pipeline("kestrel ascii85 decode", next) {}
  void write(unsigned char const* data, size_t length) override {
    // Once ended_ is set the loop stops, here and in later writes, so whatever follows the end
    // mark is dropped.
    for (size_t i = 0; i < length && !ended_; ++i) {
      const unsigned char c = data[i];
      if (tilde_) {
        if (c != '>') Fail(kErrCosFailure);
        ended_ = true;
      } else if (c >= '!' && c <= 'u') {
        // Five digits can reach 85^5 - 1 = 4437053124, more than 32 bits hold, so the sum is kept
        // in 64 bits and Emit can still see that it is too large.
        value_ = value_ * 85 + static_cast<std::uint64_t>(c - '!');
        if (++count_ == 5) Emit(4);
      } else if (c == 'z') {
        // 'z' stands for a whole group, so it is accepted only between groups and not after digits
        // of an unfinished one.
        if (count_ != 0) Fail(kErrCosFailure);
        for (int k = 0; k < 4; ++k) Put(0);
      } else if (c == '~') {
        tilde_ = true;
      } else if (!(c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0')) {
        Fail(kErrCosFailure);
      }
    }
  }
  void finish() override {
    // A last group of n + 1 characters carries n bytes, so a single character left over carries
    // none and is damage.
    if (count_ == 1) Fail(kErrCosFailure);
    if (count_ > 1) {
      const int bytes = count_ - 1;
      while (count_ < 5) {
        // Missing digits count as the highest, 84, to make up for what the encoder cut off. For
        // "9`" the digits 24 63 84 84 84 give 4D042BD7, whose first byte is the 4D that went in;
        // filling with zeros would give a first byte of 4C.
        value_ = value_ * 85 + 84;
        ++count_;
      }
      Emit(bytes);
    }
    // The buffered bytes must go down before finish, since the next stage closes its data there.
    Flush();
    getNext()->finish();
  }

 private:
  // Writes the first bytes of the group, high byte first, and starts a new one. A group such as
  // "uuuuu" is above 4294967295 and is refused rather than cut to 32 bits.
  void Emit(int bytes) {
    if (value_ > 0xffffffffULL) Fail(kErrCosFailure);
    const auto v = static_cast<std::uint32_t>(value_);
    for (int k = 0; k < bytes; ++k) Put(static_cast<unsigned char>(v >> (24 - 8 * k)));
    value_ = 0;
    count_ = 0;
  }
  void Put(unsigned char byte) {
    out_[used_++] = byte;
    if (used_ == sizeof out_) Flush();
  }
  void Flush() {
    if (used_ > 0) getNext()->write(out_, used_);
    used_ = 0;
  }

  std::uint64_t value_ = 0;
  int count_ = 0;
  bool tilde_ = false;
  bool ended_ = false;
  unsigned char out_[64 * 1024] = {};
  size_t used_ = 0;
};

// The filters that have both an encoder and a decoder in this engine's own chains. PipeDecoded
// leaves any other filter to qpdf.
enum class Filter { Flate, Ascii85 };

// The filters of a stream, in their decoding order; kErrCosUnsupportedFilter
// for any the engine cannot encode.
std::vector<Filter> FiltersOf(QPDFObjectHandle filter) {
  std::vector<QPDFObjectHandle> names;
  // A missing /Filter gives an empty chain and a lone name a chain of one; anything else that is
  // not a name fails in the loop below.
  if (filter.isArray()) {
    names = filter.getArrayAsVector();
  } else if (!filter.isNull()) {
    names.push_back(filter);
  }
  if (names.size() > limits::kMaxFilterChain) Fail(kErrTooManyFilters);
  std::vector<Filter> out;
  for (QPDFObjectHandle& name : names) {
    if (!name.isName()) Fail(kErrCosUnsupportedFilter);
    const std::string text = name.getName();
    if (text == "/FlateDecode" || text == "/Fl") {
      out.push_back(Filter::Flate);
    } else if (text == "/ASCII85Decode" || text == "/A85") {
      out.push_back(Filter::Ascii85);
    } else {
      Fail(kErrCosUnsupportedFilter);
    }
  }
  return out;
}

// Writes the full filter names, so a stream that came with /Fl or /A85 is stored with /FlateDecode
// or /ASCII85Decode. An empty chain gives null, meaning no /Filter.
QPDFObjectHandle FilterObject(const std::vector<Filter>& filters) {
  auto name = [](Filter f) {
    return QPDFObjectHandle::newName(f == Filter::Flate ? "/FlateDecode" : "/ASCII85Decode");
  };
  if (filters.empty()) return QPDFObjectHandle::newNull();
  if (filters.size() == 1) return name(filters[0]);
  QPDFObjectHandle array = QPDFObjectHandle::newArray();
  for (Filter f : filters) array.appendItem(name(f));
  return array;
}

// A file read and encoded: its encoded data, size and MD5.
struct ReadFile {
  std::shared_ptr<const Chunks> data;
  // Counts the bytes before encoding and becomes /Size; the encoded length is data->size.
  std::size_t size = 0;
  std::string md5;  // the 16 bytes of the digest
  // May be empty; StoreFile then dates the file with the present time and AttachmentNew names it
  // "attachment".
  std::optional<files::DiskFacts> facts;
};

// Reads the open file from its position to its end through the encoders
// (the last filter's first, as decoding undoes them in their order).
ReadFile ReadEncoded(ASFile file, const std::vector<Filter>& filters) {
  ReadFile out;
  out.facts = files::FactsOf(file);
  ChunkSink sink;
  SinkPipeline end(sink);
  std::vector<std::unique_ptr<Pipeline>> chain;
  Pipeline* next = &end;
  // Built from the sink upwards, so the last filter added is the first to see the bytes. For
  // /ASCII85Decode, /FlateDecode the file is deflated first and the result written as base-85,
  // which a reader undoes in the listed order.
  for (Filter f : filters) {
    if (f == Filter::Flate) {
      chain.push_back(std::make_unique<Pl_Flate>("kestrel deflate", next, Pl_Flate::a_deflate));
    } else {
      chain.push_back(std::make_unique<Ascii85Encoder>(next));
    }
    next = chain.back().get();
  }
  // qpdf's own MD5, as its readers check /CheckSum with.
  std::shared_ptr<QPDFCryptoImpl> md5 = QPDFCryptoProvider::getImpl();
  md5->MD5_init();
  std::vector<char> piece(1 << 20);
  for (;;) {
    const std::size_t got = files::Read(file, piece.data(), piece.size());
    if (got == 0) break;
    // out.size never passes the limit, so the subtraction cannot wrap, whereas adding first might.
    if (got > limits::kMaxDecodedStreamBytes - out.size) Fail(kErrStreamTooLarge);
    out.size += got;
    // The digest covers the file's own bytes, not the encoded ones, as /Size does.
    md5->MD5_update(reinterpret_cast<unsigned char*>(piece.data()), got);
    // Taken after the read and given up at the end of each round, so it is not held while the
    // client's file system runs.
    const cos::SharedFlateLevel level;
    next->write(reinterpret_cast<unsigned char*>(piece.data()), got);
    if (got < piece.size()) break;
  }
  const cos::SharedFlateLevel level;
  // The encoders let go of their last bytes only here, so the sink must not be emptied earlier.
  next->finish();
  md5->MD5_finalize();
  QPDFCryptoImpl::MD5_Digest digest;
  md5->MD5_digest(digest);
  out.md5.assign(reinterpret_cast<const char*>(digest), sizeof digest);
  out.data = sink.Take();
  return out;
}

// A PDF date of a time (seconds since 1970), in UTC.
QPDFObjectHandle DateOf(std::int64_t seconds) {
  // 86400 gives "D:19700102000000Z". A time that gmtime_r cannot express gives null, and qpdf's
  // replaceKey removes a key that is set to null.
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  if (::gmtime_r(&t, &parts) == nullptr) return QPDFObjectHandle::newNull();
  char text[80];
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return QPDFObjectHandle::newString(text);
}

// Gives the stream its data and the facts of the file in /Params.
void StoreFile(QPDFObjectHandle& stream, ReadFile& file, const std::vector<Filter>& filters) {
  // /Length is the encoded length and /Size the plain one; the two differ as soon as there is a
  // filter.
  const auto encoded = static_cast<long long>(file.data->size);
  stream.replaceStreamData(std::make_shared<ChunkProvider>(file.data), FilterObject(filters),
                           QPDFObjectHandle::newNull());
  // Encoded already: a full save writes these bytes as they are, rather
  // than decoding and compressing them once more.
  stream.setFilterOnWrite(false);
  QPDFObjectHandle dict = stream.getDict();
  dict.replaceKey("/Length", QPDFObjectHandle::newInteger(encoded));
  // The encoders take no parameters, so any left from earlier data would make a reader decode the
  // new bytes wrongly.
  dict.removeKey("/DecodeParms");
  QPDFObjectHandle params = dict.getKey("/Params");
  // /Params is made a direct dictionary of the stream, keeping its other keys, because callers
  // mark only the stream as changed. Edits to an indirect /Params would go unrecorded and would
  // also show wherever else that object is used.
  if (!params.isDictionary() || params.isIndirect()) {
    QPDFObjectHandle fresh = QPDFObjectHandle::newDictionary();
    if (params.isDictionary()) {
      for (const std::string& key : params.getKeys()) fresh.replaceKey(key, params.getKey(key));
    }
    params = fresh;
    dict.replaceKey("/Params", params);
  }
  params.replaceKey("/Size", QPDFObjectHandle::newInteger(static_cast<long long>(file.size)));
  params.replaceKey("/CheckSum", QPDFObjectHandle::newString(file.md5));
  const std::int64_t modified =
      file.facts && file.facts->modified ? *file.facts->modified : static_cast<std::int64_t>(std::time(nullptr));
  params.replaceKey("/ModDate", DateOf(modified));
  // Without a known creation time an older /CreationDate stays as it was, unlike /ModDate, which
  // is written each time.
  if (file.facts && file.facts->created) params.replaceKey("/CreationDate", DateOf(*file.facts->created));
}

// ---- file specifications ----

// The embedded file stream of a filespec, or null.
QPDFObjectHandle EmbeddedOf(QPDFObjectHandle fileSpec) {
  if (!fileSpec.isDictionary()) return QPDFObjectHandle::newNull();
  QPDFObjectHandle ef = fileSpec.getKey("/EF");
  if (!ef.isDictionary()) return QPDFObjectHandle::newNull();
  // The first key that holds a stream wins, /F before /UF; a specification with streams only under
  // other keys counts as having none.
  for (const char* key : {"/F", "/UF"}) {
    QPDFObjectHandle stream = ef.getKey(key);
    if (stream.isStream()) return stream;
  }
  return QPDFObjectHandle::newNull();
}

// The live filespec of an attachment with its embedded file.
struct Live {
  // Gives PutItem and AttachmentUpdateFromFile the document and entry on which to record a change.
  // It belongs to the cos::Run that made it.
  cos::Resolved resolved;
  QPDFObjectHandle fileSpec;
  QPDFObjectHandle stream;
};

// Fails with kErrNoEmbeddedFile both for a null object and for one without a stream, so callers
// may use all three members unchecked.
Live LiveAttachment(EngineAttachment attachment) {
  Live live;
  live.resolved = cos::Resolve(WordsOf(attachment));
  if (live.resolved.IsNull()) Fail(kErrNoEmbeddedFile);
  live.fileSpec = live.resolved.entry->object;
  live.stream = EmbeddedOf(live.fileSpec);
  if (live.stream.isNull()) Fail(kErrNoEmbeddedFile);
  return live;
}

// Pipes the decoded bytes of an embedded file into out (which may be null,
// to count them); answers their number. The filters the engine writes are
// undone here, in one pass; others as qpdf undoes them.
std::size_t PipeDecoded(QPDFObjectHandle stream, Pipeline* out) {
  QPDFObjectHandle dict = stream.getDict();
  cos::CheckFilterChain(stream);
  QPDFObjectHandle filter = dict.getKey("/Filter");
  LimitPipeline limited(out);
  std::optional<std::vector<Filter>> own;
  // The decoders here know nothing of parameters such as a predictor, so a stream with
  // /DecodeParms goes to qpdf whatever its filters are.
  if (dict.getKey("/DecodeParms").isNull()) {
    try {
      own = FiltersOf(filter);
    } catch (const cos::CosError&) {
      own.reset();  // a filter only qpdf undoes
    }
  }
  if (own) {
    std::vector<std::unique_ptr<Pipeline>> chain;
    Pipeline* next = &limited;
    // Walks the filters backwards, since each stage needs the one after it to exist. The first
    // filter is added last and receives the stored bytes.
    for (auto it = own->rbegin(); it != own->rend(); ++it) {
      if (*it == Filter::Flate) {
        chain.push_back(std::make_unique<Pl_Flate>("kestrel inflate", next, Pl_Flate::a_inflate));
      } else {
        chain.push_back(std::make_unique<Ascii85Decoder>(next));
      }
      next = chain.back().get();
    }
    // qpdf_dl_none makes qpdf pass the stored bytes untouched; any other level would decode them
    // before this chain does so again.
    if (!stream.pipeStreamData(next, nullptr, 0, qpdf_dl_none, true)) Fail(kErrCosFailure);
    return limited.Seen();
  }
  bool filtered = false;
  // With no pipeline qpdf only reports whether it can decode the stream at this level, so an
  // unsupported filter is refused before any byte reaches out.
  stream.pipeStreamData(nullptr, &filtered, 0, qpdf_dl_specialized, true);
  // Reached with no filter when only /DecodeParms is present; the data is then plain and qpdf has
  // nothing to undo.
  const bool none = filter.isNull() || (filter.isArray() && filter.getArrayNItems() == 0);
  if (!filtered && !none) Fail(kErrCosUnsupportedFilter);
  if (!stream.pipeStreamData(&limited, nullptr, 0, filtered ? qpdf_dl_specialized : qpdf_dl_none, true)) {
    Fail(kErrCosFailure);
  }
  return limited.Seen();
}

// Prefers /UF, the Unicode name, while EmbeddedOf looks at /F first. Without a string in either
// the name is empty, which is not an error.
std::string NameOf(QPDFObjectHandle fileSpec) {
  for (const char* key : {"/UF", "/F"}) {
    QPDFObjectHandle name = fileSpec.getKey(key);
    if (name.isString()) return name.getUTF8Value();
  }
  return std::string();
}

// ---- collection items ----

// A float as PDF writes reals (no exponent), with nine significant digits,
// which read back as the same float.
std::string RealText(float value) {
  const double v = static_cast<double>(value);
  int places = 0;
  // The exponent decides the places: 1234.5 has exponent 3, so 5 places give "1234.50000", trimmed
  // below to "1234.5". 0.1f has exponent -1, so 9 places give "0.100000001". From 1e9 upwards no
  // places are needed.
  if (v != 0) places = std::clamp(8 - static_cast<int>(std::floor(std::log10(std::fabs(v)))), 0, 60);
  char text[512];
  std::snprintf(text, sizeof text, "%.*f", places, v);
  std::string out = text;
  // Zeros are cut only after a point; without this test "1000000000" would lose its own.
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  return out == "-0" ? "0" : out;
}

// Gives the atom's text with the leading slash that qpdf expects of dictionary keys. An unknown or
// empty atom is a bad parameter.
std::string ItemKey(ASAtom key) {
  const char* text = slots::Core::AtomGetString(key);
  if (text == nullptr || *text == '\0') Fail(kErrBadParameter);
  return std::string("/") + text;
}

// The value of an item: itself, or a subitem's /D.
QPDFObjectHandle ItemValue(QPDFObjectHandle fileSpec, const std::string& key) {
  // A missing /CI or key comes back as null, so the getters see it as a value of the wrong type
  // and answer 0.
  QPDFObjectHandle ci = fileSpec.getKey("/CI");
  if (!ci.isDictionary()) return QPDFObjectHandle::newNull();
  QPDFObjectHandle value = ci.getKey(key);
  if (value.isDictionary()) value = value.getKey("/D");
  return value;
}

// Stores an item in /CI (made direct in the filespec when there
// is none) and records the change.
void PutItem(Live& live, const std::string& key, QPDFObjectHandle value) {
  cos::CosDocument& document = *live.resolved.doc;
  QPDFObjectHandle ci = live.fileSpec.getKey("/CI");
  if (!ci.isDictionary()) {
    ci = QPDFObjectHandle::newDictionary();
    live.fileSpec.replaceKey("/CI", ci);
  }
  QPDFObjectHandle old = ci.getKey(key);
  if (old.isDictionary() && !old.isIndirect()) {
    // A subitem keeps its prefix; only its data changes.
    old.replaceKey("/D", value);
  } else {
    ci.replaceKey(key, value);
  }
  // An indirect /CI is an object of its own and must be marked itself; a direct one is part of the
  // attachment's entry, so that is marked instead.
  if (ci.isIndirect()) {
    document.MarkChanged(ci);
  } else {
    document.MarkChanged(*live.resolved.entry);
  }
}

}  // namespace

namespace slots::PDModel {

// Works in three steps: check the document and filters, read and encode the file outside cos::Run,
// then build the objects in a second run. A failed read therefore leaves the document as it was.
EngineAttachment AttachmentNew(CosDoc doc, ASFile file, const ASAtom* filters, ASInt32 filterCount, CosObj params,
                               ASInt32, ASInt32, ASInt32) {
  if (filterCount < 0 || (filterCount > 0 && filters == nullptr) || file == nullptr) Raise(kErrBadParameter);
  std::vector<Filter> chain = cos::Run([&] {
    cos::GetCosDocument(doc);  // a dead document is refused before the file is read
    QPDFObjectHandle names = QPDFObjectHandle::newArray();
    for (ASInt32 i = 0; i < filterCount; ++i) {
      const char* text = slots::Core::AtomGetString(filters[i]);
      if (text == nullptr) Fail(kErrBadParameter);
      names.appendItem(QPDFObjectHandle::newName(std::string("/") + text));
    }
    std::vector<Filter> out = FiltersOf(names);
    // Each filter may be named once: Flate with Ascii85 passes in either order, Flate twice is
    // refused.
    for (std::size_t i = 0; i < out.size(); ++i) {
      for (std::size_t j = i + 1; j < out.size(); ++j) {
        if (out[i] == out[j]) Fail(kErrBadParameter);
      }
    }
    return out;
  });
  ReadFile read = files::Guard([&] { return ReadEncoded(file, chain); });
  return cos::Run([&] {
    // The document is looked up again because it may have been closed during the read.
    cos::CosDocument& document = cos::GetCosDocument(doc);
    QPDFObjectHandle extra = QPDFObjectHandle::newNull();
    cos::Resolved given = cos::ResolveIn(document, params);
    if (!given.IsNull()) {
      // Checked before newStream, so that params of the wrong type leave no stray stream in the
      // document.
      if (!given.entry->object.isDictionary()) Fail(kErrCosWrongType);
      extra = given.entry->object;
    }
    QPDFObjectHandle stream = document.Pdf().newStream();
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/EmbeddedFile"));
    StoreFile(stream, read, chain);
    if (extra.isDictionary()) {
      QPDFObjectHandle own = dict.getKey("/Params");
      for (const std::string& key : extra.getKeys()) {
        // StoreFile has already written /Size, /CheckSum and the dates it knows; the caller's
        // params only fill the gaps.
        if (own.hasKey(key)) continue;  // the file's own facts stand
        own.replaceKey(key, extra.getKey(key).shallowCopy());
      }
    }
    document.MarkChanged(stream.getObjGen());
    const std::string name = read.facts ? read.facts->name : std::string("attachment");
    QPDFObjectHandle fileSpec = QPDFObjectHandle::newDictionary();
    fileSpec.replaceKey("/Type", QPDFObjectHandle::newName("/Filespec"));
    fileSpec.replaceKey("/F", QPDFObjectHandle::newUnicodeString(name));
    fileSpec.replaceKey("/UF", QPDFObjectHandle::newUnicodeString(name));
    QPDFObjectHandle ef = QPDFObjectHandle::newDictionary();
    ef.replaceKey("/F", stream);
    fileSpec.replaceKey("/EF", ef);
    fileSpec = document.MakeIndirect(fileSpec);
    return AttachmentOf(document.Intern(fileSpec));
  });
}

CosObj AttachmentGetCosObj(EngineAttachment attachment) { return WordsOf(attachment); }

// Asks only for a dictionary. Whether it holds an embedded file is decided later, by
// AttachmentIsValid or by LiveAttachment in the calls that need one.
EngineAttachment AttachmentFromCosObj(CosObj fileSpec) {
  return cos::Run([&] {
    cos::Resolved object = cos::Resolve(fileSpec);
    if (object.IsNull() || !object.entry->object.isDictionary()) Fail(kErrCosWrongType);
    return AttachmentOf(fileSpec);
  });
}

// Answers 0 for any failure, so a stale handle can be tested without an error being raised.
ASBool AttachmentIsValid(EngineAttachment attachment) {
  try {
    return cos::Run([&]() -> ASBool {
      cos::Entry* entry = cos::TryResolve(WordsOf(attachment));
      return entry != nullptr && !EmbeddedOf(entry->object).isNull() ? 1 : 0;
    });
  } catch (...) {
    return 0;
  }
}

ASInt32 AttachmentFileSize(EngineAttachment attachment) {
  return cos::Run([&] {
    Live live = LiveAttachment(attachment);
    QPDFObjectHandle params = live.stream.getDict().getKey("/Params");
    long long size = -1;
    // A stored /Size that is an integer of zero or more is answered without decoding. Otherwise
    // the stream is decoded with no output, just to count its bytes.
    if (params.isDictionary() && params.getKey("/Size").isInteger()) size = params.getKey("/Size").getIntValue();
    if (size < 0) size = static_cast<long long>(PipeDecoded(live.stream, nullptr));
    if (size > 0x7fffffffLL) Fail(kErrFileTooLarge);
    return static_cast<ASInt32>(size);
  });
}

ASText AttachmentFileName(EngineAttachment attachment) {
  const std::string name = cos::Run([&] { return NameOf(LiveAttachment(attachment).fileSpec); });
  return NewTextObject(Utf8ToUtf16(name));
}

// The whole file is decoded into chunks first and written after cos::Run has ended, so a stream
// that fails to decode writes nothing to the file.
void AttachmentWriteToFile(EngineAttachment attachment, ASFile file) {
  std::shared_ptr<const Chunks> data = cos::Run([&] {
    Live live = LiveAttachment(attachment);
    ChunkSink sink;
    SinkPipeline out(sink);
    PipeDecoded(live.stream, &out);
    return sink.Take();
  });
  files::Guard([&] {
    for (const auto& part : data->parts) {
      if (!part.empty()) files::Write(file, reinterpret_cast<const char*>(part.data()), part.size());
    }
  });
}

// Replaces the data but keeps the stream object, its filters and the name in the specification, so
// handles and references to it still hold.
void AttachmentUpdateFromFile(EngineAttachment attachment, ASFile file, ASInt32, ASInt32, ASInt32) {
  if (file == nullptr) Raise(kErrBadParameter);
  const std::vector<Filter> chain = cos::Run([&] {
    Live live = LiveAttachment(attachment);
    QPDFObjectHandle dict = live.stream.getDict();
    // Refused because the encoders could not reproduce data that needs parameters to decode.
    if (!dict.getKey("/DecodeParms").isNull()) Fail(kErrCosUnsupportedFilter);
    return FiltersOf(dict.getKey("/Filter"));
  });
  ReadFile read = files::Guard([&] { return ReadEncoded(file, chain); });
  cos::Run([&] {
    // The attachment may have been removed during the read, so it is resolved anew rather than
    // kept from the first run.
    Live live = LiveAttachment(attachment);
    // The filters may have changed while the file was read.
    if (FiltersOf(live.stream.getDict().getKey("/Filter")) != chain) Fail(kErrCosFailure);
    StoreFile(live.stream, read, chain);
    live.resolved.doc->MarkChanged(live.stream.getObjGen());
  });
}

// Integers and reals both count as numbers. A missing item or another type answers 0 and leaves
// value alone; a null value only asks whether the item is there.
ASBool AttachmentGetNumberItem(EngineAttachment attachment, ASAtom key, float* value) {
  const std::optional<float> found = cos::Run([&]() -> std::optional<float> {
    const std::string name = ItemKey(key);
    QPDFObjectHandle item = ItemValue(LiveAttachment(attachment).fileSpec, name);
    if (!item.isNumber()) return std::nullopt;
    return cos::NumberValue(item);
  });
  if (!found) return 0;
  if (value != nullptr) *value = *found;
  return 1;
}

void AttachmentSetNumberItem(EngineAttachment attachment, ASAtom key, float value) {
  // PDF has no way to write infinity or NaN, and RealText takes a logarithm that needs a finite
  // number.
  if (!std::isfinite(value)) Raise(kErrBadParameter);
  cos::Run([&] {
    const std::string name = ItemKey(key);
    Live live = LiveAttachment(attachment);
    PutItem(live, name, QPDFObjectHandle::newReal(RealText(value)));
  });
}

// Follows AttachmentGetNumberItem: 0 for a missing item or one that is not a string, with the text
// object filled only after cos::Run.
ASBool AttachmentGetTextItem(EngineAttachment attachment, ASAtom key, ASText value) {
  const std::optional<std::string> found = cos::Run([&]() -> std::optional<std::string> {
    const std::string name = ItemKey(key);
    QPDFObjectHandle item = ItemValue(LiveAttachment(attachment).fileSpec, name);
    if (!item.isString()) return std::nullopt;
    return item.getUTF8Value();
  });
  if (!found) return 0;
  if (value != nullptr) SetTextObjectUnits(value, Utf8ToUtf16(*found));
  return 1;
}

void AttachmentSetTextItem(EngineAttachment attachment, ASAtom key, ASText value) {
  if (value == nullptr) Raise(kErrBadParameter);
  // The text is copied out before cos::Run, which then works on a plain string.
  const std::string text = Utf16ToUtf8(TextObjectUnits(value));
  cos::Run([&] {
    const std::string name = ItemKey(key);
    Live live = LiveAttachment(attachment);
    PutItem(live, name, QPDFObjectHandle::newUnicodeString(text));
  });
}

// Puts null in place of the specification and its streams, so references left elsewhere in the
// document read as null. It does not look for those references.
void AttachmentRemove(EngineAttachment attachment) {
  cos::Run([&] {
    cos::Resolved object = cos::Resolve(WordsOf(attachment));
    if (object.IsNull()) return;
    cos::CosDocument& document = *object.doc;
    QPDFObjectHandle filespec = object.entry->object;
    // The streams are gathered before anything is replaced, because they can be found only through
    // the specification, itself replaced last.
    std::vector<QPDFObjectHandle> doomed;
    QPDFObjectHandle ef = filespec.isDictionary() ? filespec.getKey("/EF") : QPDFObjectHandle::newNull();
    if (ef.isDictionary()) {
      for (const std::string& key : ef.getKeys()) {
        QPDFObjectHandle stream = ef.getKey(key);
        if (stream.isStream() && stream.isIndirect()) doomed.push_back(stream);
      }
    }
    if (filespec.isIndirect()) doomed.push_back(filespec);
    for (QPDFObjectHandle& target : doomed) {
      if (cos::Entry* entry = document.FindByObject(target)) document.Forget(entry->serial);
      const QPDFObjGen og = target.getObjGen();
      document.Pdf().replaceObject(og, QPDFObjectHandle::newNull());
      document.MarkChanged(og);
    }
    // A direct specification is not among the doomed objects, so its handle is dropped here.
    document.Forget(attachment.b);
  });
}

}  // namespace slots::PDModel

}  // namespace kestrel::engine
