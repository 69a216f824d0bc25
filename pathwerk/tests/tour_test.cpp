// Tours through stops on generated grids: the legs kept in the handle, bad
// input, retries and aborts, and the stop order against a brute force over
// every order and option choice.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "search.h"
#include "search_test_support.h"
#include "tour.h"

// The oversized table must come back as a refusal, not end the process.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  // AddressSanitizer looks this function up by name at start-up, hence the C linkage and the
  // default visibility. With the option set, an allocation beyond its limit yields null instead of
  // a report that stops the process, which OptionTablesTooLargeForTheHeapAreMemoryFailures relies
  // on.
  return "allocator_may_return_null=1";
}

namespace pathwerk_test {
namespace {

// The grid's street from a to b as a record travelled from a.
RouteRecord Street(const Network& net, tgxwrite::Point a, tgxwrite::Point b) {
  // The order of a and b sets the direction of travel: when the road's points run the other way,
  // along is false and the record runs from the last point back to 0. A street that is not found
  // fails the test but still returns a record, so later failures may only follow from this one.
  RecordRef ref;
  uint32_t feature = 0;
  bool along = false;
  int32_t last = 0;
  EXPECT_TRUE(net.FindRoad(a, b, 1, &ref, &feature, &along, &last));
  return RouteRecord{ref, static_cast<uint16_t>(feature), static_cast<uint16_t>(along ? 0 : last),
                     static_cast<uint16_t>(along ? last : 0), ROUTE_SHARE_WHOLE};
}

// Direction counts: the same street travelled east and west has its first and last point swapped
// and is not the same run. The share is left out of the comparison.
bool SameRun(const RouteRecord& a, const RouteRecord& b) {
  return RouteRecordSameFeature(&a, &b) && a.firstPoint == b.firstPoint && a.lastPoint == b.lastPoint;
}

// Stops whose options are streets travelled one way or the other: a leg
// into an option ends on its street, the next leg starts from it.
class Stops {
 public:
  // The street east of node (i, j), travelled east (option 0) and, with
  // two options, west.
  void Add(const Network& net, int32_t i, int32_t j, int32_t optionCount) {
    std::vector<RouteRecord> streets = {Street(net, At(i, j), At(i + 1, j))};
    if (optionCount > 1) streets.push_back(Street(net, At(i + 1, j), At(i, j)));
    records_.push_back(std::move(streets));
  }
  // Call it after the last Add, since stops added later are not in the list. The options point
  // into records_ and the stops into options_, so the Stops object must outlive every use of the
  // returned list.
  const std::vector<TourStop>& Build() {
    options_.assign(records_.size(), {});
    stops_.clear();
    for (size_t s = 0; s < records_.size(); ++s) {
      for (const RouteRecord& r : records_[s]) options_[s].push_back(TourStopOption{&r, &r, 1, 1});
      // The pointer is taken only once the stop's option list is complete, because a further
      // push_back could move its elements.
      stops_.push_back(TourStop{options_[s].data(), static_cast<int32_t>(options_[s].size())});
    }
    return stops_;
  }
  const RouteRecord& Record(int32_t stop, int32_t option) const { return records_[stop][option]; }
  int32_t OptionCount(int32_t stop) const { return static_cast<int32_t>(records_[stop].size()); }
  int32_t Count() const { return static_cast<int32_t>(records_.size()); }

