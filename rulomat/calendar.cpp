/*
 * Converts between second counts since 1970 and broken-down dates, and finds weekdays by their
 * position in a month or year. The conversions rest on daysToMonth: timeToSeconds adds the
 * remaining fields to its day count, and secondsToTime searches it for the year and month holding
 * a day. timeToSeconds runs its result back through secondsToTime to normalise the caller's
 * fields.
 */
#include "calendar.h"

namespace rulomat {

namespace {

constexpr int32_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int32_t kWeekdayOfEpoch = 4;  // 1970-01-01 was a Thursday
constexpr int kDaysPerWeek = 7;

// Rounds down where C++ division rounds towards zero: floorDiv(-1, 86400) is -1, so the second
// before 1970 becomes 23:59:59 of the previous day.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t floorMod(int64_t a, int64_t b) { return a - floorDiv(a, b) * b; }

bool isLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days from 1970-01-01 to the first of a month (0..11) of a full year.
int64_t daysToMonth(int64_t year, int32_t month) {
  const int64_t leapYear = month < 2 ? year - 1 : year;  // this February counts only from March on
  // Leap days since 1970: March 2000 gives 8 - 1 + 1 = 8, for 1972 to 2000.
  const int64_t leapDays =
      floorDiv(leapYear - 1968, 4) - floorDiv(leapYear - 1900, 100) + floorDiv(leapYear - 1600, 400);
  return (year - 1970) * 365 + kDaysBeforeMonth[month] + leapDays;
}

}  // namespace

RulBrokenTime secondsToTime(int64_t seconds) {
  RulBrokenTime time{};
  const int64_t days = floorDiv(seconds, kSecondsPerDay);
  const int64_t inDay = seconds - days * kSecondsPerDay;
  time.hour = static_cast<int32_t>(inDay / kSecondsPerHour);
  time.minute = static_cast<int32_t>(inDay % kSecondsPerHour / 60);
  time.second = static_cast<int32_t>(inDay % 60);
  time.weekday = static_cast<int32_t>(floorMod(days + kWeekdayOfEpoch, kDaysPerWeek));

  // Estimate the year from the average year length, then correct it.
  int64_t year = 1970 + floorDiv(days * 400, 146097);
  while (daysToMonth(year, 0) > days) --year;
  while (daysToMonth(year + 1, 0) <= days) ++year;
  // Stops at January at the latest, since the year loops left daysToMonth(year, 0) <= days.
  int32_t month = 11;
  while (daysToMonth(year, month) > days) --month;
  time.year = static_cast<int32_t>(year - kYearBase);
  time.month = month;
  time.day = static_cast<int32_t>(days - daysToMonth(year, month) + 1);
  time.yearDay = static_cast<int32_t>(days - daysToMonth(year, 0));
  return time;
}

int64_t timeToSeconds(RulBrokenTime* time) {
  // Month 14 becomes March of the next year, month -1 December of the year before.
  int64_t year = static_cast<int64_t>(time->year) + kYearBase + floorDiv(time->month, 12);
  const auto month = static_cast<int32_t>(floorMod(time->month, 12));
  const int64_t days = daysToMonth(year, month) + time->day - 1;
  const int64_t seconds = ((days * 24 + time->hour) * 60 + time->minute) * 60 + time->second;
  // secondsToTime returns a zero daylight field, so the caller's value is saved across the
  // rewrite.
  const int32_t daylight = time->daylight;
  *time = secondsToTime(seconds);
  time->daylight = daylight;
  return seconds;
}

int32_t daysInMonth(int32_t year, int32_t month) {
  static constexpr int32_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return -1;
  if (month == 2 && isLeapYear(year)) return 29;
  return kLengths[month - 1];
}

int32_t weekdayOf(int32_t year, int32_t month, int32_t day) {
  return static_cast<int32_t>(floorMod(daysToMonth(year, month - 1) + day - 1 + kWeekdayOfEpoch, kDaysPerWeek));
}

// code = 10 * occurrence + weekday (1 = Sunday).
static bool splitCode(int32_t code, int32_t* occurrence, int32_t* weekday) {
  *occurrence = code / 10;
  *weekday = code % 10;
  return *occurrence >= 1 && *weekday >= 1 && *weekday <= kDaysPerWeek;
}

// Code 23 asks for the second Tuesday. January 2024 starts on a Monday (1), so the first Tuesday
// is one day later and the result is 1 + 1 + 7 = 9. A day past the month's end gives -1.
int32_t nthWeekdayFromStart(int32_t year, int32_t month, int32_t code) {
  int32_t occurrence, weekday;
  const int32_t length = daysInMonth(year, month);
  if (length < 0 || !splitCode(code, &occurrence, &weekday)) return -1;
  const int32_t firstWeekday = weekdayOf(year, month, 1);
  const auto day = static_cast<int32_t>(1 + floorMod(weekday - 1 - firstWeekday, kDaysPerWeek) +
                                        kDaysPerWeek * (static_cast<int64_t>(occurrence) - 1));
  return day > length ? -1 : day;
}

// Code 11 asks for the last Sunday: 31 October 2024 is a Thursday (4), so the result is 31 - 4 =
// 27.
int32_t nthWeekdayFromEnd(int32_t year, int32_t month, int32_t code) {
  int32_t occurrence, weekday;
  const int32_t length = daysInMonth(year, month);
  if (length < 0 || !splitCode(code, &occurrence, &weekday)) return -1;
  const int32_t lastWeekday = weekdayOf(year, month, length);
  const int64_t day = length - floorMod(lastWeekday - (weekday - 1), kDaysPerWeek) -
                      kDaysPerWeek * (static_cast<int64_t>(occurrence) - 1);
  return day < 1 ? -1 : static_cast<int32_t>(day);
}

// 2024 starts on a Monday, so week 1 with weekday 1 gives 7 - 1 + 1 - 7 = 0, which is Sunday, 31
// December 2023.
int32_t weekDayOfJanuary(int32_t year, int32_t week, int32_t weekday) {
  const int32_t januaryFirst = weekdayOf(year, 1, 1);
  return static_cast<int32_t>(7 * static_cast<int64_t>(week) - januaryFirst + weekday - 7);
}

}  // namespace rulomat
