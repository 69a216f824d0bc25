// Regions of the arena: making them from caller buffers, finding blocks by
// their payloads, and walking them for accounting and consistency checks.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <type_traits>

#include "arena.h"

namespace geodex {

namespace {

constexpr std::uint32_t kArenaMagic = 0x61726e61;  // "arna"

// Reduces bytes by what is skipped, so callers must size their chunks after this call. The outer
// remainder turns a full step into 0 for an address that is aligned already. A buffer no longer
// than the skip ends up with 0 bytes.
std::byte* alignUp(void* buffer, std::uint32_t& bytes) {
  auto address = reinterpret_cast<std::uintptr_t>(buffer);
  std::uintptr_t skip = (kPayloadAlignment - address % kPayloadAlignment) % kPayloadAlignment;
  bytes = bytes > skip ? bytes - static_cast<std::uint32_t>(skip) : 0;
  return static_cast<std::byte*>(buffer) + skip;
}

// Regions are cut into chunks that offsets can address; each keeps the
// region alignment so that the payload rule holds in every chunk.
std::uint32_t chunkBytes(std::uint32_t remaining) { return std::min(remaining, kMaxRegionBytes) & ~3u; }

// Counts the regions addMemory will make, using the same chunkBytes steps as its loop. A tail
// shorter than kMinRegionBytes is not counted and stays unused.
std::uint32_t chunksIn(std::uint32_t bytes) {
  std::uint32_t count = 0;
  while (chunkBytes(bytes) >= kMinRegionBytes) {
    bytes -= chunkBytes(bytes);
    ++count;
  }
  return count;
}

}  // namespace

static_assert(sizeof(Arena) <= kRegionHeaderBytes, "the arena lives in its first region's header");
static_assert(std::is_standard_layout_v<Arena>, "region 0's RegionHeader is the arena's first member");
static_assert(kFirstBlockOffset % 4 == 0);

Arena* Arena::create(void* buffer, std::uint32_t bytes) {
  if (buffer == nullptr) return nullptr;
  std::byte* base = alignUp(buffer, bytes);
  std::uint32_t first = chunkBytes(bytes);
  if (first < kMinRegionBytes) return nullptr;
  auto* arena = new (base) Arena();
  arena->magic_ = kArenaMagic;
  arena->formatRegion(base, first);
  // The result is not passed on: the arena already works with its first region, even if the rest
  // cannot be added.
  if (bytes - first >= kMinRegionBytes) arena->addMemory(base + first, bytes - first);
  return arena;
}

// Reads magic_ through the handle, so a handle that is not null must at least point to readable
// memory.
Arena* Arena::fromHandle(TgxArena* handle) {
  auto* arena = reinterpret_cast<Arena*>(handle);
  return arena != nullptr && arena->magic_ == kArenaMagic ? arena : nullptr;
}

std::int32_t Arena::addMemory(void* buffer, std::uint32_t bytes) {
  if (buffer == nullptr) return TGX_ARENA_BAD_ARGUMENT;
  std::byte* base = alignUp(buffer, bytes);
  std::uint32_t chunks = chunksIn(bytes);
  if (chunks == 0) return TGX_ARENA_BAD_ARGUMENT;
  // Checked before anything is formatted, so a buffer is added whole or not at all: if it needs
  // three regions and two are left, none is made.
  if (chunks > kMaxRegions - regionCount_) return TGX_ARENA_BUSY;
  while (chunks-- > 0) {
    std::uint32_t size = chunkBytes(bytes);
    formatRegion(base, size);
    base += size;
    bytes -= size;
  }
  return 1;
}

// Region layout: header, a zero word (no block before the first one), one
// free block over the middle, and an end marker that stays allocated and
// locked so that merging stops at both ends.
void Arena::formatRegion(std::byte* base, std::uint32_t bytes) {
  std::uint32_t index = regionCount_++;
  // The base and the head's byte count must be set before the refs below are used, because
  // endMarkerOf reads the count and at() has to find the region.
  regions_[index] = base;
  // Region 0's header is a member of the Arena that already lives at this address; constructing
  // another over it would be wrong.
  auto* head = index == 0 ? &region_ : new (base) RegionHeader();
  head->bytes = bytes;
  head->index = index;
  storeWord(makeRef(index, kRegionHeaderBytes), 0);

  ArenaRef end = endMarkerOf(index);
  BlockHeader& marker = *new (at(end)) BlockHeader();
  marker.useCount = 1;
  marker.lockCount = 1;

  ArenaRef start = makeRef(index, kFirstBlockOffset);
  // The span reaches up to the end marker, so a walk in steps of size plus kTrailerBytes lands
  // exactly on it.
  treeInsert(makeFreeBlock(start, end - start));
}

ArenaRef Arena::endMarkerOf(std::uint32_t index) const { return makeRef(index, region(index).bytes - kEndMarkerBytes); }

// Gives the gap between a block's start and its header, which is needed when the payload would
// otherwise be misaligned. A block's ref names the header, while its size counts from the start:
// pad, header and payload, but not the trailer.
std::uint32_t Arena::padAt(ArenaRef start) {
  return (offsetOf(start) + kBlockHeaderBytes) % kPayloadAlignment == 0 ? 0 : kAlignmentPadBytes;
}

std::uint32_t Arena::loadWord(ArenaRef ref) const {
  std::uint32_t value;
  std::memcpy(&value, at(ref), sizeof value);
  return value;
}

void Arena::storeWord(ArenaRef ref, std::uint32_t value) const { std::memcpy(at(ref), &value, sizeof value); }

// Checks the pointer against every region and the block it names against its
// own trailer, so that a stray pointer is refused rather than followed.
ArenaRef Arena::blockOf(const void* payload) const {
  // Free blocks carry a valid trailer too and can pass these checks, so callers must still look at
  // useCount.
  auto* p = static_cast<const std::byte*>(payload);
  if (p == nullptr) return 0;
  for (std::uint32_t index = 0; index < regionCount_; ++index) {
    const std::byte* base = regions_[index];
    std::uint32_t endOffset = region(index).bytes - kEndMarkerBytes;
    if (p < base + kFirstBlockOffset + kBlockHeaderBytes || p >= base + endOffset) continue;
    auto offset = static_cast<std::uint32_t>(p - base) - kBlockHeaderBytes;
    // An aligned payload puts its header at one fixed remainder: 4 for an alignment of 8, 0 for an
    // alignment of 4.
    if (offset % kPayloadAlignment != (kPayloadAlignment - 4) % kPayloadAlignment) return 0;
    ArenaRef block = makeRef(index, offset);
    const BlockHeader& h = header(block);
    // The stored pad must be the one that the start it implies would need, and that start must not
    // lie before the first block.
    if (h.padBytes != padAt(block - h.padBytes) || offset - h.padBytes < kFirstBlockOffset) return 0;
    // Summed in 64 bits so that a garbage size cannot wrap. At offset 100 without pad, a size of
    // 0xFFFFFFF0 would wrap to 84 in 32 bits and pass the bounds test.
    std::uint64_t trailer = std::uint64_t{offset} - h.padBytes + h.size;
    if (h.size < kBlockHeaderBytes + h.padBytes || trailer % 4 != 0 || trailer + kTrailerBytes > endOffset) {
      return 0;
    }
    return loadWord(makeRef(index, static_cast<std::uint32_t>(trailer))) == block ? block : 0;
  }
  return 0;
}

// Tests neither alignment nor trailer; 0 comes back only for a pointer outside the block area of
// every region.
ArenaRef Arena::knownBlockOf(const void* payload) const {
  auto* p = static_cast<const std::byte*>(payload);
  for (std::uint32_t index = 0; index < regionCount_; ++index) {
    const std::byte* base = regions_[index];
    if (p >= base + kFirstBlockOffset + kBlockHeaderBytes && p < base + region(index).bytes)
      return makeRef(index, static_cast<std::uint32_t>(p - base) - kBlockHeaderBytes);
  }
  return 0;
}

const TgxEvictCallback* Arena::callbackOf(const BlockHeader& block) const {
  const TgxEvictCallback* callback = nullptr;
  // Copied bytewise, as the slot need not be aligned for a pointer.
  if (block.flags & kHasCallback) std::memcpy(&callback, block.slot.callback, sizeof callback);
  return callback;
}

// Adds up the sizes of all unlocked blocks, free or allocated, with their headers and pads. The
// sum spans separate blocks, so a single allocation of that size may not fit. It is capped at
// INT32_MAX.
std::int32_t Arena::availableBytes() const {
  std::uint64_t total = 0;
  for (std::uint32_t index = 0; index < regionCount_; ++index) {
    ArenaRef end = endMarkerOf(index);
    for (ArenaRef start = makeRef(index, kFirstBlockOffset); start < end;) {
      const BlockHeader& h = header(start + padAt(start));
      if (h.lockCount == 0) total += h.size;
      start += h.size + kTrailerBytes;
    }
  }
  return static_cast<std::int32_t>(std::min<std::uint64_t>(total, INT32_MAX));
}

ArenaStats Arena::stats() const {
  ArenaStats s{};
  s.regions = regionCount_;
  for (std::uint32_t index = 0; index < regionCount_; ++index) {
    ArenaRef end = endMarkerOf(index);
    for (ArenaRef start = makeRef(index, kFirstBlockOffset); start < end;) {
      const BlockHeader& h = header(start + padAt(start));
      if (h.useCount == 0) {
        ++s.freeBlocks;
        s.freeBytes += h.size;
      } else {
        ++s.allocatedBlocks;
        s.allocatedBytes += h.size;
        // Locked blocks are a subset: they are counted among the allocated ones as well.
        if (h.lockCount != 0) {
          ++s.lockedBlocks;
          s.lockedBytes += h.size;
        }
      }
      start += h.size + kTrailerBytes;
    }
  }
  return s;
}

// -1 stands for a payload that names no allocated block, which keeps it apart from 0, an allocated
// block without locks.
std::int32_t Arena::lockCountOf(const void* payload) const {
  ArenaRef block = blockOf(payload);
  return block == 0 || header(block).useCount == 0 ? -1 : header(block).lockCount;
}

bool Arena::isConsistent() const {
  std::uint32_t freeBlocks = 0;
  std::uint32_t allocatedBlocks = 0;
  for (std::uint32_t index = 0; index < regionCount_; ++index) {
    if (region(index).index != index || loadWord(makeRef(index, kRegionHeaderBytes)) != 0) return false;
    ArenaRef end = endMarkerOf(index);
    const BlockHeader& marker = header(end);
    if (marker.size != 0 || marker.useCount != 1 || marker.lockCount != 1) return false;
    bool previousFree = false;
    ArenaRef previous = 0;
    ArenaRef start = makeRef(index, kFirstBlockOffset);
    while (start < end) {
      ArenaRef block = start + padAt(start);
      const BlockHeader& h = header(block);
      // The minimum size also guarantees that each step of the walk moves forward.
      if (h.padBytes != block - start || h.size < kBlockHeaderBytes + h.padBytes) return false;
      // The bound is tested first, so that the trailer is read only inside the region.
      if (start + h.size + kTrailerBytes > end || loadWord(start + h.size) != block) return false;
      // The word before a block is its predecessor's trailer, or the region's zero word for the
      // first block.
      if (loadWord(start - kTrailerBytes) != previous) return false;
      bool isFree = h.useCount == 0;
      if (isFree && previousFree) return false;  // neighbours must have merged
      if (isFree && h.lockCount != 0) return false;
      isFree ? ++freeBlocks : ++allocatedBlocks;
      previousFree = isFree;
      previous = block;
      start += h.size + kTrailerBytes;
    }
    if (start != end) return false;
  }

  std::uint32_t treeCount = 0;
  ArenaRef previousInOrder = 0;
  // The tree check accepts only free blocks, and the equal count shows that none found by the walk
  // is left out.
  if (treeCheck(freeRoot_, 0, treeCount, previousInOrder) < 0 || treeCount != freeBlocks) return false;

  std::uint32_t listed = 0;
  ArenaRef older = 0;
  for (ArenaRef block = oldest_; block != 0; block = header(block).newer) {
    const BlockHeader& h = header(block);
    // Stopping once more blocks are listed than the walk found ends the loop even if the links
    // form a cycle.
    if (h.useCount == 0 || h.older != older || ++listed > allocatedBlocks) return false;
    older = block;
  }
  return older == newest_ && listed == allocatedBlocks;
}

}  // namespace geodex
