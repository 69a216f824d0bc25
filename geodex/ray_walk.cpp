// The ray walk: from a centre towards the first point of a nearby qualifying
// feature, the segments that the ray crosses first. Cells of the key grid are
// visited nearest first along the ray (in the frame where the ray points into
// the first octant), and the bounds of the search shrink with every hit.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "feature_walk.h"
#include "handle.h"
#include "held_record.h"
#include "index_pages.h"
#include "map_source.h"
#include "quadix.h"
#include "query.h"

namespace geodex {

namespace {

constexpr int32_t kCellPool = 63;
constexpr uint16_t kHitFlags = 0x0400;

int crossSign64(int64_t ux, int64_t uy, int64_t vx, int64_t vy) {
  const __int128 c = static_cast<__int128>(ux) * vy - static_cast<__int128>(uy) * vx;
  return c > 0 ? 1 : c < 0 ? -1 : 0;
}

// Coordinates relative to the centre, mirrored and swapped so that the ray
// lies in the first octant.
struct Frame {
  BinPoint centre;
  bool mirrorX, mirrorY, swap;
  bool oddParity() const { return (mirrorX + mirrorY + swap) % 2 == 1; }
  void map(int64_t x, int64_t y, int64_t* fx, int64_t* fy) const {
    int64_t u = x - centre.x, v = y - centre.y;
    if (mirrorX) u = -u;
    if (mirrorY) v = -v;
    if (swap) std::swap(u, v);
    *fx = u;
    *fy = v;
  }
};

struct Cell {
  QuadKey key;
  int32_t level;
  int64_t x0, y0, x1, y1;
  int32_t order;  // lower x in the frame, negatives as 0
};

struct Walk {
  Geodexer* handle;
  int32_t firstSource, lastSource;
  GeodexQualFn qualify;
  uintptr_t context;
  RouteRecord* hits;
  int32_t maxHits;
  Frame frame{};
  int64_t rayX = 0, rayY = 0;  // the ray in the frame
  int64_t bx = 0, by = 0;
  __int128 bestPosition = 0;  // 2^-32 units along x of the frame
  int32_t bestAngle = FC_FULL_TURN;
  int32_t hitCount = 0;
  bool full = false;
  int32_t error = 0;
};

bool sourceHolds(Walk& w, int32_t s, QuadKey key) {
  uint32_t record = 0;
  return findRecordNumber(w.handle, w.handle->sources[s], key, &record);
}

bool anyHolds(Walk& w, QuadKey key) {
  for (int32_t s = w.firstSource; s <= w.lastSource; ++s)
    if (sourceHolds(w, s, key)) return true;
  return false;
}

// The nearest held key of the same level beyond key (direction +1 above,
// -1 below) over the walk's sources, or QUADIX_NO_KEY.
QuadKey nearestAtLevel(Walk& w, QuadKey key, int32_t level, int direction) {
  KeyRange levelRange{};
  if (QuadixF6(QUADIX_WORLD_KEY, level, &levelRange) != 1) return QUADIX_NO_KEY;
  QuadKey best = QUADIX_NO_KEY;
  for (int32_t s = w.firstSource; s <= w.lastSource; ++s) {
    TgxSource* source = w.handle->sources[s];
    if (direction > 0) {
      if (key >= levelRange.hi) continue;
      const uint32_t k = nearestHeldKey(w.handle, source, key + 1, 1);
      if (k != kNoKey && k <= levelRange.hi && (best == QUADIX_NO_KEY || k < best)) best = k;
    } else {
      if (key <= levelRange.lo) continue;
      const uint32_t k = nearestHeldKey(w.handle, source, key - 1, -1);
      if (k != kNoKey && k >= levelRange.lo && (best == QUADIX_NO_KEY || k > best)) best = k;
    }
  }
  return best;
}

// Whether some source holds a key under the cell at the levels from
// fromLevel up to the cell's own.
bool holdsUnder(Walk& w, QuadKey cell, int32_t cellLevel, int32_t fromLevel) {
  for (int32_t level = fromLevel; level <= cellLevel; ++level) {
    KeyRange r{};
    if (QuadixF6(cell, level, &r) != 1) continue;
    for (int32_t s = w.firstSource; s <= w.lastSource; ++s) {
      const uint32_t k = nearestHeldKey(w.handle, w.handle->sources[s], r.lo, 1);
      if (k != kNoKey && k <= r.hi) return true;
    }
  }
  return false;
}

// Distance in key order between two keys of one level (0 for the same key).
int64_t keyDistance(QuadKey from, QuadKey to) {
  if (from == to) return 0;
  KeyRange a{}, b{};
  QuadixF6(from, 0, &a);
  QuadixF6(to, 0, &b);
  return to > from ? int64_t{b.lo} - a.hi : int64_t{a.lo} - b.hi;
}

// Points of a feature in entry order with their entry numbers.
void featurePoints(HeldRecord* held, uint16_t f, std::vector<std::pair<BinPoint, uint16_t>>* out) {
  out->clear();
  const int32_t count = fTgxRecFeatureNPointsUnf(held, f);
  for (int32_t p = 0; p < count; ++p) {
    const int32_t e = fTgxRecFeaturePoint(held, f, static_cast<uint32_t>(p));
    if (e < 0 || !fTgxRecFeaturePointIsPoint(static_cast<uint32_t>(e))) continue;
    BinPoint pt{};
    fTgxRecPoint(held, e, &pt);
    out->push_back({pt, static_cast<uint16_t>(p)});
  }
}

// All triples of the held record's current feature one behind the other, cut
// as the attribute exports cut them, as the qualification function takes
// them.
int32_t featureTexts(const HeldRecord* held, std::string* codes, std::string* names, std::string* values) {
  int32_t count = 0;
  forEachFeatureText(held, 0, 0, [&](const TextTriple& t) {
    codes->append(t.code, strnlen(t.code, kCodeChars)).push_back(0);
    names->append(t.name, strnlen(t.name, kNameChars)).push_back(0);
    values->append(t.value, strnlen(t.value, kValueChars)).push_back(0);
    ++count;
    return true;
  });
  return count;
}

// The points of feature f, when it has any and qualifies: 1, 0 when it has
// none or is rejected, -1 when the qualification function aborts the walk
// (w.error set).
int32_t qualifiedPoints(Walk& w, HeldRecord* held, uint16_t f, std::vector<std::pair<BinPoint, uint16_t>>* points) {
  featurePoints(held, f, points);
  if (points->empty()) return 0;
  if (!w.qualify) return 1;
  std::string codes, names, values;
  const int32_t count = featureTexts(held, &codes, &names, &values);
  const int32_t r = w.qualify(count, codes.c_str(), names.c_str(), values.c_str(), w.context);
  if (r < 0) w.error = -1;
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Calls visit(record, feature, held record) for every feature of every part
// of key in every source holding it. visit returns false to stop; the result
// is false after a stop or a failure (w.error set).
template <typename Visit>
bool forEachFeature(Walk& w, QuadKey key, Visit visit) {
  for (int32_t s = w.firstSource; s <= w.lastSource; ++s) {
    if (!sourceHolds(w, s, key)) continue;
    for (uint16_t part = 0;; ++part) {
      const RecordRef ref{key, static_cast<uint16_t>(s), part};
      const RecordHold hold(w.handle, ref);
      if (hold.result() == 0 && part == 0) break;  // an empty record
      if (!hold.held()) {
        w.error = GEODEX_ERR_INCONSISTENT;
        return false;
      }
      bool go = true;
      const int32_t features = fTgxRecNFeatures(hold.get());
      for (int32_t f = 0; f < features && go; ++f) go = visit(ref, static_cast<uint16_t>(f), hold.get());
      if (!go) return false;
      if (!hold.morePartsFollow()) break;
    }
  }
  return true;
}

// Finds the target: the first point of the first qualifying feature under
// the nearest held key. False when none is left (or on an error).
bool findTarget(Walk& w, const BinPoint& centre, int32_t startLevel, BinPoint* target) {
  struct Candidate {
    int32_t level;
    int direction;
    QuadKey key;
    QuadKey centreKey;
    int64_t distance;
  };
  std::vector<Candidate> candidates;
  for (int32_t level = startLevel; level <= QUADIX_WORLD_LEVEL; ++level) {
    const QuadKey c = QuadixF4(&centre, level);
    if (c == QUADIX_NO_KEY) continue;
    if (anyHolds(w, c)) {
      candidates.push_back({level, 1, c, c, 0});
      candidates.push_back({level, -1, c, c, 0});
      continue;
    }
    for (int direction : {-1, 1}) {
      const QuadKey k = nearestAtLevel(w, c, level, direction);
      if (k != QUADIX_NO_KEY) candidates.push_back({level, direction, k, c, keyDistance(c, k)});
    }
  }
  std::set<QuadKey> tried;
  std::vector<std::pair<BinPoint, uint16_t>> points;
  while (!candidates.empty()) {
    size_t best = 0;
    for (size_t i = 1; i < candidates.size(); ++i)
      if (candidates[i].distance < candidates[best].distance) best = i;
    Candidate& c = candidates[best];
    if (tried.insert(c.key).second) {
      bool found = false;
      const bool finished = forEachFeature(w, c.key, [&](const RecordRef&, uint16_t f, HeldRecord* held) {
        const int32_t q = qualifiedPoints(w, held, f, &points);
        if (q < 0) return false;
        if (q == 0) return true;
        *target = points.front().first;
        found = true;
        return false;
      });
      if (found) return true;
      if (!finished && w.error) return false;
    }
    const QuadKey next = nearestAtLevel(w, c.key, c.level, c.direction);
    if (next == QUADIX_NO_KEY) {
      candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(best));
    } else {
      c.key = next;
      c.distance = keyDistance(c.centreKey, next);
    }
  }
  return false;
}

int32_t pseudoAngle(int64_t sx, int64_t sy, const Walk& w, int mode) {
  int64_t d = int64_t{FcAtan2(static_cast<int32_t>(sy), static_cast<int32_t>(sx))} -
              FcAtan2(static_cast<int32_t>(w.rayY), static_cast<int32_t>(w.rayX));
  while (d >= FC_HALF_TURN) d -= FC_FULL_TURN;
  while (d < -FC_HALF_TURN) d += FC_FULL_TURN;
  int64_t v;
  switch (mode) {
    case 0: v = d >= 0 ? 2 * (FC_HALF_TURN - d) : 2 * d + FC_FULL_TURN + 1; break;
    case 1:
      if (d >= 0 && d < FC_QUARTER_TURN)
        v = 2 * d + 1;
      else if (d >= FC_QUARTER_TURN)
        v = 2 * (FC_HALF_TURN - d);
      else if (d >= -FC_QUARTER_TURN)
        v = -2 * d;
      else
        v = 2 * d + FC_FULL_TURN + 1;
      break;
    default: v = d < 0 ? -2 * d : 2 * d + 1; break;
  }
  return static_cast<int32_t>(v);
}

// True when the hit is taken (written, or counted once the array is full).
bool takeHit(Walk& w, const RouteRecord& hit, __int128 position, int32_t angle, bool useAngle) {
  if (position > w.bestPosition) return false;
  bool restart = position < w.bestPosition;
  if (!restart && useAngle) {
    if (angle > w.bestAngle) return false;
    restart = angle < w.bestAngle;
  }
  if (restart) {
    w.hitCount = 0;
    w.full = false;
  }
  if (w.hitCount >= w.maxHits) {
    w.full = true;
  } else {
    w.hits[w.hitCount++] = hit;
  }
  w.bestPosition = position;
  if (useAngle) w.bestAngle = angle;
  return true;
}

int regionBits(const Walk& w, int64_t x, int64_t y) {
  return (x < 0 ? 4 : 0) | (x > w.bx ? 1 : 0) | (y < 0 ? 8 : 0) | (y > w.by ? 2 : 0);
}

int sideBits(const Walk& w, int64_t x, int64_t y) {
  const int s = crossSign64(w.rayX, w.rayY, x, y);
  return s > 0 ? 0x20 : s == 0 ? 0x40 : 0x80;
}

void segmentsOf(Walk& w, const RecordRef& ref, uint16_t f, const std::vector<std::pair<BinPoint, uint16_t>>& points) {
  int64_t px = 0, py = 0;
  int bitsP = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    int64_t qx, qy;
    w.frame.map(points[i].first.x, points[i].first.y, &qx, &qy);
    const int bitsQ = regionBits(w, qx, qy) | sideBits(w, qx, qy);
    if (i > 0 && !(bitsP & bitsQ)) {
      const uint16_t entryP = points[i - 1].second, entryQ = points[i].second;
      const int64_t sx = qx - px, sy = qy - py;
      const int c = crossSign64(px, py, sx, sy);
      if (c == 0) {
        takeHit(w, RouteRecord{ref, f, entryP, entryQ, kHitFlags}, 0, 0, false);
      } else if (crossSign64(sx, sy, w.rayX - px, w.rayY - py) != c) {
        const bool firstFirst = (c < 0) != w.frame.oddParity();
        const RouteRecord hit{ref, f, firstFirst ? entryP : entryQ, firstFirst ? entryQ : entryP, kHitFlags};
        const bool pOnRay = bitsP & 0x40, qOnRay = bitsQ & 0x40;
        if (!pOnRay && !qOnRay) {
          FcUx num, den;
          FcAbsCrossProduct(&num, BinPoint{static_cast<int32_t>(px), static_cast<int32_t>(py)},
                            BinPoint{static_cast<int32_t>(sx), static_cast<int32_t>(sy)});
          FcAbsCrossProduct(&den, BinPoint{static_cast<int32_t>(w.rayX), static_cast<int32_t>(w.rayY)},
                            BinPoint{static_cast<int32_t>(sx), static_cast<int32_t>(sy)});
          const uint32_t t = FcUlRatioUxUx(num.lo, num.hi, den.lo, den.hi);
          const __int128 position = static_cast<__int128>(t) * w.rayX;
          if (takeHit(w, hit, position, pseudoAngle(sx, sy, w, 1), true)) {
            w.bx = static_cast<int64_t>((position + 0xffffffff) >> 32);
            w.by = static_cast<int64_t>((static_cast<__int128>(t) * w.rayY + 0xffffffff) >> 32);
          }
        } else {
          const int64_t ex = qOnRay ? qx : px, ey = qOnRay ? qy : py;
          const __int128 position = static_cast<__int128>(ex) << 32;
          if (takeHit(w, hit, position, pseudoAngle(sx, sy, w, qOnRay ? 2 : 0), true)) {
            w.bx = ex;
            w.by = ey;
          }
        }
      }
    }
    px = qx;
    py = qy;
    bitsP = bitsQ;
  }
}

bool readCell(Walk& w, QuadKey key) {
  std::vector<std::pair<BinPoint, uint16_t>> points;
  forEachFeature(w, key, [&](const RecordRef& ref, uint16_t f, HeldRecord* held) {
    const int32_t q = qualifiedPoints(w, held, f, &points);
    if (q < 0) return false;
    if (q > 0) segmentsOf(w, ref, f, points);
    return true;
  });
  return w.error == 0;
}

bool frameRect(const Walk& w, QuadKey key, Cell* out) {
  BinRect r{};
  if (QuadixF3(key, &r) != 1) return false;
  int64_t ax, ay, bx, by;
  w.frame.map(r.x0, r.y0, &ax, &ay);
  w.frame.map(r.x1, r.y1, &bx, &by);
  out->key = key;
  out->level = QuadixF1(key);
  out->x0 = std::min(ax, bx);
  out->x1 = std::max(ax, bx);
  out->y0 = std::min(ay, by);
  out->y1 = std::max(ay, by);
  out->order = static_cast<int32_t>(std::clamp<int64_t>(out->x0, 0, INT32_MAX));
  return true;
}

int32_t descend(Walk& w, int32_t startLevel) {
  // The queue holds at most the pool's cells, ordered by their lower x.
  std::vector<Cell> queue;
  queue.reserve(kCellPool);
  Cell world{};
  if (!frameRect(w, QUADIX_WORLD_KEY, &world)) return GEODEX_ERR_INCONSISTENT;
  queue.push_back(world);
  while (!queue.empty()) {
    const Cell cell = queue.front();
    queue.erase(queue.begin());
    if (cell.level - 1 >= startLevel) {
      QuadKey first = 0, last = 0;
      if (QuadixF2(cell.key, &first, &last) < 1) return GEODEX_ERR_INCONSISTENT;
      for (QuadKey child = first;; ++child) {
        Cell c{};
        if (!frameRect(w, child, &c)) return GEODEX_ERR_INCONSISTENT;
        if (c.x1 >= 0 && c.y1 >= 0 && c.x0 < w.bx && c.y0 < w.by && crossSign64(w.rayX, w.rayY, c.x1, c.y0) <= 0 &&
            crossSign64(w.rayX, w.rayY, c.x0, c.y1) >= 0 && holdsUnder(w, child, c.level, startLevel)) {
          if (queue.size() >= static_cast<size_t>(kCellPool)) return GEODEX_ERR_INCONSISTENT;
          auto at = std::find_if(queue.begin(), queue.end(), [&](const Cell& q) { return q.order >= c.order; });
          queue.insert(at, c);
        }
        if (child == last) break;
      }
    }
    if (!readCell(w, cell.key)) return w.error;
  }
  return 0;
}

}  // namespace

