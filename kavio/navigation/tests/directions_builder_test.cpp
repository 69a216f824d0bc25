// The direction rows of routes over small maps: entries, names, turns and what is to go.
#include <gtest/gtest.h>

#include <cmath>

#include "direction_maps.h"
#include "frame/tests/fake_message_box.h"
#include "navigation/directions_builder.h"

namespace {

using directions_test::At;
using directions_test::kBlock;
using directions_test::R;
using directions_test::Road;
using directions_test::TestMap;
using tgxwrite::Point;

constexpr const char* kStreet = "3 D    2";
constexpr const char* kHighway = "11L    4";
constexpr const char* kExitRamp = "9EF    2";
constexpr const char* kRoundabout = "8 D    2";

std::vector<Point> Line(Point a, Point b, int pieces) {
  std::vector<Point> points;
  for (int k = 0; k <= pieces; ++k) points.push_back({a.x + (b.x - a.x) / pieces * k, a.y + (b.y - a.y) / pieces * k});
  return points;
}

struct Built {
  int result = 0;
  std::vector<RouteSegmentRow> rows;
  std::vector<CString> names;
};

// The rows of the route over the records, as the map view would build them.
Built BuildRoute(const TestMap& map, const std::vector<RouteRecord>& records, std::vector<int> stops = {}) {
  Built built;
  CDirectionsBuilder builder(map.reader(), map.route(), records.data(), static_cast<int>(records.size()));
  builder.destinationLabel = u":HOME";
  const int count = builder.CountSegments();
  built.rows.assign(static_cast<size_t>(count) + 2, RouteSegmentRow{});
  built.result = builder.Build(built.rows.data(), count, built.names, static_cast<int>(stops.size()), stops.data());
  built.rows.resize(static_cast<size_t>(count));
  return built;
}

// What is to go from each row, against sums made here: the row's own length and time are
// not part of its values.
void ExpectToGo(const Built& built) {
  float miles = 0;
  int32_t seconds = 0;
  for (size_t i = built.rows.size(); i-- > 0;) {
    EXPECT_FLOAT_EQ(built.rows[i].milesToGo, miles) << "row " << i;
    EXPECT_EQ(built.rows[i].secondsToGo, seconds) << "row " << i;
    miles += built.rows[i].lengthMiles;
    seconds += static_cast<int32_t>(built.rows[i].lengthMiles * 3600.0f / static_cast<float>(built.rows[i].speedMph));
  }
}

// One entry as the test expects it: its name, turn, rows and the kind of the road after it.
struct Entry {
  const char16_t* name;
  int turn;
  int rows;
  int nextKind;
};

// Checks the rows entry by entry against the expected entries, and the to-go values
// against sums made here.
void ExpectEntries(const Built& built, const std::vector<Entry>& entries) {
  ASSERT_EQ(built.result, 1);
  ASSERT_EQ(built.names.size(), entries.size() + 1);
  EXPECT_EQ(built.names.back(), CString(u"Dest.:HOME"));
  size_t row = 0;
  for (size_t e = 0; e < entries.size(); ++e) {
    EXPECT_EQ(built.names[e].ToUtf8(), CString(entries[e].name).ToUtf8()) << "entry " << e;
    ASSERT_LE(row + entries[e].rows, built.rows.size()) << "entry " << e;
    double length = 0;
    for (int k = 0; k < entries[e].rows; ++k) length += built.rows[row + k].lengthMiles;
    for (int k = 0; k < entries[e].rows; ++k, ++row) {
      const RouteSegmentRow& r = built.rows[row];
      const bool finalRow = row + 1 == built.rows.size();
      EXPECT_EQ(r.entryIndex, static_cast<int16_t>(e)) << "row " << row;
      EXPECT_EQ(r.entryRows, entries[e].rows) << "row " << row;
      EXPECT_EQ(r.rowInEntry, k) << "row " << row;
      EXPECT_EQ(r.turn, finalRow ? kTurnDestination : entries[e].turn) << "row " << row;
      EXPECT_EQ(r.nextRoadKind, entries[e].nextKind) << "row " << row;
      if (k == 0) {
        EXPECT_NEAR(r.toManeuverMiles, length, 1e-5) << "entry " << e;
      }
    }
  }
  EXPECT_EQ(row, built.rows.size());
  ExpectToGo(built);
}

TEST(DirectionsBuilder, OneRecordIsTheLastEntry) {
  TestMap map({R(Line(At(0, 0), At(3, 0), 3), kStreet, "Main st")});
  const Built built = BuildRoute(map, {map.Whole(0)});
  ExpectEntries(built, {{u"MAIN ST", kTurnLastEntry, 3, kRoadOrdinary}});
  EXPECT_FLOAT_EQ(built.rows[0].heading, static_cast<float>(M_PI / 2));
  EXPECT_EQ(built.rows[0].speedMph, 22);  // speed class 'D'
  EXPECT_EQ(built.rows[0].roadClass, 2);
}

// Streets meeting at (2, 0): a joint when only the two meet, a junction with a third.
TEST(DirectionsBuilder, MergesSameNamesAndJointsButKeepsJunctions) {
  const Road west = R(Line(At(0, 0), At(2, 0), 2), kStreet, "MAIN ST");
  const Road sameName = R(Line(At(2, 0), At(4, 0), 2), kStreet, "MAIN ST");
  const Road north = R(Line(At(2, 0), At(2, 2), 2), kStreet, "HIGH ST");
  const Road south = R(Line(At(2, 0), At(2, -2), 2), kStreet, "SIDE ST");
  {
    TestMap map({west, sameName});
    ExpectEntries(BuildRoute(map, {map.Whole(0), map.Whole(1)}), {{u"MAIN ST", kTurnLastEntry, 4, kRoadOrdinary}});
  }
  {
    TestMap map({west, north});
    ExpectEntries(BuildRoute(map, {map.Whole(0), map.Whole(1)}), {{u"MAIN ST", kTurnLastEntry, 4, kRoadOrdinary}});
  }
  {
    TestMap map({west, north, south});
    ExpectEntries(BuildRoute(map, {map.Whole(0), map.Whole(1)}),
                  {{u"MAIN ST", kTurnLeft, 2, kRoadOrdinary}, {u"HIGH ST", kTurnLastEntry, 2, kRoadOrdinary}});
  }
}

TEST(DirectionsBuilder, SameNameTurningBackStaysTwoEntries) {
  // The street comes back on itself at its end: nearly opposite headings are a U-turn.
  TestMap map({R(Line(At(0, 0), At(2, 0), 2), kStreet, "LOOP"),
               R({At(2, 0), {At(2, 0).x - kBlock, 40}}, kStreet, "LOOP"),
               R(Line(At(2, 0), At(2, 2), 2), kStreet, "SIDE")});
  const Built built = BuildRoute(map, {map.Whole(0), map.Whole(1)});
  ExpectEntries(built, {{u"LOOP", kTurnUTurnLeft, 2, kRoadOrdinary}, {u"LOOP", kTurnLastEntry, 1, kRoadOrdinary}});
}

TEST(DirectionsBuilder, TwoShortLeftsMakeAUTurn) {
  constexpr int32_t kShort = 150;  // about 22 m
  const Point corner = At(3, 0);
  const Point back{corner.x, kShort};
  TestMap map({R(Line(At(0, 0), corner, 3), kStreet, "A ST"), R({corner, back}, kStreet, "B ST"),
               R(Line(back, {0, kShort}, 3), kStreet, "C ST"), R({corner, At(4, 0)}, kStreet, "X ST"),
               R({back, {back.x, back.y + kBlock}}, kStreet, "Y ST")});
  const Built built = BuildRoute(map, {map.Whole(0), map.Whole(1), map.Whole(2)});
  ExpectEntries(built, {{u"A ST", kTurnUTurnLeft, 3, kRoadOrdinary}, {u"B ST", kTurnLastEntry, 4, kRoadOrdinary}});
}

// The point `length` units from p on the heading.
Point Step(Point p, double heading, double length) {
  return Point{p.x + static_cast<int32_t>(std::lround(length * std::sin(heading))),
               p.y + static_cast<int32_t>(std::lround(length * std::cos(heading)))};
}

// A slight left whose next piece is short and bends on the same way is a left.
TEST(DirectionsBuilder, SlightTurnsUpgradedByShortNeighbours) {
  const auto step = Step;
  struct Case {
    double firstPiece;
    int turn;
  } const cases[] = {{100, kTurnLeft}, {600, kTurnSlightLeft}};
  for (const Case& c : cases) {
    const Point p0 = At(2, 0);
    const Point p1 = step(p0, M_PI / 2 - 0.3, c.firstPiece);
    const Point p2 = step(p1, M_PI / 2 - 0.6, kBlock);
    TestMap map({R(Line(At(0, 0), p0, 2), kStreet, "A ST"), R({p0, p1, p2}, kStreet, "B ST"),
                 R({p0, At(3, 0)}, kStreet, "X ST")});
    const Built built = BuildRoute(map, {map.Whole(0), map.Whole(1)});
    ExpectEntries(built, {{u"A ST", c.turn, 2, kRoadOrdinary}, {u"B ST", kTurnLastEntry, 2, kRoadOrdinary}});
  }
}

}  // namespace

