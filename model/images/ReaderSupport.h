// What the image readers share: reads of the engine file and the budget
// checks made before anything is allocated for a file's claims.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/images/ImageReaders.h"

namespace kestrel::images::detail {

// Bytes read at the file's position: fewer only at its end.
std::int32_t Read(ASFile file, void* buffer, std::int32_t count);
void SetPosition(ASFile file, std::int64_t position);
std::int64_t Position(ASFile file);
std::int64_t Size(ASFile file);

// The whole file from its start, refused beyond the budget.
std::vector<std::uint8_t> ReadAll(ASFile file);

// Bytes of rows of width samples of the given depth and components (rows
// padded to whole bytes), after checking the sides and the budget.
std::int64_t CheckedImageBytes(std::int64_t width, std::int64_t height, std::int64_t components, std::int64_t bits);

[[noreturn]] void TooLarge();

}  // namespace kestrel::images::detail
