/*
 * Keeps the hits of a corridor search in order of distance and decides which codes and headings
 * qualify. A stored hit is reachable through a tree sorted nearest first and through a map keyed
 * by identity, and both point into pools that own the memory. Insertion and removal therefore have
 * to update tree and map together. The filters keep no state and take their limits from the search
 * context.
 */
#include <cstring>

#include "corridor_search.h"
#include "internal_error.h"

namespace pathwerk {

namespace {

inline constexpr uint32_t kLowThreeBits = 7;
inline constexpr uint32_t kSubcategoryListLength = 7;

// Compares two values: -1, 0 or 1.
template <typename T>
int32_t order(T a, T b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace

// The tree keeps this object's address as the context for compare, so a HitTree must not move
// after construction.
HitTree::HitTree(bool connectionMode) : connectionMode_(connectionMode) {
  FcBtiInit(&tree_, compare, reinterpret_cast<uintptr_t>(this), 0);
}

// Distance, place and the best flag stay out of the identity, so a stretch found a second time is
// recognised. Source 3 and part 2 pack to 0x20003.
HitIdentity HitTree::identityOf(const BinFeatureHit& hit) const {
  const RouteRecord& r = hit.record;
  return {r.ref.key, uint32_t{r.ref.source} | uint32_t{r.ref.part} << 16,
          (r.feature & ROUTE_FEATURE_MASK) | uint32_t{r.firstPoint} << 16,
          connectionMode_ ? (hit.flags & PATHWERK_HIT_ARRIVES) : 0};
}

// Equal identities compare as 0 whatever their distances; insert keeps such pairs out of the tree.
// The later comparisons cover every identity part, so distinct hits never tie.
int32_t HitTree::compare(const void* a, const void* b, uintptr_t context) {
  const auto* self = reinterpret_cast<const HitTree*>(context);
  const BinFeatureHit& x = static_cast<const HitNode*>(a)->hit;
  const BinFeatureHit& y = static_cast<const HitNode*>(b)->hit;
  const HitIdentity ix = self->identityOf(x), iy = self->identityOf(y);
  if (ix == iy) return 0;
  if (int32_t c = order(x.distance, y.distance)) return c;
  if (self->connectionMode_) {
    if (int32_t c = order(x.place.x, y.place.x)) return c;
    if (int32_t c = order(x.place.y, y.place.y)) return c;
  }
  if (int32_t c = order(x.record.feature & ROUTE_FEATURE_MASK, y.record.feature & ROUTE_FEATURE_MASK)) return c;
  if (int32_t c = order(ix.key, iy.key)) return c;
  if (int32_t c = order(x.record.ref.source, y.record.ref.source)) return c;
  if (int32_t c = order(x.record.ref.part, y.record.ref.part)) return c;
  if (int32_t c = order(x.record.firstPoint, y.record.firstPoint)) return c;
  return order(ix.arrives, iy.arrives);
}

// The hit stays in the tree, so callers may set its best flag but must not change anything compare
// reads.
BinFeatureHit* HitTree::find(const HitIdentity& id) const {
  const auto it = byIdentity_.find(id);
  return it == byIdentity_.end() ? nullptr : &it->second->hit;
}

int32_t HitTree::insert(const BinFeatureHit& hit) {
  if (usedInLastPool_ == kPoolItems) {
    // Each pool is a separate allocation, so growing pools_ leaves the node addresses held by tree
    // and map intact.
    pools_.push_back(std::make_unique<HitNode[]>(kPoolItems));
    usedInLastPool_ = 0;
  }
  HitNode* node = &pools_.back()[usedInLastPool_];
  node->hit = hit;
  const HitIdentity id = identityOf(hit);
  if (byIdentity_.contains(id)) return internalError();
  FcBtiNode* placed = nullptr;
  if (FcBtiFindForce(&tree_, node, 0, &placed, 1) != 0) return internalError();
  // Counted once the tree has accepted the node, so a refused hit leaves its slot for the next
  // insert.
  ++usedInLastPool_;
  byIdentity_.emplace(id, node);
  return 0;
}

int32_t HitTree::takeNearest(BinFeatureHit* out) {
  FcBtiNode* least = nullptr;
  // The hit can still be copied after the deletion because the pool, not the tree, owns the node.
  if (FcBtiLeast(&tree_, &least) != 1 || FcBtiMakeCurrent(&tree_, least) != 1 || FcBtiDeleteCurrent(&tree_) != 1)
    return internalError();
  *out = reinterpret_cast<HitNode*>(least)->hit;
  byIdentity_.erase(identityOf(*out));
  return 0;
}

bool codeFilterValid(const BinFeatureSearchContext& cx) {
  if (cx.lowPriority < 0 || cx.highPriority < cx.lowPriority) return false;
  for (const auto& list : cx.classLists) {
    const void* end = std::memchr(list, 0, kClassListLength);
    if (!end) return false;
    for (const char* c = list; c != end; ++c)
      if (*c < '1' || *c > '7') return false;
  }
  return true;
}

bool judgesStretches(const BinFeatureSearchContext& cx) {
  return cx.classLists[kCodeClassB][0] != 0 || (cx.callback && (cx.callbackFlags & PATHWERK_SEARCH_JUDGE_STRETCHES));
}

// The first matching item decides: 2 for class B, 1 for another class. Code "52B" has priority 5,
// subcategory 2 and class B, so it gives 2 when the class B list holds '2'. A callback is asked
// just about lists that matched, and its answer replaces the match.
int32_t codeFilter(const BinFeatureSearchContext& cx, const AttributeList& list) {
  int32_t match = 0;
  for (int32_t i = 0; i < list.count && match == 0; ++i) {
    const char* code = list.items[i].code;
    const int32_t priority = code[0] - '0';
    const int32_t cls = code[2] == 'B' ? kCodeClassB : code[2] - '0';
    if (cls < 0 || cls > kCodeClassB) return internalError();
    if (priority < cx.lowPriority || priority > cx.highPriority || code[1] == 0) continue;
    if (std::memchr(cx.classLists[cls], code[1], strnlen(cx.classLists[cls], kSubcategoryListLength)))
      match = cls == kCodeClassB ? 2 : 1;
  }
  if (match == 0 || !cx.callback) return match;
  const int32_t answer = cx.callback(&list, cx.callbackContext);
  if (answer < 0) return answer;
  if (answer > 2 || (answer == 2 && !(cx.callbackFlags & PATHWERK_SEARCH_JUDGE_STRETCHES))) return kCallbackOutOfRange;
  return answer;
}

// Tests heading and its reverse by their gap from the wanted heading, wrapping at a full turn. For
// 350 degrees, a wanted 10 and tolerance 30, d is 340, at least 360 - 30, and passes; e is 160 and
// fails.
HeadingVerdict headingFilter(const BinFeatureSearchContext& cx, BinAngle heading) {
  const uint32_t mask = FC_FULL_TURN - 1;
  const uint32_t d = (static_cast<uint32_t>(heading) - static_cast<uint32_t>(cx.heading)) & mask;
  const uint32_t e = (d + FC_HALF_TURN) & mask;
  const auto passes = [&](uint32_t gap) {
    return cx.tolerance >= FC_HALF_TURN || int64_t{gap} <= cx.tolerance ||
           int64_t{gap} >= int64_t{FC_FULL_TURN} - cx.tolerance;
  };
  return {passes(d), passes(e)};
}

// A level of 0 or more counts as open. Neither byte is written when the read fails.
int32_t openBytes(Geodexer* reader, AttributeList* list, uint8_t* against, uint8_t* along) {
  FeatureTravelInfo travel{};
  travel.engineWord &= ~1u;
  travel.against.flags = (travel.against.flags & ~kLowThreeBits) | PATHWERK_TRAVEL_WANTED;
  travel.along.flags = (travel.along.flags & ~kLowThreeBits) | PATHWERK_TRAVEL_WANTED;
  const int32_t read = TgxRouteFeatAttrRaw(reader, list, 0, &travel);
  if (read < 0) return read;
  *against = travel.against.level >= 0;
  *along = travel.along.level >= 0;
  return 0;
}

}  // namespace pathwerk
