#include "model/framework/LogAppenders.h"

#include <algorithm>
#include <iostream>

#include "model/framework/Strings.h"
#include "win/EventLog.h"
#include "win/System.h"

namespace kestrel::framework {
namespace {

constexpr char16_t kEventSource[] = u"QMFramework";

static_assert(sizeof(wchar_t) == sizeof(char32_t), "wide console text is UTF-32");

// UTF-16 to the console's wide characters; an unpaired surrogate becomes
// U+FFFD rather than costing the record.
std::wstring ToConsoleText(const std::u16string& text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      out.push_back(L'\xFFFD');
    } else {
      out.push_back(static_cast<wchar_t>(unit));
    }
  }
  return out;
}

// The file-system name of a Windows file name: UTF-8, and both '\' and '/'
// separate directories. A lone surrogate, wherever it stands, becomes
// U+FFFD, as in the engine's path names, rather than bytes that are no
// UTF-8.
std::string ToFileSystemName(std::u16string name) {
  std::replace(name.begin(), name.end(), u'\\', u'/');
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t unit = name[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] < 0xE000) {
      ++i;  // a pair
    } else if (unit >= 0xD800 && unit < 0xE000) {
      name[i] = 0xFFFD;
    }
  }
  return UTF16ToUTF8(name);
}

struct EventKind {
  win::WORD type;
  win::DWORD id;
};

EventKind EventKindOf(int level) {
  if (level < kLogInfo) return {win::EVENTLOG_SUCCESS, 0x2FFE0010};
  if (level < kLogWarning) return {win::EVENTLOG_INFORMATION_TYPE, 0x6FFE0011};
  if (level < kLogError) return {win::EVENTLOG_WARNING_TYPE, 0xAFFE0012};
  return {win::EVENTLOG_ERROR_TYPE, 0xEFFE0013};
}

}  // namespace

// Every Append catches all: an error here would leave the log's Write, and
// a framework exception raised here has already been kept out of the log.

CConsoleAppender::CConsoleAppender() = default;

CConsoleAppender::CConsoleAppender(int threshold) : CLogAppender(threshold, kDefaultLogFormat) {}

CConsoleAppender::CConsoleAppender(int threshold, std::u16string format)
    : CLogAppender(threshold, std::move(format)) {}

void CConsoleAppender::Append(int level, const std::u16string& message) {
  if (level < threshold_) return;
  try {
    const std::wstring text = ToConsoleText(Format(level, message));
    std::wcout << text << L'\n';
    std::wcout.flush();
  } catch (...) {
  }
}

CFileAppender::CFileAppender() = default;

CFileAppender::CFileAppender(int threshold, const std::string& fileName, std::u16string format)
    : CLogAppender(threshold, std::move(format)) {
  Open(fileName);
}

CFileAppender::CFileAppender(int threshold, const std::u16string& fileName, std::u16string format)
    : CLogAppender(threshold, std::move(format)) {
  Open(fileName);
}

CFileAppender::~CFileAppender() { Close(); }

bool CFileAppender::Open(const std::string& fileName) { return Open(ToWideString(fileName)); }

bool CFileAppender::Open(const std::u16string& fileName) {
  if (file_.is_open()) return true;
  try {
    file_.open(ToFileSystemName(fileName), std::ios::out | std::ios::ate | std::ios::app);
  } catch (...) {
    file_.setstate(std::ios::failbit);
  }
  if (file_.is_open()) return true;
  try {
    win::OutputDebugStringA(("QMFramework: cannot open the log file \"" + ToNarrowString(fileName) +
                             "\"; its records are dropped.\n")
                                .c_str());
  } catch (...) {
    // The notice is a courtesy; the appender stays in place either way.
  }
  return false;
}

void CFileAppender::Close() {
  if (file_.is_open()) file_.close();
}

void CFileAppender::Append(int level, const std::u16string& message) {
  if (level < threshold_ || !file_.is_open()) return;
  try {
    std::string line = ToNarrowString(Format(level, message));
    line += '\n';
    file_.write(line.data(), static_cast<std::streamsize>(line.size()));
    file_.flush();
  } catch (...) {
  }
}

CEventLogAppender::CEventLogAppender() : CLogAppender(0, u"%m") {}

CEventLogAppender::CEventLogAppender(int threshold, std::u16string format)
    : CLogAppender(threshold, std::move(format)) {}

CEventLogAppender::~CEventLogAppender() { DeregisterSource(); }

bool CEventLogAppender::RegisterSource() {
  if (!registered_) {
    // Set before the attempt: a source that cannot be registered is not
    // asked for again with every record.
    registered_ = true;
    eventSource_ = win::RegisterEventSourceW(nullptr, kEventSource);
  }
  return eventSource_ != nullptr;
}

bool CEventLogAppender::DeregisterSource() {
  if (eventSource_ == nullptr) return false;
  win::DeregisterEventSource(eventSource_);
  eventSource_ = nullptr;
  registered_ = false;
  return true;
}

void CEventLogAppender::Append(int level, const std::u16string& message) {
  if (level < threshold_) return;
  try {
    const std::u16string text = Format(level, message);
    if (!RegisterSource()) return;
    const EventKind kind = EventKindOf(level);
    const win::WCHAR* strings[] = {text.c_str()};
    win::ReportEventW(eventSource_, kind.type, 0, kind.id, nullptr, 1, 0, strings, nullptr);
  } catch (...) {
  }
}

}  // namespace kestrel::framework
