// The PDF optimizer: its settings, and the smaller copy of a document it
// writes. The copy is made from the document's objects as qpdf's writer
// sees them (so only what the document reaches goes into it), parsed as a
// qpdf document of its own and worked on without the document's lock:
// the document itself does not change.
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <libdeflate.h>
#include <sys/stat.h>
#include <zlib.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <limits>
#include <set>
#include <string>
#include <unordered_map>

#include "engine/cos/Deflate.h"
#include "engine/Limits.h"
#include "engine/cos/CosInternal.h"
#include "engine/cos/StreamPipes.h"
#include "engine/documents/Documents.h"
#include "engine/documents/SaveOutput.h"
#include "engine/documents/Security.h"
#include "engine/images/ImageOptimize.h"
#include "engine/pages/PagesInternal.h"
#include "engine/testing/KestrelTestHooks.h"

struct kestrel::PDFOptimizerRec {
  std::array<bool, kOptimizerOptionCount> options{true, true, true, true, true, true, false};
  engine::images::ImageSettings kinds[kOptimizerImageKindCount];
};

namespace kestrel::engine {
namespace {

using cos::Fail;

// Live optimizers: a handle is checked against them before use, so a
// destroyed one is an error, not a freed object.
struct Registry {
  std::mutex mutex;
  std::map<PDFOptimizer, std::unique_ptr<PDFOptimizerRec>> live;
  long made = 0;
  long destroyed = 0;
};
Registry& Optimizers() {
  static auto* registry = new Registry();  // used by threads that end after static destruction
  return *registry;
}

// A copy of the optimizer's settings, taken under the registry's lock.
PDFOptimizerRec SettingsOf(PDFOptimizer optimizer) {
  Registry& r = Optimizers();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto found = r.live.find(optimizer);
  if (found == r.live.end()) Raise(kErrBadParameter);
  return *found->second;
}

template <class Change>
void Update(PDFOptimizer optimizer, Change change) {
  Registry& r = Optimizers();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto found = r.live.find(optimizer);
  if (found == r.live.end()) Raise(kErrBadParameter);
  change(*found->second);
}

void CheckKind(ASInt32 kind) {
  if (kind < 0 || kind >= kOptimizerImageKindCount) Raise(kErrBadParameter);
}
void CheckOption(ASInt32 option) {
  if (option < 0 || option >= kOptimizerOptionCount) Raise(kErrBadParameter);
}

std::string RawData(QPDFObjectHandle stream) {
  const std::shared_ptr<Buffer> raw = stream.getRawStreamData();
  return std::string(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
}

// zlib's level 9 with its default memory level, as qpdf compresses: what
// it makes of a stream is never smaller than this.
std::string ZlibDeflate9(const std::string& data) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return status == Z_STREAM_END ? out : std::string();
}

// The stream compressed in the zlib format by zlib's level 9, as qpdf
// compresses it, and by libdeflate's level 6, the smaller kept: each is
// smaller on some data (zlib's on many images, libdeflate's on much
// text), and libdeflate's costs a tenth of zlib's time. Empty when neither
// can.
std::string Deflate9(const std::string& data) {
  struct Free {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
  };
  thread_local std::unique_ptr<libdeflate_compressor, Free> compressor(libdeflate_alloc_compressor(6));
  std::string out;
  if (compressor != nullptr) {
    out.resize(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
    out.resize(libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), out.data(), out.size()));
  }
  std::string other = ZlibDeflate9(data);
  if (!other.empty() && (out.empty() || other.size() < out.size())) out = std::move(other);
  return out;
}

// The Flate layer undone, within the decoded-stream budget; false for
// data that is damaged or too large. Data that ends before its stream's
// end mark reads as what it holds, as readers read it.
bool Inflate(const std::string& data, std::string& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  char buffer[1 << 16];
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    out.append(buffer, sizeof buffer - z.avail_out);
    if (out.size() > limits::kMaxDecodedStreamBytes) status = Z_MEM_ERROR;
    if (status == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;  // the data ran out
  }
  inflateEnd(&z);
  return status == Z_STREAM_END || (status == Z_OK && z.avail_in == 0 && !out.empty());
}

bool FirstFilterIsFlate(QPDFObjectHandle dict) {
  QPDFObjectHandle filter = dict.getKey("/Filter");
  if (filter.isName()) return filter.getName() == "/FlateDecode";
  return filter.isArray() && filter.getArrayNItems() > 0 && filter.getArrayItem(0).isNameAndEquals("/FlateDecode");
}

// Whether every filter of the stream is one qpdf undoes at its general
// level, with no parameters but for LZW's early change (predictors stay
// with the filters they belong to).
bool OnlyGeneralFilters(QPDFObjectHandle dict) {
  QPDFObjectHandle filter = dict.getKey("/Filter");
  std::vector<QPDFObjectHandle> filters = filter.isArray() ? filter.getArrayAsVector() : std::vector{filter};
  if (filters.empty()) return false;
  for (QPDFObjectHandle& f : filters) {
    if (!f.isName()) return false;
    const std::string name = f.getName();
    if (name != "/LZWDecode" && name != "/LZW" && name != "/RunLengthDecode" && name != "/RL" &&
        name != "/ASCIIHexDecode" && name != "/AHx" && name != "/ASCII85Decode" && name != "/A85" &&
        name != "/FlateDecode" && name != "/Fl")
      return false;
  }
  QPDFObjectHandle parms = dict.getKey("/DecodeParms");
  std::vector<QPDFObjectHandle> all = parms.isArray() ? parms.getArrayAsVector() : std::vector{parms};
  for (QPDFObjectHandle& p : all) {
    if (p.isDictionary() && p.hasKey("/Predictor")) return false;
  }
  return true;
}

// Whether a stream's only filter is Flate with a predictor.
bool Predicted(QPDFObjectHandle dict) {
  QPDFObjectHandle filter = dict.getKey("/Filter");
  const bool flateAlone = filter.isNameAndEquals("/FlateDecode") ||
                          (filter.isArray() && filter.getArrayNItems() == 1 &&
                           filter.getArrayItem(0).isNameAndEquals("/FlateDecode"));
  QPDFObjectHandle parms = dict.getKey("/DecodeParms");
  if (parms.isArray() && parms.getArrayNItems() == 1) parms = parms.getArrayItem(0);
  QPDFObjectHandle predictor = parms.isDictionary() ? parms.getKey("/Predictor") : QPDFObjectHandle::newNull();
  return flateAlone && predictor.isInteger() && predictor.getIntValue() >= 2;
}

// A filter array of one filter as that filter's name, with its parameters
// alike; an empty one, and parameters of none, left out.
void PlainFilters(QPDFObjectHandle dict) {
  QPDFObjectHandle filter = dict.getKey("/Filter");
  QPDFObjectHandle parms = dict.getKey("/DecodeParms");
  if (!filter.isArray() || filter.getArrayNItems() > 1) return;
  if (parms.isArray() && parms.getArrayNItems() > 1) return;
  if (filter.getArrayNItems() == 0) {
    dict.removeKey("/Filter");
    dict.removeKey("/DecodeParms");
    return;
  }
  dict.replaceKey("/Filter", filter.getArrayItem(0));
  if (parms.isArray()) parms = parms.getArrayNItems() == 1 ? parms.getArrayItem(0) : QPDFObjectHandle::newNull();
  if (parms.isNull()) {
    dict.removeKey("/DecodeParms");
  } else {
    dict.replaceKey("/DecodeParms", parms);
  }
}

// Flate streams at level 9, unfiltered ones Flate-encoded and those of
// the other general filters made Flate, each only when the result is
// smaller.
void Compress(QPDF& pdf, bool recompress, bool unfiltered, const std::set<QPDFObjGen>& done) {
  for (QPDFObjectHandle object : pdf.getAllObjects()) {
    if (!object.isStream()) continue;
    QPDFObjectHandle dict = object.getDict();
    PlainFilters(dict);
    if (done.count(object.getObjGen()) != 0) continue;
    try {
      if (dict.hasKey("/Filter") && !FirstFilterIsFlate(dict)) {
        // LZW, run-length and the ASCII encodings (alone or chained) give
        // way to Flate, when that is smaller.
        if (!recompress || !OnlyGeneralFilters(dict)) continue;
        const std::string raw = RawData(object);
        std::string plain;
        Pl_String sink("plain", nullptr, plain);
        cos::LimitPipeline limited(&sink);
        if (!object.pipeStreamData(&limited, 0, qpdf_dl_generalized, true, false)) continue;
        std::string packed = Deflate9(plain);
        if (packed.empty() || packed.size() >= raw.size()) continue;
        object.replaceStreamData(packed, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
        dict.removeKey("/DecodeParms");
      } else if (dict.hasKey("/Filter")) {
        if (!recompress) continue;
        const std::string raw = RawData(object);
        std::string plain;
        if (!Inflate(raw, plain)) continue;
        std::string packed = Deflate9(plain);
        // Data behind a predictor often packs smaller without it.
        if (Predicted(dict)) {
          std::string samples;
          Pl_String sink("samples", nullptr, samples);
          cos::LimitPipeline limited(&sink);
          if (object.pipeStreamData(&limited, 0, qpdf_dl_generalized, true, false)) {
            std::string bare = Deflate9(samples);
            if (!bare.empty() && bare.size() < std::min(packed.empty() ? raw.size() : packed.size(), raw.size())) {
              object.replaceStreamData(bare, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
              dict.removeKey("/DecodeParms");
              continue;
            }
          }
        }
        if (packed.empty() || packed.size() >= raw.size()) continue;
        object.replaceStreamData(packed, dict.getKey("/Filter"), dict.getKey("/DecodeParms"));
      } else {
        // Readers look for metadata as it stands.
        if (!unfiltered || dict.getKey("/Type").isNameAndEquals("/Metadata")) continue;
        const std::string raw = RawData(object);
        std::string packed = Deflate9(raw);
        if (packed.empty() || packed.size() >= raw.size()) continue;
        object.replaceStreamData(packed, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
        dict.removeKey("/DecodeParms");
      }
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const cos::CosError&) {  // beyond the decoded-stream budget: written as it is
    } catch (const std::exception&) {  // unreadable data: written as it is
    }
  }
}

// Replaces, in every object, references to the streams of `merged` with
// their kept twin.
void Redirect(QPDFObjectHandle object, const std::map<QPDFObjGen, QPDFObjectHandle>& merged, int depth) {
  if (depth > limits::kMaxNestingDepth) Fail(kErrCosFailure);
  if (object.isStream()) object = object.getDict();
  if (object.isDictionary()) {
    for (const std::string& key : object.getKeys()) {
      QPDFObjectHandle value = object.getKey(key);
      if (value.isIndirect()) {
        auto found = merged.find(value.getObjGen());
        if (found != merged.end()) object.replaceKey(key, found->second);
      } else {
        Redirect(value, merged, depth + 1);
      }
    }
  } else if (object.isArray()) {
    const int n = object.getArrayNItems();
    for (int i = 0; i < n; ++i) {
      QPDFObjectHandle value = object.getArrayItem(i);
      if (value.isIndirect()) {
        auto found = merged.find(value.getObjGen());
        if (found != merged.end()) object.setArrayItem(i, found->second);
      } else {
        Redirect(value, merged, depth + 1);
      }
    }
  }
}

// Streams of the same dictionary and the same bytes become one.
void MergeIdenticalStreams(QPDF& pdf) {
  // By dictionary, size and hash of the bytes; twins are compared whole.
  std::unordered_map<std::string, std::vector<QPDFObjectHandle>> seen;
  std::map<QPDFObjGen, QPDFObjectHandle> merged;
  const std::vector<QPDFObjectHandle> objects = pdf.getAllObjects();
  for (QPDFObjectHandle object : objects) {
    if (!object.isStream()) continue;
    try {
      QPDFObjectHandle dict = object.getDict().shallowCopy();
      dict.removeKey("/Length");
      const std::string raw = RawData(object);
      const std::string key =
          dict.unparse() + '\0' + std::to_string(raw.size()) + ':' + std::to_string(std::hash<std::string>()(raw));
      std::vector<QPDFObjectHandle>& twins = seen[key];
      bool found = false;
      for (QPDFObjectHandle& twin : twins) {
        if (RawData(twin) == raw) {
          merged.emplace(object.getObjGen(), twin);
          found = true;
          break;
        }
      }
      if (!found) twins.push_back(object);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception&) {
    }
  }
  if (merged.empty()) return;
  for (QPDFObjectHandle object : objects) Redirect(object, merged, 0);
  Redirect(pdf.getTrailer(), merged, 0);
}

// The settings and the document's copy, made under its lock; the rest of
// the work needs no lock.
struct Job {
  PDFOptimizerRec settings;
  std::unique_ptr<QPDF> copy;
  std::unique_ptr<QPDFWriter> writer;
  std::string copyBytes;  // what copy reads
  bool encrypted = false;  // the result is written encrypted
  bool ownFile = false;    // the target is the disk file the document was read from
  bool asRead = false;     // the document has not changed since it was read
  std::shared_ptr<InputSource> input;  // its bytes then
};

// The bytes of input when there are fewer than limit of them; else empty.
std::string WholeInput(InputSource& input, std::size_t limit) {
  input.seek(0, SEEK_END);
  const qpdf_offset_t size = input.tell();
  if (size <= 0 || static_cast<std::size_t>(size) >= limit) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  input.seek(0, SEEK_SET);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const std::size_t n = input.read(bytes.data() + got, bytes.size() - got);
    if (n == 0) return {};
    got += n;
  }
  return bytes;
}

// The names of a stream's decoded data; false when it cannot be decoded.
bool NamesIn(QPDFObjectHandle stream, std::set<std::string>& names) {
  std::string data;
  try {
    // Within the decoded-stream budget: a larger stream reads as unreadable.
    Pl_String sink("names", nullptr, data);
    cos::LimitPipeline limited(&sink);
    if (!stream.pipeStreamData(&limited, 0, qpdf_dl_generalized, true, false) || limited.Full()) return false;
  } catch (const cos::CosError&) {  // beyond the budget
    return false;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return false;
  }
  // Every name-like run of the data, in strings and inline images too: more
  // than the names in use, never fewer.
  auto delimiter = [](unsigned char c) {
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '(' || c == ')' ||
           c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' || c == '%';
  };
  auto hex = [](unsigned char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string name;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] != '/') continue;
    name.assign(1, '/');
    std::size_t j = i + 1;
    for (; j < data.size() && !delimiter(static_cast<unsigned char>(data[j])); ++j) {
      const int high = j + 2 < data.size() && data[j] == '#' ? hex(static_cast<unsigned char>(data[j + 1])) : -1;
      const int low = high >= 0 ? hex(static_cast<unsigned char>(data[j + 2])) : -1;
      if (low >= 0) {
        name += static_cast<char>(high * 16 + low);
        j += 2;
      } else {
        name += data[j];
      }
    }
    names.insert(name);
    i = j - 1;
  }
  return true;
}

// Fonts and XObjects that nothing drawing with a resource dictionary names
// leave it. A dictionary's users are every page and form that draws with
// it, and every stream drawn in their place without resources of its own
// (a form, a pattern's cell, a Type 3 glyph, a soft mask's group): any
// name token of their data counts as a use, so nothing used is taken out.
// A dictionary one of whose users cannot be read keeps everything.
class UnusedResources {
 public:
  void Page(QPDFObjectHandle page) {
    QPDFObjectHandle resources = page.getKey("/Resources");
    for (QPDFObjectHandle node = page; !resources.isDictionary() && node.isDictionary();) {
      node = node.getKey("/Parent");
      if (node.isDictionary()) resources = node.getKey("/Resources");
    }
    if (!resources.isDictionary()) return;
    Use& use = uses_[Key(resources)];
    use.resources = resources;
    QPDFObjectHandle contents = page.getKey("/Contents");
    std::vector<QPDFObjectHandle> streams;
    if (contents.isArray()) {
      streams = contents.getArrayAsVector();
    } else if (contents.isStream()) {
      streams.push_back(contents);
    }
    for (QPDFObjectHandle& stream : streams) {
      if (stream.isStream() && !NamesIn(stream, use.names)) use.unreadable = true;
    }
    Inside(resources, use, 0);
  }

