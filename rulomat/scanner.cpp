/*
 * Turns a zero-terminated rule text into tokens, one for each call of next(), which moves a shared
 * cursor forward. Single characters are returned as their own codes, below the named tokens that
 * start at 257.
 */
#include "scanner.h"

namespace rulomat {

namespace {
bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr unsigned char kFirstHighByte = 0x80;
}  // namespace

int32_t minusTokenFor(unsigned char letter) {
  switch (letter) {
    case 'M': return kTokenMinusMonth;
    case 'd': return kTokenMinusDay;
    case 'f': return kTokenMinusFirst;
    case 'h': return kTokenMinusHour;
    case 'l': return kTokenMinusLast;
    case 'm': return kTokenMinusMinute;
    case 's': return kTokenMinusSecond;
    case 't': return kTokenMinusWeekday;
    case 'w': return kTokenMinusWeek;
    case 'y': return kTokenMinusYear;
    default: return 0;
  }
}

void Scanner::skipSpace() {
  while (isSpace(*cursor_)) ++cursor_;
}

int32_t Scanner::next() {
  skipSpace();
  const unsigned char c = *cursor_;
  // The cursor stays on the zero byte, so further calls return the end token again.
  if (c == 0) return kTokenEnd;
  if (c >= kFirstHighByte) return kTokenInvalid;
  ++cursor_;
  if (isDigit(c)) {
    uint64_t value = c - '0';
    while (isDigit(*cursor_)) {
      value = value * 10 + (*cursor_++ - '0');
      // Checking after each digit keeps the 64-bit value from overflowing; 4294967296 is refused.
      if (value > UINT32_MAX) return kTokenInvalid;
    }
    number_ = static_cast<uint32_t>(value);
    return kTokenNumber;
  }
  if ((c == '>' || c == '<') && *cursor_ == '=') {
    ++cursor_;
    return c == '>' ? kTokenGe : kTokenLe;
  }
  if (c == '-') {
    const unsigned char* afterMinus = cursor_;
    skipSpace();
    if (const int32_t token = minusTokenFor(*cursor_); token != 0) {
      ++cursor_;
      return token;
    }
    // No field letter follows, so the cursor goes back and a plain '-' is returned. "- h" is one
    // token, "-4" two.
    cursor_ = afterMinus;
  }
  return c;
}

}  // namespace rulomat
