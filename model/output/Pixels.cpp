/*
 * In-place and splitting operations on raw pixel bytes, each independent of the others and keeping
 * no state. Sizes are in bytes, and the caller's memory must cover them.
 */
#include "model/output/Pixels.h"

#include <cstring>
#include <stdexcept>

#include "engine/include/KestrelLargeBuffers.h"

namespace kestrel::pixels {

// Swapping with an empty vector frees the old storage before the new is reserved, so the two are
// not held together. The size stays 0; growing up to size bytes causes no reallocation.
void ReserveLarge(std::vector<unsigned char>& buffer, std::size_t size) {
  std::vector<unsigned char>().swap(buffer);
  buffer.reserve(size);
  AdviseLarge(buffer.data(), size);
}

void FillTransparentWhite(unsigned char* data, std::size_t size) {
  std::memset(data, 255, size);
  for (std::size_t i = 3; i < size; i += 4) data[i] = 0;
}

void InvertBytes(unsigned char* data, std::size_t size) {
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    for (std::size_t k = 0; k < 32; ++k) data[i + k] = static_cast<unsigned char>(255 - data[i + k]);
  }
  for (; i < size; ++i) data[i] = static_cast<unsigned char>(255 - data[i]);
}

// With rowLength 5 rows start 8 bytes apart, and row 1 moves from offset 8 to 5. Source and target
// can overlap, hence memmove.
bool CompactPaddedRows(std::size_t rowLength, unsigned char* data, std::size_t size) {
  if (rowLength % 4 == 0) return false;
  const std::size_t padded = (rowLength + 3) / 4 * 4;
  for (std::size_t k = 0; (k + 1) * padded <= size; ++k) std::memmove(data + k * rowLength, data + k * padded, rowLength);
  return true;
}

void SwapRedBlue(unsigned char* data, std::size_t size) {
  for (std::size_t i = 0; i + 3 < size; i += 4) std::swap(data[i], data[i + 2]);
}

void SplitPlates(const std::vector<unsigned char>& data, const std::vector<unsigned char*>& buffers,
                 const std::vector<std::u16string>& names, const std::vector<bool>& process) {
  // Checked before anything is written, so a null leaves all plates untouched.
  for (unsigned char* buffer : buffers) {
    if (buffer == nullptr) throw std::runtime_error("Data buffer can't be NULL");
  }
  if (data.empty() || buffers.empty()) return;
  bool allProcess = true;
  for (bool p : process) allProcess = allProcess && p;
  const std::size_t n = buffers.size();
  if (allProcess) {
    static const char16_t* const kNames[4] = {u"Cyan", u"Magenta", u"Yellow", u"Black"};
    for (std::size_t ink = 0; ink < n; ++ink) {
      std::size_t position = 0;
      for (std::size_t k = 0; k < 4; ++k) {
        if (names[ink] == kNames[k]) position = k;
      }
      // Takes one byte from each four-byte pixel: Yellow reads offsets 2, 6, 10.
      for (std::size_t i = position, j = 0; i < data.size(); i += 4, ++j) buffers[ink][j] = data[i];
    }
    return;
  }
  // With three inks, byte 7 goes to buffers[1][2].
  for (std::size_t k = 0; k < data.size(); ++k) buffers[k % n][k / n] = data[k];
}

}  // namespace kestrel::pixels
