/*
 * Turns a set of logging parameters into a new list of appenders and hands it to the log in one
 * call at the end.
 */
#include "model/framework/LogParams.h"

#include <memory>
#include <vector>

#include "model/framework/LogAppenders.h"

namespace kestrel::framework {

void ApplyLogParams(const CLogParams& params) {
  const std::int32_t flags = params.GetLogOutputFlags();
  const std::u16string format = params.GetLogFormat();
  std::vector<std::unique_ptr<CLogAppender>> appenders;
  if (flags & kLogToConsole) appenders.push_back(std::make_unique<CConsoleAppender>(kLogError, format));
  if (flags & kLogToFile) {
    appenders.push_back(std::make_unique<CFileAppender>(kLogError, params.GetLogFileName(), format));
  }
  if (flags & kLogToEventLog) appenders.push_back(std::make_unique<CEventLogAppender>(kLogError, format));
  // An exception while the list is being built leaves before this call, so the log's current
  // appenders are not replaced.
  ReplaceLogAppenders(std::move(appenders));
}

}  // namespace kestrel::framework
