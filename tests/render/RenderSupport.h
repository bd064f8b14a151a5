// What the drawing tests share: pages made by hand, drawings through the
// exports as .NET makes them, pdftoppm's and mutool's drawings of the same
// files, and the one tolerance they are compared with.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "model/color/ColorExports.h"
#include "model/color/ColorSpace.h"
#include "model/interop/GeometryExports.h"
#include "model/output/DrawingExports.h"
#include "tests/content/ContentSupport.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"

namespace rendertest {

using namespace contenttest;
using kestrel::CDrawParams;

// Pixels: width by height, `channels` bytes each, no row padding.
struct Image {
  int width = 0, height = 0, channels = 0;
  std::vector<unsigned char> data;
  const unsigned char* At(int x, int y) const { return &data[(static_cast<std::size_t>(y) * width + x) * channels]; }
};

// Drawings agree when, both softened by a 3 by 3 box filter (edges drawn a
// fraction of a pixel apart by two rasterisers then count as alike, while
// anything missing, misplaced or wrongly colored still differs), the mean
// difference of a channel is under 3 and at most 1% of the samples differ
// by more than 64; and, so that a page of wrong glyphs on much white paper
// cannot pass on its mean, under 5% of the 5 by 5 blocks that hold ink in
// either drawing differ by more than 64 in the mean of a channel.
struct Agreement {
  double mean = 0;
  double farOff = 0;     // the fraction of samples off by more than 64
  double inkOff = 0;     // the fraction of inked blocks off by more than 64
  std::size_t inked = 0;  // blocks that hold ink in either drawing
  bool sameSize = false;
  bool Holds() const { return sameSize && mean < 3 && farOff <= 0.01 && inkOff < 0.05; }
};

inline Image Softened(const Image& in) {
  Image out = in;
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      for (int c = 0; c < in.channels; ++c) {
        int sum = 0, count = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int xx = x + dx, yy = y + dy;
            if (xx < 0 || yy < 0 || xx >= in.width || yy >= in.height) continue;
            sum += in.At(xx, yy)[c];
            ++count;
          }
        }
        out.data[(static_cast<std::size_t>(y) * in.width + x) * in.channels + c] = static_cast<unsigned char>(sum / count);
      }
    }
  }
  return out;
}

inline Agreement Compare(const Image& sharpA, const Image& sharpB) {
  Agreement result;
  result.sameSize = sharpA.width == sharpB.width && sharpA.height == sharpB.height &&
                    sharpA.channels == sharpB.channels && !sharpA.data.empty();
  if (!result.sameSize) return result;
  const Image a = Softened(sharpA), b = Softened(sharpB);
  double total = 0;
  std::size_t far = 0;
  for (std::size_t i = 0; i < a.data.size(); ++i) {
    const int d = std::abs(static_cast<int>(a.data[i]) - static_cast<int>(b.data[i]));
    total += d;
    if (d > 64) ++far;
  }
  result.mean = total / static_cast<double>(a.data.size());
  result.farOff = static_cast<double>(far) / static_cast<double>(a.data.size());
  // The ink check, on the sharp drawings: a block holds ink when a sample
  // of either is off white by more than 64.
  constexpr int kBlock = 5;
  std::size_t inkOff = 0;
  for (int by = 0; by < sharpA.height; by += kBlock) {
    for (int bx = 0; bx < sharpA.width; bx += kBlock) {
      bool inked = false;
      int worst = 0;
      for (int c = 0; c < sharpA.channels; ++c) {
        long sumA = 0, sumB = 0, count = 0;
        for (int y = by; y < std::min(by + kBlock, sharpA.height); ++y) {
          for (int x = bx; x < std::min(bx + kBlock, sharpA.width); ++x) {
            const int va = sharpA.At(x, y)[c], vb = sharpB.At(x, y)[c];
            inked = inked || va < 191 || vb < 191;
            sumA += va;
            sumB += vb;
            ++count;
          }
        }
        worst = std::max(worst, static_cast<int>(std::abs(sumA - sumB) / count));
      }
      if (!inked) continue;
      ++result.inked;
      if (worst > 64) ++inkOff;
    }
  }
  result.inkOff = result.inked == 0 ? 0 : static_cast<double>(inkOff) / static_cast<double>(result.inked);
  return result;
}

