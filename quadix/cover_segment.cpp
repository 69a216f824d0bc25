#include <algorithm>
#include <cstdint>

#include "cover.h"

namespace quadix {
namespace {

// Regions of a point around a rectangle: row (0 north, 3 level, 6 south)
// plus column (0 west, 1 within, 2 east); 4 is inside.
// SegmentRegionTable[region of A][region of B], A being the western end,
// tells what a segment's end regions decide.
enum SegmentAction : uint8_t {
  kMisses = 0,
  kCrosses = 1,
  kTestUpperRight = 2,
  kTestUpperLeft = 3,
  kTestLowerLeft = 4,
  kTestLowerRight = 5,
  kTestUpperRightLowerLeft = 6,
  kTestUpperLeftLowerRight = 7,
  kEastEndWest = 8,  // cannot happen once the ends are ordered by x
};

constexpr uint8_t SegmentRegionTable[9][9] = {
    {0, 0, 0, 0, 1, 2, 0, 4, 6},  // A north-west
    {8, 0, 0, 8, 1, 2, 8, 1, 2},  // A north
    {8, 8, 0, 8, 8, 0, 8, 8, 0},  // A north-east
    {0, 3, 3, 0, 1, 1, 0, 4, 4},  // A west
    {8, 1, 1, 8, 1, 1, 8, 1, 1},  // A inside
    {8, 8, 0, 8, 8, 0, 8, 8, 0},  // A east
    {0, 3, 7, 0, 1, 5, 0, 0, 0},  // A south-west
    {8, 1, 5, 8, 1, 5, 8, 0, 0},  // A south
    {8, 8, 0, 8, 8, 0, 8, 8, 0},  // A south-east
};

struct Segment {
  BinPoint a;  // the end with the smaller (or equal) x
  BinPoint b;
};

int32_t regionOf(const BinPoint& p, const BinRect& k) {
  const int32_t column = p.x < k.x0 ? 0 : (p.x > k.x1 ? 2 : 1);
  const int32_t row = p.y > k.y1 ? 0 : (p.y < k.y0 ? 6 : 3);
  return row + column;
}

// Each test is positive when the segment passes outside the named corner.
bool passesUpperRight(const Segment& s, const BinRect& k) {
  return FcCrossProductSign(BinPoint{s.b.x - k.x1, s.b.y - k.y1}, BinPoint{s.a.x - k.x1, s.a.y - k.y1}) > 0;
}
bool passesUpperLeft(const Segment& s, const BinRect& k) {
  return FcCrossProductSign(BinPoint{k.x0 - s.a.x, s.a.y - k.y1}, BinPoint{k.x0 - s.b.x, s.b.y - k.y1}) > 0;
}
bool passesLowerLeft(const Segment& s, const BinRect& k) {
  return FcCrossProductSign(BinPoint{k.x0 - s.a.x, k.y0 - s.a.y}, BinPoint{k.x0 - s.b.x, k.y0 - s.b.y}) > 0;
}
bool passesLowerRight(const Segment& s, const BinRect& k) {
  return FcCrossProductSign(BinPoint{s.b.x - k.x1, k.y0 - s.b.y}, BinPoint{s.a.x - k.x1, k.y0 - s.a.y}) > 0;
}

int32_t classifySegment(const BinRect* key, const void* shape) {
  const Segment& s = *static_cast<const Segment*>(shape);
  bool outside = false;
  switch (SegmentRegionTable[regionOf(s.a, *key)][regionOf(s.b, *key)]) {
    case kCrosses: return kClassPartly;
    case kTestUpperRight: outside = passesUpperRight(s, *key); break;
    case kTestUpperLeft: outside = passesUpperLeft(s, *key); break;
    case kTestLowerLeft: outside = passesLowerLeft(s, *key); break;
    case kTestLowerRight: outside = passesLowerRight(s, *key); break;
    case kTestUpperRightLowerLeft: outside = passesUpperRight(s, *key) || passesLowerLeft(s, *key); break;
    case kTestUpperLeftLowerRight: outside = passesUpperLeft(s, *key) || passesLowerRight(s, *key); break;
    default: return kClassOutside;
  }
  return outside ? kClassOutside : kClassPartly;
}

// Writes each key of the descent into the caller's key array, counting those
// beyond its capacity.
class KeyCollector final : public CoverSink {
 public:
  KeyCollector(QuadKey* keys, int32_t capacity) : keys_(keys), capacity_(capacity) {}
  void emit(const KeyRange& range, int32_t /*level*/) override {
    for (uint64_t key = range.lo; key <= range.hi; ++key) {
      if (count_ < capacity_) keys_[count_] = static_cast<QuadKey>(key);
      ++count_;
    }
  }
  int64_t count() const { return count_; }

 private:
  QuadKey* keys_;
  int32_t capacity_;
  int64_t count_ = 0;
};

}  // namespace

int32_t segmentKeys(const BinRect* segment, int32_t level, QuadKey* keys, int32_t capacity) {
  if (segment == nullptr || keys == nullptr || capacity < 1 || level < 0 || level > kWorldLevel) {
    return kBadArgument;
  }
  const BinRect box{std::min(segment->x0, segment->x1), std::min(segment->y0, segment->y1),
                    std::max(segment->x0, segment->x1), std::max(segment->y0, segment->y1)};
  const QuadKey holder = QuadixF16(&box, level);
  if (holder == kNoKey) return kBadArgument;
  if (keyLevel(holder) == level) {
    keys[0] = holder;
    return 1;
  }

  const BinPoint p{segment->x0, segment->y0};
  const BinPoint q{segment->x1, segment->y1};
  const Segment ordered = p.x <= q.x ? Segment{p, q} : Segment{q, p};
  // Keys go straight into the caller's array: runs of crossed keys may be of
  // any length (a segment near a corner touches four sibling rectangles).
  KeyCollector collector(keys, capacity);
  const int32_t status = descendCover(1u << level, classifySegment, &ordered, collector);
  if (status < 0) return status;
  if (collector.count() > capacity) return kTooSmall;
  const int32_t count = static_cast<int32_t>(collector.count());
  std::sort(keys, keys + count);
  return count;
}

}  // namespace quadix
