// The corridor feature search in map units: widening passes over the key
// cover of the line, the record scan and the output of the hits.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "corridor_search.h"
#include "export_guard.h"
#include "held_record_guard.h"
#include "internal_error.h"
#include "quadix.h"

namespace pathwerk {

namespace {

inline constexpr int32_t kInitialRanges = 1000;
inline constexpr int32_t kFinestSearchedLevel = 1;
inline constexpr uint32_t kAllLevels = (1u << QUADIX_LEVEL_COUNT) - 1;

// The corridor of one width: the classification of a record rectangle and
// the widened box that features must overlap.
struct Corridor {
  int32_t width = 0;
  // When false, no box limits the corridor, and gatherPart keeps features wherever their own box
  // lies.
  bool boxValid = false;
  BinRect box{};
};

Corridor corridorAt(const CorridorSearch& s, int32_t width) {
  Corridor c{width, false, {}};
  c.boxValid = widenedBox(s.lineBox, width, &c.box);
  return c;
}

int32_t classify(const CorridorSearch& s, const Corridor& c, const BinRect& rect) {
  // A missing box goes in as null, since the zeroed rectangle would stand for a real place.
  // gatherPart reads 0 as outside and a negative answer as an error.
  return FcPolylineDistOverlapRect(s.cx->line, s.cx->pointCount, &s.lineBox, c.width, c.boxValid ? &c.box : nullptr,
                                   &rect);
}

// Scratch lists of a search (each 25 KB), made once.
struct Scratch {
  AttributeList feature;
  AttributeList stretch;
};

// The points of feature f with their entry positions: 0 or a negative code.
int32_t featurePoints(HeldRecord* record, uint32_t f, FeatureData* out) {
  // Each found position is fed back in to reach the next point. An answer of -1 is the normal end
  // of the walk, while other negative codes are errors.
  int32_t position = -1;
  for (;;) {
    int32_t found = 0;
    const int32_t point = fTgxRecFeatureNextPointSegDesc(record, f, position, 1, &found, nullptr);
    if (point == -1) break;
    if (point < 0) return point;
    BinPoint at{};
    if (fTgxRecPoint(record, point, &at) != 1) return internalError();
    out->points.push_back(at);
    out->positions.push_back(static_cast<uint16_t>(found));
    position = found;
  }
  return out->points.empty() ? internalError() : 0;
}

// The code-filter match of every stretch of the feature.
int32_t stretchMatches(const CorridorSearch& s, HeldRecord* record, uint32_t f, Scratch* scratch, FeatureData* out) {
  // The caller comes here with two points or more, so the unsigned subtraction cannot wrap. Entry
  // i belongs to the segment from point i to point i + 1.
  const size_t segments = out->points.size() - 1;
  out->stretchMatch.resize(segments);
  for (size_t i = 0; i < segments; ++i) {
    fTgxRecFeatureNextPointSegDesc(record, f, out->positions[i], 1, nullptr, &scratch->stretch);
    const int32_t match = codeFilter(*s.cx, scratch->stretch);
    if (match < 0) return match;
    out->stretchMatch[i] = static_cast<int8_t>(match);
  }
  return 0;
}

// The features of one record part that the corridor keeps and that no
// narrower pass (earlier, when given) placed: 0 with *more, or a negative
// code.
int32_t gatherPart(CorridorSearch& s, const RecordRef& ref, const Corridor& now, const Corridor* earlier,
                   Scratch* scratch, std::vector<FeatureData>* out, bool* more) {
  // Both outputs are reset because the caller reuses them from part to part: old features would be
  // placed twice, and an old *more would keep its loop running past an absent part.
  out->clear();
  *more = false;
  HeldRecordGuard held(s.reader, ref);
  if (!held) return held.result() < 0 ? held.result() : 0;
  ++s.figures.partsFetched;
  *more = held.morePartsFollow();
  HeldRecord* record = held.get();
  std::vector<BinPoint> all(static_cast<size_t>(std::max(fTgxRecNPoints(record), 0)));
  fTgxRecPointList(record, all.data(), static_cast<uint32_t>(all.size()));
  // *more is already set, so an empty part, or one outside the corridor, does not stop the key's
  // later parts from being read.
  if (all.empty()) return 0;
  const BinRect rect = boxOf(all.data(), all.size());
  const int32_t cls = classify(s, now, rect);
  if (cls <= 0) return cls;
  ++s.figures.partsScanned;
  // True when the narrower pass also got past the record test and so went through these features.
  // Otherwise they are all new, and the earlier box must not drop them.
  const bool seenBefore = earlier && classify(s, *earlier, rect) > 0;
  const bool judged = judgesStretches(*s.cx);
  const int32_t features = fTgxRecNFeatures(record);
  for (int32_t f = 0; f < features; ++f) {
    const uint32_t fi = static_cast<uint32_t>(f);
    if (fTgxRecFeatureDesc(record, fi, 1, &scratch->feature) != 0) return internalError();
    FeatureData data;
    data.whole = scratch->feature.head;
    data.match = codeFilter(*s.cx, scratch->feature);
    if (data.match < 0) return data.match;
    // An unmatched feature stays in only when stretches are judged, since one of them may match by
    // itself.
    if (data.match == 0 && !judged) continue;
    if (s.directionMode()) {
      if (int32_t r = openBytes(s.reader, &scratch->feature, &data.openAgainst, &data.openAlong); r < 0) return r;
      if (!data.openAgainst && !data.openAlong) continue;
    }
    if (int32_t r = featurePoints(record, fi, &data); r < 0) return r;
    if (data.points.size() == 1 && data.match == 0) continue;
    const BinRect box = boxOf(data.points.data(), data.points.size());
    if (now.boxValid && !boxesOverlap(box, now.box)) continue;
    // The narrower pass handed on what overlapped its box, or everything when it had none, so such
    // a feature would be placed twice. After widths 671 and 2684, a feature touching the first box
    // is skipped and one touching just the second is kept.
    if (seenBefore && (!earlier->boxValid || boxesOverlap(box, earlier->box))) continue;
    if (judged && data.points.size() > 1)
      if (int32_t r = stretchMatches(s, record, fi, scratch, &data); r < 0) return r;
    out->push_back(std::move(data));
  }
  return 0;
}

// Where each (source, key) was scanned last, and at which width: a wider
// pass scans it again for what the narrower one left out.
using ScannedWidths = std::unordered_map<uint64_t, int32_t>;

int32_t scanKey(CorridorSearch* s, const RecordRef& base, const Corridor& now, ScannedWidths* scanned,
                Scratch* scratch) {
  // The key sits above the 16 source bits, so two pairs cannot share an id.
  const uint64_t id = uint64_t{base.key} << 16 | base.source;
  const auto it = scanned->find(id);
  // Equal widths return too, which covers a key met twice in one pass.
  if (it != scanned->end() && it->second >= now.width) return 0;
  std::optional<Corridor> earlier;
  // The old width is read before the entry is overwritten below. Otherwise the pass would be
  // compared with itself and would drop the very features it has to place.
  if (it != scanned->end()) earlier = corridorAt(*s, it->second);
  (*scanned)[id] = now.width;
  std::vector<FeatureData> features;
  bool more = true;
  for (uint16_t part = 0; more; ++part) {
    const RecordRef ref{base.key, base.source, part};
    if (int32_t r = gatherPart(*s, ref, now, earlier ? &*earlier : nullptr, scratch, &features, &more); r < 0) return r;
    for (const FeatureData& f : features)
      if (int32_t r = s->connectionMode() ? placeJunctions(s, f) : placeFeature(s, f); r < 0) return r;
  }
  return 0;
}

// The key cover of the corridor of width: the range count, or a negative
// code.
int32_t coverRanges(const CorridorSearch& s, int32_t width, uint32_t levels, std::vector<KeyRange>* ranges) {
  for (;;) {
    int32_t runs = 0;
    const int32_t n = QuadixF27(s.cx->line, s.cx->pointCount, width, levels, ranges->data(),
                                static_cast<int32_t>(ranges->size()), &runs);
    // A count above the buffer size means the ranges did not fit, so the call is repeated with
    // room to spare: 1400 ranges against 1000 entries enlarge the buffer to 2100, which later
    // passes keep.
    if (n < 0 || n <= static_cast<int32_t>(ranges->size())) return n;
    ranges->resize(static_cast<size_t>(n) + n / 2);
  }
}

int32_t runPass(CorridorSearch* s, const Corridor& now, uint32_t levels, std::vector<KeyRange>* ranges,
                ScannedWidths* scanned, Scratch* scratch) {
  const int32_t rangeCount = coverRanges(*s, now.width, levels, ranges);
  if (rangeCount < 0) return rangeCount;
  const int32_t sources = fTgxRdrNSources(s->reader);
  for (int32_t src = 0; src < sources; ++src) {
    const int32_t mask = fTgxRdrSourceLevelMask(s->reader, src);
    if (mask < 0) return internalError();
    if ((static_cast<uint32_t>(mask) & levels) == 0) continue;
    for (int32_t r = 0; r < rangeCount; ++r) {
      const KeyRange range = (*ranges)[r];
      // The counter is wider than a key, so the loop still ends when hi is the largest 32-bit
      // value.
      for (uint64_t key = range.lo; key <= range.hi; ++key) {
        const int32_t level = QuadixF1(static_cast<QuadKey>(key));
        if (level < 0) return level;
        // The cover is made once for the searched levels of all sources, so it can name keys at
        // levels this source lacks.
        if (!(static_cast<uint32_t>(mask) >> level & 1)) continue;
        const RecordRef base{static_cast<uint32_t>(key), static_cast<uint16_t>(src), 0};
        if (int32_t e = scanKey(s, base, now, scanned, scratch); e < 0) return e;
      }
    }
  }
  return 0;
}

uint32_t levelMaskFrom(int32_t lowPriority) {
  const int32_t finest = std::max(kFinestSearchedLevel, lowPriority);
  // A lowPriority of 3 clears bits 0 to 2. From QUADIX_LEVEL_COUNT on, the mask is 0 without a
  // shift that far, and runPass then skips the sources.
  return finest >= QUADIX_LEVEL_COUNT ? 0 : kAllLevels & ~((1u << finest) - 1);
}

int32_t runPasses(CorridorSearch* s) {
  const uint32_t levels = levelMaskFrom(s->cx->lowPriority);
  std::vector<KeyRange> ranges(kInitialRanges);
  ScannedWidths scanned;
  auto scratch = std::make_unique<Scratch>();
  int64_t width = kFirstPassWidth;
  for (;;) {
    // A maxWidth of 5000 gives passes at 671, 2684 and 5000; one of 500 gives a single pass at
    // 500.
    const bool last = s->cx->maxWidth <= width;
    if (last) width = s->cx->maxWidth;
    const Corridor now = corridorAt(*s, static_cast<int32_t>(width));
    ++s->figures.passes;
    if (int32_t r = runPass(s, now, levels, &ranges, &scanned, scratch.get()); r < 0) return r;
    const int32_t found = s->connectionMode() ? s->groups : s->hits->size();
    // The count is tested after a whole pass, since keys are not scanned in order of distance and
    // a nearer hit may still turn up. More hits than wanted can therefore be present.
    if (found >= s->cx->wanted || last) return 0;
    width = std::min<int64_t>(width * kWidthGrowth, s->cx->maxWidth);
  }
}

// Writes hit into out: the flags as the modes allow, the caller's other
// bits kept outside connection mode.
template <typename Out>
void copyHitFields(const CorridorSearch& s, const BinFeatureHit& hit, Out* out) {
  out->distance = hit.distance;
  out->place = hit.place;
  // Outside its mode, a pair of fields keeps the caller's values.
  if (s.directionMode()) out->openAgainst = hit.openAgainst, out->openAlong = hit.openAlong;
  if (s.headingMode()) out->headingAgainst = hit.headingAgainst, out->headingAlong = hit.headingAlong;
  out->flags = s.connectionMode() ? hit.flags : (out->flags & ~PATHWERK_HIT_BEST) | (hit.flags & PATHWERK_HIT_BEST);
}

int32_t writeHits(CorridorSearch* s, int32_t max, BinFeatureHitList* lists, BinFeatureHit* hits) {
  const int32_t n = std::min(max, s->hits->size());
  uint32_t previousGroup = 0;
  uint32_t renumbered = 0;
  for (int32_t k = 0; k < n; ++k) {
    BinFeatureHit hit;
    if (int32_t r = s->hits->takeNearest(&hit); r < 0) return r;
    if (s->connectionMode()) {
      const uint32_t group = hit.flags >> PATHWERK_HIT_GROUP_SHIFT;
      // Groups are renumbered from 0 as they come out: 5, 5, 2 become 0, 0, 1. This relies on the
      // hits of one group following each other, as a group met again later would get another
      // number.
      if (k > 0 && group != previousGroup) ++renumbered;
      previousGroup = group;
      hit.flags = (hit.flags & PATHWERK_HIT_ARRIVES) | renumbered << PATHWERK_HIT_GROUP_SHIFT;
    }
    if (hits) {
      hits[k].record = hit.record;
      copyHitFields(*s, hit, &hits[k]);
    } else {
      if (int32_t r = hitTexts(s->reader, hit.record, &lists[k].list); r < 0) return r;
      copyHitFields(*s, hit, &lists[k]);
    }
  }
  return 0;
}

}  // namespace

// The texts of a hit: the feature's, and a segment's own after them.
int32_t hitTexts(Geodexer* reader, const RouteRecord& record, AttributeList* out) {
  HeldRecordGuard held(reader, record.ref);
  if (!held) return internalError();
  const uint32_t feature = record.feature & ROUTE_FEATURE_MASK;
  if (RouteRecordIsSegment(&record)) {
    // Even the -1 that ends a walk is an error here, since a segment has a point after its first.
    if (fTgxRecFeatureNextPointSegDesc(held.get(), feature, record.firstPoint, 1, nullptr, out) < 0)
      return internalError();
  } else if (fTgxRecFeatureDesc(held.get(), feature, 1, out) != 0) {
    return internalError();
  }
  // This has to follow the calls above, which fill the list, so that the head names the hit
  // itself, including its segment.
  out->head = record;
  return 0;
}

namespace {

// Whether the reader has the route-attribute callback: the raw calls
// answer -31 without one. The probe hands the callback an empty list.
bool readerHasCallback(Geodexer* reader, bool segment) {
  // Results other than PATHWERK_ERR_ATTRIBUTES, errors included, count as having the callback.
  auto list = std::make_unique<AttributeList>();
  if (segment) {
    auto restrictions = std::make_unique<SegmentRestrictions>();
    return TgxRouteSegAttrRaw(reader, list.get(), 0, restrictions.get()) != PATHWERK_ERR_ATTRIBUTES;
  }
  FeatureTravelInfo travel{};
  return TgxRouteFeatAttrRaw(reader, list.get(), 0, &travel) != PATHWERK_ERR_ATTRIBUTES;
}

struct RouteHandleDeleter {
  void operator()(RouteContext* ctx) const { PathwerkDestroy(ctx); }
};

}  // namespace

int32_t binFeatureSearch(Geodexer* reader, RouteContext* route, const BinFeatureSearchContext& cx, int32_t max,
                         BinFeatureHitList* lists, BinFeatureHit* hits, int32_t* count) {
  const uint32_t mode = cx.modeFlags;
  if (cx.pointCount < 0 || (!cx.line && cx.pointCount > 0)) return PATHWERK_ERR_ARGUMENT;
  if ((mode & PATHWERK_SEARCH_CONNECTIONS) && !(mode & PATHWERK_SEARCH_DIRECTIONS)) return PATHWERK_ERR_ARGUMENT;
  // Connection mode requires directions, so both callbacks are probed for it. Probing up front
  // reports a missing one even when the scan would meet no feature.
  if ((mode & PATHWERK_SEARCH_CONNECTIONS) && !readerHasCallback(reader, true)) return PATHWERK_ERR_ATTRIBUTES;
  if ((mode & PATHWERK_SEARCH_DIRECTIONS) && !readerHasCallback(reader, false)) return PATHWERK_ERR_ATTRIBUTES;
  if (!codeFilterValid(cx)) return PATHWERK_ERR_ARGUMENT;

  CorridorSearch s;
  s.reader = reader;
  s.cx = &cx;
  s.lineBox = boxOf(cx.line, static_cast<size_t>(cx.pointCount));
  std::unique_ptr<RouteContext, RouteHandleDeleter> created;
  std::unique_ptr<AttributeList> linkTexts;
  if (s.connectionMode()) {
    linkTexts = std::make_unique<AttributeList>();
    s.linkTexts = linkTexts.get();
    // Connection mode needs a route handle. A caller with just a reader gets a temporary one,
    // which created destroys on return.
    if (!route) {
      RouteContext* made = nullptr;
      if (int32_t r = PathwerkCreate(&made, reader); r < 0) return r;
      created.reset(made);
      route = made;
    }
    s.route = route;
  }
  HitTree tree(s.connectionMode());
  s.hits = &tree;
  if (cx.pointCount > 0) {
    const int32_t passed = runPasses(&s);
    // The figures are stored before the result is tested, so a failed search leaves them on the
    // caller's handle too.
    if (route) route->lastCorridor = s.figures;
    if (passed < 0) return passed;
  }
  *count = tree.size();
  // The count is taken before this call, since writeHits removes hits from the tree. It is the
  // number found and may exceed max.
  return writeHits(&s, max, lists, hits);
}

}  // namespace pathwerk

