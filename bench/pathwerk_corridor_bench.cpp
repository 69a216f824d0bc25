// The corridor feature search along a 200-point line across a generated map
// of about 10^5 features: block-long streets of a 160 x 160 grid (class 1)
// and 5 x 10^4 points of interest (class 0) spread over it, in level-1
// records. Widths of 100 m (671 units) and 1 km (6711), wanted counts of 1
// and 1000, feature mode and connection mode (streets only). The map is
// opened once with an arena that holds it, so searches run warm.
// Counters per search: hits, passes, parts_scanned (record parts whose
// rectangle met a pass's corridor) and parts_fetched (record parts the scan
// fetched, the first pass's keys included).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "pathwerk.h"
#include "quadix.h"
#include "road_network.h"
#include "route_context.h"
#include "tgx_writer.h"

namespace {

constexpr int32_t kGridNodes = 160;
constexpr int32_t kPlaces = 50000;
constexpr int32_t kLinePoints = 200;
constexpr int32_t kRecordLevel = 1;
constexpr int32_t kArenaBytes = 512 << 20;
constexpr int32_t kHitCapacity = 1000;
constexpr int32_t kNarrowWidth = 671;
constexpr int32_t kWideWidth = 6711;

struct Map {
  std::vector<uint8_t> bytes;
  Geodexer* reader = nullptr;
  RouteContext* ctx = nullptr;
  std::vector<BinPoint> line;
};

// Adds the points of interest to the records of the streets' map.
void AddPlaces(tgxwrite::MapSpec* mapDesc, pathwerk_test::Dice* dice, int32_t side) {
  std::map<uint32_t, size_t> recordOf;
  for (size_t r = 0; r < mapDesc->records.size(); ++r) recordOf[*mapDesc->records[r].key] = r;
  for (int32_t k = 0; k < kPlaces; ++k) {
    const BinPoint at{dice->Below(side), dice->Below(side)};
    const uint32_t key = QuadixF4(&at, kRecordLevel);
    auto [it, added] = recordOf.emplace(key, mapDesc->records.size());
    if (added) {
      mapDesc->records.emplace_back();
      mapDesc->records.back().key = key;
      mapDesc->records.back().parts.emplace_back();
    }
    tgxwrite::Feature f;
    f.bitSet = 1;
    f.text = {"210", "place", ""};
    f.items.push_back(tgxwrite::Item{false, {at.x, at.y}, {}});
    mapDesc->records[it->second].parts[0].features.push_back(std::move(f));
  }
}

Map& TheMap() {
  static Map* map = [] {
    auto* m = new Map;
    const int32_t side = (kGridNodes - 1) * pathwerk_test::kBlock;
    pathwerk_test::Dice dice(2024);
    tgxwrite::MapSpec mapDesc = pathwerk_test::MapOf(pathwerk_test::Grid(kGridNodes, kGridNodes));
    AddPlaces(&mapDesc, &dice, side);
    std::string error;
    if (!tgxwrite::buildTgx(mapDesc, &m->bytes, &error)) {
      std::fprintf(stderr, "pathwerk_corridor_bench: %s\n", error.c_str());
      std::abort();
    }
    m->reader = GeodexerCreate(nullptr, nullptr);
    if (GeodexerOpenIndirect(m->reader, &m->bytes, tgxwrite::readFromBytes, kArenaBytes) != 1 ||
        PathwerkAttrInterp(m->reader, pathwerk_test::FeatureInterpretation, pathwerk_test::SegmentInterpretation, 0,
                           pathwerk_test::kMinCost) != 1 ||
        PathwerkCreate(&m->ctx, m->reader) != 1)
      std::abort();
    // A wavy line from corner to corner.
    for (int32_t i = 0; i < kLinePoints; ++i) {
      const int32_t t = side / (kLinePoints - 1) * i;
      m->line.push_back({t, std::clamp(t + dice.Below(4000) - 2000, 0, side)});
    }
    return m;
  }();
  return *map;
}

// Arguments: width, wanted count, connection mode (0 or 1).
void BM_CorridorSearch(benchmark::State& state) {
  Map& map = TheMap();
  const bool connections = state.range(2) != 0;
  BinFeatureSearchContext cx;
  TgxBinFeatureSearchInit(nullptr, &cx);
  cx.line = map.line.data();
  cx.pointCount = kLinePoints;
  cx.maxWidth = static_cast<int32_t>(state.range(0));
  cx.wanted = static_cast<int32_t>(state.range(1));
  cx.classLists[1][0] = '1';
  if (connections)
    cx.modeFlags = PATHWERK_SEARCH_DIRECTIONS | PATHWERK_SEARCH_CONNECTIONS;
  else
    cx.classLists[0][0] = '2';
  std::vector<BinFeatureHit> hits(kHitCapacity);
  int32_t count = 0;
  int64_t searches = 0, hitsFound = 0, passes = 0, scanned = 0, fetched = 0;
  for (auto _ : state) {
    if (TgxBinFeatureSearch(map.ctx, &cx, kHitCapacity, nullptr, hits.data(), &count) != 0) {
      state.SkipWithError("search failed");
      return;
    }
    ++searches;
    hitsFound += count;
    passes += map.ctx->lastCorridor.passes;
    scanned += map.ctx->lastCorridor.partsScanned;
    fetched += map.ctx->lastCorridor.partsFetched;
  }
  const double n = static_cast<double>(searches);
  state.counters["searches_per_s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
  state.counters["hits"] = static_cast<double>(hitsFound) / n;
  state.counters["passes"] = static_cast<double>(passes) / n;
  state.counters["parts_scanned"] = static_cast<double>(scanned) / n;
  state.counters["parts_fetched"] = static_cast<double>(fetched) / n;
}

BENCHMARK(BM_CorridorSearch)
    ->ArgNames({"width", "wanted", "connections"})
    ->ArgsProduct({{kNarrowWidth, kWideWidth}, {1, 1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