  void Remove() {
    for (auto& [key, use] : uses_) {
      if (use.unreadable) continue;
      for (const char* category : {"/Font", "/XObject"}) {
        QPDFObjectHandle entries = use.resources.getKey(category);
        if (!entries.isDictionary()) continue;
        for (const std::string& name : entries.getKeys()) {
          if (use.names.count(name) == 0) entries.removeKey(name);
        }
      }
    }
  }

 private:
  struct Use {
    QPDFObjectHandle resources;
    std::set<std::string> names;
    bool unreadable = false;
  };
  static constexpr int kDepth = 32;

  static std::string Key(QPDFObjectHandle resources) {
    // Direct dictionaries are each their own.
    return resources.isIndirect() ? resources.getObjGen().unparse(' ')
                                  : "direct " + std::to_string(reinterpret_cast<std::uintptr_t>(resources.getObjectPtr()));
  }

  // The streams drawn with resources: each with resources of its own
  // becomes a user of those, one without is a user of the dictionary it
  // is drawn from.
  void Inside(QPDFObjectHandle resources, Use& use, int depth) {
    if (depth > kDepth) {
      use.unreadable = true;
      return;
    }
    auto drawn = [&](QPDFObjectHandle stream) {
      if (!stream.isStream()) return;
      if (stream.isIndirect() && !walked_.insert(stream.getObjGen()).second && stream.getDict().hasKey("/Resources"))
        return;
      QPDFObjectHandle own = stream.getDict().getKey("/Resources");
      if (own.isDictionary()) {
        Use& inner = uses_[Key(own)];
        inner.resources = own;
        if (!NamesIn(stream, inner.names)) inner.unreadable = true;
        if (entered_.insert(Key(own)).second) Inside(own, inner, depth + 1);
      } else if (!NamesIn(stream, use.names)) {
        use.unreadable = true;
      }
    };
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (xobjects.isDictionary()) {
      for (auto& [name, xobject] : xobjects.ditems()) {
        if (xobject.isStream() && xobject.getDict().getKey("/Subtype").isNameAndEquals("/Form")) drawn(xobject);
      }
    }
    QPDFObjectHandle patterns = resources.getKey("/Pattern");
    if (patterns.isDictionary()) {
      for (auto& [name, pattern] : patterns.ditems()) drawn(pattern);
    }
    QPDFObjectHandle fonts = resources.getKey("/Font");
    if (fonts.isDictionary()) {
      for (auto& [name, font] : fonts.ditems()) {
        if (!font.isDictionary() || !font.getKey("/Subtype").isNameAndEquals("/Type3")) continue;
        QPDFObjectHandle own = font.getKey("/Resources");
        QPDFObjectHandle procs = font.getKey("/CharProcs");
        if (!procs.isDictionary()) continue;
        for (auto& [glyph, proc] : procs.ditems()) {
          if (!proc.isStream()) continue;
          if (own.isDictionary()) {
            Use& inner = uses_[Key(own)];
            inner.resources = own;
            if (!NamesIn(proc, inner.names)) inner.unreadable = true;
          } else if (!NamesIn(proc, use.names)) {
            use.unreadable = true;
          }
        }
        if (own.isDictionary() && entered_.insert(Key(own)).second) Inside(own, uses_[Key(own)], depth + 1);
      }
    }
    QPDFObjectHandle states = resources.getKey("/ExtGState");
    if (states.isDictionary()) {
      for (auto& [name, state] : states.ditems()) {
        QPDFObjectHandle mask = state.isDictionary() ? state.getKey("/SMask") : QPDFObjectHandle::newNull();
        if (mask.isDictionary()) drawn(mask.getKey("/G"));
      }
    }
  }