namespace {

TEST(ReadRoadAttributes, KindSpeedAndNameFromTheNameAttribute) {
  struct Case {
    const char* classString;
    const char* name;
    const char* code;
    int kind;
    int speed;
    const char16_t* shown;
  } const cases[] = {
      {"2 5", "", "", kRoadRamp, 55, u"Ramp"},
      {"9 A", "Elm st", "", kRoadHighway, 3, u"ELM ST"},
      {"9 A", "", "", kRoadLink, 3, u"Ramp"},
      {"9EF", "lehtola ramp", "", kRoadLink, 34, u"LEHTOLA RAMP"},
      {"3 E", ":EX/Lehtola", "", kRoadOrdinary, 28, u"Ramp"},
      {"8 D", "Market sq", "", kRoadRoundabout, 22, u"Roundabout - MARKET SQ"},
      {"8 D", "", "", kRoadRoundabout, 22, u"Roundabout"},
      {"11L", "", "", kRoadHighway, 72, u"Highway"},
      {"0 0", " x ", "", kRoadOrdinary, 5, u"X"},
      {"4 9", "a", "", kRoadOrdinary, 95, u"A"},
      {"3 O", "a", "", kRoadOrdinary, 91, u"A"},
      {"3 P", "a", "", kRoadOrdinary, 95, u"A"},
      {"3 #", "a", "", kRoadOrdinary, 5, u"A"},
      {"7 D", "", "", kRoadNone, 22, u"Unknown"},
      {"3 D", "Main st", "241", kRoadNone, 5, u"Unknown"},  // no name attribute
  };
  for (const Case& c : cases) {
    Road road = R({At(0, 0), At(1, 0)}, c.classString, c.name);
    road.code = c.code;
    TestMap map({road});
    std::vector<RouteSegmentRow> rows(3);
    std::vector<CString> names;
    const RouteRecord record = map.Whole(0);
    CDirectionsBuilder reading(map.reader(), map.route(), &record, 1);
    ASSERT_EQ(reading.Build(rows.data(), 1, names, 0, nullptr), 1) << c.classString;
    EXPECT_EQ(rows[0].roadKind, c.kind) << c.classString << " " << c.name;
    EXPECT_EQ(rows[0].speedMph, c.speed) << c.classString << " " << c.name;
    EXPECT_EQ(names[0].ToUtf8(), CString(c.shown).ToUtf8()) << c.classString << " " << c.name;
  }
}

}  // namespace

