// A reader on a generated road map (support/road_network.h) with its
// interpretation installed, and a route handle on it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expand_node.h"
#include "pathwerk.h"
#include "quadix.h"
#include "road_network.h"
#include "tgx_writer.h"

namespace pathwerk_test {

class Network {
 public:
  explicit Network(const std::vector<Road>& roads) {
    std::string error;
    EXPECT_TRUE(tgxwrite::buildTgx(MapOf(roads), &bytes_, &error)) << error;
    reader_ = GeodexerCreate(nullptr, nullptr);
    EXPECT_EQ(GeodexerOpenIndirect(reader_, &bytes_, tgxwrite::readFromBytes, 4 << 20), 1);
    EXPECT_EQ(PathwerkAttrInterp(reader_, FeatureInterpretation, SegmentInterpretation, 0, kMinCost), 1);
    EXPECT_EQ(PathwerkCreate(&ctx_, reader_), 1);
  }
  ~Network() {
    PathwerkDestroy(ctx_);
    GeodexerDestroy(reader_);
  }
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;

  RouteContext* ctx() const { return ctx_; }
  Geodexer* reader() const { return reader_; }

  // The record and feature of the road whose first and last points are a
  // and b in either order; fails the test when there is none.
  bool FindRoad(tgxwrite::Point a, tgxwrite::Point b, int32_t keyLevel, RecordRef* ref, uint32_t* feature,
                bool* alongFromA, int32_t* lastPosition) const {
    BinPoint corner{std::min(a.x, b.x), std::min(a.y, b.y)};
    *ref = RecordRef{QuadixF4(&corner, keyLevel), 0, 0};
    HeldRecord* held = nullptr;
    if (TgxRdrGetRecord(reader_, ref, &held, nullptr) != 1) return false;
    bool found = false;
    const int32_t n = fTgxRecNFeatures(held);
    for (int32_t f = 0; f < n && !found; ++f) {
      const int32_t count = fTgxRecFeatureNPointsUnf(held, f);
      BinPoint first, last;
      fTgxRecPoint(held, fTgxRecFeaturePoint(held, f, 0), &first);
      fTgxRecPoint(held, fTgxRecFeaturePoint(held, f, count - 1), &last);
      const bool forward = first.x == a.x && first.y == a.y && last.x == b.x && last.y == b.y;
      const bool backward = first.x == b.x && first.y == b.y && last.x == a.x && last.y == a.y;
      if (forward || backward) {
        *feature = static_cast<uint32_t>(f);
        *alongFromA = forward;
        *lastPosition = count - 1;
        found = true;
      }
    }
    TgxRdrReleaseRecord(held);
    return found;
  }

  // The whole road from a to b as a record travelled from a.
  RouteRecord Record(tgxwrite::Point a, tgxwrite::Point b, uint16_t flags = ROUTE_SHARE_WHOLE) const {
    RecordRef ref;
    uint32_t feature = 0;
    bool along = false;
    int32_t last = 0;
    EXPECT_TRUE(FindRoad(a, b, 1, &ref, &feature, &along, &last));
    return RouteRecord{ref, static_cast<uint16_t>(feature), static_cast<uint16_t>(along ? 0 : last),
                       static_cast<uint16_t>(along ? last : 0), flags};
  }

  // The link of the road from a to b travelled from a, arriving at b.
  pathwerk::Successor Link(tgxwrite::Point a, tgxwrite::Point b, int32_t keyLevel = 1) const {
    pathwerk::Successor s;
    uint32_t feature = 0;
    bool along = false;
    int32_t last = 0;
    EXPECT_TRUE(FindRoad(a, b, keyLevel, &s.ref, &feature, &along, &last));
    const uint32_t arrival = along ? static_cast<uint32_t>(last) : 0;
    s.linkWord = feature | (arrival << pathwerk::kLinkPositionShift) | (along ? pathwerk::kLinkAlong : 0);
    s.departure = along ? 0 : static_cast<uint32_t>(last);
    s.end = BinPoint{b.x, b.y};
    return s;
  }

 private:
  std::vector<uint8_t> bytes_;
  Geodexer* reader_ = nullptr;
  RouteContext* ctx_ = nullptr;
};

}  // namespace pathwerk_test
