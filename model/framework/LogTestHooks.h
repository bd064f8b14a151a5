// Test-only controls of the framework log. Never used by the library itself.
#pragma once

#include <vector>

namespace kestrel::framework {
class CLogAppender;
}

namespace kestrel::framework::test {

// The current local time as records are stamped with it: the broken-down
// time (month 1-12, four-digit year), the minutes west of UTC of standard
// time and whether daylight-saving time is in effect.
struct LocalTime {
  int year;
  int month;
  int day;
  int hour;
  int minute;
  int second;
  int minutesWest;
  bool daylight;
};

// Reads the local time into its argument; false when it cannot be had.
using LocalTimeReader = bool (*)(LocalTime& time);

// Replaces the clock the log formats records with; null restores the
// system's.
void SetLocalTimeReader(LocalTimeReader reader);

// The appenders of the framework log, in list order. The log owns them.
std::vector<const CLogAppender*> LogAppenders();

}  // namespace kestrel::framework::test