 private:
  std::vector<std::vector<RouteRecord>> records_;
  std::vector<std::vector<TourStopOption>> options_;
  std::vector<TourStop> stops_;
};

// Any answer other than 1 becomes an empty vector, so a test can check for "no legs" and for a leg
// count in the same way. The scale is dropped; tests that need it call PathwerkRetrieveTour
// themselves.
std::vector<TourLeg> Legs(RouteContext* ctx) {
  const TourLeg* legs = nullptr;
  int32_t count = 0, scale = 0;
  if (PathwerkRetrieveTour(ctx, &legs, &count, &scale) != 1) return {};
  return std::vector<TourLeg>(legs, legs + count);
}

// Looks for leftovers in four places: the legs, the plain route, the length of leg 0 and the annex
// lock. These are expectations rather than assertions, so one failure does not hide the others,
// and name tells which case failed.
void ExpectNothingKept(RouteContext* ctx, const char* name) {
  EXPECT_TRUE(Legs(ctx).empty()) << name;
  EXPECT_EQ(PathwerkRetrieve(ctx, nullptr, nullptr), 0) << name;
  EXPECT_EQ(PathwerkLengthTour(ctx, 0), PATHWERK_ERR_ABORTED) << name;
  EXPECT_EQ(PathwerkAnnexLocked(ctx), 0) << name;
}

// Starts from the handle's present control and changes only the tour weight. Nothing is installed:
// the caller passes the result to PathwerkSetControl or writes it into the handle.
RouteControl WithTourWeight(RouteContext* ctx, int32_t weight) {
  RouteControl control;
  PathwerkGetControl(ctx, &control);
  control.tourWeight = weight;
  return control;
}

TEST(PathwerkTour, LegsFollowTheGivenStopsOrTheCheapestOrder) {
  Network net(Grid(12, 4));
  RouteContext* ctx = net.ctx();
  const RouteRecord origin = Street(net, At(0, 1), At(1, 1)), target = Street(net, At(0, 2), At(1, 2));
  // Given east, west, east: the cheapest tour visits both eastern stops together.
  Stops stops;
  // Counted in grid columns, the given order runs 0, 10, 3, 10, 0, which is 10 + 7 + 7 + 10 = 34
  // blocks. Taking the stop at column 3 on the way out cuts that to 3 + 7 + 0 + 10 = 20.
  stops.Add(net, 10, 1, 1);
  stops.Add(net, 3, 1, 1);
  stops.Add(net, 10, 2, 1);
  const std::vector<TourStop>& list = stops.Build();
  ctx->costShift = 8;  // raised by an earlier find: a tour starts again at 0
  const int32_t records = PathwerkFindTour(ctx, &origin, 1, list.data(), 3, &target, 1, 0);
  ASSERT_GT(records, 0);
  std::vector<TourLeg> legs = Legs(ctx);
  ASSERT_EQ(legs.size(), 4u);
  const TourLeg* raw = nullptr;
  int32_t count = 0, scale = 0;
  ASSERT_EQ(PathwerkRetrieveTour(ctx, &raw, &count, &scale), 1);
  EXPECT_EQ(scale, 1);
  int32_t total = 0;
  int64_t givenCost = 0;
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(legs[k].stop, k < 3 ? k : -1);
    EXPECT_EQ(legs[k].option, k < 3 ? 0 : -1);
    // Leg k starts where leg k - 1 ended: at the origin for the first leg, otherwise on the street
    // of stop k - 1. The start is compared by feature alone, the end by its direction as well.
    const RouteRecord& from = k == 0 ? origin : stops.Record(k - 1, 0);
    const RouteRecord& to = k == 3 ? target : stops.Record(k, 0);
    EXPECT_TRUE(RouteRecordSameFeature(&legs[k].records[0], &from)) << k;
    EXPECT_TRUE(SameRun(legs[k].records[legs[k].count - 1], to)) << k;
    total += legs[k].count;
    givenCost += legs[k].cost;
    // The length from the handle has to agree with one computed straight from the leg's records.
    EXPECT_EQ(PathwerkLengthTour(ctx, k), pathwerk::RouteLength(net.reader(), legs[k].records, legs[k].count));
  }
  EXPECT_EQ(records, total);
  EXPECT_EQ(PathwerkRetrieve(ctx, nullptr, nullptr), 0);  // no plain route beside the legs

