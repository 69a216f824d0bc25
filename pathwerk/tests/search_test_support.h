// Shared helpers of the route-search tests: route records of generated
// roads, search control blocks and a reference shortest path over the link
// graph that node expansion gives.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <queue>
#include <random>
#include <tuple>
#include <vector>

#include "road_grid.h"

namespace pathwerk_test {

// Deterministic pseudo-random numbers that do not depend on the standard
// library's distributions.
class Dice {
 public:
  explicit Dice(uint32_t seed) : engine_(seed) {}
  int32_t Below(int32_t n) { return static_cast<int32_t>(engine_() % static_cast<uint32_t>(n)); }
  bool Chance(int32_t percent) { return Below(100) < percent; }

 private:
  std::mt19937 engine_;
};

// The control block of an exact search: weight 100, no hierarchy, no side
// test, no time mode, no cost limit.
inline RouteControl ExactControl(RouteContext* ctx) {
  RouteControl control;
  PathwerkGetControl(ctx, &control);
  for (int32_t& row : control.levelTrigger) row = 0;
  control.heuristicWeight = 100;
  control.timeMode = 0;
  control.sideTest = 0;
  control.costLimit = 0x7fffffff;
  return control;
}

// A road of the network as a route record travelled along or against its
// point order (every generated road is one segment).
struct RoadRef {
  RecordRef ref{};
  uint32_t feature = 0;
  bool alongFromFirst = true;  // the map feature runs from points[0] to points[1]
};

class RoadIndex {
 public:
  RoadIndex(const Network& net, const std::vector<Road>& roads) {
    for (size_t i = 0; i < roads.size(); ++i) {
      RoadRef r;
      int32_t last = 0;
      EXPECT_TRUE(net.FindRoad(roads[i].points.front(), roads[i].points.back(), roads[i].keyLevel, &r.ref, &r.feature,
                               &r.alongFromFirst, &last));
      byFeature_[{r.ref.key, r.feature}] = static_cast<int32_t>(i);
      refs_.push_back(r);
    }
  }
  // Travel from the road's first generated point to its last (forward) or back.
  RouteRecord Record(int32_t road, bool forward) const {
    const RoadRef& r = refs_[road];
    const bool along = forward == r.alongFromFirst;
    return RouteRecord{r.ref, static_cast<uint16_t>(r.feature), static_cast<uint16_t>(along ? 0 : 1),
                       static_cast<uint16_t>(along ? 1 : 0), ROUTE_SHARE_WHOLE};
  }
  // The road and direction of a link, or -1.
  int32_t RoadOf(const RecordRef& ref, uint32_t feature) const {
    auto it = byFeature_.find({ref.key, feature});
    return it == byFeature_.end() ? -1 : it->second;
  }
  const RoadRef& Ref(int32_t road) const { return refs_[road]; }

 private:
  std::vector<RoadRef> refs_;
  std::map<std::pair<uint32_t, uint32_t>, int32_t> byFeature_;
};

// Whether the road may be travelled forward (from its first generated point).
inline bool Open(const Road& road, bool forward) {
  const RoadWords w = ParseWords(road.value);
  if (w.level < 0) return false;
  return forward ? w.oneWay != '-' : w.oneWay != '+';
}

// The cost of travelling a whole one-segment road: its length by the
// distance coefficients at its arrival point, times its factor, >> 8.
inline int32_t RoadCost(const Road& road, bool forward) {
  const tgxwrite::Point a = forward ? road.points.front() : road.points.back();
  const tgxwrite::Point b = forward ? road.points.back() : road.points.front();
  const uint64_t dx = static_cast<uint64_t>(std::llabs(int64_t{b.x} - a.x));
  const uint64_t dy = static_cast<uint64_t>(std::llabs(int64_t{b.y} - a.y));
  uint32_t ca, cb, cc, cd;
  FcDistCoeff(b.y, &ca, &cb, &cc, &cd);
  const uint64_t length = dx >= dy ? ((dx * ca) >> 32) + ((dy * cb) >> 32) : ((dx * cc) >> 32) + ((dy * cd) >> 32);
  return static_cast<int32_t>((length * static_cast<uint64_t>(ParseWords(road.value).factor)) >> 8);
}

// The link-end graph: vertex 2 x road + (forward ? 0 : 1); an edge for every
// successor node expansion lists, with its cost (link plus turn).
class LinkGraph {
 public:
  LinkGraph(const Network& net, const std::vector<Road>& roads, const RoadIndex& index)
      : roads_(roads), edges_(roads.size() * 2) {
    for (int32_t r = 0; r < static_cast<int32_t>(roads.size()); ++r) {
      for (const bool forward : {true, false}) {
        if (!Open(roads[r], forward)) continue;
        const RouteRecord rec = index.Record(r, forward);
        pathwerk::Successor link;
        link.ref = rec.ref;
        link.linkWord = rec.feature | (static_cast<uint32_t>(rec.lastPoint) << pathwerk::kLinkPositionShift) |
                        (rec.firstPoint < rec.lastPoint ? pathwerk::kLinkAlong : 0);
        pathwerk::Successor next[32];
        int32_t costs[32];
        pathwerk::ExpandRequest request;
        request.level = 1;
        const int32_t n = pathwerk::ExpandNode(net.ctx(), link, request, next, nullptr, costs, 32);
        EXPECT_GE(n, 0);
        for (int32_t i = 0; i < n; ++i) {
          const int32_t road = index.RoadOf(next[i].ref, pathwerk::successorFeature(next[i]));
          EXPECT_GE(road, 0);
          const bool nextForward = pathwerk::successorAlong(next[i]) == index.Ref(road).alongFromFirst;
          edges_[Vertex(r, forward)].push_back({Vertex(road, nextForward), costs[i]});
        }
      }
    }
  }
  static int32_t Vertex(int32_t road, bool forward) { return road * 2 + (forward ? 0 : 1); }

