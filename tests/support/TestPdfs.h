// Small PDF files made with qpdf for the tests that open and save
// documents.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace testpdf {

// A file name stem of this process's own in the temporary folder, new at
// each call: drawings of a file go there, never beside it (a real file is
// the system's, and other test runs draw it too).
inline std::string ScratchStem() {
  static std::atomic<unsigned> next{0};
  return (std::filesystem::temp_directory_path() /
          ("kestrel-scratch-" + std::to_string(getpid()) + "-" + std::to_string(next++)))
      .string();
}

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

// A file written by hand: the objects given (numbered from 1, the first the
// catalog) after header, a true cross-reference table, and a trailer of
// /Root and trailerEntries, where "{size}" stands for the table's size.
inline std::string Assemble(const std::vector<std::string>& objects, const std::string& trailerEntries = " /Size {size}",
                            const std::string& header = "%PDF-1.4") {
  std::string out = header + "\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t table = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    out += entry;
  }
  std::string entries = trailerEntries;
  if (const std::size_t at = entries.find("{size}"); at != std::string::npos) {
    entries.replace(at, 6, std::to_string(objects.size() + 1));
  }
  out += "trailer\n<< /Root 1 0 R" + entries + " >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
  return out;
}

// A file of one page of width x height points that draws one image
// XObject (its dictionary's entries and its stream's data as given) through
// the content given.
inline std::string ImagePage(const std::string& entries, const std::string& data, const std::string& content,
                             int width, int height) {
  const std::string image = "<< /Type /XObject /Subtype /Image " + entries + " /Length " +
                            std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  return Assemble({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " +
                       std::to_string(height) + "] /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R >> >> >>",
                   "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                   image},
                  " /Size {size} /Root 1 0 R");
}

}  // namespace testpdf
