// Page labels: the catalog's /PageLabels number tree (see
// catalogue/Labels.h). A page's range is found with qpdf's number-tree
// search, which follows one path from the root.
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFNumberTreeObjectHelper.hh>
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "cos/CosInternal.h"
#include "documents/Documents.h"
#include "pages/PagesInternal.h"
#include "text/TextCodec.h"
#include "win/CodePage.h"

namespace kestrel::engine {
namespace {

using cos::Fail;

// Reads, writes and searches the page labels of a document, kept in the catalog as a number tree
// from first page to label dictionary. LabelText turns a page into its label and PageFor goes the
// other way; both rest on the same rules for prefix, style and first number, so a change to one
// needs its counterpart in the other. The slots run inside cos::Run, which holds the layer's lock,
// and reach the tree through WithTree, which turns qpdf's exceptions into kErrBadTree. Pages count
// from 0, while the numbers in labels start at 1.
const std::string kPageLabels = "/PageLabels";

// The longest label PageForLabel compares: longer texts are no label.
constexpr std::size_t kMaxLabelLength = 1 << 16;

// A label handle is a Cos handle under another type, with the same two words, so labels are
// interned and resolved like other objects.
PDPageLabel LabelOf(CosObj obj) { return PDPageLabel{obj.a, obj.b}; }
CosObj Words(PDPageLabel label) { return CosObj{label.a, label.b}; }

// qpdf reports a tree it cannot follow with its own exceptions; a read
// never repairs the tree.
template <class Body>
auto WithTree(QPDF& pdf, QPDFObjectHandle root, Body&& body) {
  // A CosError thrown by body passes through untouched, and so does std::bad_alloc, which Run
  // reports as kErrNoMemory.
  try {
    // The helper lives only for this call, so body must return values and not iterators into the
    // tree.
    QPDFNumberTreeObjectHelper tree(root, pdf, false);
    return body(tree);
  } catch (const QPDFExc&) {
    Fail(kErrBadTree);
  } catch (const std::runtime_error&) {
    Fail(kErrBadTree);
  } catch (const std::logic_error&) {
    Fail(kErrBadTree);
  }
}

QPDFObjectHandle LabelTree(QPDF& pdf) {
  QPDFObjectHandle tree = pdf.getRoot().getKey(kPageLabels);
  // Anything other than a dictionary counts as no labels at all, and SetPageLabel then replaces
  // it.
  return tree.isDictionary() ? tree : QPDFObjectHandle::newNull();
}

// A page's range: its first key (which may lie below 0 in a damaged file),
// its last page and its label dictionary.
struct Range {
  long long start = 0;
  long long last = -1;
  QPDFObjectHandle label;
};

// The range of a page, the first range for a page before it; none for a
// document without labels.
std::optional<Range> RangeOf(QPDF& pdf, long long page, long long count) {
  QPDFObjectHandle root = LabelTree(pdf);
  if (root.isNull()) return std::nullopt;
  return WithTree(pdf, root, [&](QPDFNumberTreeObjectHelper& tree) -> std::optional<Range> {
    // Finds the entry with the greatest key not above page. With keys 0, 4 and 10, page 6 gives
    // key 4, and the next key makes its last page 9. A page before all keys finds nothing and
    // falls back to the first entry, so callers have to compare page with start.
    auto it = tree.find(page, true);
    if (it == tree.end()) it = tree.begin();
    if (it == tree.end()) return std::nullopt;
    Range range;
    range.start = it->first;
    range.label = it->second;
    ++it;
    // The last range, and one whose successor starts past the end, stops at the document's last
    // page.
    range.last = it == tree.end() ? count - 1 : std::min(it->first - 1, count - 1);
    return range;
  });
}

// ---- the fields of a label dictionary ----

std::string StyleName(QPDFObjectHandle label) {
  if (!label.isDictionary()) return "None";
  QPDFObjectHandle style = label.getKey("/S");
  if (!style.isName()) return "None";
  // The name is not checked against the known styles; AppendNumber writes no number for one it
  // does not know.
  return style.getName().substr(1);
}

long long FirstNumber(QPDFObjectHandle label) {
  if (!label.isDictionary()) return 1;
  QPDFObjectHandle first = label.getKey("/St");
  if (!first.isInteger()) return 1;
  const long long value = first.getIntValue();
  // A first number of 0 or less reads as 1, which AppendNumber relies on, and the upper bound lets
  // PageLabelFirstNumber cast the result without loss.
  return std::clamp<long long>(value, 1, std::numeric_limits<ASInt32>::max());
}

std::string UnitsToAnsi(const std::u16string& units) {
  // Returned early because a length of 0 is treated as a failure further down.
  if (units.empty()) return {};
  if (units.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) Fail(kErrBadParameter);
  const int n = static_cast<int>(units.size());
  // The first call only measures; the second fills a string of exactly that size.
  const int needed = win::WideCharToMultiByte(win::CP_ACP, 0, units.data(), n, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) Fail(kErrGeneral);
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  win::WideCharToMultiByte(win::CP_ACP, 0, units.data(), n, bytes.data(), needed, nullptr, nullptr);
  return bytes;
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
  // NewPageLabel uses this to refuse other styles; names read from a file do not pass through it.
  return name == "D" || name == "R" || name == "r" || name == "A" || name == "a" || name == "None";
}

// Indexed by decimal digit, with an empty text for 0. AppendNumber and RomanBelowThousand both
// draw on these tables, so what is written is also what is recognised.
constexpr const char* kHundreds[10] = {"", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"};
constexpr const char* kTens[10] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
constexpr const char* kOnes[10] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};

char Lower(char c, bool lower) { return lower && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Appends the number (at least 1) in a style, stopping at limit bytes:
// large numbers in letters or roman numerals are long.
void AppendNumber(std::string& out, const std::string& style, long long number, std::size_t limit) {
  // Worked out afresh at each use, as out grows. A prefix already in out counts towards the limit.
  auto room = [&] { return out.size() < limit ? limit - out.size() : 0; };
  if (style == "D") {
    const std::string digits = std::to_string(number);
    out.append(digits, 0, std::min(digits.size(), room()));
  } else if (style == "R" || style == "r") {
    const bool lower = style == "r";
    // Every thousand is one M, so 4000 is MMMM and a number near the ASInt32 maximum would take
    // over two million of them. The count is cut to the room left before anything is allocated.
    out.append(static_cast<std::size_t>(std::min<long long>(number / 1000, static_cast<long long>(room()))),
               Lower('M', lower));
    const int rest = static_cast<int>(number % 1000);
    // Hundreds, tens and ones in turn: for 1994 the rest is 994, which appends CM, XC and IV after
    // the single M.
    for (const char* part : {kHundreds[rest / 100], kTens[rest / 10 % 10], kOnes[rest % 10]}) {
      for (; *part != '\0' && room() > 0; ++part) out.push_back(Lower(*part, lower));
    }
  } else if (style == "A" || style == "a") {
    // Letters repeat rather than count on: 26 is z, 27 is aa and 28 is bb. For 28, 27 % 26 picks
    // the second letter and 27 / 26 + 1 writes it twice.
    const char letter = static_cast<char>((style == "A" ? 'A' : 'a') + (number - 1) % 26);
    const long long repeat = (number - 1) / 26 + 1;
    out.append(static_cast<std::size_t>(std::min<long long>(repeat, static_cast<long long>(room()))), letter);
  }
}

// The uppercase numerals of 0 to 999 ("" for 0), each to its value.
const std::unordered_map<std::string, int>& RomanBelowThousand() {
  // Built once, on first use; C++ makes the initialisation of a local static safe between threads.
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
  // A first number plus an offset in pages can exceed the ASInt32 range, so numbers up to twice
  // its maximum are accepted.
  constexpr long long kMax = std::numeric_limits<ASInt32>::max() * 2LL;
  if (style == "None") return text.empty() ? std::optional<long long>(0) : std::nullopt;
  if (text.empty()) return std::nullopt;
  if (style == "D") {
    // Decimal labels are never written with a leading zero, so "007" is no match. Twelve digits at
    // most keep the sum below from overflowing.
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
    // The text must be one letter repeated: "bb" gives 1 * 26 + 1 + 1 = 28, while "ab" is no
    // label.
    if (text.find_first_not_of(c) != std::string_view::npos) return std::nullopt;
    const long long value = static_cast<long long>(text.size() - 1) * 26 + (c - base) + 1;
    return value <= kMax ? std::optional<long long>(value) : std::nullopt;
  }
  if (style == "R" || style == "r") {
    const bool lower = style == "r";
    // Counts the leading Ms as thousands. MCMXCIV has one, leaving CMXCIV for the table, which
    // gives 994 and so 1994 in all.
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
    // The table holds just the one proper spelling of each value, so IIII is not found. An empty
    // rest is found as 0, which makes MM 2000.
    const auto found = table.find(upper);
    if (found == table.end()) return std::nullopt;
    const long long number = static_cast<long long>(m) * 1000 + found->second;
    if (number < 1 || number > kMax) return std::nullopt;
    return number;
  }
  return std::nullopt;
}

// The label of a page: prefix and number, at most limit bytes.
std::string LabelText(QPDF& pdf, long long page, long long count, std::size_t limit) {
  const std::optional<Range> range = RangeOf(pdf, page, count);
  std::string out;
  // Pages that no range covers are labelled with their decimal position, so page 0 is "1".
  if (!range || page < range->start) {
    AppendNumber(out, "D", page + 1, limit);
    return out;
  }
  out = PrefixBytes(range->label);
  // The prefix is cut first; one that fills the limit leaves no room for the number.
  if (out.size() > limit) out.resize(limit);
  const std::string style = StyleName(range->label);
  // With a range that starts at page 4 and a first number of 3, page 6 gets 3 + (6 - 4) = 5,
  // written v in style r.
  AppendNumber(out, style, FirstNumber(range->label) + (page - range->start), limit);
  return out;
}

long long PageFor(QPDF& pdf, std::string_view text, long long count) {
  QPDFObjectHandle root = LabelTree(pdf);
  // Pages before the first range are their decimal numbers.
  long long firstStart = count;
  // Without a tree firstStart stays at count, so each page answers to its decimal number.
  if (!root.isNull()) {
    firstStart = WithTree(pdf, root, [&](QPDFNumberTreeObjectHelper& tree) {
      auto it = tree.begin();
      return it == tree.end() ? count : std::min(it->first, count);
    });
  }
  // With a first range at page 3, the texts "1" to "3" are pages 0 to 2, and "4" is looked for in
  // the ranges. These pages come before all ranges, so they win over a later range with the same
  // label.
  if (const auto number = ParseNumber("D", text); number && *number <= firstStart) return *number - 1;
  if (root.isNull()) return -1;
  return WithTree(pdf, root, [&](QPDFNumberTreeObjectHelper& tree) -> long long {
    // Ranges are walked in page order and the first match is returned, so of several pages with
    // the same label the lowest wins.
    for (auto it = tree.begin(); it != tree.end();) {
      const long long start = it->first;
      QPDFObjectHandle label = it->second;
      // Moved on before any of the continue statements below, and because the next key gives the
      // end of this range.
      ++it;
      // Keys ascend, so once a range starts past the last page the remaining ones do too.
      if (start >= count) break;
      const long long last = it == tree.end() ? count - 1 : std::min(it->first - 1, count - 1);
      const std::string prefix = PrefixBytes(label);
      if (text.substr(0, prefix.size()) != prefix) continue;
      const std::string style = StyleName(label);
      const auto number = ParseNumber(style, text.substr(prefix.size()));
      if (!number) continue;
      // Without a number all pages of the range share the prefix as their label, and the first of
      // them is the answer.
      if (style == "None") {
        const long long page = std::max(start, 0LL);
        if (page <= last) return page;
        continue;
      }
      // The reverse of LabelText: number 5 in a range that starts at page 4 with first number 3 is
      // page 4 + (5 - 3) = 6. The test below drops numbers under the first one and pages outside
      // the range.
      const long long page = start + (*number - FirstNumber(label));
      if (*number >= FirstNumber(label) && page >= std::max(start, 0LL) && page <= last) return page;
    }
    return -1;
  });
}

long long CheckedPage(const pages::Opened& opened, ASInt32 page) {
  if (page < 0 || page >= pages::PageCount(opened)) Fail(kErrPageNumber);
  return page;
}

// The thread's copy of the last prefix handed out.
thread_local std::string tPrefix;

}  // namespace

namespace slots::PDModel {

// Without labels the result is an empty label with first 0 and last -1. A page before the first
// range gets that range, so the page asked for can lie outside the pages returned.
PDPageLabel PageLabelRange(PDDoc doc, ASInt32 page, ASInt32* first, ASInt32* last) {
  return cos::Run([&] {
    const pages::Opened opened = pages::Open(doc);
    const long long count = pages::PageCount(opened);
    CheckedPage(opened, page);
    const std::optional<Range> range = RangeOf(opened.pdf, page, count);
    ASInt32 from = 0;
    ASInt32 to = -1;
    PDPageLabel label;
    if (range) {
      from = static_cast<ASInt32>(std::clamp<long long>(range->start, 0, count));
      to = static_cast<ASInt32>(std::max<long long>(range->last, from));
      // A range that starts past the end is reported as empty: a start of 20 in a document of 10
      // pages gives first 10 and last 9.
      if (range->start >= count) to = static_cast<ASInt32>(count - 1);
      label = LabelOf(opened.cos.Intern(range->label));
    }
    if (first != nullptr) *first = from;
    if (last != nullptr) *last = to;
    return label;
  });
}

const char* PageLabelPrefix(PDPageLabel label, ASInt32* length) {
  return cos::Run([&] {
    cos::Resolved object = cos::Resolve(Words(label));
    // The pointer returned below points into this thread's copy, so it holds only until the
    // thread's next call to this slot.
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

// Makes a direct dictionary reachable only through its handle; no page is labelled with it until
// SetPageLabel puts it into the tree.
PDPageLabel NewPageLabel(PDDoc doc, ASAtom style, const char* prefix, ASInt32 length, ASInt32 first) {
  const std::string name = slots::Core::AtomGetString(style);
  return cos::Run([&] {
    if (!IsStyle(name) || first < 1 || length < 0 || (prefix == nullptr && length > 0)) Fail(kErrBadParameter);
    const pages::Opened opened = pages::Open(doc);
    QPDFObjectHandle label = QPDFObjectHandle::newDictionary();
    // Defaults are left out: no /S reads back as "None" and no /St as 1, just as StyleName and
    // FirstNumber take them.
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
  cos::Run([&] {
    const pages::Opened opened = pages::Open(doc);
    CheckedPage(opened, start);
    cos::Resolved object = cos::ResolveIn(opened.cos, Words(label));
    if (object.IsNull() || !object.entry->object.isDictionary()) Fail(kErrCosWrongType);
    QPDFObjectHandle catalog = opened.pdf.getRoot();
    QPDFObjectHandle root = LabelTree(opened.pdf);
    if (root.isNull()) {
      // The tree needs an array to insert into, so a new root starts with an empty /Nums; an
      // existing root with neither /Nums nor /Kids gets one below.
      root = opened.pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
      root.replaceKey("/Nums", QPDFObjectHandle::newArray());
      catalog.replaceKey(kPageLabels, root);
    } else if (!root.getKey("/Nums").isArray() && !root.getKey("/Kids").isArray()) {
      root.replaceKey("/Nums", QPDFObjectHandle::newArray());
    }
    // A copy: a label set at two starts makes two independent entries.
    QPDFObjectHandle stored = object.entry->object.isIndirect() ? object.entry->object
                                                                : object.entry->object.shallowCopy();
    // A range that already starts at this page has its label replaced.
    WithTree(opened.pdf, root, [&](QPDFNumberTreeObjectHelper& tree) { return tree.insert(start, stored); });
    // In a number tree only the nodes below the root carry /Limits.
    if (root.hasKey("/Limits")) root.removeKey("/Limits");
    opened.cos.MarkChanged();
  });
}

void RemovePageLabel(PDDoc doc, ASInt32 start) {
  // start is not checked against the page count, so a range that starts past the last page can be
  // removed too. Pages of a removed range fall to the range before it, or to plain numbers if
  // there is none.
  cos::Run([&] {
    const pages::Opened opened = pages::Open(doc);
    QPDFObjectHandle root = LabelTree(opened.pdf);
    if (root.isNull()) return;
    const bool removed =
        WithTree(opened.pdf, root, [&](QPDFNumberTreeObjectHelper& tree) { return tree.remove(start); });
    // No range starts exactly at this page, so nothing has changed and the document is not marked.
    if (!removed) return;
    if (root.hasKey("/Limits")) root.removeKey("/Limits");
    const bool empty =
        WithTree(opened.pdf, root, [&](QPDFNumberTreeObjectHelper& tree) { return tree.begin() == tree.end(); });
    // With its last range gone the tree is dropped, which makes the document one without labels
    // again.
    if (empty) opened.pdf.getRoot().removeKey(kPageLabels);
    opened.cos.MarkChanged();
  });
}

// Returns the bytes written without the NUL and not the length needed, so a result of size - 1 may
// be a label cut short.
ASInt32 PageLabelText(PDDoc doc, ASInt32 page, char* buffer, ASInt32 size) {
  return cos::Run([&]() -> ASInt32 {
    if (size < 0 || (buffer == nullptr && size > 0)) Fail(kErrBadParameter);
    const pages::Opened opened = pages::Open(doc);
    CheckedPage(opened, page);
    // Has to come before size - 1 below, which would wrap round to a huge limit.
    if (size == 0) return 0;
    const std::string text =
        LabelText(opened.pdf, page, pages::PageCount(opened), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return static_cast<ASInt32>(text.size());
  });
}

// Returns the page, or -1 when no page has the label. An empty text is allowed and matches a range
// with neither prefix nor style.
ASInt32 PageForLabel(PDDoc doc, const char* label, ASInt32 length) {
  return cos::Run([&]() -> ASInt32 {
    if (length < 0 || (label == nullptr && length > 0)) Fail(kErrBadParameter);
    const pages::Opened opened = pages::Open(doc);
    if (static_cast<std::size_t>(length) > kMaxLabelLength) return -1;
    // The length decides where the text ends, so it needs no terminator.
    const std::string_view text(label == nullptr ? "" : label, static_cast<std::size_t>(length));
    return static_cast<ASInt32>(PageFor(opened.pdf, text, pages::PageCount(opened)));
  });
}

}  // namespace slots::PDModel

}  // namespace kestrel::engine
