/*
 * Hands out zeroed node records of fixed size cut from malloc'ed blocks and recycles them through
 * a free list. recordAlloc tries the free list, then the unused rest of the newest block, then a
 * new block. Records in use sit on a doubly linked live list until they are freed singly, released
 * together or forgotten. Both lists are chained through liveNext, so a record must leave one
 * before it joins the other.
 */
#include "record_pool.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace rulomat {

size_t recordBlockSize(int32_t requested) {
  const size_t size = requested > 0 ? static_cast<size_t>(requested) : 0;
  // A request with room for only one record also gets the default size.
  if (size < kBlockLinkSize + kRecordSize + 1) return kDefaultRecordBlockSize;
  // Cuts off the tail that holds no whole record. If the link took 8 bytes and a record 100, a
  // request of 250 would become 208.
  return size - (size - kBlockLinkSize) % kRecordSize;
}

int32_t recordBlockRequest(int32_t recordCount) {
  return static_cast<int32_t>(kBlockLinkSize + static_cast<size_t>(recordCount) * kRecordSize);
}

static bool addBlock(RulRecordPool* pool) {
  auto* block = static_cast<RulRecordPool::Block*>(std::malloc(pool->blockSize));
  if (block == nullptr) return false;
  // The new block becomes the source of fresh records, so this runs only at creation or when the
  // current block is used up.
  block->next = pool->blocks;
  pool->blocks = block;
  pool->fresh = reinterpret_cast<unsigned char*>(block) + kBlockLinkSize;
  pool->blockEnd = reinterpret_cast<unsigned char*>(block) + pool->blockSize;
  return true;
}

int32_t recordPoolCreate(RulRecordPool** out, int32_t requestedBlockSize) {
  if (out == nullptr) return RUL_ERR_ARGUMENT;
  *out = nullptr;
  auto* pool = new (std::nothrow) RulRecordPool;
  if (pool == nullptr) return RUL_ERR_MEMORY;
  pool->blockSize = recordBlockSize(requestedBlockSize);
  if (!addBlock(pool)) {
    delete pool;
    return RUL_ERR_MEMORY;
  }
  *out = pool;
  return RUL_OK;
}

// Frees the blocks with all records in them, so every node pointer from this pool becomes invalid,
// forgotten ones included.
int32_t recordPoolDestroy(RulRecordPool* pool) {
  if (pool == nullptr || pool->blocks == nullptr) return RUL_ERR_ARGUMENT;
  for (RulRecordPool::Block* block = pool->blocks; block != nullptr;) {
    RulRecordPool::Block* next = block->next;
    std::free(block);
    block = next;
  }
  delete pool;
  return RUL_OK;
}

static void pushLive(RulRecordPool* pool, RulNode* record) {
  record->live = true;
  record->livePrev = nullptr;
  record->liveNext = pool->liveNewest;
  if (pool->liveNewest != nullptr) pool->liveNewest->livePrev = record;
  pool->liveNewest = record;
  if (pool->liveOldest == nullptr) pool->liveOldest = record;
  ++pool->liveCount;
}

int32_t recordAlloc(RulRecordPool* pool, RulNode** out) {
  if (pool == nullptr || out == nullptr) return RUL_ERR_ARGUMENT;
  RulNode* record = pool->freeList;
  if (record != nullptr) {
    pool->freeList = record->liveNext;
  } else {
    if (pool->fresh == nullptr || pool->fresh + kRecordSize > pool->blockEnd) {
      if (!addBlock(pool)) return RUL_ERR_MEMORY;
    }
    record = reinterpret_cast<RulNode*>(pool->fresh);
    pool->fresh += kRecordSize;
  }
  // Clears old links and fields of a recycled record; it must come before pushLive, which sets the
  // links.
  std::memset(static_cast<void*>(record), 0, kRecordSize);
  pushLive(pool, record);
  *out = record;
  return RUL_OK;
}

// Records whose live list was forgotten keep stale links; only records still
// on the list may be unlinked, or the current list would be corrupted.
static void unlinkLive(RulRecordPool* pool, RulNode* record) {
  if (!record->live) return;
  if (record->livePrev != nullptr)
    record->livePrev->liveNext = record->liveNext;
  else
    pool->liveNewest = record->liveNext;
  if (record->liveNext != nullptr)
    record->liveNext->livePrev = record->livePrev;
  else
    pool->liveOldest = record->livePrev;
  record->live = false;
  --pool->liveCount;
}

int32_t recordFree(RulRecordPool* pool, RulNode* record) {
  if (pool == nullptr || record == nullptr) return RUL_ERR_ARGUMENT;
  unlinkLive(pool, record);
  record->type = 0;
  record->livePrev = nullptr;
  record->liveNext = pool->freeList;
  pool->freeList = record;
  return RUL_OK;
}

// Forgotten records stay allocated and keep their content, so a later recordPoolReleaseLive does
// not reclaim them. They go back through recordFree.
void recordPoolForgetLive(RulRecordPool* pool) {
  if (pool == nullptr) return;
  for (RulNode* record = pool->liveNewest; record != nullptr; record = record->liveNext) record->live = false;
  pool->liveNewest = nullptr;
  pool->liveOldest = nullptr;
  pool->liveCount = 0;
}

int32_t recordPoolReleaseLive(RulRecordPool* pool) {
  if (pool == nullptr) return RUL_ERR_ARGUMENT;
  const int32_t count = pool->liveCount;
  if (pool->liveOldest != nullptr) {
    // The live list is already chained through liveNext, so it joins the
    // free list whole.
    for (RulNode* record = pool->liveNewest; record != nullptr; record = record->liveNext) {
      record->live = false;
      record->type = 0;
    }
    // The oldest record is the tail of the live list. Joining it to the free list must wait until
    // the loop above is done, or the loop would run on into records already free.
    pool->liveOldest->liveNext = pool->freeList;
    pool->freeList = pool->liveNewest;
  }
  pool->liveNewest = nullptr;
  pool->liveOldest = nullptr;
  pool->liveCount = 0;
  return count;
}

}  // namespace rulomat