  // The least cost from travelling the whole origin road to travelling the
  // whole target road; -1 when the target cannot be reached.
  int64_t ShortestPath(int32_t originRoad, bool originForward, int32_t targetRoad, bool targetForward) const {
    std::vector<int64_t> dist(edges_.size(), INT64_MAX);
    using Item = std::pair<int64_t, int32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
    const int32_t start = Vertex(originRoad, originForward), goal = Vertex(targetRoad, targetForward);
    dist[start] = RoadCost(roads_[originRoad], originForward);
    heap.push({dist[start], start});
    while (!heap.empty()) {
      const auto [d, v] = heap.top();
      heap.pop();
      if (d != dist[v]) continue;
      if (v == goal) return d;
      for (const auto& [w, c] : edges_[v]) {
        if (d + c < dist[w]) {
          dist[w] = d + c;
          heap.push({dist[w], w});
        }
      }
    }
    return -1;
  }
  size_t EdgeCount() const {
    size_t n = 0;
    for (const auto& e : edges_) n += e.size();
    return n;
  }

 private:
  const std::vector<Road>& roads_;
  std::vector<std::vector<std::pair<int32_t, int32_t>>> edges_;
};

// A planar road network on a jittered grid of cols x rows nodes: streets
// between neighbours, a diagonal in some cells, some streets missing, some
// one-way, varied cost factors and turn bans between pairs of streets.
inline std::vector<Road> RandomPlanarNetwork(int32_t cols, int32_t rows, uint32_t seed, int32_t bans) {
  Dice dice(seed);
  constexpr int32_t kJitter = 200;
  std::vector<tgxwrite::Point> nodes;
  for (int32_t j = 0; j < rows; ++j)
    for (int32_t i = 0; i < cols; ++i)
      nodes.push_back({i * kBlock + dice.Below(2 * kJitter + 1) - kJitter,
                       j * kBlock + dice.Below(2 * kJitter + 1) - kJitter});
  auto node = [&](int32_t i, int32_t j) { return nodes[j * cols + i]; };
  std::vector<Road> roads;
  auto add = [&](tgxwrite::Point a, tgxwrite::Point b) {
    if (dice.Chance(10)) return;
    std::string value = "L1 A" + std::to_string(1024 + dice.Below(2048));
    if (dice.Chance(15)) value += dice.Chance(50) ? " O+" : " O-";
    roads.push_back({{a, b}, value, 1});
  };
  for (int32_t j = 0; j < rows; ++j)
    for (int32_t i = 0; i < cols; ++i) {
      if (i + 1 < cols) add(node(i, j), node(i + 1, j));
      if (j + 1 < rows) add(node(i, j), node(i, j + 1));
      if (i + 1 < cols && j + 1 < rows && dice.Chance(30)) {
        if (dice.Chance(50)) add(node(i, j), node(i + 1, j + 1));
        else add(node(i + 1, j), node(i, j + 1));
      }
    }
  // A ban from road a onto road b needs a's last point to be b's first.
  for (int32_t id = 1, tries = 0; id <= bans && tries < 100 * bans; ++tries) {
    Road& a = roads[dice.Below(static_cast<int32_t>(roads.size()))];
    if (a.value.find('R') != std::string::npos || a.value.find('O') != std::string::npos) continue;
    for (Road& b : roads) {
      if (&b == &a || !(b.points.front() == a.points.back())) continue;
      if (b.value.find('R') != std::string::npos || b.value.find('O') != std::string::npos) continue;
      a.value += " R" + std::to_string(id);
      b.value += " R" + std::to_string(id);
      ++id;
      break;
    }
  }
  return roads;
}

}  // namespace pathwerk_test
