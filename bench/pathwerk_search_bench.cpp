// The route search on generated road grids of about 10^5 and 10^6 links,
// against a textbook binary-heap Dijkstra over a compressed adjacency array
// and Boost Graph's dijkstra_shortest_paths on the same link-end graph with
// the same integer costs (taken from node expansion).
//
// Grids of streets 1024 units apart with varied cost factors; every 8th line
// is an arterial of level 3 kept in level-3 records, so the default
// configuration can climb the road levels. Queries are short (about 8
// blocks apart), middle (a quarter of the grid) and long (most of it).
// Cold: the node-table cache is flushed before each query (the reader keeps
// its decoded records); warm: the same query has just been answered.
// Counters: settled (labels settled per query), peak_bytes (search memory
// and label tables, not the open lists or the caches), vs_dijkstra_time
// (the median over the rounds of the search's time over the heap
// baseline's, the baseline run on the same query in the same round, right
// after a run of its own as the search's is) and vs_dijkstra_settled.
// BM_Tour runs tours through 10 stops on the smaller grid (see there).
//
// With the connectivity file (BM_ConnBuild: its build time and size): the
// same queries read the network from the file attached as an image (file
// 1), through a page cache that holds the file (2) or an eighth of it (3).
// There cold also attaches the file anew, which empties the records kept
// from it (prepared nodes, feature records) and the page cache.
// vs_map_time is the median over the queries of the time with the file over
// the time without it, both measured in the same round.
#include <benchmark/benchmark.h>

#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/dijkstra_shortest_paths_no_color_map.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "conn_built_file.h"
#include "expand_node.h"
#include "pathwerk.h"
#include "record_cache.h"
#include "road_network.h"
#include "route_context.h"
#include "tgx_writer.h"

