// Small PDF files made with qpdf for the tests that open and save
// documents.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace testpdf {

// A folder of its own under the system's temporary folder, removed with
// the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

enum class Security { kNone, kRC4_40, kRC4_128, kAES_128, kAES_256 };

struct Layout {
  static Layout Pages(int n) {
    Layout layout;
    layout.pages = n;
    return layout;
  }
  int pages = 1;
  Security security = Security::kNone;
  std::string user;
  std::string owner;
  bool allowPrint = true;
  bool allowModify = true;
  bool allowExtract = true;
  // Each page gets a small content stream of its own.
  bool content = false;
};

// A document of `pages` empty letter-size pages, each with a /Kestrel
// integer of its number.
inline void Write(const std::string& file, const Layout& layout = {}) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFPageDocumentHelper pages(pdf);
  for (int i = 0; i < layout.pages; ++i) {
    auto page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 612 792] /Kestrel " + std::to_string(i + 1) + " >>"));
    if (layout.content) {
      page.replaceKey("/Contents", QPDFObjectHandle::newStream(
                                       &pdf, "BT /F1 12 Tf 72 720 Td (Page " + std::to_string(i + 1) + ") Tj ET\n"));
    }
    pages.addPage(page, false);
  }
  QPDFWriter writer(pdf, file.c_str());
  writer.setStaticID(true);
  const char* u = layout.user.c_str();
  const char* o = layout.owner.c_str();
  switch (layout.security) {
    case Security::kNone:
      break;
    case Security::kRC4_40:
      writer.setR2EncryptionParametersInsecure(u, o, layout.allowPrint, layout.allowModify, layout.allowExtract, true);
      break;
    case Security::kRC4_128:
      writer.setR3EncryptionParametersInsecure(u, o, true, layout.allowExtract, true, true, true, layout.allowModify,
                                               layout.allowPrint ? qpdf_r3p_full : qpdf_r3p_none);
      break;
    case Security::kAES_128:
      writer.setR4EncryptionParametersInsecure(u, o, true, layout.allowExtract, true, true, true, layout.allowModify,
                                               layout.allowPrint ? qpdf_r3p_full : qpdf_r3p_none, true, true);
      break;
    case Security::kAES_256:
      writer.setR6EncryptionParameters(u, o, true, layout.allowExtract, true, true, true, layout.allowModify,
                                       layout.allowPrint ? qpdf_r3p_full : qpdf_r3p_none, true);
      break;
  }
  writer.write();
}

inline std::string Read(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void Store(const std::string& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace testpdf
