// Building the direction rows of long routes: a staircase of streets, each turning the other
// way from the one before, with a short stub going on at every corner so that each corner
// is a junction and every record stays an entry of its own. And the tracker's work of one
// guidance tick on a long route.
#include <benchmark/benchmark.h>

#include <memory>

#include "direction_maps.h"
#include "frame/utility.h"
#include "navigation/directions_builder.h"
#include "navigation/route_summary.h"
#include "navigation/route_tracker.h"

namespace {

using directions_test::kBlock;
using directions_test::R;
using directions_test::Road;
using directions_test::TestMap;
using tgxwrite::Point;

std::unique_ptr<TestMap> Staircase(int streets) {
  std::vector<Road> roads;
  Point p{0, 0};
  for (int k = 0; k < streets; ++k) {
    const Point step = k % 2 == 0 ? Point{kBlock, 0} : Point{0, kBlock};
    const Point next{p.x + step.x, p.y + step.y};
    roads.push_back(R({p, next}, "3 D    2", "STREET " + std::to_string(k)));
    roads.push_back(R({next, {next.x + step.x / 2, next.y + step.y / 2}}, "4 C    1", "STUB"));
    p = next;
  }
  return std::make_unique<TestMap>(roads);
}

void BM_BuildDirections(benchmark::State& state) {
  const int streets = static_cast<int>(state.range(0));
  const std::unique_ptr<TestMap> map = Staircase(streets);
  if (!map->error().empty()) {
    state.SkipWithError(map->error().c_str());
    return;
  }
  std::vector<RouteRecord> records;
  for (int k = 0; k < streets; ++k) records.push_back(map->Whole(static_cast<size_t>(2 * k)));
  // What the view's build does besides painting: the rows, the text lines and the tracker.
  DirectionSet set;
  std::vector<CString> texts;
  std::vector<int> kinds;
  CRouteTracker tracker;
  for (auto _ : state) {
    const BOOL built =
        BuildDirectionSet(map->reader(), map->route(), records.data(), streets, CString(u"HOME"), {}, set);
    if (!built || set.names.size() != static_cast<size_t>(streets) + 1) state.SkipWithError("unexpected entries");
    CRouteSummary().BuildDirectionTexts(texts, kinds, set.rows.data(), set.rowCount, set.names, false);
    tracker.Start(&set, map->reader());
    benchmark::DoNotOptimize(texts.data());
  }
  state.SetComplexityN(streets);
}
BENCHMARK(BM_BuildDirections)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A staircase of rows (one block east, one north, ...), each its own entry turning.
DirectionSet StaircaseRows(int count) {
  constexpr double kMilesPerUnit = 0.00014901161193847656 * 0.621371192237334;
  DirectionSet set;
  set.rows.resize(static_cast<size_t>(count) + 2);
  int32_t x = 0, y = 0;
  for (int i = 0; i < count; ++i) {
    RouteSegmentRow& r = set.rows[static_cast<size_t>(i)];
    r.startX = x;
    r.startY = y;
    (i % 2 == 0 ? x : y) += kBlock;
    r.endX = x;
    r.endY = y;
    r.lengthMiles = r.toManeuverMiles = static_cast<float>(MapDistance(r.startX, r.startY, x, y) * kMilesPerUnit);
    r.heading = static_cast<float>(HeadingBetweenPoints(r.startX, r.startY, x, y, TRUE));
    r.roadKind = r.nextRoadKind = kRoadOrdinary;
    r.turn = i % 2 == 0 ? kTurnLeft : kTurnRight;
    r.speedMph = 30;
    r.entryIndex = static_cast<int16_t>(i);
    r.entryRows = 1;
    set.names.push_back(u"STREET");
  }
  set.names.push_back(u"Dest.:HOME");
  set.rowCount = count;
  return set;
}

// One tick: the match and the off-route test, with the vehicle moving along the rows.
void BM_TrackerTick(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const DirectionSet set = StaircaseRows(count);
  CRouteTracker tracker;
  tracker.Start(&set, nullptr);
  int step = 0;
  for (auto _ : state) {
    int row = step % count;
    const RouteSegmentRow& r = set.rows[static_cast<size_t>(row)];
    tracker.MatchPosition((r.startX + r.endX) / 2, (r.startY + r.endY) / 2, r.heading * 57.29577951308232, 30, row);
    benchmark::DoNotOptimize(tracker.CheckOffRoute(row, 1.0f));
    ++step;
  }
}
BENCHMARK(BM_TrackerTick)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
