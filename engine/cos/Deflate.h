// Flate compression of data held in memory, for the streams the engine
// writes (contents, forms, images, functions).
#pragma once

#include <string>
#include <string_view>

namespace kestrel::engine::cos {

// The zlib stream of data. qpdf, reading a stream back, feeds it to zlib
// in pieces of 10,240 bytes with 64 KiB of output at a time, and warns
// ("input stream is complete but output may still be valid") where a piece
// ends just as the output fills: a stream that would meet that is made
// again at another level, so that files the engine writes check clean.
std::string Deflated(std::string_view data);

// Whether qpdf's reading of the zlib stream z would meet that boundary.
bool MeetsReadBoundary(std::string_view z);

}  // namespace kestrel::engine::cos
