/*
 * Takes the leading one bits as the level, refusing over 15 before the mask's shift goes negative.
 */
#include <bit>

#include "key_layout.h"

namespace quadix {

int32_t keyLevel(QuadKey key) {
  const int32_t level = std::countl_one(key);
  if (level > kWorldLevel || (key & mustBeZeroMask(level)) != 0) return -2;
  return level;
}

}  // namespace quadix

extern "C" int32_t QuadixF1(QuadKey key) { return quadix::keyLevel(key); }
