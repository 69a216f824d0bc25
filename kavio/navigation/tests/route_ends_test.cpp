// The route ends before a search: the flags their maps give and the control block edits
// that follow, the refusals, the bounded index header read, and the roads near a fix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "address/index_file.h"
#include "direction_maps.h"
#include "index_writer.h"
#include "navigation/route_ends.h"
#include "route_test_support.h"
#include "temp_root.h"

namespace {

using directions_test::At;
using directions_test::Road;
using directions_test::TestMap;
using route_test::RecordingNotices;

// Feeds small maps and index files written under a temporary data root to the functions that
// prepare a search. In the fixture's tests the version in Town.inx and the place text of a road go
// through CheckRouteEnds into a byte of flags, which ApplyControlEdits turns into control block
// words. The index has to be written before the check, and the default block put back before each
// edit. The free tests build their own data, and the last one follows a fix through candidate
// records and a search to the retrieved route.
constexpr double kUnitsPerDegree = 745654.0444444445;
constexpr int32_t kRoadLength = 1024;

tgxwrite::Point Degrees(double lon, double lat) {
  // At this scale 180 degrees are 2^27 units, so every longitude fits an int32_t. The cast drops
  // the fraction: 25 degrees become 18641351.
  return {static_cast<int32_t>(lon * kUnitsPerDegree), static_cast<int32_t>(lat * kUnitsPerDegree)};
}

Road PlaceRoad(tgxwrite::Point start, const std::string& place) {
  Road road;
  road.points = {start, {start.x + kRoadLength, start.y}};
  road.name = "Tie";
  // This text is where FeaturePlaceCode finds the place, so it decides which continent and country
  // the road counts as.
  road.extraTexts = {{"221", place, ""}};
  return road;
}

// The values are indexes into the map, so they must keep the order of the roads in the fixture's
// constructor.
enum RoadIndex { kWestCanada, kWestStates, kEast };

// Reads the block as plain 32-bit words, so a loop can compare it without knowing the fields; word
// 5 starts at byte 20.
int32_t Word(const RouteControl& control, int word) {
  int32_t value = 0;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(&control) + word * sizeof value, sizeof value);
  return value;
}

class RouteEnds : public ::testing::Test {
 protected:
  RouteEnds()
      : map_({PlaceRoad(Degrees(-80, 45), "CAN\\ON"), PlaceRoad(Degrees(-100, 40), "USA\\TX"),
              PlaceRoad(Degrees(25, 60), "FIN")}) {
    EXPECT_TRUE(map_.error().empty()) << map_.error();
    // Taken before any edit, as the state each case starts from and is compared with.
    PathwerkGetControl(map_.route(), &defaults_);
  }
  ::RouteEnd End(RoadIndex road) const {
    ::RouteEnd end;
    end.candidates[0] = map_.Whole(road);
    end.count = 1;
    return end;
  }
  // Returns void because the ASSERT macros need it. The file has the base name of the Town.tgx in
  // the map lists, and each call replaces the version written before.
  void WriteIndex(const std::string& version) {
    inxwrite::IndexHeader header;
    header.version = version;
    header.areaName = "Testi";
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(inxwrite::buildIndex(header, &bytes, &error)) << error;
    root_.Put("maps/Town.inx", std::string(bytes.begin(), bytes.end()));
  }

  TempDataRoot root_;
  TestMap map_;
  RouteControl defaults_{};
};

