/*
 * Checks the log from its settings to the bytes each appender puts out. Settings pass through
 * ApplyLogParams, which replaces the log's set of appenders; Write then hands a record to them,
 * and each formats it and sends it to the console, a file or the event log. The tests swap these
 * ends for ones they can read: a buffer behind std::wcout, a temporary directory and the recorded
 * events of the win layer. The log, the clock reader and the win hooks are shared by the whole
 * process, so the fixture resets them before and after each test.
 */
#include "model/framework/Log.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <sstream>
#include <typeinfo>

#include "model/framework/Exceptions.h"
#include "model/framework/LogAppenders.h"
#include "model/framework/LogParams.h"
#include "model/framework/LogTestHooks.h"
#include "model/framework/Strings.h"
#include "win/TestHooks.h"

namespace {

using namespace kestrel::framework;
namespace fs = std::filesystem;

// Single-digit fields, so missing zero padding shows.
constexpr test::LocalTime kFixedTime = {2026, 1, 5, 3, 4, 5, -60, false};
// The offset has the opposite sign of minutesWest: -60 minutes west is one hour east, hence
// +01:00.
constexpr char16_t kFixedStamp[] = u"2026-01-05T03:04:05+01:00";

// The clock reader is installed as a plain function pointer and can't capture anything, so tests
// change the time through this global. SetUp puts the fixed time back.
test::LocalTime g_now = kFixedTime;
bool ReadFixedTime(test::LocalTime& time) {
  time = g_now;
  return true;
}
// Returning false stands for a local time conversion that failed.
bool FailLocalTime(test::LocalTime&) { return false; }

// Sends std::wcout to a buffer while it lives.
class ConsoleCapture {
 public:
  // buffer_ is declared before saved_, so it is already constructed when this initialiser hands it
  // to std::wcout. Swapping the two fields would install a buffer that does not exist yet.
  ConsoleCapture() : saved_(std::wcout.rdbuf(&buffer_)) {}
  // The old buffer must be back before buffer_ is destroyed, or std::wcout would be left pointing
  // at a dead object.
  ~ConsoleCapture() {
    std::wcout.rdbuf(saved_);
    std::wcout.clear();
  }
  // Empties the buffer as well, so the next call returns only what was written in between.
  std::wstring Take() {
    std::wstring text = buffer_.str();
    buffer_.str(L"");
    return text;
  }

 private:
  std::wstringbuf buffer_;
  std::wstreambuf* saved_;
};

// Keeps every record it is handed, unformatted.
class Recorder : public CLogAppender {
 public:
  // The vector is borrowed and must outlive the last record written through this appender. Append
  // is overridden without a level check or a call to Format, so a record arrives here even when
  // formatting would fail.
  explicit Recorder(std::vector<std::u16string>* records) : CLogAppender(0, u"%m"), records_(records) {}
  void Append(int, const std::u16string& message) override { records_->push_back(message); }

 private:
  std::vector<std::u16string>* records_;
};

// Binary mode keeps line ends and bytes above 0x7F as they are on disk, which the byte-for-byte
// comparisons need.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::u16string> EventTexts() {
  std::vector<std::u16string> texts;
  for (const auto& record : win::test::TakeEventRecords()) texts.push_back(record.text);
  return texts;
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetFrameworkLog().ClearAppenders();
    g_now = kFixedTime;
    test::SetLocalTimeReader(&ReadFixedTime);
    win::test::FailEventSourceRegistration(false);
    win::test::TakeEventRecords();
    std::string pattern = (fs::temp_directory_path() / "logtest-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the writable string, and dir_ is set
    // only after it has succeeded.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The appenders go before the directory is removed, since a file appender holds its log file
    // open.
    GetFrameworkLog().ClearAppenders();
    test::SetLocalTimeReader(nullptr);
    win::test::FailEventSourceRegistration(false);
    win::test::TakeEventRecords();
    win::test::CaptureDebugOutput(false);
    fs::remove_all(dir_);
  }

  std::u16string Wide(const fs::path& path) const { return UTF8ToUTF16(path.string()); }

  // The format defaults to the standard pattern, so tests that only care about flags or the file
  // name can leave it out.
  static CLogParams Params(int flags, std::u16string fileName, std::u16string format = kDefaultLogFormat) {
    CLogParams params;
    params.SetLogOutputFlags(flags);
    params.SetLogFileName(fileName);
    params.SetLogFormat(format);
    return params;
  }

  fs::path dir_;
};