namespace {

// A one-way ring of twelve pieces, driven clockwise, with a street leaving at each of its
// points; with `twin`, a second street of the first exit's name leaves at point 1.
struct Roundabout {
  static constexpr int kPoints = 12;
  static constexpr double kRadius = 4 * kBlock;
  std::vector<Road> roads;

  explicit Roundabout(bool twin) {
    const Point centre = At(8, 8);
    auto at = [&](double angle, double radius) {
      return Point{centre.x + static_cast<int32_t>(std::lround(radius * std::sin(angle))),
                   centre.y + static_cast<int32_t>(std::lround(radius * std::cos(angle)))};
    };
    auto angle = [](int k) { return 2 * M_PI * k / kPoints; };
    for (int k = 0; k < kPoints; ++k)
      roads.push_back(R({at(angle(k), kRadius), at(angle(k + 1), kRadius)}, kRoundabout, "", '+'));
    for (int k = 0; k < kPoints; ++k) {
      const std::string name = twin && k == 1 ? "TWIN RD" : "ARM " + std::to_string(k);
      roads.push_back(R({at(angle(k), kRadius), at(angle(k), 3 * kRadius)}, kStreet, name));
    }
    if (twin) roads.push_back(R({at(angle(1), kRadius), at(angle(1) + 0.5, 3 * kRadius)}, kStreet, "TWIN RD"));
  }