  std::map<std::string, Use> uses_;
  std::set<QPDFObjGen> walked_;
  std::set<std::string> entered_;
};

void RemoveUnusedResources(QPDFPageDocumentHelper& pages) {
  UnusedResources unused;
  for (QPDFPageObjectHelper& page : pages.getAllPages()) unused.Page(page.getObjectHandle());
  unused.Remove();
}

// Whether two paths name one existing file.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat x {}, y {};
  return !a.empty() && !b.empty() && ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 &&
         x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// Writes the copy's bytes as qpdf's writer makes them of the document, its
// streams decrypted and as they are, and sets up the writer of the result
// with the document's security.
void MakeCopy(PDDoc doc, const std::string& target, Job& job) {
  Document& document = LiveDocument(doc);
  if (document.cos == nullptr) Fail(kErrNeedPassword);
  job.ownFile = SameFile(target, document.path);
  cos::CosDocument& cosDoc = cos::GetCosDocument(document.cos);
  QPDF& pdf = cosDoc.Pdf();
  pages::SyncQpdfPages(doc, pdf);  // the writer reads qpdf's list of the pages
  job.encrypted = WritesEncrypted(document);
  // A document as it was read is worked on from its bytes, read again as
  // qpdf reads them: no copy to write and parse, and its objects in the
  // order qpdf's writer gives them.
  job.asRead = cosDoc.Changes().empty() && (document.flags & kDocNeedsSave) == 0 && !pdf.isEncrypted() &&
               document.source != nullptr;
  if (job.asRead) {
    job.input = document.source();
    job.copy = std::make_unique<QPDF>();
    job.copy->setSuppressWarnings(true);
    job.copy->processInputSource(job.input);
    job.writer = std::make_unique<QPDFWriter>(*job.copy);
    ConfigureCopySecurity(document, *job.writer, pdf);
    return;
  }
  {
    saves::StringPipeline out(job.copyBytes);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&out);
    writer.setPreserveEncryption(false);
    writer.setCompressStreams(false);
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setObjectStreamMode(qpdf_o_preserve);
    // Identifiers made from the bytes: the same document gives the same
    // copy, wherever it goes.
    writer.setDeterministicID(true);
    const cos::SharedFlateLevel level;
    writer.write();
  }
  job.copy = std::make_unique<QPDF>();
  job.copy->setSuppressWarnings(true);
  job.copy->processMemoryFile("optimized copy", job.copyBytes.data(), job.copyBytes.size());
  job.writer = std::make_unique<QPDFWriter>(*job.copy);
  ConfigureCopySecurity(document, *job.writer, pdf);
}