TEST_F(LogTest, DefaultParametersGiveTheConsoleInTheDefaultPattern) {
  ConsoleCapture console;
  ApplyLogParams(CLogParams());
  // With default parameters the threshold is 400, so 399 is the highest level dropped.
  GetFrameworkLog().Write(399, u"dropped");
  GetFrameworkLog().Write(400, u"msg");
  EXPECT_EQ(console.Take(), std::wstring(L"2026-01-05T03:04:05+01:00 | QMFramework | error   | msg\n"));

  // The system's clock gives the same shape.
  test::SetLocalTimeReader(nullptr);
  GetFrameworkLog().Write(500, u"real time");
  const std::wstring line = console.Take();
  // std::regex works on char here. Narrowing each character is enough because the expected line is
  // plain ASCII.
  const std::string narrow(line.begin(), line.end());
  EXPECT_TRUE(std::regex_match(
      narrow, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d \| QMFramework \| fatal   \| real time\n)")))
      << narrow;
}

TEST_F(LogTest, DirectivesAreEachReplacedOnceInOrder) {
  struct Case {
    const char16_t* format;
    const char16_t* source;
    int level;
    const char16_t* expected;
  };
  // Level names are padded to seven characters, and only the exact levels 0, 100, 200 and so on up
  // to 500 are tested with a name of their own: 250 gives "unknown". Replacement happens once per
  // directive: with source "a%mb", "%s|%m" becomes "a%mb|%m", and then the first %m, the one from
  // the source, is replaced, giving "amsgb|%m".
  const Case cases[] = {
      {u"%d %t", u"unknown", 400, u"01052026 030405"},
      {u"%T", u"unknown", 400, kFixedStamp},
      {u"%m and %m", u"unknown", 400, u"msg and %m"},
      {u"%e|%e", u"unknown", 300, u"warning|%e"},
      {u"no directives", u"unknown", 400, u"no directives"},
      // The source is put in before the message is looked for.
      {u"%s|%m", u"a%mb", 400, u"amsgb|%m"},
      {u"[%e]", u"unknown", 0, u"[unknown]"},
      {u"[%e]", u"unknown", 100, u"[debug  ]"},
      {u"[%e]", u"unknown", 200, u"[info   ]"},
      {u"[%e]", u"unknown", 250, u"[unknown]"},
      {u"[%e]", u"unknown", 400, u"[error  ]"},
      {u"[%e]", u"unknown", 500, u"[fatal  ]"},
  };
  for (const Case& c : cases) {
    CEventLogAppender appender(0, c.format);
    appender.SetSource(c.source);
    EXPECT_EQ(appender.Format(c.level, u"msg"), c.expected) << UTF16ToUTF8(c.format);
  }
}

TEST_F(LogTest, TimeStampOffset) {
  struct Case {
    int minutesWest;
    bool daylight;
    const char16_t* offset;
  };
  // The offset is minus minutesWest, plus 60 when daylight is set. For 300 with daylight that is
  // -300 + 60 = -240 minutes, or -04:00. For 210 without it the result is -03:30, so the half hour
  // is counted away from zero, and a result of zero takes a plus sign.
  const Case cases[] = {
      {-60, false, u"+01:00"}, {0, false, u"+00:00"},  {-330, false, u"+05:30"},
      {300, true, u"-04:00"},  {60, true, u"+00:00"},  {210, false, u"-03:30"},
  };
  CConsoleAppender appender(0, u"%T");
  for (const Case& c : cases) {
    g_now.minutesWest = c.minutesWest;
    g_now.daylight = c.daylight;
    EXPECT_EQ(appender.Format(400, u""), std::u16string(u"2026-01-05T03:04:05") + c.offset) << c.minutesWest;
  }
}

TEST_F(LogTest, AppenderDefaults) {
  struct Case {
    // A reference, so the appenders below have to be named objects that live as long as the table.
    const CLogAppender& appender;
    int threshold;
    std::u16string format;
  };
  const CConsoleAppender console, consoleAt(300);
  const CFileAppender file;
  const CEventLogAppender events;
  const Case cases[] = {
      {console, 200, kDefaultLogFormat},
      {consoleAt, 300, kDefaultLogFormat},
      {file, 200, kDefaultLogFormat},
      {events, 0, u"%m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.appender.GetThreshold(), c.threshold);
    EXPECT_EQ(c.appender.GetFormat(), c.format);
    EXPECT_EQ(c.appender.GetSource(), u"unknown");
  }
  const CLogParams params;
  // The value 2 selects the console appender alone.
  EXPECT_EQ(params.GetLogOutputFlags(), 2);
  EXPECT_EQ(params.GetLogFileName(), u"");
  EXPECT_EQ(params.GetLogFormat(), u"%T | %s | %e | %m");
}

TEST_F(LogTest, OutputFlagsChooseTheAppendersInOrder) {
  enum Kind { Console, File, Events };
  struct Case {
    int flags;
    std::vector<Kind> kinds;
  };
  // Bit 2 selects the console, 4 the file and 8 the event log, always in that order. Bit 1 selects
  // nothing: 1 gives an empty set, and 3 gives the same as 2.
  const Case cases[] = {
      {0, {}},           {2, {Console}},       {4, {File}},          {8, {Events}},
      {6, {Console, File}}, {10, {Console, Events}}, {12, {File, Events}}, {14, {Console, File, Events}},
      {1, {}},           {3, {Console}},
  };
  const std::u16string name = Wide(dir_ / "flags.log");
  for (const Case& c : cases) {
    // Each setting replaces the whole set.
    ApplyLogParams(Params(14, name));
    // The three appenders set just before are still in place here, so any that survived this call
    // would make the count wrong.
    ApplyLogParams(Params(c.flags, name, u"%e %m"));
    const auto appenders = test::LogAppenders();
    ASSERT_EQ(appenders.size(), c.kinds.size()) << c.flags;
    for (std::size_t i = 0; i < appenders.size(); ++i) {
      const CLogAppender* a = appenders[i];
      // typeid on the dereferenced pointer gives the appender's dynamic type, which checks for the
      // exact class and not merely a base of it.
      const std::type_info& expected = c.kinds[i] == Console ? typeid(CConsoleAppender)
                                       : c.kinds[i] == File  ? typeid(CFileAppender)
                                                             : typeid(CEventLogAppender);
      EXPECT_EQ(typeid(*a), expected) << c.flags << " #" << i;
      // ApplyLogParams raises the threshold to 400; a console or file appender made on its own
      // starts at 200, and an event log appender at 0.
      EXPECT_EQ(a->GetThreshold(), 400);
      EXPECT_EQ(a->GetFormat(), u"%e %m");
      EXPECT_EQ(a->GetSource(), u"QMFramework");
    }
  }
}

TEST_F(LogTest, EveryAppenderWritesAtItsThresholdAndDropsBelow) {
  ConsoleCapture console;
  const fs::path file = dir_ / "threshold.log";
  ApplyLogParams(Params(14, Wide(file), u"%e|%m"));
  GetFrameworkLog().Write(399, u"low");
  GetFrameworkLog().Write(400, u"high");
  // Console and file records end in a newline, while the event text below has none.
  EXPECT_EQ(console.Take(), L"error  |high\n");
  EXPECT_EQ(ReadFile(file), "error  |high\n");
  EXPECT_EQ(EventTexts(), std::vector<std::u16string>{u"error  |high"});
}

TEST_F(LogTest, EventTypeAndIdentifierByLevel) {
  struct Case {
    int level;
    win::WORD type;
    win::DWORD id;
  };
  // The levels sit on both sides of each boundary. Type and identifier change together at 200, 300
  // and 400, and everything below 200, negative levels included, shares the first pair.
  const Case cases[] = {
      {-5, 0, 0x2FFE0010},  {0, 0, 0x2FFE0010},   {150, 0, 0x2FFE0010}, {199, 0, 0x2FFE0010},
      {200, 4, 0x6FFE0011}, {250, 4, 0x6FFE0011}, {299, 4, 0x6FFE0011}, {300, 2, 0xAFFE0012},
      {399, 2, 0xAFFE0012}, {400, 1, 0xEFFE0013}, {500, 1, 0xEFFE0013}, {100000, 1, 0xEFFE0013},
  };
  // The threshold is below -5, the lowest level in the table, so no record is dropped and records
  // and cases keep the same index.
  GetFrameworkLog().AddAppender(new CEventLogAppender(-100, u"%s %e %m"));
  for (const Case& c : cases) GetFrameworkLog().Write(c.level, u"msg");
  const auto records = win::test::TakeEventRecords();
  ASSERT_EQ(records.size(), std::size(cases));
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].type, cases[i].type) << cases[i].level;
    EXPECT_EQ(records[i].eventId, cases[i].id) << cases[i].level;
    EXPECT_EQ(records[i].category, 0);
    // The event source is always the library's, whatever the log's source.
    EXPECT_EQ(records[i].source, u"QMFramework");
  }
  // Index 4 is the level 200 case: "info" is padded with three blanks, and the format adds a
  // fourth.
  EXPECT_EQ(records[4].text, u"QMFramework info    msg");
}

