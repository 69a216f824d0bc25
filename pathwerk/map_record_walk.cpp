// Walking a feature to its next node in the map record alone, with the
// record's node table only when the cache happens to hold it.
#include <algorithm>
#include <climits>
#include <memory>

#include "feature_walk.h"
#include "held_record_guard.h"
#include "internal_error.h"
#include "network_queries.h"
#include "node_table.h"
#include "quadix.h"
#include "route_attributes.h"

namespace pathwerk {

namespace {

constexpr int32_t kMaxFeaturesAtPoint = 32;
constexpr int32_t kMaxPassesOfFeature = 8;
constexpr int32_t kNodeCount = 2;  // passes that make a point a node
constexpr int32_t kTopKeyLevel = 15;

// A callee's -128 is already counted; anything else is counted here.
int32_t asInternal(int32_t code) { return code == PATHWERK_ERR_INTERNAL ? code : internalError(); }

// The record's node table when the cache holds it, pinned; an empty pin when
// it does not; false on a failed look-up.
bool cachedTable(RouteContext* ctx, const RecordRef& ref, PinnedTable* out) {
  void* payload = nullptr;
  const int32_t looked = LookupRecordCacheEntry(ctx->cache, ref, &payload, nullptr);
  if (looked < 0) return false;
  if (looked == 1) *out = PinnedTable(ctx->cache, payload);
  return true;
}

// Whether feature of a held record reaches level one way or the other by
// its route attributes: 1, 0, or -128 (no texts, or a failed read).
int32_t featureReaches(RouteContext* ctx, HeldRecord* record, uint32_t feature, int32_t level,
                       AttributeScratch* scratch) {
  if (readFeatureTravel(ctx, record, feature, scratch) < 0) return internalError();
  if (scratch->list.count == 0) return 0;
  return featureLevel(scratch->travel) >= level ? 1 : 0;
}

class Walker {
 public:
  Walker(RouteContext* ctx, HeldRecord* record, const RecordRef& ref, int32_t level)
      : ctx_(ctx), record_(record), ref_(ref), level_(level), scratch_(std::make_unique<AttributeScratch>()) {}

  // Looks the table up and checks the feature and the sources: 1 or -128.
  int32_t prepare(uint32_t feature) {
    if (!cachedTable(ctx_, ref_, &table_)) return internalError();
    if (table_) {
      const NodeTableView t = table_.view();
      if (feature >= t.header().featureCount) return internalError();
      const FeatureEntry& fe = t.feature(feature);
      if (std::max(directionLevel(fe.alongWord), directionLevel(fe.againstWord)) < level_) return internalError();
      if (t.header().state == kTableLinked) highestNeighbour_ = t.header().level - 1;
    } else {
      const int32_t reaches = featureReaches(ctx_, record_, feature, level_, scratch_.get());
      if (reaches < 1) return reaches < 0 ? reaches : internalError();
    }
    BinRect rect;
    if (QuadixF3(ref_.key, &rect) < 1) return internalError();
    SourcesOverlapping(ctx_, rect);
    if (std::none_of(ctx_->sourceOverlaps, ctx_->sourceOverlaps + ctx_->sourceCount, [](uint8_t f) { return f; }))
      return internalError();
    return 1;
  }

  // Whether the stretch from lowerPosition (at lowerPoint) to the next
  // point entry carries manoeuvre items: 1, 0 or a negative code. Node
  // expansion ends a link after such a stretch, and so does this walk.
  int32_t restrictedStretch(uint32_t feature, int32_t lowerPosition, uint32_t lowerPoint) {
    if (table_) {
      if (lowerPoint >= table_.view().header().pointCount) return internalError();
      const uint32_t slot = featureSlotAt(table_.view(), lowerPoint, feature, static_cast<uint32_t>(lowerPosition));
      return (slot & kSlotRestricted) != 0 ? 1 : 0;
    }
    const int32_t read = readStretchRestrictions(ctx_, record_, feature, lowerPosition, 1, scratch_.get());
    if (read < 0) return read;
    return scratch_->restrictions.againstCount + scratch_->restrictions.alongCount > 0 ? 1 : 0;
  }

