// Connection mode of the corridor search: the links at the junctions of the
// roads near the line, one group per junction.
#include <vector>

#include "corridor_search.h"
#include "held_record_guard.h"
#include "internal_error.h"

namespace pathwerk {

namespace {

inline constexpr int32_t kConnectionMode = 1;
inline constexpr int32_t kNoRadius = -1;
inline constexpr uint16_t kSegmentAtFirst = ROUTE_FLAG_SEGMENT;
inline constexpr uint16_t kSegmentAtLast = ROUTE_FLAG_SEGMENT | 1024;

// The texts of the link's feature and first stretch, for the filters.
int32_t linkTexts(Geodexer* reader, const RouteRecord& link, AttributeList* out) {
  HeldRecordGuard held(reader, link.ref);
  if (!held) return held.result() < 0 ? held.result() : PATHWERK_ERR_DIRECTION;
  if (fTgxRecFeatureNextPointSegDesc(held.get(), link.feature & ROUTE_FEATURE_MASK, link.firstPoint, 1, nullptr, out) <
      0)
    return internalError();
  return 0;
}

// The hit of one link at the junction, when it passes the filters: 1 with
// *hit, 0 passed over, or a negative code.
int32_t linkHit(CorridorSearch* s, const LinkConnection& link, int32_t end, AttributeList* texts, BinFeatureHit* hit) {
  *hit = BinFeatureHit{};
  hit->record = link.link;
  hit->record.flags = end == 1 ? kSegmentAtFirst : kSegmentAtLast;
  hit->flags = end == 0 ? PATHWERK_HIT_ARRIVES : 0;
  BinAngle heading = link.heading;
  if (hit->record.firstPoint > hit->record.lastPoint) {
    if (int32_t r = TgxFeatureReverse(s->reader, hit->record, &hit->record); r < 0) return r;
    heading += FC_HALF_TURN;
    hit->flags ^= PATHWERK_HIT_ARRIVES;
  }
  if (s->headingMode()) {
    const HeadingVerdict v = headingFilter(*s->cx, heading);
    if (!v.along && !v.against) return 0;
    hit->headingAgainst = v.against;
    hit->headingAlong = v.along;
  }
  if (int32_t r = linkTexts(s->reader, hit->record, texts); r < 0) return r;
  if (int32_t r = openBytes(s->reader, texts, &hit->openAgainst, &hit->openAlong); r < 0) return r;
  if (!hit->openAgainst && !hit->openAlong) return PATHWERK_ERR_ATTRIBUTES;
  const int32_t match = codeFilter(*s->cx, *texts);
  return match < 0 ? match : match > 0 ? 1 : 0;
}

// Adds the links of one junction. A junction reached before (some link
// already a hit) keeps its group and gains the links not yet listed.
int32_t addJunction(CorridorSearch* s, const std::vector<BinFeatureHit>& links) {
  int32_t group = -1;
  for (const BinFeatureHit& h : links)
    if (const BinFeatureHit* same = s->hits->find(s->hits->identityOf(h))) {
      group = static_cast<int32_t>(same->flags >> PATHWERK_HIT_GROUP_SHIFT);
      break;
    }
  const bool reachedBefore = group >= 0;
  if (!reachedBefore) group = s->groups;
  bool added = false;
  for (BinFeatureHit h : links) {
    if (s->hits->find(s->hits->identityOf(h))) continue;
    h.flags = (h.flags & PATHWERK_HIT_ARRIVES) | static_cast<uint32_t>(group) << PATHWERK_HIT_GROUP_SHIFT;
    if (int32_t r = s->hits->insert(h); r < 0) return r;
    added = true;
  }
  if (added && !reachedBefore) ++s->groups;
  return 0;
}

}  // namespace

int32_t placeJunctions(CorridorSearch* s, const FeatureData& f) {
  const int32_t n = static_cast<int32_t>(f.points.size());
  if (n < 2) return PATHWERK_ERR_ATTRIBUTES;
  std::vector<BinFeatureHit> links;
  for (int32_t i = 0; i < n; ++i) {
    BinPoint near{};
    int32_t distance = 0;
    if (!nearLine(*s, f.points[i], s->cx->maxWidth, &near, &distance)) continue;
    const int32_t a = i == 0 ? 0 : i - 1, b = i == 0 ? 1 : i;
    RouteRecord record = f.whole;
    record.flags = ROUTE_FLAG_WHOLE;
    int32_t end;
    if (f.openAlong) {
      record.firstPoint = f.positions[a], record.lastPoint = f.positions[b];
      end = i == 0 ? 0 : 1;
    } else {
      record.firstPoint = f.positions[b], record.lastPoint = f.positions[a];
      end = i == 0 ? 1 : 0;
    }
    LinkConnection ends[kMaxJunctionLinks];
    const int32_t count =
        PathwerkFeatConnectRadius(s->route, &record, end, ends, kMaxJunctionLinks, kConnectionMode, kNoRadius);
    if (count < 0) return count;
    if (count < kMinJunctionLinks) continue;
    links.clear();
    for (int32_t k = 0; k < count && k < kMaxJunctionLinks; ++k) {
      BinFeatureHit hit;
      const int32_t taken = linkHit(s, ends[k], end, s->linkTexts, &hit);
      if (taken < 0) return taken;
      if (taken == 0) continue;
      hit.distance = distance;
      hit.place = f.points[i];
      links.push_back(hit);
    }
    if (int32_t r = addJunction(s, links); r < 0) return r;
  }
  return 0;
}

}  // namespace pathwerk
