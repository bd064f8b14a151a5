// On demand: the words of every page of each PDF named (or listed, one a
// line, in a file given with @) against pdftotext's. Per file: the order,
// as the longest common subsequence of our words with the better of
// pdftotext's default and -raw orders on each page, and the words in any
// order, as many of the better of the two orders' words (-d: of the
// default's only), each over pdftotext's count, both without the glyphs a
// side could not read (-u keeps them); then the totals and the files below
// the targets (order 0.97, words 0.99); an "empty" line names a file's
// pages that give none of the words pdftotext reads there.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "model/documents/DocumentExports.h"
#include "model/interop/LibraryExports.h"
#include "tests/content/ContentSupport.h"
#include "tests/fonts/WordSupport.h"
#include "tests/host/Host.h"
#include "tests/support/FileArguments.h"

namespace {

// pdftotext's text of a file as it writes it: pages (split at form
// feeds) of words (split at white space).
std::vector<std::vector<std::string>> Tokens(const std::string& text) {
  std::vector<std::vector<std::string>> pages(1);
  std::string word;
  auto flush = [&] {
    if (!word.empty()) pages.back().push_back(word);
    word.clear();
  };
  for (char c : text) {
    if (c == '\f') {
      flush();
      pages.emplace_back();
    } else if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      flush();
    } else {
      word += c;
    }
  }
  flush();
  return pages;
}

std::vector<std::u16string> Converted(const std::vector<std::string>& tokens) {
  std::vector<std::u16string> out;
  out.reserve(tokens.size());
  for (const std::string& t : tokens) wordtest::AddPdftotextWord(kestrel::framework::UTF8ToUTF16(t), out);
  return out;
}

// pdftotext's words of each page of a file.
std::vector<std::vector<std::u16string>> Theirs(const std::string& file, const std::string& options) {
  std::vector<std::vector<std::u16string>> pages;
  for (const auto& tokens : Tokens(wordtest::Run("pdftotext -q -enc UTF-8 " + options + " '" + file + "' - 2>/dev/null")))
    pages.push_back(Converted(tokens));
  return pages;
}

// A word of pdftotext's raw order with its box, as -bbox lists it.
struct Boxed {
  std::string text;
  double x0, y0, x1, y1;
};

std::string Unescaped(const std::string& s) {
  static const std::pair<const char*, char> entities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    bool done = false;
    if (s[i] == '&') {
      for (const auto& [name, c] : entities) {
        if (s.compare(i, std::strlen(name), name) == 0) {
          out += c;
          i += std::strlen(name);
          done = true;
          break;
        }
      }
    }
    if (!done) out += s[i++];
  }
  return out;
}

// The boxed words of each page, from pdftotext's -bbox listing.
std::vector<std::vector<Boxed>> Boxes(const std::string& listing) {
  std::vector<std::vector<Boxed>> pages;
  auto number = [&](std::size_t from, std::size_t to, const char* name) {
    const std::size_t at = listing.find(name, from);
    if (at == std::string::npos || at > to) return 0.0;
    return std::strtod(listing.c_str() + at + std::strlen(name), nullptr);
  };
  for (std::size_t i = 0; (i = listing.find('<', i)) != std::string::npos;) {
    if (listing.compare(i, 6, "<page ") == 0) {
      pages.emplace_back();
      ++i;
    } else if (listing.compare(i, 6, "<word ") == 0 && !pages.empty()) {
      const std::size_t open = listing.find('>', i);
      const std::size_t close = listing.find("</word>", i);
      if (open == std::string::npos || close == std::string::npos || close < open) break;
      pages.back().push_back({Unescaped(listing.substr(open + 1, close - open - 1)), number(i, open, "xMin=\""),
                              number(i, open, "yMin=\""), number(i, open, "xMax=\""), number(i, open, "yMax=\"")});
      i = close + 7;
    } else {
      ++i;
    }
  }
  return pages;
}