TEST_F(LogTest, EventSourceRegistrationIsTriedOnce) {
  // The counters run across the whole process, so the test compares against their values at the
  // start.
  const long open = win::test::OpenEventSourceCount();
  {
    win::test::FailEventSourceRegistration(true);
    CEventLogAppender appender(400, u"%m");
    const long calls = win::test::EventSourceRegistrationCount();
    // A record under the threshold must not trigger the registration, which waits for the first
    // record that is really to be written.
    appender.Append(399, u"below the threshold");
    EXPECT_EQ(win::test::EventSourceRegistrationCount(), calls);
    appender.Append(400, u"a");
    appender.Append(400, u"b");
    win::test::FailEventSourceRegistration(false);
    // Registration would succeed from here on, but the appender has used up its one attempt, so
    // this record is dropped too and the count stays at one.
    appender.Append(400, u"c");
    EXPECT_FALSE(appender.RegisterSource());
    EXPECT_EQ(win::test::EventSourceRegistrationCount(), calls + 1);
    EXPECT_TRUE(EventTexts().empty());
  }
  {
    CEventLogAppender appender(0, u"%m");
    const long calls = win::test::EventSourceRegistrationCount();
    for (const char16_t* text : {u"a", u"b", u"c"}) appender.Append(0, text);
    EXPECT_EQ(win::test::EventSourceRegistrationCount(), calls + 1);
    EXPECT_EQ(win::test::OpenEventSourceCount(), open + 1);
    EXPECT_EQ(EventTexts(), (std::vector<std::u16string>{u"a", u"b", u"c"}));
  }
  EXPECT_EQ(win::test::OpenEventSourceCount(), open);  // deregistered by the destructor
}

