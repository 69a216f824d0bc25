// Route searches under the program's route callbacks against the same searches under the
// engine tests' interpretation (pathwerk/tests/support/road_network.h).
//
// One grid of about 10^5 links (224 x 224 nodes, 1024 units apart, every 8th line an
// arterial kept in coarser records) is written twice with the same records: once with the
// engine tests' value words, once in the program's conventions: the class attribute "<p>71"
// (priority 3 on arterials, 1 elsewhere) with a speed class from 35 to 75 mph chosen from the
// same cost factor, the place attribute, on every 20th road a manoeuvre restriction with a
// vehicle condition for another type (so the rule library decides it, and it bars nothing),
// and on every 40th a sign text. The program's searches run under configuration 10 (a
// vehicle configured). Queries are short (about 8 blocks), middle (a quarter of the grid) and
// long (most of it); each query installs its interpretation anew, so the engine's node tables
// are rebuilt and every feature it touches is interpreted again. Time is per route.
//
// Counters: callbacks (calls per query), callbacks_per_s, heap_in_callbacks (allocations
// made inside the two callbacks during the timed queries, after one warm-up query that lets
// the rule library set up its result area, not counting the rule library's decisions),
// heap_in_rule_library (allocations inside RulAttrApplicableDimB called from the callbacks),
// records (of the route).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "navigation/route_rules.h"
#include "quadix.h"
#include "road_network.h"
#include "tgx_writer.h"

// ---- Heap allocations, counted while a callback runs -------------------------------------

namespace {
bool gInCallback = false;
bool gInRuleLibrary = false;
int64_t gCallbackAllocations = 0;
int64_t gRuleLibraryAllocations = 0;

void CountAllocation() {
  if (gInRuleLibrary)
    ++gRuleLibraryAllocations;
  else if (gInCallback)
    ++gCallbackAllocations;
}
}  // namespace

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* malloc(size_t size) {
  CountAllocation();
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t n, size_t size) {
  CountAllocation();
  return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t size) {
  CountAllocation();
  return __libc_realloc(p, size);
}

// The rule library's decisions, passed through, so that what it allocates is told apart from
// what the callbacks themselves do.
extern "C" int32_t RulAttrApplicableDimB(RulParser* context, const RulAttr* attrs, int32_t count, const RulQuery* query,
                                         RulResult** result) {
  using Decide = int32_t (*)(RulParser*, const RulAttr*, int32_t, const RulQuery*, RulResult**);
  static const auto next = reinterpret_cast<Decide>(dlsym(RTLD_NEXT, "RulAttrApplicableDimB"));
  gInRuleLibrary = true;
  const int32_t decided = next(context, attrs, count, query, result);
  gInRuleLibrary = false;
  return decided;
}

