// Updates: what changed since a document's bytes were read or last written,
// appended to those bytes.
//
// The section holds exactly the objects of the document's record of
// changes (free entries for those destroyed), so its cost follows the
// change, not the file: no object outside the record is read, and the
// file's bytes are copied as they are, in pieces. Offsets are counted from
// the file's header, as readers count them when bytes come before it. A file
// whose last cross-reference section is a stream gets a stream; one with a
// table gets a table.
#include "engine/documents/DocumentUpdate.h"

#include <qpdf/Buffer.hh>
#include <qpdf/InputSource.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <vector>

#include "engine/Limits.h"
#include "engine/cos/CosInternal.h"
#include "engine/documents/Security.h"

namespace kestrel::engine {
namespace {

using cos::Fail;

// Runs a read of the file's bytes: what fails there (qpdf's input source,
// the file beneath it) is the file's, but memory running out stays that.
template <class Read>
auto FromFile(Read&& read) -> decltype(read()) {
  try {
    if (TakeFileReadFault()) throw std::bad_alloc();
    return read();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    Fail(kErrFileRead);
  }
}

std::string ReadAt(InputSource& source, long long at, std::size_t count) {
  return FromFile([&] {
    std::string bytes(count, '\0');
    source.seek(at, SEEK_SET);
    bytes.resize(source.read(bytes.data(), count));
    return bytes;
  });
}

long long SizeOf(InputSource& source) {
  return FromFile([&] {
    source.seek(0, SEEK_END);
    return source.tell();
  });
}

// Where the header begins, or -1: readers count offsets from it.
long long HeaderOffset(InputSource& source) {
  const std::string head = ReadAt(source, 0, limits::kHeaderSearchBytes);
  const std::size_t at = head.find("%PDF-");
  return at == std::string::npos ? -1 : static_cast<long long>(at);
}

// The offset the file's last "startxref" gives, or -1; looked for near the
// end of the file, where readers look.
long long LastCrossReference(InputSource& source, long long size) {
  constexpr long long kTail = 4096;
  const long long from = std::max(0LL, size - kTail);
  const std::string tail = ReadAt(source, from, static_cast<std::size_t>(size - from));
  const std::size_t at = tail.rfind("startxref");
  if (at == std::string::npos) return -1;
  const char* p = tail.c_str() + at + 9;
  while (*p == ' ' || *p == '\r' || *p == '\n' || *p == '\t' || *p == '\f') ++p;
  if (*p < '0' || *p > '9') return -1;
  char* end = nullptr;
  errno = 0;
  const long long offset = std::strtoll(p, &end, 10);
  return errno != 0 || end == p ? -1 : offset;
}

// Whether the section at offset is a cross-reference table rather than a
// stream.
bool IsTable(InputSource& source, long long offset) {
  const std::string start = ReadAt(source, offset, 64);
  const std::size_t first = start.find_first_not_of(" \t\r\n\f");
  return first != std::string::npos && start.compare(first, 4, "xref") == 0;
}

void AppendObject(cos::CosDocument& doc, QPDFObjectHandle object, std::string& out) {
  out += object.getObjGen().unparse(' ') + " obj\n";
  if (object.isStream()) {
    // The data as it is stored, filters and all: nothing is decoded.
    std::shared_ptr<Buffer> data = object.getRawStreamData();
    const std::size_t size = data == nullptr ? 0 : data->getSize();
    QPDFObjectHandle dict = object.getDict().shallowCopy();
    dict.replaceKey("/Length", QPDFObjectHandle::newInteger(static_cast<long long>(size)));
    out += cos::WriteObject(doc, dict) + "\nstream\n";
    if (size > 0) out.append(reinterpret_cast<const char*>(data->getBuffer()), size);
    out += "\nendstream\nendobj\n";
  } else {
    out += cos::WriteObject(doc, object) + "\nendobj\n";
  }
}

struct TableEntry {
  int number = 0;
  int generation = 0;
  long long offset = 0;  // as readers count it; unused for a free entry
  bool free = false;
};

// The most a cross-reference entry holds.
constexpr int kMaxGeneration = 65535;

// The next generation of a freed object, as its free entry records it.
int NextGeneration(int generation) { return std::min(generation + 1, kMaxGeneration); }

std::string ClassicTable(const std::vector<TableEntry>& entries) {
  std::string out = "xref\n";
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t j = i + 1;
    while (j < entries.size() && entries[j].number == entries[j - 1].number + 1) ++j;
    out += std::to_string(entries[i].number) + " " + std::to_string(j - i) + "\n";
    for (; i < j; ++i) {
      char line[32];
      if (entries[i].free) {
        std::snprintf(line, sizeof line, "%010d %05d f\r\n", 0, NextGeneration(entries[i].generation));
      } else {
        std::snprintf(line, sizeof line, "%010lld %05d n\r\n", entries[i].offset, entries[i].generation);
      }
      out += line;
    }
  }
  return out;
}

// The rows of a cross-reference stream (fields of 1, width and 2 bytes)
// and its /Index.
std::string StreamRows(const std::vector<TableEntry>& entries, int width, QPDFObjectHandle& index) {
  std::string rows;
  rows.reserve(entries.size() * static_cast<std::size_t>(3 + width));
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t j = i + 1;
    while (j < entries.size() && entries[j].number == entries[j - 1].number + 1) ++j;
    index.appendItem(QPDFObjectHandle::newInteger(entries[i].number));
    index.appendItem(QPDFObjectHandle::newInteger(static_cast<long long>(j - i)));
    for (; i < j; ++i) {
      const TableEntry& entry = entries[i];
      const unsigned long long field = entry.free ? 0 : static_cast<unsigned long long>(entry.offset);
      const int generation = entry.free ? NextGeneration(entry.generation) : entry.generation;
      rows += static_cast<char>(entry.free ? 0 : 1);
      for (int b = width - 1; b >= 0; --b) rows += static_cast<char>((field >> (8 * b)) & 0xFF);
      rows += static_cast<char>((generation >> 8) & 0xFF);
      rows += static_cast<char>(generation & 0xFF);
    }
  }
  return rows;
}

}  // namespace

