/*
 * Serves small reads from the handle's block buffer, going to the source only when the wanted
 * range is not wholly held.
 */
#include "block_buffer.h"

#include <algorithm>

#include "handle.h"
#include "map_source.h"

namespace geodex {

uint32_t readThroughBlock(Geodexer* handle, TgxSource* source, uint32_t offset, uint32_t length, const uint8_t** out,
                          uint32_t fillBytes) {
  BlockBuffer& block = handle->block;
  if (!block.data || length > kBlockBytes) return 0;
  if (!block.holds(source->number, offset, length)) {
    const uint32_t want = std::clamp(fillBytes, length, kBlockBytes);
    ++handle->cacheReads;
    const int32_t got = source->read(source->readContext, offset, want, block.data, 0);
    if (got <= 0) {
      // A failed read may have overwritten part of the data, so the old range must not be served
      // again.
      block.empty();
      return 0;
    }
    block.owner = source->number;
    block.offset = offset;
    block.count = std::min(static_cast<uint32_t>(got), want);
  }
  *out = block.data + (offset - block.offset);
  // After a short read this may be less than length.
  const uint64_t available = uint64_t{block.offset} + block.count - offset;
  return static_cast<uint32_t>(std::min<uint64_t>(available, length));
}

}  // namespace geodex
