// On demand: optimizes each PDF named (or listed, one a line, in a file
// given with @) with the optimizer's defaults, and rewrites it with qpdf's
// library as `qpdf --object-streams=generate --compression-level=9
// --recompress-flate` does, in the same process. Reports each file's
// sizes and times, and at the end how many came out no larger than their
// input and no larger than qpdf's, and the median time against qpdf's.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "model/binding/Library.h"
#include "model/documents/Document.h"
#include "model/framework/Strings.h"
#include "model/output/PDFOptimizer.h"
#include "tests/support/FileArguments.h"
#include "tests/support/QpdfRewrite.h"

namespace {

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// qpdf's rewrite into out; its time, or a negative one when qpdf cannot.
double QpdfRewrite(const std::string& in, const std::string& out) {
  const auto start = std::chrono::steady_clock::now();
  try {
    testpdf::QpdfRewrite(in, out);
  } catch (const std::exception&) {
    return -1;
  }
  return Since(start);
}

double Optimize(const std::string& in, const std::string& out) {
  const auto start = std::chrono::steady_clock::now();
  try {
    kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(in));
    kestrel::CPDFOptimizer optimizer;
    optimizer.Optimize(document, kestrel::framework::UTF8ToUTF16(out), nullptr, nullptr);
    document.Close();
  } catch (const std::exception& e) {
    std::cout << "  (" << e.what() << ")";
    return -1;
  }
  return Since(start);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    testpdf::AddFileArgument(argv[i], files);
  }
  kestrel::CLibrary library;
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("kestrel-optimize-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  const std::string ours = dir + "/ours.pdf", theirs = dir + "/qpdf.pdf";
  int total = 0, notLarger = 0, notLargerThanQpdf = 0;
  std::vector<double> times;
  for (const std::string& file : files) {
    const double qpdfTime = QpdfRewrite(file, theirs);
    if (qpdfTime < 0) continue;  // a file qpdf cannot rewrite has nothing to compare with
    ++total;
    const double ourTime = Optimize(file, ours);
    const auto input = std::filesystem::file_size(file);
    const auto qpdfBytes = std::filesystem::file_size(theirs);
    const auto ourBytes = ourTime >= 0 ? std::filesystem::file_size(ours) : 0;
    const bool small = ourTime >= 0 && ourBytes <= input;
    const bool beats = ourTime >= 0 && ourBytes <= qpdfBytes;
    notLarger += small;
    notLargerThanQpdf += beats;
    if (ourTime >= 0) times.push_back(ourTime / qpdfTime);
    char line[256];
    std::snprintf(line, sizeof line, "  input %ju, ours %ju (%.3fx qpdf's %ju), time %.3fx qpdf's", input, ourBytes,
                  qpdfBytes > 0 ? static_cast<double>(ourBytes) / qpdfBytes : 0.0, qpdfBytes,
                  ourTime >= 0 ? ourTime / qpdfTime : 0.0);
    std::cout << (small && beats ? "pass " : "FAIL ") << file << line << std::endl;
  }
  std::sort(times.begin(), times.end());
  std::cout << total << " files; no larger than the input " << notLarger << ", no larger than qpdf's "
            << notLargerThanQpdf;
  if (!times.empty()) std::cout << "; median time " << times[times.size() / 2] << "x qpdf's";
  std::cout << std::endl;
  // KEEP=1 keeps the last file's two copies to look at.
  if (const char* keep = std::getenv("KEEP"); keep != nullptr && std::string(keep) == "1") {
    std::cout << "kept in " << dir << std::endl;
  } else {
    std::filesystem::remove_all(dir);
  }
  return notLarger == total && notLargerThanQpdf == total ? 0 : 1;
}
