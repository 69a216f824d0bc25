/*
 * Moves keys between levels by shifting code bits, since each level down adds one base-4 digit,
 * two bits, to the code. The exported functions first get the level from keyLevel, which also
 * rejects malformed keys, and the helpers rely on it. The world key has no code bits, so it is
 * handled apart.
 */
#include "key_family.h"

#include "key_layout.h"

namespace quadix {
namespace {

constexpr uint32_t kLastFinestKey = codeMask(kFinestLevel);

}  // namespace

KeyRange keysAtLevel(QuadKey key, int32_t level, int32_t targetLevel) {
  if (targetLevel == level) return {key, key};
  if (targetLevel == kWorldLevel) return {kWorldKey, kWorldKey};
  const uint32_t targetPrefix = levelPrefix(targetLevel);
  if (level == kWorldLevel) return {targetPrefix, targetPrefix | codeMask(targetLevel)};
  const uint32_t code = key & codeMask(level);
  if (targetLevel > level) {
    // Dropping two bits a level gives the ancestor: level-0 key 0x1234 at level 2 is 0xc0000000 |
    // 0x123.
    const QuadKey ancestor = targetPrefix | (code >> (2 * (targetLevel - level)));
    return {ancestor, ancestor};
  }
  const int descendantBits = 2 * (level - targetLevel);
  const QuadKey first = targetPrefix | (code << descendantBits);
  // The bits shifted in run from all zeros to all ones: level-1 key 0x80000005 has level-0
  // descendants 0x14 to 0x17.
  return {first, first | ((1u << descendantBits) - 1u)};
}

uint32_t firstFinestDescendant(QuadKey key, int32_t level) {
  // The shift drops the prefix and all but the top zero bit.
  return level == kWorldLevel ? 0u : key << (2 * level);
}

uint32_t lastFinestDescendant(QuadKey key, int32_t level) {
  // A carry out of the highest code lands in the zero bit kept on top, so 0x9fffffff at level 1
  // gives 0x7fffffff.
  return level == kWorldLevel ? kLastFinestKey : ((key + 1u) << (2 * level)) - 1u;
}

}  // namespace quadix

extern "C" {

int32_t QuadixF2(QuadKey key, QuadKey* first, QuadKey* last) {
  const int32_t level = quadix::keyLevel(key);
  if (level < 0 || first == nullptr || last == nullptr) return -2;
  if (level == quadix::kFinestLevel) {
    *first = key;
    *last = key;
    return 0;
  }
  const KeyRange children = quadix::keysAtLevel(key, level, level - 1);
  *first = children.lo;
  *last = children.hi;
  return level == quadix::kWorldLevel ? 8 : 4;
}

int32_t QuadixF6(QuadKey key, int32_t targetLevel, KeyRange* out) {
  const int32_t level = quadix::keyLevel(key);
  if (level < 0 || !quadix::isLevel(targetLevel) || out == nullptr) return -1;
  *out = quadix::keysAtLevel(key, level, targetLevel);
  return 1;
}

int32_t QuadixF5(QuadKey a, QuadKey b) {
  const int32_t levelA = quadix::keyLevel(a);
  const int32_t levelB = quadix::keyLevel(b);
  if (levelA < 0 || levelB < 0) return -1;
  const uint32_t last = quadix::lastFinestDescendant(a, levelA);
  const uint32_t first = quadix::firstFinestDescendant(b, levelB);
  // Both lie in 0..0x7fffffff, so the difference fits.
  return last > first ? static_cast<int32_t>(last - first) : 0;
}
}
