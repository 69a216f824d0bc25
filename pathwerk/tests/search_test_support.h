// Shared helpers of the route-search tests: route records of generated
// roads, search control blocks and a reference shortest path priced from the
// roads' geometry.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <queue>
#include <tuple>
#include <vector>

#include "road_grid.h"

namespace pathwerk_test {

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

// A road of the network as the map holds it.
struct RoadRef {
  RecordRef ref{};
  uint32_t feature = 0;
  bool alongFromFirst = true;  // the map feature runs from points.front() to points.back()
};

// An origin or target: a segment of a road, counted in the travel direction
// (forward: from the road's first generated point), and the share of it that
// counts.
struct RoadEnd {
  int32_t road = 0;
  bool forward = true;
  int32_t segment = 0;
  uint32_t share = ROUTE_SHARE_WHOLE;
};

class RoadIndex {
 public:
  RoadIndex(const Network& net, const std::vector<Road>& roads) : roads_(roads) {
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
  RouteRecord Record(int32_t road, bool forward) const { return Record(RoadEnd{road, forward}, true); }
  // The record of an origin or a target (a share below the whole counts from
  // an origin's position on, up to a target's position).
  RouteRecord Record(const RoadEnd& end, bool origin) const {
    const RoadRef& r = refs_[end.road];
    const int32_t last = static_cast<int32_t>(roads_[end.road].points.size()) - 1;
    const int32_t from = end.forward ? end.segment : last - end.segment;
    const int32_t to = end.forward ? from + 1 : from - 1;
    const uint32_t flags = end.share >= ROUTE_SHARE_WHOLE ? ROUTE_SHARE_WHOLE : end.share | (origin ? 0x8000u : 0u);
    return RouteRecord{r.ref, static_cast<uint16_t>(r.feature), static_cast<uint16_t>(Position(end.road, from)),
                       static_cast<uint16_t>(Position(end.road, to)), static_cast<uint16_t>(flags)};
  }
  // The road and direction of a link, or -1.
  int32_t RoadOf(const RecordRef& ref, uint32_t feature) const {
    auto it = byFeature_.find({ref.key, feature});
    return it == byFeature_.end() ? -1 : it->second;
  }
  const RoadRef& Ref(int32_t road) const { return refs_[road]; }
  // The feature position of a road's point, and the point of a feature
  // position (the map may hold the road against its generated order).
  int32_t Position(int32_t road, int32_t point) const {
    const int32_t last = static_cast<int32_t>(roads_[road].points.size()) - 1;
    return refs_[road].alongFromFirst ? point : last - point;
  }

 private:
  const std::vector<Road>& roads_;
  std::vector<RoadRef> refs_;
  std::map<std::pair<uint32_t, uint32_t>, int32_t> byFeature_;
};

// Whether the road may be travelled forward (from its first generated point).
inline bool Open(const Road& road, bool forward) {
  const RoadWords w = ParseWords(road.value);
  if (w.level < 0) return false;
  return forward ? w.oneWay != '-' : w.oneWay != '+';
}

// Pricing, written from the design notes rather than taken from the engine:
// a stretch of a road is measured by summing the coordinate differences of
// its steps, those whose x difference is the larger into (major x, minor y),
// the others into (minor x, major y), and weighing the four sums with the
// distance coefficients at the latitude of the point where the travel
// arrives; its cost is length x factor A >> 8 (no cost shift). from and to
// are indices of the road's points, in either order.
inline int64_t StretchLength(const Road& road, int32_t from, int32_t to) {
  const int32_t step = to > from ? 1 : -1;
  uint64_t majorX = 0, minorY = 0, minorX = 0, majorY = 0;
  for (int32_t i = from; i != to; i += step) {
    const tgxwrite::Point a = road.points[i], b = road.points[i + step];
    const uint64_t dx = static_cast<uint64_t>(std::llabs(int64_t{b.x} - a.x));
    const uint64_t dy = static_cast<uint64_t>(std::llabs(int64_t{b.y} - a.y));
    (dx >= dy ? majorX : minorX) += dx;
    (dx >= dy ? minorY : majorY) += dy;
  }
  uint32_t ca, cb, cc, cd;
  FcDistCoeff(road.points[to].y, &ca, &cb, &cc, &cd);
  return static_cast<int64_t>(((majorX * ca) >> 32) + ((minorY * cb) >> 32) + ((minorX * cc) >> 32) +
                              ((majorY * cd) >> 32));
}

inline int64_t CostOf(const Road& road, int64_t length) { return (length * ParseWords(road.value).factor) >> 8; }

// The part of a length that a share in 1024ths counts (rounded down).
inline int64_t ShareOf(int64_t length, uint32_t share) {
  return share >= ROUTE_SHARE_WHOLE ? length : length * share / ROUTE_SHARE_WHOLE;
}

// The cost of travelling a whole road.
inline int64_t RoadCost(const Road& road, bool forward) {
  const int32_t last = static_cast<int32_t>(road.points.size()) - 1;
  return CostOf(road, forward ? StretchLength(road, 0, last) : StretchLength(road, last, 0));
}

// The link-end graph: vertex 2 x road + (forward ? 0 : 1). Which links follow
// which, and by which turn, is taken from node expansion; the costs are the
// roads' own (above) plus the cost model's entry for the turn.
class LinkGraph {
 public:
  LinkGraph(const Network& net, const std::vector<Road>& roads, const RoadIndex& index)
      : roads_(roads), edges_(roads.size() * 2) {
    EXPECT_EQ(PathwerkGetCostModel(net.ctx(), &model_), 1);
    for (int32_t r = 0; r < static_cast<int32_t>(roads.size()); ++r) {
      for (const bool forward : {true, false}) {
        if (!Open(roads[r], forward)) continue;
        const RouteRecord rec = index.Record(r, forward);
        const RoadRef& ref = index.Ref(r);
        const int32_t last = static_cast<int32_t>(roads[r].points.size()) - 1;
        pathwerk::Successor link;
        link.ref = rec.ref;
        link.linkWord = rec.feature |
                        (static_cast<uint32_t>(index.Position(r, forward ? last : 0)) << pathwerk::kLinkPositionShift) |
                        (forward == ref.alongFromFirst ? pathwerk::kLinkAlong : 0);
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
          const int64_t cost = Turn(pathwerk::successorSector(next[i])) + RoadCost(roads[road], nextForward);
          edges_[Vertex(r, forward)].push_back({Vertex(road, nextForward), cost});
        }
      }
    }
  }
  static int32_t Vertex(int32_t road, bool forward) { return road * 2 + (forward ? 0 : 1); }

