#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "../calendar.h"
#include "../parser.h"
#include "../time_domain.h"
#include "test_support.h"

using namespace rulomat;
using rulomat_test::queryTime;

namespace {

TEST(RulCalendarTest, DaysInMonth) {
  EXPECT_EQ(daysInMonth(2024, 2), 29);
  EXPECT_EQ(daysInMonth(2026, 2), 28);
  EXPECT_EQ(daysInMonth(1900, 2), 28);
  EXPECT_EQ(daysInMonth(2000, 2), 29);
  EXPECT_EQ(daysInMonth(2026, 4), 30);
  EXPECT_EQ(daysInMonth(2026, 12), 31);
  EXPECT_EQ(daysInMonth(2026, 0), -1);
  EXPECT_EQ(daysInMonth(2026, 13), -1);
}

TEST(RulCalendarTest, NthWeekday) {
  // April 2026 starts on a Wednesday and ends on a Thursday; the offsets
  // from the first and last weekday go negative before the modulo.
  struct Case {
    int32_t code;
    int32_t fromStart;
    int32_t fromEnd;
  } cases[] = {
      {11, 5, 26},   // Sunday
      {14, 1, 29},   // Wednesday
      {15, 2, 30},   // Thursday
      {16, 3, 24},   // Friday
      {54, 29, 1},   // 5th Wednesday / 5th from the end
      {56, -1, -1},  // no 5th Friday
      {10, -1, -1},  // weekday 0 does not exist
      {18, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nthWeekdayFromStart(2026, 4, c.code), c.fromStart) << c.code;
    EXPECT_EQ(nthWeekdayFromEnd(2026, 4, c.code), c.fromEnd) << c.code;
  }
  EXPECT_EQ(nthWeekdayFromStart(2026, 9, 13), 1);  // September 2026 starts on a Tuesday
}

TEST(RulCalendarTest, WeekDay) {
  EXPECT_EQ(weekDayOfJanuary(2026, 1, 1), -3);  // Sunday 28 December 2025
  EXPECT_EQ(weekDayOfJanuary(2026, 1, 5), 1);   // Thursday 1 January
  EXPECT_EQ(weekDayOfJanuary(2023, 1, 1), 1);   // 2023 starts on a Sunday
  EXPECT_EQ(weekDayOfJanuary(2026, 3, 2), 12);
}

TEST(RulCalendarTest, TimeToSecondsNormalises) {
  RulBrokenTime epoch{};
  epoch.day = 1;
  epoch.year = 70;
  EXPECT_EQ(timeToSeconds(&epoch), 0);
  EXPECT_EQ(epoch.weekday, 4);

  RulBrokenTime leap = queryTime(2000, 3, 1, 0, 0, 0, 0).start;
  EXPECT_EQ(timeToSeconds(&leap), 951868800);
  EXPECT_EQ(leap.yearDay, 60);

  RulBrokenTime carried = queryTime(2026, 1, 32, 0, 0, 0, 0).start;
  timeToSeconds(&carried);
  EXPECT_EQ(carried.month, 1);
  EXPECT_EQ(carried.day, 1);
  EXPECT_EQ(carried.weekday, 0);  // Sunday 1 February 2026

  RulBrokenTime back = queryTime(2026, 3, 1, -1, 0, 0, 0).start;
  timeToSeconds(&back);
  EXPECT_EQ(back.month, 1);
  EXPECT_EQ(back.day, 28);
  EXPECT_EQ(back.hour, 23);
  EXPECT_EQ(back.weekday, 6);

  RulBrokenTime monthOver = queryTime(2026, 14, 1, 0, 0, 0, 0).start;
  timeToSeconds(&monthOver);
  EXPECT_EQ(monthOver.year, 127);
  EXPECT_EQ(monthOver.month, 1);
}

TEST(RulWindowTest, RefusesWindowsOutsideTheSecondsCount) {
  RulWindow window{};
  RulQueryTime time = queryTime(2026, 3, 2, 7, 0, 0, 7200);
  ASSERT_EQ(windowFromQuery(&time, &window), RUL_OK);
  EXPECT_EQ(window.t1 - window.t0, 7200u);
  EXPECT_EQ(window.end.hour, 9);
  EXPECT_EQ(window.start.weekday, 1);

  const RulQueryTime refused[] = {
      queryTime(2026, 3, 2, 7, 0, 0, -1),       // ends before it starts
      queryTime(1969, 12, 31, 23, 0, 0, 7200),  // starts before 1970
      queryTime(2106, 2, 7, 6, 28, 15, 1),      // ends past the last second
      queryTime(2200, 1, 1, 0, 0, 0, 0),
  };
  for (const RulQueryTime& t : refused) EXPECT_EQ(windowFromQuery(&t, &window), -501) << t.start.year;
  EXPECT_EQ(windowFromQuery(nullptr, &window), -501);
}

class RulTermTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(recordPoolCreate(&records_, 0), RUL_OK); }
  void TearDown() override {
    poolFree(&pool_);
    recordPoolDestroy(records_);
  }

  // Intervals of a single term, as seconds since the window's start, or the
  // error code in the first value.
  std::vector<std::pair<int64_t, int64_t>> intervals(const std::string& term, const RulQueryTime& time,
                                                     int32_t* result) {
    const std::string text = "A T(" + term + ")";
    RulNode* rule = nullptr;
    EXPECT_EQ(parseRuleText(text.c_str(), static_cast<int32_t>(text.size()), &rule, records_), 1) << term;
    RulWindow window{};
    EXPECT_EQ(windowFromQuery(&time, &window), RUL_OK);
    RulInterval* list = nullptr;
    *result = termFromSpec(&pool_, window, *rule->rule.time, &list);
    std::vector<std::pair<int64_t, int64_t>> out;
    for (int32_t i = 0; i < *result; ++i)
      out.emplace_back(int64_t{list[i].from} - window.t0, int64_t{list[i].to} - window.t0);
    return out;
  }

  RulRecordPool* records_ = nullptr;
  RulPool pool_;
};

