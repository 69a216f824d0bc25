/*
 * Turns the leading bytes of a map file into a TgxHeader and answers questions about its levels
 * and classes. parseTgxHeader reads fields at fixed offsets into a local header, adds the extended
 * part for a nonzero version, and hands over the result once geometryFits accepts the section
 * layout. The queries then work on the copied values alone.
 */
#include "tgx_header.h"

#include <cstring>

#include "le_bytes.h"

namespace geodex {

namespace {

// The extended part follows the eight level masks, which end at 46 + 2 * 8 = 62. Its last block
// ends at 94 + 4 * 8 = 126, which is kHeaderMinBytes.
constexpr size_t kRouteRectAt = 62;
constexpr size_t kWords78At = 78;
constexpr size_t kClassTableAt = 94;

BinRect readRect(const uint8_t* p) { return BinRect{readI32(p), readI32(p + 4), readI32(p + 8), readI32(p + 12)}; }

// Every section the header names must lie inside the file; sums are 64-bit
// so that no field can wrap another past a check.
bool geometryFits(const TgxHeader& h, uint64_t fileSize) {
  // An all-zero layout would pass the next check, since 0 + 0 equals 0.
  if (h.indexOffset == 0 && h.indexCount == 0 && h.offsetTableOffset == 0) return false;
  const uint64_t indexEnd = uint64_t{h.indexOffset} + uint64_t{kIndexEntryBytes} * h.indexCount;
  if (indexEnd != h.offsetTableOffset) return false;
  // With an unknown size only the match between index end and offset table is checked.
  if (fileSize == 0) return true;
  // The table holds one offset more than there are records: 10 records take 44 bytes.
  const uint64_t offsetsEnd = uint64_t{h.offsetTableOffset} + 4 * (uint64_t{h.recordCount} + 1);
  const uint64_t metadataEnd = uint64_t{h.metadataOffset} + h.metadataLength;
  return offsetsEnd <= fileSize && metadataEnd <= fileSize;
}

}  // namespace

int32_t TgxHeader::lowestLevel() const {
  // Level 0 is skipped, so a mask there alone still gives 0, though allLevelMasks includes it.
  for (int level = 1; level < kResolutionLevels; ++level)
    if (levelMasks[level] != 0) return level;
  return 0;
}

int32_t TgxHeader::highestLevel() const {
  for (int level = kResolutionLevels - 1; level >= 1; --level)
    if (levelMasks[level] != 0) return level;
  return 0;
}

uint32_t TgxHeader::allLevelMasks() const {
  uint32_t all = 0;
  for (uint16_t mask : levelMasks) all |= mask;
  return all;
}

const ClassPriorities* TgxHeader::classEntry(uint8_t classChar) const {
  // A version-0 header has zeroed entries, which a classChar of 0 would otherwise match.
  if (isVersion0()) return nullptr;
  for (const ClassPriorities& entry : classes)
    if (entry.classChar == classChar) return &entry;
  return nullptr;
}

HeaderParse parseTgxHeader(const uint8_t* bytes, size_t count, uint64_t fileSize, TgxHeader* out) {
  // This one check covers the reads below, and it holds version-0 headers to the same 126 bytes.
  if (count < kHeaderMinBytes) return HeaderParse::kShort;
  TgxHeader h{};
  h.version = bytes[0];
  h.word4 = readU16(bytes + 4);
  h.byte6 = bytes[6];
  h.flags = bytes[7];
  h.rect = readRect(bytes + 8);
  h.metadataOffset = readU16(bytes + 24);
  h.metadataLength = readU16(bytes + 26);
  h.indexOffset = readU32(bytes + 28);
  h.indexCount = readU32(bytes + 32);
  h.offsetTableOffset = readU32(bytes + 36);
  h.recordCount = readU32(bytes + 40);
  h.word44 = readU16(bytes + 44);
  for (int level = 0; level < kResolutionLevels; ++level) h.levelMasks[level] = readU16(bytes + 46 + 2 * level);
  if (!h.isVersion0()) {
    h.routeRect = readRect(bytes + kRouteRectAt);
    for (int i = 0; i < 4; ++i) h.words78[i] = readU32(bytes + kWords78At + 4 * i);
    for (int i = 0; i < kClassEntries; ++i) {
      const uint8_t* entry = bytes + kClassTableAt + 8 * i;
      h.classes[i].classChar = entry[0];
      std::memcpy(h.classes[i].priorities, entry + 1, kSubcategories);
    }
  }
  // On kShort or kBad the caller's header stays untouched.
  if (!geometryFits(h, fileSize)) return HeaderParse::kBad;
  *out = h;
  return HeaderParse::kOk;
}

}  // namespace geodex