inline std::ostream& operator<<(std::ostream& out, const Agreement& a) {
  return out << "mean " << a.mean << ", far off " << a.farOff * 100 << "%, ink blocks off " << a.inkOff * 100
             << "% of " << a.inked << ", same size " << a.sameSize;
}

// A PNM file (P5 gray, P6 RGB, P7 as mutool writes CMYK PAM).
inline Image ReadPnm(const std::string& file) {
  Image image;
  std::ifstream in(file, std::ios::binary);
  if (!in) return image;
  std::string magic;
  in >> magic;
  if (magic == "P7") {
    std::string key;
    int depth = 0, max = 0;
    while (in >> key && key != "ENDHDR") {
      if (key == "WIDTH") in >> image.width;
      else if (key == "HEIGHT") in >> image.height;
      else if (key == "DEPTH") in >> depth;
      else if (key == "MAXVAL") in >> max;
      else if (key == "TUPLTYPE") in >> key;
    }
    image.channels = depth;
  } else {
    int max = 0;
    in >> image.width >> image.height >> max;
    image.channels = magic == "P5" ? 1 : 3;
  }
  in.get();
  image.data.resize(static_cast<std::size_t>(image.width) * image.height * image.channels);
  in.read(reinterpret_cast<char*>(image.data.data()), static_cast<std::streamsize>(image.data.size()));
  return image;
}

// Writes a drawing as a PNM file (to look at one that disagrees).
inline void WritePnm(const Image& image, const std::string& file) {
  std::ofstream out(file, std::ios::binary);
  out << (image.channels == 1 ? "P5" : "P6") << "\n" << image.width << " " << image.height << "\n255\n";
  if (image.channels == 1 || image.channels == 3) {
    out.write(reinterpret_cast<const char*>(image.data.data()), static_cast<std::streamsize>(image.data.size()));
  }
}

// pdftoppm's drawing of page 1 at dpi (gray when asked; with further
// options, such as -hide-annotations).
inline Image Pdftoppm(const std::string& pdf, int dpi, bool gray = false, const std::string& options = "") {
  const std::string stem = testpdf::ScratchStem();
  Run("pdftoppm -r " + std::to_string(dpi) + (gray ? " -gray" : "") + " " + options + " -singlefile -f 1 -l 1 '" + pdf +
      "' '" + stem + "'");
  const std::string file = stem + (gray ? ".pgm" : ".ppm");
  Image image = ReadPnm(file);
  std::remove(file.c_str());
  return image;
}

// mutool's RGB drawing of page 1 at dpi.
inline Image MutoolRgb(const std::string& pdf, int dpi) {
  const std::string file = testpdf::ScratchStem() + ".ppm";
  Run("mutool draw -q -r " + std::to_string(dpi) + " -c rgb -o '" + file + "' '" + pdf + "' 1");
  Image image = ReadPnm(file);
  std::remove(file.c_str());
  return image;
}

// mutool's CMYK drawing of page 1 at dpi.
inline Image MutoolCmyk(const std::string& pdf, int dpi) {
  const std::string file = testpdf::ScratchStem() + ".pam";
  Run("mutool draw -q -r " + std::to_string(dpi) + " -c cmyk -o '" + file + "' '" + pdf + "' 1");
  Image image = ReadPnm(file);
  std::remove(file.c_str());
  return image;
}

// A DrawParams made and owned as .NET would.
struct DeleteParams {
  void operator()(CDrawParams* p) const { CSharp_delete_DrawParams(p); }
};
using Params = std::unique_ptr<CDrawParams, DeleteParams>;

