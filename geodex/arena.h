// The reader's memory arena: a boundary-tag allocator over caller-given
// buffers, with a best-fit free tree, an LRU list of allocated blocks and
// per-block eviction callbacks. Layout and reasoning: docs/geodex-arena.md.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geodex_arena.h"

namespace geodex {

// A position inside the arena: region index in the top bits, byte offset from
// the region's start below. Links are refs rather than pointers so that every
// block header keeps its 36 bytes on a 64-bit host. 0 is never a block.
using ArenaRef = std::uint32_t;

inline constexpr std::uint32_t kOffsetBits = 26;
inline constexpr std::uint32_t kOffsetMask = (1u << kOffsetBits) - 1;
inline constexpr std::uint32_t kMaxRegionBytes = 1u << kOffsetBits;
inline constexpr std::uint32_t kMaxRegions = 48;

inline constexpr std::uint32_t kRegionHeaderBytes = 432;
inline constexpr std::uint32_t kZeroWordBytes = 4;
inline constexpr std::uint32_t kFirstBlockOffset = kRegionHeaderBytes + kZeroWordBytes;
inline constexpr std::uint32_t kBlockHeaderBytes = 36;
inline constexpr std::uint32_t kTrailerBytes = 4;
inline constexpr std::uint32_t kBlockOverheadBytes = kBlockHeaderBytes + kTrailerBytes;
inline constexpr std::uint32_t kEndMarkerBytes = 36;
inline constexpr std::uint32_t kMinRegionBytes = 512;
// A fitting free block is used whole unless it exceeds the request by more.
inline constexpr std::uint32_t kWholeBlockSlack = 40;
inline constexpr std::uint32_t kMaxBlockCount = 65535;

// Payloads carry the callers' structures, pointers included, so they are
// aligned for a pointer. On a 64-bit host this costs a 4-byte pad in front
// of the header of a block whose start would misalign its payload.
inline constexpr std::uint32_t kPayloadAlignment = alignof(void*) > 4 ? alignof(void*) : 4;
inline constexpr std::uint32_t kAlignmentPadBytes = kPayloadAlignment - 4;

// Links of the free tree, ordered by (size, ref).
struct FreeLinks {
  ArenaRef left;
  ArenaRef right;
  ArenaRef parent;
  std::int32_t balance;  // height(right) - height(left)
};

// 36 bytes in front of every payload (and at the start of every free block,
// after its pad). A block is in the free tree or in the LRU list, never in
// both, so the tree links share their bytes with the callback object.
struct BlockHeader {
  union Slot {
    FreeLinks links;             // free block
    unsigned char callback[16];  // allocated: TgxEvictCallback* or the caller's word
  } slot;
  std::uint32_t size;  // from the block's start to its trailer
  ArenaRef older;      // LRU neighbour toward the least recently used end
  ArenaRef newer;
  std::uint16_t useCount;  // 0 free, 1 allocated, more: extra users
  std::uint16_t lockCount;
  std::uint8_t padBytes;  // alignment pad between the block's start and this header
  std::uint8_t flags;
  std::uint16_t reserved;
};
static_assert(sizeof(BlockHeader) == kBlockHeaderBytes);

inline constexpr std::uint8_t kHasCallback = 1;

// At the start of every region; the first region's header is the Arena.
struct RegionHeader {
  std::uint32_t bytes;  // the region's usable size, through its end marker
  std::uint32_t index;  // position in the arena's region table
};

// Counts for probes and tests.
struct ArenaStats {
  std::uint32_t regions;
  std::uint32_t freeBlocks;
  std::uint64_t freeBytes;        // sum of the free blocks' sizes
  std::uint32_t allocatedBlocks;  // end markers not counted
  std::uint64_t allocatedBytes;   // sum of the allocated blocks' sizes
  std::uint32_t lockedBlocks;
  std::uint64_t lockedBytes;
};

class Arena {
 public:
  // The arena made in buffer, or nullptr when fewer than kMinRegionBytes
  // usable bytes remain after alignment.
  static Arena* create(void* buffer, std::uint32_t bytes);
  // The arena behind a handle, or nullptr when the handle is not one.
  static Arena* fromHandle(TgxArena* handle);
  TgxArena* handle() { return reinterpret_cast<TgxArena*>(this); }

  // 1, TGX_ARENA_BAD_ARGUMENT for a null or too small buffer, or
  // TGX_ARENA_BUSY when the region table cannot take it.
  std::int32_t addMemory(void* buffer, std::uint32_t bytes);

  // A payload of at least bytes bytes; evicts least recently used blocks
  // until one fits. nullptr when nothing more can be evicted.
  void* allocate(std::uint32_t bytes, const TgxEvictCallback* callback, bool locked, std::uint32_t word = 0);
  // Frees a block, through its callback when it has one (TgxTagT5).
  std::int32_t release(void* payload);
  // Frees the least recently used evictable block (TgxTagT11).
  std::int32_t evictOne();

