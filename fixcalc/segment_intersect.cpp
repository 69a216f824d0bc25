// Where two segments meet, decided by exact cross-product signs.
#include <algorithm>

#include "geometry.h"

namespace fixcalc {

namespace {

bool inBoxOf(const BinPoint& p, const BinPoint& c1, const BinPoint& c2) {
  return std::min(c1.x, c2.x) <= p.x && p.x <= std::max(c1.x, c2.x) && std::min(c1.y, c2.y) <= p.y &&
         p.y <= std::max(c1.y, c2.y);
}

bool boxesDisjoint(const BinPoint& a1, const BinPoint& a2, const BinPoint& b1, const BinPoint& b2) {
  return std::max(a1.x, a2.x) < std::min(b1.x, b2.x) || std::max(b1.x, b2.x) < std::min(a1.x, a2.x) ||
         std::max(a1.y, a2.y) < std::min(b1.y, b2.y) || std::max(b1.y, b2.y) < std::min(a1.y, a2.y);
}

}  // namespace

int32_t segmentIntersect(const BinPoint& a1, const BinPoint& a2, const BinPoint& b1, const BinPoint& b2,
                         BinPoint* meet) {
  if (boxesDisjoint(a1, a2, b1, b2)) return 0;

  const BinPoint d = minus(a2, a1);
  const int32_t s1 = crossProductSign(d, minus(b1, a1));
  const int32_t s2 = crossProductSign(d, minus(b2, a1));
  if (s1 * s2 > 0) return 0;

  const BinPoint e = minus(b2, b1);
  if (s1 == 0 && s2 == 0) {
    // A zero-length a makes every cross product with d vanish, collinear or
    // not, so a lone point must still be put on b's line.
    const bool aIsPoint = d.x == 0 && d.y == 0;
    if (aIsPoint && crossProductSign(e, minus(a1, b1)) != 0) return 0;
    if (meet != nullptr) *meet = inBoxOf(a1, b1, b2) ? a1 : inBoxOf(a2, b1, b2) ? a2 : b1;
    return 1;
  }

  const int32_t r1 = crossProductSign(e, minus(a1, b1));
  const int32_t r2 = crossProductSign(e, minus(a2, b1));
  if (r1 * r2 > 0) return 0;

  if (meet != nullptr) {
    // Not parallel here (parallel pairs stopped above), so d x e is not 0.
    const uint64_t along = absCrossProduct(minus(b1, a1), e);
    const uint64_t across = absCrossProduct(d, e);
    if (along >= across) {
      *meet = a2;  // the ratio would saturate just short of 1.0
    } else {
      const uint32_t t = binaryRatio(along, across);
      *meet = BinPoint{advance(a1.x, d.x, t), advance(a1.y, d.y, t)};
    }
  }
  return 1;
}

}  // namespace fixcalc

extern "C" FIXCALC_API int32_t FcSegmentIntersect(const BinPoint* a1, const BinPoint* a2, const BinPoint* b1,
                                                  const BinPoint* b2, BinPoint* meet) {
  if (a1 == nullptr || a2 == nullptr || b1 == nullptr || b2 == nullptr) return -2;
  return fixcalc::segmentIntersect(*a1, *a2, *b1, *b2, meet);
}