int32_t rayWalk(Geodexer* handle, int32_t source, const BinPoint& centre, int32_t startLevel, GeodexQualFn qualify,
                uintptr_t context, RouteRecord* hits, int32_t maxHits) {
  if (source < -1 || source >= handle->sourceCount || centre.x < -FC_HALF_TURN || centre.x > FC_HALF_TURN ||
      centre.y < -FC_QUARTER_TURN || centre.y > FC_QUARTER_TURN || startLevel < 0 || startLevel > QUADIX_WORLD_LEVEL ||
      !hits || maxHits < 1)
    return GEODEX_ERR_ARGUMENT;
  if (handle->sourceCount == 0) return 0;
  int32_t slotsBefore = 0, usesBefore = 0;
  TgxRdrLockCount(handle, &slotsBefore, &usesBefore);
  const int32_t first = source < 0 ? 0 : source, last = source < 0 ? handle->sourceCount - 1 : source;
  Walk w{handle, first, last, qualify, context, hits, maxHits};
  int32_t result = 0;
  BinPoint target{};
  if (findTarget(w, centre, startLevel, &target)) {
    const int64_t dx = int64_t{target.x} - centre.x, dy = int64_t{target.y} - centre.y;
    w.frame = Frame{centre, dx < 0, dy < 0, std::llabs(dx) < std::llabs(dy)};
    w.rayX = std::max(std::llabs(dx), std::llabs(dy));
    w.rayY = std::min(std::llabs(dx), std::llabs(dy));
    w.bx = w.rayX;
    w.by = w.rayY;
    w.bestPosition = static_cast<__int128>(w.rayX) << 32;
    result = descend(w, startLevel);
    if (result == 0) result = w.full ? maxHits + 1 : w.hitCount;
  } else {
    result = w.error;
  }
  int32_t slotsAfter = 0, usesAfter = 0;
  TgxRdrLockCount(handle, &slotsAfter, &usesAfter);
  if (slotsAfter != slotsBefore || usesAfter != usesBefore) return GEODEX_ERR_INCONSISTENT;
  return result;
}

}  // namespace geodex
