// Image files for the reader tests: made by ImageMagick in the test's
// temporary folder or written byte by byte, and read through engine files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>
#include <zlib.h>

#include "engine/testing/KestrelFileSysTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EnginePathName.h"
#include "model/images/ImageReaders.h"

namespace kestrel::test::images {

using Bytes = std::vector<std::uint8_t>;
using kestrel::images::DecodedImage;

// A folder of the process's own, so that two test runs at once (a build's
// and a check's) never share a file; removed when the tests end.
struct ProcessTempDir {
  std::string path;
  ProcessTempDir() {
    const char* dir = std::getenv("TMPDIR");
    path = std::string(dir != nullptr ? dir : "/tmp") + "/kestrel-images-" + std::to_string(getpid());
    std::filesystem::create_directories(path);
  }
  ~ProcessTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

inline std::string TempPath(const std::string& name) {
  static const ProcessTempDir dir;
  return dir.path + "/" + name;
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Runs a command line (ImageMagick's convert, for instance); fails the test
// when it fails.
inline void Shell(const std::string& command) {
  ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command;
}

// The raw samples ImageMagick decodes a file to, in the given map
// ("rgb", "gray", "cmyk", "rgba").
inline Bytes MagickSamples(const std::string& file, const std::string& map, const std::string& options = "") {
  const std::string out = file + "." + map;
  Shell("convert " + options + " '" + file + "[0]' -depth 8 " + map + ":'" + out + "'");
  Bytes bytes = ReadFileBytes(out);
  std::remove(out.c_str());
  return bytes;
}

// Opens the file as an engine file and hands it to read; closes it on
// every path.
template <class Read>
auto WithEngineFile(const std::string& path, Read read) {
  const EnginePathName name(std::u16string(path.begin(), path.end()));
  ASFile file = binding::OrbiSupport::FileOpen(nullptr, name.Get(), kFileRead);
  struct Closer {
    ASFile f;
    ~Closer() { binding::release::OrbiSupport::FileClose(f); }
  } closer{file};
  return read(file);
}

inline DecodedImage ReadImage(const std::string& path) {
  return WithEngineFile(path, [](ASFile f) { return kestrel::images::ReadImageFile(f); });
}

// The samples of rows kept as Flate data with PNG predictors, decoded here
// with zlib and the PNG filters as the PNG format defines them; the data of
// any other image as they are.
inline Bytes RawSamples(const DecodedImage& image) {
  bool predicted = false;
  for (const auto& p : image.decodeParams) predicted = predicted || (p.key == "Predictor" && p.value >= 10);
  if (!image.encoded || image.filter != "FlateDecode" || !predicted) return image.data;
  const std::size_t w = static_cast<std::size_t>(image.width), h = static_cast<std::size_t>(image.height);
  const int bits = image.bitsPerComponent;
  const std::size_t rowBytes = (w * image.components * bits + 7) / 8;
  const std::size_t pixel = std::max<std::size_t>(1, (image.components * bits + 7) / 8);
  Bytes filtered((rowBytes + 1) * h);
  uLongf length = filtered.size();
  EXPECT_EQ(uncompress(filtered.data(), &length, image.data.data(), image.data.size()), Z_OK);
  EXPECT_EQ(length, filtered.size());
  Bytes out(rowBytes * h);
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* in = filtered.data() + y * (rowBytes + 1);
    std::uint8_t* row = out.data() + y * rowBytes;
    const std::uint8_t* up = y > 0 ? row - rowBytes : nullptr;
    for (std::size_t i = 0; i < rowBytes; ++i) {
      const int a = i >= pixel ? row[i - pixel] : 0;
      const int b = up != nullptr ? up[i] : 0;
      const int c = up != nullptr && i >= pixel ? up[i - pixel] : 0;
      int predicted = 0;
      switch (in[0]) {
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: {
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: break;
      }
      row[i] = static_cast<std::uint8_t>(in[1 + i] + predicted);
    }
  }
  return out;
}

// The image's samples as 8-bit RGB (or its own components for CMYK).
inline Bytes Expanded(const DecodedImage& image) {
  Bytes out;
  const std::size_t w = static_cast<std::size_t>(image.width), h = static_cast<std::size_t>(image.height);
  const int bits = image.bitsPerComponent;
  const std::size_t rowBytes = (w * image.components * bits + 7) / 8;
  const Bytes data = RawSamples(image);
  const bool indexed = image.family == kestrel::images::ImageColorFamily::Indexed;
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      for (int c = 0; c < image.components; ++c) {
        const std::size_t bit = (x * image.components + c) * bits;
        const std::uint8_t byte = data[y * rowBytes + bit / 8];
        int v = bits == 8 ? byte : (byte >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
        if (bits < 8 && !indexed) v = v * 255 / ((1 << bits) - 1);
        if (indexed) {
          for (int k = 0; k < 3; ++k) out.push_back(image.palette[3 * v + k]);
        } else if (image.components == 1) {
          for (int k = 0; k < 3; ++k) out.push_back(static_cast<std::uint8_t>(v));
        } else {
          out.push_back(static_cast<std::uint8_t>(v));
        }
      }
    }
  }
  return out;
}

// The largest difference of two sample lists of one size.
inline int MaxDifference(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return 1000;
  int most = 0;
  for (std::size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(int{a[i]} - int{b[i]}));
  return most;
}

inline double Psnr(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (sum / a.size()));
}

}  // namespace kestrel::test::images