  ASSERT_GT(PathwerkFindTour(ctx, &origin, 1, list.data(), 3, &target, 1, 1), 0);
  legs = Legs(ctx);
  ASSERT_EQ(legs.size(), 4u);
  // The stop at column 3 has a single option, travelled east, which suits the way out and not the
  // way back, so it comes first. The other two are stops 0 and 2, and the difference of 2 accepts
  // them in either order.
  EXPECT_EQ(legs[0].stop, 1);
  EXPECT_EQ(std::abs(legs[1].stop - legs[2].stop), 2);
  int64_t reorderedCost = 0;
  for (const TourLeg& leg : legs) reorderedCost += leg.cost;
  EXPECT_LT(reorderedCost, givenCost);
}

TEST(PathwerkTour, IndexesAndScalesOfTheKeptLegs) {
  Network net(Grid(4, 2));
  RouteContext* ctx = net.ctx();
  const RouteRecord origin = Street(net, At(0, 0), At(1, 0)), target = Street(net, At(3, 2), At(4, 2));
  // Before the first tour even index 0 has no leg, and the answer is the same code that
  // ExpectNothingKept looks for.
  EXPECT_EQ(PathwerkLengthTour(ctx, 0), PATHWERK_ERR_ABORTED);
  Stops stops;
  stops.Add(net, 2, 1, 2);
  const std::vector<TourStop>& list = stops.Build();
  // One stop makes two legs, so 0 and 1 are the valid indexes and 2 is the first one past the end.
  ASSERT_GT(PathwerkFindTour(ctx, &origin, 1, list.data(), 1, &target, 1, 1), 0);
  EXPECT_GT(PathwerkLengthTour(ctx, 1), 0);
  EXPECT_EQ(PathwerkLengthTour(ctx, 2), PATHWERK_ERR_ARGUMENT);  // the leg count itself is past the legs
  EXPECT_EQ(PathwerkLengthTour(ctx, -1), PATHWERK_ERR_ARGUMENT);
  EXPECT_EQ(PathwerkLengthTour(nullptr, 0), PATHWERK_ERR_ARGUMENT);
  const TourLeg* legs = nullptr;
  int32_t count = 0, scale = 0;
  EXPECT_EQ(PathwerkRetrieveTour(ctx, &legs, &count, nullptr), PATHWERK_ERR_ARGUMENT);
  EXPECT_EQ(PathwerkRetrieveTour(nullptr, &legs, &count, &scale), PATHWERK_ERR_ARGUMENT);
  // The scale is 2 to the power of the shift: 4 gives 16, and 30 gives the largest power of two an
  // int32_t holds. From 31 on it no longer fits and 0 is reported. The shift is written straight
  // into the handle, so no route with such costs is needed.
  for (const auto& [shift, expected] : {std::pair{4, 16}, {30, 1 << 30}, {31, 0}, {40, 0}}) {
    ctx->routeShift = shift;
    ASSERT_EQ(PathwerkRetrieveTour(ctx, &legs, &count, &scale), 1);
    EXPECT_EQ(scale, expected) << shift;
  }
  ctx->routeShift = 0;
  ASSERT_EQ(PathwerkClear(ctx), 1);
  EXPECT_EQ(PathwerkRetrieveTour(ctx, &legs, &count, &scale), 0);
}

TEST(PathwerkTour, BadInputAndFailuresLeaveNoLegsAndNoRoute) {
  Network net(Grid(6, 6));
  RouteContext* ctx = net.ctx();
  const RouteRecord origin = Street(net, At(0, 0), At(1, 0)), target = Street(net, At(5, 5), At(6, 5));
  const RouteRecord stopStreet = Street(net, At(3, 3), At(4, 3));
  const TourStopOption good{&stopStreet, &stopStreet, 1, 1};
  // Each list breaks one field of its second option: the arrive records, the leave records, then
  // either count. The first option is good, so a check that looked only at the first would let
  // these lists through.
  const TourStopOption options[][2] = {{good, TourStopOption{nullptr, &stopStreet, 1, 1}},
                                       {good, TourStopOption{&stopStreet, nullptr, 1, 1}},
                                       {good, TourStopOption{&stopStreet, &stopStreet, 0, 1}},
                                       {good, TourStopOption{&stopStreet, &stopStreet, 1, 0}}};
  // The order matters to the cases below, which pick stops by offset: 0 is good, 1 has no options,
  // 2 has a null list and 3 to 6 hold the broken lists. "Stop without options" passes two stops
  // from the start, so a good one comes before the bad one.
  const TourStop stops[] = {{&good, 1},      {&good, 0},      {nullptr, 1},   {options[0], 2},
                            {options[1], 2}, {options[2], 2}, {options[3], 2}};
  struct Case {
    const char* name;
    RouteContext* handle;
    const RouteRecord* origins;
    int32_t originCount;
    const TourStop* stops;
    int32_t stopCount;
    const RouteRecord* targets;
    int32_t targetCount;
    int32_t tourWeight;
  } cases[] = {
      {"null handle", nullptr, &origin, 1, stops, 1, &target, 1, 120},
      {"no origins", ctx, nullptr, 1, stops, 1, &target, 1, 120},
      {"empty origin list", ctx, &origin, 0, stops, 1, &target, 1, 120},
      {"no stops", ctx, &origin, 1, nullptr, 1, &target, 1, 120},
      {"negative stop count", ctx, &origin, 1, stops, -1, &target, 1, 120},
      {"no targets", ctx, &origin, 1, stops, 1, nullptr, 1, 120},
      {"empty target list", ctx, &origin, 1, stops, 1, &target, 0, 120},
      {"stop without options", ctx, &origin, 1, stops, 2, &target, 1, 120},
      {"null options", ctx, &origin, 1, stops + 2, 1, &target, 1, 120},
      {"null arrive records", ctx, &origin, 1, stops + 3, 1, &target, 1, 120},
      {"null leave records", ctx, &origin, 1, stops + 4, 1, &target, 1, 120},
      {"no arrive records", ctx, &origin, 1, stops + 5, 1, &target, 1, 120},
      {"no leave records", ctx, &origin, 1, stops + 6, 1, &target, 1, 120},
      {"negative tour weight", ctx, &origin, 1, stops, 1, &target, 1, -1},
  };
  const RouteControl defaults = WithTourWeight(ctx, 120);
  for (const Case& c : cases) {
    ASSERT_EQ(PathwerkSetControl(ctx, &defaults), 1);
    // A tour that succeeds comes first in each round, so there are legs to lose. Without it
    // ExpectNothingKept would pass on a handle that never held a tour.
    ASSERT_GT(PathwerkFindTour(ctx, &origin, 1, stops, 1, &target, 1, 1), 0) << c.name;
    const RouteControl control = WithTourWeight(ctx, c.tourWeight);
    ctx->control = control;  // PathwerkSetControl would drop the legs
    EXPECT_EQ(PathwerkFindTour(c.handle, c.origins, c.originCount, c.stops, c.stopCount, c.targets, c.targetCount, 1),
              PATHWERK_ERR_ARGUMENT)
        << c.name;
    // With a null handle the call has no way to reach ctx, whose legs from the good tour therefore
    // stay; only the other cases are checked for leftovers.
    if (c.handle) ExpectNothingKept(ctx, c.name);
  }
  ASSERT_EQ(PathwerkSetControl(ctx, &defaults), 1);

  RouteRecord unknown = stopStreet;
  // Changing bits of the key gives a well-formed record that names no record of this map. It
  // passes the checks on pointers and counts and has to be refused at the look-up.
  unknown.ref.key ^= 0x5555;
  const TourStopOption unknownOption{&unknown, &unknown, 1, 1};
  const TourStop unknownStop{&unknownOption, 1};
  ASSERT_GT(PathwerkFindTour(ctx, &origin, 1, stops, 1, &target, 1, 1), 0);
  EXPECT_EQ(PathwerkFindTour(ctx, &origin, 1, &unknownStop, 1, &target, 1, 1), PATHWERK_ERR_ARGUMENT);
  ExpectNothingKept(ctx, "record not in the map");

  // The flag is already set when the tour starts. It has to outlive its use by the handle, and it
  // is taken out again below, or the later tours on ctx would be aborted as well.
  volatile uint8_t abortFlag = 1;
  ASSERT_EQ(PathwerkSetAbort(ctx, &abortFlag), 1);
  EXPECT_EQ(PathwerkFindTour(ctx, &origin, 1, stops, 1, &target, 1, 1), PATHWERK_ERR_ABORTED);
  ExpectNothingKept(ctx, "aborted");
  ASSERT_EQ(PathwerkSetAbort(ctx, nullptr), 1);
  RouteControl after;
  ASSERT_EQ(PathwerkGetControl(ctx, &after), 1);
  EXPECT_EQ(after.heuristicWeight, defaults.heuristicWeight);  // the caller's block is back

  // A leg whose stop cannot be reached: 0.
  std::vector<Road> roads = Grid(6, 6);
  // All four streets at (3, 3) become one-way here; the next loop then closes the two that end
  // there. What remains are streets leading out of (3, 3), so no route gets in, and the stop's
  // street, open only eastward from that node, cannot be reached.
  for (Road& r : roads)
    if (r.points.back() == At(3, 3) || r.points.front() == At(3, 3)) r.value = "L1 O+";
  for (Road& r : roads)
    if (r.points.back() == At(3, 3)) r.value = "L-1";
  Network closed(roads);
  const RouteRecord o2 = Street(closed, At(0, 0), At(1, 0)), t2 = Street(closed, At(5, 5), At(6, 5));
  const RouteRecord s2 = Street(closed, At(3, 3), At(4, 3));
  const TourStopOption cutOff{&s2, &s2, 1, 1};
  const TourStop cutOffStop{&cutOff, 1};
  EXPECT_EQ(PathwerkFindTour(closed.ctx(), &o2, 1, &cutOffStop, 1, &t2, 1, 1), 0);
  ExpectNothingKept(closed.ctx(), "unreachable stop");

  // Kept for the end because every later tour on this network would fail without the
  // interpretation.
  ASSERT_EQ(PathwerkAttrClear(net.reader()), 0);
  EXPECT_EQ(PathwerkFindTour(ctx, &origin, 1, stops, 1, &target, 1, 1), PATHWERK_ERR_ATTRIBUTES);
  ExpectNothingKept(ctx, "no interpretation");
}

TEST(PathwerkTour, WithoutStopsItIsAFind) {
  Network net(Grid(6, 6));
  RouteContext* ctx = net.ctx();
  const RouteRecord origin = Street(net, At(0, 0), At(1, 0)), target = Street(net, At(5, 5), At(6, 5));
  // The plain find gives the record count and cost that the tour must repeat. It also leaves a
  // route in the handle, so the check further down shows that the tour replaced it by its single
  // leg.
  const int32_t found = PathwerkFind(ctx, &origin, 1, &target, 1);
  ASSERT_GT(found, 0);
  const int32_t cost = PathwerkCost(ctx);
  EXPECT_EQ(PathwerkFindTour(ctx, &origin, 1, nullptr, 0, &target, 1, 1), found);
  const std::vector<TourLeg> legs = Legs(ctx);
  ASSERT_EQ(legs.size(), 1u);
  EXPECT_EQ(legs[0].count, found);
  EXPECT_EQ(legs[0].cost, cost);
  EXPECT_EQ(legs[0].stop, -1);
  EXPECT_EQ(legs[0].option, -1);
  EXPECT_EQ(PathwerkRetrieve(ctx, nullptr, nullptr), 0);
  // No route: what the find answers, and no leg.
  const RouteControl limited = [&] {
    RouteControl c = WithTourWeight(ctx, 120);
    // A limit far below the cost of any route here, so the search ends without one and the tour
    // must answer 0 as well.
    c.costLimit = 1;
    return c;
  }();
  ASSERT_EQ(PathwerkSetControl(ctx, &limited), 1);
  EXPECT_EQ(PathwerkFindTour(ctx, &origin, 1, nullptr, 0, &target, 1, 1), 0);
  ExpectNothingKept(ctx, "no route");
}

TEST(PathwerkTour, OverflowIsRetriedWithALargerShift) {
  // Streets of a factor that makes each cost 2^30: the first leg, over two
  // of them, overflows until the costs are shifted by 4.
  std::vector<Road> roads = Grid(3, 0);
  // The division rounds down to 279631644, so 1 is added to bring 983 times the factor to 2^38 or
  // just above. The factor still fits the int32_t that ParseWords reads it into.
  for (Road& r : roads) r.value = "L1 A" + std::to_string((int64_t{1} << 38) / kBlockLength + 1);
  Network net(roads);
  RouteContext* ctx = net.ctx();
  const RouteRecord origin = Street(net, At(0, 0), At(1, 0)), target = Street(net, At(2, 0), At(3, 0));
  Stops stops;
  stops.Add(net, 1, 0, 1);
  const std::vector<TourStop>& list = stops.Build();
  ASSERT_GT(PathwerkFindTour(ctx, &origin, 1, list.data(), 1, &target, 1, 1), 0);
  const TourLeg* legs = nullptr;
  int32_t count = 0, scale = 0;
  ASSERT_EQ(PathwerkRetrieveTour(ctx, &legs, &count, &scale), 1);
  // Two streets of 2^30 add up to 2^31, one more than an int32_t holds. Shifted by 4 the sum is
  // about 2^27, which explains both the scale of 16 and the bound of 2^26 on the first leg's cost.
  EXPECT_EQ(scale, 16);
  EXPECT_EQ(count, 2);
  EXPECT_GT(legs[0].cost, 1 << 26);
  // With retryCount at 1 the overflow itself comes back; with 0 the answer is 0, the same as for
  // no route.
  ctx->retryCount = 1;
  EXPECT_EQ(PathwerkFindTour(ctx, &origin, 1, list.data(), 1, &target, 1, 1), PATHWERK_ERR_OVERFLOW);
  ExpectNothingKept(ctx, "overflow");
  ctx->retryCount = 0;
  EXPECT_EQ(PathwerkFindTour(ctx, &origin, 1, list.data(), 1, &target, 1, 1), 0);
}

TEST(PathwerkTour, OptionTablesTooLargeForTheHeapAreMemoryFailures) {
  Network net(Grid(2, 2));
  RouteContext* ctx = net.ctx();
  const RouteRecord street = Street(net, At(0, 0), At(1, 0));
  // 2^12 stops sharing one list of 2^12 options: the square table would
  // take 2^27 GB.
  const std::vector<TourStopOption> options(1 << 12, TourStopOption{&street, &street, 1, 1});
  // 2^12 stops of 2^12 options make 2^24 options in all, and a table over pairs of them has 2^48
  // entries. Sharing one option list keeps the input itself small, so only the table is too large.
  const std::vector<TourStop> stops(1 << 12, TourStop{options.data(), 1 << 12});
  EXPECT_EQ(PathwerkFindTour(ctx, &street, 1, stops.data(), 1 << 12, &street, 1, 1), PATHWERK_ERR_MEMORY);
  ExpectNothingKept(ctx, "table too large");
}

// ---- The exact stop order -------------------------------------------------------

// A tour case: stops on the grid's east streets, with one or two options.
struct StopCase {
  int32_t stopCount;
  std::vector<std::tuple<int32_t, int32_t, int32_t>> stops;  // i, j, options
};

// Stops on every other node of the grid, where equal detours make many
// totals tie.
std::vector<StopCase> StopCases() {
  // The fixed seed makes each call return the same cases: three for each stop count from 2 to 6,
  // 15 in all. Run with and without reordering they give the 30 tours the first order test
  // reports.
  Dice dice(2024);
  std::vector<StopCase> cases;
  for (int32_t stopCount = 2; stopCount <= 6; ++stopCount)
    for (int32_t repeat = 0; repeat < 3; ++repeat) {
      StopCase c{stopCount, {}};
      // The nodes of the origin and target streets count as taken, so no stop falls on either.
      // That leaves 14 of the 16 even nodes for at most 6 stops, so the loop always finds enough.
      std::set<std::pair<int32_t, int32_t>> taken = {{0, 0}, {6, 6}};
      while (static_cast<int32_t>(c.stops.size()) < stopCount) {
        const int32_t i = 2 * dice.Below(4), j = 2 * dice.Below(4);
        if (!taken.insert({i, j}).second) continue;
        c.stops.emplace_back(i, j, 1 + dice.Below(2));
      }
      cases.push_back(c);
    }
  return cases;
}

// Every order and option choice, with each leg costed by PathwerkFind under
// the control the ordering searches use; the least total and, among equal
// totals, the first order in option numbering order.
class BruteForce {
 public:
  BruteForce(RouteContext* ctx, const RouteRecord& origin, const Stops& stops, const RouteRecord& target)
      : ctx_(ctx), origin_(origin), stops_(stops), target_(target) {
    // An option's number is its index in numbers_, counted stop by stop: stops with 2, 1 and 2
    // options get 0 and 1, then 2, then 3 and 4. Orders are compared and ties broken in these
    // numbers.
    for (int32_t s = 0; s < stops.Count(); ++s)
      for (int32_t o = 0; o < stops.OptionCount(s); ++o) numbers_.push_back({s, o});
  }
  // The total of an order of option numbers, from the found leg costs.
  int64_t Total(const std::vector<int32_t>& order) {
    // An order of n options has n + 1 legs, the last one to the target. The sum is 64-bit, so it
    // cannot overflow as the handle's own costs can.
    int64_t total = 0;
    for (size_t k = 0; k <= order.size(); ++k) {
      const RouteRecord& from = k == 0 ? origin_ : Record(order[k - 1]);
      const RouteRecord& to = k == order.size() ? target_ : Record(order[k]);
      total += LegCost(from, to);
    }
    return total;
  }
  // The least total and the first order that has it; *ties counts the
  // other orders with that total.
  std::pair<int64_t, std::vector<int32_t>> Best(bool reorder, int32_t* ties = nullptr) {
    // Only the result of the previous run is reset. The leg costs in costs_ stay, so a second call
    // with the other reorder value reuses them.
    best_ = -1;
    ties_ = 0;
    std::vector<int32_t> order;
    std::vector<bool> used(stops_.Count());
    Enumerate(reorder, &order, &used);
    if (ties) *ties = ties_;
    return {best_, bestOrder_};
  }
  int32_t Number(int32_t stop, int32_t option) const {
    for (size_t n = 0; n < numbers_.size(); ++n)
      if (numbers_[n] == std::pair{stop, option}) return static_cast<int32_t>(n);
    return -1;
  }