void Optimise(Job& job) {
  QPDF& pdf = *job.copy;
  const auto& on = job.settings.options;
  QPDFPageDocumentHelper pages(pdf);
  if (on[kOptimizeDropThumbnails]) {
    for (QPDFPageObjectHelper& page : pages.getAllPages()) page.getObjectHandle().removeKey("/Thumb");
  }
  if (on[kOptimizeRemoveUnusedResources]) RemoveUnusedResources(pages);
  const std::set<QPDFObjGen> done = images::OptimizeImages(pdf, job.settings.kinds);
  Compress(pdf, on[kOptimizeRecompressFlate], on[kOptimizeCompressUnfiltered], done);
  if (on[kOptimizeMergeIdenticalStreams]) MergeIdenticalStreams(pdf);
  QPDFObjectHandle trailer = pdf.getTrailer();
  if (!trailer.getKey("/Size").isInteger()) {
    trailer.replaceKey("/Size", QPDFObjectHandle::newInteger(static_cast<long long>(pdf.getObjectCount()) + 1));
  }
}

void Write(Job& job, std::string& bytes) {
  QPDFWriter& writer = *job.writer;
  saves::StringPipeline out(bytes);
  writer.setOutputPipeline(&out);
  // The streams are as the passes left them.
  writer.setCompressStreams(false);
  writer.setDecodeLevel(qpdf_dl_none);
  writer.setObjectStreamMode(job.settings.options[kOptimizeObjectStreams] ? qpdf_o_generate : qpdf_o_preserve);
  if (job.settings.options[kOptimizeLinearize]) writer.setLinearization(true);
  // An encrypted file's key is made from its identifiers: it gets ordinary ones.
  if (!job.encrypted) writer.setDeterministicID(true);
  // The object and cross-reference streams qpdf makes, at the level the
  // passes give the other streams.
  const cos::FlateLevel level(9);
  writer.write();
}

}  // namespace

