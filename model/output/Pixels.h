// Byte operations over drawn pixels.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kestrel::pixels {

// An empty buffer with room for size bytes, a large one on huge pages.
void ReserveLarge(std::vector<unsigned char>& buffer, std::size_t size);

// Every byte 255, then every fourth from index 3 set to 0.
void FillTransparentWhite(unsigned char* data, std::size_t size);
// Each byte b becomes 255 - b.
void InvertBytes(unsigned char* data, std::size_t size);
// Rows of rowLength bytes, each padded to 4, moved together; false when the
// rows had no padding.
bool CompactPaddedRows(std::size_t rowLength, unsigned char* data, std::size_t size);
// Exchanges the first and third byte of every four-byte pixel.
void SwapRedBlue(unsigned char* data, std::size_t size);
// Interleaved samples into one buffer per ink: CMYK pixels when every ink
// is a process color (by colorant name), else one byte per ink in order.
void SplitPlates(const std::vector<unsigned char>& data, const std::vector<unsigned char*>& buffers,
                 const std::vector<std::u16string>& names, const std::vector<bool>& process);

}  // namespace kestrel::pixels