  // The least cost from travelling the whole origin road to travelling the
  // whole target road; -1 when the target cannot be reached.
  int64_t ShortestPath(int32_t originRoad, bool originForward, int32_t targetRoad, bool targetForward) const {
    return ShortestPath(RoadEnd{originRoad, originForward}, RoadEnd{targetRoad, targetForward});
  }

  // The least cost from an origin to a target on another road; -1 when the
  // target cannot be reached. The origin's share of its segment is followed
  // by the rest of its road, straight on; the target's road is travelled from
  // its start to the end of the target's segment, less the part of that
  // segment beyond the target's share (each part priced on its own).
  int64_t ShortestPath(const RoadEnd& origin, const RoadEnd& target) const {
    const Road& from = roads_[origin.road];
    const int32_t fromLast = static_cast<int32_t>(from.points.size()) - 1;
    const int32_t o = origin.forward ? origin.segment : fromLast - origin.segment;  // the segment's first point
    const int32_t oStep = origin.forward ? 1 : -1;
    const int32_t oEnd = origin.forward ? fromLast : 0;
    int64_t originCost = CostOf(from, ShareOf(StretchLength(from, o, o + oStep), origin.share));
    if (o + oStep != oEnd) originCost += Turn(0) + CostOf(from, StretchLength(from, o + oStep, oEnd));

    const Road& to = roads_[target.road];
    const int32_t toLast = static_cast<int32_t>(to.points.size()) - 1;
    const int32_t t = target.forward ? target.segment : toLast - target.segment;
    const int32_t tStep = target.forward ? 1 : -1;
    const int32_t tStart = target.forward ? 0 : toLast;
    const int64_t segment = StretchLength(to, t, t + tStep);
    const int64_t targetPart =
        CostOf(to, StretchLength(to, tStart, t + tStep)) - CostOf(to, segment - ShareOf(segment, target.share));

    const int64_t reached =
        Dijkstra(Vertex(origin.road, origin.forward), originCost, Vertex(target.road, target.forward));
    return reached < 0 ? -1 : reached - RoadCost(to, target.forward) + targetPart;
  }
  size_t EdgeCount() const {
    size_t n = 0;
    for (const auto& e : edges_) n += e.size();
    return n;
  }

  // The least cost of reaching goal (its road travelled whole) from start,
  // entered at startCost; -1 when goal cannot be reached.
  int64_t Dijkstra(int32_t start, int64_t startCost, int32_t goal) const {
    std::vector<int64_t> dist(edges_.size(), INT64_MAX);
    using Item = std::pair<int64_t, int32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
    dist[start] = startCost;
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

 private:
  int64_t Turn(int32_t sector) const { return model_.turn[sector]; }

  const std::vector<Road>& roads_;
  CostModel model_{};
  std::vector<std::vector<std::pair<int32_t, int64_t>>> edges_;
};

}  // namespace pathwerk_test
