// The block allocator of route searches.
#include <gtest/gtest.h>

#include <cstdint>

#include "pathwerk.h"
#include "search_memory.h"

namespace {

using pathwerk::CreateSearchMemory;
using pathwerk::FreeSearchMemory;
using pathwerk::SearchAlloc;
using pathwerk::SearchMemory;

TEST(PathwerkSearchMemory, CreationChecksItsArguments) {
  SearchMemory* memory = nullptr;
  EXPECT_EQ(CreateSearchMemory(nullptr, 1024, 4096), PATHWERK_ERR_ARGUMENT);
  EXPECT_EQ(CreateSearchMemory(&memory, 15, 4096), PATHWERK_ERR_ARGUMENT);
  // The budget has to cover at least one whole block; 1023 is one byte short of 1024, while equal
  // sizes are accepted.
  EXPECT_EQ(CreateSearchMemory(&memory, 1024, 1023), PATHWERK_ERR_ARGUMENT);
  EXPECT_EQ(memory, nullptr);
}

TEST(PathwerkSearchMemory, ABudgetOfOneBlockServesOnlyTheFirstBlock) {
  SearchMemory* memory = nullptr;
  ASSERT_EQ(CreateSearchMemory(&memory, 1024, 1024), 1);
  // The owner releases the allocator even when a later ASSERT leaves the test early.
  pathwerk::SearchMemoryPtr owner(memory);
  // Creation already charges the first block to the budget: 1024 - 1024 = 0.
  EXPECT_EQ(memory->remaining, 0);
  // Records are handed out back to back at pointer alignment.
  auto* a = static_cast<uint8_t*>(SearchAlloc(memory, 5));
  auto* b = static_cast<uint8_t*>(SearchAlloc(memory, 8));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The 5-byte request takes up 8 bytes, so the second record starts at offset 8 from the first.
  EXPECT_EQ(b - a, 8);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % alignof(void*), 0u);
  EXPECT_EQ(SearchAlloc(memory, memory->usable + 1), nullptr);  // larger than any block
  // Uses up the rest of the block; the loop ends because no budget is left for a second one.
  while (SearchAlloc(memory, 8)) {
  }
  EXPECT_EQ(memory->blocks, 1);
  EXPECT_EQ(memory->remaining, 0);
  EXPECT_EQ(SearchAlloc(memory, 8), nullptr);
}

TEST(PathwerkSearchMemory, ARequestBeyondTheBudgetFailsAndSpendsIt) {
  SearchMemory* memory = nullptr;
  ASSERT_EQ(CreateSearchMemory(&memory, 1024, 2048 + 100), 1);
  pathwerk::SearchMemoryPtr owner(memory);
  // The budget of 2148 less the first block of 1024 leaves 1124.
  EXPECT_EQ(memory->remaining, 1024 + 100);
  ASSERT_NE(SearchAlloc(memory, 900), nullptr);
  ASSERT_NE(SearchAlloc(memory, 900), nullptr);  // a second block
  EXPECT_EQ(memory->blocks, 2);
  EXPECT_EQ(memory->remaining, 100);
  // A third block of 1024 exceeds the remaining 100; the failure also sets the remainder to 0, so
  // no later request can get a new block.
  EXPECT_EQ(SearchAlloc(memory, 900), nullptr);
  EXPECT_EQ(memory->remaining, 0);
  EXPECT_EQ(pathwerk::searchMemoryBytes(memory), 2 * 1024 + static_cast<int64_t>(sizeof(SearchMemory)));
}

TEST(PathwerkSearchMemory, OnlyALiveAllocatorIsFreed) {
  EXPECT_EQ(FreeSearchMemory(nullptr), 0);
  SearchMemory notLive;  // never created: no magic, no block
  EXPECT_EQ(FreeSearchMemory(&notLive), 0);
  // The magic alone does not make an allocator live; it must hold a block too.
  notLive.magic = pathwerk::kSearchMemoryMagic;
  EXPECT_EQ(FreeSearchMemory(&notLive), 0);  // no block
  EXPECT_EQ(SearchAlloc(&notLive, 8), nullptr);
  SearchMemory* memory = nullptr;
  ASSERT_EQ(CreateSearchMemory(&memory, 1024, 8192), 1);
  EXPECT_EQ(FreeSearchMemory(memory), 1);
  // The owner frees once and forgets the allocator.
  ASSERT_EQ(CreateSearchMemory(&memory, 1024, 8192), 1);
  pathwerk::SearchMemoryPtr owner(memory);
  owner.reset();
  EXPECT_EQ(owner.get(), nullptr);
}

}  // namespace
