#include "arena_memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace geodex {

namespace {

// Each block starts with its size, in front of what the caller sees; the
// prefix keeps the caller's memory aligned as malloc's is.
constexpr size_t kPrefixBytes = alignof(std::max_align_t);

// Handles of different threads may be destroyed at once, so the kept block
// changes hands by atomic exchange.
std::atomic<void*> keptBlock{nullptr};

size_t sizeOf(void* memory) {
  size_t bytes;
  std::memcpy(&bytes, static_cast<char*>(memory) - kPrefixBytes, sizeof bytes);
  return bytes;
}

void freeBlock(void* memory) {
  if (memory) std::free(static_cast<char*>(memory) - kPrefixBytes);
}

}  // namespace

void* takeArenaMemory(size_t bytes) {
  void* kept = keptBlock.exchange(nullptr);
  if (kept && sizeOf(kept) >= bytes && sizeOf(kept) / 2 <= bytes) return kept;
  freeBlock(kept);
  if (bytes > SIZE_MAX - kPrefixBytes) return nullptr;
  auto* block = static_cast<char*>(std::malloc(bytes + kPrefixBytes));
  if (!block) return nullptr;
  std::memcpy(block, &bytes, sizeof bytes);
  return block + kPrefixBytes;
}

void releaseArenaMemory(void* memory) { freeBlock(keptBlock.exchange(memory)); }

}  // namespace geodex
