#include "places/trip_file.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "navigation/nmea_parse.h"

// In the points' own (global) namespace, so that comparing vectors of them finds it.
static bool operator==(const BinPoint& a, const BinPoint& b) { return a.x == b.x && a.y == b.y; }

namespace {

using namespace std::string_view_literals;

std::string Utf16Le(std::u16string_view text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// "12!-3\n-7!40\n": latitude first, each character two bytes, no byte-order mark.
constexpr std::string_view kTwoPointTrip =
    "1\0"
    "2\0"
    "!\0"
    "-\0"
    "3\0"
    "\n\0"
    "-\0"
    "7\0"
    "!\0"
    "4\0"
    "0\0"
    "\n\0"sv;
const std::vector<BinPoint> kTwoPoints = {{-3, 12}, {40, -7}};

TEST(TripFile, WritesUtf16LinesLatitudeFirst) {
  EXPECT_EQ(kavio::TripFileBytes(kTwoPoints), std::string(kTwoPointTrip));
  EXPECT_EQ(kavio::ReadTripFileBytes(kTwoPointTrip), kTwoPoints);
}

TEST(TripFile, WrittenPointsReadBackInPlaceAndOrder) {
  std::vector<BinPoint> points = {{-134217728, 67108864}, {134217728, -67108864}, {0, 0}, {-33740845, 9320675}};
  for (int i = 0; i < 120; ++i) points.push_back({1000 * i - 7, -333 * i + 5});
  EXPECT_EQ(kavio::ReadTripFileBytes(kavio::TripFileBytes(points)), points);
  EXPECT_TRUE(kavio::ReadTripFileBytes(kavio::TripFileBytes({})).empty());
}

struct DamagedCase {
  const char* what;
  std::string bytes;
  std::vector<BinPoint> points;
};

TEST(TripFile, DamagedFilesGiveOnlyTheirSoundPoints) {
  const std::u16string longLine(1000, u'7');
  const DamagedCase cases[] = {
      {"empty", "", {}},
      {"CR LF line ends", Utf16Le(u"12!-3\r\n-7!40\r\n"), kTwoPoints},
      {"no last line feed", Utf16Le(u"12!-3\n-7!40"), {{-3, 12}}},
      {"odd last byte", Utf16Le(u"12!-3\n-7!40\n") + "5", kTwoPoints},
      {"last line feed cut in half", Utf16Le(u"12!-3\n-7!40") + "\n", {{-3, 12}}},
      {"garbage lines", Utf16Le(u"hello\n\n12!-3\n!\n5!\n!5\n1!2!3\n 1!2\n1!2x\n+!1\n9\0!1\n-7!40\n"sv), kTwoPoints},
      // The writer's longest line has 23 characters; one more and the line is dropped whole.
      {"longest written line", Utf16Le(u"00000000000000000012!-3\r\n-7!40\n"), kTwoPoints},
      {"line one character too long", Utf16Le(u"000000000000000000012!-3\n-7!40\n"), {{40, -7}}},
      {"huge line", Utf16Le(longLine + u"!1\n12!-3\n" + longLine + u"\n-7!40\n"), kTwoPoints},
      // Wrapped to 32 or 64 bits these would read as 12; they are far outside the world.
      {"numbers past 32 bits", Utf16Le(u"4294967308!-3\n12!4294967293\n-7!40\n"), {{40, -7}}},
      {"numbers past 64 bits", Utf16Le(u"18446744073709551628!1\n-7!40\n"), {{40, -7}}},
      {"the world's edges", Utf16Le(u"67108864!-134217728\n-67108865!0\n0!134217729\n"), {{-134217728, 67108864}}},
  };
  for (const DamagedCase& c : cases) EXPECT_EQ(kavio::ReadTripFileBytes(c.bytes), c.points) << c.what;
}

// A write cut anywhere in the last line leaves only the points before it: cut to
// "30784220!-21585" the line would read as a point about 29 degrees away.
TEST(TripFile, WriteCutInsideTheLastLineLeavesThePointsBeforeIt) {
  const std::vector<BinPoint> points = {{-3, 12}, {-21585440, 30784220}};
  const std::string whole = kavio::TripFileBytes(points);
  const size_t lastLine = kavio::TripFileBytes({points[0]}).size();
  for (size_t cut = lastLine; cut < whole.size(); ++cut)
    EXPECT_EQ(kavio::ReadTripFileBytes(std::string_view(whole).substr(0, cut)), std::vector<BinPoint>{points[0]})
        << "cut after " << cut << " bytes";
  EXPECT_EQ(kavio::ReadTripFileBytes(whole), points);
}

GpsFix FixAt(double latitude, double longitude, double altitude, double speed, double course) {
  GpsFix fix{};
  fix.latitude = latitude;
  fix.longitude = longitude;
  fix.altitude = altitude;
  fix.speed = speed;
  fix.course = course;
  return fix;
}

TEST(TripLog, HeaderNamesTheColumns) {
  EXPECT_EQ(kavio::TripLogHeader(), std::string("  Latitude") + "   Longitude" + "  Alt." + "  Speed" + " Heading" +
                                        "  Date      " + " Time    " + "\r\n");
}

TEST(TripLog, LinesCarryTheFixAndTheLocalDate) {
  const SYSTEMTIME local{2026, 3, 0, 7, 9, 5, 2, 0};
  const GpsFix fix = FixAt(61.5, -23.75, 350.4, 60.5, 90.25);
  EXPECT_EQ(kavio::TripLogLine(fix, false, local),
            " 61.500000, -23.750000,  350, 60.50, 90.25,  03/07/2026 09:05:02\r\n");
  // The simulation reports twice the speed it drives at.
  EXPECT_EQ(kavio::TripLogLine(fix, true, local),
            " 61.500000, -23.750000,  350, 30.25, 90.25,  03/07/2026 09:05:02\r\n");
  const SYSTEMTIME late{1999, 12, 0, 31, 23, 59, 58, 0};
  EXPECT_EQ(kavio::TripLogLine(FixAt(-33.865, -151.2094, 1e20, 1e15, 359.999), true, late),
            "-33.865000,-151.209400,100000000000000000000,500000000000000.00,360.00,  12/31/1999 23:59:58\r\n");
}

// The ticks on which points are taken over `ticks` ticks of a receiver moving `step` units a tick.
std::vector<int> TicksTaken(int period, int ticks, BinPoint start, BinPoint step) {
  std::vector<int> taken;
  int counter = 0;
  std::optional<BinPoint> last;
  BinPoint position = start;
  for (int tick = 1; tick <= ticks; ++tick) {
    if (kavio::IsTripPointDue(counter, period, last, position)) {
      taken.push_back(tick);
      last = position;
    }
    position = {position.x + step.x, position.y + step.y};
  }
  return taken;
}

TEST(TripRecorder, MovingReceiverGivesAPointEachPeriodAndTwoTicks) {
  EXPECT_EQ(TicksTaken(kavio::kDefaultTripPeriod, 100, {5000, 5000}, {1000, 0}), (std::vector<int>{32, 64, 96}));
  EXPECT_EQ(TicksTaken(5, 22, {5000, 5000}, {0, -200}), (std::vector<int>{7, 14, 21}));
}

TEST(TripRecorder, StandingReceiverAddsNothingAfterItsFirstPoint) {
  // The first point is taken wherever the receiver stands, also beside the point 0, 0.
  EXPECT_EQ(TicksTaken(kavio::kDefaultTripPeriod, 1000, {10, 20}, {0, 0}), (std::vector<int>{32}));

  int counter = 0;
  const BinPoint last{5000, 5000};
  for (int tick = 0; tick < 200; ++tick)
    EXPECT_FALSE(kavio::IsTripPointDue(counter, kavio::kDefaultTripPeriod, last, {5100, 4900}));
  // The counter went on meanwhile: the first move past 100 units is taken at once.
  EXPECT_TRUE(kavio::IsTripPointDue(counter, kavio::kDefaultTripPeriod, last, {5000, 5101}));
  EXPECT_EQ(counter, 0);
}

std::vector<std::pair<int, int>> Thinned(const std::vector<POINT>& screen) {
  std::vector<std::pair<int, int>> kept;
  for (const POINT& p : kavio::ThinTracePoints(screen, 10)) kept.emplace_back(p.x, p.y);
  return kept;
}

TEST(TripTrace, PointsWithinTenPixelsOfTheLastDrawnOnBothAxesAreLeftOut) {
  // 10 pixels on both axes is still too close; 11 on one axis is enough. A point is judged
  // against the last drawn one, not the last one given, so a slow drift is still drawn.
  EXPECT_EQ(Thinned({{50, 50}, {60, 60}, {61, 50}, {61, 40}, {61, 61}}),
            (std::vector<std::pair<int, int>>{{50, 50}, {61, 50}, {61, 61}}));
  EXPECT_EQ(Thinned({{0, 0}, {4, 0}, {8, 0}, {12, 0}, {16, 0}, {20, 0}, {24, 0}}),
            (std::vector<std::pair<int, int>>{{0, 0}, {12, 0}, {24, 0}}));
  // The first point is drawn whatever follows it; a point back on it is not.
  EXPECT_EQ(Thinned({{-5, 300}, {-5, 300}}), (std::vector<std::pair<int, int>>{{-5, 300}}));
  EXPECT_TRUE(Thinned({}).empty());
}

struct NameCase {
  const char16_t* typed;
  const char16_t* trip;  // nullptr: refused
  const char16_t* log;
};

TEST(TripNames, TypedNameIsOneFileWithItsExtension) {
  const NameCase cases[] = {
      {u"trp-north", u"trp-north.trp", u"trp-north.txt"},
      {u"x.TRP", u"x.TRP", u"x.txt"},
      {u"mytrip.trp", u"mytrip.trp", u"mytrip.txt"},
      {u"old.trp.bak", u"old.trp.bak.trp", u"old.trp.bak.txt"},
      {u"R\u00e9union 2", u"R\u00e9union 2.trp", u"R\u00e9union 2.txt"},
      {u"...", u"....trp", u"....txt"},
      {u"", nullptr, nullptr},
      {u".", nullptr, nullptr},
      {u"..", nullptr, nullptr},
      {u"a/b", nullptr, nullptr},
      {u"..\\Windows\\x", nullptr, nullptr},
      {u"C:x", nullptr, nullptr},
      {u"tab\tname", nullptr, nullptr},
      {u"del\u007f", nullptr, nullptr},
  };
  const CString folder = u"\\My Documents\\";
  for (const NameCase& c : cases) {
    const CString typed = c.typed;
    SCOPED_TRACE(typed.ToUtf8());
    ASSERT_EQ(kavio::IsSingleFileName(typed), c.trip != nullptr);
    if (!c.trip) continue;
    const CString path = folder + kavio::WithExtension(typed, u".trp");
    EXPECT_EQ(path, folder + c.trip);
    EXPECT_EQ(kavio::TripLogPath(path), folder + c.log);
  }
}

TEST(TripNames, ExportNameGetsItsOwnExtension) {
  EXPECT_EQ(kavio::WithExtension(u"mytrip", u".txt"), CString(u"mytrip.txt"));
  EXPECT_EQ(kavio::WithExtension(u"List.TXT", u".txt"), CString(u"List.TXT"));
  EXPECT_EQ(kavio::WithExtension(u"trip.trp", u".txt"), CString(u"trip.trp.txt"));
}

}  // namespace