// pdftotext's raw order keeps every glyph drawn, also those drawn again
// over an earlier one of the same text (a plot's dots drawn over each
// other, a symbol built of layers, fake bold), as words of their own,
// where its default order, as the word finder, reads them once. The raw
// order's words are also read without such repeats, the better of the
// two counting: a raw word is left out where an earlier one kept has the
// same text and all four edges of its box within a tenth of that box's
// height (pdftotext's default order allows a tenth of the size along the
// line and a fifth across). A word as written may join several raw words
// (set close together); it is left out only when all of them are, as a
// repeat stands where the glyph it repeats does, so that the word reads
// the same with that glyph (pdftotext's default order writes it so). Only
// pdftotext's side changes; a page whose written words do not join up
// from its raw words is read as it is.
std::vector<std::vector<std::u16string>> RawOnce(const std::vector<std::vector<std::string>>& written,
                                                 const std::vector<std::vector<Boxed>>& boxes) {
  std::vector<std::vector<std::u16string>> pages;
  for (std::size_t p = 0; p < written.size(); ++p) {
    const std::vector<std::string>& tokens = written[p];
    static const std::vector<Boxed> none;
    const std::vector<Boxed>& page = p < boxes.size() ? boxes[p] : none;
    // Repeats: the kept words by text and a grid of 4-point cells.
    std::vector<bool> repeat(page.size(), false);
    std::map<std::tuple<std::string, long, long>, std::vector<std::size_t>> kept;
    constexpr double kCell = 4;
    for (std::size_t i = 0; i < page.size(); ++i) {
      const Boxed& w = page[i];
      const long cx = static_cast<long>(std::floor(w.x0 / kCell)), cy = static_cast<long>(std::floor(w.y0 / kCell));
      for (long x = cx - 1; x <= cx + 1 && !repeat[i]; ++x) {
        for (long y = cy - 1; y <= cy + 1 && !repeat[i]; ++y) {
          const auto found = kept.find({w.text, x, y});
          if (found == kept.end()) continue;
          for (std::size_t k : found->second) {
            const Boxed& o = page[k];
            const double t = 0.1 * (o.y1 - o.y0);
            if (std::fabs(o.x0 - w.x0) < t && std::fabs(o.x1 - w.x1) < t && std::fabs(o.y0 - w.y0) < t &&
                std::fabs(o.y1 - w.y1) < t) {
              repeat[i] = true;
              break;
            }
          }
        }
      }
      if (!repeat[i]) kept[{w.text, cx, cy}].push_back(i);
    }
    // The written words, each the raw words that make it up.
    std::vector<std::string> once;
    std::size_t b = 0;
    bool joins = true;
    for (const std::string& t : tokens) {
      std::string made;
      bool all = true;
      while (made.size() < t.size() && b < page.size()) {
        made += page[b].text;
        all = all && repeat[b];
        ++b;
      }
      if (made != t) {
        joins = false;
        break;
      }
      if (!all) once.push_back(t);
    }
    pages.push_back(Converted(joins && b == page.size() ? once : tokens));
  }
  return pages;
}

// The words two lists share, in any order; `unmatched` (when given) gets
// b's words that a lacks.
std::size_t Common(std::vector<std::u16string> a, std::vector<std::u16string> b,
                   std::vector<std::u16string>* unmatched = nullptr) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  std::size_t n = 0;
  std::size_t i = 0, j = 0;
  for (; i < a.size() && j < b.size();) {
    if (a[i] == b[j]) ++n, ++i, ++j;
    else if (a[i] < b[j]) ++i;
    else if (unmatched != nullptr) unmatched->push_back(b[j++]);
    else ++j;
  }
  if (unmatched != nullptr) unmatched->insert(unmatched->end(), b.begin() + static_cast<std::ptrdiff_t>(j), b.end());
  return n;
}

