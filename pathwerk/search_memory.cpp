// The block allocator of a route search.
#include "search_memory.h"

#include <cstdlib>
#include <new>

#include "pathwerk.h"

namespace pathwerk {

namespace {

// The block header is rounded to the records' alignment.
constexpr int32_t kHeaderBytes = (sizeof(SearchBlock) + kSearchAlignment - 1) / kSearchAlignment * kSearchAlignment;

// The header lies at the very start of the allocation, so freeing the SearchBlock pointer frees
// the records behind it too.
SearchBlock* newBlock(int32_t blockSize, SearchBlock* next) {
  auto* raw = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(blockSize)));
  if (!raw) return nullptr;
  auto* block = reinterpret_cast<SearchBlock*>(raw);
  block->next = next;
  block->cursor = raw + kHeaderBytes;
  block->free = blockSize - kHeaderBytes;
  return block;
}

}  // namespace

int32_t CreateSearchMemory(SearchMemory** out, int32_t blockSize, int32_t budget) {
  if (!out || blockSize < 16 || budget < blockSize) return PATHWERK_ERR_ARGUMENT;
  auto* memory = new (std::nothrow) SearchMemory;
  if (!memory) return PATHWERK_ERR_MEMORY;
  // Rounds down to a multiple of 4 (1001 becomes 1000), so the first block still fits the budget
  // checked above.
  memory->blockSize = blockSize & ~3;
  memory->usable = memory->blockSize - kHeaderBytes;
  memory->first = newBlock(memory->blockSize, nullptr);
  if (!memory->first) {
    delete memory;
    return PATHWERK_ERR_MEMORY;
  }
  memory->remaining = budget - memory->blockSize;
  memory->magic = kSearchMemoryMagic;
  memory->blocks = 1;
  *out = memory;
  return 1;
}

// Expects size already rounded up by SearchAlloc; an unrounded one would misalign the records
// after it.
void* SearchAllocInNewBlock(SearchMemory* memory, int32_t size) {
  if (size > memory->usable) return nullptr;
  // The budget is checked per block, never per record.
  if (memory->remaining < memory->blockSize) {
    // With blocks of 110592 and a budget of 300000, two blocks leave 78816, so the third request
    // ends here.
    memory->remaining = 0;
    return nullptr;
  }
  SearchBlock* block = newBlock(memory->blockSize, memory->first);
  if (!block) return nullptr;
  // Charged only once the block exists, so a heap refusal leaves the budget as it was.
  memory->remaining -= memory->blockSize;
  // SearchAlloc looks only at the first block, so the tail left in the older one stays unused.
  memory->first = block;
  ++memory->blocks;
  void* record = block->cursor;
  block->cursor += size;
  block->free -= size;
  return record;
}

int32_t FreeSearchMemory(SearchMemory* memory) {
  if (!memory || memory->magic != kSearchMemoryMagic || !memory->first) return 0;
  for (SearchBlock* block = memory->first; block;) {
    // Read before the free, as the link lives inside the block.
    SearchBlock* next = block->next;
    std::free(block);
    block = next;
  }
  memory->first = nullptr;
  memory->magic = kSearchMemoryFreed;
  delete memory;
  return 1;
}

int64_t searchMemoryBytes(const SearchMemory* memory) {
  if (!memory) return 0;
  // Counts whole blocks, unused tails included, and widens before multiplying to avoid 32-bit
  // overflow.
  return static_cast<int64_t>(memory->blocks) * memory->blockSize + static_cast<int64_t>(sizeof(SearchMemory));
}

}  // namespace pathwerk