 private:
  const RouteRecord& Record(int32_t number) const {
    return stops_.Record(numbers_[number].first, numbers_[number].second);
  }
  int64_t LegCost(const RouteRecord& from, const RouteRecord& to) {
    const auto key = std::pair{Key(from), Key(to)};
    // Six stops with two options each have 6! * 2^6 = 46080 orders of seven legs, but at most 12 +
    // 12 + 12 * 10 = 144 different legs. Keeping the costs makes the enumeration affordable.
    auto it = costs_.find(key);
    if (it != costs_.end()) return it->second;
    RouteControl caller, verifying;
    PathwerkGetControl(ctx_, &caller);
    verifying = caller;
    // The weight is raised to at least 200 for this find only, and the caller's control is put
    // back afterwards. A find on this handle also replaces the kept tour, so the legs must be read
    // before a cost that is not yet stored is asked for.
    verifying.heuristicWeight = std::max(caller.heuristicWeight, 200);
    EXPECT_EQ(PathwerkSetControl(ctx_, &verifying), 1);
    EXPECT_GT(PathwerkFind(ctx_, &from, 1, &to, 1), 0);
    const int64_t cost = PathwerkCost(ctx_);
    EXPECT_EQ(PathwerkSetControl(ctx_, &caller), 1);
    costs_[key] = cost;
    return cost;
  }
  static std::tuple<uint32_t, uint32_t, uint32_t> Key(const RouteRecord& r) {
    // Both points go into one number, the first in the upper 16 bits: 0 to 1 gives 1 and 1 to 0
    // gives 65536. The two directions of a street therefore have separate costs.
    return {r.ref.key, r.feature, uint32_t{r.firstPoint} << 16 | r.lastPoint};
  }
  void Enumerate(bool reorder, std::vector<int32_t>* order, std::vector<bool>* used) {
    const int32_t depth = static_cast<int32_t>(order->size());
    if (depth == stops_.Count()) {
      const int64_t total = Total(*order);
      // Strictly less, so the first order found with a total stays. A new least total starts the
      // tie count again, since the ties counted so far belonged to a higher one.
      if (best_ < 0 || total < best_) {
        best_ = total;
        bestOrder_ = *order;
        ties_ = 0;
      } else if (total == best_) {
        ++ties_;
      }
      return;
    }
    // Numbers are tried in rising order at each depth, so complete orders come in lexicographic
    // order, which is what makes "first" in Best well defined.
    for (int32_t n = 0; n < static_cast<int32_t>(numbers_.size()); ++n) {
      const int32_t stop = numbers_[n].first;
      // When reordering, any stop not yet used may come next. Otherwise the stop at each depth is
      // fixed and only its options vary.
      if (reorder ? (*used)[stop] : stop != depth) continue;
      (*used)[stop] = true;
      order->push_back(n);
      Enumerate(reorder, order, used);
      order->pop_back();
      (*used)[stop] = false;
    }
  }

