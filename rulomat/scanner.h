// Splits a rule text into tokens.
#pragma once

#include <cstdint>

namespace rulomat {

enum Token : int32_t {
  kTokenEnd = 0,
  kTokenGe = 257,
  kTokenLe = 258,
  kTokenMinusMonth = 259,
  kTokenMinusDay = 260,
  kTokenMinusFirst = 261,
  kTokenMinusHour = 262,
  kTokenMinusLast = 263,
  kTokenMinusMinute = 264,
  kTokenMinusSecond = 265,
  kTokenMinusWeekday = 266,
  kTokenMinusWeek = 267,
  kTokenMinusYear = 268,
  kTokenNumber = 269,
  // A byte of 128 or more, or a number beyond 32 bits: the text is invalid.
  kTokenInvalid = 270,
};

class Scanner {
 public:
  // text must stay valid and end in a zero byte.
  explicit Scanner(const char* text) : cursor_(reinterpret_cast<const unsigned char*>(text)) {}

  // The next token; its value, for a number, is in number().
  int32_t next();
  uint32_t number() const { return number_; }

 private:
  void skipSpace();

  const unsigned char* cursor_;
  uint32_t number_ = 0;
};

// The minus token for a field letter, or 0 when the letter has none.
int32_t minusTokenFor(unsigned char letter);

}  // namespace rulomat
