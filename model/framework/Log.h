// The framework log: one process-wide log that hands every record to its
// appenders, each of which filters, formats and writes it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kestrel::framework {

inline constexpr int kLogDebug = 100;
inline constexpr int kLogInfo = 200;
inline constexpr int kLogWarning = 300;
inline constexpr int kLogError = 400;
inline constexpr int kLogFatal = 500;

inline constexpr char16_t kDefaultLogFormat[] = u"%T | %s | %e | %m";

class CLogAppender {
 public:
  CLogAppender();
  CLogAppender(int threshold, std::u16string format);
  virtual ~CLogAppender() = default;
  CLogAppender(const CLogAppender&) = delete;
  CLogAppender& operator=(const CLogAppender&) = delete;

  // Writes the record when level is at least the threshold.
  virtual void Append(int level, const std::u16string& message) = 0;

  // The record laid out by the format, stamped with the local time. Raises
  // InternalError "A local time conversion error occurred." when the local
  // time cannot be had.
  std::u16string Format(int level, const std::u16string& message) const;

  int GetThreshold() const { return threshold_; }
  const std::u16string& GetSource() const { return source_; }
  void SetSource(std::u16string source) { source_ = std::move(source); }
  const std::u16string& GetFormat() const { return format_; }

 protected:
  int threshold_;
  std::u16string source_ = u"unknown";
  std::u16string format_;
};

class Log {
 public:
  virtual ~Log() = default;
  // Takes ownership; the appender gets the log's current source.
  virtual bool AddAppender(CLogAppender* appender) = 0;
  // Hands the record to every appender, in order. A record written while
  // the same thread is already in Write (from inside an appender) is dropped.
  virtual void Write(int level, const std::u16string& message) = 0;
  virtual void SetSource(const std::u16string& source) = 0;
  virtual std::u16string GetSource() = 0;
  virtual void ClearAppenders() = 0;
};

// The process-wide log, made on first use.
Log& GetFrameworkLog();

// Replaces every appender of the framework log with these, in order, in one
// step under the log's lock, so no record of another thread meets half a set.
void ReplaceLogAppenders(std::vector<std::unique_ptr<CLogAppender>> appenders);

}  // namespace kestrel::framework
