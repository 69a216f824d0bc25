// Clipping a convex ring to a rectangle, one side of the rectangle after the
// other. A ring that encloses the rectangle comes back as the rectangle, so a
// window larger than a map still reaches all of it; crossings are found by a
// rounded interpolation between two vertices that lie strictly on opposite
// sides, so no edge can divide by zero.
#include <algorithm>

#include "query.h"

namespace geodex {

namespace {

enum Side { kLeft, kRight, kBottom, kTop };

// a x b / c rounded half away from zero; c is never 0.
int64_t scaledRound(int64_t a, int64_t b, int64_t c) {
  const __int128 product = static_cast<__int128>(a) * b;
  const __int128 magnitude = product < 0 ? -product : product;
  const __int128 divisor = c < 0 ? -c : c;
  const __int128 q = (magnitude + divisor / 2) / divisor;
  return static_cast<int64_t>(((product < 0) != (c < 0)) ? -q : q);
}

struct WidePoint {
  int64_t x, y;
};

bool keeps(Side side, const BinRect& r, const WidePoint& p) {
  switch (side) {
    case kLeft: return p.x >= r.x0;
    case kRight: return p.x <= r.x1;
    case kBottom: return p.y >= r.y0;
    case kTop: return p.y <= r.y1;
  }
  return true;
}

// The point where the edge from a to b meets the side's line; a and b lie on
// opposite sides of it.
WidePoint meet(Side side, const BinRect& r, const WidePoint& a, const WidePoint& b) {
  if (side == kLeft || side == kRight) {
    const int64_t x = side == kLeft ? r.x0 : r.x1;
    return WidePoint{x, a.y + scaledRound(x - a.x, b.y - a.y, b.x - a.x)};
  }
  const int64_t y = side == kBottom ? r.y0 : r.y1;
  return WidePoint{a.x + scaledRound(y - a.y, b.x - a.x, b.y - a.y), y};
}

void clipSide(Side side, const BinRect& r, const std::vector<WidePoint>& in, std::vector<WidePoint>* out) {
  out->clear();
  const size_t n = in.size();
  for (size_t i = 0; i < n; ++i) {
    const WidePoint& a = in[(i + n - 1) % n];
    const WidePoint& b = in[i];
    const bool keepA = keeps(side, r, a), keepB = keeps(side, r, b);
    if (keepB) {
      if (!keepA) out->push_back(meet(side, r, a, b));
      out->push_back(b);
    } else if (keepA) {
      out->push_back(meet(side, r, a, b));
    }
  }
}

}  // namespace

void clipRingToRect(const BinRect& rect, const BinPoint* ring, int32_t count, std::vector<BinPoint>* out) {
  out->clear();
  if (count < 1) return;
  std::vector<WidePoint> a, b;
  a.reserve(static_cast<size_t>(count) + 8);
  for (int32_t i = 0; i < count; ++i) a.push_back(WidePoint{ring[i].x, ring[i].y});
  for (Side side : {kLeft, kRight, kBottom, kTop}) {
    clipSide(side, rect, a, &b);
    a.swap(b);
    if (a.empty()) return;
  }
  for (const WidePoint& p : a) {
    const BinPoint q{static_cast<int32_t>(std::clamp<int64_t>(p.x, rect.x0, rect.x1)),
                     static_cast<int32_t>(std::clamp<int64_t>(p.y, rect.y0, rect.y1))};
    if (out->empty() || out->back().x != q.x || out->back().y != q.y) out->push_back(q);
    if (out->size() == static_cast<size_t>(kMaxRingVertices)) break;
  }
  while (out->size() > 1 && out->back().x == out->front().x && out->back().y == out->front().y) out->pop_back();
}

}  // namespace geodex
