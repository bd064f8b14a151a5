// What the font tests and the benchmark share: the font dictionaries of a
// page as the engine holds them, fonts made over them, and a page's text
// decoded through the engine's font layer.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/binding/EngineCalls.h"
#include "model/documents/Document.h"
#include "model/documents/Page.h"
#include "model/fonts/Font.h"
#include "model/framework/Strings.h"
#include "model/objects/PDFDict.h"

namespace fonttest {

// The engine's dictionary of a font resource of a page (0-based), or the
// null object.
inline kestrel::CosObj FontDict(kestrel::CDocument* doc, int page, const std::string& name) {
  using namespace kestrel::binding;
  const std::unique_ptr<kestrel::CPDFDict> pageDict(doc->GetPage(page).GetPDFDict());
  kestrel::CosObj resources = Cos::DictGetByText(pageDict->GetCosObj(), "Resources");
  return Cos::DictGetByText(Cos::DictGetByText(resources, "Font"), name.c_str());
}

inline kestrel::CFont* DocumentFont(kestrel::CDocument* doc, const std::string& name, int page = 0) {
  return new kestrel::CFont(*doc, kestrel::binding::PDModel::FontFromCosObj(FontDict(doc, page, name)));
}

// A content font the caller releases.
inline kestrel::PDEFont ContentFont(kestrel::CDocument* doc, const std::string& name, int page = 0) {
  const kestrel::CosObj dict = FontDict(doc, page, name);
  return kestrel::binding::PDFEditWrite::FontFromCosObj(&dict);
}

inline std::vector<kestrel::PDEGlyphInfo> Decode(kestrel::PDEFont font, const std::string& bytes) {
  const int n = kestrel::binding::PDFEditRead::FontDecodeText(font, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::vector<kestrel::PDEGlyphInfo> glyphs(static_cast<std::size_t>(n));
  kestrel::binding::PDFEditRead::FontDecodeText(font, bytes.data(), static_cast<int>(bytes.size()), glyphs.data(), n);
  return glyphs;
}

inline std::u16string UnicodeOf(const std::vector<kestrel::PDEGlyphInfo>& glyphs) {
  std::u16string text;
  for (const auto& g : glyphs) text.append(g.unicode, static_cast<std::size_t>(g.unicodeLength));
  return text;
}

// The text every page shows, in content order, decoded through the
// engine's content fonts of the document the library opened; the content
// is read with qpdf from the same file. Fonts are made once per document.
class PageTexts {
 public:
  PageTexts(kestrel::CDocument* doc, const std::string& path) : doc_(doc) { pdf_.processFile(path.c_str()); }
  ~PageTexts() {
    for (const auto& [key, font] : fonts_) kestrel::binding::PDFEditRead::ReleaseObject(font);
  }
  PageTexts(const PageTexts&) = delete;
  PageTexts& operator=(const PageTexts&) = delete;

  std::u16string Text(int page) {
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf_).getAllPages();
    Collector collector(*this, page);
    pages.at(static_cast<std::size_t>(page)).parseContents(&collector);
    return collector.text;
  }
  int Pages() { return static_cast<int>(QPDFPageDocumentHelper(pdf_).getAllPages().size()); }

 private:
  kestrel::PDEFont FontOf(int page, const std::string& name) {
    const auto key = std::make_pair(page, name);
    auto found = fonts_.find(key);
    if (found != fonts_.end()) return found->second;
    kestrel::PDEFont font = nullptr;
    const kestrel::CosObj dict = FontDict(doc_, page, name);
    if (kestrel::binding::Cos::ObjGetType(dict) == kestrel::kCosDict) font = kestrel::binding::PDFEditWrite::FontFromCosObj(&dict);
    fonts_.emplace(key, font);
    return font;
  }

  class Collector : public QPDFObjectHandle::ParserCallbacks {
   public:
    Collector(PageTexts& texts, int page) : texts_(texts), page_(page) {}
    void handleObject(QPDFObjectHandle object) override {
      if (!object.isOperator()) {
        operands_.push_back(object);
        return;
      }
      const std::string op = object.getOperatorValue();
      if (op == "Tf" && operands_.size() >= 2 && operands_[0].isName()) {
        font_ = texts_.FontOf(page_, operands_[0].getName().substr(1));
      } else if ((op == "Tj" || op == "'") && !operands_.empty()) {
        Show(operands_.back());
      } else if (op == "\"" && operands_.size() >= 3) {
        Show(operands_[2]);
      } else if (op == "TJ" && !operands_.empty() && operands_.back().isArray()) {
        for (const auto& item : operands_.back().getArrayAsVector()) Show(item);
      }
      operands_.clear();
    }
    void handleEOF() override {}
    std::u16string text;

   private:
    void Show(QPDFObjectHandle string) {
      if (!string.isString() || font_ == nullptr) return;
      text += UnicodeOf(Decode(font_, string.getStringValue()));
    }
    PageTexts& texts_;
    int page_;
    kestrel::PDEFont font_ = nullptr;
    std::vector<QPDFObjectHandle> operands_;
  };

  kestrel::CDocument* doc_;
  QPDF pdf_;
  std::map<std::pair<int, std::string>, kestrel::PDEFont> fonts_;
};

// The output of a command, or "" when it fails.
inline std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// Text without its white space (and form feeds).
inline std::u16string Squeezed(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text) {
    if (c != u' ' && c != u'\n' && c != u'\r' && c != u'\t' && c != u'\f') out += c;
  }
  return out;
}

}  // namespace fonttest
