// Rectangle cover throughput for a screen-sized view (240 x 320 pixels) at
// three map scales, for each finest level 0..8 (all levels from it up to 8).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "quadix.h"

namespace {

constexpr int32_t kScreenWidth = 240;
constexpr int32_t kScreenHeight = 320;
constexpr int32_t kCoarsestLevel = 8;
constexpr int32_t kViews = 64;

void RectangleCover(benchmark::State& state) {
  const int32_t unitsPerPixel = static_cast<int32_t>(state.range(0));
  const int32_t finest = static_cast<int32_t>(state.range(1));
  const uint32_t mask = ((2u << kCoarsestLevel) - 1u) & ~((1u << finest) - 1u);
  const int32_t width = kScreenWidth * unitsPerPixel;
  const int32_t height = kScreenHeight * unitsPerPixel;

  // Views spread over mid latitudes so that the cell boundaries fall differently.
  std::vector<BinRect> views;
  for (int32_t i = 0; i < kViews; ++i) {
    const int32_t x = -20000000 + i * 1234567;
    const int32_t y = 30000000 + (i * 7654321) % 10000000;
    views.push_back({x, y, x + width, y + height});
  }
  std::vector<KeyRange> ranges(1 << 16);
  int64_t produced = 0;
  int32_t view = 0;
  for (auto _ : state) {
    const int32_t count = QuadixF26(&views[view], mask, ranges.data(), static_cast<int32_t>(ranges.size()), nullptr);
    if (count < 0 || count > static_cast<int32_t>(ranges.size())) {
      state.SkipWithError("cover failed or overflowed");
      break;
    }
    produced += count;
    benchmark::DoNotOptimize(ranges.data());
    view = (view + 1) % kViews;
  }
  state.counters["ranges/s"] = benchmark::Counter(static_cast<double>(produced), benchmark::Counter::kIsRate);
  state.counters["ranges/cover"] =
      benchmark::Counter(static_cast<double>(produced), benchmark::Counter::kAvgIterations);
}

BENCHMARK(RectangleCover)
    ->ArgNames({"units_per_pixel", "finest_level"})
    ->ArgsProduct({{8, 60, 600}, {0, 1, 2, 3, 4, 5, 6, 7, 8}});

}  // namespace