TEST_F(RouteEnds, FlagsAndControlEditsFollowTheEndsAndTheMaps) {
  struct Case {
    const char* version;
    RoadIndex road;
    bool highwayMap;
    uint8_t flags;
    std::map<int, int32_t> words;  // the words changed besides word 5
  };
  // In the table these four words change just where the flags have 0x01 and 0x08 set and 0x04
  // clear: 0x0B and 0x1B have them, while 0x0F, 0x03, 0x0A and 0x08 do not.
  const std::map<int, int32_t> tight = {{2, 20}, {3, 60}, {18, 10}, {19, 35}};
  auto with = [](std::map<int, int32_t> a, const std::map<int, int32_t>& b) {
    // insert keeps the value already there when a key is in both maps; the tables joined here
    // share no key.
    a.insert(b.begin(), b.end());
    return a;
  };
  // Neighbouring rows differ in little, to show what each input does. The first two differ only in
  // the road, which adds 0x04 for Canada. The second and the last have the same flags 0x0B, but
  // words 35 to 37 change only with the highway map in the list.
  const Case cases[] = {
      {"5.50", kWestCanada, true, 0x0F, {{36, 4600000}, {37, 6000000}}},
      {"5.50", kWestStates, true, 0x0B, with({{35, 1000000}, {36, 2000000}, {37, 6000000}}, tight)},
      {"5.51", kWestStates, true, 0x03, {{36, 4600000}, {37, 6000000}}},
      {"1.00", kWestStates, true, 0x0A, {{35, 3200000}, {36, 4600000}, {37, 6000000}}},
      {"7.00", kWestStates, true, 0x1B, tight},
      {"5.50", kEast, true, 0x08, {{36, 4600000}, {37, 6000000}}},
      {"5.50", kWestStates, false, 0x0B, tight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " road " + std::to_string(c.road) + (c.highwayMap ? " Hwy" : ""));
    WriteIndex(c.version);
    std::vector<CString> maps = {u"\\maps\\Town.tgx"};
    // No file of this name is written: being in the list is enough to change the control edits.
    if (c.highwayMap) maps.push_back(u"\\maps\\Hwy_Region.tgx");
    RecordingNotices notices;
    uint8_t flags = 0;
    // Both ends are on the same road, so the check for two continents cannot refuse them.
    ASSERT_EQ(CheckRouteEnds(map_.reader(), End(c.road), End(c.road), maps, notices, &flags), 1);
    EXPECT_EQ(flags, c.flags);
    EXPECT_TRUE(notices.plain.empty());

    // All cases share one route handle. Without this reset, word 35 set to 1000000 by the second
    // case would still be there in the third, which expects its default.
    PathwerkSetControl(map_.route(), &defaults_);
    RouteRequest request = route_test::RequestFor(kConfigDefault);
    request.mirroredCost = 0x0101;
    ApplyControlEdits(flags, request, map_.route(), maps);
    RouteControl edited{};
    PathwerkGetControl(map_.route(), &edited);
    // Words that the case does not list must keep their defaults, so a stray edit fails here too.
    // Word 5 becomes 130 in every case, whatever the flags.
    for (int word = 0; word < 53; ++word) {
      int32_t expected = Word(defaults_, word);
      if (word == 5) expected = 130;
      if (auto it = c.words.find(word); it != c.words.end()) expected = it->second;
      EXPECT_EQ(Word(edited, word), expected) << "word " << word;
    }
    EXPECT_EQ(edited.side, 1);
    EXPECT_EQ(edited.timeMode, 0);
  }
}

