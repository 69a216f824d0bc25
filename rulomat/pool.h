// The context's scratch memory: a chain of blocks handed out first-fit and
// reset, not freed, between evaluations.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rulomat {

constexpr size_t kPoolBlockSize = 4000;

struct PoolBlock {
  unsigned char* data;
  size_t capacity;
  size_t used;
  PoolBlock* next;
};

struct RulPool {
  PoolBlock* first = nullptr;
  size_t blockSize = kPoolBlockSize;
};

// n bytes (aligned for any record) or null when memory runs out.
void* poolAlloc(RulPool* pool, size_t n);
// Makes every block empty again; everything handed out becomes invalid.
void poolReset(RulPool* pool);
void poolFree(RulPool* pool);

}  // namespace rulomat
