// Allocation by best fit with splitting, and freeing with boundary-tag
// merging of free neighbours.
#include <algorithm>
#include <cstring>
#include <new>

#include "arena.h"

namespace geodex {

namespace {

std::uint32_t blockBytesFor(std::uint32_t payloadBytes) { return ((payloadBytes + 3) & ~3u) + kBlockOverheadBytes; }

}  // namespace

// Writes a free block over [start, start + totalBytes): header after the pad
// that its start calls for, trailer pointing back at the header.
ArenaRef Arena::makeFreeBlock(ArenaRef start, std::uint32_t totalBytes) const {
  std::uint32_t pad = padAt(start);
  ArenaRef block = start + pad;
  BlockHeader& h = *new (at(block)) BlockHeader();
  h.size = totalBytes - kTrailerBytes;
  h.padBytes = static_cast<std::uint8_t>(pad);
  storeWord(start + h.size, block);
  return block;
}

// The least free block by (size, ref) that holds totalBytes once its own
// alignment pad is paid; only blocks exactly 4 bytes short of that are passed
// over.
ArenaRef Arena::findFit(std::uint32_t totalBytes) const {
  for (ArenaRef block = treeLeastWithSize(totalBytes - kTrailerBytes); block != 0; block = treeSuccessor(block)) {
    const BlockHeader& h = header(block);
    if (h.size + kTrailerBytes >= totalBytes + h.padBytes) return block;
  }
  return 0;
}

// The first block of a region starts pointer-aligned, so an empty region's
// free block needs no pad.
std::uint32_t Arena::largestPossibleBlock() const {
  std::uint32_t largest = 0;
  for (std::uint32_t index = 0; index < regionCount_; ++index) {
    largest = std::max(largest, region(index).bytes - kFirstBlockOffset - kEndMarkerBytes);
  }
  return largest;
}

void* Arena::allocate(std::uint32_t bytes, const TgxEvictCallback* callback, bool locked, std::uint32_t word) {
  if (bytes > kMaxRegionBytes) return nullptr;
  std::uint32_t wanted = blockBytesFor(bytes);
  // A request that no region could hold even empty must not flush the caches.
  if (wanted > largestPossibleBlock()) return nullptr;
  ArenaRef block;
  while ((block = findFit(wanted)) == 0) {
    if (evictOne() <= 0) return nullptr;
  }
  treeRemove(block);

  BlockHeader& h = header(block);
  ArenaRef start = block - h.padBytes;
  std::uint32_t total = h.size + kTrailerBytes;
  std::uint32_t taken = wanted + h.padBytes;
  if (total - taken > kWholeBlockSlack) {
    treeInsert(makeFreeBlock(start + taken, total - taken));
    h.size = taken - kTrailerBytes;
    storeWord(start + h.size, block);
  }

  h.useCount = 1;
  h.lockCount = locked ? 1 : 0;
  std::memset(h.slot.callback, 0, sizeof h.slot.callback);
  if (callback != nullptr) {
    h.flags = kHasCallback;
    std::memcpy(h.slot.callback, &callback, sizeof callback);
  } else {
    h.flags = 0;
    std::memcpy(h.slot.callback, &word, sizeof word);
  }
  lruPushNewest(block);
  return payloadOf(block);
}

// The block must be allocated; the caller has checked its counts.
void Arena::freeBlock(ArenaRef block) {
  lruUnlink(block);
  const BlockHeader& h = header(block);
  ArenaRef start = block - h.padBytes;
  std::uint32_t total = h.size + kTrailerBytes;

  ArenaRef next = start + total;
  if (next != endMarkerOf(regionOf(block))) {
    ArenaRef nextBlock = next + padAt(next);
    if (header(nextBlock).useCount == 0) {
      treeRemove(nextBlock);
      total += header(nextBlock).size + kTrailerBytes;
    }
  }
  ArenaRef previous = loadWord(start - kTrailerBytes);
  if (previous != 0 && header(previous).useCount == 0) {
    treeRemove(previous);
    ArenaRef previousStart = previous - header(previous).padBytes;
    total += start - previousStart;
    start = previousStart;
  }
  treeInsert(makeFreeBlock(start, total));
  ++blocksFreed_;
}

}  // namespace geodex
