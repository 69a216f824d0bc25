#include "places/contact_position.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kavio {
namespace {

constexpr char16_t kPartSeparator = u';';
// The world in map units: 180 degrees east and west, 90 north and south.
constexpr int64_t kWorldHalfWidth = 134217728;
constexpr int64_t kWorldHalfHeight = 67108864;
// Numbers past this read as it: outside the world, and still inside 64 bits.
constexpr int64_t kNumberCap = int64_t{std::numeric_limits<int32_t>::max()} + 1;

// A signed decimal number filling text[from, to), saturating; FALSE for anything else.
bool ReadNumber(const std::u16string& text, size_t from, size_t to, int64_t& value) {
  const bool negative = from < to && text[from] == u'-';
  if (negative) ++from;
  if (from == to) return false;
  value = 0;
  for (size_t i = from; i < to; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    value = std::min(kNumberCap, value * 10 + (text[i] - u'0'));
  }
  if (negative) value = -value;
  return true;
}

}  // namespace

PositionParts SplitPositionText(const CString& text) {
  const int separator = text.Find(kPartSeparator);
  if (separator < 0) return {};
  return {text.Left(separator), text.Mid(separator + 1)};
}

CString UpdatePositionText(const CString& current, char16_t part, int32_t y, int32_t x) {
  PositionParts parts = SplitPositionText(current);
  CString numbers;
  numbers.Format(u"%ld,%ld", static_cast<long>(y), static_cast<long>(x));
  const char16_t letter[] = {part, u'\0'};
  (part == kWorkPart ? parts.work : parts.home) = CString(letter) + numbers;
  return parts.work + CString(u";") + parts.home;
}

BOOL ReadPositionPart(const CString& part, char16_t kind, BinPoint& point) {
  const std::u16string& text = part.str();
  const size_t comma = text.find(u',');
  if (text.empty() || text[0] != kind || comma == std::u16string::npos) return FALSE;
  int64_t y = 0, x = 0;
  if (!ReadNumber(text, 1, comma, y) || !ReadNumber(text, comma + 1, text.size(), x)) return FALSE;
  if (y < -kWorldHalfHeight || y > kWorldHalfHeight || x < -kWorldHalfWidth || x > kWorldHalfWidth) return FALSE;
  point = BinPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)};
  return TRUE;
}

}  // namespace kavio