TEST_F(LogTest, FileIsAppendedToAndFlushedPerRecord) {
  const fs::path path = dir_ / "append.log";
  // The temporary stream is closed at the end of this statement, so the earlier line is on disk
  // before the appender opens the file.
  std::ofstream(path) << "earlier\n";
  {
    CFileAppender appender(400, Wide(path), u"%e|%m");
    appender.Append(400, u"one");
    // Read while the appender still holds the file open.
    EXPECT_EQ(ReadFile(path), "earlier\nerror  |one\n");
    appender.Append(399, u"dropped");
    // The accented letter exists in the ANSI code page as 0xE9, while the Greek capital omega does
    // not and turns into a question mark.
    appender.Append(500, u"caf\u00e9 \u03a9");
    // Narrow text in the ANSI code page.
    EXPECT_EQ(ReadFile(path), "earlier\nerror  |one\nfatal  |caf\xE9 ?\n");
  }
  // Opening the same file a second time must add to it, not truncate it.
  CFileAppender again(400, Wide(path), u"%m");
  again.Append(400, u"later");
  EXPECT_EQ(ReadFile(path), "earlier\nerror  |one\nfatal  |caf\xE9 ?\nlater\n");
}

TEST_F(LogTest, FileNamesOutsideTheAnsiCodePage) {
  // The directory has to exist beforehand, as the appender does not create missing ones.
  fs::create_directory(dir_ / "logs");
  // Both separators divide directories.
  ApplyLogParams(Params(4, Wide(dir_) + u"\\logs/\u03a9\u03bc\u03ad\u03b3\u03b1.log", u"%m"));
  GetFrameworkLog().Write(400, u"kept");
  EXPECT_EQ(ReadFile(dir_ / "logs" / u8"\u03a9\u03bc\u03ad\u03b3\u03b1.log"), "kept\n");

  // A narrow name is in the ANSI code page.
  CFileAppender narrow(400, (dir_ / "caf").string() + "\xE9.log", u"%m");
  narrow.Append(400, u"narrow");
  EXPECT_EQ(ReadFile(dir_ / u8"caf\u00e9.log"), "narrow\n");
}

TEST_F(LogTest, LoneSurrogatesInFileNamesBecomeReplacementCharacters) {
  struct Case {
    std::u16string name;
    const char8_t* file;
  };
  // The first name is split into two literals because a hex escape takes every hex digit that
  // follows, and the "b" would otherwise become part of it.
  const Case cases[] = {
      {u"a\xD800" u"b.log", u8"a\uFFFDb.log"},  // a high one inside
      {u"c\xDC00.log", u8"c\uFFFD.log"},            // a low one alone
      {u"end.log\xD800", u8"end.log\uFFFD"},        // a high one last
      {u"pair\xD83D\xDE00.log", u8"pair\U0001F600.log"},  // a pair stays one character
  };
  for (const Case& c : cases) {
    {
      CFileAppender appender(400, Wide(dir_) + u"/" + c.name, u"%m");
      appender.Append(400, u"kept");
    }
    EXPECT_EQ(ReadFile(dir_ / c.file), "kept\n") << reinterpret_cast<const char*>(c.file);
  }
}