using namespace pathwerk;

namespace {

inline constexpr int32_t kDefaultHighPriority = 15;

bool listsAndHitsAgree(int32_t max, const void* lists, const void* hits) {
  // With max 0 the caller asks for the count and may pass one array or none; otherwise exactly one
  // must be given, and it selects the output form.
  return max == 0 ? !(lists && hits) : (lists != nullptr) != (hits != nullptr);
}

}  // namespace

extern "C" int32_t TgxBinFeatureSearchInit(void*, BinFeatureSearchContext* context) {
  if (!context) return PATHWERK_ERR_ARGUMENT;
  *context = BinFeatureSearchContext{};
  // The defaults ask for one hit around one point, in a single pass because maxWidth equals the
  // first width. The search refuses a null line with this pointCount.
  context->pointCount = 1;
  context->maxWidth = kFirstPassWidth;
  context->wanted = 1;
  context->highPriority = kDefaultHighPriority;
  context->magic = PATHWERK_SEARCH_MAGIC;
  return 0;
}

extern "C" int32_t TgxBinFeatureSearch(void* handle, BinFeatureSearchContext* context, int32_t max,
                                       BinFeatureHitList* lists, BinFeatureHit* hits, int32_t* count) {
  return guardExport([&]() -> int32_t {
    if (!context || context->magic != PATHWERK_SEARCH_MAGIC || max < 0 || !listsAndHitsAgree(max, lists, hits) ||
        !count || !handle)
      return PATHWERK_ERR_ARGUMENT;
    // Either kind of handle starts with its magic word, which is copied out first because the type
    // to cast to depends on it.
    uint32_t magic;
    std::memcpy(&magic, handle, sizeof magic);
    if (magic == GEODEX_MAGIC)
      return binFeatureSearch(static_cast<Geodexer*>(handle), nullptr, *context, max, lists, hits, count);
    auto* route = static_cast<RouteContext*>(handle);
    if (magic != PATHWERK_MAGIC || !route->reader) return PATHWERK_ERR_ARGUMENT;
    return binFeatureSearch(route->reader, route, *context, max, lists, hits, count);
  });
}
