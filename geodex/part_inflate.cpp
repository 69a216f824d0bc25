// Expansion of compressed record parts into their decoded form.
#include <zlib.h>

#include "le_bytes.h"
#include "record_cache.h"

namespace geodex {

namespace {

// u16 stored length and u16 decoded length in front of the zlib stream.
constexpr std::uint32_t kEnvelopeBytes = 4;
// A zlib stream has at least a 2-byte header.
constexpr std::uint32_t kMinStoredLength = kEnvelopeBytes + 2;
constexpr std::uint32_t kLengthBytes = 2;

}  // namespace

bool isCompressedPartPlausible(const std::uint8_t* stored, std::uint32_t storedLength, std::uint32_t length) {
  return stored != nullptr && storedLength >= kMinStoredLength && length >= kLengthBytes &&
         readU16(stored + kLengthBytes) == length;
}

InflateResult inflatePart(const std::uint8_t* stored, std::uint32_t storedLength, std::uint8_t* out,
                          std::uint32_t length) {
  if (!isCompressedPartPlausible(stored, storedLength, length)) return InflateResult::kDamaged;
  out[0] = stored[2];
  out[1] = stored[3];
  uLongf expanded = length - kLengthBytes;
  int result = uncompress(out + kLengthBytes, &expanded, stored + kEnvelopeBytes, storedLength - kEnvelopeBytes);
  if (result == Z_MEM_ERROR) return InflateResult::kNoMemory;
  return result == Z_OK && expanded == length - kLengthBytes ? InflateResult::kInflated : InflateResult::kDamaged;
}

}  // namespace geodex
