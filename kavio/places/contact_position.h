// The position a contact keeps for its addresses: one text "W<y>,<x>;H<y>,<x>", the work
// part before the ';' and the home part after it, either part possibly empty, numbers in map
// units. Plain functions, shared by every writer of the text and by its readers.
#pragma once

#include <fixcalc.h>
#include "platform/cstring.h"

namespace kavio {

inline constexpr char16_t kWorkPart = u'W';
inline constexpr char16_t kHomePart = u'H';

struct PositionParts {
  CString work;  // "" or "W<y>,<x>"
  CString home;  // "" or "H<y>,<x>"
};

// The two parts of a position text; a text without ';' has neither.
PositionParts SplitPositionText(const CString& text);

// The text with the part of kind `part` (kWorkPart or kHomePart) replaced by the point's,
// the other part kept; always "work;home".
CString UpdatePositionText(const CString& current, char16_t part, int32_t y, int32_t x);

// The point of one part ("H45484900,19014177"): FALSE for an empty part, a part that is not
// its letter and two numbers, or a point outside the world.
BOOL ReadPositionPart(const CString& part, char16_t kind, BinPoint& point);

}  // namespace kavio
