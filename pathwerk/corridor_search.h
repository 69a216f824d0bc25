// The corridor feature search: the state of one search, the code and heading
// filters, the hit tree and the placing of features.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "pathwerk.h"
#include "route_context.h"

namespace pathwerk {

inline constexpr int32_t kFirstPassWidth = 671;
inline constexpr int32_t kWidthGrowth = 4;
inline constexpr int32_t kCodeClassB = 3;
inline constexpr int32_t kClassListLength = 8;
inline constexpr int32_t kMaxJunctionLinks = 32;
inline constexpr int32_t kMinJunctionLinks = 3;
inline constexpr int32_t kCallbackOutOfRange = -32;

inline bool boxesOverlap(const BinRect& a, const BinRect& b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// The box of n points (an empty box, lo above hi, for none).
inline BinRect boxOf(const BinPoint* p, size_t n) {
  BinRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (size_t i = 0; i < n; ++i) {
    box.x0 = p[i].x < box.x0 ? p[i].x : box.x0, box.y0 = p[i].y < box.y0 ? p[i].y : box.y0;
    box.x1 = p[i].x > box.x1 ? p[i].x : box.x1, box.y1 = p[i].y > box.y1 ? p[i].y : box.y1;
  }
  return box;
}

// A hit in the tree: the tree's node header, then the hit.
struct HitNode {
  FcBtiNode node;
  BinFeatureHit hit;
};

// What makes two hits the same: feature, record, first point and, in
// connection mode, whether the link arrives.
struct HitIdentity {
  uint32_t key;
  uint32_t sourcePart;
  uint32_t featureFirst;
  uint32_t arrives;
  bool operator==(const HitIdentity&) const = default;
};

struct HitIdentityHash {
  size_t operator()(const HitIdentity& id) const {
    uint64_t h = id.key * 0x9e3779b97f4a7c15ull;
    h ^= (uint64_t{id.sourcePart} << 32 | id.featureFirst) * 0xc2b2ae3d27d4eb4full;
    return static_cast<size_t>(h ^ (h >> 29) ^ id.arrives);
  }
};

// The hits found so far, nearest first, in pools of 100 nodes. Equal hits
// are found through their identity, since two hits of one identity may lie
// at different distances and a descent by distance would miss the first.
class HitTree {
 public:
  explicit HitTree(bool connectionMode);
  HitTree(const HitTree&) = delete;
  HitTree& operator=(const HitTree&) = delete;

  HitIdentity identityOf(const BinFeatureHit& hit) const;
  // The hit of that identity, or null.
  BinFeatureHit* find(const HitIdentity& id) const;
  // Inserts a hit whose identity is not yet in the tree: 0, or -128.
  int32_t insert(const BinFeatureHit& hit);
  int32_t size() const { return tree_.count; }
  // Removes the nearest hit into *out: 0, or -128.
  int32_t takeNearest(BinFeatureHit* out);

 private:
  static constexpr int32_t kPoolItems = 100;
  static int32_t compare(const void* a, const void* b, uintptr_t context);

  bool connectionMode_;
  FcBti tree_{};
  std::vector<std::unique_ptr<HitNode[]>> pools_;
  int32_t usedInLastPool_ = kPoolItems;
  std::unordered_map<HitIdentity, HitNode*, HitIdentityHash> byIdentity_;
};

// The match of the code filter for an attribute list: 0 none, 1 a match, 2
// a class 'B' match; or a negative code (the callback's error, -32, -128).
int32_t codeFilter(const BinFeatureSearchContext& cx, const AttributeList& list);
// Whether the context's priorities and class lists are well formed.
bool codeFilterValid(const BinFeatureSearchContext& cx);
// Whether features and stretches that the lists do not match are judged
// stretch by stretch.
bool judgesStretches(const BinFeatureSearchContext& cx);

// The heading filter's verdicts for travel along and against the point order.
struct HeadingVerdict {
  bool along;
  bool against;
};
HeadingVerdict headingFilter(const BinFeatureSearchContext& cx, BinAngle heading);

// One feature of a scanned record, gathered while the record was held.
struct FeatureData {
  RouteRecord whole;  // the whole-feature record
  int32_t match = 0;  // the feature's code-filter match
  std::vector<BinPoint> points;
  std::vector<uint16_t> positions;   // entry positions of the points
  std::vector<int8_t> stretchMatch;  // per segment, when stretches are judged
  uint8_t openAgainst = 1, openAlong = 1;
};

// The state of one search.
struct CorridorSearch {
  Geodexer* reader = nullptr;
  RouteContext* route = nullptr;  // connection mode
  const BinFeatureSearchContext* cx = nullptr;
  BinRect lineBox{};
  int32_t groups = 0;  // junction groups so far
  HitTree* hits = nullptr;
  AttributeList* linkTexts = nullptr;  // connection mode's scratch list
  CorridorFigures figures;

  bool connectionMode() const { return (cx->modeFlags & PATHWERK_SEARCH_CONNECTIONS) != 0; }
  bool directionMode() const { return (cx->modeFlags & PATHWERK_SEARCH_DIRECTIONS) != 0; }
  bool headingMode() const { return (cx->modeFlags & PATHWERK_SEARCH_HEADING) != 0; }
};

// The widened box of a pass of width around the line's box: false near the
// poles, where the pass has none.
bool widenedBox(const BinRect& lineBox, int32_t width, BinRect* out);

// Whether point lies nearer than limit to the line, with its distance and
// the nearest place on the line.
bool nearLine(const CorridorSearch& s, const BinPoint& point, int32_t limit, BinPoint* nearest, int32_t* distance);

// Places a gathered feature (feature mode): 0 or a negative code.
int32_t placeFeature(CorridorSearch* s, const FeatureData& f);
// Lists the links at the feature's junctions near the line (connection
// mode): 0 or a negative code.
int32_t placeJunctions(CorridorSearch* s, const FeatureData& f);

// Reads the raw route attributes of a feature or stretch list the way the
// search asks for them: 0 with the two open bytes, or a negative code.
int32_t openBytes(Geodexer* reader, AttributeList* list, uint8_t* against, uint8_t* along);

// The texts of a hit's record: the feature's, then a segment's own: 0 or
// -128.
int32_t hitTexts(Geodexer* reader, const RouteRecord& record, AttributeList* out);

// The search in map units on a reader, with an optional route handle.
int32_t binFeatureSearch(Geodexer* reader, RouteContext* route, const BinFeatureSearchContext& cx, int32_t max,
                         BinFeatureHitList* lists, BinFeatureHit* hits, int32_t* count);

}  // namespace pathwerk
