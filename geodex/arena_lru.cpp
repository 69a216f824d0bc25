// The LRU list of allocated blocks, their use and lock counts, and eviction
// through the owners' callbacks.
#include <cstring>

#include "arena.h"

namespace geodex {

// A block without an older neighbour is the oldest, so oldest_ takes the place of that neighbour's
// link, and likewise for newest_. Unlinking the sole block therefore sets both ends to 0. The
// block must be in the list: one with two zero links that is not would empty it.
void Arena::lruUnlink(ArenaRef block) {
  BlockHeader& h = header(block);
  (h.older != 0 ? header(h.older).newer : oldest_) = h.newer;
  (h.newer != 0 ? header(h.newer).older : newest_) = h.older;
  h.older = 0;
  h.newer = 0;
}

// The block must be out of the list already, since its old links are overwritten without mending
// its neighbours. In an empty list it becomes the oldest block as well.
void Arena::lruPushNewest(ArenaRef block) {
  BlockHeader& h = header(block);
  h.older = newest_;
  h.newer = 0;
  (newest_ != 0 ? header(newest_).newer : oldest_) = block;
  newest_ = block;
}

void Arena::lruPushOldest(ArenaRef block) {
  BlockHeader& h = header(block);
  h.newer = oldest_;
  h.older = 0;
  (oldest_ != 0 ? header(oldest_).older : newest_) = block;
  oldest_ = block;
}

std::int32_t Arena::touch(void* payload, std::int32_t where) { return touchBlock(blockOf(payload), where); }

// The Known variants find the block by region bounds alone, so they are for payloads that
// certainly came from this arena.
std::int32_t Arena::touchKnown(void* payload) { return touchBlock(knownBlockOf(payload), 1); }

std::int32_t Arena::touchBlock(ArenaRef block, std::int32_t where) {
  if (block == 0 || (where != 1 && where != -1)) return TGX_ARENA_BAD_ARGUMENT;
  if (header(block).useCount == 0) return TGX_ARENA_NOT_ALLOCATED;
  if (where == 1 && block != newest_) {
    lruUnlink(block);
    lruPushNewest(block);
  } else if (where == -1 && block != oldest_) {
    lruUnlink(block);
    lruPushOldest(block);
  }
  return 1;
}

std::int32_t Arena::lock(void* payload) { return lockBlock(blockOf(payload)); }

std::int32_t Arena::lockKnown(void* payload) { return lockBlock(knownBlockOf(payload)); }

std::int32_t Arena::lockBlock(ArenaRef block) {
  if (block == 0) return TGX_ARENA_BAD_ARGUMENT;
  BlockHeader& h = header(block);
  if (h.useCount == 0) return TGX_ARENA_NOT_ALLOCATED;
  // Refusing at the limit keeps the counter from running over, which could make a locked block
  // look unlocked.
  if (h.lockCount >= kMaxBlockCount) return TGX_ARENA_BUSY;
  return ++h.lockCount;
}

std::int32_t Arena::unlock(void* payload) { return unlockBlock(blockOf(payload)); }

std::int32_t Arena::unlockKnown(void* payload) { return unlockBlock(knownBlockOf(payload)); }

// Returns the locks that remain; at 0 the block can be evicted again, provided it has fewer than
// two users.
std::int32_t Arena::unlockBlock(ArenaRef block) {
  if (block == 0) return TGX_ARENA_BAD_ARGUMENT;
  BlockHeader& h = header(block);
  if (h.useCount == 0) return TGX_ARENA_NOT_ALLOCATED;
  if (h.lockCount == 0) return TGX_ARENA_BUSY;
  return --h.lockCount;
}

std::int32_t Arena::addUser(void* payload) {
  ArenaRef block = blockOf(payload);
  if (block == 0) return TGX_ARENA_BAD_ARGUMENT;
  BlockHeader& h = header(block);
  if (h.useCount == 0) return TGX_ARENA_NOT_ALLOCATED;
  if (h.useCount >= kMaxBlockCount) return TGX_ARENA_BUSY;
  return ++h.useCount;
}

std::int32_t Arena::dropUser(void* payload) {
  ArenaRef block = blockOf(payload);
  if (block == 0) return TGX_ARENA_BAD_ARGUMENT;
  BlockHeader& h = header(block);
  if (h.useCount == 0) return TGX_ARENA_NOT_ALLOCATED;
  // The last user cannot leave this way, because a use count of 0 marks a free block, which must
  // also be in the free tree. That step belongs to release.
  if (h.useCount == 1) return TGX_ARENA_BUSY;
  return --h.useCount;
}

std::int32_t Arena::clearCallback(void* payload) {
  ArenaRef block = blockOf(payload);
  if (block == 0) return TGX_ARENA_BAD_ARGUMENT;
  BlockHeader& h = header(block);
  // This must come before the slot is cleared: a free block keeps its tree links there.
  if (h.useCount == 0) return 0;
  if (h.useCount > 1 || h.lockCount != 0) return TGX_ARENA_BUSY;
  h.flags = 0;
  std::memset(h.slot.callback, 0, sizeof h.slot.callback);
  return 1;
}

// A block with a callback belongs to a cache, which must drop its entry
// before the memory goes: the callback does that and frees the block itself
// (clearing the callback first and calling release again).
std::int32_t Arena::release(void* payload) {
  ArenaRef block = blockOf(payload);
  if (block == 0) return TGX_ARENA_BAD_ARGUMENT;
  const BlockHeader& h = header(block);
  if (h.useCount == 0) return 0;
  if (h.useCount > 1 || h.lockCount != 0) return TGX_ARENA_BUSY;
  const TgxEvictCallback* callback = callbackOf(h);
  if (callback != nullptr && callback->fn != nullptr) {
    // The callback may free the block, so its header must not be read after this call.
    return callback->fn(payload, nullptr, callback->context) < 0 ? TGX_ARENA_CALLBACK_FAILED : 1;
  }
  freeBlock(block);
  return 1;
}

// Searches from the oldest block, or from the one after the given payload, which must still be in
// the list. A null callback matches blocks that have none.
void* Arena::nextWithCallback(const TgxEvictCallback* callback, const void* after) const {
  ArenaRef block = after != nullptr ? header(blockOf(after)).newer : oldest_;
  for (; block != 0; block = header(block).newer) {
    if (callbackOf(header(block)) == callback) return payloadOf(block);
  }
  return nullptr;
}

ArenaRef Arena::evictionCandidate(std::uint32_t skip) const {
  for (ArenaRef block = oldest_; block != 0; block = header(block).newer) {
    const BlockHeader& h = header(block);
    // skip goes down only for blocks that pass both tests. With A locked and B and C evictable, in
    // that order, skip 1 passes over A without counting it, uses up the 1 on B and returns C.
    if (h.lockCount == 0 && h.useCount < 2 && skip-- == 0) return block;
  }
  return 0;
}

// A callback may decline to free its block and still report success (an
// owner that holds on to it); such a block is passed over, so that each call
// either frees memory or ends.
std::int32_t Arena::evictOne() {
  for (std::uint32_t declined = 0;; ++declined) {
    ArenaRef victim = evictionCandidate(declined);
    if (victim == 0) return 0;
    std::uint32_t freedBefore = blocksFreed_;
    std::int32_t result = release(payloadOf(victim));
    if (result < 0) return result;
    // The count of freed blocks, not the result, tells whether memory was gained. If it stands
    // still, the next round skips one more candidate.
    if (blocksFreed_ != freedBefore) return result;
  }
}

}  // namespace geodex