namespace {

using pathwerk_test::kBlock;
using pathwerk_test::Road;

constexpr int32_t kArterialEvery = 8;
constexpr uint32_t kFactorSeed = 1234;
constexpr int32_t kQueriesPerKind = 8;
constexpr int32_t kArenaBytes = 256 << 20;
constexpr int32_t kCacheBudget = 0x7fffffff;

// ---- The map and its route-attribute interpretation ------------------------

struct Network {
  int32_t nodes = 0;  // per side
  std::vector<Road> roads;
  std::vector<uint8_t> bytes;
  std::vector<pathwerk_test::RoadPlace> places;  // per road
  std::unordered_map<uint64_t, int32_t> roadOf;  // (record key, feature) -> road
  std::vector<int32_t> eastOf;                   // the road leaving node j x nodes + i eastwards
  Geodexer* reader = nullptr;
  RouteContext* ctx = nullptr;
};

uint64_t FeatureKey(uint32_t key, uint32_t feature) { return (uint64_t{key} << 32) | feature; }

std::unique_ptr<Network> BuildNetwork(int32_t nodes) {
  auto net = std::make_unique<Network>();
  net->nodes = nodes;
  net->roads = pathwerk_test::ArterialGrid(nodes, kArterialEvery, kFactorSeed);
  net->eastOf.assign(static_cast<size_t>(nodes) * nodes, -1);
  for (size_t r = 0; r < net->roads.size(); ++r) {
    const tgxwrite::Point a = net->roads[r].points.front(), b = net->roads[r].points.back();
    if (a.y == b.y) net->eastOf[static_cast<size_t>(a.y / kBlock) * nodes + a.x / kBlock] = static_cast<int32_t>(r);
  }
  std::string error;
  if (!tgxwrite::buildTgx(pathwerk_test::MapOf(net->roads, &net->places), &net->bytes, &error)) {
    std::fprintf(stderr, "pathwerk_search_bench: %s\n", error.c_str());
    std::abort();
  }
  for (size_t r = 0; r < net->places.size(); ++r)
    net->roadOf[FeatureKey(net->places[r].ref.key, net->places[r].feature)] = static_cast<int32_t>(r);
  net->reader = GeodexerCreate(nullptr, nullptr);
  if (GeodexerOpenIndirect(net->reader, &net->bytes, tgxwrite::readFromBytes, kArenaBytes) != 1 ||
      PathwerkAttrInterp(net->reader, pathwerk_test::FeatureInterpretation, pathwerk_test::SegmentInterpretation, 0,
                         pathwerk_test::kMinCost) != 1 ||
      PathwerkCreate(&net->ctx, net->reader) != 1)
    std::abort();
  return net;
}

// Travel along road r from its first point (forward) or from its last.
RouteRecord Record(const Network& net, int32_t road, bool forward) {
  const pathwerk_test::RoadPlace& place = net.places[road];
  return RouteRecord{place.ref, static_cast<uint16_t>(place.feature), static_cast<uint16_t>(forward ? 0 : 1),
                     static_cast<uint16_t>(forward ? 1 : 0), ROUTE_SHARE_WHOLE};
}

int32_t RoadCost(const Road& road) {
  const tgxwrite::Point a = road.points.front(), b = road.points.back();
  const uint64_t dx = static_cast<uint64_t>(std::llabs(int64_t{b.x} - a.x));
  const uint64_t dy = static_cast<uint64_t>(std::llabs(int64_t{b.y} - a.y));
  uint32_t ca, cb, cc, cd;
  FcDistCoeff(b.y, &ca, &cb, &cc, &cd);  // every road lies on one latitude or one meridian
  const uint64_t length = dx >= dy ? ((dx * ca) >> 32) + ((dy * cb) >> 32) : ((dx * cc) >> 32) + ((dy * cd) >> 32);
  return static_cast<int32_t>((length * static_cast<uint64_t>(pathwerk_test::ParseWords(road.value).factor)) >> 8);
}

// ---- The baseline graph: vertex 2 x road + (forward ? 0 : 1) ----------------

struct Csr {
  std::vector<int32_t> offsets, targets;
  std::vector<int32_t> costs;
  std::vector<int32_t> startCost;  // of travelling the vertex's own road
};

Csr BuildCsr(Network& net) {
  const int32_t vertices = static_cast<int32_t>(net.roads.size()) * 2;
  Csr g;
  g.offsets.assign(vertices + 1, 0);
  g.startCost.resize(vertices);
  std::vector<std::vector<std::pair<int32_t, int32_t>>> edges(vertices);
  pathwerk::Successor next[32];
  int32_t costs[32];
  for (int32_t r = 0; r < static_cast<int32_t>(net.roads.size()); ++r) {
    for (const bool forward : {true, false}) {
      const RouteRecord rec = Record(net, r, forward);
      pathwerk::Successor link;
      link.ref = rec.ref;
      link.linkWord = rec.feature | (uint32_t{rec.lastPoint} << pathwerk::kLinkPositionShift) |
                      (forward ? pathwerk::kLinkAlong : 0);
      pathwerk::ExpandRequest request;
      request.level = 1;
      const int32_t n = pathwerk::ExpandNode(net.ctx, link, request, next, nullptr, costs, 32);
      if (n < 0) std::abort();
      const int32_t v = r * 2 + (forward ? 0 : 1);
      g.startCost[v] = RoadCost(net.roads[r]);
      for (int32_t i = 0; i < n; ++i) {
        auto it = net.roadOf.find(FeatureKey(next[i].ref.key, pathwerk::successorFeature(next[i])));
        if (it == net.roadOf.end()) std::abort();
        edges[v].push_back({it->second * 2 + (pathwerk::successorAlong(next[i]) ? 0 : 1), costs[i]});
      }
    }
  }
  for (int32_t v = 0; v < vertices; ++v) {
    g.offsets[v + 1] = g.offsets[v] + static_cast<int32_t>(edges[v].size());
    for (const auto& [w, c] : edges[v]) {
      g.targets.push_back(w);
      g.costs.push_back(c);
    }
  }
  return g;
}

// Textbook Dijkstra with a binary heap, stopping when the goal is settled.
int64_t HeapDijkstra(const Csr& g, int32_t start, int32_t goal, int32_t* settled) {
  static std::vector<int64_t> dist;
  static std::vector<int32_t> touched;
  if (dist.size() != g.startCost.size()) dist.assign(g.startCost.size(), INT64_MAX);
  for (int32_t v : touched) dist[v] = INT64_MAX;
  touched.clear();
  using Item = std::pair<int64_t, int32_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
  dist[start] = g.startCost[start];
  touched.push_back(start);
  heap.push({dist[start], start});
  *settled = 0;
  while (!heap.empty()) {
    const auto [d, v] = heap.top();
    heap.pop();
    if (d != dist[v]) continue;
    ++*settled;
    if (v == goal) return d;
    for (int32_t e = g.offsets[v]; e < g.offsets[v + 1]; ++e) {
      const int32_t w = g.targets[e];
      if (d + g.costs[e] < dist[w]) {
        if (dist[w] == INT64_MAX) touched.push_back(w);
        dist[w] = d + g.costs[e];
        heap.push({dist[w], w});
      }
    }
  }
  return -1;
}

using BoostGraph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property,
                                                      boost::property<boost::edge_weight_t, int64_t>>;

struct GoalReached {};
struct StopAtGoal : boost::default_dijkstra_visitor {
  int32_t goal;
  int32_t* settled;
  template <typename Vertex, typename Graph>
  void examine_vertex(Vertex v, const Graph&) {
    ++*settled;
    if (static_cast<int32_t>(v) == goal) throw GoalReached{};
  }
};

std::unique_ptr<BoostGraph> BuildBoost(const Csr& g) {
  std::vector<std::pair<int32_t, int32_t>> edges;
  std::vector<int64_t> weights;
  const int32_t vertices = static_cast<int32_t>(g.startCost.size());
  for (int32_t v = 0; v < vertices; ++v)
    for (int32_t e = g.offsets[v]; e < g.offsets[v + 1]; ++e) {
      edges.push_back({v, g.targets[e]});
      weights.push_back(g.costs[e]);
    }
  return std::make_unique<BoostGraph>(boost::edges_are_sorted, edges.begin(), edges.end(), weights.begin(),
                                      static_cast<size_t>(vertices));
}

int64_t BoostDijkstra(const Csr& csr, const BoostGraph& g, int32_t start, int32_t goal, int32_t* settled) {
  const size_t n = csr.startCost.size();
  std::vector<int64_t> dist(n, INT64_MAX);
  std::vector<int32_t> pred(n);
  *settled = 0;
  StopAtGoal visitor;
  visitor.goal = goal;
  visitor.settled = settled;
  // The start's own road is paid before the first edge.
  try {
    boost::dijkstra_shortest_paths_no_color_map(
        g, static_cast<size_t>(start),
        boost::distance_map(boost::make_iterator_property_map(dist.begin(), boost::get(boost::vertex_index, g)))
            .predecessor_map(boost::make_iterator_property_map(pred.begin(), boost::get(boost::vertex_index, g)))
            .visitor(visitor)
            .distance_inf(INT64_MAX));
  } catch (const GoalReached&) {
  }
  return dist[goal] == INT64_MAX ? -1 : dist[goal] + csr.startCost[start];
}

// ---- Queries --------------------------------------------------------------

enum Kind { kShort, kMiddle, kLong };

struct Query {
  int32_t originRoad, targetRoad;
  bool originForward, targetForward;
  int64_t optimum = -1;
  int32_t baselineSettled = 0;
};

struct Setup {
  std::unique_ptr<Network> net;
  std::unique_ptr<pathwerk_test::BuiltFile> conn;  // built on first use
  double connBuildSeconds = 0;
  Csr csr;
  std::unique_ptr<BoostGraph> boost;
  std::vector<Query> queries[3];
};

Setup& SetupFor(int32_t nodes) {
  static std::map<int32_t, std::unique_ptr<Setup>> setups;
  auto& slot = setups[nodes];
  if (slot) return *slot;
  slot = std::make_unique<Setup>();
  Setup& s = *slot;
  s.net = BuildNetwork(nodes);
  s.csr = BuildCsr(*s.net);
  s.boost = BuildBoost(s.csr);
  std::mt19937 dice(99);
  const int32_t spans[3] = {8, nodes / 4, nodes * 3 / 4};
  for (int32_t kind = 0; kind < 3; ++kind) {
    while (static_cast<int32_t>(s.queries[kind].size()) < kQueriesPerKind) {
      // East-bound roads below the top row, off the grid's last column.
      const int32_t span = spans[kind];
      const int32_t i0 = static_cast<int32_t>(dice() % static_cast<uint32_t>(nodes - span - 1));
      const int32_t j0 = static_cast<int32_t>(dice() % static_cast<uint32_t>(nodes - span / 2 - 1));
      const int32_t di = span / 2 + static_cast<int32_t>(dice() % static_cast<uint32_t>(span / 2 + 1));
      const int32_t dj = span - di;
      const Network& net = *s.net;
      auto east = [&](int32_t i, int32_t j) { return net.eastOf[static_cast<size_t>(j) * nodes + i]; };
      Query q{east(i0, j0), east(i0 + di, j0 + dj), true, true};
      const int32_t start = q.originRoad * 2, goal = q.targetRoad * 2;
      q.optimum = HeapDijkstra(s.csr, start, goal, &q.baselineSettled);
      s.queries[kind].push_back(q);
    }
  }
  return s;
}

const pathwerk_test::BuiltFile& ConnFor(Setup& s) {
  if (!s.conn) {
    const auto t0 = std::chrono::steady_clock::now();
    s.conn = std::make_unique<pathwerk_test::BuiltFile>(s.net->ctx, 1);
    s.connBuildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s.conn->result() != 0) {
      std::fprintf(stderr, "pathwerk_search_bench: the build gave %d\n", s.conn->result());
      std::abort();
    }
  }
  return *s.conn;
}

