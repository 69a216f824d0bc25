// Point-to-key and key-to-rectangle throughput of the spatial keys.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "quadix.h"

namespace {

// Times the two directions of key conversion over 4096 pseudo-random points from a fixed seed, so
// repeated runs on one build see the same input. One benchmark times QuadixF4 on the points; the
// other builds its keys with QuadixF4 before the loop and times QuadixF3 alone.
std::vector<BinPoint> RandomPoints(size_t count) {
  std::mt19937 engine(42);
  // The distribution includes both ends, so the -1 keeps out +half turn, which is the same
  // meridian as -half turn.
  std::uniform_int_distribution<int32_t> x(-FC_HALF_TURN, FC_HALF_TURN - 1);
  std::uniform_int_distribution<int32_t> y(-FC_QUARTER_TURN, FC_QUARTER_TURN - 1);
  std::vector<BinPoint> points(count);
  for (BinPoint& p : points) p = {x(engine), y(engine)};
  return points;
}

void BM_PointToKey(benchmark::State& state) {
  const int32_t level = static_cast<int32_t>(state.range(0));
  const std::vector<BinPoint> points = RandomPoints(4096);
  for (auto _ : state) {
    for (const BinPoint& p : points) benchmark::DoNotOptimize(QuadixF4(&p, level));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_PointToKey)->Arg(0)->Arg(8)->Arg(14);

void BM_KeyToRect(benchmark::State& state) {
  const int32_t level = static_cast<int32_t>(state.range(0));
  std::vector<QuadKey> keys;
  for (const BinPoint& p : RandomPoints(4096)) keys.push_back(QuadixF4(&p, level));
  BinRect rect;
  for (auto _ : state) {
    for (const QuadKey key : keys) {
      QuadixF3(key, &rect);
      benchmark::DoNotOptimize(rect);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_KeyToRect)->Arg(0)->Arg(8);

}  // namespace
