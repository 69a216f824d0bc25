#include "frame/index_centre.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr char kSeparator = '!';
constexpr char kNoCentre = '@';

// A decimal number that fits 32 bits, followed by `end` (or the end of the field).
bool ReadNumber(const char*& text, int32_t& value, char end) {
  char* after = nullptr;
  errno = 0;
  const long long n = std::strtoll(text, &after, 10);
  if (after == text || errno == ERANGE || n < std::numeric_limits<int32_t>::min() ||
      n > std::numeric_limits<int32_t>::max())
    return false;
  if (*after != end && !(end == kSeparator && *after == '\0')) return false;
  value = static_cast<int32_t>(n);
  text = after;
  return true;
}

}  // namespace

bool ParseIndexCentre(const char* header, BinPoint& centre) {
  char text[kIndexHeadBytes + 1] = {};
  std::strncpy(text, header, kIndexHeadBytes);
  const char* first = std::strchr(text, kSeparator);
  const char* second = first ? std::strchr(first + 1, kSeparator) : nullptr;
  if (!second || second[1] == kNoCentre) return false;
  const char* field = second + 1;
  BinPoint read;
  if (!ReadNumber(field, read.y, ' ')) return false;
  ++field;
  if (!ReadNumber(field, read.x, kSeparator)) return false;
  centre = read;
  return true;
}
