// Generated road maps near the equator for the route engine's tests, and a
// small route-attribute interpretation that reads the roads' value texts.
//
// A road's value text holds words: "L<level>" (default 1), "A<factor A>"
// (default 1024), "K<kind>", "O+" / "O-" open only along / against the point
// order, "X" restricted, "R<id>" its stretch carries a manoeuvre ban with that
// identifier (kinds 2 and 4 in the list of travel along the point order).
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expand_node.h"
#include "pathwerk.h"
#include "quadix.h"
#include "tgx_writer.h"

namespace pathwerk_test {

inline constexpr int32_t kBlock = 1024;  // grid spacing in map units
// A 1024-unit axis-aligned stretch near the equator measures 983 (the
// distance coefficients weigh the major axis by 0.9604).
inline constexpr int32_t kBlockLength = 983;
inline constexpr int32_t kDefaultFactor = 1024;
inline constexpr int32_t kMinCost = 1024;

struct Road {
  std::vector<tgxwrite::Point> points;
  std::string value = "L1";
  int32_t keyLevel = 1;
};

inline tgxwrite::Point At(int32_t i, int32_t j) { return {i * kBlock, j * kBlock}; }

// Block-long streets of a cols x rows grid of nodes (i, j) * kBlock; each
// street runs west to east or south to north.
inline std::vector<Road> Grid(int32_t cols, int32_t rows, const std::string& value = "L1") {
  std::vector<Road> roads;
  for (int32_t j = 0; j <= rows; ++j)
    for (int32_t i = 0; i < cols; ++i) roads.push_back({{At(i, j), At(i + 1, j)}, value, 1});
  for (int32_t i = 0; i <= cols; ++i)
    for (int32_t j = 0; j < rows; ++j) roads.push_back({{At(i, j), At(i, j + 1)}, value, 1});
  return roads;
}

// Each road goes into the record of its key level holding its lower-left
// corner.
inline tgxwrite::MapSpec MapOf(const std::vector<Road>& roads) {
  std::map<uint32_t, tgxwrite::Record> records;
  for (const Road& r : roads) {
    BinPoint corner{INT32_MAX, INT32_MAX};
    for (const auto& p : r.points) {
      corner.x = std::min(corner.x, p.x);
      corner.y = std::min(corner.y, p.y);
    }
    const uint32_t key = QuadixF4(&corner, r.keyLevel);
    tgxwrite::Record& rec = records[key];
    rec.key = key;
    if (rec.parts.empty()) rec.parts.emplace_back();
    tgxwrite::Feature f;
    f.bitSet = 1;
    f.text = {"111", "street", r.value};
    for (const auto& p : r.points) f.items.push_back(tgxwrite::Item{false, p, {}});
    rec.parts[0].features.push_back(f);
  }
  tgxwrite::MapSpec mapDesc;
  for (auto& [key, rec] : records) mapDesc.records.push_back(rec);
  return mapDesc;
}

struct RoadWords {
  int32_t level = 1, factor = kDefaultFactor, kind = 0;
  char oneWay = 0;
  bool restricted = false;
  uint32_t ban = 0;
};

inline RoadWords ParseWords(const std::string& value) {
  RoadWords w;
  std::istringstream in(value);
  std::string word;
  while (in >> word) {
    const std::string rest = word.substr(1);
    switch (word[0]) {
      case 'L': w.level = std::stoi(rest); break;
      case 'A': w.factor = std::stoi(rest); break;
      case 'K': w.kind = std::stoi(rest); break;
      case 'O': w.oneWay = rest.empty() ? 0 : rest[0]; break;
      case 'X': w.restricted = true; break;
      case 'R': w.ban = static_cast<uint32_t>(std::stoul(rest)); break;
    }
  }
  return w;
}

inline RoadWords WordsOf(const AttributeList* in) {
  for (int32_t i = 0; i < in->count; ++i)
    if (std::strcmp(in->items[i].code, "111") == 0) return ParseWords(in->items[i].value);
  RoadWords closed;
  closed.level = -1;
  return closed;
}

inline void FeatureInterpretation(const AttributeList* in, uintptr_t, void* out, uintptr_t) {
  auto* info = static_cast<FeatureTravelInfo*>(out);
  const RoadWords w = WordsOf(in);
  auto fill = [&](TravelHalf& h, bool open) {
    h.level = static_cast<int8_t>(open ? w.level : -1);
    h.kind = static_cast<uint8_t>(w.kind);
    h.costA = h.costB = w.factor;
    if (w.restricted) h.flags |= PATHWERK_TRAVEL_RESTRICTED;
  };
  fill(info->along, w.level >= 0 && w.oneWay != '-');
  fill(info->against, w.level >= 0 && w.oneWay != '+');
}

inline void SegmentInterpretation(const AttributeList* in, uintptr_t, void* out, uintptr_t) {
  auto* r = static_cast<SegmentRestrictions*>(out);
  const RoadWords w = WordsOf(in);
  if (w.ban == 0 || !(r->flags & 0x08)) return;
  for (uint8_t kind : {2, 4}) {
    RestrictionEntry& e = r->along[r->alongCount++];
    e = RestrictionEntry{};
    e.kind = kind;
    e.identifier = w.ban;
  }
}

// A reader on a generated map with the interpretation installed, and a route
// handle on it.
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
