/*
 * Reads the street-type table from a byte source and finds a word's abbreviation among one
 * letter's records. Open has to succeed first: it checks the header and notes where each letter's
 * bucket lies. ReadSuffixBucket then fetches a single bucket on demand, and FindSuffix searches
 * the text it returns.
 */
#include "address/suffix_table.h"

#include <limits>

#include "frame/scramble.h"

namespace kavio {

namespace {

constexpr std::uint32_t kMinHeaderLength = kSuffixLengthDigits;

// `count` bytes at `offset` as text: top bits cleared up to the first zero byte, cut there.
// Empty when fewer bytes arrive.
std::optional<std::string> ReadStripped(inx::ByteSource& source, std::uint64_t offset, std::size_t count) {
  // The extra zero byte ends the text for the calls below even when the file's bytes hold no zero.
  std::string bytes(count + 1, '\0');
  if (source.ReadAt(offset, bytes.data(), count) != count) return std::nullopt;
  StripHighBits(bytes.data());
  bytes.resize(std::char_traits<char>::length(bytes.c_str()));
  return bytes;
}

// "120!45" followed by padding gives offset 120 and length 45, as reading stops at the first
// character that is no digit. A side without digits counts as 0.
std::optional<SuffixBucket> ParseField(std::string_view field) {
  const std::size_t mark = field.find('!');
  if (mark == std::string_view::npos) return std::nullopt;
  return SuffixBucket{LeadingDigits(field), LeadingDigits(field.substr(mark + 1))};
}

}  // namespace

std::uint32_t LeadingDigits(std::string_view text) {
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    const auto digit = static_cast<std::uint32_t>(c - '0');
    // Tested before multiplying, so nothing wraps: after 429496729 a 5 still gives 4294967295,
    // while a 6 is held at that limit.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return value;
}

bool SuffixTable::Open(inx::ByteSource& source) {
  // Closed first and opened again only after the last field, so a failed Open leaves the table
  // closed even if some buckets were replaced.
  source_ = nullptr;
  const std::optional<std::string> lengthField = ReadStripped(source, 0, kSuffixLengthDigits);
  if (!lengthField) return false;
  const std::uint32_t length = LeadingDigits(*lengthField);
  if (length < kMinHeaderLength || length > kMaxSuffixHeaderLength) return false;
  // The length counts from the start of the file, so the length field is read again as part of the
  // header.
  const std::optional<std::string> header = ReadStripped(source, 0, length);
  if (!header) return false;
  const std::size_t star = header->find('*');
  if (star == std::string::npos) return false;
  const std::string_view fields = std::string_view(*header).substr(star + 1);
  // 26 fields of 20 make 520 characters. A zero byte among them has already cut the text and fails
  // here.
  if (fields.size() < kSuffixLetters * kSuffixFieldWidth) return false;
  for (int letter = 0; letter < kSuffixLetters; ++letter) {
    const std::optional<SuffixBucket> bucket =
        ParseField(fields.substr(static_cast<std::size_t>(letter) * kSuffixFieldWidth, kSuffixFieldWidth));
    if (!bucket) return false;
    buckets_[static_cast<std::size_t>(letter)] = *bucket;
  }
  source_ = &source;
  return true;
}

std::optional<std::string> SuffixTable::ReadSuffixBucket(int letter) const {
  if (!source_ || letter < 0 || letter >= kSuffixLetters) return std::nullopt;
  const SuffixBucket& bucket = buckets_[static_cast<std::size_t>(letter)];
  if (bucket.length > kMaxSuffixBucketLength) return std::nullopt;
  // Added in 64 bits: offset 4294967295 with length 10 would wrap to 9 in 32 bits and pass.
  if (std::uint64_t{bucket.offset} + bucket.length > source_->Size()) return std::nullopt;
  return ReadStripped(*source_, bucket.offset, bucket.length);
}

std::optional<std::string> FindSuffix(std::string_view records, std::string_view word) {
  for (std::size_t end = records.find('*'); end != std::string_view::npos; end = records.find('*')) {
    const std::string_view record = records.substr(0, end);
    records.remove_prefix(end + 1);
    const std::size_t mark = record.find('!');
    // The whole word must match: in "ST!ST*AVENUE!AVE*" the word "AVENUE" gives "AVE", but "AVE"
    // finds nothing. A record without '!' is passed over.
    if (mark != std::string_view::npos && record.substr(0, mark) == word) {
      return std::string(record.substr(mark + 1));
    }
  }
  return std::nullopt;
}

}  // namespace kavio
