// The memory of one route search: a block allocator with a byte budget.
// Labels, predecessor entries and condition lists all die together when the
// search ends, so allocation is a pointer bump and freeing is one walk over
// the blocks; the budget bounds what a search may take.
#pragma once

#include <cstdint>
#include <memory>

namespace pathwerk {

inline constexpr uint32_t kSearchMemoryMagic = 0xca11acab;
inline constexpr uint32_t kSearchMemoryFreed = 0xbad1bad1;
inline constexpr int32_t kSearchBlockSize = 110592;
inline constexpr int32_t kChainBlockSize = 49152;

struct SearchBlock {
  SearchBlock* next;  // older block
  uint8_t* cursor;
  int32_t free;
};

// Records hold pointers, so they are handed out at 8-byte alignment (a
// 32-bit build could use 4).
inline constexpr int32_t kSearchAlignment = 8;

struct SearchMemory {
  SearchBlock* first = nullptr;  // the newest block
  int32_t blockSize = 0;
  int32_t usable = 0;     // bytes of a block after its header
  int32_t remaining = 0;  // budget left after every block taken so far
  uint32_t magic = 0;
  int32_t blocks = 0;  // blocks taken, for the peak-memory figure
};

// 1 with *out = a new allocator and its first block; -2 for a null out, a
// block size below 16 or a budget below the block size; -3 when the heap
// refuses (nothing is left allocated).
int32_t CreateSearchMemory(SearchMemory** out, int32_t blockSize, int32_t budget);
// An allocation that the newest block cannot serve: from a new block, or
// null when the budget is spent, the heap refuses or size exceeds a block.
void* SearchAllocInNewBlock(SearchMemory* memory, int32_t size);

// size bytes rounded up to a multiple of kSearchAlignment, or null for a
// header that is not a live allocator, a negative size, or when the budget
// is spent, the heap refuses or size exceeds a block. Inline, as a search
// takes a few records for every label: mostly a pointer bump.
inline void* SearchAlloc(SearchMemory* memory, int32_t size) {
  if (!memory || memory->magic != kSearchMemoryMagic || size < 0) return nullptr;
  size = (size + kSearchAlignment - 1) & ~(kSearchAlignment - 1);
  SearchBlock* block = memory->first;
  if (size > memory->usable || block->free < size) return SearchAllocInNewBlock(memory, size);
  void* record = block->cursor;
  block->cursor += size;
  block->free -= size;
  return record;
}
// 1 after freeing every block and the header; 0 for a null header, one that
// is not a live allocator or one without blocks (nothing is freed twice).
int32_t FreeSearchMemory(SearchMemory* memory);
// Bytes taken from the heap (blocks and header).
int64_t searchMemoryBytes(const SearchMemory* memory);

// The allocator signature that node expansion takes.
inline void* searchAllocHook(void* context, int32_t size) {
  return SearchAlloc(static_cast<SearchMemory*>(context), size);
}

// Sole owner of a search's memory: freed once, when the owner lets go of it.
struct SearchMemoryRelease {
  void operator()(SearchMemory* memory) const { FreeSearchMemory(memory); }
};
using SearchMemoryPtr = std::unique_ptr<SearchMemory, SearchMemoryRelease>;

}  // namespace pathwerk