  // In by the street at point 0, out by the one at point `exit`.
  std::vector<RouteRecord> Route(const TestMap& map, int exit) const {
    std::vector<RouteRecord> records{map.Whole(kPoints, false)};
    for (int k = 0; k < exit; ++k) records.push_back(map.Whole(k));
    records.push_back(map.Whole(kPoints + exit));
    return records;
  }
};

TEST(DirectionsBuilder, RoundaboutExitsNumbered) {
  struct Case {
    int exit;
    bool twin;
    const char16_t* name;
  } const cases[] = {
      {1, false, u"1st EXIT at ARM 1"},
      {2, false, u"2nd EXIT at ARM 2"},
      {3, false, u"3rd EXIT at ARM 3"},
      {4, false, u"4th EXIT at ARM 4"},
      {9, false, u"9th EXIT at ARM 9"},
      {10, false, u"ARM 10"},
      // Two streets of one name at one point count as none.
      {2, true, u"1st EXIT at ARM 2"},
  };
  for (const Case& c : cases) {
    const Roundabout roundabout(c.twin);
    TestMap map(roundabout.roads);
    ASSERT_EQ(map.error(), "");
    const Built built = BuildRoute(map, roundabout.Route(map, c.exit));
    ASSERT_EQ(built.result, 1);
    const std::vector<std::string> names{"ARM 0", "Roundabout", CString(c.name).ToUtf8(), "Dest.:HOME"};
    std::vector<std::string> got;
    for (const CString& name : built.names) got.push_back(name.ToUtf8());
    EXPECT_EQ(got, names) << "exit " << c.exit;
    EXPECT_EQ(built.rows[0].turn, kTurnRoundabout);
    EXPECT_EQ(built.rows[0].nextRoadKind, kRoadRoundabout);
    EXPECT_EQ(built.rows[1].entryRows, c.exit);
  }
}

}  // namespace

