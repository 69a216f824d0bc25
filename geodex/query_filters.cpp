// The filters of a query: priority range, class texts, the query polygon with
// its per-source clipped rings, the resolution mask, the abort flag, and the
// route-attribute rules the route engine reads.
#include <algorithm>
#include <cstring>
#include <new>

#include "guard.h"
#include "handle.h"
#include "map_source.h"
#include "query.h"

namespace geodex {

namespace {

// Added to every edge length in setSourceRing, so two ring vertices at the same place still get
// positions 100 apart.
constexpr int32_t kRingPositionGap = 100;
constexpr int kMaxReversals = 3;

// Class index of a selector character, or -1.
int classIndexOf(uint32_t selector) {
  // A selector may be a small number or a character: 1 and '1' both give class 1. The -1 for any
  // other value is refused by setClassText.
  switch (selector) {
    case 0:
    case '0': return 0;
    case 1:
    case '1': return 1;
    case 2:
    case '2': return 2;
    case 'B':
    case 'b': return kClassB;
    case 'R':
    case 'r': return kClassR;
    case 'S':
    case 's': return 5;
    default: return -1;
  }
}

// Sign of u x v for vectors that may exceed 32 bits.
int crossSign(int64_t ux, int64_t uy, int64_t vx, int64_t vy) {
  // The difference of two 32-bit coordinates can need 33 bits, so a product of two such
  // differences may not fit in 64.
  const __int128 c = static_cast<__int128>(ux) * vy - static_cast<__int128>(uy) * vx;
  return c > 0 ? 1 : c < 0 ? -1 : 0;
}

// Once crossSign has given 0, a negative result means that v runs back along u and a positive one
// that it goes straight on.
int dotSign(int64_t ux, int64_t uy, int64_t vx, int64_t vy) {
  const __int128 c = static_cast<__int128>(ux) * vx + static_cast<__int128>(uy) * vy;
  return c > 0 ? 1 : c < 0 ? -1 : 0;
}

// True when the ring turns left (or goes straight) at every vertex, with at
// most two reversals of direction; zero-length edges are passed over.
bool isConvexCounterClockwise(const BinPoint* ring, int32_t count) {
  // A single point and a two-point line pass as rings without any check.
  if (count <= 2) return true;
  struct Edge {
    int64_t x, y;
  };
  std::vector<Edge> edges;
  edges.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const BinPoint& a = ring[i];
    const BinPoint& b = ring[(i + 1) % count];
    // Widening before the subtraction keeps the difference of far-apart coordinates from
    // overflowing.
    const Edge e{int64_t{b.x} - a.x, int64_t{b.y} - a.y};
    if (e.x != 0 || e.y != 0) edges.push_back(e);
  }
  int reversals = 0;
  for (size_t i = 0; i < edges.size(); ++i) {
    const Edge& a = edges[i];
    // The modulo pairs the last edge with the first, so the turn at the closing vertex counts too.
    // If all points coincide, there are no edges and the ring passes.
    const Edge& b = edges[(i + 1) % edges.size()];
    const int s = crossSign(a.x, a.y, b.x, b.y);
    if (s < 0) return false;
    // A flat ring runs out and back, which takes two reversals: (0,0), (10,0), (5,0) has the x
    // steps +10, -5, -5 and turns round after the first and after the last. A third reversal
    // refuses the ring.
    if (s == 0 && dotSign(a.x, a.y, b.x, b.y) < 0 && ++reversals >= kMaxReversals) return false;
  }
  return true;
}

// Needs at least one point, because ring[0] supplies the start values; setPolygonLimit refuses
// smaller counts before it calls this.
BinRect boundsOf(const BinPoint* ring, int32_t count) {
  BinRect r{ring[0].x, ring[0].y, ring[0].x, ring[0].y};
  for (int32_t i = 1; i < count; ++i) {
    r.x0 = std::min(r.x0, ring[i].x);
    r.y0 = std::min(r.y0, ring[i].y);
    r.x1 = std::max(r.x1, ring[i].x);
    r.y1 = std::max(r.y1, ring[i].y);
  }
  return r;
}

// The comparisons include equality, so rectangles that share just a border or a corner overlap.
bool overlaps(const BinRect& a, const BinRect& b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

bool inside(const BinRect& r, const BinPoint& p) { return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1; }

// True when p lies inside or on the counter-clockwise convex ring.
bool insideRing(const std::vector<BinPoint>& ring, const BinPoint& p) {
  const size_t n = ring.size();
  for (size_t i = 0; i < n; ++i) {
    // Edge i leads from the preceding vertex to vertex i, which makes edge 0 the closing edge.
    const BinPoint& a = ring[(i + n - 1) % n];
    const BinPoint& b = ring[i];
    if (crossSign(int64_t{b.x} - a.x, int64_t{b.y} - a.y, int64_t{p.x} - a.x, int64_t{p.y} - a.y) < 0) return false;
  }
  return true;
}

uint32_t edgeLength(const BinPoint& a, const BinPoint& b) { return FcLength(vectorBetween(a, b)); }

// Takes the polygon out of the query and out of the sources together, so that after a refused ring
// or a failed allocation the former ring is not left half in force.
void leaveQuery(Geodexer* handle, QueryState& q) {
  q.polygonSet = false;
  q.polygon.clear();
  q.sources.assign(static_cast<size_t>(handle->sourceCount), SourceQuery{});
  for (int32_t s = 0; s < handle->sourceCount; ++s) handle->sources[s]->polygon.clear();
}

// True with the edges when the ring has four edges, each parallel to an axis.
bool axisParallelEdges(const std::vector<BinPoint>& ring, AxisEdge* edges) {
  constexpr size_t kBoxEdges = 4;
  if (ring.size() != kBoxEdges) return false;
  for (size_t i = 0; i < kBoxEdges; ++i) {
    // Edges are numbered by the vertex they lead to, as in insideRing and in the positions of
    // setSourceRing.
    const BinPoint& a = ring[i == 0 ? kBoxEdges - 1 : i - 1];
    const BinPoint& b = ring[i];
    if ((a.x == b.x) == (a.y == b.y)) return false;  // slanted, or no edge at all
    // Keeps whether the edge is horizontal, whether it runs towards larger values, and its fixed
    // coordinate: (0,5) to (10,5) gives {true, true, 5}. After a false return the array may be
    // partly filled.
    edges[i] = a.y == b.y ? AxisEdge{true, b.x > a.x, a.y} : AxisEdge{false, b.y > a.y, a.x};
  }
  return true;
}

// Expects q.polygon and q.sources to be filled for the new ring. The ring is built in a local
// vector and moved into the query once everything derived from it is ready.
void setSourceRing(Geodexer* handle, QueryState& q, int32_t s, const BinRect& ringRect) {
  TgxSource* source = handle->sources[s];
  SourceQuery& sq = q.sources[static_cast<size_t>(s)];
  const BinRect& own = source->header.rect;
  // Cleared first, so the early return for an empty ring leaves the source out of the walk.
  sq.takesPart = false;
  sq.clips = false;
  sq.ringIsBox = false;
  std::vector<BinPoint> ring;
  if (overlaps(ringRect, own)) {
    sq.rect = ringRect;
    // rect keeps the bounds of the whole ring, while box is the part of them that lies within the
    // source's rectangle.
    sq.box = BinRect{std::max(ringRect.x0, own.x0), std::max(ringRect.y0, own.y0), std::min(ringRect.x1, own.x1),
                     std::min(ringRect.y1, own.y1)};
    // A rectangle that holds all vertices of a convex ring holds the whole ring, so no clipping is
    // needed then.
    const bool allInside =
        std::all_of(q.polygon.begin(), q.polygon.end(), [&](const BinPoint& p) { return inside(own, p); });
    if (allInside) {
      ring = q.polygon;
      if (ring.size() > static_cast<size_t>(kMaxRingVertices)) ring.resize(kMaxRingVertices);
    } else {
      clipRingToRect(own, q.polygon.data(), static_cast<int32_t>(q.polygon.size()), &ring);
    }
  }
  // Reached with an empty ring when the rectangles do not overlap, or when clipping left nothing
  // although the bounds overlap.
  if (ring.empty()) {
    sq.ring.clear();
    sq.positions.clear();
    source->polygon.clear();
    return;
  }
  const size_t n = ring.size();
  sq.positions.resize(n);
  // A position is the running length at the end of the edge leading to that vertex, closing edge
  // first. With four edges of length 10 the positions are 110, 220, 330 and 440.
  uint32_t at = edgeLength(ring[n - 1], ring[0]) + kRingPositionGap;
  sq.positions[0] = at;
  for (size_t i = 1; i < n; ++i) {
    at += edgeLength(ring[i - 1], ring[i]) + kRingPositionGap;
    sq.positions[i] = at;
  }
  // The walk tests points against the ring only where the ring cuts into the
  // source's rectangle.
  const BinPoint corners[4] = {{own.x0, own.y0}, {own.x1, own.y0}, {own.x1, own.y1}, {own.x0, own.y1}};
  // The ring is convex, so if it holds all four corners it holds the source's whole rectangle.
  sq.clips =
      !std::all_of(std::begin(corners), std::end(corners), [&](const BinPoint& c) { return insideRing(ring, c); });
  // Groups of 64 vertices, rounded up: 64 vertices give 1 and 65 give 2.
  sq.words = static_cast<int32_t>((n + 63) / 64);
  // Must come before the move below, which empties ring.
  sq.ringIsBox = axisParallelEdges(ring, sq.boxEdges);
  sq.ring = std::move(ring);
  sq.takesPart = true;
  source->polygon = sq.ring;
}

}  // namespace

// Gives null when memory runs out instead of throwing; the entry points therefore test
// handle->query before they use it.
QueryState* newQueryState() { return new (std::nothrow) QueryState(); }
void deleteQueryState(QueryState* state) { delete state; }
QueryState* queryOf(Geodexer* handle) { return handle->query; }

// Priority p is bit p - 1, so 3 to 5 gives 0x1C. Clamping to 1..32 keeps the shift within the
// word, and a range with lo above hi gives 0.
uint32_t priorityMaskOf(int32_t lo, int32_t hi) {
  uint32_t mask = 0;
  for (int32_t p = std::max(lo, 1); p <= std::min(hi, 32); ++p) mask |= 1u << (p - 1);
  return mask;
}

// Digit '1' takes the class's base word as it is and '7' shifts it by six; "13" gives the word and
// the word shifted by two. Other characters are passed over, repeated digits change nothing, and
// null gives 0.
uint32_t classMaskOf(int classIndex, const char* text) {
  uint32_t mask = 0;
  for (const char* c = text; c && *c; ++c)
    if (*c >= '1' && *c <= '7') mask |= kClassBaseWords[classIndex] << (*c - '1');
  return mask;
}

// The limits may come in either order and are cut to the handle's levels: with levels 1 to 5, (7,
// 2) becomes 2 to 5. A range wholly outside, such as (7, 9), becomes 7 to 5 and matches nothing.
// The walk's priority mask follows at the next resetQuery.
int32_t setPriorityLimit(Geodexer* handle, int32_t a, int32_t b) {
  QueryState& q = *handle->query;
  if (a < 0 || b < 0) return fail(handle, GEODEX_ERR_ARGUMENT);
  q.lo = std::max(std::min(a, b), handle->lowLevel);
  q.hi = std::min(std::max(a, b), handle->highLevel);
  q.prioritySet = true;
  for (int32_t s = 0; s < handle->sourceCount; ++s) TgxSrcF5(handle->sources[s], q.lo, q.hi);
  return handle->sourceCount;
}

int32_t setClassText(Geodexer* handle, int classIndex, const char* text) {
  if (classIndex < 0 || classIndex >= kClassCount) return fail(handle, GEODEX_ERR_ARGUMENT);
  ClassFilter& c = handle->query->classes[classIndex];
  std::memset(c.text, 0, sizeof c.text);
  if (text) copyCut(c.text, text, kClassTextChars);
  // Built from the stored text, not from the argument, so text and mask agree even when the
  // argument was cut. A null text leaves the mask 0 and so switches the class off.
  c.mask = classMaskOf(classIndex, c.text);
  return 0;
}

int32_t setPolygonLimit(Geodexer* handle, const BinPoint* ring, int32_t count) {
  QueryState& q = *handle->query;
  // A refused call also removes the polygon set before it.
  if (!ring || count < 1) {
    leaveQuery(handle, q);
    return fail(handle, GEODEX_ERR_ARGUMENT);
  }
  std::vector<BinPoint> accepted;
  try {
    if (isConvexCounterClockwise(ring, count)) {
      accepted.assign(ring, ring + count);
    } else {
      // A clockwise ring becomes counter-clockwise when reversed. If the reversed ring fails as
      // well, it is convex in neither direction and is refused.
      accepted.assign(std::make_reverse_iterator(ring + count), std::make_reverse_iterator(ring));
      if (!isConvexCounterClockwise(accepted.data(), count)) {
        leaveQuery(handle, q);
        return fail(handle, GEODEX_ERR_ARGUMENT);
      }
    }
    q.polygon = std::move(accepted);
    q.polygonRect = boundsOf(q.polygon.data(), count);
    q.polygonSet = true;
    // setSourceRing indexes this list, so it must have one entry for each source before the loop.
    q.sources.assign(static_cast<size_t>(handle->sourceCount), SourceQuery{});
    for (int32_t s = 0; s < handle->sourceCount; ++s) setSourceRing(handle, q, s, q.polygonRect);
  } catch (const std::bad_alloc&) {
    // An allocation may fail after some sources already have their new ring, so all of them are
    // reset.
    leaveQuery(handle, q);
    return fail(handle, GEODEX_ERR_MEMORY);
  }
  handle->lastError = 0;
  return handle->sourceCount;
}

int32_t setResolution(Geodexer* handle, int32_t value) {
  if (value < 1) return fail(handle, GEODEX_ERR_ARGUMENT);
  // Grows to the smallest run of low one bits that covers the value: 5 gives 7, and 8 gives 15.
  uint32_t ones = 0;
  while ((ones & static_cast<uint32_t>(value)) != static_cast<uint32_t>(value)) ones = (ones << 1) | 1u;
  handle->query->resolution = value;
  // An accepted value is at most 31 bits long, so the complement keeps its top bit and is nonzero.
  // decodeFeature takes a zero mask to mean that points are not thinned.
  handle->query->resolutionMask = ~ones;
  handle->lastError = 0;
  return 0;
}

void clearResolution(Geodexer* handle) {
  handle->query->resolution = 0;
  handle->query->resolutionMask = 0;
}

// The range test comes first because the list may be shorter than the number asked for; such a
// source does not take part.
bool sourceTakesPart(Geodexer* handle, int32_t source) {
  const QueryState& q = *handle->query;
  return source >= 0 && static_cast<size_t>(source) < q.sources.size() &&
         q.sources[static_cast<size_t>(source)].takesPart;
}

// The block holds the polygon's bounds, the priority range and the class filters. The rings, the
// resolution and the priority mask are not in it.
FilterBlock saveFilters(Geodexer* handle) {
  const QueryState& q = *handle->query;
  FilterBlock b;
  b.polygonRect = q.polygonRect;
  b.lo = q.lo;
  b.hi = q.hi;
  b.prioritySet = q.prioritySet;
  std::copy(std::begin(q.classes), std::end(q.classes), std::begin(b.classes));
  return b;
}

void restoreFilters(Geodexer* handle, const FilterBlock& b) {
  QueryState& q = *handle->query;
  q.polygonRect = b.polygonRect;
  q.lo = b.lo;
  q.hi = b.hi;
  q.prioritySet = b.prioritySet;
  // The sources were given their own copy of the range by setPriorityLimit, so a restored range
  // has to be handed to them again.
  if (q.prioritySet)
    for (int32_t s = 0; s < handle->sourceCount; ++s) TgxSrcF5(handle->sources[s], q.lo, q.hi);
  std::copy(std::begin(b.classes), std::end(b.classes), std::begin(q.classes));
}

}  // namespace geodex

