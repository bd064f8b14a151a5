// The appenders of the framework log: the console, a file and the event
// log. None lets an error out of Append: a record that cannot be formatted
// or written is dropped.
#pragma once

#include <fstream>
#include <string>

#include "model/framework/Log.h"
#include "win/Types.h"

namespace kestrel::framework {

// Writes each record and a line end to the standard wide console stream.
class CConsoleAppender : public CLogAppender {
 public:
  CConsoleAppender();
  explicit CConsoleAppender(int threshold);
  CConsoleAppender(int threshold, std::u16string format);

  void Append(int level, const std::u16string& message) override;
};

// Appends each record and a line end to a file as narrow text (the ANSI
// code page), flushed record by record. The file stays open until Close or
// destruction; other openers may read and write it meanwhile. A file that
// cannot be opened drops the records, after saying so once on the debugger
// output.
class CFileAppender : public CLogAppender {
 public:
  // No file open.
  CFileAppender();
  // Opens the file named in the ANSI code page, or by its full Unicode name.
  CFileAppender(int threshold, const std::string& fileName, std::u16string format);
  CFileAppender(int threshold, const std::u16string& fileName, std::u16string format);
  ~CFileAppender() override;

  // Opens the file when none is open yet; true when a file is open after.
  bool Open(const std::string& fileName);
  bool Open(const std::u16string& fileName);
  // Closes an open file; a failed close leaves the stream failed.
  void Close();

  void Append(int level, const std::u16string& message) override;

 private:
  std::ofstream file_;
};

// Reports each record to the event log under the source "QMFramework", with
// the event type and identifier of its level. The source is registered on
// the first record written, once: a failed registration is not retried, and
// the records are then dropped.
class CEventLogAppender : public CLogAppender {
 public:
  // Threshold 0 and the format "%m".
  CEventLogAppender();
  CEventLogAppender(int threshold, std::u16string format);
  ~CEventLogAppender() override;

  // Registers the source unless that was tried already; true when the
  // appender holds a registered source.
  bool RegisterSource();
  // Deregisters a registered source, so a later record registers again;
  // false when there was none.
  bool DeregisterSource();

  void Append(int level, const std::u16string& message) override;

 private:
  win::HANDLE eventSource_ = nullptr;
  bool registered_ = false;
};

}  // namespace kestrel::framework
