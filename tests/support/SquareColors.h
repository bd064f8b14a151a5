// The colors of a row of equal squares a test page draws across its width,
// as pdftoppm renders them: an independent reader's view of the colors a
// file holds.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TestPdfs.h"

namespace testrender {

struct Pixel {
  int r, g, b;
};

// The centre of each of the page's `squares` squares; empty when the file
// cannot be drawn.
inline std::vector<Pixel> Render(const std::string& pdf, int squares) {
  const std::string stem = testpdf::ScratchStem(), out = stem + ".ppm";
  const std::string command = "pdftoppm -r 36 -singlefile " + pdf + " " + stem + " -f 1 -l 1 >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(out, std::ios::binary);
  std::vector<Pixel> pixels;
  if (status != 0 || !in) return pixels;
  std::string magic;
  int width = 0, height = 0, max = 0;
  in >> magic >> width >> height >> max;
  in.get();
  std::vector<unsigned char> data(static_cast<std::size_t>(width) * height * 3);
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  std::filesystem::remove(out);
  for (int i = 0; i < squares; ++i) {
    const int x = (50 + 100 * i) * width / (100 * squares), y = height / 2;
    const unsigned char* p = &data[(static_cast<std::size_t>(y) * width + x) * 3];
    pixels.push_back({p[0], p[1], p[2]});
  }
  return pixels;
}

}  // namespace testrender
