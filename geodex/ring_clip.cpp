// Building the pieces of a feature: outside bits against the query ring,
// the polygon clip that ends a piece where the feature leaves the ring,
// resolution thinning, and cutting a piece's ends at the ring.
#include <algorithm>

#include "query_walk.h"

namespace geodex {

namespace {

constexpr int32_t kEdgeTolerance = 5;  // a crossing may lie this far beyond its edge's box

bool shareBit(const EdgeBits& a, const EdgeBits& b, int32_t words) {
  for (int32_t i = 0; i < words; ++i)
    if (a.w[i] & b.w[i]) return true;
  return false;
}

bool hasBit(const EdgeBits& b, int32_t edge) { return (b.w[edge >> 6] >> (edge & 63)) & 1u; }

const BinPoint& edgeStart(const SourceQuery& sq, int32_t edge) {
  return sq.ring[edge == 0 ? sq.ring.size() - 1 : static_cast<size_t>(edge - 1)];
}

// P moved towards Q by the fraction t (2^32 = 1) of the way, per axis.
int32_t moveTowards(int32_t from, int32_t to, uint32_t t) {
  if (from == to) return from;
  const uint64_t d = static_cast<uint64_t>(to > from ? int64_t{to} - from : int64_t{from} - to);
  const uint64_t step = static_cast<uint64_t>((static_cast<unsigned __int128>(t) * d + (1ull << 31)) >> 32);
  const int64_t moved = static_cast<int64_t>(step);
  return static_cast<int32_t>(to > from ? int64_t{from} + moved : int64_t{from} - moved);
}

struct Cut {
  BinPoint point;
  int32_t edge;
};

// Where the segment from P (outside) towards Q leaves the ring: the first
// edge (in ring order) that P lies beyond and Q does not, whose crossing lies
// near the edge. False when every tried edge misses.
bool cutEnd(const SourceQuery& sq, const PiecePoint& p, const PiecePoint& q, Cut* out) {
  const int32_t edges = static_cast<int32_t>(sq.ring.size());
  const BinPoint d = vectorBetween(p.p, q.p);
  for (int32_t i = 0; i < edges; ++i) {
    if (!hasBit(p.outside, i) || hasBit(q.outside, i)) continue;
    const BinPoint& a = edgeStart(sq, i);
    const BinPoint& b = sq.ring[static_cast<size_t>(i)];
    const BinPoint e = vectorBetween(a, b);
    FcUx num, den;
    FcAbsCrossProduct(&num, vectorBetween(p.p, b), e);
    FcAbsCrossProduct(&den, d, e);
    if (den.lo == 0 && den.hi == 0) continue;  // parallel: this edge gives no crossing
    const uint64_t n64 = (uint64_t{num.hi} << 32) | num.lo, d64 = (uint64_t{den.hi} << 32) | den.lo;
    // At t = 1 the crossing is Q itself; the fraction cannot express 1.
    const BinPoint c = n64 >= d64 ? q.p
                                  : BinPoint{moveTowards(p.p.x, q.p.x, FcUlRatioUxUx(num.lo, num.hi, den.lo, den.hi)),
                                             moveTowards(p.p.y, q.p.y, FcUlRatioUxUx(num.lo, num.hi, den.lo, den.hi))};
    if (c.x < std::min(a.x, b.x) - kEdgeTolerance || c.x > std::max(a.x, b.x) + kEdgeTolerance ||
        c.y < std::min(a.y, b.y) - kEdgeTolerance || c.y > std::max(a.y, b.y) + kEdgeTolerance)
      continue;
    *out = Cut{c, i};
    return true;
  }
  return false;
}

uint32_t ringPosition(const SourceQuery& sq, const Cut& cut) {
  const BinPoint& a = edgeStart(sq, cut.edge);
  const uint32_t along = FcLength(vectorBetween(a, cut.point));
  return cut.edge == 0 ? along : sq.positions[static_cast<size_t>(cut.edge - 1)] + along;
}

void enterCrossings(Geodexer* handle, QueryState& q, const SourceQuery& sq, const Cut& cut, bool atStart) {
  const int32_t texts = std::min(q.textCount, 2);
  for (int32_t i = 0; i < texts; ++i) {
    const TextRef t = acceptedText(handle, i);
    const char side = t.code[0] && t.code[1] && t.code[2] ? t.code[3] : 0;
    if (side != '+' && side != '-') continue;
    const int sign = (side == '+') == atStart ? 1 : -1;
    addAreaCrossing(q, cut.point, cut.edge, ringPosition(sq, cut), sign, t);
  }
}

bool outsideTest(const SourceQuery& sq, const BinPoint& p, EdgeBits* bits) {
  const size_t n = sq.ring.size();
  bool any = false;
  for (size_t i = 0; i < n; ++i) {
    const BinPoint& a = sq.ring[i == 0 ? n - 1 : i - 1];
    const BinPoint& b = sq.ring[i];
    const __int128 c = static_cast<__int128>(int64_t{b.x} - a.x) * (int64_t{p.y} - a.y) -
                       static_cast<__int128>(int64_t{b.y} - a.y) * (int64_t{p.x} - a.x);
    if (c < 0) {
      bits->w[i >> 6] |= uint64_t{1} << (i & 63);
      any = true;
    }
  }
  return any;
}

// The outside test of a ring of axis-parallel edges: the sign of each cross
// product is a comparison with the edge's coordinate.
bool boxOutsideTest(const SourceQuery& sq, const BinPoint& p, EdgeBits* bits) {
  bool any = false;
  for (size_t i = 0; i < std::size(sq.boxEdges); ++i) {
    const AxisEdge& e = sq.boxEdges[i];
    const bool beyond =
        e.horizontal ? (e.increasing ? p.y < e.at : p.y > e.at) : (e.increasing ? p.x > e.at : p.x < e.at);
    if (beyond) {
      bits->w[0] |= uint64_t{1} << i;
      any = true;
    }
  }
  return any;
}

void emit(QueryState& q, const PiecePoint& p) { q.carry.push_back(p); }

int32_t cellOf(int32_t v, uint32_t mask) { return static_cast<int32_t>(static_cast<uint32_t>(v) & mask); }

}  // namespace

PiecePoint makePiecePoint(const SourceQuery& sq, const BinPoint& p, uint32_t entry) {
  PiecePoint out{p, entry, EdgeBits{}, false};
  if (sq.clips) out.isOutside = sq.ringIsBox ? boxOutsideTest(sq, p, &out.outside) : outsideTest(sq, p, &out.outside);
  return out;
}

bool beyondOneEdge(const SourceQuery& sq, const PiecePoint& a, const PiecePoint& b) {
  return sq.clips && a.isOutside && b.isOutside && shareBit(a.outside, b.outside, sq.words);
}

void addPiecePoint(QueryState& q, const SourceQuery& sq, const PiecePoint& p) {
  if (sq.clips && q.piece.size() == 1 && q.piece[0].isOutside) {
    if (p.isOutside && shareBit(p.outside, q.piece[0].outside, sq.words)) {
      q.piece[0] = p;  // the segment lies wholly beyond one edge
      return;
    }
    q.piece.push_back(p);
    if (p.isOutside) q.pieceEnded = true;
  } else {
    q.piece.push_back(p);
    if (sq.clips && p.isOutside && q.piece.size() > 1) q.pieceEnded = true;
  }
  if (q.piece.size() >= static_cast<size_t>(kPieceMaxPoints)) q.pieceEnded = true;
}

void resetThinning(QueryState& q) {
  q.thinHasLast = false;
  q.thinHasPending = false;
  std::fill(std::begin(q.thinHasExtreme), std::end(q.thinHasExtreme), false);
}

void thinPoint(QueryState& q, const PiecePoint& p) {
  const uint32_t mask = q.resolutionMask;
  if (mask == 0) {
    emit(q, p);
    return;
  }
  if (!q.thinHasLast) {
    q.thinHasLast = true;
    q.thinLast = p.p;
    emit(q, p);
    return;
  }
  if (cellOf(p.p.x, mask) == cellOf(q.thinLast.x, mask) && cellOf(p.p.y, mask) == cellOf(q.thinLast.y, mask)) {
    // Held back; the points that stick out furthest are remembered, one per
    // direction, so that the shape's extremes survive.
    if (q.thinHasPending) {
      const PiecePoint& h = q.thinPending;
      const bool beyond[4] = {h.p.x<q.thinLast.x, h.p.x> q.thinLast.x, h.p.y<q.thinLast.y, h.p.y> q.thinLast.y};
      const bool further[4] = {h.p.x<q.thinExtreme[0].p.x, h.p.x> q.thinExtreme[1].p.x,
                               h.p.y<q.thinExtreme[2].p.y, h.p.y> q.thinExtreme[3].p.y};
      for (int k = 0; k < 4; ++k) {
        if (beyond[k] && (!q.thinHasExtreme[k] || further[k])) {
          q.thinExtreme[k] = h;
          q.thinHasExtreme[k] = true;
        }
      }
    }
    q.thinPending = p;
    q.thinHasPending = true;
    return;
  }
  // A new cell: the remembered extremes still beyond both the last kept
  // point and this one, in entry order, then the pending point, then this.
  PiecePoint out[4];
  int n = 0;
  for (int k = 0; k < 4; ++k) {
    if (!q.thinHasExtreme[k]) continue;
    const PiecePoint& h = q.thinExtreme[k];
    const bool still = k == 0 ? h.p.x < p.p.x : k == 1 ? h.p.x > p.p.x : k == 2 ? h.p.y < p.p.y : h.p.y > p.p.y;
    if (!still) continue;
    bool seen = false;
    for (int j = 0; j < n; ++j) seen = seen || out[j].entry == h.entry;
    if (!seen) out[n++] = h;
  }
  for (int j = 1; j < n; ++j)  // at most four, in entry order
    for (int k = j; k > 0 && out[k].entry < out[k - 1].entry; --k) std::swap(out[k], out[k - 1]);
  for (int j = 0; j < n; ++j) emit(q, out[j]);
  if (q.thinHasPending) emit(q, q.thinPending);
  emit(q, p);
  q.thinLast = p.p;
  q.thinHasPending = false;
  std::fill(std::begin(q.thinHasExtreme), std::end(q.thinHasExtreme), false);
}

void flushThinning(QueryState& q) {
  if (q.thinHasPending) emit(q, q.thinPending);
  q.thinHasPending = false;
}

bool finishPiece(Geodexer* handle, QueryState& q, const SourceQuery& sq, bool areaEdge) {
  const size_t n = q.piece.size();
  q.outPoints.resize(n);
  for (size_t i = 0; i < n; ++i) q.outPoints[i] = q.piece[i].p;
  // Cut ends lie on the ring and count as inside.
  bool firstCut = false, lastCut = false;
  if (sq.clips && n >= 2) {
    const PiecePoint& first = q.piece[0];
    const PiecePoint& last = q.piece[n - 1];
    if (n == 2) {
      Cut a{first.p, -1}, b{last.p, -1};
      const bool okA = !first.isOutside || cutEnd(sq, first, last, &a);
      const bool okB = !last.isOutside || cutEnd(sq, last, first, &b);
      if (!okA || !okB) return false;
      q.outPoints[0] = a.point;
      q.outPoints[1] = b.point;
      firstCut = lastCut = true;
      if (areaEdge && a.edge >= 0) enterCrossings(handle, q, sq, a, true);
      if (areaEdge && b.edge >= 0) enterCrossings(handle, q, sq, b, false);
    } else {
      Cut a{}, b{};
      if (first.isOutside && cutEnd(sq, first, q.piece[1], &a)) {
        q.outPoints[0] = a.point;
        firstCut = true;
        if (areaEdge) enterCrossings(handle, q, sq, a, true);
      }
      if (last.isOutside && cutEnd(sq, last, q.piece[n - 2], &b)) {
        q.outPoints[n - 1] = b.point;
        lastCut = true;
        if (areaEdge) enterCrossings(handle, q, sq, b, false);
      }
    }
  }
  if (areaEdge && q.textCount > 0) {
    const TextRef t = acceptedText(handle, 0);
    auto inside = [&](size_t i) { return !q.piece[i].isOutside || (i == 0 && firstCut) || (i == n - 1 && lastCut); };
    for (size_t i = 1; i < n; ++i)
      if (inside(i - 1) && inside(i)) offerTopSegment(q, q.outPoints[i - 1], q.outPoints[i], t);
  }
  return true;
}

}  // namespace geodex