using Intervals = std::vector<std::pair<int64_t, int64_t>>;
constexpr int64_t kHour = 3600;

TEST_F(RulTermTest, Examples) {
  // 2 March 2026 is a Monday, 1 September 2026 a Tuesday.
  const RulQueryTime mondayMorning = queryTime(2026, 3, 2, 7, 0, 0, 2 * kHour);
  const RulQueryTime mondayMidnight = queryTime(2026, 3, 2, 0, 0, 0, kHour);
  const RulQueryTime monday = queryTime(2026, 3, 2, 0, 0, 0, 24 * kHour - 1);
  const RulQueryTime tuesday = queryTime(2026, 3, 3, 0, 0, 0, 24 * kHour - 1);
  const RulQueryTime march1 = queryTime(2026, 3, 1, 0, 0, 0, 2 * kHour);
  const RulQueryTime september1 = queryTime(2026, 9, 1, 10, 0, 0, kHour);
  const RulQueryTime september8 = queryTime(2026, 9, 8, 10, 0, 0, kHour);
  const RulQueryTime late = queryTime(2026, 3, 2, 10, 0, 0, 2 * kHour);
  struct Case {
    const char* term;
    RulQueryTime time;
    int32_t result;
    Intervals expected;
  } cases[] = {
      {"[(h8){h2}]", mondayMorning, 1, {{kHour, 2 * kHour}}},
      {"[(h22){h4}]", mondayMidnight, 1, {{0, kHour}}},
      {"[(h8){-h2}]", monday, 1, {{6 * kHour, 8 * kHour}}},
      {"[(h0){d1}]", mondayMorning, 1, {{0, 2 * kHour}}},
      {"[(t2h8){h1}]", monday, 1, {{8 * kHour, 9 * kHour}}},
      {"[(t2h8){h1}]", tuesday, 0, {}},
      {"[(M2d29){h1}]", march1, 1, {{0, kHour}}},
      {"[(f13){h24}]", september1, 1, {{0, kHour}}},
      {"[(f13){h24}]", september8, 0, {}},
      {"[(l13){h24}]", september8, 0, {}},
      {"[(y2026M3d2h8){h1}]", monday, 1, {{8 * kHour, 9 * kHour}}},
      {"[(y2026M3t2h8){h1}]", monday, 1, {{8 * kHour, 9 * kHour}}},
      {"[(y2026w10t2h8){h1}]", monday, 1, {{8 * kHour, 9 * kHour}}},
      {"[(m30){m15}]", late, 2, {{30 * 60, 45 * 60}, {90 * 60, 105 * 60}}},
      {"[(m30){h1}]", late, 1, {{0, 2 * kHour}}},
      {"[(y2005d5){h1}]", monday, 0, {}},  // a year and a day without a month
      {"[(s30){m1}]", monday, -501, {}},
      {"[(y2005M5t2h8){d8}]", monday, -501, {}},
      {"[(M5t2m0){h1}]", monday, -501, {}},
      {"[(h8z3){h1}]", monday, -1, {}},
      {"[(y2026M2l13){h1}]", monday, 0, {}},
      {"[(t2h8){d6h23}]", monday, 2, {{0, 7 * kHour}, {8 * kHour, 24 * kHour - 1}}},
      {"[(t2h8){d7}]", monday, 1, {{0, 24 * kHour - 1}}},  // a whole week or more: the whole window
  };
  for (const Case& c : cases) {
    int32_t result = 0;
    const Intervals got = intervals(c.term, c.time, &result);
    EXPECT_EQ(result, c.result) << c.term;
    if (result >= 0) {
      EXPECT_EQ(got, c.expected) << c.term;
    }
  }
}

