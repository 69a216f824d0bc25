// A map point's text, "y, x" in map units (latitude first), as found places, labels and
// contacts keep it. Plain functions, so that every reader of the text agrees on it.
#pragma once

#include <fixcalc.h>

#include "platform/cstring.h"

#include <cstdint>
#include <string_view>

namespace kavio {

// The world in map units: 180 degrees east and west, 90 north and south.
inline constexpr int64_t kWorldHalfWidth = 134217728;
inline constexpr int64_t kWorldHalfHeight = 67108864;

inline bool IsInsideWorld(int64_t y, int64_t x) {
  return y >= -kWorldHalfHeight && y <= kWorldHalfHeight && x >= -kWorldHalfWidth && x <= kWorldHalfWidth;
}

// A number of map units filling the whole text: a sign allowed, then decimal digits; numbers
// far outside the world saturate rather than wrap. FALSE for anything else.
bool ReadMapUnits(std::u16string_view text, int64_t& value);

// The point of "y, x": two decimal numbers with blanks around them, a sign allowed. FALSE,
// the point untouched, for any other text or a point outside the world (numbers far outside
// it saturate rather than wrap).
bool ReadPointText(const CString& text, BinPoint& point);

}  // namespace kavio
