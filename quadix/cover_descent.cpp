#include <bit>

#include "cover.h"
#include "key_family.h"

namespace quadix {
namespace {

// Each visited run pushes at most its partly covered keys (8 for the world's
// children, 4 below) and pops one, so the stack stays under 8 + 3 * 14 keys.
constexpr int32_t kMaxPending = 64;
constexpr int32_t kMaxSiblings = 8;

struct PendingKey {
  QuadKey key;
  int32_t level;
};

}  // namespace

int32_t descendCover(uint32_t levelMask, QuadixClassifier classify, const void* shape, CoverSink& sink) {
  const uint32_t wanted = levelMask & kAllLevels;
  if (wanted == 0) return 1;
  const int32_t finest = FcMinBit(wanted);
  if (finest < 0 || finest > kWorldLevel) return reportInconsistency();

  PendingKey pending[kMaxPending];
  int32_t pendingCount = 0;
  QuadKey first = kWorldKey;
  QuadKey last = kWorldKey;
  int32_t level = kWorldLevel;
  for (;;) {
    if (last < first || last - first >= kMaxSiblings) return reportInconsistency();
    const bool levelWanted = ((wanted >> level) & 1u) != 0;
    const bool descend = level > finest;
    const uint32_t levelsAtOrBelow = wanted & ((2u << level) - 1u);

    QuadKey partly[kMaxSiblings];
    int32_t partlyCount = 0;
    for (QuadKey key = first;; ++key) {
      const BinRect rect = keyRect(key, level);
      const int32_t verdict = classify(&rect, shape);
      if (verdict == kClassWholly) {
        for (uint32_t levels = levelsAtOrBelow; levels != 0; levels &= levels - 1) {
          const int32_t target = std::countr_zero(levels);
          sink.emit(keysAtLevel(key, level, target), target);
        }
      } else if (verdict == kClassPartly) {
        if (levelWanted) sink.emit(KeyRange{key, key}, level);
        if (descend) partly[partlyCount++] = key;
      }
      if (key == last) break;
    }

    // Pushed in reverse so that siblings are descended in key order: runs of
    // a level then mostly arrive in order and extend one another.
    if (pendingCount + partlyCount > kMaxPending) return reportInconsistency();
    while (partlyCount > 0) pending[pendingCount++] = PendingKey{partly[--partlyCount], level};
    if (pendingCount == 0) return 1;

    const PendingKey next = pending[--pendingCount];
    if (QuadixF2(next.key, &first, &last) < 4) return reportInconsistency();
    level = next.level - 1;
  }
}

}  // namespace quadix
