// What the content tests share: documents and pages opened through the
// exports as .NET opens them, a page's content read and written back, and
// independent programs that draw and read the files (pdftoppm, pdftotext,
// qpdf) as oracles.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "model/color/Pattern.h"
#include "model/content/ContainerExports.h"
#include "model/content/ContentExports.h"
#include "model/content/FormExports.h"
#include "model/content/PathExports.h"
#include "model/content/PostScriptExports.h"
#include "model/content/TextExports.h"
#include "model/documents/DocumentExports.h"
#include "model/documents/PageExports.h"
#include "model/framework/Strings.h"
#include "model/images/ImageExports.h"
#include "model/interop/Handover.h"
#include "tests/host/Host.h"

namespace contenttest {

using kestrel::CContent;
using kestrel::CDocument;
using kestrel::CElement;
using kestrel::CPage;
using kestrel::interop::FactoryClass;

// A proxy the caller owns and deletes.
template <class T>
std::unique_ptr<T> Take(FactoryClass cls) {
  if (host::Proxies().empty()) return nullptr;
  const host::Proxy proxy = host::TakeProxy();
  if (proxy.cls != cls) return nullptr;
  return std::unique_ptr<T>(static_cast<T*>(proxy.object));
}

// A document .NET holds: deleted through its export, as its proxy would.
struct DeleteDocument {
  void operator()(CDocument* doc) const { CSharp_delete_Document(doc); }
};
using Document = std::unique_ptr<CDocument, DeleteDocument>;

inline Document Open(const std::string& path) {
  const host::Bstr bstr(kestrel::framework::UTF8ToUTF16(path));
  CSharp_new_Document__SWIG_1(bstr);
  if (host::Proxies().empty()) return nullptr;
  return Document(static_cast<CDocument*>(host::TakeProxy().object));
}

inline std::unique_ptr<CPage> Page(CDocument* doc, int index) {
  CSharp_Document_GetPage(doc, index);
  return Take<CPage>(FactoryClass::Page);
}

inline std::unique_ptr<CContent> ContentOf(CPage* page) {
  CSharp_Page_Content_get(page);
  return Take<CContent>(FactoryClass::Content);
}

// An element handed to .NET as any class of the element family.
inline std::unique_ptr<CElement> TakeElement() {
  if (host::Proxies().empty()) return nullptr;
  const FactoryClass cls = host::Proxies().front().cls;
  if (cls == FactoryClass::Path) {
    return std::unique_ptr<CElement>(static_cast<kestrel::CPath*>(host::TakeProxy().object));
  }
  if (cls == FactoryClass::Form) {
    return std::unique_ptr<CElement>(static_cast<kestrel::CForm*>(host::TakeProxy().object));
  }
  if (cls == FactoryClass::Text) {
    return std::unique_ptr<CElement>(static_cast<kestrel::CText*>(host::TakeProxy().object));
  }
  if (cls == FactoryClass::TextRun) {
    return std::unique_ptr<CElement>(static_cast<kestrel::CTextRun*>(host::TakeProxy().object));
  }
  if (cls == FactoryClass::Shading) {
    return std::unique_ptr<CElement>(static_cast<kestrel::CShading*>(host::TakeProxy().object));
  }
  if (cls == FactoryClass::Container) {
    return std::unique_ptr<CElement>(static_cast<kestrel::CContainer*>(host::TakeProxy().object));
  }
  if (cls == FactoryClass::Group) {
    return std::unique_ptr<CElement>(static_cast<kestrel::CGroup*>(host::TakeProxy().object));
  }
  if (cls == FactoryClass::PostScript) {
    return std::unique_ptr<CElement>(static_cast<kestrel::CPostScript*>(host::TakeProxy().object));
  }
  if (cls == FactoryClass::Image) {
    return std::unique_ptr<CElement>(static_cast<kestrel::CImage*>(host::TakeProxy().object));
  }
  return Take<CElement>(FactoryClass::Element);
}

inline std::unique_ptr<CElement> ElementAt(CContent* content, int index) {
  CSharp_Content_GetElement(content, index);
  return TakeElement();
}

inline void Save(CDocument* doc, int flags, const std::string& path) {
  const host::Bstr bstr(kestrel::framework::UTF8ToUTF16(path));
  CSharp_Document_Save__SWIG_0(doc, flags, bstr);
}

// Reads every page's content and writes it back, then saves in full to
// out. The pending exceptions tell what failed.
inline bool RoundTrip(const std::string& in, const std::string& out, int maxPages = 1 << 30) {
  Document owned = Open(in);
  if (owned == nullptr) return false;
  CDocument* doc = owned.get();
  const int pages = std::min(CSharp_Document_NumPages_get(doc), maxPages);
  bool ok = true;
  for (int i = 0; i < pages && ok; ++i) {
    std::unique_ptr<CPage> page = Page(doc, i);
    std::unique_ptr<CContent> content = page ? ContentOf(page.get()) : nullptr;
    if (content == nullptr) {
      ok = false;
      break;
    }
    CSharp_Page_UpdateContent(page.get());
    ok = host::Proxies().empty() && host::NoPending();
  }
  if (ok) Save(doc, 1, out);
  return ok && host::NoPending();
}

inline int Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

inline std::string Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A page drawn in gray at 72 dpi: its size and pixels.
struct Gray {
  int width = 0;
  int height = 0;
  std::string pixels;
};

inline std::optional<Gray> Draw(const std::string& pdf, int page, const std::string& stem) {
  const std::string n = std::to_string(page + 1);
  if (Run("pdftoppm -r 72 -gray -singlefile -f " + n + " -l " + n + " '" + pdf + "' '" + stem + "'") != 0) {
    return std::nullopt;
  }
  const std::string data = Slurp(stem + ".pgm");
  std::istringstream header(data);
  std::string magic;
  int max = 0;
  Gray gray;
  header >> magic >> gray.width >> gray.height >> max;
  if (magic != "P5" || max != 255) return std::nullopt;
  const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
  gray.pixels = data.substr(start);
  if (gray.pixels.size() != static_cast<std::size_t>(gray.width) * gray.height) return std::nullopt;
  return gray;
}

// Pages draw alike when no more than kMaxDifferingPixels pixels differ by
// more than kPixelTolerance levels of gray: anti-aliasing of an edge may
// move a little when a matrix is rewritten in other terms, while a line
// moved by one pixel changes a whole row of them (see the comparator's own
// test).
inline constexpr int kPixelTolerance = 80;
inline constexpr int kMaxDifferingPixels = 6;

inline int DifferingPixels(const Gray& x, const Gray& y) {
  if (x.width != y.width || x.height != y.height) return 1 << 30;
  int count = 0;
  for (std::size_t i = 0; i < x.pixels.size(); ++i) {
    const int d = static_cast<unsigned char>(x.pixels[i]) - static_cast<unsigned char>(y.pixels[i]);
    if (d > kPixelTolerance || d < -kPixelTolerance) ++count;
  }
  return count;
}

inline std::string Text(const std::string& pdf, int firstPage, int lastPage, const std::string& out) {
  Run("pdftotext -f " + std::to_string(firstPage + 1) + " -l " + std::to_string(lastPage + 1) + " '" + pdf + "' '" +
      out + "'");
  return Slurp(out);
}

inline bool QpdfCheck(const std::string& pdf) { return Run("qpdf --check '" + pdf + "'") == 0; }

}  // namespace contenttest
