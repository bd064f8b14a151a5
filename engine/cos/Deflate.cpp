// Flate compression of data held in memory (see Deflate.h).
#include "engine/cos/Deflate.h"

#include <libdeflate.h>
#include <qpdf/Pl_Flate.hh>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <shared_mutex>
#include <stdexcept>

namespace kestrel::engine::cos {
namespace {

constexpr std::size_t kQpdfPiece = 10240;
constexpr std::size_t kQpdfOutput = 65536;

// libdeflate's whole-buffer compressor, about twice as quick as zlib's at
// the same level and as small; one a level for the thread.
std::string Compressed(std::string_view data, int level) {
  struct Free {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
  };
  constexpr int kLevels = 13;
  thread_local std::array<std::unique_ptr<libdeflate_compressor, Free>, kLevels> compressors;
  if (level < 0 || level >= kLevels) level = 6;
  auto& compressor = compressors[static_cast<std::size_t>(level)];
  if (compressor == nullptr) compressor.reset(libdeflate_alloc_compressor(level));
  if (compressor == nullptr) throw std::bad_alloc();
  std::string out(libdeflate_zlib_compress_bound(compressor.get(), data.size()), '\0');
  const std::size_t n = libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), out.data(), out.size());
  if (n == 0) throw std::runtime_error("deflate failed");
  out.resize(n);
  return out;
}

std::shared_mutex g_flateLevel;
// How many SharedFlateLevel and FlateLevel the thread holds: only the
// outermost locks, so that a nested one cannot wait on itself.
thread_local int t_flateDepth = 0;

}  // namespace

SharedFlateLevel::SharedFlateLevel() {
  if (t_flateDepth == 0) g_flateLevel.lock_shared();
  ++t_flateDepth;
}

SharedFlateLevel::~SharedFlateLevel() {
  if (--t_flateDepth == 0) g_flateLevel.unlock_shared();
}

FlateLevel::FlateLevel(int level) {
  if (t_flateDepth == 0) {
    g_flateLevel.lock();
    owned_ = true;
    Pl_Flate::setCompressionLevel(level);
  }
  ++t_flateDepth;
}

FlateLevel::~FlateLevel() {
  --t_flateDepth;
  if (owned_) {
    Pl_Flate::setCompressionLevel(Z_DEFAULT_COMPRESSION);
    g_flateLevel.unlock();
  }
}

bool MeetsReadBoundary(std::string_view z) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  std::array<unsigned char, kQpdfOutput> output;
  stream.next_out = output.data();
  stream.avail_out = static_cast<uInt>(output.size());
  bool meets = false;
  for (std::size_t at = 0; at < z.size() && !meets; at += kQpdfPiece) {
    const std::size_t piece = std::min(kQpdfPiece, z.size() - at);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z.data() + at));
    stream.avail_in = static_cast<uInt>(piece);
    for (;;) {
      const int err = inflate(&stream, Z_NO_FLUSH);
      if (err == Z_STREAM_END) {
        inflateEnd(&stream);
        return false;
      }
      if (err != Z_OK) {
        inflateEnd(&stream);
        return err == Z_BUF_ERROR;
      }
      const bool full = stream.avail_out == 0;
      if (full) {
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
      }
      if (stream.avail_in == 0) {
        // The piece is used up: with the output full just then, the next
        // call would have nothing to do.
        meets = full;
        break;
      }
    }
  }
  inflateEnd(&stream);
  return meets;
}

std::string Deflated(std::string_view data) {
  std::string out;
  for (const int level : {6, 9, 5, 1}) {
    out = Compressed(data, level);
    if (!MeetsReadBoundary(out)) break;
  }
  return out;
}

}  // namespace kestrel::engine::cos
