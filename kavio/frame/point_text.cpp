/*
 * Turns "y, x" text into a map point by cutting at the first comma, trimming blanks, converting
 * each half and checking the world's bounds. The output point is written only after every step has
 * passed.
 */
#include "frame/point_text.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kavio {
namespace {

// Numbers past this read as it: outside the world, and still inside 64 bits.
constexpr int64_t kNumberCap = int64_t{std::numeric_limits<int32_t>::max()} + 1;

// A number of map units with blanks around it.
bool ReadCoordinate(std::u16string_view text, int64_t& value) {
  const size_t first = text.find_first_not_of(u' ');
  if (first == std::u16string_view::npos) return false;
  text = text.substr(first, text.find_last_not_of(u' ') - first + 1);
  return ReadMapUnits(text, value);
}

}  // namespace

// On failure value may already have changed: "12a" leaves 12 in it. A lone sign is refused.
bool ReadMapUnits(std::u16string_view text, int64_t& value) {
  const bool negative = !text.empty() && text.front() == u'-';
  if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) text.remove_prefix(1);
  if (text.empty()) return false;
  value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    // Capping at each digit keeps the next multiplication by ten far inside 64 bits, however long
    // the text.
    value = std::min(kNumberCap, value * 10 + (c - u'0'));
  }
  if (negative) value = -value;
  return true;
}

bool ReadPointText(const CString& text, BinPoint& point) {
  const int comma = text.Find(u',');
  if (comma < 0) return false;
  int64_t y = 0, x = 0;
  // A second comma stays in the right half and fails there, so "1,2,3" is refused.
  if (!ReadCoordinate(text.Left(comma).str(), y) || !ReadCoordinate(text.Mid(comma + 1).str(), x)) return false;
  if (!IsInsideWorld(y, x)) return false;
  point = BinPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)};
  return true;
}

}  // namespace kavio
