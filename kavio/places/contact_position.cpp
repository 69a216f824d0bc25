/*
 * Splits, rewrites and reads a two-part position text; an update goes through the split, so the
 * other part is carried over unread.
 */
#include "places/contact_position.h"

#include "frame/point_text.h"

namespace kavio {

constexpr char16_t kPartSeparator = u';';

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
  // Home 5,7 put into "W1,2;" gives "W1,2;H5,7"; put into an empty text it gives ";H5,7".
  return parts.work + CString(u";") + parts.home;
}

BOOL ReadPositionPart(const CString& part, char16_t kind, BinPoint& point) {
  if (part.IsEmpty() || part[0] != kind) return FALSE;
  return ReadPointText(part.Mid(1), point) ? TRUE : FALSE;
}

}  // namespace kavio