TEST_F(RulTermTest, EveryRepetitionFitsTheListSizedForIt) {
  // Each kind of start pattern, with and without an hour, over windows that
  // cross a month's, a leap day's and a year's end: the intervals made never
  // outnumber the candidates counted for the list.
  // Durations just short of the repetition make the earliest and latest
  // candidates reach into the window too.
  const char* terms[] = {"[(h8){h23}]",         "[(m30){m59}]",        "[(t2h8){d6}]",          "[(t2m0){m59}]",
                         "[(d31h8){d27}]",      "[(d31m0){m59}]",      "[(f13h8){d27}]",        "[(l13m0){m59}]",
                         "[(M2t2h8){d6}]",      "[(M2d29h8){M11}]",    "[(M2d29m0){m59}]",      "[(M2f13h8){M11}]",
                         "[(M2l13m0){m59}]",    "[(w9t2h8){M11}]",     "[(y2028M2d29m0){m59}]", "[(y2028M2l13h8){d6}]",
                         "[(y2028M2t2h8){d6}]", "[(y2028w9t2m0){m59}]"};
  const RulQueryTime windows[] = {queryTime(2028, 2, 28, 23, 0, 0, 2 * kHour),
                                  queryTime(2027, 12, 31, 0, 0, 0, 70 * 24 * kHour),
                                  queryTime(2026, 1, 1, 0, 0, 0, 3 * 366 * 24 * kHour)};
  for (const char* term : terms) {
    for (const RulQueryTime& window : windows) {
      int32_t result = 0;
      intervals(term, window, &result);
      EXPECT_GE(result, 0) << term << " from " << window.start.year + 1900;
    }
  }
}

TEST_F(RulTermTest, OnceOnlyWeekdayThatDoesNotExistIsRefused) {
  // February 2026 has no 5th Monday.
  int32_t result = 0;
  intervals("[(y2026M2f52h8){h1}]", queryTime(2026, 3, 2, 0, 0, 0, 60), &result);
  EXPECT_EQ(result, -501);
}

TEST_F(RulTermTest, FieldsBeyondTheRuleTextAreRefused) {
  // Patterns that reach the evaluator without a rule text; the sums of a
  // candidate and such a field would overflow.
  RulWindow window{};
  const RulQueryTime time = queryTime(2026, 3, 2, 0, 0, 0, 3600);
  ASSERT_EQ(windowFromQuery(&time, &window), RUL_OK);
  const RulStartPattern onceAtEight{2026, 3, -1, 2, -1, -1, -1, 8, 0, 0};
  const RulStartPattern everyWeekday{-1, -1, -1, -1, -1, -1, INT32_MAX, 8, 0, 0};
  const RulStartPattern farYear{40000, 3, -1, 2, -1, -1, -1, 8, 0, 0};
  const RulDuration oneHour{1, 0, 0, 0, 0, 1, 0, 0};
  const RulDuration endless{1, 0, 0, 0, 0, INT32_MAX, 0, 0};
  RulInterval* list = nullptr;
  EXPECT_EQ(termIntervals(&pool_, window, onceAtEight, oneHour, &list), 0);
  EXPECT_EQ(termIntervals(&pool_, window, onceAtEight, endless, &list), -501);
  EXPECT_EQ(termIntervals(&pool_, window, everyWeekday, oneHour, &list), -501);
  EXPECT_EQ(termIntervals(&pool_, window, farYear, oneHour, &list), -501);
}

TEST_F(RulTermTest, WidestWindowStaysBounded) {
  // Every hour from 1970 to 2106: the candidates are counted in 64 bits and
  // the clipped ends stay inside the window.
  int32_t result = 0;
  const Intervals got = intervals("[(m0){m1}]", queryTime(1970, 1, 1, 0, 0, 0, INT32_MAX), &result);
  ASSERT_GT(result, 0);
  EXPECT_EQ(got.front().first, 0);
  EXPECT_LE(got.back().second, INT32_MAX);
}

}  // namespace