  std::int32_t lock(void* payload);
  std::int32_t unlock(void* payload);
  std::int32_t addUser(void* payload);
  std::int32_t dropUser(void* payload);
  // where 1: most recently used; -1: least recently used.
  std::int32_t touch(void* payload, std::int32_t where);
  std::int32_t clearCallback(void* payload);

  // As lock, unlock and touch(payload, 1), for a payload that the caller
  // knows to be an allocated block of this arena (one it holds locked, or one
  // a cache lookup has just returned): the block is found without reading
  // its trailer, which lies on another cache line.
  std::int32_t lockKnown(void* payload);
  std::int32_t unlockKnown(void* payload);
  std::int32_t touchKnown(void* payload);
  // Blocks freed so far. While the count stays the same, every block handed
  // out before is still allocated where it was.
  std::uint32_t blocksFreed() const { return blocksFreed_; }

  // Sum of the sizes of all blocks whose lock count is 0 (TgxTagT13),
  // saturated at INT32_MAX.
  std::int32_t availableBytes() const;
  ArenaStats stats() const;
  // Walks every region, the free tree and the LRU list and checks the
  // invariants that the allocator relies on. Slow; for tests and probes.
  bool isConsistent() const;

  // The lock count of a payload's block, or -1 when it is not one.
  std::int32_t lockCountOf(const void* payload) const;
  // The payload of the next allocated block toward the newest end, after
  // `after` (nullptr: from the oldest), whose callback object is callback;
  // nullptr when there is none. Lets an owner find every block it made.
  void* nextWithCallback(const TgxEvictCallback* callback, const void* after) const;

 private:
  Arena() = default;

  static std::uint32_t regionOf(ArenaRef ref) { return ref >> kOffsetBits; }
  static std::uint32_t offsetOf(ArenaRef ref) { return ref & kOffsetMask; }
  static ArenaRef makeRef(std::uint32_t region, std::uint32_t offset) { return (region << kOffsetBits) | offset; }
  static std::uint32_t padAt(ArenaRef start);

  std::byte* at(ArenaRef ref) const { return regions_[regionOf(ref)] + offsetOf(ref); }
  BlockHeader& header(ArenaRef ref) const { return *reinterpret_cast<BlockHeader*>(at(ref)); }
  const RegionHeader& region(std::uint32_t index) const {
    return *reinterpret_cast<const RegionHeader*>(regions_[index]);
  }
  ArenaRef endMarkerOf(std::uint32_t region) const;
  std::uint32_t loadWord(ArenaRef ref) const;
  void storeWord(ArenaRef ref, std::uint32_t value) const;
  void* payloadOf(ArenaRef block) const { return at(block) + kBlockHeaderBytes; }
  // The header ref of a payload of this arena, or 0 when it is not one.
  ArenaRef blockOf(const void* payload) const;
  // The header ref of a payload known to be a block of this arena.
  ArenaRef knownBlockOf(const void* payload) const;
  std::int32_t lockBlock(ArenaRef block);
  std::int32_t unlockBlock(ArenaRef block);
  std::int32_t touchBlock(ArenaRef block, std::int32_t where);
  const TgxEvictCallback* callbackOf(const BlockHeader& block) const;

  void formatRegion(std::byte* base, std::uint32_t bytes);
  ArenaRef makeFreeBlock(ArenaRef start, std::uint32_t totalBytes) const;
  ArenaRef findFit(std::uint32_t totalBytes) const;
  std::uint32_t largestPossibleBlock() const;
  void freeBlock(ArenaRef block);

  // Free tree (arena_free_tree.cpp).
  bool treeLess(ArenaRef a, ArenaRef b) const;
  void treeInsert(ArenaRef node);
  void treeRemove(ArenaRef node);
  ArenaRef treeLeastWithSize(std::uint32_t size) const;
  ArenaRef treeSuccessor(ArenaRef node) const;
  void treeReplaceChild(ArenaRef parent, ArenaRef oldChild, ArenaRef newChild);
  ArenaRef treeRotateLeft(ArenaRef node);
  ArenaRef treeRotateRight(ArenaRef node);
  ArenaRef treeRebalance(ArenaRef node);
  std::int32_t treeCheck(ArenaRef node, ArenaRef parent, std::uint32_t& count, ArenaRef& previous) const;

  // LRU list (arena_lru.cpp).
  void lruUnlink(ArenaRef block);
  void lruPushNewest(ArenaRef block);
  void lruPushOldest(ArenaRef block);
  ArenaRef evictionCandidate(std::uint32_t skip) const;

  RegionHeader region_{};  // first: the arena is its first region's header
  std::uint32_t magic_ = 0;
  std::uint32_t regionCount_ = 0;
  ArenaRef oldest_ = 0;
  ArenaRef newest_ = 0;
  ArenaRef freeRoot_ = 0;
  std::uint32_t blocksFreed_ = 0;  // lets eviction see whether a callback freed anything
  std::byte* regions_[kMaxRegions] = {};
};

}  // namespace geodex