// The two sides split some words apart: pdftotext at a change of size
// (a logo's small capitals) or at a hyphen ending a line, which it keeps
// in its raw order, and either side at a gap the other reads as none.
// Runs of up to sixteen words of one list (as in the order: pdftotext
// splits a word set at a slant a letter or two a word, wherever its
// baseline steps) whose letters, put together (and
// with the hyphens ending all but the last dropped, or not), make a word
// of the other list are read as that word: only the splitting differs,
// never the letters or their order.
std::vector<std::u16string> Resegment(const std::vector<std::u16string>& words,
                                      const std::vector<std::u16string>& other) {
  const std::unordered_set<std::u16string> known(other.begin(), other.end());
  std::vector<std::u16string> out;
  out.reserve(words.size());
  for (std::size_t i = 0; i < words.size();) {
    std::size_t take = 1;
    std::u16string joined;
    if (known.count(words[i]) == 0) {
      for (std::size_t k = std::min<std::size_t>(16, words.size() - i); k >= 2 && take == 1; --k) {
        std::u16string plain, dehyphenated;
        for (std::size_t j = i; j < i + k; ++j) {
          plain += words[j];
          const bool cut = j + 1 < i + k && words[j].size() > 1 && words[j].back() == u'-';
          dehyphenated += cut ? words[j].substr(0, words[j].size() - 1) : words[j];
        }
        if (known.count(plain) != 0) take = k, joined = plain;
        else if (known.count(dehyphenated) != 0) take = k, joined = dehyphenated;
      }
    }
    out.push_back(take == 1 ? words[i] : joined);
    i += take;
  }
  return out;
}

// A glyph no name, map or program tells the character of: pdftotext
// writes its code as it is (a control character, below 0x20 or from 0x7F
// to 0x9F, here) or U+FFFD, the word finder U+FFFD. Neither is a
// character of the text, so both sides' words are compared without them
// (a word of nothing else is no word); a glyph one side reads and the
// other does not still differs.
std::vector<std::u16string> WithoutUnread(const std::vector<std::u16string>& words, bool pdftotext, bool keep) {
  if (keep) return words;
  std::vector<std::u16string> out;
  out.reserve(words.size());
  for (const std::u16string& w : words) {
    std::u16string kept;
    for (char16_t c : w)
      if (c != 0xFFFD && (!pdftotext || (c >= 0x20 && (c < 0x7F || c >= 0xA0)))) kept += c;
    if (!kept.empty()) out.push_back(std::move(kept));
  }
  return out;
}

// pdftotext's raw order keeps a glyph drawn again over itself (fake bold,
// a shadow, a symbol built of layers) as words repeated in a row; its
// default order, as the word finder, reads it once. The raw order is
// also read with such repeats once, the better of the two counting:
// only pdftotext's side is changed, so a repeat of ours still counts
// against us.
std::vector<std::u16string> OnceInPlace(std::vector<std::u16string> words) {
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

// pdftotext's raw order leaves a combining mark drawn before its letter
// (a math accent: the tilde over u drawn first) as a word of its own
// before the letter's, where its default order, as the word finder, puts
// it on the letter (u and the tilde read as ũ). The raw order's word of
// only marks is put on the first letter of the word after it, as the
// default order reads them, as a second reading of the raw order, the
// better of the two counting (a table of marks keeps them apart); only
// pdftotext's side changes, and the letter and its mark must still agree
// with ours.
std::vector<std::u16string> MarksOnTheirLetters(const std::vector<std::u16string>& words) {
  auto marksOnly = [](const std::u16string& w) {
    if (w.empty()) return false;
    for (std::size_t i = 0; i < w.size();) {
      UChar32 c;
      U16_NEXT(w.data(), i, w.size(), c);
      if (u_charType(c) != U_NON_SPACING_MARK) return false;
    }
    return true;
  };
  std::vector<std::u16string> out;
  out.reserve(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i + 1 < words.size() && marksOnly(words[i]) && !marksOnly(words[i + 1])) {
      const std::u16string& next = words[i + 1];
      std::size_t first = 0;
      UChar32 c;
      U16_NEXT(next.data(), first, next.size(), c);
      out.push_back(wordtest::Nfkc(next.substr(0, first) + words[i] + next.substr(first)));
      ++i;
    } else {
      out.push_back(words[i]);
    }
  }
  return out;
}

// A stretch of a list: the words ending at `end`, `count` of them, with
// the running sums of the list's word lengths.
struct Run {
  const std::vector<std::u16string>& words;
  const std::vector<std::size_t>& ends;
  std::size_t end, count;
  std::size_t Size() const { return ends[end] - ends[end - count]; }
};

