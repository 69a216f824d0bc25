// The text lines of a route and the duration text.
#include <gtest/gtest.h>

#include "navigation/route_summary.h"

namespace {

// Checks the exact texts CRouteSummary produces, first for a duration alone and then for a whole
// route. The tests with rows share one set from ThreeEntries and vary the names and units. For
// these, BuildDirectionTexts replaces both output lists with a summary, a start line and one line
// per entry, and also changes the names it is given.
TEST(FormatDuration, MarginOfATenthAnd45Seconds) {
  // A tenth and 45 seconds are added first: 600 becomes 705, shown as 11.8 min, and 7200 becomes
  // 7965, or 2 hours and 12.75 minutes, shown as 13. 3232 passes the hour by only 0.2 seconds, so
  // no minutes follow. The negative total empties the text.
  struct Case {
    int seconds;
    const char16_t* text;
  } const cases[] = {
      {0, u"0.8 min"},    {3300, u"1hr, 1 min"},  {3232, u"1hr, "},
      {600, u"11.8 min"}, {7200, u"2hr, 13 min"}, {-5000, u""},
  };
  for (const Case& c : cases) {
    CString text(u"old");
    CRouteSummary::FormatDuration(c.seconds, text);
    EXPECT_EQ(text.ToUtf8(), CString(c.text).ToUtf8()) << c.seconds;
  }
}

RouteSegmentRow Row(int16_t entry, float length, float toManeuver, int8_t turn, int32_t seconds, float milesToGo) {
  RouteSegmentRow row{};
  row.entryIndex = entry;
  row.lengthMiles = length;
  row.toManeuverMiles = toManeuver;
  row.turn = turn;
  row.secondsToGo = seconds;
  row.milesToGo = milesToGo;
  return row;
}

// Three entries: two rows, one row, and the last entry of one row.
std::vector<RouteSegmentRow> ThreeEntries() {
  // milesToGo excludes the row itself, so the total is 0.5 + 2.5 = 3.00 miles.
  return {Row(0, 0.5f, 1.0f, 2, 320, 2.5f), Row(0, 0.5f, 0.5f, 2, 240, 2.0f), Row(1, 1.5f, 1.5f, -1, 0, 0.5f),
          Row(2, 0.5f, 0.5f, -5, 0, 0.0f)};
}

TEST(BuildDirectionTexts, SummaryStartAndOneLinePerEntry) {
  std::vector<RouteSegmentRow> rows = ThreeEntries();
  // One name more than entries: the first is the start street, and each later one belongs to the
  // line of one entry.
  std::vector<CString> names{CString(u"MAIN ST\\SR 58"), CString(u"ELM//NORTH"), CString(u"OAK//Q"),
                             CString(u"Dest.:12 OAK")};
  std::vector<CString> texts{CString(u"stale")};
  std::vector<int> kinds{1};
  CRouteSummary summary;
  EXPECT_EQ(summary.BuildDirectionTexts(texts, kinds, rows.data(), 4, names, false), 1);
  const std::vector<CString> expected{CString(u" Summary: Dist:3.00 mi, Time:6.6 min"), CString(u" Start on: MAIN ST"),
                                      CString(u" 1.00 mi   ELM North"), CString(u" 1.50 mi   OAK//Q"),
                                      CString(u" 0.50 mi   Dest.:12 OAK")};
  EXPECT_EQ(texts, expected);
  // Kinds 6 and 5 go with the summary and start lines; the rest are the entries' turn values.
  EXPECT_EQ(kinds, (std::vector<int>{6, 5, 2, -1, -5}));
  // The shown names are stored back.
  EXPECT_EQ(names[0], CString(u"MAIN ST"));
  EXPECT_EQ(names[1], CString(u"ELM North"));
}

TEST(BuildDirectionTexts, KilometresAndMissingNames) {
  std::vector<RouteSegmentRow> rows = ThreeEntries();
  std::vector<CString> names{CString(u"MAIN ST")};  // fewer names than entries
  std::vector<CString> texts;
  std::vector<int> kinds;
  CRouteSummary summary;
  summary.BuildDirectionTexts(texts, kinds, rows.data(), 4, names, true);
  ASSERT_EQ(texts.size(), 5u);
  // 3.00 miles times 1.609 is 4.83.
  EXPECT_EQ(texts[0], CString(u" Summary: Dist:4.83 km, Time:6.6 min"));
  EXPECT_EQ(texts[2], CString(u" 1.61 km   "));
  EXPECT_EQ(texts[4], CString(u" 0.80 km   "));
}

TEST(BuildDirectionTexts, NoRowsNoLines) {
  std::vector<CString> names, texts{CString(u"x")};
  std::vector<int> kinds{1};
  CRouteSummary summary;
  // A null row pointer goes with a count of 0, and the call still returns 1.
  EXPECT_EQ(summary.BuildDirectionTexts(texts, kinds, nullptr, 0, names, false), 1);
  EXPECT_TRUE(texts.empty());
  EXPECT_TRUE(kinds.empty());
}

}  // namespace
