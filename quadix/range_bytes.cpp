// The portable byte form of a range list: byte 0 is 0, bytes 1-4 the range
// count, then lo and hi of each range, all big-endian.
#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "inconsistency.h"
#include "range_list.h"

namespace quadix {
namespace {

constexpr int32_t kHeaderBytes = 5;
constexpr int32_t kRangeBytes = 8;
constexpr uint8_t kFormMarker = 0;
constexpr uint8_t kTooShortMarker = 0xff;
// Largest count whose byte form has a length that fits an int32_t: 268435455 ranges take
// 2147483645 bytes.
constexpr int32_t kMaxStoredRanges = (std::numeric_limits<int32_t>::max() - kHeaderBytes) / kRangeBytes;

void putBigEndian(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}

uint32_t getBigEndian(const uint8_t* at) {
  // Each byte is widened before the shift; promoted to int, a first byte of 0x80 or more would
  // reach the sign bit.
  return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | uint32_t{at[3]};
}

}  // namespace

int32_t writeRangeBytes(const KeyRange* list, int32_t count, uint8_t* buffer, int32_t length) {
  if (count < 0 || (list == nullptr && count > 0) || buffer == nullptr || length < kHeaderBytes) return -2;
  if (!std::all_of(list, list + count, isListRange)) return -2;
  std::unique_ptr<KeyRange[]> merged;
  if (count > 0) {
    // Merging works in place and the caller's list is const, so a copy is merged.
    merged.reset(new (std::nothrow) KeyRange[count]);
    if (!merged) return -3;
    std::copy(list, list + count, merged.get());
  }
  const int32_t mergedCount = sortAndCoalesce(merged.get(), count);
  if (mergedCount < 0) return reportInconsistency();
  if (!std::all_of(merged.get(), merged.get() + mergedCount, isStoredRange)) return -2;
  // Checked before the multiplication below, which could otherwise overflow.
  if (mergedCount > kMaxStoredRanges) return -2;
  const int32_t needed = kHeaderBytes + kRangeBytes * mergedCount;
  // A short buffer gets only the marker, which readRangeBytes answers with -5, and the caller
  // learns the size: two merged ranges need 5 + 2 * 8 = 21 bytes.
  if (length < needed) {
    buffer[0] = kTooShortMarker;
    return needed;
  }
  buffer[0] = kFormMarker;
  putBigEndian(buffer + 1, static_cast<uint32_t>(mergedCount));
  uint8_t* at = buffer + kHeaderBytes;
  for (int32_t i = 0; i < mergedCount; ++i, at += kRangeBytes) {
    putBigEndian(at, merged[i].lo);
    putBigEndian(at + 4, merged[i].hi);
  }
  return needed;
}

// The stored count is checked against the buffer's length before anything is
// read, so a damaged or truncated form is refused rather than read past.
int32_t readRangeBytes(KeyRange* out, int32_t capacity, const uint8_t* buffer, int32_t length) {
  if (buffer == nullptr || length < kHeaderBytes || capacity < 0 || (out == nullptr && capacity > 0)) return -2;
  if (buffer[0] != kFormMarker) return -5;
  const uint32_t count = getBigEndian(buffer + 1);
  // Compared unsigned, so a stored 0xffffffff is refused instead of turning into -1. A length of
  // 20 holds (20 - 5) / 8 = 1 range.
  if (count > static_cast<uint32_t>((length - kHeaderBytes) / kRangeBytes)) return -2;
  const int32_t n = static_cast<int32_t>(count);
  // With too little room no range is decoded: out[0], if there is one, becomes a pair of invalid
  // keys, and the result tells the caller what capacity to bring. Capacity 0 with a null out just
  // asks for the count.
  if (n > capacity) {
    if (capacity > 0) out[0] = {QUADIX_NO_KEY, QUADIX_NO_KEY};
    return n;
  }
  const uint8_t* at = buffer + kHeaderBytes;
  for (int32_t i = 0; i < n; ++i, at += kRangeBytes) out[i] = {getBigEndian(at), getBigEndian(at + 4)};
  return n;
}

}  // namespace quadix

extern "C" {

int32_t QuadixF8(const KeyRange* list, int32_t count, uint8_t* buffer, int32_t length) {
  return quadix::writeRangeBytes(list, count, buffer, length);
}

int32_t QuadixF9(KeyRange* out, int32_t capacity, const uint8_t* buffer, int32_t length) {
  return quadix::readRangeBytes(out, capacity, buffer, length);
}
}