namespace slots::QMExtras {

PDFOptimizer NewOptimizer() {
  auto made = std::make_unique<PDFOptimizerRec>();
  PDFOptimizer handle = made.get();
  Registry& r = Optimizers();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.live.emplace(handle, std::move(made));
  ++r.made;
  return handle;
}

void DestroyOptimizer(PDFOptimizer optimizer) {
  std::unique_ptr<PDFOptimizerRec> gone;
  Registry& r = Optimizers();
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    auto found = r.live.find(optimizer);
    if (found == r.live.end()) Raise(kErrBadParameter);
    gone = std::move(found->second);
    r.live.erase(found);
    ++r.destroyed;
  }
}

void GetOptimizerImageSettings(PDFOptimizer optimizer, ASInt32 kind, ASInt16* maxResolution, ASInt16* resampleTo,
                               ASInt32* recompression, ASInt32* quality) {
  CheckKind(kind);
  const images::ImageSettings s = SettingsOf(optimizer).kinds[kind];
  if (maxResolution != nullptr) *maxResolution = s.maxResolution;
  if (resampleTo != nullptr) *resampleTo = s.resampleTo;
  if (recompression != nullptr) *recompression = s.recompression;
  if (quality != nullptr) *quality = s.quality;
}

void SetOptimizerImageSettings(PDFOptimizer optimizer, ASInt32 kind, ASInt16 maxResolution, ASInt16 resampleTo,
                               ASInt32 recompression, ASInt32 quality) {
  CheckKind(kind);
  if (recompression < 0 || recompression > 6 || quality < 0 || quality > 100) Raise(kErrBadParameter);
  Update(optimizer, [&](PDFOptimizerRec& o) { o.kinds[kind] = {maxResolution, resampleTo, recompression, quality}; });
}

