// Building the direction rows of long routes: a staircase of streets, each turning the other
// way from the one before, with a short stub going on at every corner so that each corner
// is a junction and every record stays an entry of its own.
#include <benchmark/benchmark.h>

#include <memory>

#include "direction_maps.h"
#include "navigation/directions_builder.h"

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
  DirectionSet set;
  for (auto _ : state) {
    const BOOL built = BuildDirectionSet(map->reader(), map->route(), records.data(), streets, CString(u"HOME"), {}, set);
    if (!built || set.names.size() != static_cast<size_t>(streets) + 1) state.SkipWithError("unexpected entries");
    benchmark::DoNotOptimize(set.rows.data());
  }
  state.SetComplexityN(streets);
}
BENCHMARK(BM_BuildDirections)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
