// The nearest-road search on a generated road grid of about 100,000 road
// features (224 x 224 nodes, 400 units apart), asking for 25 records at
// radii from 280 to 3,360 units.
//
// nearestWarm: one search per iteration on one handle whose cache already
// holds the records of every query point; counter "records": records found
// per search.
// nearestCold: one search per iteration on a new handle; making the handle,
// its arena and opening the map happen with the timer paused, so the time is
// the search with its index and record reads and decoding.
// heldRecordGetRelease: one get and release of a cached record.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "geodex.h"
#include "road_grid.h"

namespace {

constexpr int32_t kArenaBytes = 64 << 20;
constexpr int kResults = 25;

road_grid::Grid grid() {
  road_grid::Grid g;
  g.nodes = 224;
  return g;
}

// The map file, written once and removed when the program ends.
const std::string& mapPath() {
  struct File {
    std::string path;
    File() {
      std::vector<uint8_t> bytes;
      std::string error;
      if (!tgxwrite::buildTgx(road_grid::buildMap(grid()), &bytes, &error)) {
        std::fprintf(stderr, "geodex_nearest_bench: %s\n", error.c_str());
        std::abort();
      }
      char name[] = "/tmp/geodex-nearest-XXXXXX";
      close(mkstemp(name));
      path = name;
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~File() { std::remove(path.c_str()); }
  };
  static const File file;
  return file.path;
}

Geodexer* openMap() {
  Geodexer* h = GeodexerCreate(nullptr, nullptr);
  if (GeodexerOpen(h, mapPath().c_str(), kArenaBytes) != 1) std::abort();
  GeodexerCatFilter(h, 'R', "1234567");
  return h;
}

// Query points spread over the grid's inside, off the roads and on them.
std::vector<BinPoint> queryPoints() {
  const road_grid::Grid g = grid();
  std::vector<BinPoint> points;
  uint32_t seed = 12345;
  for (int i = 0; i < 512; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int32_t span = (g.nodes - 20) * g.spacing;
    const BinPoint base = g.node(10, 10);
    points.push_back(
        BinPoint{base.x + static_cast<int32_t>((seed >> 8) % span), base.y + static_cast<int32_t>((seed >> 4) % span)});
  }
  return points;
}

void nearestWarm(benchmark::State& state) {
  const int32_t radius = static_cast<int32_t>(state.range(0));
  Geodexer* h = openMap();
  const std::vector<BinPoint> points = queryPoints();
  RouteRecord out[kResults];
  for (const BinPoint& p : points) TgxBinFeatureNearest(h, p.x, p.y, radius, 0, -1, out, kResults, nullptr);
  size_t i = 0;
  int64_t found = 0;
  for (auto _ : state) {
    const BinPoint& p = points[i++ % points.size()];
    found += TgxBinFeatureNearest(h, p.x, p.y, radius, 0, -1, out, kResults, nullptr);
  }
  state.counters["records"] = benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
  GeodexerDestroy(h);
}

void nearestCold(benchmark::State& state) {
  const int32_t radius = static_cast<int32_t>(state.range(0));
  const std::vector<BinPoint> points = queryPoints();
  RouteRecord out[kResults];
  size_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Geodexer* h = openMap();
    const BinPoint& p = points[i++ % points.size()];
    state.ResumeTiming();
    benchmark::DoNotOptimize(TgxBinFeatureNearest(h, p.x, p.y, radius, 0, -1, out, kResults, nullptr));
    state.PauseTiming();
    GeodexerDestroy(h);
    state.ResumeTiming();
  }
}

void heldRecordGetRelease(benchmark::State& state) {
  Geodexer* h = openMap();
  std::vector<RouteRecord> records;
  RouteRecord r{};
  GeodexerScanAllIDs(h);
  while (GeodexerNextID(h, &r) == 1 && records.size() < 4096)
    if (records.empty() || records.back().ref.key != r.ref.key) records.push_back(r);
  size_t i = 0;
  for (auto _ : state) {
    HeldRecord* held = nullptr;
    const RecordRef& ref = records[i++ % records.size()].ref;
    if (TgxRdrGetRecord(h, &ref, &held, nullptr) == 1) TgxRdrReleaseRecord(held);
  }
  state.SetItemsProcessed(state.iterations());
  GeodexerDestroy(h);
}

}  // namespace

BENCHMARK(nearestWarm)->Arg(280)->Arg(560)->Arg(1120)->Arg(2240)->Arg(3360)->Unit(benchmark::kMicrosecond);
BENCHMARK(nearestCold)->Arg(280)->Arg(560)->Arg(1120)->Arg(2240)->Arg(3360)->Unit(benchmark::kMicrosecond);
BENCHMARK(heldRecordGetRelease);
