// What the word tests and the benchmark share: pages made with qpdf from
// content and fonts, the words of a page through the exports, and
// pdftotext's words of the same page.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/framework/Strings.h"
#include "model/words/WordExports.h"
#include "tests/host/Host.h"

namespace wordtest {

// A document of pages, each a content stream over the same fonts.
struct Made {
  std::vector<std::pair<std::string, std::string>> fonts;  // resource name, dictionary
  std::vector<std::string> pages;
  std::string extraResources;  // more of the resource dictionary, as PDF syntax
  std::string mediaBox = "[0 0 612 792]";
  int rotate = 0;

  void Write(const std::string& path) const {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle fontDict = QPDFObjectHandle::newDictionary();
    for (const auto& [name, dict] : fonts) fontDict.replaceKey("/" + name, pdf.makeIndirectObject(QPDFObjectHandle::parse(dict)));
    QPDFObjectHandle resources = QPDFObjectHandle::parse("<< " + extraResources + " >>");
    resources.replaceKey("/Font", fontDict);
    QPDFPageDocumentHelper helper(pdf);
    for (const std::string& content : pages) {
      QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
          "<< /Type /Page /MediaBox " + mediaBox + " /Rotate " + std::to_string(rotate) + " >>"));
      page.replaceKey("/Resources", resources);
      page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
      helper.addPage(page, false);
    }
    QPDFWriter writer(pdf, path.c_str());
    writer.setStaticID(true);
    writer.write();
  }
};

inline std::string Standard(const std::string& base) {
  return "<< /Type /Font /Subtype /Type1 /BaseFont /" + base + " /Encoding /WinAnsiEncoding >>";
}

struct DeleteFinder {
  void operator()(kestrel::CWordFinder* finder) const { CSharp_delete_WordFinder(finder); }
};
using Finder = std::unique_ptr<kestrel::CWordFinder, DeleteFinder>;

inline Finder MakeFinder(kestrel::CDocument* doc, kestrel::WordFinderConfig* config = nullptr, int version = 0) {
  CSharp_new_WordFinder(doc, version, config);
  if (host::Proxies().empty()) return nullptr;
  return Finder(static_cast<kestrel::CWordFinder*>(host::TakeProxy().object));
}

struct DeleteWords {
  void operator()(WordVectorNative* words) const { CSharp_delete_WordVector(words); }
};
using Words = std::unique_ptr<WordVectorNative, DeleteWords>;

inline std::u16string TextOf(kestrel::CWord* word) { return host::TakeBstr(CSharp_Word_Text_get(word)).value_or(u"<null>"); }

inline std::string Utf8(const std::u16string& text) { return kestrel::framework::UTF16ToUTF8(text); }

// The texts of a page's words, through the exports.
inline std::vector<std::u16string> PageWords(kestrel::CWordFinder* finder, int page) {
  std::vector<std::u16string> out;
  Words words(CSharp_WordFinder_GetWordList(finder, page));
  if (words == nullptr) return out;
  const int n = CSharp_WordVector_size(words.get());
  for (int i = 0; i < n; ++i) {
    kestrel::CWord* word = CSharp_WordVector_getitem(words.get(), i);
    out.push_back(TextOf(word));
    CSharp_delete_Word(word);
  }
  return out;
}

inline std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// A word of pdftotext's output without its embedding controls, which
// mark right-to-left runs. It closes a run without the space after it
// ("...\u202Cnow"): the word goes on past the run's end only as another
// word.
inline void AddPdftotextWord(const std::u16string& word, std::vector<std::u16string>& out) {
  auto control = [](char16_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); };
  std::u16string text;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char16_t c = word[i];
    if (!control(c)) {
      text += c;
    } else if (c == 0x202C && i + 1 < word.size() && !control(word[i + 1]) && !text.empty()) {
      out.push_back(text);
      text.clear();
    }
  }
  if (!text.empty()) out.push_back(text);
}

// pdftotext's words of a page (0-based), split at white space.
inline std::vector<std::u16string> PdftotextWords(const std::string& path, int page, const std::string& options = "") {
  const std::string n = std::to_string(page + 1);
  std::istringstream in(Run("pdftotext -q -enc UTF-8 " + options + " -f " + n + " -l " + n + " '" + path + "' -"));
  std::vector<std::u16string> out;
  std::string word;
  while (in >> word) {
    AddPdftotextWord(kestrel::framework::UTF8ToUTF16(word), out);
  }
  return out;
}

// NFKC, as both sides may write ligatures and compatibility forms apart.
inline std::u16string Nfkc(const std::u16string& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status)) return text;
  icu::UnicodeString source(reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()));
  icu::UnicodeString normal = nfkc->normalize(source, status);
  if (U_FAILURE(status)) return text;
  return std::u16string(reinterpret_cast<const char16_t*>(normal.getBuffer()), static_cast<std::size_t>(normal.length()));
}

// Words split again at white space after NFKC (a compatibility form may
// hold a blank).
inline std::vector<std::u16string> Normal(const std::vector<std::u16string>& words) {
  std::vector<std::u16string> out;
  for (const std::u16string& w : words) {
    std::u16string part;
    for (char16_t c : Nfkc(w)) {
      if (c == u' ') {
        if (!part.empty()) out.push_back(part);
        part.clear();
      } else {
        part += c;
      }
    }
    if (!part.empty()) out.push_back(part);
  }
  return out;
}

// The length of the longest common subsequence of two lists.
template <class T>
std::size_t Lcs(const std::vector<T>& a, const std::vector<T>& b) {
  std::vector<std::size_t> row(b.size() + 1, 0), next(b.size() + 1, 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < b.size(); ++j)
      next[j + 1] = a[i] == b[j] ? row[j] + 1 : std::max(row[j + 1], next[j]);
    std::swap(row, next);
  }
  return row[b.size()];
}

}  // namespace wordtest