using namespace geodex;

extern "C" {

void TgxBinReaderRect(Geodexer* handle, BinPoint* lowerLeft, BinPoint* upperRight) {
  if (!handleIsValid(handle)) return;
  // If either pointer is null, neither output is written.
  if (!lowerLeft || !upperRight) {
    handle->lastError = GEODEX_ERR_ARGUMENT;
    return;
  }
  *lowerLeft = BinPoint{handle->rect.x0, handle->rect.y0};
  *upperRight = BinPoint{handle->rect.x1, handle->rect.y1};
  handle->lastError = 0;
}

void GeodexerPriBar(Geodexer* handle, int32_t* lo, int32_t* hi) {
  if (!handleIsValid(handle)) return;
  if (!lo || !hi) {
    handle->lastError = GEODEX_ERR_ARGUMENT;
    return;
  }
  *lo = handle->lowLevel;
  *hi = handle->highLevel;
  handle->lastError = 0;
}

int32_t GeodexerPriBarLimit(Geodexer* handle, int32_t a, int32_t b) {
  if (!handleIsValid(handle) || !handle->query) return 0;
  return setPriorityLimit(handle, a, b);
}

void GeodexerCatFilter(Geodexer* handle, uint32_t selector, const char* text) {
  if (!handleIsValid(handle) || !handle->query) return;
  // An unknown selector arrives as -1 and ends as an argument error; with no return value here,
  // the client has to look for it in the handle.
  setClassText(handle, classIndexOf(selector), text);
}

int32_t TgxBinReaderPolygonLimit(Geodexer* handle, int32_t count, const BinPoint* ring) {
  return guarded(handle, [&]() -> int32_t {
    if (!handleIsValid(handle)) return 0;
    if (!handle->query) return fail(handle, GEODEX_ERR_MEMORY);
    return setPolygonLimit(handle, ring, count);
  });
}

int32_t TgxBinReaderRectLimit(Geodexer* handle, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // With x0 < x1 and y0 < y1 these corners run clockwise and setPolygonLimit reverses them; with
  // one pair swapped they already run the other way. The corners may therefore be given in any
  // order.
  const BinPoint ring[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
  return TgxBinReaderPolygonLimit(handle, 4, ring);
}

int32_t TgxBinReaderResolutionFilter(Geodexer* handle, int32_t value) {
  if (!handleIsValid(handle) || !handle->query) return 0;
  return setResolution(handle, value);
}

int32_t GeodexerSetAbort(Geodexer* handle, uint8_t* flag) {
  if (!handleIsValid(handle) || !handle->query) return GEODEX_ERR_ARGUMENT;
  // The pointer is kept, not the value: the walk reads the flag before each record, so it must
  // stay valid until it is replaced. Null switches the test off.
  handle->query->abortFlag = flag;
  return 1;
}

int32_t PathwerkAttrClear(Geodexer* handle) {
  if (!handleIsValid(handle)) return -1;
  clearRouteAttrInterp(handle);
  return 0;
}

int32_t PathwerkAttrInterp(Geodexer* handle, GeodexFeatAttrFn feature, GeodexSegAttrFn segment, uintptr_t context,
                           int32_t value) {
  if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
  if (value < 1) return fail(handle, GEODEX_ERR_ARGUMENT);
  setRouteAttrInterp(handle, feature, segment, context, value);
  return 1;
}

int32_t ClipPolygonToRect(Geodexer* handle, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const BinPoint* ring,
                          int32_t count) {
  return guarded(handle, [&]() -> int32_t {
    if (!handleIsValid(handle) || !handle->query) return 0;
    if (!ring || count < 1) return fail(handle, GEODEX_ERR_ARGUMENT);
    const BinRect rect{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    // This is the buffer that returned pieces point into, so a call here overwrites the points of
    // the last piece.
    std::vector<BinPoint>& out = handle->query->outPoints;
    clipRingToRect(rect, ring, count, &out);
    return static_cast<int32_t>(out.size());
  });
}

}  // extern "C"
