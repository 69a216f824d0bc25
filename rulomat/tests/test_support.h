// Small builders shared by the rule-library tests.
#pragma once

#include <cstring>

#include "rulomat.h"

namespace rulomat_test {

// A query moment (month 1..12) and the span after it in seconds.
inline RulQueryTime queryTime(int year, int month, int day, int hour, int minute, int second, int span) {
  RulQueryTime time{};
  time.start.year = year - 1900;
  time.start.month = month - 1;
  time.start.day = day;
  time.start.hour = hour;
  time.start.minute = minute;
  time.start.second = second;
  time.span = span;
  return time;
}

inline RulAttr attr(const char* code, const char* value, const char* second, int kind = 3) {
  return RulAttr{
      code, value, second, kind, static_cast<int32_t>(std::strlen(value)), static_cast<int32_t>(std::strlen(second))};
}

}  // namespace rulomat_test