ASUns16 GetOptimizerOption(PDFOptimizer optimizer, ASInt32 option) {
  CheckOption(option);
  return SettingsOf(optimizer).options[option] ? 1 : 0;
}

void SetOptimizerOption(PDFOptimizer optimizer, ASInt32 option, ASUns16 value) {
  CheckOption(option);
  Update(optimizer, [&](PDFOptimizerRec& o) { o.options[option] = value != 0; });
}

void OptimizeDocument(PDDoc doc, void* target, ASFileSys fs, PDFOptimizer optimizer, ProgressMonitorRecord* monitor,
                      void* monitorData, CancelProc cancel, void* cancelData) {
  PDSaveRecord r;
  r.target = target;
  r.fs = fs;
  r.monitor = monitor;
  r.monitorData = monitorData;
  r.cancel = cancel;
  r.cancelData = cancelData;
  Job job;
  job.settings = SettingsOf(optimizer);
  const bool custom = fs != nullptr;  // null: the default file system
  std::string path;
  if (!custom) {
    const auto given = target != nullptr ? FindDiskPath(static_cast<ASPathName>(target)) : nullptr;
    if (given == nullptr || given->empty()) Raise(kErrBadParameter);
    path = *given;
  } else if (target == nullptr) {
    Raise(kErrBadParameter);
  }
  saves::Begin(r);
  saves::Ending ending{r};
  const saves::Progress progress(r);
  // Each step under its own scope: the client's code runs between them,
  // with the engine free.
  const auto report = [&](int percent) { files::Guard([&] { progress.Report(percent); }); };
  report(0);
  std::optional<saves::ReplacementFile> file;
  cos::Run([&] {
    MakeCopy(doc, path, job);
    if (!custom) file.emplace(path);  // a target that cannot be written fails before the work
  });
  report(20);
  cos::Run([&] { Optimise(job); });
  report(70);
  std::string bytes;
  cos::Run([&] {
    Write(job, bytes);
    // A document as read whose copy came out larger than its file keeps
    // its file's bytes: the optimizer never makes a file grow (but when
    // linearization, which may, was asked for).
    if (job.asRead && !job.settings.options[kOptimizeLinearize] && job.input != nullptr) {
      std::string original = WholeInput(*job.input, bytes.size());
      if (!original.empty()) bytes = std::move(original);
    }
  });
  job.writer.reset();
  job.copy.reset();
  report(80);
  files::Guard([&] {
    if (file) {
      saves::WriteReporting(bytes, progress, [&](const char* data, std::size_t n) { file->Write(data, n); }, 80);
      file->Commit();
    } else {
      progress.Report(100);
      saves::WriteWhole(fs, target, bytes);
    }
    return 0;
  });
  // The document's file now holds the copy, numbered its own way: the
  // document (which still reads the bytes it opened) cannot append an
  // update to it, and its next save rewrites the file.
  if (job.ownFile) cos::Run([&] {
    if (Document* document = FindDocument(doc)) document->updatable = false;
  });
  ending.Now();
}

}  // namespace slots::QMExtras

}  // namespace kestrel::engine

namespace kestrel::test {

OptimizerCounts OptimizerCount() {
  engine::Registry& r = engine::Optimizers();
  std::lock_guard<std::mutex> lock(r.mutex);
  return {r.made, r.destroyed, static_cast<long>(r.live.size())};
}

}  // namespace kestrel::test