enum FileMode { kNoFile, kImage, kWholeCache, kEighthCache };

// Attaches the setup's file to ctx as mode says: 0 or the attach's code.
int32_t AttachFile(Setup& s, RouteContext* ctx, int32_t mode) {
  const pathwerk_test::BuiltFile& file = ConnFor(s);
  const int64_t bytes = static_cast<int64_t>(file.bytes().size());
  if (mode == kImage) return file.AttachTo(ctx, pathwerk_test::BuiltFile::kImage);
  const int64_t budget = mode == kWholeCache ? bytes + (bytes >> 4) : bytes / 8;
  return file.AttachTo(ctx, pathwerk_test::BuiltFile::kFromDisk,
                       static_cast<int32_t>(std::min<int64_t>(budget, 0x7fffffff)));
}

void BM_ConnBuild(benchmark::State& state) {
  Setup& s = SetupFor(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ConnFor(s).result());
  state.counters["build_seconds"] = s.connBuildSeconds;
  state.counters["file_bytes"] = static_cast<double>(ConnFor(s).bytes().size());
}

RouteControl ControlFor(bool exact, RouteContext* ctx) {
  RouteControl control;
  PathwerkGetControl(ctx, &control);
  std::memcpy(&control, &pathwerk::kDefaultControl, sizeof control);
  control.cacheBudget = kCacheBudget;
  if (exact) {
    for (int32_t& row : control.levelTrigger) row = 0;
    control.heuristicWeight = 100;
    control.sideTest = 0;
  }
  return control;
}

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