  // Whether point (at feature position) stops the walk: 1, 0 or -128.
  int32_t stopsAt(uint32_t point, const BinRect* box) {
    BinPoint at;
    if (table_) {
      const NodeTableView t = table_.view();
      if (point >= t.header().pointCount) return internalError();
      const uint32_t slots = t.slotCount(point);
      if (slots == 0) return internalError();
      if (slots >= 2 && t.secondLevel(point) >= level_) return 1;
      at = t.position(point);
      if (box && !insideBox(*box, at)) return 1;
    } else {
      if (fTgxRecPoint(record_, static_cast<int32_t>(point), &at) < 1) return internalError();
      if (box && !insideBox(*box, at)) return 1;
      const int32_t count = CountFeaturesAtPoint(ctx_, record_, point, level_, kNodeCount);
      if (count < 1) return count < 0 ? count : internalError();
      if (count >= kNodeCount) return 1;
    }
    return neighbourHasNode(at);
  }

 private:
  // Whether a record of another key or part around at holds a node of the
  // level there: 1, 0 or -128. A record of key level k holds roads of level
  // k and up, so every finer key may hold a road of the level. The levels
  // already linked into a cached table are not asked again.
  int32_t neighbourHasNode(const BinPoint& at) {
    for (int32_t k = kFinestKeyLevel; k <= std::min(highestNeighbour_, kTopKeyLevel); ++k) {
      if (!(ctx_->levelMaskUnion & (1u << k))) continue;
      QuadKey keys[4];
      const int32_t n = QuadixF20(&at, k, keys);
      if (n < 1) return internalError();
      for (int32_t s = 0; s < ctx_->sourceCount; ++s) {
        if (!ctx_->sourceOverlaps[s]) continue;
        const int32_t mask = fTgxRdrSourceLevelMask(ctx_->reader, s);
        if (mask < 0 || !(static_cast<uint32_t>(mask) & (1u << k))) continue;
        for (int32_t i = 0; i < n; ++i) {
          const int32_t found = nodeInParts(RecordRef{keys[i], static_cast<uint16_t>(s), 0}, at, k < level_);
          if (found != 0) return found;
        }
      }
    }
    return 0;
  }

  // Every part of the record of first's key and source: 1 when one of them
  // other than the walked record holds a node of the level at at.
  // ownFeatures: ask the record's own features, not its node table.
  int32_t nodeInParts(RecordRef ref, const BinPoint& at, bool ownFeatures) {
    for (;; ++ref.part) {
      HeldRecordGuard held(ctx_->reader, ref);
      if (held.result() < 0) return internalError();
      if (!held) return 0;
      if (compareRecordRefs(ref, ref_) != 0) {
        const int32_t found = nodeInRecord(ref, held.get(), at, ownFeatures);
        if (found != 0) return found;
      }
      if (!held.morePartsFollow()) return 0;
    }
  }

  // A record of a key below the level may hold roads below it, and its
  // linked table counts the coarser roads through the point, the walked one
  // among them: only its own features tell whether a road of the level
  // meets the walked one there.
  int32_t nodeInRecord(const RecordRef& ref, HeldRecord* record, const BinPoint& at, bool ownFeatures) {
    PinnedTable table;
    if (!ownFeatures && !cachedTable(ctx_, ref, &table)) return internalError();
    if (table) {
      const int32_t point = NodeTableFindPoint(table.view(), at.x, at.y);
      return point >= 0 && table.view().highLevel(static_cast<uint32_t>(point)) >= level_ ? 1 : 0;
    }
    const int32_t point = fTgxRecFindPoint(record, &at);
    if (point < 0) return 0;
    int32_t features[kMaxFeaturesAtPoint];
    const int32_t n =
        std::min(fTgxRecFeaturesContainingPoint(record, static_cast<uint32_t>(point), features, kMaxFeaturesAtPoint),
                 kMaxFeaturesAtPoint);
    if (n < 0) return internalError();
    for (int32_t i = 0; i < n; ++i) {
      const int32_t reaches = featureReaches(ctx_, record, static_cast<uint32_t>(features[i]), level_, scratch_.get());
      if (reaches != 0) return reaches;
    }
    return 0;
  }

