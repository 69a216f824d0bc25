// The number that leads a text: blanks, a sign where the text may carry one, then decimal
// digits; what follows is the caller's. A text can hold more digits than any type, and what
// such a number becomes is the rule of the text's owner: each rule is one function below,
// said where it is declared, so that no reader decides it again on its own.
// Header-only and free of the rest of the program, for the readers' own libraries.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

namespace kavio {

// What leads a text, before any rule is applied.
struct LeadingDigits {
  bool any = false;  // at least one digit
  bool negative = false;
  // Saturated at kLeadingMagnitudeCap: a longer run of digits never overflows the scan and
  // stays beyond every bound below.
  std::uint64_t magnitude = 0;
  std::size_t end = 0;  // just past the last digit (past the blanks and sign without one)
};

inline constexpr std::uint64_t kLeadingMagnitudeCap = std::uint64_t{1} << 32;

enum class LeadingSign { Refused, Allowed };

// The blanks of stored files, as the C library's isspace has them.
inline constexpr std::string_view kStoredBlanks = " \t\n\v\f\r";

// Skips the characters in `blanks`, then one '+' or '-' when `sign` allows it, then reads the
// digits.
template <class Char>
constexpr LeadingDigits ReadLeadingDigits(std::basic_string_view<Char> text, std::string_view blanks,
                                          LeadingSign sign) {
  LeadingDigits digits;
  std::size_t i = 0;
  const auto isBlank = [blanks](Char c) { return std::ranges::any_of(blanks, [c](char b) { return c == Char(b); }); };
  while (i < text.size() && isBlank(text[i])) ++i;
  if (sign == LeadingSign::Allowed && i < text.size() && (text[i] == '+' || text[i] == '-'))
    digits.negative = text[i++] == '-';
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    digits.any = true;
    digits.magnitude =
        std::min(digits.magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0'), kLeadingMagnitudeCap);
  }
  digits.end = i;
  return digits;
}

// Saturate: a number beyond 32 bits stops at INT32_MIN or INT32_MAX; no digits read as 0. For
// typed texts and route rule values, where "larger than any" is still an answer.
constexpr std::int32_t SaturatedInt32(const LeadingDigits& digits) {
  const std::int64_t magnitude = static_cast<std::int64_t>(digits.magnitude);
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(digits.negative ? -magnitude : magnitude, INT32_MIN, INT32_MAX));
}

// Refuse: nothing for a number beyond 32 bits, which no field of a sound file holds; no digits
// read as 0.
constexpr std::optional<std::int32_t> CheckedInt32(const LeadingDigits& digits) {
  const std::int64_t magnitude = static_cast<std::int64_t>(digits.magnitude);
  const std::int64_t value = digits.negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// Refuse past a bound: nothing without digits, nor for a number at or past `end` (a positive
// bound that every number the caller knows lies below).
constexpr std::optional<std::int32_t> NumberBelow(const LeadingDigits& digits, std::int32_t end) {
  if (!digits.any || digits.negative || digits.magnitude >= static_cast<std::uint64_t>(end)) return std::nullopt;
  return static_cast<std::int32_t>(digits.magnitude);
}

// A decimal read as the C library's atof reads it (blanks and tabs, an optional sign, the
// longest number; 0 when there is none) whatever the program's locale. Not a number for a
// value beyond the doubles: a coordinate that far places nothing, where infinity would
// compare as a place.
inline double LeadingDecimalOrNaN(std::string_view text) {
  const char* first = text.data();
  const char* last = first + text.size();
  while (first < last && (*first == ' ' || *first == '\t')) ++first;
  if (first < last && *first == '+') ++first;
  double value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error == std::errc::result_out_of_range) return std::nan("");
  return error == std::errc() ? value : 0;
}

}  // namespace kavio
