// Reading the attribute texts that the route callbacks get: characters by position within a
// text's length, attribute types, and the numbers at the start of a text.
#pragma once

#include <cstdint>

#include <geodex.h>
#include <rulomat.h>

namespace route_rules {

// Request mode 1 lists no restrictions and gives highways and links no kinds of their own.
constexpr int32_t kModeUnrestricted = 1;

// Character `index` of a text of `length` characters; 0 beyond it or without a text.
inline char CharAt(const char* text, int32_t length, int32_t index) {
  return text != nullptr && index >= 0 && index < length ? text[index] : '\0';
}

// Whether characters 1 and 2 of the attribute's code are `type`.
inline bool IsType(const RulAttr& a, const char type[2]) {
  return CharAt(a.code, a.kind, 1) == type[0] && CharAt(a.code, a.kind, 2) == type[1];
}

// The item as the rule library reads it: the reader's name text is the value, its value text
// the condition. Lengths are cut to the item's buffers.
RulAttr AttrOf(const AttributeItem& item);

// The number at the start of a text: leading blanks, an optional sign and digits (0 without
// digits; saturated at the 32-bit limits).
int32_t LeadingNumber(const char* text, int32_t length);

// The same with an optional point and fraction.
double LeadingDecimal(const char* text, int32_t length);

// The position of the second backslash of a text, or -1.
int32_t SecondBackslash(const char* text, int32_t length);

}  // namespace route_rules