  RouteContext* ctx_;
  HeldRecord* record_;
  RecordRef ref_;
  int32_t level_;
  int32_t highestNeighbour_ = kTopLinkLevel;
  PinnedTable table_;
  std::unique_ptr<AttributeScratch> scratch_;
};

}  // namespace

BinRect radiusBox(const BinPoint& node, int32_t radius) {
  const int64_t cosine = FcSin(node.y + FC_QUARTER_TURN);
  const auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  BinRect box{INT32_MIN, clamp(int64_t{node.y} - radius), INT32_MAX, clamp(int64_t{node.y} + radius)};
  if (cosine <= 0) return box;
  const int64_t half = int64_t{radius} * FC_RATIO_ONE / cosine;
  if (half > INT32_MAX) return box;
  box.x0 = clamp(node.x - half);
  box.x1 = clamp(node.x + half);
  return box;
}

int32_t CountFeaturesAtPoint(RouteContext* ctx, HeldRecord* record, uint32_t point, int32_t level, int32_t limit) {
  int32_t features[kMaxFeaturesAtPoint];
  const int32_t listed = fTgxRecFeaturesContainingPoint(record, point, features, kMaxFeaturesAtPoint);
  if (listed < 0) return internalError();
  auto scratch = std::make_unique<AttributeScratch>();
  int32_t sum = 0;
  for (int32_t i = 0; i < std::min(listed, kMaxFeaturesAtPoint); ++i) {
    // A feature through the point twice is listed twice; its passes are
    // counted once, all of them.
    if (i > 0 && features[i] == features[i - 1]) continue;
    const uint32_t feature = static_cast<uint32_t>(features[i]);
    const int32_t reaches = featureReaches(ctx, record, feature, level, scratch.get());
    if (reaches < 0) return reaches;
    if (reaches == 0) continue;
    int32_t positions[kMaxPassesOfFeature];
    const int32_t passes = fTgxRecFindPointInFeature(record, feature, point, positions, kMaxPassesOfFeature);
    if (passes < 1) return internalError();
    sum += passes;
    if (sum >= limit) return limit;
  }
  return sum;
}

int32_t MapRecordWalk(RouteContext* ctx, HeldRecord* record, const RecordRef& ref, uint32_t feature, int32_t start,
                      int32_t step, int32_t level, const BinRect* box) {
  if ((step != 1 && step != -1) || level < 0) return internalError();
  Walker walker(ctx, record, ref, level);
  const int32_t prepared = walker.prepare(feature);
  if (prepared < 1) return asInternal(prepared);
  int32_t previousPosition = start;
  int32_t previousPoint = fTgxRecFeaturePoint(record, feature, static_cast<uint32_t>(start));
  if (previousPoint < 0 || !fTgxRecFeaturePointIsPoint(static_cast<uint32_t>(previousPoint))) return internalError();
  int32_t position = -1;
  int32_t point = fTgxRecFeatureNextPointSegDesc(record, feature, start, step, &position, nullptr);
  if (point < 0) return -1;
  for (;;) {
    int32_t nextPosition = -1;
    const int32_t next = fTgxRecFeatureNextPointSegDesc(record, feature, position, step, &nextPosition, nullptr);
    // The end of the feature always stops the walk.
    if (next < 0) return position;
    const bool up = step > 0;
    int32_t stops = walker.restrictedStretch(feature, up ? previousPosition : position,
                                             static_cast<uint32_t>(up ? previousPoint : point));
    if (stops == 0) stops = walker.stopsAt(static_cast<uint32_t>(point), box);
    if (stops < 0) return asInternal(stops);
    if (stops == 1) return position;
    previousPosition = position;
    previousPoint = point;
    position = nextPosition;
    point = next;
  }
}

}  // namespace pathwerk
