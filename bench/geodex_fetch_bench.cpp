// Fetching every record of a generated map of 100,000 features through the
// held records, compressed and not. The counter "ratio" compares each fetch
// with the lower bound: plain zlib uncompress (or a copy, for an uncompressed
// map) of the same parts from memory.
//
// BM_FetchCold times, per iteration, everything a first fetch costs: making
// a handle, taking its 64 MB arena from the heap (whose pages fault in as the
// records fill them), opening the map, fetching every record once (with the
// block-read size given) and destroying the handle. Counters: file reads per
// iteration.
// BM_FetchWarm fetches every record again on one handle whose cache already
// holds them all; its file reads are counted from the start of the timed
// iterations, per iteration (0: nothing is read again).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "geodex.h"
#include "quadix.h"
#include "tgx_writer.h"

namespace {

constexpr int kCellsPerSide = 32;       // 1,024 records
constexpr int kFeaturesPerRecord = 98;  // about 100,000 features
constexpr int32_t kArenaBytes = 64 << 20;

// The map file, removed when the program ends.
struct TempPath {
  std::string path;
  TempPath() = default;
  TempPath(TempPath&& o) noexcept : path(std::exchange(o.path, {})) {}
  ~TempPath() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

struct Map {
  TempPath file;
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> keys;
  std::vector<std::pair<uint32_t, uint32_t>> parts;  // stored spans
};

uint32_t get16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t get32(const std::vector<uint8_t>& b, size_t at) { return get16(b, at) | (get16(b, at + 2) << 16); }

Map makeMap(bool compressed) {
  tgxwrite::MapSpec mapDesc;
  mapDesc.compressed = compressed;
  Map map;
  for (int cx = 0; cx < kCellsPerSide; ++cx) {
    for (int cy = 0; cy < kCellsPerSide; ++cy) {
      const BinPoint corner{18000000 + 4096 * cx, 44000000 + 4096 * cy};
      tgxwrite::Record record;
      record.key = QuadixF4(&corner, 0);
      tgxwrite::Part part;
      for (int f = 0; f < kFeaturesPerRecord; ++f) {
        tgxwrite::Feature feature{0x402, {"231", "Tie " + std::to_string(f), std::to_string(f % 9 * 10)}, {}};
        for (int k = 0; k < 5; ++k)
          feature.items.push_back({false, {corner.x + 37 * f % 4000, corner.y + 800 * k + f % 13}, {}});
        part.features.push_back(feature);
      }
      record.parts.push_back(part);
      map.keys.push_back(*record.key);
      mapDesc.records.push_back(record);
    }
  }
  std::string error;
  if (!tgxwrite::buildTgx(mapDesc, &map.bytes, &error)) {
    std::fprintf(stderr, "geodex_fetch_bench: %s\n", error.c_str());
    std::abort();
  }
  char name[] = "/tmp/geodex-bench-XXXXXX";
  const int fd = mkstemp(name);
  close(fd);
  map.file.path = name;
  std::ofstream(map.file.path, std::ios::binary)
      .write(reinterpret_cast<const char*>(map.bytes.data()), static_cast<std::streamsize>(map.bytes.size()));
  const size_t table = get32(map.bytes, 36), records = get32(map.bytes, 40);
  for (size_t n = 0; n < records; ++n)
    map.parts.emplace_back(get32(map.bytes, table + 4 * n), get32(map.bytes, table + 4 * n + 4));
  return map;
}

const Map& mapOf(bool compressed) {
  static const Map plain = makeMap(false), packed = makeMap(true);
  return compressed ? packed : plain;
}

// The lower bound: every part decoded from memory, nothing else.
double lowerBoundSeconds(const Map& map, bool compressed) {
  std::vector<uint8_t> out(1 << 16);
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (auto [from, to] : map.parts) {
      const uint8_t* stored = map.bytes.data() + from;
      if (compressed) {
        uLongf length = get16(map.bytes, from + 2) - 2;
        uncompress(out.data() + 2, &length, stored + 4, get16(map.bytes, from) - 4);
      } else {
        std::memcpy(out.data(), stored, to - from);
      }
      benchmark::DoNotOptimize(out.data());
    }
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

int64_t fetchAll(Geodexer* h, const Map& map) {
  int64_t points = 0;
  for (uint32_t key : map.keys) {
    const RecordRef ref{key, 0, 0};
    HeldRecord* rec = nullptr;
    if (TgxRdrGetRecord(h, &ref, &rec, nullptr) != 1) std::abort();
    points += fTgxRecNPoints(rec);
    TgxRdrReleaseRecord(rec);
  }
  return points;
}

void reportRatio(benchmark::State& state, double seconds, bool compressed) {
  const double perIteration = seconds / static_cast<double>(state.iterations());
  state.counters["ratio"] = perIteration / lowerBoundSeconds(mapOf(compressed), compressed);
  state.counters["records"] = static_cast<double>(mapOf(compressed).keys.size());
}

void BM_FetchCold(benchmark::State& state) {
  const bool compressed = state.range(0) != 0;
  const Map& map = mapOf(compressed);
  double seconds = 0;
  uint64_t reads = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    Geodexer* h = GeodexerCreate(nullptr, nullptr);
    GeodexerSetBlockRead(h, static_cast<int32_t>(state.range(1)));
    if (GeodexerOpen(h, map.file.path.c_str(), kArenaBytes) != 1) std::abort();
    benchmark::DoNotOptimize(fetchAll(h, map));
    uint32_t fileReads = 0;
    GeodexerGetCacheCnt(h, nullptr, &fileReads);
    reads += fileReads;
    GeodexerDestroy(h);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["file_reads"] = static_cast<double>(reads) / static_cast<double>(state.iterations());
  reportRatio(state, seconds, compressed);
}

void BM_FetchWarm(benchmark::State& state) {
  const bool compressed = state.range(0) != 0;
  const Map& map = mapOf(compressed);
  Geodexer* h = GeodexerCreate(nullptr, nullptr);
  if (GeodexerOpen(h, map.file.path.c_str(), kArenaBytes) != 1) std::abort();
  fetchAll(h, map);
  GeodexerResetCacheCnt(h);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(fetchAll(h, map));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  uint32_t accesses = 0, reads = 0;
  GeodexerGetCacheCnt(h, &accesses, &reads);
  state.counters["file_reads"] = static_cast<double>(reads) / static_cast<double>(state.iterations());
  GeodexerDestroy(h);
  reportRatio(state, seconds, compressed);
}

// Arguments: compressed (0/1), block-read size in KB (cold only).
BENCHMARK(BM_FetchCold)->ArgsProduct({{0, 1}, {0, 64}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchWarm)->Args({0})->Args({1})->Unit(benchmark::kMillisecond);

}  // namespace