namespace {

using pathwerk_test::kBlock;
using pathwerk_test::Road;

constexpr int32_t kNodes = 224;
constexpr int32_t kArterialEvery = 8;
constexpr uint32_t kFactorSeed = 1234;
constexpr int32_t kRestrictionEvery = 20;
constexpr int32_t kSignEvery = 40;
constexpr int32_t kArenaBytes = 256 << 20;
constexpr uint32_t kRoadBits = 0x01 | (0x100u << 6);

int64_t gCallbacks = 0;

void CountedFeature(const AttributeList* in, uintptr_t word, void* out, uintptr_t context) {
  ++gCallbacks;
  gInCallback = true;
  InterpretFeatureAttrs(in, word, out, context);
  gInCallback = false;
}

void CountedRestrictions(const AttributeList* in, uintptr_t timing, void* out, uintptr_t context) {
  ++gCallbacks;
  gInCallback = true;
  InterpretRestrictionAttrs(in, timing, out, context);
  gInCallback = false;
}

void CountedTestFeature(const AttributeList* in, uintptr_t word, void* out, uintptr_t context) {
  ++gCallbacks;
  pathwerk_test::FeatureInterpretation(in, word, out, context);
}

void CountedTestSegment(const AttributeList* in, uintptr_t word, void* out, uintptr_t context) {
  ++gCallbacks;
  pathwerk_test::SegmentInterpretation(in, word, out, context);
}

// The program's texts of a road: class attribute, place attribute and the extras.
std::vector<tgxwrite::Text> ProgramTexts(const Road& road, size_t index) {
  const pathwerk_test::RoadWords words = pathwerk_test::ParseWords(road.value);
  // Cost factors 1024..2047 become 75..35 mph, so that costs keep the baseline's spread.
  const char speed = static_cast<char>('7' - (words.factor - pathwerk_test::kDefaultFactor) * 5 / 1024);
  const std::string priority = words.level > 1 ? "3" : "1";
  std::vector<tgxwrite::Text> texts = {{priority + "71", std::string("3 ") + speed + "    2", "Street"},
                                       {priority + "21", "FIN\\00100\\2", "Town"}};
  const std::string number = std::to_string(index);
  if (index % kRestrictionEvery == 0) {
    texts.push_back({priority + "7B", " PB1", number});
    texts.push_back({priority + "5B", "", number + "\\A V(11)"});
  }
  if (index % kSignEvery == 0) texts.push_back({priority + "7B", " SB", "Exit\\North"});
  return texts;
}

// The roads in the records that pathwerk_test::MapOf gives them, with the engine tests'
// texts or the program's; `whole` receives each road as a whole record travelled along.
tgxwrite::MapSpec MapOf(const std::vector<Road>& roads, bool program, std::vector<RouteRecord>* whole) {
  whole->clear();
  std::map<uint32_t, tgxwrite::Record> records;
  for (size_t i = 0; i < roads.size(); ++i) {
    const Road& r = roads[i];
    BinPoint corner{INT32_MAX, INT32_MAX};
    for (const auto& p : r.points) corner = {std::min(corner.x, p.x), std::min(corner.y, p.y)};
    const uint32_t key = QuadixF4(&corner, r.keyLevel);
    tgxwrite::Record& rec = records[key];
    rec.key = key;
    if (rec.parts.empty()) rec.parts.emplace_back();
    tgxwrite::Feature f;
    f.bitSet = program ? kRoadBits : 1;
    if (program) {
      const std::vector<tgxwrite::Text> texts = ProgramTexts(r, i);
      f.text = texts[0];
      for (size_t t = 1; t < texts.size(); ++t) f.items.push_back(tgxwrite::Item{true, {}, texts[t]});
    } else {
      f.text = {"111", "street", r.value};
    }
    for (const auto& p : r.points) f.items.push_back(tgxwrite::Item{false, p, {}});
    // Positions count the entries, text switches included.
    const auto feature = static_cast<uint16_t>(rec.parts[0].features.size());
    const auto first = static_cast<uint16_t>(f.items.size() - r.points.size());
    whole->push_back(RouteRecord{RecordRef{key, 0, 0}, feature, first,
                                 static_cast<uint16_t>(first + r.points.size() - 1), ROUTE_SHARE_WHOLE});
    rec.parts[0].features.push_back(std::move(f));
  }
  tgxwrite::MapSpec map;
  for (auto& [key, rec] : records) map.records.push_back(std::move(rec));
  return map;
}

struct Side {
  std::vector<uint8_t> bytes;
  Geodexer* reader = nullptr;
  RouteContext* route = nullptr;
};

struct Setup {
  std::vector<Road> roads;
  std::vector<int32_t> eastOf;             // the road leaving node (i, j) eastwards
  std::vector<RouteRecord> whole;          // by road, in the program's map
  std::vector<RouteRecord> baselineWhole;  // by road, in the baseline's
  Side program, baseline;
  RouteRequest request;

  Setup() {
    roads = pathwerk_test::ArterialGrid(kNodes, kArterialEvery, kFactorSeed);
    eastOf.assign(static_cast<size_t>(kNodes) * kNodes, -1);
    for (size_t r = 0; r < roads.size(); ++r) {
      const tgxwrite::Point a = roads[r].points.front(), b = roads[r].points.back();
      if (a.y == b.y) eastOf[static_cast<size_t>(a.y / kBlock) * kNodes + a.x / kBlock] = static_cast<int32_t>(r);
    }
    Open(baseline, false);
    baselineWhole = whole;
    Open(program, true);
    const int32_t words[2] = {4, 0};
    request.parser = RulParserCreate(words);
    request.config[0] = kConfigVehicle;
    request.configCount = 1;
    PathwerkSetCostModel(program.route, &CostModelFor(request));
  }
  ~Setup() {
    for (Side* s : {&program, &baseline}) {
      PathwerkAttrClear(s->reader);
      PathwerkDestroy(s->route);
      GeodexerDestroy(s->reader);
    }
    RulParserDestroy(request.parser);
  }