void BM_Search(benchmark::State& state) {
  const int32_t nodes = static_cast<int32_t>(state.range(0));
  const Kind kind = static_cast<Kind>(state.range(1));
  const bool exact = state.range(2) != 0;
  const bool cold = state.range(3) != 0;
  const int32_t mode = static_cast<int32_t>(state.range(4));
  Setup& s = SetupFor(nodes);
  RouteContext* plain = s.net->ctx;
  RouteContext* ctx = plain;
  std::unique_ptr<RouteContext, int32_t (*)(RouteContext*)> filed(nullptr, PathwerkDestroy);
  if (mode != kNoFile) {
    RouteContext* h = nullptr;
    if (PathwerkCreate(&h, s.net->reader) != 1 || AttachFile(s, h, mode) != 0) state.SkipWithError("no file");
    filed.reset(h);
    ctx = h;
  }
  const RouteControl control = ControlFor(exact, ctx);
  if (PathwerkSetControl(ctx, &control) != 1 || PathwerkSetControl(plain, &control) != 1)
    state.SkipWithError("control refused");
  double settled = 0, labels = 0, peak = 0, baselineSettled = 0, worst = 1;
  std::vector<double> vsMap, vsBaseline;
  int64_t runs = 0;
  for (auto _ : state) {
    const Query& q = s.queries[kind][runs % kQueriesPerKind];
    const RouteRecord origin = Record(*s.net, q.originRoad, q.originForward);
    const RouteRecord target = Record(*s.net, q.targetRoad, q.targetForward);
    state.PauseTiming();
    // Each of the three runs is timed right after its own warm-up run (or,
    // cold, right after its caches were emptied), so that no other run in
    // between evicts from the processor's caches what the warm-up left.
    double mapSeconds = 0;
    if (mode != kNoFile) {
      // The same query from the map records in the same round.
      if (cold)
        pathwerk::FlushRecordCache(plain->cache);
      else
        PathwerkFind(plain, &origin, 1, &target, 1);
      const auto m0 = std::chrono::steady_clock::now();
      PathwerkFind(plain, &origin, 1, &target, 1);
      mapSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m0).count();
    }
    int32_t baselineSettledNow = 0;
    benchmark::DoNotOptimize(HeapDijkstra(s.csr, q.originRoad * 2, q.targetRoad * 2, &baselineSettledNow));
    const auto b0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(HeapDijkstra(s.csr, q.originRoad * 2, q.targetRoad * 2, &baselineSettledNow));
    const double baselineNow = std::chrono::duration<double>(std::chrono::steady_clock::now() - b0).count();
    if (cold) {
      pathwerk::FlushRecordCache(ctx->cache);
      if (mode != kNoFile) AttachFile(s, ctx, mode);
    } else {
      PathwerkFind(ctx, &origin, 1, &target, 1);
    }
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    const int32_t found = PathwerkFind(ctx, &origin, 1, &target, 1);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    vsBaseline.push_back(took / baselineNow);
    if (mode != kNoFile) vsMap.push_back(took / mapSeconds);
    if (found < 1) {
      state.SkipWithError("no route");
      break;
    }
    const int32_t cost = PathwerkCost(ctx);
    if (exact && cost != q.optimum) {
      state.SkipWithError("the exact search differs from the baseline");
      break;
    }
    worst = std::max(worst, static_cast<double>(cost) / static_cast<double>(q.optimum));
    settled += ctx->lastSearch.settled;
    labels += ctx->lastSearch.labels;
    peak = std::max(peak, static_cast<double>(ctx->lastSearch.memoryBytes));
    baselineSettled += q.baselineSettled;
    ++runs;
  }
  if (runs == 0) return;
  state.SetItemsProcessed(runs);
  state.counters["settled"] = settled / static_cast<double>(runs);
  state.counters["labels"] = labels / static_cast<double>(runs);
  state.counters["peak_bytes"] = peak;
  state.counters["vs_dijkstra_time"] = Median(vsBaseline);
  state.counters["vs_dijkstra_settled"] = settled / baselineSettled;
  state.counters["worst_cost_ratio"] = worst;
  if (!vsMap.empty()) state.counters["vs_map_time"] = Median(vsMap);
}

