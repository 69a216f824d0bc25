/*
 * Serves aligned pieces of memory from a chain of malloc'ed blocks, each holding its header and
 * data in one allocation. poolAlloc takes the first block with enough room and appends a new one
 * when none has it. Single pieces are not given back: poolReset empties the blocks for reuse, and
 * poolFree returns them to the system, leaving an empty pool that can grow again.
 */
#include "pool.h"

#include <cstdint>
#include <cstdlib>

namespace rulomat {

namespace {
constexpr size_t kAlignment = alignof(std::max_align_t);
constexpr size_t kHeaderSize = (sizeof(PoolBlock) + kAlignment - 1) / kAlignment * kAlignment;

size_t alignUp(size_t n) { return (n + kAlignment - 1) / kAlignment * kAlignment; }
}  // namespace

void* poolAlloc(RulPool* pool, size_t n) {
  if (pool == nullptr) return nullptr;
  // Beyond this the rounding to whole blocks would wrap around.
  if (n > SIZE_MAX - kHeaderSize - kAlignment - pool->blockSize) return nullptr;
  // A request for 0 bytes still takes one aligned unit.
  const size_t wanted = alignUp(n == 0 ? 1 : n);
  PoolBlock* last = nullptr;
  for (PoolBlock* block = pool->first; block != nullptr; block = block->next) {
    if (block->capacity - block->used >= wanted) {
      void* bytes = block->data + block->used;
      block->used += wanted;
      return bytes;
    }
    last = block;
  }
  // Rounds up to a multiple of blockSize: with 4000, a request of 4000 gets one unit and 4016 gets
  // 8000 bytes.
  const size_t capacity = (wanted - 1) / pool->blockSize * pool->blockSize + pool->blockSize;
  auto* block = static_cast<PoolBlock*>(std::malloc(kHeaderSize + capacity));
  if (block == nullptr) return nullptr;
  block->data = reinterpret_cast<unsigned char*>(block) + kHeaderSize;
  block->capacity = capacity;
  block->used = wanted;
  block->next = nullptr;
  if (last == nullptr)
    pool->first = block;
  else
    last->next = block;
  return block->data;
}

void poolReset(RulPool* pool) {
  if (pool == nullptr) return;
  for (PoolBlock* block = pool->first; block != nullptr; block = block->next) block->used = 0;
}

void poolFree(RulPool* pool) {
  if (pool == nullptr) return;
  for (PoolBlock* block = pool->first; block != nullptr;) {
    PoolBlock* next = block->next;
    std::free(block);
    block = next;
  }
  pool->first = nullptr;
}

}  // namespace rulomat