inline Params NewParams() {
  CSharp_new_DrawParams__SWIG_0();
  return Params(static_cast<CDrawParams*>(host::TakeProxy().object));
}

// Sets the matrix and destination of a drawing of a page box at dpi; the
// size in pixels as pdftoppm makes it.
inline void Fit(CDrawParams* params, double x0, double y0, double x1, double y1, int dpi, int* width = nullptr,
                int* height = nullptr) {
  const double s = dpi / 72.0;
  const int w = static_cast<int>(std::ceil((x1 - x0) * s - 1e-9)), h = static_cast<int>(std::ceil((y1 - y0) * s - 1e-9));
  kestrel::CMatrix matrix(s, 0, 0, -s, -s * x0, s * y1);
  CSharp_DrawParams_Matrix_set(params, &matrix);
  kestrel::CRect dest(0, 0, w, h);
  CSharp_DrawParams_DestRect_set(params, &dest);
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
}

inline void SetSpace(CDrawParams* params, int (*make)()) {
  make();
  std::unique_ptr<kestrel::CColorSpace> space(static_cast<kestrel::CColorSpace*>(host::TakeProxy().object));
  CSharp_DrawParams_ColorSpace_set(params, space.get());
}

// The bytes of a drawing; empty (with the exception pending) on failure.
inline std::vector<unsigned char> DrawBytes(kestrel::CPage* page, CDrawParams* params) {
  std::unique_ptr<std::vector<unsigned char>> bytes(CSharp_Page_DrawContents(page, params));
  return bytes != nullptr ? *bytes : std::vector<unsigned char>();
}

// The drawing without its row padding.
inline Image Unpad(const std::vector<unsigned char>& bytes, int width, int height, int channels) {
  Image image{width, height, channels, {}};
  const std::size_t stride = (static_cast<std::size_t>(width) * channels + 3) / 4 * 4;
  if (bytes.size() != stride * height) return Image{};
  for (int y = 0; y < height; ++y) {
    image.data.insert(image.data.end(), bytes.begin() + y * stride, bytes.begin() + y * stride + width * channels);
  }
  return image;
}

// Page 1 of a file drawn at dpi with smoothing on, as pdftoppm draws.
inline Image Draw(CDocument* doc, int dpi, int (*space)() = nullptr, int channels = 3, int flags = 0) {
  std::unique_ptr<kestrel::CPage> page = Page(doc, 0);
  if (page == nullptr) return {};
  std::unique_ptr<kestrel::CRect> box(page->GetBox("CropBox"));
  if (box == nullptr) box.reset(page->GetBox("MediaBox"));
  Params params = NewParams();
  int w = 0, h = 0;
  Fit(params.get(), box->GetLeft(), box->GetBottom(), box->GetRight(), box->GetTop(), dpi, &w, &h);
  CSharp_DrawParams_SmoothFlags_set(params.get(), 7);
  CSharp_DrawParams_Flags_set(params.get(), flags);
  if (space != nullptr) SetSpace(params.get(), space);
  return Unpad(DrawBytes(page.get(), params.get()), w, h, channels);
}

// A one-page file of the content given (resources and further objects
// from object 5 on), in a box of size x size.
inline std::string PageFile(const testpdf::TempDir& dir, const std::string& name, const std::string& content,
                            const std::string& resources = "<< >>", const std::vector<std::string>& extra = {},
                            int size = 144, const std::string& pageExtra = "", const std::string& catalogExtra = "") {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(size) + " " + std::to_string(size) +
          "] /Resources " + resources + " /Contents 4 0 R " + pageExtra + " >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
  };
  objects.insert(objects.end(), extra.begin(), extra.end());
  const std::string file = dir.File(name);
  testpdf::Store(file, testpdf::Assemble(objects));
  return file;
}

}  // namespace rendertest
