// The fixed header at the start of a Tgx map file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fixcalc.h"
#include "record_cache.h"  // kIndexEntryBytes

namespace geodex {

inline constexpr uint32_t kHeaderReadBytes = 500;  // what the reader asks for
inline constexpr uint32_t kHeaderMinBytes = 126;   // what a file must give
inline constexpr int kResolutionLevels = 8;
inline constexpr int kClassEntries = 4;
inline constexpr int kSubcategories = 7;

inline constexpr uint8_t kFlagWideDescriptors = 0x01;  // 12-byte feature descriptors
inline constexpr uint8_t kFlagCompressed = 0x04;

struct ClassPriorities {
  uint8_t classChar;
  uint8_t priorities[kSubcategories];  // per subcategory '1'..'7': bit p - 1 for priority p
};

struct TgxHeader {
  uint8_t version;  // high nibble major, low nibble minor; 0 = version-0 header
  uint16_t word4;
  uint8_t byte6;
  uint8_t flags;
  BinRect rect;
  uint16_t metadataOffset;
  uint16_t metadataLength;
  uint32_t indexOffset;
  uint32_t indexCount;
  uint32_t offsetTableOffset;
  uint32_t recordCount;
  uint16_t word44;
  uint16_t levelMasks[kResolutionLevels];
  // Version 1.0 and later only; zero for a version-0 header.
  BinRect routeRect;
  uint32_t words78[4];
  ClassPriorities classes[kClassEntries];

  bool isVersion0() const { return version == 0; }
  bool compressed() const { return (flags & kFlagCompressed) != 0; }
  uint32_t descriptorSize() const { return (flags & kFlagWideDescriptors) ? 12u : 10u; }
  // Lowest and highest resolution level 1..7 with a nonzero key-level mask;
  // both 0 when there is none.
  int32_t lowestLevel() const;
  int32_t highestLevel() const;
  uint32_t allLevelMasks() const;
  // The per-class entry whose class byte is classChar, or null.
  const ClassPriorities* classEntry(uint8_t classChar) const;
};

enum class HeaderParse { kOk, kShort, kBad };

// Parses the header bytes; fileSize, when known (nonzero), bounds every
// section the header points at.
HeaderParse parseTgxHeader(const uint8_t* bytes, size_t count, uint64_t fileSize, TgxHeader* out);

}  // namespace geodex