  void Open(Side& side, bool programTexts) {
    std::string error;
    if (!tgxwrite::buildTgx(MapOf(roads, programTexts, &whole), &side.bytes, &error)) {
      std::fprintf(stderr, "kavio_route_rules_bench: %s\n", error.c_str());
      std::abort();
    }
    side.reader = GeodexerCreate(nullptr, nullptr);
    if (GeodexerOpenIndirect(side.reader, &side.bytes, tgxwrite::readFromBytes, kArenaBytes) != 1 ||
        PathwerkCreate(&side.route, side.reader) != 1)
      std::abort();
  }

  // Installing anew drops the node tables built under the last installation.
  void Install(bool programRules) {
    if (programRules) {
      PathwerkAttrClear(program.reader);
      PathwerkAttrInterp(program.reader, CountedFeature, CountedRestrictions, reinterpret_cast<uintptr_t>(&request),
                         CostFigureFor(request));
    } else {
      PathwerkAttrClear(baseline.reader);
      PathwerkAttrInterp(baseline.reader, CountedTestFeature, CountedTestSegment, 0, pathwerk_test::kMinCost);
    }
  }

  // The whole road leaving node (i, j) eastwards, travelled east.
  RouteRecord EastFrom(bool programMap, int32_t i, int32_t j) const {
    return (programMap ? whole : baselineWhole)[eastOf[static_cast<size_t>(j) * kNodes + i]];
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

struct Query {
  int32_t i0, j0, i1, j1;
};

// Queries by kind: 0 short, 1 middle, 2 long.
std::vector<Query> QueriesOf(int kind) {
  std::vector<Query> queries;
  pathwerk_test::Dice dice(77 + kind);
  const int32_t span = kind == 0 ? 8 : kind == 1 ? kNodes / 4 : kNodes * 3 / 4;
  for (int q = 0; q < 4; ++q) {
    const int32_t i0 = dice.Below(kNodes - span - 2), j0 = dice.Below(kNodes - span - 2);
    queries.push_back({i0, j0, i0 + span, j0 + span});
  }
  return queries;
}

void RunSearches(benchmark::State& state, bool programRules) {
  Setup& s = Shared();
  Side& side = programRules ? s.program : s.baseline;
  const std::vector<Query> queries = QueriesOf(static_cast<int>(state.range(0)));
  auto search = [&](const Query& q) {
    s.Install(programRules);
    const RouteRecord from = s.EastFrom(programRules, q.i0, q.j0), to = s.EastFrom(programRules, q.i1, q.j1);
    int32_t count = 0;
    const RouteRecord* records = nullptr;
    const int32_t found = PathwerkClear(side.route) < 1 ? -1 : PathwerkFind(side.route, &from, 1, &to, 1);
    if (found < 1 || PathwerkRetrieve(side.route, &count, &records) < 1)
      state.SkipWithError(("no route: " + std::to_string(found)).c_str());
    return count;
  };
  search(queries[0]);  // warm-up: the rule library sets up its result area on first use
  gCallbacks = gCallbackAllocations = gRuleLibraryAllocations = 0;
  int64_t records = 0, runs = 0;
  for (auto _ : state) records += search(queries[static_cast<size_t>(runs++) % queries.size()]);
  state.counters["callbacks"] = benchmark::Counter(static_cast<double>(gCallbacks) / static_cast<double>(runs));
  state.counters["callbacks_per_s"] = benchmark::Counter(static_cast<double>(gCallbacks), benchmark::Counter::kIsRate);
  state.counters["heap_in_callbacks"] = static_cast<double>(gCallbackAllocations);
  state.counters["heap_in_rule_library"] = static_cast<double>(gRuleLibraryAllocations);
  state.counters["records"] = static_cast<double>(records) / static_cast<double>(runs);
}

void BM_ProgramCallbacks(benchmark::State& state) { RunSearches(state, true); }
void BM_EngineTestInterpretation(benchmark::State& state) { RunSearches(state, false); }

void QueryKinds(benchmark::internal::Benchmark* b) {
  b->ArgName("short_middle_long");
  for (int kind = 0; kind < 3; ++kind) b->Arg(kind);
}

}  // namespace

BENCHMARK(BM_ProgramCallbacks)->Apply(QueryKinds)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineTestInterpretation)->Apply(QueryKinds)->Iterations(8)->Unit(benchmark::kMillisecond);
