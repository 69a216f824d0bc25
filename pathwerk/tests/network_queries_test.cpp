// Questions about the network around a feature that need no search: the
// links at a record's end, feature attributes by record direction, the links
// along a feature, the next node, the link ends at a point and the walk to
// the next node in a map record.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "expand_node.h"
#include "network_queries.h"
#include "node_table.h"
#include "road_grid.h"

namespace pathwerk_test {
namespace {

using tgxwrite::Point;

// A feature of the map found by its first and last points.
struct Feature {
  // An index counts within its record, so ref and index are needed together to name a feature.
  RecordRef ref{};
  uint32_t index = 0;
  int32_t last = 0;  // last position
};

// The two points must be the feature's ends in its stored point order, because the tests give
// positions counted from the first one. With main running from (1, 2) to (7, 2), position 2 is the
// crossing at (3, 2) and last is 6. A feature found the other way round fails here, before its
// positions mislead a later check.
Feature FeatureOf(const Network& net, Point first, Point last, int32_t keyLevel = 1) {
  Feature f;
  bool along = false;
  EXPECT_TRUE(net.FindRoad(first, last, keyLevel, &f.ref, &f.index, &along, &f.last));
  EXPECT_TRUE(along) << "the feature runs the other way";
  return f;
}

// The order of first and last sets the direction of travel: Span(main, 0, 2) runs along the point
// order, Span(main, 2, 0) against it. Nothing is checked here, so tests can also build empty runs
// and positions beyond the feature.
RouteRecord Span(const Feature& f, int32_t first, int32_t last, uint16_t flags = ROUTE_FLAG_WHOLE) {
  return RouteRecord{f.ref, static_cast<uint16_t>(f.index), static_cast<uint16_t>(first), static_cast<uint16_t>(last),
                     flags};
}

// A position counts along the feature. It is first turned into the record's own point number, and
// that number gives the coordinates.
Point PointAt(const Network& net, const RecordRef& ref, uint32_t feature, int32_t position) {
  HeldRecord* held = nullptr;
  EXPECT_EQ(TgxRdrGetRecord(net.reader(), &ref, &held, nullptr), 1);
  BinPoint p{};
  EXPECT_EQ(fTgxRecPoint(held, fTgxRecFeaturePoint(held, feature, static_cast<uint32_t>(position)), &p), 1);
  // The record is held just for the lookup. p is a copy, so it stays valid after the release, and
  // no reader slot stays taken between calls.
  TgxRdrReleaseRecord(held);
  return {p.x, p.y};
}

// A connection as the map shows it: the stretch's points, verdict, level.
struct Connection {
  Point from, to;
  int32_t verdict;
  int32_t level;
  bool operator==(const Connection&) const = default;
  // Orders by start, then by end, x before y. Expected lists have to be written in this order: (3,
  // 2)->(3, 1) comes before (3, 2)->(3, 3), and that before (3, 2)->(4, 2).
  bool operator<(const Connection& o) const {
    return std::tie(from.x, from.y, to.x, to.y, verdict, level) <
           std::tie(o.from.x, o.from.y, o.to.x, o.to.y, o.verdict, o.level);
  }
};

// Prints coordinates divided by kBlock, so that a failed comparison reads in the same units as the
// At() calls in the tests.
std::ostream& operator<<(std::ostream& os, const Connection& c) {
  return os << "{(" << c.from.x / kBlock << "," << c.from.y / kBlock << ")->(" << c.to.x / kBlock << ","
            << c.to.y / kBlock << ") verdict " << c.verdict << " level " << c.level << "}";
}

// The connections at end of record; the code when negative. Checks that
// each heading points from the node along the stretch.
int32_t Connections(const Network& net, const RouteRecord& record, int32_t end, std::vector<Connection>* out,
                    int32_t radius = -1) {
  LinkConnection links[16];
  // A negative code leaves the loop below without a pass and out empty, so a caller sees the code
  // and no stale connections.
  const int32_t n = PathwerkFeatConnectRadius(net.ctx(), &record, end, links, 16, 1, radius);
  out->clear();
  for (int32_t i = 0; i < n; ++i) {
    const RouteRecord& r = links[i].link;
    EXPECT_EQ(r.flags, ROUTE_FLAG_WHOLE);
    const Point from = PointAt(net, r.ref, r.feature, r.firstPoint);
    const Point to = PointAt(net, r.ref, r.feature, r.lastPoint);
    // At end 1 the stretches leave the node, so the node is their first point; at end 0 they
    // arrive and it is their last. The heading points outwards in both cases: for (2, 2)->(3, 2)
    // at end 0 the node is (3, 2) and the heading points west, against the travel.
    const Point node = end == 1 ? from : to, away = end == 1 ? to : from;
    EXPECT_EQ(links[i].heading, FcAtan2(away.y - node.y, away.x - node.x));
    out->push_back({from, to, links[i].verdict, links[i].level});
  }
  // The query orders its links by record, feature, position and step, which says nothing about
  // coordinates. Sorting lets the result be compared with a list written by hand from the map.
  std::sort(out->begin(), out->end());
  // The count of locks has to be back at 0 after each query, including one that returned an error.
  EXPECT_EQ(PathwerkAnnexLocked(net.ctx()), 0);
  return n;
}

// Each case asks for the links at one end of a record. The record's own stretch is left out of the
// answer: arriving at (3, 2) from the west lists three ways, and the way back to (2, 2) is not
// among them.
TEST(PathwerkLinkConnections, LinkEndsAtEitherEndOfARecord) {
  Network net(LinkFixture());
  const Feature main = FeatureOf(net, At(1, 2), At(7, 2));
  const Feature south = FeatureOf(net, At(3, 5), At(3, 6));
  const Feature north = FeatureOf(net, At(3, 6), At(3, 7));
  const Feature street = FeatureOf(net, At(4, 9), At(4, 11));
  const Feature arterial = FeatureOf(net, At(0, 10), At(12, 10), 3);
  const Feature west = FeatureOf(net, At(6, 13), At(8, 13));
  const Feature east = FeatureOf(net, At(8, 13), At(10, 13));
  // Verdicts: 0 continues the road, 1 restricted, 3 back along it, 4 turns
  // off. At a T the stem pairs with the arm it can only pair with, so both
  // arms and the stem make one road. The level is that of the direction
  // taken: leaving the node at end 1, arriving at it at end 0.
  struct Case {
    const char* name;
    RouteRecord record;
    // 1 asks at the record's last point, 0 at its first. Span(main, 0, 2) at end 1 and Span(main,
    // 2, 4) at end 0 therefore both ask at (3, 2), once for the stretches that leave it and once
    // for those that arrive.
    int32_t end;
    // Ways closed in the direction taken are listed too, with level -1. The arms at (3, 6) show
    // it: leaving the node they have level -1, arriving at it level 1.
    std::vector<Connection> expected;
  } cases[] = {
      {"cross, arriving",
       Span(main, 0, 2),
       1,
       {{At(3, 2), At(3, 1), 4, 1}, {At(3, 2), At(3, 3), 4, 1}, {At(3, 2), At(4, 2), 0, 1}}},
      {"cross, leaving",
       Span(main, 2, 4),
       0,
       {{At(2, 2), At(3, 2), 0, 1}, {At(3, 1), At(3, 2), 4, 1}, {At(3, 3), At(3, 2), 4, 1}}},
      {"T, arriving along the top", Span(main, 2, 4), 1, {{At(5, 2), At(5, 3), 0, 1}, {At(5, 2), At(6, 2), 0, 1}}},
      {"T, leaving along the top", Span(main, 4, 6), 0, {{At(4, 2), At(5, 2), 0, 1}, {At(5, 3), At(5, 2), 3, 1}}},
      {"dead end, leaving", Span(main, 0, 2), 0, {}},
      {"dead end, arriving", Span(main, 2, 0), 1, {}},
      {"through a shape point, arriving", Span(main, 0, 3), 1, {{At(4, 2), At(5, 2), 0, 1}}},
      {"through a shape point, leaving", Span(main, 3, 5), 0, {{At(3, 2), At(4, 2), 0, 1}}},
      {"one-way arms and a restricted one",
       Span(south, 0, 1),
       1,
       {{At(3, 6), At(2, 6), 4, -1}, {At(3, 6), At(3, 7), 1, 1}, {At(3, 6), At(4, 6), 4, -1}}},
      // Both one-way arms are open towards the node.
      {"one-way arms, leaving",
       Span(north, 0, 1),
       0,
       {{At(2, 6), At(3, 6), 4, 1}, {At(3, 5), At(3, 6), 0, 1}, {At(4, 6), At(3, 6), 4, 1}}},
      {"record border, arriving", Span(west, 0, 2), 1, {{At(8, 13), At(8, 14), 0, 1}, {At(8, 13), At(9, 13), 0, 1}}},
      {"record border, leaving", Span(east, 0, 2), 0, {{At(7, 13), At(8, 13), 0, 1}, {At(8, 14), At(8, 13), 3, 1}}},
      {"two key levels, arriving",
       Span(street, 0, 1),
       1,
       {{At(4, 10), At(3, 10), 4, 3}, {At(4, 10), At(4, 11), 0, 1}, {At(4, 10), At(5, 10), 4, 3}}},
      {"two key levels, leaving",
       Span(arterial, 4, 6),
       0,
       {{At(3, 10), At(4, 10), 0, 3}, {At(4, 9), At(4, 10), 4, 1}, {At(4, 11), At(4, 10), 4, 1}}},
  };
  // The returned count is checked as well as the list, since a negative code would otherwise look
  // like an empty list, which is the right answer at a dead end.
  for (const Case& c : cases) {
    std::vector<Connection> got;
    EXPECT_EQ(Connections(net, c.record, c.end, &got), static_cast<int32_t>(c.expected.size())) << c.name;
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(PathwerkLinkConnections, ClosedDirectionsMaximaAndArguments) {
  Network net(LinkFixture());
  const Feature main = FeatureOf(net, At(1, 2), At(7, 2));
  const Feature westArm = FeatureOf(net, At(1, 6), At(3, 6));  // open only along
  const Feature eastArm = FeatureOf(net, At(3, 6), At(5, 6));  // open only against
  LinkConnection links[8];
  // A record that runs against a one-way feature is refused at both of its ends, even though the
  // node at either end may have other open links.
  for (const RouteRecord& closed : {Span(westArm, 2, 0), Span(eastArm, 0, 2)})
    for (int32_t end : {0, 1})
      EXPECT_EQ(PathwerkFeatConnectRadius(net.ctx(), &closed, end, links, 8, 1, -1), PATHWERK_ERR_DIRECTION);

  // The whole list, then shorter lists: the first entries of the same order.
  const RouteRecord cross = Span(main, 0, 2);
  LinkConnection all[8];
  // Both arrays get the same fill before the query, so bytes that it leaves alone compare equal in
  // the memcmp below.
  std::memset(all, 0xee, sizeof all);
  ASSERT_EQ(PathwerkFeatConnectRadius(net.ctx(), &cross, 1, all, 8, 1, -1), 3);
  for (int32_t max = 0; max < 3; ++max) {
    LinkConnection some[8];
    std::memset(some, 0xee, sizeof some);
    // With max below the three links found, the return value is max and not the full count. The
    // sixth argument is 0 here and 1 in the call for the whole list, and the entries must still be
    // the same bytes.
    ASSERT_EQ(PathwerkFeatConnectRadius(net.ctx(), &cross, 1, some, max, 0, -1), max);
    EXPECT_EQ(std::memcmp(some, all, sizeof(LinkConnection) * max), 0) << max;
    // 0xeeee is the fill pattern seen through the 16-bit flags. For max 2 this looks at some[2],
    // the first entry the query had no right to touch.
    EXPECT_EQ(some[max].link.flags, 0xeeee) << "wrote beyond max " << max;
  }
  // Node, then feature, then position, then step.
  EXPECT_EQ(all[0].link.feature, main.index);
  // The two ways of the crossing road share record, feature and position, so the step decides.
  // That road has (3, 2) at position 2: step -1 ends at point 1 and comes before step 1, which
  // ends at point 3.
  EXPECT_LT(all[1].link.lastPoint, all[2].link.lastPoint);

  // A run from 2 to 2 has no direction. 40000 still fits the 16-bit field, so Span passes it on
  // unchanged and the query itself has to reject it.
  const RouteRecord noRun = Span(main, 2, 2), farPoint = Span(main, 0, 40000);
  // No record of the map has this key. The query reports that with the same code as a run without
  // a direction.
  const RouteRecord missing{RecordRef{0x12345678, 0, 0}, 0, 0, 1, ROUTE_FLAG_WHOLE};
  struct Bad {
    const RouteRecord* record;
    int32_t end, max;
    int32_t expected;
  } bad[] = {{nullptr, 1, 8, PATHWERK_ERR_ARGUMENT}, {&cross, 2, 8, PATHWERK_ERR_ARGUMENT},
             {&cross, 1, -1, PATHWERK_ERR_ARGUMENT}, {&farPoint, 1, 8, PATHWERK_ERR_ARGUMENT},
             {&noRun, 1, 8, PATHWERK_ERR_DIRECTION}, {&missing, 1, 8, PATHWERK_ERR_DIRECTION}};
  for (const Bad& b : bad)
    EXPECT_EQ(PathwerkFeatConnectRadius(net.ctx(), b.record, b.end, links, b.max, 1, -1), b.expected);
  // The record is a good one here, so the missing output array alone causes the error.
  EXPECT_EQ(PathwerkFeatConnectRadius(net.ctx(), &cross, 1, nullptr, 8, 1, -1), PATHWERK_ERR_ARGUMENT);
}

TEST(PathwerkLinkConnections, RadiusRunsToTheBoxEdgeTheNextNodeOrTheFeatureEnd) {
  Network net(LinkFixture());
  const Feature main = FeatureOf(net, At(1, 2), At(7, 2));
  // From the cross at (3, 2): east towards the T at (5, 2), north and south
  // to the dead ends (3, 4) and (3, 0).
  struct Case {
    int32_t radius;
    // The far ends of the three stretches that leave the cross. A stretch grows point by point
    // while its points lie inside the box, and stops at the first one outside, at a node or at the
    // feature's end, whichever comes first.
    Point east, north, south;
  } cases[] = {
      {-1, At(4, 2), At(3, 3), At(3, 1)},         // no box: the next point
      {0, At(4, 2), At(3, 3), At(3, 1)},          //
      {0x8000001, At(4, 2), At(3, 3), At(3, 1)},  // beyond the largest radius: no box
      {500, At(4, 2), At(3, 3), At(3, 1)},        // the first point outside
      // (3, 3) on the northern edge lies inside, (3, 1) on the southern edge
      // outside.
      {kBlock, At(5, 2), At(3, 4), At(3, 1)},
      {100000, At(5, 2), At(3, 4), At(3, 0)},  // the next node, or the feature's end
  };
  for (const Case& c : cases) {
    std::vector<Connection> got;
    ASSERT_EQ(Connections(net, Span(main, 0, 2), 1, &got, c.radius), 3) << c.radius;
    // South, north, east is the sorted order for every radius in the table: the first two share x
    // = 3 and the southern y is smaller, while the eastern end has a larger x.
    const std::vector<Connection> expected = {
        {At(3, 2), c.south, 4, 1}, {At(3, 2), c.north, 4, 1}, {At(3, 2), c.east, 0, 1}};
    EXPECT_EQ(got, expected) << c.radius;
  }
}

TEST(PathwerkLinkConnections, RadiusBoxAtThePole) {
  // Where the cosine of the latitude is not positive or the quotient does not
  // fit, the box spans every x.
  constexpr int32_t kTop = (1 << 26) - 1;
  const BinRect pole = pathwerk::radiusBox(BinPoint{5, kTop}, 1000);
  EXPECT_EQ(pole.x0, INT32_MIN);
  EXPECT_EQ(pole.x1, INT32_MAX);
  EXPECT_EQ(pole.y0, kTop - 1000);
  // On the equator the cosine is 1, so the box reaches equally far in x and y: 1000 to each side
  // of the centre.
  const BinRect equator = pathwerk::radiusBox(BinPoint{5, 0}, 1000);
  EXPECT_EQ(equator.x0, 5 - 1000);
  EXPECT_EQ(equator.x1, 5 + 1000);
  // The upper y edge belongs to the box and the lower one does not. This is why a radius of one
  // block carries the northern stretch past (3, 3) to (3, 4) but ends the southern one at (3, 1).
  EXPECT_TRUE(pathwerk::insideBox(equator, BinPoint{5, 1000}));
  EXPECT_FALSE(pathwerk::insideBox(equator, BinPoint{5, -1000}));

  Network net(Placed(Grid(1, 1), 1, 0, kTop - kBlock));
  const Feature top = FeatureOf(net, {0, kTop}, {kBlock, kTop});
  std::vector<Connection> got;
  // Travels west along the top row into the corner (0, kTop). The way down is the one link left
  // there, so a box that spans every x must still give exactly one connection.
  ASSERT_EQ(Connections(net, Span(top, 1, 0), 1, &got, 1000), 1);
  EXPECT_EQ(got[0].to, (Point{0, kTop - kBlock}));
}

// The two halves of the answer are named from the record's point of view and not from the
// feature's. Swapping the record's ends must therefore swap the halves.
TEST(PathwerkFeatureAttributes, HalvesFollowTheRecordsDirection) {
  std::vector<Road> roads = LinkFixture();
  roads.push_back({{At(20, 20), At(21, 20)}, "L-1"});
  Network net(roads);
  const Feature westArm = FeatureOf(net, At(1, 6), At(3, 6));  // open only along
  FeatureTravelInfo info;
  const RouteRecord along = Span(westArm, 0, 2), against = Span(westArm, 2, 0);
  ASSERT_EQ(PathwerkFeatAttributes(net.ctx(), &along, &info), 1);
  EXPECT_EQ(info.against.level, -1);  // the direction opposite to the record's first
  EXPECT_EQ(info.along.level, 1);
  // This record runs the closed way. That is no error here, unlike for the connections: the query
  // answers and shows the closed direction as level -1 in the along half.
  ASSERT_EQ(PathwerkFeatAttributes(net.ctx(), &against, &info), 1);
  EXPECT_EQ(info.against.level, 1);
  EXPECT_EQ(info.along.level, -1);
  const RouteRecord closed = Span(FeatureOf(net, At(20, 20), At(21, 20)), 0, 1);
  // The one-way arm gave 1 whichever way its record ran; this road gives 0, which is an answer and
  // not an error code. The output may be null when the caller wants just the return value.
  EXPECT_EQ(PathwerkFeatAttributes(net.ctx(), &closed, nullptr), 0);
  const RouteRecord missing{RecordRef{0x12345678, 0, 0}, 0, 0, 1, ROUTE_FLAG_WHOLE};
  EXPECT_EQ(PathwerkFeatAttributes(net.ctx(), &missing, &info), PATHWERK_ERR_DIRECTION);
  EXPECT_EQ(PathwerkFeatAttributes(net.ctx(), nullptr, &info), PATHWERK_ERR_ARGUMENT);
}

// The links of both forms; expects them to agree and returns them.
int32_t Links(const Network& net, const RouteRecord& record, int32_t level, int32_t extend,
              std::vector<RouteRecord>* out, int32_t max = 16) {
  RouteRecord full[16], lite[16];
  // Both arrays start out zeroed because the comparison below covers all 16 entries. It thus also
  // catches a form that writes beyond the links it reports.
  std::memset(full, 0, sizeof full);
  std::memset(lite, 0, sizeof lite);
  const int32_t n = PathwerkFeatCoincidentLinks(net.ctx(), &record, level, extend, full, max);
  const int32_t m = PathwerkFeatCoincidentLinksLite(net.ctx(), &record, level, extend, lite, max);
  EXPECT_EQ(n, m);
  EXPECT_EQ(std::memcmp(full, lite, sizeof full), 0);
  // The return value is the number of links on the record, which may exceed max, or a negative
  // code. For 3 links with max 2, out gets the two written entries; for an error it gets none.
  out->assign(full, full + std::clamp(std::min(n, max), 0, 16));
  EXPECT_EQ(PathwerkAnnexLocked(net.ctx()), 0);
  return n;
}

// Keeps just the positions, which is enough where all the records lie on one known feature.
std::vector<std::pair<int32_t, int32_t>> Ends(const std::vector<RouteRecord>& records) {
  std::vector<std::pair<int32_t, int32_t>> ends;
  for (const RouteRecord& r : records) ends.push_back({r.firstPoint, r.lastPoint});
  return ends;
}

TEST(PathwerkCoincidentLinks, RecordsCutAtTheNodes) {
  Network net(LinkFixture());
  const Feature main = FeatureOf(net, At(1, 2), At(7, 2));  // nodes at positions 2 and 4
  const Feature westArm = FeatureOf(net, At(1, 6), At(3, 6));
  using Ends_ = std::vector<std::pair<int32_t, int32_t>>;
  struct Case {
    const char* name;
    RouteRecord record;
    // With 1 the outer ends are pulled out to the next node or dead end. The run 1 to 5 on main
    // then starts at 0 and ends at 6, while its cuts at 2 and 4 stay where they are.
    int32_t extend;
    int32_t max;
    // The number of links on the whole record, also when max leaves room for fewer. A caller can
    // see from it that the list was cut short.
    int32_t count;
    Ends_ expected;
  } cases[] = {
      {"whole record over three links with dead ends", Span(main, 0, 6), 0, 16, 3, {{0, 2}, {2, 4}, {4, 6}}},
      {"the same with extend", Span(main, 0, 6), 1, 16, 3, {{0, 2}, {2, 4}, {4, 6}}},
      {"against the point order", Span(main, 6, 0), 0, 16, 3, {{6, 4}, {4, 2}, {2, 0}}},
      {"inner points", Span(main, 1, 5), 0, 16, 3, {{1, 2}, {2, 4}, {4, 5}}},
      {"inner points with extend", Span(main, 1, 5), 1, 16, 3, {{0, 2}, {2, 4}, {4, 6}}},
      {"within one link", Span(main, 2, 3), 0, 16, 1, {{2, 3}}},
      {"within one link with extend", Span(main, 2, 3), 1, 16, 1, {{2, 4}}},
      // More links than max: the written ones keep their node-to-node ends.
      {"max below the count", Span(main, 1, 5), 0, 2, 3, {{1, 2}, {2, 4}}},
      {"max at the count", Span(main, 1, 5), 0, 3, 3, {{1, 2}, {2, 4}, {4, 5}}},
      {"max 0", Span(main, 1, 5), 0, 0, 3, {}},
      {"partial run unchanged", Span(main, 1, 5, 512), 0, 16, 1, {{1, 5}}},
      {"closed its own way: turned", Span(westArm, 2, 0), 0, 16, 1, {{0, 2}}},
  };
  for (const Case& c : cases) {
    std::vector<RouteRecord> got;
    EXPECT_EQ(Links(net, c.record, 1, c.extend, &got, c.max), c.count) << c.name;
    EXPECT_EQ(Ends(got), c.expected) << c.name;
  }
  std::vector<RouteRecord> got;
  // 512 marks a partial run. It is handed back as one record with its own ends and flags, although
  // the nodes at 2 and 4 lie inside it.
  ASSERT_EQ(Links(net, Span(main, 1, 5, 512), 0, 0, &got), 1);
  EXPECT_EQ(got[0].flags, 512);
  // The arm is open from 0 to 2 only, so the run 2 to 0 comes back as 0 to 2. The mirror flag is
  // added to the caller's flags and tells that the ends were swapped.
  ASSERT_EQ(Links(net, Span(westArm, 2, 0, 300), 1, 0, &got), 1);
  EXPECT_EQ(got[0].flags, 300 | ROUTE_FLAG_MIRROR);  // turned

  const Feature arterial = FeatureOf(net, At(0, 10), At(12, 10), 3);
  EXPECT_EQ(Links(net, Span(arterial, 0, 12), 3, 0, &got), 2);  // the level-4 crossing only
  EXPECT_EQ(Ends(got), (Ends_{{0, 10}, {10, 12}}));
  EXPECT_EQ(Links(net, Span(arterial, 0, 12), 1, 0, &got), 3);                 // and the level-1 street
  EXPECT_EQ(Links(net, Span(main, 0, 6), 3, 0, &got), PATHWERK_ERR_ARGUMENT);  // a level above the road's
  EXPECT_EQ(Links(net, Span(main, 2, 2), 1, 0, &got), PATHWERK_ERR_DIRECTION);
  EXPECT_EQ(Links(net, Span(main, 0, 7), 1, 0, &got), PATHWERK_ERR_DIRECTION);  // beyond the feature
  std::vector<Road> closed = LinkFixture();
  // This road is closed in both directions, so turning the record round, as for the western arm,
  // gives no open run either and the query fails.
  closed.push_back({Blocks(At(20, 20), At(22, 20)), "L-1"});
  Network closedNet(closed);
  EXPECT_EQ(Links(closedNet, Span(FeatureOf(closedNet, At(20, 20), At(22, 20)), 0, 2), 0, 0, &got),
            PATHWERK_ERR_DIRECTION);
}

// The successor on the same feature that node expansion gives after link
// (arriving at its last point), if any.
bool ExpansionContinues(const Network& net, const RouteRecord& link, int32_t level, RouteRecord* next) {
  // Rebuilds the link as the successor a search would hold after driving it: the link word packs
  // feature, arrival position and direction, and departure is the point where the link began.
  // Expanding that successor asks which links follow at link.lastPoint.
  pathwerk::Successor current;
  const bool along = link.lastPoint > link.firstPoint;
  current.ref = link.ref;
  current.linkWord = link.feature | (static_cast<uint32_t>(link.lastPoint) << pathwerk::kLinkPositionShift) |
                     (along ? pathwerk::kLinkAlong : 0);
  current.departure = link.firstPoint;
  pathwerk::Successor successors[32];
  int32_t costs[32];
  pathwerk::ExpandRequest request;
  request.level = level;
  const int32_t n = pathwerk::ExpandNode(net.ctx(), current, request, successors, nullptr, costs, 32);
  EXPECT_GE(n, 0);
  for (int32_t i = 0; i < n; ++i) {
    const pathwerk::Successor& s = successors[i];
    // Record, feature and direction must all match. Without the direction, a turn back along the
    // same feature could be taken for its continuation.
    if (pathwerk::compareRecordRefs(s.ref, link.ref) == 0 && pathwerk::successorFeature(s) == link.feature &&
        pathwerk::successorAlong(s) == along) {
      *next = RouteRecord{s.ref, link.feature, static_cast<uint16_t>(s.departure),
                          static_cast<uint16_t>(pathwerk::successorArrival(s)), ROUTE_FLAG_WHOLE};
      return true;
    }
  }
  return false;
}

// Every feature of the map, with its record.
std::vector<Feature> EveryFeature(const Network& net, const std::vector<Road>& roads) {
  std::vector<Feature> features;
  // Two roads of the list can lead to the same feature. Record key and index together keep it from
  // being tested twice.
  std::set<std::tuple<uint32_t, uint32_t>> seen;
  for (const Road& r : roads) {
    Feature f;
    bool along = false;
    // A road that is not found as one feature by its two end points is passed over. The direction
    // is not checked, because the callers walk each feature from 0 to last both ways.
    if (!net.FindRoad(r.points.front(), r.points.back(), r.keyLevel, &f.ref, &f.index, &along, &f.last)) continue;
    if (seen.insert({f.ref.key, f.index}).second) features.push_back(f);
  }
  return features;
}

TEST(PathwerkCoincidentLinks, BothFormsAgreeWithNodeExpansionOnEveryFeature) {
  // The fixture, and the same map with two shape points in every stretch.
  for (int32_t pieces : {1, 3}) {
    const std::vector<Road> roads = Split(LinkFixture(), pieces);
    Network net(roads);
    RouteControl control;
    // The control is read, changed in one bit and written back, so the other settings keep their
    // values.
    ASSERT_EQ(PathwerkGetControl(net.ctx(), &control), 1);
    control.turnSwitches |= PATHWERK_TURN_IGNORE_RESTRICTIONS;  // expansion follows the restricted arm too
    ASSERT_EQ(PathwerkSetControl(net.ctx(), &control), 1);
    int32_t checked = 0;
    for (const Feature& f : EveryFeature(net, roads)) {
      // Moves both ends in by one point where the feature has room. With last 6 the inner run is 1
      // to 5, with last 1 it stays 0 to 1, and with last 2 it shrinks to the single point 1.
      const int32_t inner = std::min(1, f.last / 2);
      for (const RouteRecord& record : {Span(f, 0, f.last), Span(f, f.last, 0), Span(f, inner, f.last - inner),
                                        Span(f, f.last - inner, inner, 512)}) {
        for (int32_t level : {1, 3}) {
          std::vector<RouteRecord> plain, extended;
          const int32_t n = Links(net, record, level, 1, &extended);
          const int32_t m = Links(net, record, level, 0, &plain);
          // A partial run without extend comes back as it is.
          const bool partial = (record.flags & ROUTE_FLAG_FRACTION_MASK) != ROUTE_FLAG_WHOLE;
          ASSERT_EQ(m, partial && n >= 1 ? 1 : n);
          // Errors end here, for example a level above the feature's own. The assertion before has
          // already made sure that the calls with and without extend return the same code.
          if (n < 1) continue;
          // Extended links run node to node (or to a dead end); expansion of
          // each reaches the next one's end.
          for (size_t i = 0; i + 1 < extended.size(); ++i) {
            RouteRecord next;
            ASSERT_TRUE(ExpansionContinues(net, extended[i], level, &next)) << i;
            // Compares departure and arrival, so expansion has to start where the extended link
            // ended and stop at the same next node.
            EXPECT_EQ(Ends({next}), Ends({extended[i + 1]})) << "feature " << f.index << " link " << i;
          }
          if (partial) continue;
          // Without extend the inner ends are the same nodes.
          ASSERT_EQ(plain.size(), extended.size());
          // The last link is left out: without extend it ends where the record ends, which need
          // not be a node.
          for (size_t i = 0; i + 1 < plain.size(); ++i) EXPECT_EQ(plain[i].lastPoint, extended[i].lastPoint);
          ++checked;
        }
      }
    }
    // The loops skip whatever returns an error, so a floor on the count keeps the test from
    // passing with next to nothing compared.
    EXPECT_GT(checked, 30);
  }
}

// MapRecordWalk on a held record, with the record's node table cached or
// with an empty cache.
int32_t Walk(const Network& net, const RecordRef& ref, uint32_t feature, int32_t start, int32_t step, int32_t level,
             bool cached, const BinRect* box = nullptr) {
  RouteContext* ctx = net.ctx();
  // Each walk starts from an empty cache. Otherwise a table left behind by an earlier walk would
  // turn the uncached run into a cached one.
  EXPECT_EQ(pathwerk::FlushRecordCache(ctx->cache), 1);
  if (cached) {
    // The table object lives in this block alone, so the walk finds the table in the cache and not
    // held by the test.
    pathwerk::PinnedTable table;
    EXPECT_EQ(pathwerk::NodeTableGet(ctx, ref, std::max(QuadixF1(ref.key), 0), &table), 1);
  }
  HeldRecord* held = nullptr;
  EXPECT_EQ(TgxRdrGetRecord(net.reader(), &ref, &held, nullptr), 1);
  // The walk works on the record held by the caller, so the release has to wait until it has
  // returned.
  const int32_t reached = pathwerk::MapRecordWalk(ctx, held, ref, feature, start, step, level, box);
  TgxRdrReleaseRecord(held);
  EXPECT_EQ(PathwerkAnnexLocked(ctx), 0);
  return reached;
}

TEST(PathwerkCoincidentLinks, AStretchWithManoeuvreItemsEndsALinkInBothForms) {
  // Every stretch of this road carries a ban, so node expansion ends a link
  // at each of its points; so do both forms, and the map-record walk with
  // and without the node table.
  std::vector<Road> roads = LinkFixture();
  roads.push_back({Blocks(At(12, 2), At(15, 2)), "L1 R7"});
  Network net(roads);
  const Feature banned = FeatureOf(net, At(12, 2), At(15, 2));
  std::vector<RouteRecord> got;
  // No other road is needed for these cuts: the bans alone turn the inner points 1 and 2 into link
  // ends, which gives three links of one stretch each.
  ASSERT_EQ(Links(net, Span(banned, 0, 3), 1, 0, &got), 3);
  EXPECT_EQ(Ends(got), (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 2}, {2, 3}}));
  for (bool cached : {false, true}) {
    EXPECT_EQ(Walk(net, banned.ref, banned.index, 0, 1, 1, cached), 1);
    EXPECT_EQ(Walk(net, banned.ref, banned.index, 3, -1, 1, cached), 2);
  }
}

TEST(PathwerkNextNode, FromEveryPositionInBothDirections) {
  // Splitting doubles every feature position. The nodes of main move from 2 and 4 to 4 and 8,
  // those of the arterial from 4 and 10 to 8 and 20, and the points between them are shape points.
  Network net(Split(LinkFixture(), 2));  // every block in two stretches
  const Feature main = FeatureOf(net, At(1, 2), At(7, 2));
  const Feature arterial = FeatureOf(net, At(0, 10), At(12, 10), 3);
  struct Case {
    Feature feature;
    int32_t level;
    std::vector<int32_t> nodes;  // feature positions of the nodes of the level
  } cases[] = {
      {main, 1, {4, 8}},
      {arterial, 1, {8, 20}},  // the level-1 street and the level-4 arterial
      {arterial, 3, {20}},     // only the level-4 arterial
  };
  for (const Case& c : cases) {
    for (int32_t position = 0; position <= c.feature.last; ++position) {
      for (int32_t direction : {1, -1}) {
        int32_t expected = -1;  // the feature ends first
        // Picks the nearest node strictly ahead. From position 4 on main, direction 1 skips node 4
        // itself and gives 8. From 12, direction -1 takes 4 first and then replaces it with 8,
        // which is closer.
        for (int32_t node : c.nodes)
          if ((node - position) * direction > 0 && (expected < 0 || (node - expected) * direction < 0)) expected = node;
        EXPECT_EQ(
            PathwerkF1(net.ctx(), &c.feature.ref, static_cast<int32_t>(c.feature.index), position, direction, c.level),
            expected)
            << "level " << c.level << " from " << position << " in " << direction;
      }
    }
  }
  const RecordRef ref = main.ref;
  const int32_t f = static_cast<int32_t>(main.index);
  EXPECT_EQ(PathwerkF1(net.ctx(), &ref, f, 2, 0, 1), PATHWERK_ERR_ARGUMENT);
  EXPECT_EQ(PathwerkF1(net.ctx(), &ref, f, 2, 1, 3), PATHWERK_ERR_ARGUMENT);  // above the road's level
  // After the split main ends at position 12, so 13 is the first position beyond it.
  EXPECT_EQ(PathwerkF1(net.ctx(), &ref, f, 13, 1, 1), PATHWERK_ERR_ARGUMENT);
  EXPECT_EQ(PathwerkF1(net.ctx(), nullptr, f, 2, 1, 1), PATHWERK_ERR_ARGUMENT);
  const Feature westArm = FeatureOf(net, At(1, 6), At(3, 6));
  // The arm is open along its points only. Asking for the next node the other way gives the
  // direction error and not -1, which would mean that the feature ends first.
  EXPECT_EQ(PathwerkF1(net.ctx(), &westArm.ref, static_cast<int32_t>(westArm.index), 2, -1, 1), PATHWERK_ERR_DIRECTION);
  EXPECT_EQ(PathwerkAnnexLocked(net.ctx()), 0);
}

using LinkEnd = std::tuple<uint32_t, uint32_t, uint32_t, bool>;  // record key, feature, position, along

TEST(PathwerkLinkEnds, OneEntryPerWayMatchingTheConnectionsAtEveryPoint) {
  const std::vector<Road> roads = LinkFixture();
  Network net(roads);
  // The top four bits of the link word belong to the caller. The query fills in feature, position
  // and direction below them and has to leave these bits as it found them.
  constexpr uint32_t kCallerBits = 0xa0000000u;
  int32_t nodes = 0;
  for (const Feature& f : EveryFeature(net, roads)) {
    for (int32_t position = 0; position <= f.last; ++position) {
      // The link word names the point: the feature index in the low 14 bits and the position above
      // it. Position 2 of feature 3 is 3 | 2 << 14.
      const NodeIdentity id{f.ref, f.index | static_cast<uint32_t>(position) << 14, {}};
      // With max 0 and no array the query just counts, which gives the size for the real call.
      const int32_t count = PathwerkF2(net.ctx(), &id, 0, nullptr, 0);
      ASSERT_GE(count, 1);
      // One entry more than the query may fill; the last one shows a write beyond max.
      std::vector<NodeIdentity> entries(count + 1);
      for (NodeIdentity& e : entries) {
        std::memset(&e, 0x5a, sizeof e);
        e.linkWord = kCallerBits;
      }
      ASSERT_EQ(PathwerkF2(net.ctx(), &id, 0, entries.data(), 0), count);
      EXPECT_EQ(entries[0].linkWord, kCallerBits) << "max 0 wrote";
      ASSERT_EQ(PathwerkF2(net.ctx(), &id, 0, entries.data(), count), count);
      std::set<LinkEnd> ends;
      for (int32_t i = 0; i < count; ++i) {
        const NodeIdentity& e = entries[i];
        EXPECT_EQ(e.linkWord & 0xf0000000u, kCallerBits);
        EXPECT_EQ(e.reserved[0], 0x5a);
        const bool along = (e.linkWord & pathwerk::kLinkAlong) != 0;
        ends.insert({e.ref.key, e.linkWord & 0x3fff, (e.linkWord >> 14) & 0x1fff, along});
        // A feature through the point lists its way along before its way against.
        if (i > 0 && along) {
          // Comparing with the entry directly before is enough to catch a feature that lists its
          // two ways in the wrong order side by side.
          const NodeIdentity& before = entries[i - 1];
          EXPECT_FALSE(before.ref.key == e.ref.key && (before.linkWord & 0x3fff) == (e.linkWord & 0x3fff))
              << "a way against listed before the way along";
        }
      }
      // The set drops repeats, so its size equals count only if no link end was listed twice.
      EXPECT_EQ(static_cast<int32_t>(ends.size()), count) << "an entry twice";
      EXPECT_EQ(entries[count].linkWord, kCallerBits) << "wrote beyond max";
      // The connections of a record arriving here, plus the record's own end.
      const bool fromBelow = position > 0;
      // Some stretch has to arrive at the point. The one from the position below is used, except
      // at position 0, where nothing lies below and the stretch comes back from position 1.
      const RouteRecord arriving = fromBelow ? Span(f, position - 1, position) : Span(f, position + 1, position);
      LinkConnection links[32];
      const int32_t n = PathwerkFeatConnectRadius(net.ctx(), &arriving, 1, links, 32, 1, -1);
      if (n == PATHWERK_ERR_DIRECTION) continue;  // closed that way
      ASSERT_GE(n, 0);
      // The connections leave out the stretch they arrive on, so its end is put in by hand. Seen
      // from the point, that stretch leads back: arriving at position 2 from 1, its way out runs
      // against the point order and along is false.
      std::set<LinkEnd> connected{{f.ref.key, f.index, static_cast<uint32_t>(position), !fromBelow}};
      for (int32_t i = 0; i < n; ++i) {
        const RouteRecord& r = links[i].link;
        // At end 1 each connection leaves the point, so its firstPoint is the point's position on
        // that feature, and the order of its two points gives the direction.
        connected.insert({r.ref.key, r.feature, r.firstPoint, r.lastPoint > r.firstPoint});
      }
      EXPECT_EQ(ends, connected) << "feature " << f.index << " position " << position;
      if (count > 2) ++nodes;
    }
  }
  EXPECT_GE(nodes, 6);
  const NodeIdentity bad{RecordRef{}, 0, {}};
  NodeIdentity out[2];
  EXPECT_EQ(PathwerkF2(net.ctx(), &bad, 0, out, 2), PATHWERK_ERR_ARGUMENT);
  EXPECT_EQ(PathwerkF2(net.ctx(), nullptr, 0, out, 2), PATHWERK_ERR_ARGUMENT);
  EXPECT_EQ(PathwerkF2(net.ctx(), &bad, 16, out, 2), PATHWERK_ERR_ARGUMENT);
  EXPECT_EQ(PathwerkF2(net.ctx(), &bad, 0, nullptr, 2), PATHWERK_ERR_ARGUMENT);
}

TEST(PathwerkMapRecordWalk, EdgeCasesWithAndWithoutTheNodeTable) {
  Network net(LinkFixture());
  const Feature main = FeatureOf(net, At(1, 2), At(7, 2));
  const Feature northSouth = FeatureOf(net, At(3, 0), At(3, 4));
  const Feature arterial = FeatureOf(net, At(0, 10), At(12, 10), 3);
  const Feature level4 = FeatureOf(net, At(10, 8), At(10, 12), 3);
  // The southern edge runs exactly through (3, 1), position 1 of the north-south road. That edge
  // counts as outside, so a walk south from the cross at position 2 stops at 1 and not at the
  // road's end, 0.
  const BinRect southernEdgeAtNext{0, At(3, 1).y, 8 * kBlock, 8 * kBlock};
  struct Case {
    const char* name;
    Feature feature;
    int32_t start, step, level;
    const BinRect* box;
    int32_t expected;
  } cases[] = {
      {"second-to-last point gives the last", main, 5, 1, 1, nullptr, 6},
      {"... against the point order", main, 1, -1, 1, nullptr, 0},
      {"the last point has none after it", main, 6, 1, 1, nullptr, -1},
      {"a box's southern edge through the next point", northSouth, 2, -1, 1, &southernEdgeAtNext, 1},
      {"without the box to the feature's end", northSouth, 2, -1, 1, nullptr, 0},
      {"levels 4 and 3 stop a walk for level 3", level4, 0, 1, 3, nullptr, 2},
      {"... and not one for level 4", level4, 0, 1, 4, nullptr, 4},
      {"a lower level in a finer record does not stop", arterial, 2, 1, 3, nullptr, 10},
      {"... it does for its own level", arterial, 2, 1, 1, nullptr, 4},
      {"a feature below the level", main, 0, 1, 3, nullptr, PATHWERK_ERR_INTERNAL},
  };
  // Every case runs from an empty cache and with the node table loaded. The table may change how
  // the answer is found, but not the answer.
  for (const Case& c : cases)
    for (bool cached : {false, true})
      EXPECT_EQ(Walk(net, c.feature.ref, c.feature.index, c.start, c.step, c.level, cached, c.box), c.expected)
          << c.name << (cached ? " (cached)" : "");
}

TEST(PathwerkMapRecordWalk, StopsWhereStreetsOfFinerRecordsMeetTheRoad) {
  // Streets of level 1 kept in records of key levels 0 and 1 meet the
  // arterial of the key-level-3 record at (6, 10) and (4, 10); a walk for
  // level 1 stops at both, a walk for level 3 at neither.
  std::vector<Road> roads = LinkFixture();
  // The last argument puts this street into a record of key level 0, so the arterial's own record
  // does not show that anything meets it at (6, 10).
  roads.push_back({Blocks(At(6, 8), At(6, 10)), "L1", 0});
  Network net(roads);
  const Feature arterial = FeatureOf(net, At(0, 10), At(12, 10), 3);
  struct Case {
    int32_t start, step, level, expected;
  } cases[] = {{5, 1, 1, 6}, {2, 1, 1, 4}, {8, -1, 1, 6}, {5, -1, 1, 4}, {2, 1, 3, 10}};
  // The start values lie on both sides of the new node: from 5 going up and from 8 going down the
  // walk ends at 6. For level 3 the walk from 2 passes 4 and 6 and ends at the crossing at 10.
  for (const Case& c : cases)
    for (bool cached : {false, true})
      EXPECT_EQ(Walk(net, arterial.ref, arterial.index, c.start, c.step, c.level, cached), c.expected)
          << "from " << c.start << " in " << c.step << " for level " << c.level << (cached ? " (cached)" : "");
}

TEST(PathwerkMapRecordWalk, CountsPassesOfFeaturesOfTheLevel) {
  std::vector<Road> roads = LinkFixture();
  roads.push_back({{At(20, 20), At(21, 20), At(21, 21), At(20, 20), At(19, 20)}});  // through (20, 20) twice
  Network net(roads);
  const Feature arterial = FeatureOf(net, At(0, 10), At(12, 10), 3);
  const Feature loop = FeatureOf(net, At(20, 20), At(19, 20));
  struct Case {
    RecordRef ref;
    Point at;
    // Only features of the given level or above count: at (10, 10) two do for level 3 and one for
    // level 4. At (4, 10) the answer is 1, because the street through that point lies in another
    // record than the one held.
    int32_t level, limit, expected;
  } cases[] = {
      {arterial.ref, At(10, 10), 3, 2, 2}, {arterial.ref, At(10, 10), 4, 2, 1}, {arterial.ref, At(10, 10), 3, 5, 2},
      {arterial.ref, At(4, 10), 1, 2, 1},  {loop.ref, At(20, 20), 1, 5, 2},     {loop.ref, At(21, 20), 1, 5, 1},
  };
  for (const Case& c : cases) {
    HeldRecord* held = nullptr;
    ASSERT_EQ(TgxRdrGetRecord(net.reader(), &c.ref, &held, nullptr), 1);
    const BinPoint p{c.at.x, c.at.y};
    // Counting works on the record's own point number, so the coordinates are looked up in the
    // held record first. The loop shows up through this: its points 0 and 3 share (20, 20), and
    // the one feature counts as two passes there.
    const int32_t point = fTgxRecFindPoint(held, &p);
    ASSERT_GE(point, 0);
    EXPECT_EQ(pathwerk::CountFeaturesAtPoint(net.ctx(), held, static_cast<uint32_t>(point), c.level, c.limit),
              c.expected)
        << c.at.x / kBlock << "," << c.at.y / kBlock << " level " << c.level;
    // The reader has four record slots and there are six cases, so each case must give its record
    // back.
    TgxRdrReleaseRecord(held);
  }
}

TEST(PathwerkMapRecordWalk, StopsAtTheSamePointsWithAndWithoutTheNodeTable) {
  const std::vector<Road> roads = Split(LinkFixture(), 2);
  Network net(roads);
  int32_t walks = 0;
  for (const Feature& f : EveryFeature(net, roads)) {
    for (int32_t level : {0, 1, 3}) {
      // One walk from position 0 is enough to tell whether the feature lies below the level; if it
      // does, no start or step needs comparing.
      if (Walk(net, f.ref, f.index, 0, 1, level, false) == PATHWERK_ERR_INTERNAL) continue;  // below the level
      for (int32_t start = 0; start <= f.last; ++start)
        for (int32_t step : {1, -1}) {
          EXPECT_EQ(Walk(net, f.ref, f.index, start, step, level, false),
                    Walk(net, f.ref, f.index, start, step, level, true))
              << "feature " << f.index << " from " << start << " in " << step << " for level " << level;
          ++walks;
        }
    }
  }
  EXPECT_GT(walks, 200);
}

TEST(PathwerkNetworkQueries, TwoRecordSlotsAreEnough) {
  // The caller holds two of the reader's four record slots; every query
  // still answers as it does with all four free, from an empty cache.
  Network net(LinkFixture());
  const Feature main = FeatureOf(net, At(1, 2), At(7, 2));
  const Feature street = FeatureOf(net, At(4, 9), At(4, 11));
  const Feature arterial = FeatureOf(net, At(0, 10), At(12, 10), 3);
  // Runs every query on three records and collects the return values, so that the same sequence
  // can be repeated under other conditions and compared as a whole.
  auto answers = [&] {
    std::vector<int32_t> a;
    LinkConnection links[8];
    RouteRecord records[8];
    NodeIdentity ends[8];
    for (const RouteRecord& r : {Span(main, 0, 2), Span(street, 0, 1), Span(arterial, 4, 6)}) {
      for (int32_t end : {0, 1}) {
        // Emptying the cache before a query makes it read its records again through the reader's
        // slots. With a warm cache it might need no slot and the test would show nothing.
        EXPECT_EQ(pathwerk::FlushRecordCache(net.ctx()->cache), 1);
        // The large radius lets the links run on past their first point, so the query also has to
        // look for the next node along each of them.
        a.push_back(PathwerkFeatConnectRadius(net.ctx(), &r, end, links, 8, 1, 100000));
      }
      EXPECT_EQ(pathwerk::FlushRecordCache(net.ctx()->cache), 1);
      a.push_back(PathwerkFeatCoincidentLinks(net.ctx(), &r, 1, 1, records, 8));
      EXPECT_EQ(pathwerk::FlushRecordCache(net.ctx()->cache), 1);
      a.push_back(PathwerkFeatCoincidentLinksLite(net.ctx(), &r, 1, 1, records, 8));
      EXPECT_EQ(pathwerk::FlushRecordCache(net.ctx()->cache), 1);
      a.push_back(PathwerkF1(net.ctx(), &r.ref, r.feature, r.firstPoint, 1, 1));
      EXPECT_EQ(pathwerk::FlushRecordCache(net.ctx()->cache), 1);
      const NodeIdentity id{r.ref, r.feature | static_cast<uint32_t>(r.lastPoint) << 14, {}};
      a.push_back(PathwerkF2(net.ctx(), &id, 0, ends, 8));
      a.push_back(PathwerkFeatAttributes(net.ctx(), &r, nullptr));
    }
    return a;
  };
  const std::vector<int32_t> free = answers();
  // Two runs that fail alike would also compare equal, so the first one must be free of error
  // codes.
  for (int32_t a : free) EXPECT_GE(a, 0);
  // The two features lie in records of different key levels, so holding both takes two separate
  // slots.
  HeldRecord* held[2] = {};
  ASSERT_EQ(TgxRdrGetRecord(net.reader(), &main.ref, &held[0], nullptr), 1);
  ASSERT_EQ(TgxRdrGetRecord(net.reader(), &arterial.ref, &held[1], nullptr), 1);
  EXPECT_EQ(answers(), free);
  TgxRdrReleaseRecord(held[0]);
  TgxRdrReleaseRecord(held[1]);
}

TEST(PathwerkLinkConnections, OneEntryPerLinkEnd) {
  // Two entries for one link end (the same record, feature, position and
  // step) keep the first; entries that disagree on it are an inconsistency.
  auto end = [](uint32_t key, uint16_t feature, uint16_t position, int32_t step, BinAngle heading) {
    // Sets the four fields that identify a link end and the heading; the other fields keep their
    // defaults and so cannot make two entries differ.
    pathwerk::TurnCandidate c;
    c.ref = RecordRef{key, 0, 0};
    c.feature = feature;
    c.position = position;
    c.step = step;
    c.heading = heading;
    return c;
  };
  std::vector<pathwerk::TurnCandidate> ends = {end(2, 1, 3, 1, 7), end(1, 4, 0, 1, 5), end(2, 1, 3, 1, 7),
                                               end(2, 1, 3, -1, 9), end(1, 2, 5, -1, 6)};
  ASSERT_EQ(pathwerk::sortConnectionCandidates(&ends), 1);
  std::vector<BinAngle> headings;
  for (const pathwerk::TurnCandidate& c : ends) headings.push_back(c.heading);
  // The order is key, feature, position, step. Key 1 comes first, with feature 2 (heading 6)
  // before feature 4 (5); then key 2, with step -1 (9) before step 1 (7). The second entry with
  // heading 7 is gone.
  EXPECT_EQ(headings, (std::vector<BinAngle>{6, 5, 9, 7}));
  // The same link end with headings 7 and 8. Neither can be preferred, so the sort reports an
  // error where equal entries would have been merged.
  std::vector<pathwerk::TurnCandidate> disagreeing = {end(2, 1, 3, 1, 7), end(2, 1, 3, 1, 8)};
  EXPECT_EQ(pathwerk::sortConnectionCandidates(&disagreeing), PATHWERK_ERR_INTERNAL);
}

}  // namespace
}  // namespace pathwerk_test
