// Page labels: the catalog's /PageLabels number tree (see
// catalogue/Labels.h), read into an index of ranges that serves queries
// until the tree changes. Writes go through qpdf's number-tree helper.
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFNumberTreeObjectHelper.hh>
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/cos/CosInternal.h"
#include "engine/documents/Documents.h"
#include "engine/pages/PagesInternal.h"
#include "engine/text/TextCodec.h"
#include "engine/trees/NumberTrees.h"

namespace kestrel::engine {
namespace {

using cos::Fail;

const std::string kPageLabels = "/PageLabels";

// The longest label PageForLabel compares: longer texts are no label.
constexpr std::size_t kMaxLabelLength = 1 << 16;

PDPageLabel LabelOf(CosObj obj) { return PDPageLabel{obj.a, obj.b}; }
CosObj Words(PDPageLabel label) { return CosObj{label.a, label.b}; }


QPDFObjectHandle LabelTree(QPDF& pdf) {
  QPDFObjectHandle tree = pdf.getRoot().getKey(kPageLabels);
  return tree.isDictionary() ? tree : QPDFObjectHandle::newNull();
}

// ---- the fields of a label dictionary ----

std::string StyleName(QPDFObjectHandle label) {
  if (!label.isDictionary()) return "None";
  QPDFObjectHandle style = label.getKey("/S");
  if (!style.isName()) return "None";
  return style.getName().substr(1);
}

long long FirstNumber(QPDFObjectHandle label) {
  if (!label.isDictionary()) return 1;
  QPDFObjectHandle first = label.getKey("/St");
  if (!first.isInteger()) return 1;
  const long long value = first.getIntValue();
  return std::clamp<long long>(value, 1, std::numeric_limits<ASInt32>::max());
}

// The prefix in the ANSI code page, whichever text encoding the file used.
std::string PrefixBytes(QPDFObjectHandle label) {
  if (!label.isDictionary()) return {};
  QPDFObjectHandle prefix = label.getKey("/P");
  if (!prefix.isString()) return {};
  std::string bytes = UnitsToAnsi(Utf8ToUtf16(prefix.getUTF8Value()));
  // The text ends at a NUL, as the bytes handed out do.
  bytes.resize(std::strlen(bytes.c_str()));
  return bytes;
}

// ---- numbers ----

bool IsStyle(std::string_view name) {
  return name == "D" || name == "R" || name == "r" || name == "A" || name == "a" || name == "None";
}

constexpr const char* kHundreds[10] = {"", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"};
constexpr const char* kTens[10] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
constexpr const char* kOnes[10] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};

char Lower(char c, bool lower) { return lower && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Appends the number (at least 1) in a style, stopping at limit bytes:
// large numbers in letters or roman numerals are long.
void AppendNumber(std::string& out, const std::string& style, long long number, std::size_t limit) {
  auto room = [&] { return out.size() < limit ? limit - out.size() : 0; };
  if (style == "D") {
    const std::string digits = std::to_string(number);
    out.append(digits, 0, std::min(digits.size(), room()));
  } else if (style == "R" || style == "r") {
    const bool lower = style == "r";
    out.append(static_cast<std::size_t>(std::min<long long>(number / 1000, static_cast<long long>(room()))),
               Lower('M', lower));
    const int rest = static_cast<int>(number % 1000);
    for (const char* part : {kHundreds[rest / 100], kTens[rest / 10 % 10], kOnes[rest % 10]}) {
      for (; *part != '\0' && room() > 0; ++part) out.push_back(Lower(*part, lower));
    }
  } else if (style == "A" || style == "a") {
    const char letter = static_cast<char>((style == "A" ? 'A' : 'a') + (number - 1) % 26);
    const long long repeat = (number - 1) / 26 + 1;
    out.append(static_cast<std::size_t>(std::min<long long>(repeat, static_cast<long long>(room()))), letter);
  }
}

// The uppercase numerals of 0 to 999 ("" for 0), each to its value.
const std::unordered_map<std::string, int>& RomanBelowThousand() {
  static const std::unordered_map<std::string, int> table = [] {
    std::unordered_map<std::string, int> out;
    for (int value = 0; value < 1000; ++value) {
      out.emplace(std::string(kHundreds[value / 100]) + kTens[value / 10 % 10] + kOnes[value % 10], value);
    }
    return out;
  }();
  return table;
}

// The number a text stands for in a style, when it is exactly how that
// style writes it; nothing otherwise. "None" stands for the empty text.
std::optional<long long> ParseNumber(const std::string& style, std::string_view text) {
  constexpr long long kMax = std::numeric_limits<ASInt32>::max() * 2LL;
  if (style == "None") return text.empty() ? std::optional<long long>(0) : std::nullopt;
  if (text.empty()) return std::nullopt;
  if (style == "D") {
    if (text[0] == '0' || text.size() > 12) return std::nullopt;
    long long value = 0;
    for (char c : text) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    return value <= kMax ? std::optional<long long>(value) : std::nullopt;
  }
  if (style == "A" || style == "a") {
    const char base = style == "A" ? 'A' : 'a';
    const char c = text[0];
    if (c < base || c > base + 25) return std::nullopt;
    if (text.find_first_not_of(c) != std::string_view::npos) return std::nullopt;
    const long long value = static_cast<long long>(text.size() - 1) * 26 + (c - base) + 1;
    return value <= kMax ? std::optional<long long>(value) : std::nullopt;
  }
  if (style == "R" || style == "r") {
    const bool lower = style == "r";
    const std::size_t thousands = text.find_first_not_of(Lower('M', lower));
    const std::size_t m = thousands == std::string_view::npos ? text.size() : thousands;
    std::string_view rest = text.substr(m);
    // The rest below 1000 has one way of being written.
    std::string upper(rest);
    for (char& c : upper) {
      if (lower && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      else if (lower) return std::nullopt;  // an uppercase letter in a lowercase numeral
    }
    const auto& table = RomanBelowThousand();
    const auto found = table.find(upper);
    if (found == table.end()) return std::nullopt;
    const long long number = static_cast<long long>(m) * 1000 + found->second;
    if (number < 1 || number > kMax) return std::nullopt;
    return number;
  }
  return std::nullopt;
}

long long CheckedPage(const pages::Opened& opened, ASInt32 page) {
  if (page < 0 || page >= pages::PageCount(opened)) Fail(kErrPageNumber);
  return page;
}

// The thread's copy of the last prefix handed out.
thread_local std::string tPrefix;

}  // namespace

// The ranges of a document's labels as read from its tree, sorted by start
// (a damaged tree may list them out of order; the first of equal starts
// counts), with the ranges of each prefix for the reverse lookup.
struct PageLabelIndex {
  struct Range {
    long long start = 0;
    std::string style;   // "None" for a label without number
    std::string prefix;  // ANSI code page
    long long first = 1;
    CosObj label{};
  };
  // What it was read at: the Cos document, and its count of changes to
  // the objects the index stands on.
  ASUns32 cosId = 0;
  std::uint64_t labelChanges = 0;
  std::vector<Range> ranges;
  std::unordered_map<std::string, std::vector<std::size_t>> byPrefix;
  std::vector<std::size_t> prefixLengths;  // distinct, ascending

  // The range of a page (the first range for a page before it, which the
  // caller tells by its start), or null.
  const Range* At(long long page, std::size_t* at = nullptr) const {
    if (ranges.empty()) return nullptr;
    auto it = std::upper_bound(ranges.begin(), ranges.end(), page,
                               [](long long p, const Range& r) { return p < r.start; });
    const std::size_t i = it == ranges.begin() ? 0 : static_cast<std::size_t>(it - ranges.begin()) - 1;
    if (at != nullptr) *at = i;
    return &ranges[i];
  }
  // The last page of range i.
  long long Last(std::size_t i, long long count) const {
    return i + 1 < ranges.size() ? std::min(ranges[i + 1].start - 1, count - 1) : count - 1;
  }
};

namespace {

// The holder of what the catalog holds directly.
cos::Entry CatalogHolder(QPDF& pdf) {
  QPDFObjectHandle catalog = pdf.getRoot();
  cos::Entry holder;
  holder.indirect = true;
  holder.objGen = catalog.isIndirect() ? catalog.getObjGen() : cos::CosDocument::Trailer();
  return holder;
}

// The tree's root as the number-tree functions take it: interned with the
// catalog as its holder when it is a direct object of the catalog.
cos::Resolved RootOf(cos::CosDocument& doc, QPDFObjectHandle root) {
  const cos::Entry holder = CatalogHolder(doc.Pdf());
  return cos::ResolveIn(doc, doc.Intern(root, &holder));
}

// Every indirect object the index reads: the catalog, the nodes of the
// tree with their arrays, the labels and their values; each node once.
std::unordered_set<QPDFObjGen, cos::ObjGenHash> TreeObjects(QPDF& pdf, QPDFObjectHandle root) {
  std::unordered_set<QPDFObjGen, cos::ObjGenHash> objects{CatalogHolder(pdf).objGen};
  auto note = [&](QPDFObjectHandle& object) {
    if (object.isIndirect()) objects.insert(object.getObjGen());
  };
  std::vector<std::pair<QPDFObjectHandle, int>> pending{{root, 0}};
  std::unordered_set<const QPDFObject*> seen;
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    if (!node.isDictionary() || depth > limits::kMaxNestingDepth || !seen.insert(node.getObjectPtr()).second) continue;
    note(node);
    for (const char* key : {"/Kids", "/Nums", "/Limits"}) {
      QPDFObjectHandle array = node.getKey(key);
      note(array);
      if (!array.isArray()) continue;
      for (QPDFObjectHandle& item : array.aitems()) {
        note(item);
        if (std::strcmp(key, "/Kids") == 0) {
          pending.emplace_back(item, depth + 1);
        } else if (std::strcmp(key, "/Nums") == 0 && item.isDictionary()) {
          for (const char* field : {"/S", "/P", "/St"}) {
            QPDFObjectHandle value = item.getKey(field);
            note(value);
          }
        }
      }
    }
  }
  return objects;
}

PageLabelIndex ReadIndex(const pages::Opened& opened) {
  PageLabelIndex index;
  index.cosId = opened.cos.Id();
  QPDFObjectHandle root = LabelTree(opened.pdf);
  opened.cos.WatchPageLabels(TreeObjects(opened.pdf, root));
  index.labelChanges = opened.cos.PageLabelChanges();
  if (root.isNull()) return index;
  cos::Resolved resolved = RootOf(opened.cos, root);
  trees::WithNumberTree(opened.pdf, root, [&](QPDFNumberTreeObjectHelper& tree) {
    for (auto it = tree.begin(); it != tree.end(); ++it) {
      PageLabelIndex::Range range;
      range.start = it->first;
      range.style = StyleName(it->second);
      range.prefix = PrefixBytes(it->second);
      range.first = FirstNumber(it->second);
      // With the nodes that hold it, which an edit through it changes.
      const cos::Entry holder = trees::NumberValueHolder(resolved, it->first);
      range.label = opened.cos.Intern(it->second, &holder);
      index.ranges.push_back(std::move(range));
    }
    return 0;
  });
  auto& ranges = index.ranges;
  std::stable_sort(ranges.begin(), ranges.end(), [](const auto& x, const auto& y) { return x.start < y.start; });
  ranges.erase(std::unique(ranges.begin(), ranges.end(), [](const auto& x, const auto& y) { return x.start == y.start; }),
               ranges.end());
  for (std::size_t i = 0; i < ranges.size(); ++i) index.byPrefix[ranges[i].prefix].push_back(i);
  for (const auto& [prefix, members] : index.byPrefix) index.prefixLengths.push_back(prefix.size());
  std::sort(index.prefixLengths.begin(), index.prefixLengths.end());
  index.prefixLengths.erase(std::unique(index.prefixLengths.begin(), index.prefixLengths.end()),
                            index.prefixLengths.end());
  return index;
}

// The document's index, read again when the tree changed since.
const PageLabelIndex& IndexOf(const pages::Opened& opened) {
  std::shared_ptr<PageLabelIndex>& index = opened.document.pageLabels;
  if (!index || index->cosId != opened.cos.Id() || index->labelChanges != opened.cos.PageLabelChanges()) {
    index = std::make_shared<PageLabelIndex>(ReadIndex(opened));
  }
  return *index;
}

// Whether a tree has a key of a page of the document: keys below 0 or past
// the last page start no range of its own. Stops at the first such key,
// which in a tree in order comes after the keys below 0 only.
bool HasKeyOfAPage(QPDF& pdf, QPDFObjectHandle root, long long count) {
  return trees::WithNumberTree(pdf, root, [&](QPDFNumberTreeObjectHelper& helper) {
    for (auto it = helper.begin(); it != helper.end(); ++it) {
      if (it->first >= 0 && it->first < count) return true;
    }
    return false;
  });
}

// The label of a page: prefix and number, at most limit bytes.
std::string LabelText(const PageLabelIndex& index, long long page, std::size_t limit) {
  const PageLabelIndex::Range* range = index.At(page);
  std::string out;
  if (range == nullptr || page < range->start) {
    AppendNumber(out, "D", page + 1, limit);
    return out;
  }
  out.assign(range->prefix, 0, std::min(range->prefix.size(), limit));
  AppendNumber(out, range->style, range->first + (page - range->start), limit);
  return out;
}

// The first page whose label is text: among the pages before the first
// range, then in each range whose prefix begins the text.
long long PageFor(const PageLabelIndex& index, std::string_view text, long long count) {
  const long long firstStart = index.ranges.empty() ? count : std::min(index.ranges.front().start, count);
  if (const auto number = ParseNumber("D", text); number && *number <= firstStart) return *number - 1;
  long long best = -1;
  for (const std::size_t length : index.prefixLengths) {
    if (length > text.size()) break;
    const auto group = index.byPrefix.find(std::string(text.substr(0, length)));
    if (group == index.byPrefix.end()) continue;
    const std::string_view rest = text.substr(length);
    // The rest of the text read once in each style the group has.
    std::unordered_map<std::string, std::optional<long long>> numbers;
    for (const std::size_t i : group->second) {
      const PageLabelIndex::Range& range = index.ranges[i];
      if (range.start >= count || (best >= 0 && range.start >= best)) break;
      const long long last = index.Last(i, count);
      auto parsed = numbers.find(range.style);
      if (parsed == numbers.end()) parsed = numbers.emplace(range.style, ParseNumber(range.style, rest)).first;
      const std::optional<long long>& number = parsed->second;
      if (!number) continue;
      const long long page =
          range.style == "None" ? std::max(range.start, 0LL) : range.start + (*number - range.first);
      if ((range.style == "None" || *number >= range.first) && page >= std::max(range.start, 0LL) && page <= last) {
        if (best < 0 || page < best) best = page;
        break;  // the group's later ranges start after this page
      }
    }
  }
  return best;
}

}  // namespace

namespace slots::PDModel {

PDPageLabel PageLabelRange(PDDoc doc, ASInt32 page, ASInt32* first, ASInt32* last) {
  return cos::Run([&] {
    const pages::Opened opened = pages::Open(doc);
    const long long count = pages::PageCount(opened);
    CheckedPage(opened, page);
    const PageLabelIndex& index = IndexOf(opened);
    std::size_t at = 0;
    const PageLabelIndex::Range* range = index.At(page, &at);
    ASInt32 from = 0;
    ASInt32 to = -1;
    PDPageLabel label;
    if (range != nullptr) {
      from = static_cast<ASInt32>(std::clamp<long long>(range->start, 0, count));
      to = static_cast<ASInt32>(std::max<long long>(index.Last(at, count), from));
      if (range->start >= count) to = static_cast<ASInt32>(count - 1);
      // A page before the first range has no label of its own.
      if (range->start <= page) label = LabelOf(range->label);
    }
    if (first != nullptr) *first = from;
    if (last != nullptr) *last = to;
    return label;
  });
}

const char* PageLabelPrefix(PDPageLabel label, ASInt32* length) {
  return cos::Run([&] {
    cos::Resolved object = cos::Resolve(Words(label));
    tPrefix = object.IsNull() ? std::string() : PrefixBytes(object.entry->object);
    if (length != nullptr) *length = static_cast<ASInt32>(tPrefix.size());
    return tPrefix.c_str();
  });
}

ASInt32 PageLabelFirstNumber(PDPageLabel label) {
  return cos::Run([&] {
    cos::Resolved object = cos::Resolve(Words(label));
    return static_cast<ASInt32>(object.IsNull() ? 1 : FirstNumber(object.entry->object));
  });
}

ASAtom PageLabelStyle(PDPageLabel label) {
  const std::string name = cos::Run([&] {
    cos::Resolved object = cos::Resolve(Words(label));
    return object.IsNull() ? std::string("None") : StyleName(object.entry->object);
  });
  return slots::Core::AtomFromString(name.c_str());
}

PDPageLabel NewPageLabel(PDDoc doc, ASAtom style, const char* prefix, ASInt32 length, ASInt32 first) {
  const std::string name = slots::Core::AtomGetString(style);
  return cos::Run([&] {
    if (!IsStyle(name) || first < 1 || length < 0 || (prefix == nullptr && length > 0)) Fail(kErrBadParameter);
    const pages::Opened opened = pages::Open(doc);
    QPDFObjectHandle label = QPDFObjectHandle::newDictionary();
    if (name != "None") label.replaceKey("/S", QPDFObjectHandle::newName("/" + name));
    if (length > 0) {
      label.replaceKey("/P", QPDFObjectHandle::newUnicodeString(
                                 AnsiToUtf8(std::string_view(prefix, static_cast<std::size_t>(length)))));
    }
    if (first != 1) label.replaceKey("/St", QPDFObjectHandle::newInteger(first));
    return LabelOf(opened.cos.Intern(label));
  });
}

void SetPageLabel(PDDoc doc, ASInt32 start, PDPageLabel label) {
  // The tree's own slot stores the entry, splitting nodes and recording
  // what it changes; here the tree is found or made, and the label copied.
  const auto [tree, value] = cos::Run([&] {
    const pages::Opened opened = pages::Open(doc);
    CheckedPage(opened, start);
    cos::Resolved object = cos::ResolveIn(opened.cos, Words(label));
    if (object.IsNull() || !object.entry->object.isDictionary()) Fail(kErrCosWrongType);
    QPDFObjectHandle catalog = opened.pdf.getRoot();
    QPDFObjectHandle root = LabelTree(opened.pdf);
    // A tree whose keys all lie outside the document (damage) gives way to
    // a new one, so that none of them outlives the new range.
    if (!root.isNull() && !HasKeyOfAPage(opened.pdf, root, pages::PageCount(opened))) root = QPDFObjectHandle::newNull();
    if (root.isNull() || !root.isIndirect()) {
      QPDFObjectHandle fresh = root.isNull() ? QPDFObjectHandle::newDictionary() : root;
      if (root.isNull()) fresh.replaceKey("/Nums", QPDFObjectHandle::newArray());
      root = opened.cos.MakeIndirect(fresh);
      catalog.replaceKey(kPageLabels, root);
      opened.cos.MarkChanged(catalog);
    }
    // A copy: a label set at two starts makes two independent entries.
    QPDFObjectHandle stored = object.entry->object.isIndirect() ? object.entry->object
                                                                : object.entry->object.shallowCopy();
    const CosObj rootHandle = opened.cos.Intern(root);
    return std::make_pair(PDNumTree{rootHandle.a, rootHandle.b}, opened.cos.Intern(stored));
  });
  slots::PDModel::NumTreePut(tree, start, value);
}

void RemovePageLabel(PDDoc doc, ASInt32 start) {
  const std::optional<PDNumTree> tree = cos::Run([&]() -> std::optional<PDNumTree> {
    const pages::Opened opened = pages::Open(doc);
    QPDFObjectHandle root = LabelTree(opened.pdf);
    if (root.isNull()) return std::nullopt;
    const CosObj handle = opened.cos.Intern(root);
    return PDNumTree{handle.a, handle.b};
  });
  if (!tree) return;
  slots::PDModel::NumTreeRemove(*tree, start);
  cos::Run([&] {
    const pages::Opened opened = pages::Open(doc);
    QPDFObjectHandle root = LabelTree(opened.pdf);
    if (root.isNull()) return;
    // The range of the first page takes with it the keys below 0 of a
    // damaged tree, which the range query reports as starting there.
    if (start == 0) {
      cos::Resolved resolved = RootOf(opened.cos, root);
      const std::vector<long long> below = trees::WithNumberTree(opened.pdf, root, [&](QPDFNumberTreeObjectHelper& helper) {
        std::vector<long long> keys;
        for (auto it = helper.begin(); it != helper.end(); ++it) {
          if (it->first < 0) keys.push_back(it->first);
        }
        return keys;
      });
      for (const long long key : below) trees::RemoveNumberKey(resolved, key);
    }
    // A tree left without a key of a page (empty, or with only keys a
    // damaged tree has outside the document) goes from the catalog.
    if (HasKeyOfAPage(opened.pdf, root, pages::PageCount(opened))) return;
    QPDFObjectHandle catalog = opened.pdf.getRoot();
    catalog.removeKey(kPageLabels);
    opened.cos.MarkChanged(catalog);
  });
}

ASInt32 PageLabelText(PDDoc doc, ASInt32 page, char* buffer, ASInt32 size) {
  return cos::Run([&]() -> ASInt32 {
    if (size < 0 || (buffer == nullptr && size > 0)) Fail(kErrBadParameter);
    const pages::Opened opened = pages::Open(doc);
    CheckedPage(opened, page);
    if (size == 0) return 0;
    const std::string text = LabelText(IndexOf(opened), page, static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return static_cast<ASInt32>(text.size());
  });
}

ASInt32 PageForLabel(PDDoc doc, const char* label, ASInt32 length) {
  return cos::Run([&]() -> ASInt32 {
    if (length < 0 || (label == nullptr && length > 0)) Fail(kErrBadParameter);
    const pages::Opened opened = pages::Open(doc);
    if (static_cast<std::size_t>(length) > kMaxLabelLength) return -1;
    const std::string_view text(label == nullptr ? "" : label, static_cast<std::size_t>(length));
    return static_cast<ASInt32>(PageFor(IndexOf(opened), text, pages::PageCount(opened)));
  });
}

}  // namespace slots::PDModel

}  // namespace kestrel::engine
