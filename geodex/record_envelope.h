// Record parts on disk and their decoding into the record cache.
//
// A record's bytes hold one or more parts. Uncompressed: u16 N (the part's
// length, these two bytes included) and N - 2 bytes, decoded as they stand.
// Compressed: u16 S (stored length, these four bytes included), u16 U, then
// S - 4 bytes of zlib stream expanding to U - 2 bytes; the decoded part is
// U bytes, the u16 U followed by the expansion.
#pragma once

#include <cstdint>

#include "geodex.h"

namespace geodex {

inline constexpr uint32_t kEmptySpanBelow = 3;  // shorter records hold nothing
inline constexpr uint32_t kMinCompressedPart = 6;

struct PartRead {
  const uint8_t* body = nullptr;  // the decoded part, inside a cache entry
  void* block = nullptr;          // the cache entry's arena payload
  uint32_t length = 0;            // decoded length
  uint32_t storedLength = 0;      // bytes on disk: the next part starts here after
};

// kMissing: no such record or part (an empty record, a key the index does
// not hold); kFailed: the bytes are damaged or unreadable.
enum class PartResult { kRead, kMissing, kFailed };

enum class StoreResult { kStored, kDamaged, kNoRoom };

// Checks the envelope of the part at bytes (available bytes up to its
// record's end, at most kBlockBytes), decodes it into the record cache and
// checks the decoded part. A part that fails is not kept; the source is not
// marked.
StoreResult storePart(TgxSource* source, uint32_t key, uint16_t part, const uint8_t* bytes, uint32_t available,
                      PartRead* out);

// Reads part `part` of the record with key, which starts at offset inside the
// record span ending at end, from the cache or the file (blockReadKb as the
// handle's block-read size). kFailed also marks the source failed.
PartResult readPart(Geodexer* handle, TgxSource* source, uint32_t key, uint16_t part, uint32_t offset, uint32_t end,
                    int32_t blockReadKb, PartRead* out);

// Reads part `part` of the record with key, following the parts from part 0.
// *offset and *end receive the part's file offset and its record's end.
PartResult readRecordPart(Geodexer* handle, TgxSource* source, uint32_t key, uint16_t part, int32_t blockReadKb,
                          PartRead* out, uint32_t* offset, uint32_t* end);

}  // namespace geodex
