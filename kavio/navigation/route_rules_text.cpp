/*
 * Presents reader items in the rule library's attribute form and reads the numbers that open their
 * texts. The texts are not copied, so the item must outlive the attribute made from it. Reading is
 * bounded by the length passed along, not by a terminator.
 */
#include "navigation/route_rules_text.h"

#include <algorithm>

#include "frame/leading_number.h"

namespace route_rules {

namespace {

// Leaves out the buffer's last character: a length of 12 in a buffer of 10 becomes 9.
int32_t Cut(uint32_t length, size_t buffer) { return static_cast<int32_t>(std::min<size_t>(length, buffer - 1)); }

// Skips blanks and a sign; returns the position after them and the sign.
int32_t SkipBlanksAndSign(const char* text, int32_t length, int* sign) {
  int32_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  *sign = 1;
  if (i < length && (text[i] == '+' || text[i] == '-')) *sign = text[i++] == '-' ? -1 : 1;
  return i;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

RulAttr AttrOf(const AttributeItem& item) {
  return RulAttr{item.code,
                 item.name,
                 item.value,
                 Cut(item.codeLength, sizeof item.code),
                 Cut(item.nameLength, sizeof item.name),
                 Cut(item.valueLength, sizeof item.value)};
}

int32_t LeadingNumber(const char* text, int32_t length) {
  // A negative length would turn into a huge size in the cast below.
  if (text == nullptr || length <= 0) return 0;
  return kavio::SaturatedInt32(
      kavio::ReadLeadingDigits(std::string_view(text, static_cast<size_t>(length)), " ", kavio::LeadingSign::Allowed));
}

double LeadingDecimal(const char* text, int32_t length) {
  if (text == nullptr) return 0;
  int sign = 1;
  int32_t i = SkipBlanksAndSign(text, length, &sign);
  double number = 0;
  for (; i < length && IsDigit(text[i]); ++i) number = number * 10 + (text[i] - '0');
  if (i < length && text[i] == '.') {
    double scale = 0.1;
    // Each digit weighs a tenth of the one before: ".25" gives 2 * 0.1 + 5 * 0.01.
    for (++i; i < length && IsDigit(text[i]); ++i, scale /= 10) number += (text[i] - '0') * scale;
  }
  return sign * number;
}

int32_t SecondBackslash(const char* text, int32_t length) {
  int32_t seen = 0;
  for (int32_t i = 0; text != nullptr && i < length; ++i)
    if (text[i] == '\\' && ++seen == 2) return i;
  return -1;
}

}  // namespace route_rules