TEST_F(RouteEnds, RefusedEndsGiveNoFlags) {
  WriteIndex("5.50");
  const std::vector<CString> maps = {u"\\maps\\Town.tgx"};
  ::RouteEnd gone = End(kEast);
  // Only the destination gets the altered key, so the origin passes and the refusal comes from
  // reading the destination's points.
  gone.candidates[0].ref.key ^= 0x5a5a5a5a;
  struct Case {
    const char* what;
    ::RouteEnd origin, destination;
    std::vector<CString> maps;
    bool message;
  };
  const Case cases[] = {
      {"two continents", End(kWestStates), End(kEast), maps, true},
      {"no origin", ::RouteEnd{}, End(kEast), maps, false},
      {"map no longer listed", End(kEast), End(kEast), {}, false},
      {"points cannot be read", End(kEast), gone, maps, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingNotices notices;
    // A marker that no accepted case gives: finding it unchanged shows that a refusal does not
    // write the flags.
    uint8_t flags = 0x55;
    EXPECT_EQ(CheckRouteEnds(map_.reader(), c.origin, c.destination, c.maps, notices, &flags), 0);
    EXPECT_EQ(flags, 0x55);
    const std::vector<CString> expected =
        c.message ? std::vector<CString>{u"Unable to support routing if the route is crossing continents!"}
                  : std::vector<CString>{};
    EXPECT_EQ(notices.plain, expected);
  }
}

TEST_F(RouteEnds, ThePlaceCodeIsTheFirstPlaceValueUpToItsBackslash) {
  // The stored text is CAN\ON, cut at the backslash; FIN below has none and comes back whole.
  EXPECT_EQ(FeaturePlaceCode(map_.reader(), map_.Whole(kWestCanada)), CString(u"CAN"));
  EXPECT_EQ(FeaturePlaceCode(map_.reader(), map_.Whole(kEast)), CString(u"FIN"));
}

// The header's length and version come from the file: a short or damaged file is version 0.
TEST(IndexVersion, DamagedHeadersGiveVersionZero) {
  TempDataRoot root;
  inxwrite::IndexHeader header;
  header.version = "5.51";
  header.areaName = "Testi";
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(inxwrite::buildIndex(header, &bytes, &error)) << error;
  const std::string good(bytes.begin(), bytes.end());
  // Shifts each character by 0x80, as the header's text is stored, so '5' (0x35) becomes 0xB5. The
  // handmade headers are then refused for their length and not for unreadable characters.
  auto stored = [](std::string plain) {
    for (char& c : plain) c = static_cast<char>(c + 0x80);
    return plain;
  };
  struct Case {
    const char* what;
    std::string content;
    double version;
  };
  // The whole header comes first to show that a good file is read. The length of twenty nines is
  // more than 64 bits can hold, so it also tries the number's overflow; a length of 5 is less than
  // the 20 digits that state it.
  const Case cases[] = {
      {"whole header", good, 5.51},
      {"cut inside the header", good.substr(0, good.size() / 2), 0},
      {"cut inside the length", good.substr(0, 12), 0},
      {"empty", "", 0},
      {"length beyond any header", stored("99999999999999999999!5.51!"), 0},
      {"length below its own field", stored("00000000000000000005!5.51!"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root.Put("m.inx", c.content);
    // A new CIndexFile for each case keeps anything read from the previous file out of the result.
    EXPECT_DOUBLE_EQ(CIndexFile().GetMapVersion(u"\\m.inx"), c.version);
  }
  EXPECT_EQ(CIndexFile().GetMapVersion(u"\\missing.inx"), 0.0);
}

// Above 10 mph only roads along the course count; at 10 mph the nearest of any heading.
TEST(RoadsNear, TheCourseChoosesAmongCrossingRoads) {
  TestMap map({directions_test::R({At(0, 0), At(4, 0)}, "3 D    2", "Itä"),
               directions_test::R({At(2, -2), At(2, 2)}, "3 D    2", "Pohjoinen")});
  ASSERT_TRUE(map.error().empty()) << map.error();
  GeodexerCatFilter(map.reader(), 'R', "7");                     // the roads, as the view asks for them
  const int32_t x = 2 * directions_test::kBlock + 100, y = 300;  // 100 from the north road, 300 from the east one
  RouteRecord hits[kMaxCandidates] = {};
  // At 20 mph on course 90 the east road wins at a distance of 300, although the north road is
  // only 100 away.
  ASSERT_GT(FindRoadsNear(map.reader(), x, y, 500, 20.0, 90.0, hits), 0);
  EXPECT_EQ(hits[0].ref.key, map.Whole(0).ref.key);
  EXPECT_EQ(hits[0].feature, map.Whole(0).feature);
  // 10.0 is the boundary itself and still counts as slow, so the course is ignored and the nearer
  // north road comes first.
  ASSERT_GT(FindRoadsNear(map.reader(), x, y, 500, 10.0, 90.0, hits), 0);
  EXPECT_EQ(hits[0].feature, map.Whole(1).feature);
  EXPECT_EQ(FindRoadsNear(map.reader(), x, 20 * directions_test::kBlock, 500, 0.0, 0.0, hits), 0);
  // 3360 is the last radius: a road 3300 away is found, one 3400 away is not.
  EXPECT_GT(
      FindRoadsNear(map.reader(), 2 * directions_test::kBlock, 3300 + 2 * directions_test::kBlock, 500, 0.0, 0.0, hits),
      0);
  // The point is straight beyond the north road's end at (2, 2), so its distance is just the
  // number added to the two blocks. The 500 passed in is not the furthest distance searched, since
  // the road at 3300 is found.
  EXPECT_EQ(
      FindRoadsNear(map.reader(), 2 * directions_test::kBlock, 3400 + 2 * directions_test::kBlock, 500, 0.0, 0.0, hits),
      0);
}

// A car on the destination's road: the route-end records of its fix and of the destination
// give an ordinary route along the road ahead, or one round the block for a destination
// behind it, on a two-way road and on a one-way one, in both directions of travel and at
// the ends of the road. The road is one piece of six segments with a block round it.
TEST(RoadsNear, ACarOnTheDestinationsRoadIsRouted) {
  constexpr double kEast = 90, kWest = 270, kMoving = 20, kStanding = 0;
  constexpr int kLimit = 500;
  struct Case {
    const char* what;
    char oneWay;
    double from, to;  // blocks along the road
    double speed, course;
    bool alongTheRoad;  // the route keeps to the road, its length the distance between
  };
  // The pairs turn on direction. From 4.5 to 1.5 is ahead for a car moving west, but behind one
  // moving east, which has to go round. A standing car has no course to hold it, so on the two-way
  // road it may leave either way. On the one-way road travel follows the order of the points.
  const Case cases[] = {
      {"ahead eastward", 0, 1.5, 4.5, kMoving, kEast, true},
      {"ahead westward", 0, 4.5, 1.5, kMoving, kWest, true},
      {"standing", 0, 1.5, 4.5, kStanding, 0, true},
      {"standing, the destination before the road's points", 0, 4.5, 1.5, kStanding, 0, true},
      {"to the road's last point", 0, 1.5, 6, kMoving, kEast, true},
      {"from the road's first point", 0, 0, 3, kMoving, kEast, true},
      {"to the road's first point", 0, 4.5, 0, kMoving, kWest, true},
      {"behind the car", 0, 4.5, 1.5, kMoving, kEast, false},
      {"one-way ahead", '+', 1.5, 4.5, kMoving, kEast, true},
      {"one-way, standing", '+', 1.5, 4.5, kStanding, 0, true},
      {"one-way, behind the car", '+', 4.5, 1.5, kMoving, kEast, false},
  };
  const int32_t y = 0;
  auto x = [](double blocks) { return static_cast<int32_t>(blocks * directions_test::kBlock); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, since the one-way mark is part of the road's data. Kierto runs
    // from Tie's last point back to its first, which gives a car a way round of ten blocks when it
    // cannot turn back.
    TestMap map({directions_test::R({At(0, 0), At(1, 0), At(2, 0), At(3, 0), At(4, 0), At(5, 0), At(6, 0)}, "3 D    2",
                                    "Tie", c.oneWay),
                 directions_test::R({At(6, 0), At(6, 2), At(0, 2), At(0, 0)}, "3 D    2", "Kierto")});
    ASSERT_TRUE(map.error().empty()) << map.error();
    Geodexer* reader = map.reader();
    GeodexerCatFilter(reader, 'R', "7");
    ::RouteEnd hits, origin, destination;
    ASSERT_GT(OriginAtFix(reader, BinPoint{x(c.from), y}, kLimit, c.speed, c.course, hits, origin), 0);
    // The destination is looked up as if standing, so the car's course does not rule out roads
    // there. It reuses the candidates of hits, which is possible because origin already has its
    // own records, and keeps its count in a separate variable.
    const int destinationHits = FindRoadsNear(reader, x(c.to), y, kLimit, kStanding, 0, hits.candidates);
    ASSERT_GT(RouteEndRecords(reader, hits.candidates, destinationHits, false, destination), 0);

    ASSERT_GT(PathwerkFind(map.route(), origin.candidates, origin.count, destination.candidates, destination.count), 0);
    int32_t count = 0;
    const RouteRecord* records = nullptr;
    ASSERT_EQ(PathwerkRetrieve(map.route(), &count, &records), 1);
    const RouteRecord road = map.Whole(0);
    // A single record on Kierto makes this false, which is what the cases behind the car expect.
    const bool onTheRoad =
        std::all_of(records, records + count, [&](const RouteRecord& r) { return RouteRecordSameFeature(&r, &road); });
    EXPECT_EQ(onTheRoad, c.alongTheRoad);
    if (c.alongTheRoad) {
      const BinPoint from{x(c.from), y}, to{x(c.to), y};
      // Allows one per cent and 2 units more: for a distance of 3000 the length may be off by 32,
      // far less than any way round would add.
      EXPECT_NEAR(PathwerkLength(map.route()), FcDistance(&from, &to), FcDistance(&from, &to) / 100 + 2);
    }
  }
}

}  // namespace
