/*
 * Feeds the framework log into one vector at file scope. Constructing a LogCapture empties that
 * vector and swaps the log's appenders for a recording one; destroying it clears both, so captures
 * that overlap would share and wipe the same records.
 */
#include "tests/support/LogCapture.h"

#include "model/framework/Log.h"

namespace kestrel::test {
namespace {

std::vector<LogRecord> g_records;

class CaptureAppender final : public kestrel::framework::CLogAppender {
 public:
  CaptureAppender() : CLogAppender(0, u"%m") {}
  void Append(int level, const std::u16string& message) override { g_records.push_back({level, message}); }
};

}  // namespace

LogCapture::LogCapture() {
  g_records.clear();
  kestrel::framework::GetFrameworkLog().ClearAppenders();
  kestrel::framework::GetFrameworkLog().AddAppender(new CaptureAppender);
}

LogCapture::~LogCapture() {
  kestrel::framework::GetFrameworkLog().ClearAppenders();
  g_records.clear();
}

const std::vector<LogRecord>& LogCapture::Records() const { return g_records; }

void LogCapture::Clear() { g_records.clear(); }

}  // namespace kestrel::test
