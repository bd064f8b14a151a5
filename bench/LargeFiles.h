// What the document benchmarks share: a large made file whose pages each
// hold a font of their own in their resources, and the peak memory of a
// fresh process that runs only the measured work.
#pragma once

#include <unistd.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

// pages pages, each with a content stream, a font dictionary of its own in
// its resources and links link annotations; with object streams when asked.
inline void WriteFontedFile(const std::string& name, int pages, int links, bool objectStreams) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFPageDocumentHelper helper(pdf);
  for (int i = 0; i < pages; ++i) {
    QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    QPDFObjectHandle page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << >> >> >>"));
    page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "BT /F1 12 Tf 72 720 Td (Page " +
                                                                       std::to_string(i + 1) + ") Tj ET\n"));
    if (links > 0) {
      QPDFObjectHandle annots = QPDFObjectHandle::newArray();
      for (int j = 0; j < links; ++j) {
        const std::string y = std::to_string(20 + 30 * j);
        annots.appendItem(pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Annot /Subtype /Link /Rect [72 " + y + " 300 " + y +
            "] /Border [0 0 0] /A << /S /URI /URI (https://example.com/page/" + std::to_string(i) + "/" +
            std::to_string(j) + ") >> >>")));
      }
      page.replaceKey("/Annots", annots);
    }
    helper.addPage(page, false);
  }
  QPDFWriter writer(pdf, name.c_str());
  writer.setStaticID(true);
  if (objectStreams) writer.setObjectStreamMode(qpdf_o_generate);
  writer.write();
}

// This process's high-water resident size in kB.
inline long HighWaterKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Runs this program again as `self --child work file` and reads the
// numbers it prints on one line: a fresh process of its own, so that its
// high-water mark is of that work alone (a fork's would hold the parent's).
inline std::vector<double> RunChild(const std::string& work, const std::string& file) {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  self[n] = '\0';
  const std::string command = "'" + std::string(self) + "' --child " + work + " '" + file + "'";
  std::FILE* child = ::popen(command.c_str(), "r");
  if (child == nullptr) return {};
  std::string line;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, child) != nullptr) line += buffer;
  if (::pclose(child) != 0) return {};
  std::istringstream in(line);
  std::vector<double> numbers;
  for (double x; in >> x;) numbers.push_back(x);
  return numbers;
}

}  // namespace bench
