/*
 * Finds the centre field in a bounded copy of the header and reads its two numbers in turn, each
 * read moving the cursor on to the character that ended it.
 */
#include "frame/index_centre.h"

#include <cstring>

#include "frame/leading_number.h"

namespace {

constexpr char kSeparator = '!';
constexpr char kNoCentre = '@';

// A decimal number that fits 32 bits, followed by `end` (or the end of the field).
bool ReadNumber(const char*& text, int32_t& value, char end) {
  const kavio::LeadingDigits digits =
      kavio::ReadLeadingDigits(std::string_view(text), kavio::kStoredBlanks, kavio::LeadingSign::Allowed);
  const std::optional<int32_t> n = kavio::CheckedInt32(digits);
  if (!digits.any || !n) return false;
  const char* after = text + digits.end;
  // The last number may also end with the text; the first must meet its blank.
  if (*after != end && !(end == kSeparator && *after == '\0')) return false;
  value = *n;
  text = after;
  return true;
}

}  // namespace

bool ParseIndexCentre(const char* header, BinPoint& centre) {
  char text[kIndexHeadBytes + 1] = {};
  // At most 80 bytes are copied, so the array's zeroed last byte still terminates the text.
  std::strncpy(text, header, kIndexHeadBytes);
  const char* first = std::strchr(text, kSeparator);
  const char* second = first ? std::strchr(first + 1, kSeparator) : nullptr;
  if (!second || second[1] == kNoCentre) return false;
  const char* field = second + 1;
  // Filled first, so a failure at the second number leaves the caller's centre alone.
  BinPoint read;
  if (!ReadNumber(field, read.y, ' ')) return false;
  ++field;
  if (!ReadNumber(field, read.x, kSeparator)) return false;
  centre = read;
  return true;
}
