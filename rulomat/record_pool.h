// Fixed-size node records carved from blocks, with a free list and a list of
// the records handed out since the list was last forgotten (so that a failed
// parse can give back everything it took in one step).
#pragma once

#include <cstddef>
#include <cstdint>

#include "node.h"

struct RulRecordPool {
  struct Block {
    Block* next;
  };
  Block* blocks = nullptr;
  size_t blockSize = 0;
  unsigned char* fresh = nullptr;  // next never-used record of the current block
  unsigned char* blockEnd = nullptr;
  RulNode* freeList = nullptr;
  RulNode* liveNewest = nullptr;
  RulNode* liveOldest = nullptr;
  int32_t liveCount = 0;
};

namespace rulomat {

constexpr size_t kRecordSize = sizeof(RulNode);
constexpr size_t kBlockLinkSize = sizeof(RulRecordPool::Block);
constexpr size_t kDefaultRecordBlockSize = 4096;

// Block size for a request: the default below room for one record, otherwise
// the request trimmed to a whole number of records.
size_t recordBlockSize(int32_t requested);
// Request that gives blocks of exactly recordCount records.
int32_t recordBlockRequest(int32_t recordCount);

int32_t recordPoolCreate(RulRecordPool** out, int32_t requestedBlockSize);
int32_t recordPoolDestroy(RulRecordPool* pool);
int32_t recordAlloc(RulRecordPool* pool, RulNode** out);
int32_t recordFree(RulRecordPool* pool, RulNode* record);
void recordPoolForgetLive(RulRecordPool* pool);
int32_t recordPoolReleaseLive(RulRecordPool* pool);

}  // namespace rulomat