namespace {

// A highway east with an exit ramp at (4, 0) onto a street, the ramp leaving on the left
// (north) or, mirrored, on the right; `endSign` gives the ramp the sign at its end.
std::vector<Road> HighwayExit(int side, bool endSign) {
  auto p = [side](int32_t x, int32_t y) { return Point{x, side * y}; };
  Road h1 = R({At(0, 0), At(4, 0)}, kHighway, "I-75");
  h1.extraTexts.push_back({"27B", " SB", "Lehtola\\North"});
  // One segment each: a sign text belongs to a segment, and the ramp's end is its only one.
  Road ramp = R({At(4, 0), p(6000, 1024)}, kExitRamp, ":EX/Lehtola", '+');
  if (endSign) ramp.extraTexts.push_back({"27B", " SE", ":CN/Centre"});
  return {h1, R({At(4, 0), At(8, 0)}, kHighway, "I-75"), ramp,
          R(Line(p(6000, 1024), p(6000, 3072), 2), kStreet, "Main st"),
          R({p(6000, 1024), p(7024, 1024)}, kStreet, "Side st")};
}

TEST(DirectionsBuilder, HighwayExitKeepsToTheRampSideWithItsSign) {
  struct Case {
    int side;
    bool endSign;
    int keep;
    int turnOff;
    const char16_t* ramp;
  } const cases[] = {
      {1, true, kTurnKeepLeft, kTurnLeft, u"Ramp to LEHTOLA"},
      {-1, true, kTurnKeepRight, kTurnRight, u"Ramp to LEHTOLA"},
      {1, false, kTurnKeepLeft, kTurnLeft, u"Ramp to MAIN ST"},
  };
  for (const Case& c : cases) {
    TestMap map(HighwayExit(c.side, c.endSign));
    const Built built = BuildRoute(map, {map.Whole(0), map.Whole(2), map.Whole(3)});
    ExpectEntries(built, {{u"I-75", c.keep, 1, kRoadLink},
                          {c.ramp, c.turnOff, 1, kRoadOrdinary},
                          {u"MAIN ST", kTurnLastEntry, 2, kRoadOrdinary}});
  }
}

TEST(DirectionsBuilder, HighwayRunMergedOverAnUnnamedPiece) {
  TestMap map({R({At(0, 0), At(4, 0)}, kHighway, "I-75"), R({At(4, 0), At(6, 0)}, kHighway, ""),
               R({At(6, 0), At(8, 0)}, kHighway, "I-75\\US-23"), R({At(6, 0), At(6, -2)}, kStreet, "Cross st"),
               R({At(8, 0), At(9, 1)}, kExitRamp, "", '+'), R({At(8, 0), At(10, 0)}, kHighway, "I-75"),
               R({At(9, 1), At(9, 3)}, kStreet, "Main st"), R({At(9, 1), At(10, 1)}, kStreet, "Side st")});
  const Built built = BuildRoute(map, {map.Whole(0), map.Whole(1), map.Whole(2), map.Whole(4), map.Whole(6)});
  ExpectEntries(built, {{u"I-75", kTurnKeepLeft, 3, kRoadLink},
                        {u"Ramp to MAIN ST", kTurnSlightLeft, 1, kRoadOrdinary},
                        {u"MAIN ST", kTurnLastEntry, 1, kRoadOrdinary}});
}

TEST(DirectionsBuilder, RampWithoutNameLeadsToTheNextRoad) {
  TestMap map({R({At(0, 0), At(2, 0)}, kExitRamp, "", '+'), R(Line(At(2, 0), At(2, 2), 2), kStreet, "Main st"),
               R({At(2, 0), At(3, 0)}, kStreet, "Side st")});
  ExpectEntries(BuildRoute(map, {map.Whole(0), map.Whole(1)}),
                {{u"Ramp to MAIN ST", kTurnLeft, 1, kRoadOrdinary}, {u"MAIN ST", kTurnLastEntry, 2, kRoadOrdinary}});
}

TEST(DirectionsBuilder, StopsEndTheirEntry) {
  TestMap map({R(Line(At(0, 0), At(2, 0), 2), kStreet, "MAIN ST"), R(Line(At(2, 0), At(2, 2), 2), kStreet, "HIGH ST")});
  ExpectEntries(BuildRoute(map, {map.Whole(0), map.Whole(1)}, {1}),
                {{u"MAIN ST", kTurnStop, 2, kRoadOrdinary}, {u"HIGH ST", kTurnLastEntry, 2, kRoadOrdinary}});
}

// Streets on the lines of a 4 x 4 grid of blocks, each one feature across the grid.
TEST(DirectionsBuilder, RouteFoundByTheEngineAddsUp) {
  std::vector<Road> roads;
  for (int j = 0; j <= 4; ++j)
    for (int i = 0; i < 4; ++i) roads.push_back(R({At(i, j), At(i + 1, j)}, kStreet, "EAST " + std::to_string(j)));
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j < 4; ++j) roads.push_back(R({At(i, j), At(i, j + 1)}, kHighway, "NORTH " + std::to_string(i)));
  TestMap map(roads);
  const std::vector<RouteRecord> records = map.Find(map.Whole(0), map.Whole(19));
  ASSERT_GE(records.size(), 2u);
  const Built built = BuildRoute(map, records);
  ASSERT_EQ(built.result, 1);
  ExpectToGo(built);
  double length = 0;
  for (const RouteSegmentRow& row : built.rows) length += row.lengthMiles;
  EXPECT_NEAR(built.rows[0].milesToGo + built.rows[0].lengthMiles, length, 1e-4);
  // Each entry's first row holds the entry's length; together they are the route's.
  double entries = 0;
  for (const RouteSegmentRow& row : built.rows)
    if (row.rowInEntry == 0) entries += row.toManeuverMiles;
  EXPECT_NEAR(entries, length, 1e-4);
  EXPECT_EQ(built.names.size(), static_cast<size_t>(built.rows.back().entryIndex) + 2);
  EXPECT_EQ(built.rows.back().turn, kTurnDestination);
}