TEST_F(LogTest, UnopenableFileDropsItsRecordsAndSaysSoOnce) {
  // Capture has to start before the settings are applied, so that a notice given while the file is
  // being opened is caught as well.
  win::test::CaptureDebugOutput(true);
  const std::u16string missing = Wide(dir_ / "missing" / "x.log");
  ASSERT_NO_THROW(ApplyLogParams(Params(4, missing)));
  // The appender stays in the log although its file can't be opened, and later writes to it are
  // simply dropped.
  ASSERT_EQ(test::LogAppenders().size(), 1u);
  GetFrameworkLog().Write(400, u"one");
  GetFrameworkLog().Write(400, u"two");
  const std::string notices = win::test::TakeDebugOutput();
  EXPECT_EQ(notices, "QMFramework: cannot open the log file \"" + ToNarrowString(missing) +
                         "\"; its records are dropped.\n");
  EXPECT_FALSE(fs::exists(dir_ / "missing"));

  // The same appender can still be pointed at a file that opens.
  CFileAppender appender(400, missing, u"%m");
  EXPECT_FALSE(appender.Open(missing));
  const fs::path good = dir_ / "good.log";
  EXPECT_TRUE(appender.Open(Wide(good)));
  EXPECT_TRUE(appender.Open(missing));  // already open: kept
  appender.Append(400, u"written");
  EXPECT_EQ(ReadFile(good), "written\n");
  appender.Close();
  // Once closed, the appender does not open its file again by itself, so this record is lost.
  appender.Append(400, u"after close");
  EXPECT_EQ(ReadFile(good), "written\n");
}

TEST_F(LogTest, LocalTimeFailureEndsWithoutRecursion) {
  ConsoleCapture console;
  const fs::path file = dir_ / "clock.log";
  ApplyLogParams(Params(14, Wide(file), u"%T %m"));
  std::vector<std::u16string> records;
  // Added after ApplyLogParams, which would have removed it. It does no formatting, so it also
  // shows any error record that gets into the log while the others fail.
  GetFrameworkLog().AddAppender(new Recorder(&records));
  test::SetLocalTimeReader(&FailLocalTime);

  // Every formatting appender drops the record; the error each one raises
  // is kept out of the log.
  GetFrameworkLog().Write(400, u"lost");
  // Constructing an InternalError normally logs it, which inside a write would start another write
  // with the same failing clock. The single entry shows that this does not happen.
  EXPECT_EQ(records, std::vector<std::u16string>{u"lost"});

  // Outside the log the error reaches the caller, and is logged once.
  records.clear();
  // This appender is not part of the log, so its error is raised outside any write and is logged
  // in the usual way.
  CEventLogAppender direct(0, u"%T");
  try {
    direct.Format(400, u"x");
    ADD_FAILURE() << "Format succeeded without a clock";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "A local time conversion error occurred.");
  }
  // Only the recorder receives this text: the log's three own appenders still have %T in their
  // format and fail on it again.
  EXPECT_EQ(records, std::vector<std::u16string>{u"Exception: A local time conversion error occurred."});
  EXPECT_EQ(console.Take(), L"");
  EXPECT_EQ(ReadFile(file), "");
  EXPECT_TRUE(EventTexts().empty());

  // Once the clock is back, the same thread logs again.
  test::SetLocalTimeReader(&ReadFixedTime);
  GetFrameworkLog().Write(400, u"back");
  EXPECT_EQ(console.Take(), L"2026-01-05T03:04:05+01:00 back\n");
  EXPECT_EQ(ReadFile(file), "2026-01-05T03:04:05+01:00 back\n");
  EXPECT_EQ(EventTexts(), std::vector<std::u16string>{u"2026-01-05T03:04:05+01:00 back"});
}

TEST_F(LogTest, ConsoleTakesEveryCharacter) {
  ConsoleCapture console;
  CConsoleAppender appender(0, u"%m");
  // A pair makes one character; a lone surrogate does not cost the record.
  appender.Append(0, u"a\U0001F600b \xD800!");
  // The surrogate pair arrives as one wide character, and the lone 0xD800 is replaced by U+FFFD
  // with the text after it intact.
  EXPECT_EQ(console.Take(), L"a\U0001F600b \xFFFD!\n");
}

}  // namespace
