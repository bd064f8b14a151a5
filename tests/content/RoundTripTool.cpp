// On demand: reads and writes back every page's content of each PDF named
// (or listed, one a line, in a file given with @), saves the copy and
// compares it with the original: drawn by pdftoppm, read by pdftotext and
// checked by qpdf. Reports each file and, at the end, how many passed and
// the median size of the rewritten content against the original.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/Buffer.hh>

#include "model/binding/Library.h"
#include "model/interop/LibraryExports.h"
#include "tests/content/ContentSupport.h"

using namespace contenttest;

namespace {

long long ContentBytes(const std::string& pdf) {
  // The page contents' stored bytes.
  try {
    QPDF q;
    q.processFile(pdf.c_str());
    long long total = 0;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(q).getAllPages()) {
      for (QPDFObjectHandle& stream : page.getPageContents()) total += stream.getRawStreamData()->getSize();
    }
    return total;
  } catch (const std::exception&) {
    return -1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (!arg.empty() && arg[0] == '@') {
      std::ifstream list(arg.substr(1));
      for (std::string line; std::getline(list, line);) {
        if (!line.empty()) files.push_back(line);
      }
    } else {
      files.push_back(arg);
    }
  }
  host::Install();
  CSharp_new_Library__SWIG_0();
  auto* library = static_cast<kestrel::CLibrary*>(host::TakeProxy().object);  // for the whole run
  const std::string dir = (std::filesystem::temp_directory_path() / "kestrel-roundtrip").string();
  std::filesystem::create_directories(dir);
  int passed = 0;
  std::vector<double> ratios;
  for (const std::string& file : files) {
    const std::string out = dir + "/out.pdf";
    std::string why;
    bool ok = RoundTrip(file, out, 1 << 30);
    for (const host::Pending& p : host::TakePending()) why += p.message + "; ";
    if (ok && !QpdfCheck(out)) ok = false, why += "qpdf --check fails; ";
    if (ok) {
      const int pages = 3;  // the first three are drawn
      for (int page = 0; page < pages && ok; ++page) {
        auto before = Draw(file, page, dir + "/a");
        auto after = Draw(out, page, dir + "/b");
        if (!before) break;  // fewer pages
        if (!after || DifferingPixels(*before, *after) > kMaxDifferingPixels) {
          ok = false;
          why += "page " + std::to_string(page + 1) + " draws differently (" +
                 std::to_string(after ? DifferingPixels(*before, *after) : -1) + " pixels); ";
        }
      }
      if (ok && Text(file, 0, 2, dir + "/a.txt") != Text(out, 0, 2, dir + "/b.txt")) ok = false, why += "text differs; ";
    }
    if (ok) {
      ++passed;
      const long long a = ContentBytes(file), b = ContentBytes(out);
      if (a > 0 && b > 0) ratios.push_back(static_cast<double>(b) / a);
    }
    std::cout << (ok ? "pass " : "FAIL ") << file << (why.empty() ? "" : "  " + why) << std::endl;
  }
  std::sort(ratios.begin(), ratios.end());
  std::cout << passed << " of " << files.size() << " passed";
  if (!ratios.empty()) std::cout << "; median rewritten content size " << ratios[ratios.size() / 2] << "x";
  std::cout << std::endl;
  host::ReleaseProxies();
  CSharp_delete_Library(library);
  return passed == static_cast<int>(files.size()) ? 0 : 1;
}
