#include "model/framework/Log.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "model/framework/Exceptions.h"
#include "model/framework/LogTestHooks.h"

namespace kestrel::framework {
namespace {

constexpr char16_t kEmptySourceDefault[] = u"Source\\Support\\Framework\\Source\\Logger\\Log";

// One recursive lock for the log and its creation: AddAppender reads the
// source while holding it.
std::recursive_mutex& LogLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Set while this thread hands a record to the appenders.
thread_local bool t_writing = false;

class CoLog final : public Log {
 public:
  ~CoLog() override { ClearAppenders(); }

  bool AddAppender(CLogAppender* appender) override {
    std::lock_guard<std::recursive_mutex> lock(LogLock());
    std::unique_ptr<CLogAppender> owned(appender);
    owned->SetSource(GetSource());
    appenders_.push_back(std::move(owned));
    return true;
  }

  void Write(int level, const std::u16string& message) override {
    std::lock_guard<std::recursive_mutex> lock(LogLock());
    // A record raised while an appender of this thread formats or writes
    // one (a framework exception logs itself) is dropped: handing it on
    // would come back here, and a failure that repeats would never end.
    if (t_writing) return;
    t_writing = true;
    struct Reset {
      ~Reset() { t_writing = false; }
    } reset;
    for (auto& appender : appenders_) appender->Append(level, message);
  }

  void SetSource(const std::u16string& source) override {
    std::lock_guard<std::recursive_mutex> lock(LogLock());
    source_ = source.empty() ? kEmptySourceDefault : source;
  }

  std::u16string GetSource() override {
    std::lock_guard<std::recursive_mutex> lock(LogLock());
    if (source_.empty()) source_ = kEmptySourceDefault;
    return source_;
  }

  void ClearAppenders() override {
    std::lock_guard<std::recursive_mutex> lock(LogLock());
    appenders_.clear();
  }

  std::vector<const CLogAppender*> Appenders() {
    std::lock_guard<std::recursive_mutex> lock(LogLock());
    std::vector<const CLogAppender*> list;
    for (const auto& appender : appenders_) list.push_back(appender.get());
    return list;
  }

 private:
  std::vector<std::unique_ptr<CLogAppender>> appenders_;
  std::u16string source_ = u"QMFramework";
};

std::atomic<Log*> g_log{nullptr};

std::atomic<test::LocalTimeReader> g_localTimeReader{nullptr};

bool ReadSystemLocalTime(test::LocalTime& time) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) return false;
  time.year = local.tm_year + 1900;
  time.month = local.tm_mon + 1;
  time.day = local.tm_mday;
  time.hour = local.tm_hour;
  time.minute = local.tm_min;
  time.second = local.tm_sec;
  time.daylight = local.tm_isdst > 0;
  // The offset already holds daylight-saving time; the hour that Format
  // takes off again is added back, so the stamp shows the true offset even
  // where the shift is not an hour.
  time.minutesWest = static_cast<int>(-local.tm_gmtoff / 60) + (time.daylight ? 60 : 0);
  return true;
}

const char16_t* LevelName(int level) {
  switch (level) {
    case kLogDebug: return u"debug  ";
    case kLogInfo: return u"info   ";
    case kLogWarning: return u"warning";
    case kLogError: return u"error  ";
    case kLogFatal: return u"fatal  ";
    default: return u"unknown";
  }
}

// printf into at most 80 characters; the texts are plain ASCII.
template <class... Args>
std::u16string Print(const char* format, Args... args) {
  char buffer[128];
  const int n = std::snprintf(buffer, sizeof buffer, format, args...);
  std::u16string text;
  for (int i = 0; i < n && i < 80 && buffer[i] != 0; ++i) text.push_back(static_cast<unsigned char>(buffer[i]));
  return text;
}

void ReplaceFirst(std::u16string& text, std::u16string_view directive, const std::u16string& value) {
  const std::size_t at = text.find(directive);
  if (at != std::u16string::npos) text.replace(at, directive.size(), value);
}

}  // namespace

CLogAppender::CLogAppender() : CLogAppender(kLogInfo, kDefaultLogFormat) {}

CLogAppender::CLogAppender(int threshold, std::u16string format)
    : threshold_(threshold), format_(std::move(format)) {}

std::u16string CLogAppender::Format(int level, const std::u16string& message) const {
  test::LocalTime now{};
  const test::LocalTimeReader reader = g_localTimeReader.load(std::memory_order_acquire);
  if (!(reader != nullptr ? reader(now) : ReadSystemLocalTime(now))) {
    throw InternalError("A local time conversion error occurred.");
  }
  const int offset = now.minutesWest - (now.daylight ? 60 : 0);
  const int magnitude = offset < 0 ? -offset : offset;
  const std::u16string date = Print("%02d%02d%04d", now.month, now.day, now.year);
  const std::u16string time = Print("%02d%02d%02d", now.hour, now.minute, now.second);
  const std::u16string stamp =
      Print("%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", now.year, now.month, now.day, now.hour, now.minute,
            now.second, offset > 0 ? '-' : '+', magnitude / 60, magnitude % 60);

  // Each directive once, in this order, each search from the start: text
  // put in by an earlier directive can hold a later one.
  std::u16string text = format_;
  ReplaceFirst(text, u"%d", date);
  ReplaceFirst(text, u"%t", time);
  ReplaceFirst(text, u"%T", stamp);
  ReplaceFirst(text, u"%e", LevelName(level));
  ReplaceFirst(text, u"%s", source_);
  ReplaceFirst(text, u"%m", message);
  return text;
}

Log& GetFrameworkLog() {
  if (Log* log = g_log.load(std::memory_order_acquire)) return *log;
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  if (g_log.load(std::memory_order_relaxed) == nullptr) {
    // Destroyed when the library is unloaded, which closes the appenders.
    static CoLog instance;
    g_log.store(&instance, std::memory_order_release);
  }
  return *g_log.load(std::memory_order_relaxed);
}

void ReplaceLogAppenders(std::vector<std::unique_ptr<CLogAppender>> appenders) {
  Log& log = GetFrameworkLog();
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  log.ClearAppenders();
  for (auto& appender : appenders) log.AddAppender(appender.release());
}

namespace test {

void SetLocalTimeReader(LocalTimeReader reader) { g_localTimeReader.store(reader, std::memory_order_release); }

std::vector<const CLogAppender*> LogAppenders() {
  return static_cast<CoLog&>(GetFrameworkLog()).Appenders();
}

}  // namespace test
}  // namespace kestrel::framework
