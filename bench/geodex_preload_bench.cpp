// The cache preload on a generated map of about 100,000 features (level-0
// records of 22 roads, level-2 records of 40), compressed and not. The key
// ranges cover a corridor 8,192 units wide along the map's diagonal at both
// levels.
//
// BM_FetchOneByOne and BM_PreloadThenFetch time, on a new handle each
// iteration, what comes after the open: fetching every record of the ranges
// through the held records, once as they come (block-read size 0 or 64 KB)
// and once after GeodexerLoadCache. The open itself (arena, header, first
// block) is outside the time and outside the counters. Counters per
// iteration: file reads, kilobytes read, records fetched; the preload also
// reports its plan's cost under the default model against one read per
// record. BM_PlanReads times the planner alone over 10,000 records.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "geodex.h"
#include "quadix.h"
#include "read_plan.h"
#include "tgx_writer.h"

namespace {

constexpr int32_t kOriginX = 18000000, kOriginY = 44000000;
constexpr int32_t kCell = 4096;
constexpr int kCellsPerSide = 64;  // level-0 records
constexpr int kFeaturesPerCell = 22;
constexpr int kCoarseLevel = 2;  // a record per 4 x 4 level-0 cells
constexpr int kFeaturesPerCoarseCell = 40;
constexpr int32_t kCorridorWidth = 2 * kCell;
constexpr int32_t kArenaBytes = 16 << 20;
constexpr int kRangeCapacity = 4096;
constexpr size_t kPlannedRecords = 10000;
constexpr std::array<int32_t, geodex::kReadCostWords> kDefaultModel{0, 19, 0, 7, 16384, 6144, 30720};

struct BenchMap {
  std::string path;
  std::vector<uint8_t> bytes;
  std::vector<KeyRange> ranges;
  std::vector<uint32_t> keys;             // the held keys of the ranges
  std::vector<geodex::RecordSpan> spans;  // their records, in file order
  ~BenchMap() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

tgxwrite::Record cellRecord(int cx, int cy, int level, int features, std::minstd_rand& random) {
  const int32_t side = kCell << level;
  const BinPoint corner{kOriginX + side * cx, kOriginY + side * cy};
  tgxwrite::Record record;
  record.key = QuadixF4(&corner, level);
  tgxwrite::Part part;
  for (int f = 0; f < features; ++f) {
    const int priority = 1 + static_cast<int>(random() % 5), sub = 1 + static_cast<int>(random() % 7);
    tgxwrite::Feature feature{(1u << (priority - 1)) | (0x100u << (sub - 1)),
                              {std::to_string(priority) + std::to_string(sub) + "1", "Road " + std::to_string(f), ""},
                              {}};
    const int points = 8 + static_cast<int>(random() % 25);
    for (int k = 0; k < points; ++k)
      feature.items.push_back({false,
                               {corner.x + static_cast<int32_t>(random() % static_cast<uint32_t>(side)),
                                corner.y + static_cast<int32_t>(random() % static_cast<uint32_t>(side))},
                               {}});
    part.features.push_back(feature);
  }
  record.parts.push_back(part);
  return record;
}

bool inRanges(const std::vector<KeyRange>& ranges, uint32_t key) {
  return std::any_of(ranges.begin(), ranges.end(), [key](const KeyRange& r) { return r.lo <= key && key <= r.hi; });
}

BenchMap* makeMap(bool compressed) {
  auto* m = new BenchMap;
  tgxwrite::MapSpec mapDesc;
  mapDesc.compressed = compressed;
  std::minstd_rand random(2026);
  for (int cx = 0; cx < kCellsPerSide; ++cx)
    for (int cy = 0; cy < kCellsPerSide; ++cy)
      mapDesc.records.push_back(cellRecord(cx, cy, 0, kFeaturesPerCell, random));
  const int coarse = kCellsPerSide >> kCoarseLevel;
  for (int cx = 0; cx < coarse; ++cx)
    for (int cy = 0; cy < coarse; ++cy)
      mapDesc.records.push_back(cellRecord(cx, cy, kCoarseLevel, kFeaturesPerCoarseCell, random));
  std::string error;
  if (!tgxwrite::buildTgx(mapDesc, &m->bytes, &error)) {
    std::fprintf(stderr, "geodex_preload_bench: %s\n", error.c_str());
    std::abort();
  }
  char name[] = "/tmp/geodex-preload-bench-XXXXXX";
  close(mkstemp(name));
  m->path = name;
  std::ofstream(m->path, std::ios::binary)
      .write(reinterpret_cast<const char*>(m->bytes.data()), static_cast<std::streamsize>(m->bytes.size()));

  const int32_t far = kCell * kCellsPerSide;
  const BinPoint diagonal[2] = {{kOriginX, kOriginY}, {kOriginX + far, kOriginY + far}};
  m->ranges.resize(kRangeCapacity);
  int32_t runs = 0;
  const int32_t count =
      QuadixF27(diagonal, 2, kCorridorWidth, 1u | 1u << kCoarseLevel, m->ranges.data(), kRangeCapacity, &runs);
  if (count < 1 || count > kRangeCapacity) std::abort();
  m->ranges.resize(static_cast<size_t>(count));

  // The held keys of the ranges and their spans, from the index and the
  // offset table.
  const uint32_t index = get32(m->bytes, 28), entries = get32(m->bytes, 32), table = get32(m->bytes, 36);
  for (uint32_t e = 0; e < entries; ++e) {
    const size_t at = index + 12 * size_t{e};
    for (uint32_t k = get32(m->bytes, at); k <= get32(m->bytes, at + 4); ++k) {
      if (!inRanges(m->ranges, k)) continue;
      const uint32_t record = get32(m->bytes, at + 8) + k - get32(m->bytes, at);
      const uint32_t start = get32(m->bytes, table + 4 * size_t{record});
      m->keys.push_back(k);
      m->spans.push_back({start, get32(m->bytes, table + 4 * size_t{record} + 4) - start});
    }
  }
  std::sort(m->spans.begin(), m->spans.end(),
            [](const geodex::RecordSpan& a, const geodex::RecordSpan& b) { return a.offset < b.offset; });
  return m;
}

const BenchMap& mapOf(bool compressed) {
  static const BenchMap* plain = makeMap(false);
  static const BenchMap* packed = makeMap(true);
  return compressed ? *packed : *plain;
}

// The map file read with pread, counting the bytes.
struct CountingFile {
  int fd = -1;
  uint64_t bytes = 0;
};

int32_t readCounting(void* context, uint32_t offset, uint32_t length, void* buffer, uint32_t) {
  auto* file = static_cast<CountingFile*>(context);
  const ssize_t got = pread(file->fd, buffer, length, offset);
  if (got <= 0) return 0;
  file->bytes += static_cast<uint64_t>(got);
  return static_cast<int32_t>(got);
}

void fetchAll(Geodexer* h, const BenchMap& map) {
  for (uint32_t key : map.keys) {
    const RecordRef ref{key, 0, 0};
    HeldRecord* rec = nullptr;
    if (TgxRdrGetRecord(h, &ref, &rec, nullptr) != 1) std::abort();
    benchmark::DoNotOptimize(fTgxRecNPoints(rec));
    TgxRdrReleaseRecord(rec);
  }
}

// Runs body on a freshly opened handle for every iteration, timing body
// only, and reports the reads and bytes that body made.
template <typename Body>
void runCold(benchmark::State& state, const BenchMap& map, int32_t blockReadKb, Body body) {
  uint64_t reads = 0, bytes = 0;
  for (auto _ : state) {
    CountingFile file{open(map.path.c_str(), O_RDONLY)};
    Geodexer* h = GeodexerCreate(nullptr, nullptr);
    GeodexerSetBlockRead(h, blockReadKb);
    if (file.fd < 0 || GeodexerOpenIndirect(h, &file, readCounting, kArenaBytes) != 1) std::abort();
    GeodexerResetCacheCnt(h);
    file.bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    body(h);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    uint32_t fileReads = 0;
    GeodexerGetCacheCnt(h, nullptr, &fileReads);
    reads += fileReads;
    bytes += file.bytes;
    GeodexerDestroy(h);
    close(file.fd);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["reads"] = static_cast<double>(reads) / n;
  state.counters["kb_read"] = static_cast<double>(bytes) / 1024.0 / n;
  state.counters["records"] = static_cast<double>(map.keys.size());
}

// Arguments: compressed (0/1), block-read size in KB.
void BM_FetchOneByOne(benchmark::State& state) {
  const BenchMap& map = mapOf(state.range(0) != 0);
  runCold(state, map, static_cast<int32_t>(state.range(1)), [&](Geodexer* h) { fetchAll(h, map); });
}

// Arguments: compressed (0/1).
void BM_PreloadThenFetch(benchmark::State& state) {
  const BenchMap& map = mapOf(state.range(0) != 0);
  runCold(state, map, 0, [&](Geodexer* h) {
    if (GeodexerLoadCache(h, map.ranges.data(), static_cast<int32_t>(map.ranges.size())) != 1) std::abort();
    fetchAll(h, map);
  });
  geodex::ReadPlan plan, alone;
  auto oneReadEach = kDefaultModel;
  oneReadEach[geodex::kCostLongestRead] = 0;
  geodex::planReads(map.spans, kDefaultModel, &plan);
  geodex::planReads(map.spans, oneReadEach, &alone);
  state.counters["planned_reads"] = static_cast<double>(plan.reads.size());
  state.counters["plan_cost"] = static_cast<double>(plan.cost);
  state.counters["one_read_each_cost"] = static_cast<double>(alone.cost);
}

// The planner over 10,000 records cut from the map's own spans, laid end to
// end with a gap before every seventh.
void BM_PlanReads(benchmark::State& state) {
  const BenchMap& map = mapOf(state.range(0) != 0);
  std::vector<geodex::RecordSpan> spans;
  uint32_t at = 0;
  for (size_t i = 0; i < kPlannedRecords; ++i) {
    const uint32_t length = map.spans[i % map.spans.size()].length;
    if (i % 7 == 0) at += length;
    spans.push_back({at, length});
    at += length;
  }
  geodex::ReadPlan plan;
  for (auto _ : state) benchmark::DoNotOptimize(geodex::planReads(spans, kDefaultModel, &plan));
  state.counters["reads"] = static_cast<double>(plan.reads.size());
  state.counters["records"] = static_cast<double>(spans.size());
}

BENCHMARK(BM_FetchOneByOne)->ArgsProduct({{0, 1}, {0, 64}})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreloadThenFetch)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanReads)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
