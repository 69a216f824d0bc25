// The Tgm map container: a 96-byte header and fixed-width member entries,
// each followed by a copy of its member's Tgx header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fixcalc.h"

namespace geodex {

inline constexpr uint32_t kContainerHeaderBytes = 96;
inline constexpr uint32_t kMemberEntryFixedBytes = 647;

struct ContainerHeader {
  uint8_t bytes0to4[5];
  uint32_t words5[4];
  BinRect rect;
  uint32_t words37[2];
  uint16_t word45;
  uint32_t words47[2];
  uint16_t word55;
  uint32_t firstMemberOffset;
  uint32_t word61;
  uint16_t memberCount;
  uint32_t firstLayerOffset;
  uint32_t word71;
  uint16_t layerCount;
  uint8_t mapLayers;
  uint32_t words78[2];
  uint16_t word86;
  uint32_t words88[2];
};

// Parses the fields that the count bytes reach: 1 when all 96 were there,
// -1 when parsing stopped at a field the bytes do not reach.
int32_t parseContainerHeader(const uint8_t* bytes, size_t count, ContainerHeader* out);

struct MemberDescriptor {
  uint8_t kind = 0;
  uint32_t layerValue = 0;
  std::string path;
  std::string compile;
  std::string fileName;
  std::string encoding;
  uint8_t language[4] = {};
  uint16_t permanentId = 0;
  uint16_t headerLength = 0;    // n as the entry states it
  std::vector<uint8_t> header;  // the bytes of the copy that were read
};

// Parses one member entry from count bytes; fields the bytes do not reach
// stay empty, and the header copy holds at most n bytes of what was read.
MemberDescriptor parseMemberEntry(const uint8_t* bytes, size_t count);

}  // namespace geodex
