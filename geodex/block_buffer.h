// The handle's 64 KB block buffer: every read of a header, index page,
// offset page, record or container entry goes through it, so that
// neighbouring requests cost one file read.
#pragma once

#include <cstdint>

#include "geodex.h"

namespace geodex {

inline constexpr uint32_t kBlockBytes = 65536;
inline constexpr int32_t kNoBlockOwner = -1;
inline constexpr int32_t kContainerBlockOwner = -2;  // a container file's bytes

struct BlockBuffer {
  uint8_t* data = nullptr;        // kBlockBytes from the arena
  int32_t owner = kNoBlockOwner;  // source number whose bytes it holds
  uint32_t offset = 0;
  uint32_t count = 0;

  bool holds(int32_t who, uint64_t from, uint64_t length) const {
    return owner == who && from >= offset && from + length <= uint64_t{offset} + count;
  }
  void empty() {
    owner = kNoBlockOwner;
    offset = count = 0;
  }
};

// The bytes [offset, offset + length) of the source (length at most
// kBlockBytes): *out points into the block buffer and the result is how many
// of them it holds, 0 when nothing could be read. A miss refills the buffer
// with fillBytes (at least length) read at offset.
uint32_t readThroughBlock(Geodexer* handle, TgxSource* source, uint32_t offset, uint32_t length, const uint8_t** out,
                          uint32_t fillBytes = kBlockBytes);

}  // namespace geodex
