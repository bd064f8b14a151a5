/*
 * Keeps the one process-wide log and hands each written message to its appenders. GetFrameworkLog
 * makes the log on first use; later calls reach it through an atomic pointer without the lock. The
 * log's own operations take the recursive lock that also guards its creation, so appenders are
 * called one at a time.
 */
#include "Source/Support/Framework/Log.h"

#include <atomic>
#include <mutex>

namespace QM::Framework {
namespace {

constexpr char16_t kEmptySourceDefault[] = u"Source\\Support\\Framework\\Source\\Logger\\Log";

// One recursive lock for the log and its creation: AddAppender reads the
// source while holding it.
std::recursive_mutex& LogLock() {
  static std::recursive_mutex lock;
  return lock;
}

class CoLog final : public Log {
 public:
  ~CoLog() override { ClearAppenders(); }

  bool AddAppender(CLogAppender* appender) override {
    std::lock_guard<std::recursive_mutex> lock(LogLock());
    // Owned from here on, so a throw from SetSource or push_back deletes the appender instead of
    // leaking it.
    std::unique_ptr<CLogAppender> owned(appender);
    owned->SetSource(GetSource());
    appenders_.push_back(std::move(owned));
    return true;
  }

  void Write(int level, const std::u16string& message) override {
    std::lock_guard<std::recursive_mutex> lock(LogLock());
    for (auto& appender : appenders_) appender->Append(level, message);
  }

  void SetSource(const std::u16string& source) override {
    std::lock_guard<std::recursive_mutex> lock(LogLock());
    // Appenders already added keep the source they were given; only those added later get the new
    // one.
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

 private:
  std::vector<std::unique_ptr<CLogAppender>> appenders_;
  std::u16string source_ = u"QMFramework";
};

std::atomic<Log*> g_log{nullptr};

}  // namespace

CLogAppender::CLogAppender() : CLogAppender(kLogInfo, kDefaultLogFormat) {}

CLogAppender::CLogAppender(int threshold, std::u16string format)
    : threshold_(threshold), format_(std::move(format)) {}

Log& GetFrameworkLog() {
  if (Log* log = g_log.load(std::memory_order_acquire)) return *log;
  // Also constructs the lock before the log, so it is destroyed after the log, whose destructor
  // still takes it.
  std::lock_guard<std::recursive_mutex> lock(LogLock());
  // Looked at again under the lock, since another thread may have made the log after the first
  // load.
  if (g_log.load(std::memory_order_relaxed) == nullptr) {
    // Destroyed when the library is unloaded, which closes the appenders.
    static CoLog instance;
    g_log.store(&instance, std::memory_order_release);
  }
  return *g_log.load(std::memory_order_relaxed);
}

}  // namespace QM::Framework
