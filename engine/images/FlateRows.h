// Flate data of image rows, with or without the PNG predictors, decoded in
// one pass into the caller's buffer: libdeflate inflates, the PNG filters
// are undone row by row. For what the general pipeline reads slowly: large
// images stored as PNG files store their rows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel::engine::images {

struct FlateRows {
  std::size_t rowBytes = 0;  // bytes of one row of samples
  std::size_t rows = 0;
  std::size_t pixelBytes = 1;  // bytes of one pixel, at least 1
  bool predicted = false;  // a PNG filter byte leads each row
};

// Decodes the zlib stream into out (rowBytes × rows bytes). False when the
// stream is damaged, inflates to more or fewer bytes than the rows need or
// names a filter PNG does not have; out is then undefined and the caller
// reads the stream another way.
bool DecodeFlateRows(const unsigned char* in, std::size_t size, const FlateRows& geometry, unsigned char* out);

}  // namespace kestrel::engine::images
