#include <algorithm>
#include <cstdlib>

#include "cover.h"
#include "range_list.h"

namespace quadix {
namespace {

constexpr int32_t kLargestBuffer = 1 << 28;
constexpr int32_t kSineShift = 28;  // FcSin and FcSecant give 1.0 = 2^28
constexpr int64_t kSineHalf = int64_t{1} << 27;
constexpr int32_t kCellShift = 12;
constexpr int32_t kEnlargedSide = 5120;  // a level-0 cell plus its quarter
constexpr int64_t kWorldSide = FC_FULL_TURN;
// The set is walked key by key, once to prepare it and again for every key
// rectangle classified, so its size bounds the time of the whole cover. A
// larger set is refused: a range list read from outside could otherwise name
// 2^31 keys and never finish.
constexpr uint64_t kMaxBufferKeys = 256;

// Places a key below, above or inside a range.
int32_t compareKeyWithRange(const void* probe, const void* element, uintptr_t /*context*/) {
  const QuadKey key = *static_cast<const QuadKey*>(probe);
  const KeyRange& range = *static_cast<const KeyRange*>(element);
  return key < range.lo ? -1 : (key > range.hi ? 1 : 0);
}

uint32_t absoluteLatitude(int64_t y) { return static_cast<uint32_t>(std::llabs(y)); }

// Sorts and merges a copy of list in work; the merged count.
int32_t mergeIntoWork(const KeyRange* list, int32_t count, KeyRange* work) {
  std::copy(list, list + count, work);
  const int32_t merged = sortAndCoalesce(work, count);
  return merged < 0 ? reportInconsistency() : merged;
}

bool listIsSpaced(const KeyRange* list, int32_t count) {
  for (int32_t i = 1; i < count; ++i) {
    if (uint64_t{list[i - 1].hi} + 1 >= list[i].lo) return false;
  }
  return true;
}

// Whether the key rectangle shrunk by the buffer lies within the enlarged
// rectangle of a key of the set: then every point of it is near the set.
bool liesNearOneKey(const BinRect& key, const BufferSet& set) {
  // The buffer in x grows as the cosine of the latitude nearest the equator
  // shrinks; c is rescaled from 1.0 = 2^28 to 1.0 = 2^32.
  const uint32_t nearest = std::min(absoluteLatitude(key.y0), absoluteLatitude(key.y1));
  const int32_t sine = FcSin(static_cast<int32_t>(nearest) + FC_QUARTER_TURN);
  int64_t xBuffer = kLargestBuffer;
  if (sine > 0) {
    const uint64_t cosine = uint64_t{static_cast<uint32_t>(sine)} * 16 + (static_cast<uint32_t>(sine) >> 28);
    const uint64_t quotient = ((uint64_t{static_cast<uint32_t>(set.buffer)} << 32) + cosine / 2) / cosine;
    if (quotient <= static_cast<uint64_t>(kLargestBuffer)) xBuffer = static_cast<int64_t>(quotient);
  }
  int64_t x0 = key.x0 + xBuffer, x1 = key.x1 - xBuffer;
  if (x0 > x1) x0 = x1 = (int64_t{key.x0} + key.x1) >> 1;
  int64_t y0 = int64_t{key.y0} + set.buffer, y1 = int64_t{key.y1} - set.buffer;
  if (y0 > y1) y0 = y1 = (int64_t{key.y0} + key.y1) >> 1;

  for (int32_t level = 0; level <= kWorldLevel; ++level) {
    if (((set.levelMask >> level) & 1u) == 0) continue;
    const int64_t side = level == kWorldLevel ? kWorldSide : int64_t{kEnlargedSide} << level;
    if (side <= x1 - x0 || side <= y1 - y0) continue;
    const int32_t shift = level == kWorldLevel ? 28 : kCellShift + level;
    for (int64_t column = ((x1 - side) >> shift) + 1; column <= (x0 >> shift); ++column) {
      for (int64_t row = ((y1 - side) >> shift) + 1; row <= (y0 >> shift); ++row) {
        const int64_t cellX = column << shift, cellY = row << shift;
        if (cellX < INT32_MIN || cellY < INT32_MIN || cellX + side - 1 > INT32_MAX || cellY + side - 1 > INT32_MAX) {
          continue;
        }
        const BinRect cell{static_cast<int32_t>(cellX), static_cast<int32_t>(cellY),
                           static_cast<int32_t>(cellX + side - 1), static_cast<int32_t>(cellY + side - 1)};
        const QuadKey candidate = QuadixF16(&cell, level);
        // A cell outside the world has no key of this level; it is no hit.
        if (keyLevel(candidate) != level) continue;
        const void* found = nullptr;
        if (FcSearch(set.ranges, set.count, sizeof(KeyRange), &candidate, compareKeyWithRange, 0, &found) == 1) {
          return true;
        }
      }
    }
  }
  return false;
}

// Whether the rectangle of some key of the set comes within the buffer of
// the key rectangle; x gaps are shortened by the cosine of the latitude.
bool comesNearSomeKey(const BinRect& key, const BufferSet& set) {
  for (int32_t i = set.count - 1; i >= 0; --i) {
    const KeyRange& range = set.ranges[i];
    for (uint64_t k = range.lo; k <= range.hi; ++k) {
      BinRect r;
      if (QuadixF3(static_cast<QuadKey>(k), &r) != 1) continue;
      int64_t yGap = 0;
      int32_t latitude;
      if (r.y0 > key.y1) {
        yGap = int64_t{r.y0} - key.y1;
        latitude = r.y0;
      } else if (key.y0 > r.y1) {
        yGap = int64_t{key.y0} - r.y1;
        latitude = r.y1;
      } else {
        latitude = static_cast<int32_t>(
            std::max(absoluteLatitude(std::max(r.y0, key.y0)), absoluteLatitude(std::min(r.y1, key.y1))));
      }
      if (yGap > set.buffer) continue;

      int64_t xGap = 0;
      if (r.x0 > key.x1) {
        xGap = int64_t{r.x0} - key.x1;
      } else if (key.x0 > r.x1) {
        xGap = int64_t{key.x0} - r.x1;
      }
      int64_t xDistance = 0;
      if (xGap != 0) {
        xDistance = (xGap * FcSin(latitude + FC_QUARTER_TURN) + kSineHalf) >> kSineShift;
        if (xDistance > set.buffer) continue;
      }
      if (yGap == 0 || xGap == 0) return true;
      if (yGap * yGap + xDistance * xDistance <= set.bufferSquared) return true;
    }
  }
  return false;
}

}  // namespace

int32_t QuadixBufferPrepare(BufferSet* set, const KeyRange* list, int32_t count, int32_t buffer, void* work,
                            int32_t workBytes) {
  if (set == nullptr || list == nullptr || count < 1 || buffer < 0 || buffer > kLargestBuffer || workBytes < 0 ||
      (work == nullptr && workBytes >= 1)) {
    return kBadArgument;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (list[i].hi < list[i].lo) return kBadArgument;
  }

  const KeyRange* ranges = list;
  if (!listIsSpaced(list, count)) {
    if (workBytes / static_cast<int64_t>(sizeof(KeyRange)) < count) return kTooSmall;
    count = mergeIntoWork(list, count, static_cast<KeyRange*>(work));
    if (count < 0) return count;
    ranges = static_cast<const KeyRange*>(work);
  }

  uint64_t keys = 0;
  for (int32_t i = 0; i < count; ++i) keys += uint64_t{ranges[i].hi} - ranges[i].lo + 1;
  if (keys > kMaxBufferKeys) return kBadArgument;

  uint32_t levelMask = 0;
  BinRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int32_t i = 0; i < count; ++i) {
    // Nothing lies past the world key: 0xfffe0001 passes the level masks but
    // names no cell of its own, so a range reaching it is refused.
    if (ranges[i].hi > kWorldKey) return kBadArgument;
    const int32_t loLevel = keyLevel(ranges[i].lo);
    if (loLevel < 0) return kBadArgument;
    levelMask |= 1u << loLevel;
    if (loLevel == 0) {
      const int32_t hiLevel = keyLevel(ranges[i].hi);
      if (hiLevel < 0) return kBadArgument;
      levelMask |= 1u << hiLevel;
    }
    for (uint64_t k = ranges[i].lo; k <= ranges[i].hi; ++k) {
      BinRect r;
      if (QuadixF3(static_cast<QuadKey>(k), &r) != 1) return kBadArgument;
      box = BinRect{std::min(box.x0, r.x0), std::min(box.y0, r.y0), std::max(box.x1, r.x1), std::max(box.y1, r.y1)};
    }
  }