// Whether two stretches hold the same letters, however split.
bool SameLetters(const Run& a, const Run& b) {
  if (a.Size() != b.Size()) return false;
  std::size_t i = a.end - a.count, j = b.end - b.count, x = 0, y = 0;
  for (std::size_t left = a.Size(); left > 0; --left) {
    while (x == a.words[i].size()) ++i, x = 0;
    while (y == b.words[j].size()) ++j, y = 0;
    if (a.words[i][x++] != b.words[j][y++]) return false;
  }
  return true;
}

// The longest common subsequence of our words with theirs, in their
// words, where the two sides split a stretch apart differently: runs of
// up to sixteen words on each side whose letters together are the same
// match (counting each of their words; a rule of glyphs that one side
// splits into a word a glyph). Letters and order must agree; only the
// splitting may differ, and only in place. Words are never empty, so for
// each run of ours at most one run of theirs has as many letters.
std::size_t SplitLcs(const std::vector<std::u16string>& ours, const std::vector<std::u16string>& theirs) {
  constexpr std::size_t kRun = 16;
  const std::size_t n = ours.size(), m = theirs.size();
  std::vector<std::size_t> oursEnds(n + 1, 0), theirsEnds(m + 1, 0);
  for (std::size_t i = 0; i < n; ++i) oursEnds[i + 1] = oursEnds[i] + ours[i].size();
  for (std::size_t j = 0; j < m; ++j) theirsEnds[j + 1] = theirsEnds[j] + theirs[j].size();
  // The last kRun + 1 rows, row i at i % (kRun + 1).
  std::vector<std::vector<std::size_t>> rows(kRun + 1, std::vector<std::size_t>(m + 1, 0));
  for (std::size_t i = 1; i <= n; ++i) {
    std::vector<std::size_t>& row = rows[i % (kRun + 1)];
    const std::vector<std::size_t>& up = rows[(i - 1) % (kRun + 1)];
    row[0] = 0;
    for (std::size_t j = 1; j <= m; ++j) {
      std::size_t best = std::max(up[j], row[j - 1]);
      const std::u16string &x = ours[i - 1], &y = theirs[j - 1];
      // Stretches that end alike, the only ones that can match.
      if (x.empty() || y.empty() || x.back() != y.back()) {
        row[j] = best;
        continue;
      }
      if (x == y) best = std::max(best, up[j - 1] + 1);
      std::size_t l = 1;
      for (std::size_t k = 1; k <= kRun && k <= i; ++k) {
        const std::size_t size = oursEnds[i] - oursEnds[i - k];
        while (l < kRun && l < j && theirsEnds[j] - theirsEnds[j - l] < size) ++l;
        if (theirsEnds[j] - theirsEnds[j - l] != size) continue;
        // The letters compared only where the match would count for more.
        const std::size_t reach = rows[(i - k) % (kRun + 1)][j - l] + l;
        if ((k > 1 || l > 1) && reach > best && SameLetters({ours, oursEnds, i, k}, {theirs, theirsEnds, j, l}))
          best = reach;
      }
      row[j] = best;
    }
  }
  return rows[n % (kRun + 1)][m];
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  bool pagesToo = false;
  bool contentOrder = false;
  bool resegment = true;
  bool unread = false;
  bool defaultWords = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-c") {
      contentOrder = true;  // the words as the content shows them, to compare
    } else if (arg == "-w") {
      resegment = false;  // words as each side splits them, to compare
    } else if (arg == "-u") {
      unread = true;  // glyphs neither side reads kept in the words, to compare
    } else if (arg == "-d") {
      defaultWords = true;  // the words in any order against the default order's only, to compare
    } else if (arg == "-p") {
      pagesToo = true;  // a line a page, with both sides' words
    } else {
      testpdf::AddFileArgument(arg, files);
    }
  }
  host::Install();
  CSharp_new_Library__SWIG_0();
  auto* library = static_cast<kestrel::CLibrary*>(host::TakeProxy().object);
  double orderSum = 0, wordsSum = 0;
  std::size_t counted = 0, orderLow = 0, wordsLow = 0;
  // Pages from which pdftotext reads words and we read none of them (no
  // words, or only others), and their files.
  std::size_t emptyPages = 0, emptyFiles = 0;
  for (const std::string& file : files) {
    const auto plain = Theirs(file, "");
    const auto rawText =
        Tokens(wordtest::Run("pdftotext -q -enc UTF-8 -raw '" + file + "' - 2>/dev/null"));
    std::vector<std::vector<std::u16string>> raw;
    for (const auto& tokens : rawText) raw.push_back(Converted(tokens));
    const auto rawOnce =
        RawOnce(rawText, Boxes(wordtest::Run("pdftotext -q -enc UTF-8 -raw -bbox '" + file + "' - 2>/dev/null")));
    contenttest::Document doc = contenttest::Open(file);
    host::TakePending();
    if (doc == nullptr) {
      std::cout << "skip " << file << " (does not open)\n";
      continue;
    }
    kestrel::WordFinderConfig* config = nullptr;
    if (contentOrder) {
      CSharp_new_WordFinderConfig();
      config = static_cast<kestrel::WordFinderConfig*>(host::TakeProxy().object);
      CSharp_WordFinderConfig_NoXYSort_set(config, 1);
    }
    wordtest::Finder finder = wordtest::MakeFinder(doc.get(), config);
    if (config != nullptr) CSharp_delete_WordFinderConfig(config);
    const int pages = CSharp_Document_NumPages_get(doc.get());
    double lcs = 0;
    double common = 0;
    std::size_t total = 0, ours = 0;
    std::string empty;
    std::size_t emptyHere = 0;
    for (int page = 0; page < pages; ++page) {
      auto mine = WithoutUnread(wordtest::Normal(wordtest::PageWords(finder.get(), page)), false, unread);
      host::TakePending();
      static const std::vector<std::u16string> none;
      const auto& plainPage = static_cast<std::size_t>(page) < plain.size() ? plain[page] : none;
      const auto& rawPage = static_cast<std::size_t>(page) < raw.size() ? raw[page] : none;
      auto a = WithoutUnread(wordtest::Normal(plainPage), true, unread);
      auto b = WithoutUnread(wordtest::Normal(rawPage), true, unread);
      auto c = OnceInPlace(b);
      const bool repeats = c.size() < b.size();
      auto d = MarksOnTheirLetters(b);
      const bool marks = d.size() < b.size();
      auto e = WithoutUnread(wordtest::Normal(static_cast<std::size_t>(page) < rawOnce.size() ? rawOnce[page] : none),
                             true, unread);
      const bool once = e.size() < b.size();
      // Ours as split against the two orders' words at once and against
      // each order on its own, the better counting: against both at once,
      // a part of ours that is a word of the raw order (a glyph table's
      // letters, a line-end part) is never joined into the word the
      // default order reads there; against one alone, a join that a word
      // of the other order made (dots a plot draws apart, which the
      // default order reads as one word) helps no more. Either way only
      // the splitting is forgiven.
      std::vector<std::u16string> mineA = mine, mineB = mine, mineC = mine, mineD = mine, mineE = mine, mineBoth = mine;
      if (resegment) {
        a = Resegment(a, mine);
        b = Resegment(b, mine);
        if (repeats) c = Resegment(c, mine);
        if (marks) d = Resegment(d, mine);
        if (once) e = Resegment(e, mine);
        std::vector<std::u16string> both = a;
        both.insert(both.end(), b.begin(), b.end());
        mineBoth = Resegment(mine, both);
        mineA = Resegment(mine, a);
        mineB = Resegment(mine, b);
        if (repeats) mineC = Resegment(mine, c);
        if (marks) mineD = Resegment(mine, d);
        if (once) mineE = Resegment(mine, e);
      }
      // The better of the two orders, as a share of the page's words.
      auto split = [&](const std::vector<std::u16string>& ours, const std::vector<std::u16string>& theirs) {
        auto one = [&](const std::vector<std::u16string>& x) {
          return static_cast<double>(resegment ? SplitLcs(x, theirs) : wordtest::Lcs(x, theirs));
        };
        return resegment ? std::max(one(ours), one(mineBoth)) : one(ours);
      };
      const double ra = a.empty() ? 1.0 : split(mineA, a) / static_cast<double>(a.size());
      double rb = b.empty() ? 0.0 : split(mineB, b) / static_cast<double>(b.size());
      if (repeats) rb = std::max(rb, split(mineC, c) / static_cast<double>(c.size()));
      if (marks) rb = std::max(rb, split(mineD, d) / static_cast<double>(d.size()));
      lcs += std::max(ra, rb) * static_cast<double>(a.size());
      // The words in any order, like the order, against the better of the
      // two: the default order puts a superscript on a line of its own and
      // joins some spaced letters that the raw order keeps apart, and the
      // parts split on a line can be joined only where they stand together.
      auto common2 = [&](const std::vector<std::u16string>& ours, const std::vector<std::u16string>& theirs) {
        return static_cast<double>(std::max(Common(ours, theirs), Common(mineBoth, theirs)));
      };
      const double wa = a.empty() ? 1.0 : common2(mineA, a) / static_cast<double>(a.size());
      double wb = b.empty() || defaultWords ? 0.0 : common2(mineB, b) / static_cast<double>(b.size());
      if (marks && !defaultWords) wb = std::max(wb, common2(mineD, d) / static_cast<double>(d.size()));
      bool onceBetter = false;
      if (once && !defaultWords && !e.empty()) {
        const double we = common2(mineE, e) / static_cast<double>(e.size());
        onceBetter = we > wb;
        wb = std::max(wb, we);
      }
      const double shared = std::max(wa, wb) * static_cast<double>(a.size());
      common += shared;
      if (pagesToo) {
        std::printf("page %d order %.4f words %.4f (ours %zu, pdftotext %zu; raw %zu, without its repeats %zu)\n",
                    page + 1, std::max(ra, rb), std::max(wa, wb), mineA.size(), a.size(), b.size(), once ? e.size() : b.size());
        std::string x, y, z;
        for (const auto& w : mineA) x += wordtest::Utf8(w) + " ";
        for (const auto& w : a) y += wordtest::Utf8(w) + " ";
        for (const auto& w : b) z += wordtest::Utf8(w) + " ";
        std::printf("  ours: %s\n  pdftotext: %s\n  pdftotext -raw: %s\n", x.c_str(), y.c_str(), z.c_str());
        // The words of the better order that ours lack, and ours that it lacks.
        std::vector<std::u16string> lacking, extra;
        const auto& better = wb > wa ? (onceBetter ? e : b) : a;
        Common(mine, better, &lacking);
        Common(better, mine, &extra);
        std::string l, e;
        for (const auto& w : lacking) l += wordtest::Utf8(w) + " ";
        for (const auto& w : extra) e += wordtest::Utf8(w) + " ";
        std::printf("  lacking: %s\n  extra: %s\n", l.c_str(), e.c_str());
      }
      total += a.size();
      ours += mine.size();
      if (shared == 0 && !a.empty()) {
        ++emptyHere;
        empty += " " + std::to_string(page + 1);
      }
    }
    finder.reset();
    doc.reset();
    if (total == 0) {
      std::cout << "none " << file << " (pdftotext reads no words; ours " << ours << ")\n";
      continue;
    }
    const double order = lcs / static_cast<double>(total);
    const double words = common / static_cast<double>(total);
    ++counted;
    orderSum += order;
    wordsSum += words;
    orderLow += order < 0.97 ? 1 : 0;
    wordsLow += words < 0.99 ? 1 : 0;
    char line[64];
    std::snprintf(line, sizeof line, "order %.4f words %.4f", order, words);
    std::cout << (order >= 0.97 && words >= 0.99 ? "pass " : "FAIL ") << file << " " << line << " (ours " << ours
              << ", pdftotext " << total << ")\n";
    if (emptyHere > 0) {
      std::cout << "empty " << file << " " << emptyHere << " pages with none of pdftotext's words (pages"
                << empty << ")\n";
      emptyPages += emptyHere;
      ++emptyFiles;
    }
  }
  if (counted > 0)
    std::printf("%zu files: mean order %.4f, mean words %.4f; order below 0.97 on %zu, words below 0.99 on %zu\n",
                counted, orderSum / counted, wordsSum / counted, orderLow, wordsLow);
  std::printf("%zu pages with none of pdftotext's words, in %zu files\n", emptyPages, emptyFiles);
  host::TakePending();
  CSharp_delete_Library(library);
  return 0;
}
