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

// qpdf's compressor reads one level for the whole process (its writer's
// object and cross-reference streams among what it compresses). Every use
// of it holds a SharedFlateLevel; a write that wants another level holds a
// FlateLevel, which waits for the others and keeps them out meanwhile.
// Either may be nested in a SharedFlateLevel of the same thread, where a
// FlateLevel leaves the level as it is.
class SharedFlateLevel {
 public:
  SharedFlateLevel();
  ~SharedFlateLevel();
  SharedFlateLevel(const SharedFlateLevel&) = delete;
  SharedFlateLevel& operator=(const SharedFlateLevel&) = delete;
};

class FlateLevel {
 public:
  explicit FlateLevel(int level);
  ~FlateLevel();
  FlateLevel(const FlateLevel&) = delete;
  FlateLevel& operator=(const FlateLevel&) = delete;

 private:
  bool owned_ = false;
};

}  // namespace kestrel::engine::cos