  const uint32_t secant = FcSecant(static_cast<int32_t>(std::max(absoluteLatitude(box.y0), absoluteLatitude(box.y1))));
  const int64_t xBuffer = static_cast<int64_t>((uint64_t{static_cast<uint32_t>(buffer)} * secant) >> kSineShift) + 1;
  set->ranges = ranges;
  set->count = count;
  set->x0 = box.x0 - xBuffer;
  set->y0 = int64_t{box.y0} - buffer;
  set->x1 = box.x1 + xBuffer;
  set->y1 = int64_t{box.y1} + buffer;
  set->buffer = buffer;
  set->bufferSquared = int64_t{buffer} * buffer;
  set->levelMask = levelMask;
  return 1;
}

int32_t classifyBuffer(const BinRect* keyRect, const void* shape) {
  const BufferSet& set = *static_cast<const BufferSet*>(shape);
  const BinRect& key = *keyRect;
  if (key.x1 < set.x0 || key.x0 > set.x1 || key.y1 < set.y0 || key.y0 > set.y1) return kClassOutside;
  if (liesNearOneKey(key, set)) return kClassWholly;
  return comesNearSomeKey(key, set) ? kClassPartly : kClassOutside;
}

int32_t coverBuffer(const KeyRange* list, int32_t count, int32_t bufferDistance, uint32_t levelMask, KeyRange* ranges,
                    int32_t capacity, void* work, int32_t workBytes) {
  if (count < 0 || bufferDistance < 0 || capacity < 0 || levelMask == 0) return kBadArgument;
  if (count == 0) return 0;
  if (list == nullptr) return kBadArgument;
  BufferSet set;
  const int32_t prepared = QuadixBufferPrepare(&set, list, count, bufferDistance, work, workBytes);
  if (prepared < 0) return prepared;
  return coverGeneric(levelMask, ranges, capacity, nullptr, classifyBuffer, &set);
}

}  // namespace quadix
