#include "frame/point_text.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kavio {
namespace {

// The world in map units: 180 degrees east and west, 90 north and south.
constexpr int64_t kWorldHalfWidth = 134217728;
constexpr int64_t kWorldHalfHeight = 67108864;
// Numbers past this read as it: outside the world, and still inside 64 bits.
constexpr int64_t kNumberCap = int64_t{std::numeric_limits<int32_t>::max()} + 1;

bool ReadCoordinate(const std::u16string& text, int64_t& value) {
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && text[i] == u' ') ++i;
  };
  skipBlanks();
  const bool negative = i < text.size() && text[i] == u'-';
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ++i;
  const size_t digits = i;
  value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    value = std::min(kNumberCap, value * 10 + (text[i] - u'0'));
  if (i == digits) return false;
  skipBlanks();
  if (negative) value = -value;
  return i == text.size();
}

}  // namespace

bool ReadPointText(const CString& text, BinPoint& point) {
  const int comma = text.Find(u',');
  if (comma < 0) return false;
  int64_t y = 0, x = 0;
  if (!ReadCoordinate(text.Left(comma).str(), y) || !ReadCoordinate(text.Mid(comma + 1).str(), x)) return false;
  if (x < -kWorldHalfWidth || x > kWorldHalfWidth || y < -kWorldHalfHeight || y > kWorldHalfHeight) return false;
  point = BinPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)};
  return true;
}

}  // namespace kavio
