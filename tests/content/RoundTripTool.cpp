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
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <sstream>

#include "model/binding/Library.h"
#include "model/interop/LibraryExports.h"
#include "tests/content/ContentSupport.h"
#include "tests/support/FileArguments.h"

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

// A PDF's pages drawn by pdftoppm into files stem-N.pgm: their paths, in
// page order.
std::vector<std::string> DrawAll(const std::string& pdf, const std::string& stem) {
  std::vector<std::string> pages;
  if (Run("pdftoppm -r 72 -gray '" + pdf + "' '" + stem + "'") != 0) return pages;
  const std::filesystem::path folder = std::filesystem::path(stem).parent_path();
  const std::string prefix = std::filesystem::path(stem).filename().string() + "-";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && entry.path().extension() == ".pgm") pages.push_back(entry.path().string());
  }
  // pdftoppm pads the numbers to one width, so that names sort in page order.
  std::sort(pages.begin(), pages.end());
  return pages;
}

std::optional<Gray> ReadGray(const std::string& file) {
  const std::string data = Slurp(file);
  std::istringstream header(data);
  std::string magic;
  int max = 0;
  Gray gray;
  header >> magic >> gray.width >> gray.height >> max;
  if (magic != "P5" || max != 255) return std::nullopt;
  gray.pixels = data.substr(static_cast<std::size_t>(header.tellg()) + 1);
  if (gray.pixels.size() != static_cast<std::size_t>(gray.width) * gray.height) return std::nullopt;
  return gray;
}

void RemoveDrawn(const std::vector<std::string>& files) {
  for (const std::string& file : files) std::filesystem::remove(file);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    testpdf::AddFileArgument(argv[i], files);
  }
  host::Install();
  CSharp_new_Library__SWIG_0();
  auto* library = static_cast<kestrel::CLibrary*>(host::TakeProxy().object);  // for the whole run
  // A folder of its own, so that several runs can share the machine.
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("kestrel-roundtrip-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  int passed = 0, sameText = 0, sameDrawing = 0, checked = 0;
  std::vector<double> ratios;
  for (const std::string& file : files) {
    const std::string out = dir + "/out.pdf";
    std::string why;
    const bool written = RoundTrip(file, out, 1 << 30);
    for (const host::Pending& p : host::TakePending()) why += p.message + "; ";
    bool text = false, drawing = false, qpdf = false;
    if (written) {
      qpdf = QpdfCheck(out);
      if (!qpdf) why += "qpdf --check fails; ";
      text = Text(file, 0, 1 << 20, dir + "/a.txt") == Text(out, 0, 1 << 20, dir + "/b.txt");
      if (!text) why += "text differs; ";
      const std::vector<std::string> before = DrawAll(file, dir + "/a"), after = DrawAll(out, dir + "/b");
      drawing = !before.empty() && before.size() == after.size();
      if (!drawing) why += "pages drawn: " + std::to_string(before.size()) + " and " + std::to_string(after.size()) + "; ";
      for (std::size_t page = 0; drawing && page < before.size(); ++page) {
        const std::optional<Gray> x = ReadGray(before[page]), y = ReadGray(after[page]);
        const int differing = x && y ? DifferingPixels(*x, *y) : -1;
        if (differing < 0 || differing > kMaxDifferingPixels) {
          drawing = false;
          why += "page " + std::to_string(page + 1) + " draws differently (" + std::to_string(differing) + " pixels); ";
        }
      }
      RemoveDrawn(before);
      RemoveDrawn(after);
    }
    sameText += text;
    sameDrawing += drawing;
    checked += qpdf;
    const bool ok = written && text && drawing && qpdf;
    std::string size;
    if (ok) {
      ++passed;
      const long long a = ContentBytes(file), b = ContentBytes(out);
      if (a > 0 && b > 0) {
        ratios.push_back(static_cast<double>(b) / a);
        size = "  content " + std::to_string(ratios.back()) + "x";
      }
    }
    std::cout << (ok ? "pass " : "FAIL ") << file << (why.empty() ? "" : "  " + why) << size << std::endl;
  }
  std::sort(ratios.begin(), ratios.end());
  std::cout << passed << " of " << files.size() << " passed; same text " << sameText << ", drawn alike " << sameDrawing
            << ", qpdf --check clean " << checked;
  if (!ratios.empty()) std::cout << "; median rewritten content size " << ratios[ratios.size() / 2] << "x";
  std::cout << std::endl;
  host::ReleaseProxies();
  CSharp_delete_Library(library);
  // KEEP=1 keeps the last copy and its texts to look at.
  if (const char* keep = std::getenv("KEEP"); keep != nullptr && std::string(keep) == "1") {
    std::cout << "kept in " << dir << std::endl;
  } else {
    std::filesystem::remove_all(dir);
  }
  return passed == static_cast<int>(files.size()) ? 0 : 1;
}
