// Collects the framework log's records while it lives.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kestrel::test {

struct LogRecord {
  int level;
  std::u16string message;
};

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogRecord>& Records() const;
  void Clear();
};

}  // namespace kestrel::test
