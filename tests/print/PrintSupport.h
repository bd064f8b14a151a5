// What the print tests share: a document of three pages, gs's view of the
// PostScript written, and the delegates of the callback objects.
#pragma once

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/render/RenderSupport.h"

namespace printtest {

using rendertest::Image;

// Three letter pages, each with its own shapes and a line of text.
inline std::string ThreePages(testpdf::TempDir& dir, const std::string& name) {
  const std::vector<std::string> contents = {
      "1 0 0 rg 72 500 200 200 re f BT /F1 36 Tf 72 300 Td (First page) Tj ET",
      "0 0 1 rg 300 100 250 150 re f 0 g 10 w 72 72 m 540 720 l S BT /F1 30 Tf 100 600 Td (Second) Tj ET",
      "0 0.6 0 rg 150 150 m 450 150 l 300 450 l h f BT /F1 48 Tf 200 650 Td (Third) Tj ET"};
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  for (std::size_t i = 0; i < contents.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count 3 >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (std::size_t i = 0; i < contents.size(); ++i) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(contents[i].size()) + " >>\nstream\n" + contents[i] +
                      "\nendstream");
  }
  const std::string path = dir.File(name);
  std::ofstream(path, std::ios::binary) << testpdf::Assemble(objects);
  return path;
}

// gs's drawing of one page of a PostScript file at dpi.
inline Image Ghostscript(const std::string& ps, int page, int dpi) {
  const std::string out = ps + ".gs.ppm";
  contenttest::Run("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=ppmraw -dTextAlphaBits=4 -dGraphicsAlphaBits=4 -r" + std::to_string(dpi) + " -dFirstPage=" +
                   std::to_string(page) + " -dLastPage=" + std::to_string(page) + " -sOutputFile='" + out + "' '" +
                   ps + "'");
  // gs writes a comment into the header: read past it.
  Image image;
  std::ifstream in(out, std::ios::binary);
  std::string magic;
  in >> magic;
  int values[3] = {};
  for (int& value : values) {
    while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
    in >> value;
  }
  in.get();
  if (in && magic == "P6") {
    image.width = values[0];
    image.height = values[1];
    image.channels = 3;
    image.data.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    in.read(reinterpret_cast<char*>(image.data.data()), static_cast<std::streamsize>(image.data.size()));
  }
  std::remove(out.c_str());
  return image;
}

// The top-left width by height of an image (rasterisers round a page's
// fractional size apart by a pixel).
inline Image Cropped(const Image& in, int width, int height) {
  Image out;
  out.width = std::min(width, in.width);
  out.height = std::min(height, in.height);
  out.channels = in.channels;
  for (int y = 0; y < out.height; ++y) {
    const auto row = in.data.begin() + static_cast<std::ptrdiff_t>(y) * in.width * in.channels;
    out.data.insert(out.data.end(), row, row + static_cast<std::ptrdiff_t>(out.width) * in.channels);
  }
  return out;
}

// How many pages gs finds in a PostScript file.
inline int GhostscriptPages(const std::string& ps) {
  const std::string out = ps + ".count";
  const std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bbox '" + ps + "' >/dev/null 2>'" + out + "'";
  if (std::system(command.c_str()) != 0) return -1;
  std::ifstream in(out);
  std::string line;
  int pages = 0;
  while (std::getline(in, line)) pages += line.rfind("%%BoundingBox", 0) == 0 ? 1 : 0;
  std::remove(out.c_str());
  return pages;
}



struct Report {
  int first, second;
  float fraction;
  std::u16string text;
  int stage;
};
inline std::vector<Report> g_reports;
inline bool g_throw = false;
inline void OnProgress(int first, int second, float fraction, win::BSTR text, int stage) {
  g_reports.push_back({first, second, fraction, text != nullptr ? std::u16string(text) : u"?", stage});
  if (g_throw) throw std::runtime_error("from the progress delegate");
}
inline int g_cancelAfter = 0;
inline int g_cancelCalls = 0;
inline std::uint32_t OnCancel() { return ++g_cancelCalls > g_cancelAfter ? 1 : 0; }


}  // namespace printtest
