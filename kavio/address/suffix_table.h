// The street-type table ("Suffix.dat"): a header that says, for each initial letter A to Z,
// where that letter's bucket lies in the file, and the buckets of "WORD!ABBREVIATION*"
// records. Every byte may carry its top bit, which reading clears up to the first zero byte.
// Plain C++ over a byte source, so that the program, its tests and the fuzz target share it.
// The header length, bucket offsets and lengths come from the file and are treated as hostile:
// bounded and checked against the file's size before anything is allocated or read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "address/index_core.h"

namespace kavio {

// The header's first bytes hold its length as a decimal number.
inline constexpr std::size_t kSuffixLengthDigits = 10;
inline constexpr std::uint32_t kMaxSuffixHeaderLength = 4096;
// A bucket holds the records of one letter: a few hundred bytes in any real table.
inline constexpr std::uint32_t kMaxSuffixBucketLength = 65536;
inline constexpr int kSuffixLetters = 26;
// After the header's first '*', one field a letter: "offset!length" padded to this width.
inline constexpr std::size_t kSuffixFieldWidth = 20;

struct SuffixBucket {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

// The value of the leading decimal digits of `text`, held at UINT32_MAX; 0 without digits.
std::uint32_t LeadingDigits(std::string_view text);

class SuffixTable {
 public:
  // Reads the header from `source`, which must outlive the table. False when the file is
  // shorter than the length field or the length it gives, the length lies outside
  // 10 .. kMaxSuffixHeaderLength, or the header holds no '*' with all 26 fields after it.
  bool Open(inx::ByteSource& source);
  bool IsOpen() const { return source_ != nullptr; }
  const std::array<SuffixBucket, kSuffixLetters>& Buckets() const { return buckets_; }

  // The records of the bucket of letter 0 (A) .. 25 (Z), top bits cleared, up to the first zero
  // byte. Empty when the table is not open, the letter lies outside, or the bucket reaches past
  // the file's end or over kMaxSuffixBucketLength, or its bytes cannot all be read.
  std::optional<std::string> ReadSuffixBucket(int letter) const;

 private:
  inx::ByteSource* source_ = nullptr;
  std::array<SuffixBucket, kSuffixLetters> buckets_{};
};

// The abbreviation of the first record of `records` whose word equals `word`; records end
// with '*' (an unended last one is ignored), word and abbreviation are split at the first '!'.
std::optional<std::string> FindSuffix(std::string_view records, std::string_view word);

}  // namespace kavio
