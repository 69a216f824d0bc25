// Calendar arithmetic on broken-down times, without time zones.
#pragma once

#include <cstdint>

#include "rulomat.h"

namespace rulomat {

constexpr int32_t kSecondsPerDay = 86400;
constexpr int32_t kSecondsPerHour = 3600;
constexpr int32_t kSecondsPerWeek = 7 * kSecondsPerDay;
constexpr int32_t kYearBase = 1900;  // broken-down years count from here

// Seconds since 1970-01-01 00:00; fields out of range carry over. Rewrites
// *time in range with its weekday and day of the year.
int64_t timeToSeconds(RulBrokenTime* time);
// The broken-down time of a count of seconds since 1970.
RulBrokenTime secondsToTime(int64_t seconds);

int32_t daysInMonth(int32_t year, int32_t month);
// Weekday (0 = Sunday) of a date; month 1..12, full year.
int32_t weekdayOf(int32_t year, int32_t month, int32_t day);
int32_t nthWeekdayFromStart(int32_t year, int32_t month, int32_t code);
int32_t nthWeekdayFromEnd(int32_t year, int32_t month, int32_t code);
int32_t weekDayOfJanuary(int32_t year, int32_t week, int32_t weekday);

}  // namespace rulomat