std::optional<UpdatePlan> PlanUpdate(Document& document, cos::CosDocument& cosDoc) {
  QPDF& pdf = cosDoc.Pdf();
  // An update cannot change the file's encryption, nor add to an encrypted
  // file.
  if (!document.updatable || !document.source || pdf.isEncrypted() || HasSecurityChange(document)) return std::nullopt;
  UpdatePlan plan;
  plan.maker = document.source;
  plan.original = FromFile([&] { return plan.maker(); });
  InputSource& source = *plan.original;
  plan.originalSize = SizeOf(source);
  const long long base = HeaderOffset(source);
  if (base < 0) return std::nullopt;
  const long long previous = LastCrossReference(source, plan.originalSize);
  if (previous < 0 || previous >= plan.originalSize - base) return std::nullopt;
  const bool table = IsTable(source, base + previous);
  plan.changes = cosDoc.Changes();

  // One entry per object number, of its newest generation.
  std::map<int, QPDFObjGen> objects;
  bool trailerChanged = false;
  for (const QPDFObjGen& og : plan.changes) {
    // A generation beyond what a cross-reference entry holds: only a
    // rewrite, which numbers the objects anew, can write it.
    if (og.getGen() > kMaxGeneration) return std::nullopt;
    if (og.getObj() <= 0) {
      trailerChanged = true;
    } else {
      objects[og.getObj()] = og;  // the set is ordered by generation within a number
    }
  }
  if (objects.empty() && !trailerChanged) return plan;

  std::string out;
  const std::string last = ReadAt(source, plan.originalSize - 1, 1);
  if (last != "\n" && last != "\r") out += '\n';
  // Offsets as readers count them: from the header.
  const long long start = plan.originalSize - base;
  std::vector<TableEntry> entries;
  entries.reserve(objects.size() + 1);
  for (const auto& [number, og] : objects) {
    QPDFObjectHandle object = pdf.getObject(og);
    if (object.isNull() || object.isReserved()) {
      // Destroyed: a free entry, when the file as last written has the
      // object.
      if (cosDoc.InFile(og)) entries.push_back({number, og.getGen(), 0, true});
      continue;
    }
    entries.push_back({number, og.getGen(), start + static_cast<long long>(out.size()), false});
    AppendObject(cosDoc, object, out);
  }

  if (entries.empty() && !trailerChanged) return plan;  // made and destroyed again: nothing to write
  if (entries.empty() && table) {
    // A table lists at least one object: the catalog, as it is. A direct
    // catalog, which the trailer holds, leaves none to list: the file is
    // rewritten.
    QPDFObjectHandle root = pdf.getRoot();
    if (!root.isIndirect()) return std::nullopt;
    entries.push_back({root.getObjectID(), root.getGeneration(), start + static_cast<long long>(out.size()), false});
    AppendObject(cosDoc, root, out);
  }

  // The table's true size: the file's as last written, or what this
  // section adds to it. Objects merely referred to are no part of it.
  QPDFObjectHandle trailer = pdf.getTrailer();
  long long size = cosDoc.TableSize();
  if (!entries.empty()) size = std::max<long long>(size, entries.back().number + 1LL);

  QPDFObjectHandle tail = QPDFObjectHandle::newDictionary();
  for (const char* key : {"/Root", "/Info", "/ID"}) {
    if (trailer.hasKey(key)) tail.replaceKey(key, trailer.getKey(key));
  }
  tail.replaceKey("/Prev", QPDFObjectHandle::newInteger(previous));
  const long long at = start + static_cast<long long>(out.size());
  if (table) {
    tail.replaceKey("/Size", QPDFObjectHandle::newInteger(size));
    out += ClassicTable(entries);
    out += "trailer\n" + cos::WriteObject(cosDoc, tail) + "\n";
  } else {
    // The stream is an object of its own, numbered as the next new object
    // would be; the save takes the number once the section is the file's.
    const QPDFObjGen self(cosDoc.NextNumber(), 0);
    plan.streamNumber = self.getObj();
    const TableEntry own{self.getObj(), 0, at, false};
    entries.insert(std::upper_bound(entries.begin(), entries.end(), own,
                                    [](const TableEntry& x, const TableEntry& y) { return x.number < y.number; }),
                   own);
    size = std::max<long long>(size, self.getObj() + 1LL);
    int width = 1;
    for (long long most = at; most > 0xFF; most >>= 8) ++width;
    QPDFObjectHandle index = QPDFObjectHandle::newArray();
    const std::string rows = StreamRows(entries, width, index);
    tail.replaceKey("/Type", QPDFObjectHandle::newName("/XRef"));
    tail.replaceKey("/Size", QPDFObjectHandle::newInteger(size));
    tail.replaceKey("/Index", index);
    tail.replaceKey("/W", QPDFObjectHandle::parse("[1 " + std::to_string(width) + " 2]"));
    tail.replaceKey("/Length", QPDFObjectHandle::newInteger(static_cast<long long>(rows.size())));
    out += self.unparse(' ') + " obj\n" + cos::WriteObject(cosDoc, tail) + "\nstream\n" + rows +
           "\nendstream\nendobj\n";
  }
  out += "startxref\n" + std::to_string(at) + "\n%%EOF\n";
  for (const TableEntry& entry : entries) {
    if (!entry.free) plan.written.emplace_back(entry.number, entry.generation);
  }
  plan.size = size;
  plan.section = std::move(out);
  return plan;
}

void WriteUpdate(const UpdatePlan& plan, const std::function<void(const char*, std::size_t)>& write,
                 const std::function<void(long long done, long long total)>& report, bool withOriginal) {
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  const long long original = withOriginal ? plan.originalSize : 0;
  const long long total = original + static_cast<long long>(plan.section.size());
  long long done = 0;
  std::vector<char> piece(withOriginal ? kPiece : 0);
  while (done < original) {
    const auto ask = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(kPiece), original - done));
    const std::size_t got = FromFile([&] {
      plan.original->seek(done, SEEK_SET);
      return plan.original->read(piece.data(), ask);
    });
    // The file changed under the document: what follows would not fit it.
    if (got != ask) Fail(kErrFileRead);
    write(piece.data(), got);
    done += static_cast<long long>(got);
    report(done, total);
  }
  for (std::size_t at = 0; at < plan.section.size(); at += kPiece) {
    const std::size_t n = std::min(kPiece, plan.section.size() - at);
    write(plan.section.data() + at, n);
    done += static_cast<long long>(n);
    report(done, total);
  }
  if (total == 0) report(0, 0);
}

}  // namespace kestrel::engine
