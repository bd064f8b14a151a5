#include "tests/support/LogCapture.h"

#include "Source/Support/Framework/Log.h"

namespace kestrel::test {
namespace {

std::vector<LogRecord> g_records;

class CaptureAppender final : public QM::Framework::CLogAppender {
 public:
  CaptureAppender() : CLogAppender(0, u"%m") {}
  void Append(int level, const std::u16string& message) override { g_records.push_back({level, message}); }
};

}  // namespace

LogCapture::LogCapture() {
  g_records.clear();
  QM::Framework::GetFrameworkLog().ClearAppenders();
  QM::Framework::GetFrameworkLog().AddAppender(new CaptureAppender);
}

LogCapture::~LogCapture() {
  QM::Framework::GetFrameworkLog().ClearAppenders();
  g_records.clear();
}

const std::vector<LogRecord>& LogCapture::Records() const { return g_records; }

void LogCapture::Clear() { g_records.clear(); }

}  // namespace kestrel::test