TEST(DirectionsBuilder, RecordWithoutPointsKeepsNamesWithTheirRecords) {
  TestMap map({R(Line(At(0, 0), At(2, 0), 2), kStreet, "MAIN ST"), R(Line(At(2, 0), At(2, 2), 2), kStreet, "HIGH ST"),
               R(Line(At(2, 0), At(2, -2), 2), kStreet, "SIDE ST")});
  RouteRecord unreadable = map.Whole(2);
  unreadable.ref.key = 0;
  const Built built = BuildRoute(map, {map.Whole(0), unreadable, map.Whole(1)});
  ExpectEntries(built, {{u"MAIN ST", kTurnLeft, 2, kRoadOrdinary}, {u"HIGH ST", kTurnLastEntry, 2, kRoadOrdinary}});
}

TEST(DirectionsBuilder, FailedBuildsLeaveNoRows) {
  TestMap map({R(Line(At(0, 0), At(2, 0), 2), kStreet, "MAIN ST")});
  const RouteRecord record = map.Whole(0);
  {
    // Fewer rows than the records make.
    CDirectionsBuilder builder(map.reader(), map.route(), &record, 1);
    std::vector<RouteSegmentRow> rows(4);
    std::vector<CString> names;
    ShownMessages().clear();
    EXPECT_EQ(builder.Build(rows.data(), 1, names, 0, nullptr), 0);
    EXPECT_EQ(ShownMessages(), std::vector<CString>{CString(u"Number of segments mismatches!")});
  }
  struct Case {
    const char* what;
    std::vector<RouteRecord> records;
  };
  RouteRecord unreadable = record;
  unreadable.ref.key = 0;
  // One entry of 40,000 rows does not fit the rows' 16-bit counts, nor do 40,000 records.
  const std::vector<Case> cases{{"no points", {unreadable}},
                                {"long entry", std::vector<RouteRecord>(20000, record)},
                                {"many records", std::vector<RouteRecord>(40000, unreadable)}};
  for (const Case& c : cases) {
    DirectionSet set;
    set.rows.resize(5);
    set.rowCount = 3;
    set.names.push_back(CString(u"old"));
    ActiveDirections.Set(set.rows.data(), 3, map.reader());
    ShownMessages().clear();
    EXPECT_FALSE(BuildDirectionSet(map.reader(), map.route(), c.records.data(), static_cast<int>(c.records.size()),
                                   CString(u"HOME"), {}, set))
        << c.what;
    EXPECT_EQ(ShownMessages(), std::vector<CString>{CString(u"Creating tracking list failed.")}) << c.what;
    EXPECT_TRUE(set.rows.empty()) << c.what;
    EXPECT_EQ(set.rowCount, 0) << c.what;
    EXPECT_TRUE(set.names.empty()) << c.what;
    EXPECT_EQ(ActiveDirections.rows, nullptr) << c.what;
    EXPECT_EQ(ActiveDirections.Current(), nullptr) << c.what;
  }
  DirectionSet set;
  ASSERT_TRUE(BuildDirectionSet(map.reader(), map.route(), &record, 1, CString(u"HOME"), {}, set));
  EXPECT_EQ(set.rowCount, 2);
  EXPECT_EQ(set.rows.size(), 4u);
  EXPECT_EQ(set.names, (std::vector<CString>{CString(u"MAIN ST"), CString(u"Dest.:HOME")}));
}

}  // namespace