void BM_HeapDijkstra(benchmark::State& state) {
  Setup& s = SetupFor(static_cast<int32_t>(state.range(0)));
  const Kind kind = static_cast<Kind>(state.range(1));
  int64_t runs = 0;
  double settled = 0;
  for (auto _ : state) {
    const Query& q = s.queries[kind][runs % kQueriesPerKind];
    int32_t n = 0;
    benchmark::DoNotOptimize(HeapDijkstra(s.csr, q.originRoad * 2, q.targetRoad * 2, &n));
    settled += n;
    ++runs;
  }
  state.SetItemsProcessed(runs);
  state.counters["settled"] = settled / static_cast<double>(runs);
}

void BM_BoostDijkstra(benchmark::State& state) {
  Setup& s = SetupFor(static_cast<int32_t>(state.range(0)));
  const Kind kind = static_cast<Kind>(state.range(1));
  int64_t runs = 0;
  double settled = 0;
  for (auto _ : state) {
    const Query& q = s.queries[kind][runs % kQueriesPerKind];
    int32_t n = 0;
    const int64_t cost = BoostDijkstra(s.csr, *s.boost, q.originRoad * 2, q.targetRoad * 2, &n);
    if (cost != q.optimum) {
      state.SkipWithError("Boost differs from the heap baseline");
      break;
    }
    settled += n;
    ++runs;
  }
  if (runs == 0) return;
  state.SetItemsProcessed(runs);
  state.counters["settled"] = settled / static_cast<double>(runs);
}

// 224 x 224 nodes give about 10^5 road links, 708 x 708 about 10^6.
constexpr int64_t kSizes[] = {224, 708};

void SearchArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"nodes", "kind", "exact", "cold", "file"});
  for (int64_t size : kSizes)
    for (int64_t kind : {kShort, kMiddle, kLong})
      for (int64_t exact : {1, 0})
        for (int64_t cold : {1, 0})
          for (int64_t file : {kNoFile, kImage, kWholeCache, kEighthCache}) b->Args({size, kind, exact, cold, file});
}

void BaselineArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"nodes", "kind"});
  for (int64_t size : kSizes)
    for (int64_t kind : {kShort, kMiddle, kLong}) b->Args({size, kind});
}

BENCHMARK(BM_ConnBuild)->Arg(224)->Arg(708)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Search)->Apply(SearchArguments)->Iterations(2 * kQueriesPerKind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeapDijkstra)->Apply(BaselineArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostDijkstra)->Apply(BaselineArguments)->Unit(benchmark::kMillisecond);

// ---- Tours -------------------------------------------------------------------

// Tours through 10 stops scattered over the 10^5-link grid, each stop an
// east-bound road (and, with two options, the same road west-bound), with
// the default search control. Counters per tour: passes of the
// verification loop, choices the stop-order searches visited and their
// time, the searches that made an estimate real and their time, and the
// time of routing the winning order's legs (warm cache).
constexpr int32_t kTourStops = 10;
constexpr int64_t kTourNodes = 224;

void BM_Tour(benchmark::State& state) {
  const int32_t optionCount = static_cast<int32_t>(state.range(0));
  const bool reorder = state.range(1) != 0;
  const int32_t tourWeight = static_cast<int32_t>(state.range(2));
  Setup& s = SetupFor(kTourNodes);
  RouteContext* ctx = s.net->ctx;
  RouteControl control = ControlFor(false, ctx);
  control.tourWeight = tourWeight;
  if (PathwerkSetControl(ctx, &control) != 1) state.SkipWithError("control refused");
  std::mt19937 dice(7);
  auto road = [&] {
    const int32_t i = static_cast<int32_t>(dice() % (kTourNodes - 1)), j = static_cast<int32_t>(dice() % kTourNodes);
    return s.net->eastOf[static_cast<size_t>(j) * kTourNodes + i];
  };
  const RouteRecord origin = Record(*s.net, road(), true), target = Record(*s.net, road(), true);
  std::vector<RouteRecord> records;
  for (int32_t k = 0; k < kTourStops; ++k) {
    const int32_t r = road();
    records.push_back(Record(*s.net, r, true));
    records.push_back(Record(*s.net, r, false));
  }
  std::vector<TourStopOption> options;
  for (const RouteRecord& r : records) options.push_back(TourStopOption{&r, &r, 1, 1});
  std::vector<TourStop> stops;
  for (int32_t k = 0; k < kTourStops; ++k) stops.push_back(TourStop{&options[2 * k], optionCount});
  auto tour = [&] { return PathwerkFindTour(ctx, &origin, 1, stops.data(), kTourStops, &target, 1, reorder); };
  if (tour() < 1) state.SkipWithError("no tour");
  int64_t runs = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (tour() < 1) {
      state.SkipWithError("no tour");
      break;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++runs;
  }
  if (runs == 0) return;
  const TourFigures& f = ctx->lastTour;
  int64_t cost = 0;
  const TourLeg* legs = nullptr;
  int32_t legCount = 0, scale = 0;
  PathwerkRetrieveTour(ctx, &legs, &legCount, &scale);
  for (int32_t k = 0; k < legCount; ++k) cost += legs[k].cost;
  state.counters["tour_ms"] = 1e3 * seconds / static_cast<double>(runs);
  state.counters["passes"] = f.passes;
  state.counters["order_nodes"] = static_cast<double>(f.orderNodes);
  state.counters["order_ms"] = 1e-6 * static_cast<double>(f.orderNanoseconds);
  state.counters["leg_searches"] = f.legSearches;
  state.counters["leg_search_ms"] = 1e-6 * static_cast<double>(f.legSearchNanoseconds);
  state.counters["routing_ms"] = 1e-6 * static_cast<double>(f.routingNanoseconds);
  state.counters["cost"] = static_cast<double>(cost);
}

void TourArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"options", "reorder", "weight49"});
  for (int64_t options : {1, 2})
    for (int64_t reorder : {0, 1})
      for (int64_t weight : {0, 100, 120}) b->Args({options, reorder, weight});
}

BENCHMARK(BM_Tour)->Apply(TourArguments)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
