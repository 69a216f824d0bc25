#include <algorithm>
#include <cstdlib>
#include <limits>

#include "cover.h"

namespace quadix {
namespace {

constexpr int64_t kPole = FC_QUARTER_TURN;
constexpr uint32_t kWidestStretch = FC_FULL_TURN;  // when the cosine is too small to divide by

struct Corridor {
  const BinPoint* points;
  int32_t count;
  BinRect lineBox;
  int32_t width;
  bool hasWidenedBox;
  BinRect widenedBox;
};

int32_t classifyCorridor(const BinRect* key, const void* shape) {
  const Corridor& corridor = *static_cast<const Corridor*>(shape);
  const int32_t verdict = FcPolylineDistOverlapRect(corridor.points, corridor.count, &corridor.lineBox, corridor.width,
                                                    corridor.hasWidenedBox ? &corridor.widenedBox : nullptr, key);
  return verdict < 0 ? kClassOutside : verdict;
}

int32_t saturate(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The line's box widened by the width in y and, in x, by the width divided by
// the cosine of the widened box's latitude farthest from the equator. Boxes
// that reach a pole get none (there is no x limit there).
bool widenLineBox(const BinRect& line, int32_t width, BinRect* widened) {
  const int64_t y0 = int64_t{line.y0} - width;
  const int64_t y1 = int64_t{line.y1} + width;
  if (y0 <= -kPole || y1 >= kPole) return false;
  const int64_t latitude = std::max(std::llabs(y0), std::llabs(y1));
  const int32_t cosine = FcSin(static_cast<int32_t>(latitude + FC_QUARTER_TURN));
  if (cosine <= 0) return false;
  // width / cosine with the cosine read as 1.0 = 2^28, rounded.
  const uint64_t quotient = ((uint64_t{static_cast<uint32_t>(width)} << 32) + static_cast<uint32_t>(cosine) / 2) /
                            static_cast<uint32_t>(cosine);
  const int64_t stretch = quotient > 0xffffffffu ? kWidestStretch : static_cast<int64_t>(quotient >> 4);
  *widened = BinRect{saturate(line.x0 - stretch), static_cast<int32_t>(y0), saturate(line.x1 + stretch),
                     static_cast<int32_t>(y1)};
  return true;
}

}  // namespace

int32_t coverCorridor(const BinPoint* points, int32_t count, int32_t width, uint32_t levelMask, KeyRange* ranges,
                      int32_t capacity, int32_t* runCount) {
  if (points == nullptr || count < 1 || width < 0 || ranges == nullptr || capacity < 1) return kBadArgument;
  Corridor corridor{points, count, BinRect{points[0].x, points[0].y, points[0].x, points[0].y}, width, false, {}};
  for (int32_t i = 1; i < count; ++i) {
    corridor.lineBox.x0 = std::min(corridor.lineBox.x0, points[i].x);
    corridor.lineBox.y0 = std::min(corridor.lineBox.y0, points[i].y);
    corridor.lineBox.x1 = std::max(corridor.lineBox.x1, points[i].x);
    corridor.lineBox.y1 = std::max(corridor.lineBox.y1, points[i].y);
  }
  corridor.hasWidenedBox = widenLineBox(corridor.lineBox, width, &corridor.widenedBox);
  return coverGeneric(levelMask, ranges, capacity, runCount, classifyCorridor, &corridor);
}

}  // namespace quadix
