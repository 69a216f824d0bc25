// Parents, children, ancestors and descendants of keys.
#ifndef QUADIX_KEY_FAMILY_H
#define QUADIX_KEY_FAMILY_H

#include <cstdint>

#include "quadix.h"

namespace quadix {

// The keys at targetLevel related to a valid key of the given level: its
// ancestor (twice) above, the key itself at the same level, its first and
// last descendant below (every key of targetLevel for the world).
KeyRange keysAtLevel(QuadKey key, int32_t level, int32_t targetLevel);

// First and last level-0 descendant of a valid key (0 and 0x7fffffff for the
// world).
uint32_t firstFinestDescendant(QuadKey key, int32_t level);
uint32_t lastFinestDescendant(QuadKey key, int32_t level);

}  // namespace quadix

#endif  // QUADIX_KEY_FAMILY_H
