// The library's logging parameters, and how they configure the framework
// log.
#pragma once

#include <cstdint>
#include <string>

#include "model/framework/Log.h"

namespace kestrel::framework {

// Output flags: a sum of these; 0 for none.
inline constexpr std::int32_t kLogToConsole = 2;
inline constexpr std::int32_t kLogToFile = 4;
inline constexpr std::int32_t kLogToEventLog = 8;

// A plain record; nothing in it is checked when it is set.
class CLogParams {
 public:
  std::int32_t GetLogOutputFlags() const { return logOutputFlags_; }
  void SetLogOutputFlags(std::int32_t flags) { logOutputFlags_ = flags; }
  std::u16string GetLogFileName() const { return logFileName_; }
  void SetLogFileName(const std::u16string& name) { logFileName_ = name; }
  std::u16string GetLogFormat() const { return logFormat_; }
  void SetLogFormat(const std::u16string& format) { logFormat_ = format; }

 private:
  std::int32_t logOutputFlags_ = kLogToConsole;
  std::u16string logFileName_;
  std::u16string logFormat_ = kDefaultLogFormat;
};

// Replaces the framework log's appenders with those the flags ask for, in
// this order: console, file, event log; each with threshold 400 and the
// parameters' format. Flags 0 leave the log without appenders. A log file
// that cannot be opened does not fail this; its records are dropped.
void ApplyLogParams(const CLogParams& params);

}  // namespace kestrel::framework
