// Rectangle queries on generated road maps of 10^5 and 10^6 features (8 to
// 32 points each): windows of 240 x 320 pixels at 8, 60 and 600 map units
// per pixel, with a cold cache (a new handle for every query) or a warm one
// (the same window again), in arenas of 1 MB and 8 MB. A cold query's
// handle is made and the map opened with the timer paused, so the time is
// the query with its reads and decoding; a warm query runs on one handle
// after one untimed run of the window. Counters: features and points per
// second, and per query the features returned and the handle's record-cache
// accesses and file reads, counted from a reset before each query.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "geodex.h"
#include "quadix.h"
#include "tgx_writer.h"

namespace {

constexpr int32_t kOriginX = 18000000, kOriginY = 44000000;
constexpr int32_t kCell = 4096;  // one record per level-0 cell
constexpr int kFeaturesPerCell = 25;
constexpr int32_t kWindowWide = 240, kWindowHigh = 320;

struct BenchMap {
  std::string path;
  int cellsPerSide = 0;
  ~BenchMap() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

// A grid of cells, each with kFeaturesPerCell roads wandering across it.
const BenchMap& mapOf(int features) {
  static std::map<int, BenchMap> maps;
  BenchMap& m = maps[features];
  if (!m.path.empty()) return m;
  int side = 1;
  while (side * side * kFeaturesPerCell < features) ++side;
  m.cellsPerSide = side;
  tgxwrite::MapSpec mapDesc;
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int cx = 0; cx < side; ++cx) {
    for (int cy = 0; cy < side; ++cy) {
      const BinPoint corner{kOriginX + kCell * cx, kOriginY + kCell * cy};
      tgxwrite::Record record;
      record.key = QuadixF4(&corner, 0);
      tgxwrite::Part part;
      for (int f = 0; f < kFeaturesPerCell; ++f) {
        const int sub = 1 + static_cast<int>(next(7));
        const int priority = 1 + static_cast<int>(next(5));
        tgxwrite::Feature feature{
            (1u << (priority - 1)) | (0x100u << (sub - 1)),
            {std::to_string(priority) + std::to_string(sub) + "1", "Road " + std::to_string(f), ""},
            {}};
        const int points = 8 + static_cast<int>(next(25));
        for (int k = 0; k < points; ++k)
          feature.items.push_back(
              {false,
               {corner.x + static_cast<int32_t>(next(kCell)), corner.y + static_cast<int32_t>(next(kCell))},
               {}});
        part.features.push_back(feature);
      }
      record.parts.push_back(part);
      mapDesc.records.push_back(record);
    }
  }
  std::vector<uint8_t> bytes;
  std::string error;
  if (!tgxwrite::buildTgx(mapDesc, &bytes, &error)) {
    std::fprintf(stderr, "geodex_query_bench: %s\n", error.c_str());
    std::abort();
  }
  char name[] = "/tmp/geodex-query-bench-XXXXXX";
  close(mkstemp(name));
  m.path = name;
  std::ofstream(m.path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return m;
}

Geodexer* openMap(const BenchMap& m, int32_t arenaBytes) {
  Geodexer* h = GeodexerCreate(nullptr, nullptr);
  if (GeodexerOpen(h, m.path.c_str(), arenaBytes) != 1) std::abort();
  GeodexerCatFilter(h, 1, "1234567");
  GeodexerPriBarLimit(h, 1, 8);
  return h;
}

struct Totals {
  double features = 0, points = 0;
};

void runQuery(Geodexer* h, int32_t cx, int32_t cy, int32_t upp, Totals* t) {
  const int32_t hw = kWindowWide * upp / 2, hh = kWindowHigh * upp / 2;
  TgxBinReaderRectLimit(h, cx - hw, cy - hh, cx + hw, cy + hh);
  GeodexerReset(h);
  char code[6], name[51], value[251];
  int32_t count = 0;
  BinPoint* points = nullptr;
  for (int32_t r; (r = TgxBinReaderNextFeature(h, code, name, value, &count, nullptr, &points)) != 0;) {
    if (r < 0) continue;
    t->features += 1;
    t->points += r;
  }
}

// Arguments: features, map units per pixel, arena megabytes, warm (0 / 1).
void BM_RectangleQuery(benchmark::State& state) {
  const BenchMap& m = mapOf(static_cast<int>(state.range(0)));
  const int32_t upp = static_cast<int32_t>(state.range(1));
  const int32_t arena = static_cast<int32_t>(state.range(2)) << 20;
  const bool warm = state.range(3) != 0;
  const int32_t span = m.cellsPerSide * kCell;
  Totals totals;
  uint32_t accesses = 0, reads = 0;
  int64_t queries = 0;
  uint32_t seed = 7;
  Geodexer* h = warm ? openMap(m, arena) : nullptr;
  if (warm) runQuery(h, kOriginX + span / 2, kOriginY + span / 2, upp, &totals);
  totals = Totals{};
  for (auto _ : state) {
    int32_t cx = kOriginX + span / 2, cy = kOriginY + span / 2;
    if (!warm) {
      state.PauseTiming();
      GeodexerDestroy(h);
      h = openMap(m, arena);
      seed = seed * 1103515245u + 12345u;
      cx = kOriginX + static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(span));
      seed = seed * 1103515245u + 12345u;
      cy = kOriginY + static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(span));
      state.ResumeTiming();
    }
    GeodexerResetCacheCnt(h);
    runQuery(h, cx, cy, upp, &totals);
    uint32_t a = 0, r = 0;
    GeodexerGetCacheCnt(h, &a, &r);
    accesses += a;
    reads += r;
    ++queries;
  }
  GeodexerDestroy(h);
  const double q = static_cast<double>(queries);
  state.counters["features/s"] = benchmark::Counter(totals.features, benchmark::Counter::kIsRate);
  state.counters["points/s"] = benchmark::Counter(totals.points, benchmark::Counter::kIsRate);
  state.counters["features/q"] = totals.features / q;
  state.counters["accesses/q"] = accesses / q;
  state.counters["reads/q"] = reads / q;
}

BENCHMARK(BM_RectangleQuery)
    ->ArgNames({"features", "upp", "arenaMB", "warm"})
    ->ArgsProduct({{100000, 1000000}, {8, 60, 600}, {1, 8}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