  RouteContext* ctx_;
  const RouteRecord& origin_;
  const Stops& stops_;
  const RouteRecord& target_;
  std::vector<std::pair<int32_t, int32_t>> numbers_;
  std::map<std::pair<std::tuple<uint32_t, uint32_t, uint32_t>, std::tuple<uint32_t, uint32_t, uint32_t>>, int64_t>
      costs_;
  int64_t best_ = -1;
  int32_t ties_ = 0;
  std::vector<int32_t> bestOrder_;
};

// The option numbers of the kept legs' order.
std::vector<int32_t> KeptOrder(RouteContext* ctx, const BruteForce& brute) {
  std::vector<int32_t> order;
  // The leg to the target has stop -1 and is left out, so the result has one number per stop and
  // can be compared with the order from Best.
  for (const TourLeg& leg : Legs(ctx))
    if (leg.stop >= 0) order.push_back(brute.Number(leg.stop, leg.option));
  return order;
}

// Turns cost nothing: on the even grid every staircase between two points
// costs the same, and so do many tours.
void FreeTurns(RouteContext* ctx) {
  const CostModel flat{};
  ASSERT_EQ(PathwerkSetCostModel(ctx, &flat), 1);
}

TEST(PathwerkTourOrder, WithoutEstimatesTheOrderIsTheBruteForcesFirstLeast) {
  Network net(Grid(7, 7));
  RouteContext* ctx = net.ctx();
  FreeTurns(ctx);
  const RouteControl control = WithTourWeight(ctx, 0);
  ASSERT_EQ(PathwerkSetControl(ctx, &control), 1);
  const RouteRecord origin = Street(net, At(0, 0), At(1, 0)), target = Street(net, At(6, 6), At(7, 6));
  int32_t tied = 0;
  for (const StopCase& c : StopCases()) {
    Stops stops;
    for (const auto& [i, j, options] : c.stops) stops.Add(net, i, j, options);
    const std::vector<TourStop>& list = stops.Build();
    BruteForce brute(ctx, origin, stops, target);
    for (const int32_t reorder : {0, 1}) {
      int32_t ties = 0;
      // Runs before the tour because its finds use the same handle and would replace the legs. The
      // kept order is likewise read before its total is asked for.
      const auto [least, first] = brute.Best(reorder != 0, &ties);
      ASSERT_GT(PathwerkFindTour(ctx, &origin, 1, list.data(), c.stopCount, &target, 1, reorder), 0);
      const std::vector<int32_t> kept = KeptOrder(ctx, brute);
      EXPECT_EQ(kept, first) << c.stopCount << " stops, reorder " << reorder;
      EXPECT_EQ(brute.Total(kept), least);
      tied += ties > 0;
    }
  }
  std::printf("%d of 30 tours chose among orders of equal totals\n", tied);
  // Guards the test itself: if few cases had ties, the comparison with the first least order would
  // say little about how ties are broken.
  EXPECT_GT(tied, 10);
}

TEST(PathwerkTourOrder, WithTheDefaultWeightTheOrderIsAHeuristic) {
  for (const bool freeTurns : {true, false}) {
    Network net(Grid(7, 7));
    RouteContext* ctx = net.ctx();
    if (freeTurns) FreeTurns(ctx);
    const RouteRecord origin = Street(net, At(0, 0), At(1, 0)), target = Street(net, At(6, 6), At(7, 6));
    int32_t tours = 0, above = 0;
    double worst = 0, sum = 0;
    for (const StopCase& c : StopCases()) {
      Stops stops;
      for (const auto& [i, j, options] : c.stops) stops.Add(net, i, j, options);
      const std::vector<TourStop>& list = stops.Build();
      BruteForce brute(ctx, origin, stops, target);
      for (const int32_t reorder : {0, 1}) {
        // The excess is measured against the exact least total, with both sides costed by the same
        // brute force. A kept order costing 1050 against a least of 1000 counts as 0.05.
        const int64_t least = brute.Best(reorder != 0).first;
        if (PathwerkFindTour(ctx, &origin, 1, list.data(), c.stopCount, &target, 1, reorder) < 1) continue;
        const double excess = static_cast<double>(brute.Total(KeptOrder(ctx, brute))) / static_cast<double>(least) - 1;
        ++tours;
        above += excess > 0;
        sum += excess;
        worst = std::max(worst, excess);
      }
    }
    // The figures are printed and not checked, as a heuristic order may lie above the least total.
    // The divisor is at least 1, so a run without any completed tour does not divide by zero.
    std::printf("tour weight 120, %s: %d of %d tours above the least total, mean excess %.2f%%, worst %.2f%%\n",
                freeTurns ? "free turns" : "default turn costs", above, tours, 100 * sum / std::max(tours, 1),
                100 * worst);
  }
}

// Random leg tables: the subset programme gives the branch and bound's
// order and total wherever BestStopOrder lets it answer, ties included,
// and BestStopOrder answers as the branch and bound does everywhere, sums
// that overflow included.
TEST(PathwerkTourOrder, TheSubsetProgrammeGivesTheBranchAndBoundsOrder) {
  Dice dice(49);
  // Placeholder records: the tables' costs are filled in by hand below, so no map or search is
  // involved. Stops share the three options and take the first one, two or three of them.
  const RouteRecord none{};
  const TourStopOption option{&none, &none, 1, 1};
  const std::vector<TourStopOption> options(3, option);
  // Four costs below 2^29 add up to at most 2^31 - 4 and still fit the int32_t total. Passing its
  // range takes five legs or more, so four stops or more.
  const int32_t ranges[] = {3, 1000, 1 << 29};  // many ties, few, sums that overflow
  int32_t compared = 0, overflowed = 0;
  for (int32_t round = 0; round < 600; ++round) {
    const int32_t stopCount = 1 + dice.Below(6);
    const int32_t range = ranges[round % 3];
    std::vector<TourStop> stops;
    for (int32_t s = 0; s < stopCount; ++s) stops.push_back(TourStop{options.data(), 1 + dice.Below(3)});
    pathwerk::TourTables t;
    ASSERT_EQ(pathwerk::allocateTourTables(stops.data(), stopCount, &t), 1);
    for (int64_t i = 0; i < t.optionCount; ++i) {
      // Each cost is drawn on its own, so a leg there and back may differ. Pairs of options within
      // one stop get a cost too, although no order joins them.
      t.fromOrigins[i].cost = dice.Below(range);
      t.toTargets[i].cost = dice.Below(range);
      for (int64_t j = 0; j < t.optionCount; ++j) t.leg(i, j).cost = dice.Below(range);
    }
    for (const bool reorder : {false, true}) {
      pathwerk::StopOrder expected, got;
      int32_t expectedTotal = -1, total = -1;
      int64_t nodes = 0;
      const int32_t reference = pathwerk::branchAndBoundOrder(t, reorder, nullptr, &expected, &expectedTotal, &nodes);
      // The return code is compared first, so an overflow has to be reported alike by both; order
      // and total are compared only when there is an answer.
      ASSERT_EQ(pathwerk::BestStopOrder(t, reorder, nullptr, &got, &total, &nodes), reference) << round;
      overflowed += reference == PATHWERK_ERR_OVERFLOW;
      if (reference != 1) continue;
      EXPECT_EQ(got, expected) << round;
      EXPECT_EQ(total, expectedTotal) << round;
      // The direct call is kept to the two smaller ranges, where at most seven costs below 1000
      // cannot overflow.
      if (range == ranges[2]) continue;
      // Emptied so that the order left by BestStopOrder cannot pass for the answer of the subset
      // programme.
      got.clear();
      ASSERT_EQ(pathwerk::subsetOrder(t, reorder, nullptr, &got, &total, &nodes), 1);
      EXPECT_EQ(got, expected) << round;
      EXPECT_EQ(total, expectedTotal) << round;
      ++compared;
    }
  }
  // The two smaller ranges offer 400 rounds with two settings each, 800 comparisons. These bounds
  // fail the test if the random tables stop reaching the comparisons or the overflows it is meant
  // to cover.
  EXPECT_GT(compared, 600);
  EXPECT_GT(overflowed, 10);
  // Set before either call, so both searches have to notice the flag even on a table as small as
  // three stops with two options.
  volatile uint8_t abortFlag = 1;
  const std::vector<TourStop> stops(3, TourStop{options.data(), 2});
  pathwerk::TourTables t;
  ASSERT_EQ(pathwerk::allocateTourTables(stops.data(), 3, &t), 1);
  pathwerk::StopOrder order;
  int32_t total = 0;
  int64_t nodes = 0;
  EXPECT_EQ(pathwerk::BestStopOrder(t, true, &abortFlag, &order, &total, &nodes), PATHWERK_ERR_ABORTED);
  EXPECT_EQ(pathwerk::branchAndBoundOrder(t, true, &abortFlag, &order, &total, &nodes), PATHWERK_ERR_ABORTED);
}

}  // namespace
}  // namespace pathwerk_test