namespace {

// East to (2, 0), a short piece bending slightly left, then a street bending slightly left
// again; stubs go straight on at both corners. The first road is a street or a ramp.
std::vector<Road> TwoSlightBends(bool fromRamp) {
  const Point p0 = At(2, 0);
  const Point p1 = Step(p0, M_PI / 2 - 0.3, 100);
  const Point p2 = Step(p1, M_PI / 2 - 0.6, kBlock);
  return {fromRamp ? R(Line(At(0, 0), p0, 2), kExitRamp, "", '+') : R(Line(At(0, 0), p0, 2), kStreet, "A ST"),
          R({p0, p1}, kStreet, "B ST"), R({p1, p2, Step(p2, M_PI / 2 - 0.6, kBlock)}, kStreet, "C ST"),
          R({p0, At(3, 0)}, kStreet, "X ST"), R({p1, Step(p1, M_PI / 2 - 0.3, kBlock)}, kStreet, "Y ST")};
}

TEST(DirectionsBuilder, ShortPieceBetweenSlightTurnsJoinsTheRoadAfterIt) {
  {
    // After a street: its slight turn becomes a left, the short piece absorbs the next road.
    TestMap map(TwoSlightBends(false));
    ExpectEntries(BuildRoute(map, {map.Whole(0), map.Whole(1), map.Whole(2)}),
                  {{u"A ST", kTurnLeft, 2, kRoadOrdinary}, {u"B ST", kTurnLastEntry, 3, kRoadOrdinary}});
  }
  {
    // After a ramp, whose turn the street rules leave alone: the short piece itself hands
    // the left to the ramp and takes the next road in.
    TestMap map(TwoSlightBends(true));
    ExpectEntries(BuildRoute(map, {map.Whole(0), map.Whole(1), map.Whole(2)}),
                  {{u"Ramp to B ST", kTurnLeft, 2, kRoadOrdinary}, {u"B ST", kTurnLastEntry, 3, kRoadOrdinary}});
  }
}

// A street, an entry ramp onto the highway I-75, an exit ramp off it on the right and a
// street south.
TEST(DirectionsBuilder, EntryRampTakesTheHighwaysName) {
  const Point join{2 * kBlock, 300};
  const Point fork{6 * kBlock, 300};
  const Point off{7 * kBlock, -300};
  TestMap map({R({At(0, 0), At(1, 0)}, kStreet, "S ST"), R({At(1, 0), join}, kExitRamp, "", '+'),
               R({join, fork}, kHighway, "I-75"), R({fork, off}, kExitRamp, ":EX/T", '+'),
               R({off, {off.x, off.y - kBlock}}, kStreet, "T ST"), R({At(1, 0), At(1, 1)}, kStreet, "STUB"),
               R({fork, {8 * kBlock, 300}}, kHighway, "I-75"), R({off, {8 * kBlock, -300}}, kStreet, "STUB")});
  ExpectEntries(BuildRoute(map, {map.Whole(0), map.Whole(1), map.Whole(2), map.Whole(3), map.Whole(4)}),
                {{u"S ST", kTurnSlightLeft, 1, kRoadLink},
                 {u"I-75", kTurnKeepRight, 2, kRoadLink},
                 {u"Ramp to T ST", kTurnRight, 1, kRoadOrdinary},
                 {u"T ST", kTurnLastEntry, 1, kRoadOrdinary}});
}

}  // namespace
