// Finding in a second reader the feature that carries the same segment as a
// route record does in a first one: same end points and the same texts.
#include <algorithm>
#include <cstring>
#include <vector>

#include "feature_walk.h"
#include "guard.h"
#include "handle.h"
#include "map_source.h"
#include "quadix.h"

namespace geodex {

namespace {

constexpr int32_t kMatchFeatureTexts = '1';
constexpr int32_t kMatchSegmentTexts = '2';
constexpr int kMaxKeysAtPoint = 4;

struct SegmentSought {
  BinPoint from;
  BinPoint to;
  AttributeList texts;
};

bool sameTexts(const AttributeList& a, const AttributeList& b) {
  if (a.count != b.count) return false;
  for (int32_t i = 0; i < a.count; ++i) {
    const AttributeItem &x = a.items[i], &y = b.items[i];
    if (std::strcmp(x.code, y.code) != 0 || std::strcmp(x.name, y.name) != 0 || std::strcmp(x.value, y.value) != 0)
      return false;
  }
  return true;
}

// The texts compared for a segment p..q of the record's current feature.
bool readTexts(HeldRecord* record, uint32_t feature, int32_t p, int32_t q, int32_t kind, AttributeList* out) {
  if (kind == kMatchFeatureTexts) return fTgxRecFeatureDesc(record, feature, 1, out) == 0;
  int32_t found = -1;
  return fTgxRecFeatureNextPointSegDesc(record, feature, p, q > p ? 1 : -1, &found, out) >= 0 && found == q;
}

// The first segment of rec in reader a: its end points and texts.
bool readSought(Geodexer* a, const RouteRecord& rec, int32_t kind, SegmentSought* out) {
  RecordHold hold(a, rec.ref);
  HeldRecord* record = hold.get();
  if (!hold.held() || !selectFeature(record, rec.feature) || !isPointAt(record, rec.firstPoint)) return false;
  const int32_t step = rec.firstPoint <= rec.lastPoint ? 1 : -1;
  const int32_t next = nextPointPosition(record, rec.feature, rec.firstPoint, step);
  if (next < 0) return false;
  out->from = pointAt(record, rec.firstPoint);
  out->to = pointAt(record, next);
  return readTexts(record, rec.feature, rec.firstPoint, next, kind, &out->texts);
}

// Searches one held part of b for the segment: true with out.
bool matchInPart(HeldRecord* record, const SegmentSought& sought, int32_t kind, uint16_t flags,
                 std::vector<int32_t>& features, RouteRecord* out) {
  const int32_t from = fTgxRecFindPoint(record, &sought.from);
  const int32_t to = fTgxRecFindPoint(record, &sought.to);
  if (from < 0 || to < 0) return false;
  const int32_t count = fTgxRecFeaturesContainingPoint(record, static_cast<uint32_t>(from), nullptr, 0);
  features.resize(static_cast<size_t>(count));
  fTgxRecFeaturesContainingPoint(record, static_cast<uint32_t>(from), features.data(), count);
  AttributeList texts;
  for (size_t i = 0; i < features.size(); ++i) {
    const uint32_t feature = static_cast<uint32_t>(features[i]);
    if (i > 0 && features[i] == features[i - 1]) continue;  // one entry per place of the point
    int32_t p = fTgxRecFindPointInFeatureNext(record, feature, static_cast<uint32_t>(from), -1, 1);
    for (; p >= 0; p = fTgxRecFindPointInFeatureNext(record, feature, static_cast<uint32_t>(from), p, 1)) {
      for (const int32_t step : {1, -1}) {
        const int32_t q = nextPointPosition(record, feature, p, step);
        if (q < 0 || fTgxRecFeaturePoint(record, feature, static_cast<uint32_t>(q)) != to) continue;
        if (!readTexts(record, feature, p, q, kind, &texts) || !sameTexts(texts, sought.texts)) continue;
        *out = RouteRecord{record->ref, static_cast<uint16_t>(feature), static_cast<uint16_t>(p),
                           static_cast<uint16_t>(q), flags};
        return true;
      }
    }
  }
  return false;
}

// Looks through the cells around the segment's first point at every key
// level of every source of b whose rectangle holds that point.
int32_t findMatch(Geodexer* b, const SegmentSought& sought, int32_t kind, RouteRecord* out) {
  std::vector<int32_t> features;
  for (int32_t s = 0; s < b->sourceCount; ++s) {
    const TgxSource* source = b->sources[s];
    const BinRect& r = source->header.rect;
    if (sought.from.x < std::min(r.x0, r.x1) || sought.from.x > std::max(r.x0, r.x1) ||
        sought.from.y < std::min(r.y0, r.y1) || sought.from.y > std::max(r.y0, r.y1))
      continue;
    const uint32_t levels = source->header.allLevelMasks();
    for (int32_t level = 0; level < QUADIX_LEVEL_COUNT; ++level) {
      if (!(levels & (1u << level))) continue;
      QuadKey keys[kMaxKeysAtPoint];
      const int32_t n = QuadixF20(&sought.from, level, keys);
      for (int32_t k = 0; k < n; ++k) {
        for (uint16_t part = 0;; ++part) {
          RecordHold hold(b, RecordRef{keys[k], static_cast<uint16_t>(s), part});
          if (!hold.held()) break;
          if (matchInPart(hold.get(), sought, kind, kOneSegmentFlags, features, out)) return 1;
          if (!hold.morePartsFollow()) break;
        }
      }
    }
  }
  return 0;
}

}  // namespace

}  // namespace geodex

using namespace geodex;

extern "C" {

int32_t TgxRdrFeatureMatch(Geodexer* a, Geodexer* b, RouteRecord rec, int32_t attrKind, RouteRecord* out) {
  return guarded(a, [&]() -> int32_t {
    if (!handleIsValid(a) || !handleIsValid(b)) return GEODEX_ERR_ARGUMENT;
    a->lastError = 0;
    if (!out || (attrKind != kMatchFeatureTexts && attrKind != kMatchSegmentTexts)) return fail(a, GEODEX_ERR_ARGUMENT);
    if (rec.ref.key == 0) return fail(a, GEODEX_ERR_UNRESOLVED);
    SegmentSought sought;
    if (!readSought(a, rec, attrKind, &sought)) return fail(a, GEODEX_ERR_UNRESOLVED);
    return findMatch(b, sought, attrKind, out);
  });
}

}  // extern "C"
