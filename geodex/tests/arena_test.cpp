#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "../arena.h"
#include "../arena_memory.h"
#include "geodex_arena.h"

namespace {

using geodex::Arena;

// Room for a region and everything the tests put in it, aligned for the
// arena's payloads so that the byte counts below are exact.
struct Buffer {
  explicit Buffer(std::size_t bytes) : words(bytes / 8 + 1) {}
  void* data() { return words.data(); }
  std::vector<std::uint64_t> words;
};

Arena& arenaOf(TgxArena* handle) { return *Arena::fromHandle(handle); }

// An owner that drops its blocks the way a cache does: clears the callback,
// then frees the block, recording the order in which the arena asked.
struct Owner {
  TgxArena* arena = nullptr;
  std::vector<void*> evicted;
  TgxEvictCallback callback{&Owner::evict, 0};

  explicit Owner(TgxArena* a) : arena(a) { callback.context = reinterpret_cast<uintptr_t>(this); }

  static int32_t evict(void* block, void* moved, uintptr_t context) {
    auto* self = reinterpret_cast<Owner*>(context);
    EXPECT_EQ(moved, nullptr);
    self->evicted.push_back(block);
    int32_t cleared = TgxTagT12(self->arena, block);
    return cleared < 0 ? cleared : TgxTagT5(self->arena, block);
  }
};

TEST(ArenaCreate, NeedsFiveHundredTwelveUsableBytes) {
  Buffer buffer(1024);
  auto* bytes = static_cast<std::uint8_t*>(buffer.data());
  EXPECT_EQ(TgxTagT1(nullptr, 4096), nullptr);
  EXPECT_EQ(TgxTagT1(bytes, 511), nullptr);
  ASSERT_NE(TgxTagT1(bytes, 512), nullptr);
  // Misaligned start: what is left after alignment is what counts.
  std::uint32_t skip = geodex::kPayloadAlignment - 4;
  EXPECT_EQ(TgxTagT1(bytes + 4, 511 + skip), nullptr);
  EXPECT_NE(TgxTagT1(bytes + 4, 512 + skip), nullptr);
}

TEST(ArenaCreate, SmallestRegionHoldsOneEmptyFreeBlock) {
  Buffer buffer(512);
  TgxArena* arena = TgxTagT1(buffer.data(), 512);
  ASSERT_NE(arena, nullptr);
  // 512 - 432 header - 4 zero word - 36 end marker = 40: a header and a trailer.
  EXPECT_EQ(TgxTagT13(arena), 36);
  EXPECT_NE(TgxTagT4(arena, 0, 0), nullptr);
  EXPECT_EQ(TgxTagT4(arena, 0, 0), nullptr);
}

TEST(ArenaAllocate, OneByteTakesFortyFourBytes) {
  Buffer buffer(4096);
  TgxArena* arena = TgxTagT1(buffer.data(), 4096);
  int32_t before = TgxTagT13(arena);
  void* p = TgxTagT4(arena, 1, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(before - TgxTagT13(arena), 44);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(void*), 0u);
  // Unlocked, its size (40) counts again; its trailer (4) does not.
  EXPECT_EQ(TgxTagT8(arena, p), 0);
  EXPECT_EQ(TgxTagT13(arena), before - 4);
}

TEST(ArenaAllocate, PayloadsStayPointerAlignedAfterOddSizes) {
  Buffer buffer(8192);
  TgxArena* arena = TgxTagT1(buffer.data(), 8192);
  for (uint32_t bytes : {1u, 5u, 12u, 3u, 20u, 7u}) {
    void* p = TgxTagT4(arena, bytes, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(void*), 0u) << bytes;
  }
  EXPECT_TRUE(arenaOf(arena).isConsistent());
}

// A hole of exactly 100 bytes between two locked blocks. A request whose block
// is 72 bytes takes all of it (28 <= 40 left over); one of 52 bytes splits it
// into 52 and 48.
TEST(ArenaAllocate, HoleIsUsedWholeUnlessMoreThanFortyBytesAreLeft) {
  Buffer buffer(4096);
  TgxArena* arena = TgxTagT1(buffer.data(), 4096);
  ASSERT_NE(TgxTagT4(arena, 8, 0), nullptr);  // 48 bytes keep the hole's payload aligned without a pad
  void* hole = TgxTagT4(arena, 60, 0);        // 100 bytes
  ASSERT_NE(TgxTagT4(arena, 8, 0), nullptr);
  ASSERT_EQ(TgxTagT8(arena, hole), 0);
  ASSERT_EQ(TgxTagT5(arena, hole), 1);
  ASSERT_EQ(arenaOf(arena).stats().freeBlocks, 2u);

  struct Case {
    uint32_t bytes;
    int32_t taken;  // drop in available bytes: the locked block's size
    uint32_t freeBlocksAfter;
  };
  for (Case c : {Case{32, 96, 1}, Case{12, 52, 2}}) {
    int32_t before = TgxTagT13(arena);
    void* p = TgxTagT4(arena, c.bytes, 0);
    EXPECT_EQ(p, hole) << c.bytes;
    EXPECT_EQ(before - TgxTagT13(arena), c.taken) << c.bytes;
    EXPECT_EQ(arenaOf(arena).stats().freeBlocks, c.freeBlocksAfter) << c.bytes;
    EXPECT_TRUE(arenaOf(arena).isConsistent());
    ASSERT_EQ(TgxTagT8(arena, p), 0);
    ASSERT_EQ(TgxTagT5(arena, p), 1);
    EXPECT_EQ(TgxTagT13(arena), before);
  }
}

TEST(ArenaFree, ThreeNeighboursMergeInAnyOrder) {
  std::array<int, 3> order{0, 1, 2};
  do {
    Buffer buffer(4096);
    TgxArena* arena = TgxTagT1(buffer.data(), 4096);
    std::array<void*, 3> blocks{};
    const std::array<uint32_t, 3> sizes{40, 61, 80};
    for (int i = 0; i < 3; ++i) blocks[i] = TgxTagT3(arena, sizes[i], nullptr);
    void* guard = TgxTagT4(arena, 16, 0);
    ASSERT_NE(guard, nullptr);
    for (int i : order) ASSERT_EQ(TgxTagT5(arena, blocks[i]), 1);
    Arena& a = arenaOf(arena);
    EXPECT_EQ(a.stats().freeBlocks, 2u);  // the merged three and the rest of the region
    EXPECT_TRUE(a.isConsistent());
    // The merged hole is the best fit for a request that no single one of them held.
    EXPECT_EQ(TgxTagT4(arena, 40 + 64 + 80, 0), blocks[0]);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(ArenaEvict, LockedBlockStaysUntilUnlocked) {
  Buffer buffer(2048);
  TgxArena* arena = TgxTagT1(buffer.data(), 2048);
  Owner owner(arena);
  auto* held = static_cast<uint8_t*>(TgxTagT4(arena, 600, 0));
  ASSERT_NE(held, nullptr);
  std::memset(held, 0x5a, 600);
  // Fills the rest and keeps allocating: only the evictable blocks go.
  for (int i = 0; i < 20; ++i) ASSERT_NE(TgxTagT3(arena, 300, &owner.callback), nullptr);
  EXPECT_EQ(std::count(held, held + 600, 0x5a), 600);
  EXPECT_EQ(std::find(owner.evicted.begin(), owner.evicted.end(), held), owner.evicted.end());
  // A request that only fits where the locked block is cannot be met.
  EXPECT_EQ(TgxTagT3(arena, 1000, &owner.callback), nullptr);
  EXPECT_EQ(TgxTagT11(arena), 0);

  ASSERT_EQ(TgxTagT8(arena, held), 0);
  EXPECT_EQ(TgxTagT11(arena), 1);  // the unlocked block is now the only and oldest one
  EXPECT_NE(TgxTagT3(arena, 1000, &owner.callback), nullptr);
  EXPECT_TRUE(arenaOf(arena).isConsistent());
}

TEST(ArenaEvict, LeastRecentlyUsedGoesFirstAndTouchReorders) {
  Buffer buffer(4096);
  TgxArena* arena = TgxTagT1(buffer.data(), 4096);
  Owner owner(arena);
  std::vector<void*> blocks;
  for (int i = 0; i < 4; ++i) blocks.push_back(TgxTagT3(arena, 100, &owner.callback));
  ASSERT_EQ(TgxTagT10(arena, blocks[0], 1), 1);   // 1 2 3 0
  ASSERT_EQ(TgxTagT10(arena, blocks[3], -1), 1);  // 3 1 2 0
  ASSERT_EQ(TgxTagT6(arena, blocks[1]), 1);       // locked: skipped
  ASSERT_EQ(TgxTagT7(arena, blocks[2]), 2);       // two users: skipped
  EXPECT_EQ(TgxTagT11(arena), 1);
  EXPECT_EQ(TgxTagT11(arena), 1);
  EXPECT_EQ(TgxTagT11(arena), 0);
  EXPECT_EQ(owner.evicted, (std::vector<void*>{blocks[3], blocks[0]}));
}

TEST(ArenaEvict, RequestNoRegionCanHoldEvictsNothing) {
  Buffer buffer(4096);
  TgxArena* arena = TgxTagT1(buffer.data(), 4096);
  Owner owner(arena);
  ASSERT_NE(TgxTagT3(arena, 100, &owner.callback), nullptr);
  EXPECT_EQ(TgxTagT3(arena, 4096, &owner.callback), nullptr);
  EXPECT_TRUE(owner.evicted.empty());
  // 4096 - 472 = 3624 bytes is the most a block of this arena can span.
  EXPECT_NE(TgxTagT3(arena, 3624 - 40, &owner.callback), nullptr);
  EXPECT_EQ(owner.evicted.size(), 1u);
}

TEST(ArenaEvict, CallbackFailureIsReported) {
  Buffer buffer(2048);
  TgxArena* arena = TgxTagT1(buffer.data(), 2048);
  TgxEvictCallback refusing{[](void*, void*, uintptr_t) -> int32_t { return -1; }, 0};
  void* p = TgxTagT3(arena, 64, &refusing);
  EXPECT_EQ(TgxTagT5(arena, p), TGX_ARENA_CALLBACK_FAILED);
  EXPECT_EQ(TgxTagT11(arena), TGX_ARENA_CALLBACK_FAILED);
  EXPECT_EQ(TgxTagT12(arena, p), 1);  // without its callback it frees plainly
  EXPECT_EQ(TgxTagT5(arena, p), 1);
}

TEST(ArenaEvict, OwnerThatKeepsItsBlockDoesNotStallEviction) {
  Buffer buffer(2048);
  TgxArena* arena = TgxTagT1(buffer.data(), 2048);
  Owner owner(arena);
  TgxEvictCallback keeping{[](void*, void*, uintptr_t) -> int32_t { return 1; }, 0};
  void* kept = TgxTagT3(arena, 64, &keeping);
  void* other = TgxTagT3(arena, 64, &owner.callback);
  EXPECT_EQ(TgxTagT11(arena), 1);
  EXPECT_EQ(owner.evicted, std::vector<void*>{other});
  EXPECT_EQ(TgxTagT11(arena), 0);
  EXPECT_EQ(TgxTagT6(arena, kept), 1);  // still allocated
}

TEST(ArenaCounts, LimitsAndWrongStates) {
  Buffer buffer(4096);
  TgxArena* arena = TgxTagT1(buffer.data(), 4096);
  void* p = TgxTagT3(arena, 16, nullptr);
  void* spare = TgxTagT4(arena, 16, 0);  // keeps p from merging once freed
  ASSERT_NE(spare, nullptr);
  EXPECT_EQ(TgxTagT8(arena, p), TGX_ARENA_BUSY);
  EXPECT_EQ(TgxTagT9(arena, p), TGX_ARENA_BUSY);
  EXPECT_EQ(TgxTagT10(arena, p, 0), TGX_ARENA_BAD_ARGUMENT);
  for (int32_t i = 1; i < 65535; ++i) ASSERT_EQ(TgxTagT6(arena, p), i);
  EXPECT_EQ(TgxTagT6(arena, p), 65535);
  EXPECT_EQ(TgxTagT6(arena, p), TGX_ARENA_BUSY);
  EXPECT_EQ(TgxTagT5(arena, p), TGX_ARENA_BUSY);
  EXPECT_EQ(TgxTagT12(arena, p), TGX_ARENA_BUSY);
  while (TgxTagT8(arena, p) > 0) {
  }
  EXPECT_EQ(TgxTagT7(arena, p), 2);
  EXPECT_EQ(TgxTagT5(arena, p), TGX_ARENA_BUSY);
  EXPECT_EQ(TgxTagT9(arena, p), 1);
  EXPECT_EQ(TgxTagT5(arena, p), 1);

  struct Case {
    int32_t result;
    int32_t expected;
  };
  for (Case c :
       {Case{TgxTagT5(arena, p), 0}, Case{TgxTagT12(arena, p), 0}, Case{TgxTagT6(arena, p), TGX_ARENA_NOT_ALLOCATED},
        Case{TgxTagT7(arena, p), TGX_ARENA_NOT_ALLOCATED}, Case{TgxTagT8(arena, p), TGX_ARENA_NOT_ALLOCATED},
        Case{TgxTagT9(arena, p), TGX_ARENA_NOT_ALLOCATED}, Case{TgxTagT10(arena, p, 1), TGX_ARENA_NOT_ALLOCATED}}) {
    EXPECT_EQ(c.result, c.expected);
  }
}

TEST(ArenaCounts, ForeignPointersAndHandlesAreRefused) {
  Buffer buffer(4096);
  TgxArena* arena = TgxTagT1(buffer.data(), 4096);
  auto* p = static_cast<uint8_t*>(TgxTagT4(arena, 64, 0));
  uint64_t outside = 0;
  for (void* bad : {static_cast<void*>(nullptr), static_cast<void*>(&outside), static_cast<void*>(p + 8),
                    static_cast<void*>(p - 36)}) {
    EXPECT_EQ(TgxTagT5(arena, bad), TGX_ARENA_BAD_ARGUMENT);
    EXPECT_EQ(TgxTagT6(arena, bad), TGX_ARENA_BAD_ARGUMENT);
  }
  EXPECT_EQ(TgxTagT5(nullptr, p), TGX_ARENA_BAD_ARGUMENT);
  EXPECT_EQ(TgxTagT13(nullptr), TGX_ARENA_BAD_ARGUMENT);
  EXPECT_EQ(TgxTagT2(arena, nullptr, 4096), TGX_ARENA_BAD_ARGUMENT);
}

TEST(ArenaRegions, AddedMemoryJoinsTheArena) {
  Buffer first(1024), second(1000);
  TgxArena* arena = TgxTagT1(first.data(), 1024);
  int32_t before = TgxTagT13(arena);
  ASSERT_EQ(TgxTagT2(arena, second.data(), 1000), 1);
  // Its free block: 1000 - 432 - 4 - 36 = 528 bytes, of which 524 are size.
  EXPECT_EQ(TgxTagT13(arena) - before, 524);
  void* big = TgxTagT4(arena, 480, 0);  // fits only the new region
  ASSERT_NE(big, nullptr);
  EXPECT_GE(static_cast<uint8_t*>(big), static_cast<uint8_t*>(second.data()));
  EXPECT_EQ(TgxTagT8(arena, big), 0);
  EXPECT_EQ(TgxTagT5(arena, big), 1);
  EXPECT_EQ(TgxTagT13(arena), before + 524);
  EXPECT_TRUE(arenaOf(arena).isConsistent());
}

TEST(ArenaRegions, TableHoldsFortyEightRegions) {
  std::vector<Buffer> buffers(geodex::kMaxRegions + 1, Buffer(512));
  TgxArena* arena = TgxTagT1(buffers[0].data(), 512);
  for (uint32_t i = 1; i < geodex::kMaxRegions; ++i) ASSERT_EQ(TgxTagT2(arena, buffers[i].data(), 512), 1);
  EXPECT_EQ(TgxTagT2(arena, buffers.back().data(), 512), TGX_ARENA_BUSY);
  EXPECT_EQ(TgxTagT2(arena, buffers.back().data(), 100), TGX_ARENA_BAD_ARGUMENT);
  EXPECT_TRUE(arenaOf(arena).isConsistent());
}

TEST(ArenaRegions, BufferBeyondOffsetRangeIsCutIntoRegions) {
  const uint32_t bytes = geodex::kMaxRegionBytes + 4096;
  auto buffer = std::make_unique<uint64_t[]>(bytes / 8);
  TgxArena* arena = TgxTagT1(buffer.get(), bytes);
  ASSERT_NE(arena, nullptr);
  EXPECT_EQ(arenaOf(arena).stats().regions, 2u);
  EXPECT_NE(TgxTagT4(arena, geodex::kMaxRegionBytes - 1024, 0), nullptr);
  EXPECT_TRUE(arenaOf(arena).isConsistent());
}

// The reader's budgets: a 1,000,000-byte arena for one map, 800,000 bytes each
// for several. A 4 KB page takes 4096 + 40 bytes, and a region gives all but
// 432 + 4 + 36 bytes to its free block.
TEST(ArenaBudget, FourKilobytePagesInTheReaderBudgets) {
  struct Case {
    uint32_t bytes;
    int pages;  // floor((bytes - 472) / 4136)
  };
  for (Case c : {Case{1000000, 241}, Case{800000, 193}}) {
    Buffer buffer(c.bytes);
    TgxArena* arena = TgxTagT1(buffer.data(), c.bytes);
    int pages = 0;
    while (TgxTagT4(arena, 4096, 0) != nullptr) ++pages;
    EXPECT_EQ(pages, c.pages) << c.bytes;
    EXPECT_EQ(TgxTagT13(arena), static_cast<int32_t>(c.bytes - 472 - 4136 * c.pages - 4)) << c.bytes;
  }
}

// Random allocate / free / lock / touch / evict steps against a model of the
// LRU order and the counts. Every live payload is filled with its own byte,
// so overlapping blocks show up as changed bytes.
TEST(ArenaModel, RandomStepsKeepEveryInvariant) {
  constexpr uint32_t kBytes = 24000;
  Buffer buffer(kBytes);
  TgxArena* arena = TgxTagT1(buffer.data(), kBytes);
  Arena& a = arenaOf(arena);
  const uint64_t totalBytes = [&] {
    geodex::ArenaStats s = a.stats();
    return s.freeBytes + 4 * s.freeBlocks;
  }();

  // Blocks without callback (TgxTagT4) keep their lock while the model holds
  // them, since their eviction would go unseen; they are unlocked only to be
  // freed.
  struct Live {
    uint32_t bytes;
    uint8_t fill;
    int locks;
    int users;
    bool withCallback;
  };
  std::map<void*, Live> live;
  std::vector<void*> lru;  // least recently used first
  std::vector<void*> evicted;
  struct Context {
    TgxArena* arena;
    std::vector<void*>* evicted;
  } context{arena, &evicted};
  TgxEvictCallback callback{[](void* block, void*, uintptr_t ctx) -> int32_t {
                              auto* c = reinterpret_cast<Context*>(ctx);
                              c->evicted->push_back(block);
                              TgxTagT12(c->arena, block);
                              return TgxTagT5(c->arena, block);
                            },
                            reinterpret_cast<uintptr_t>(&context)};

  auto expectedVictim = [&]() -> void* {
    for (void* p : lru)
      if (live[p].locks == 0 && live[p].users == 1) return p;
    return nullptr;
  };
  // Checks that evictions took exactly the model's least recently used
  // evictable blocks, then forgets them.
  auto settleEvictions = [&] {
    for (void* p : evicted) {
      ASSERT_EQ(p, expectedVictim());
      live.erase(p);
      lru.erase(std::find(lru.begin(), lru.end(), p));
    }
    evicted.clear();
  };

  std::mt19937 random(20261212);
  uint8_t nextFill = 1;
  for (int step = 0; step < 4000; ++step) {
    int action = static_cast<int>(random() % 10);
    void* some = live.empty() ? nullptr : std::next(live.begin(), random() % live.size())->first;
    if (action < 4 || some == nullptr) {
      uint32_t bytes = 1 + random() % 700;
      bool locked = random() % 5 == 0;
      void* p = locked ? TgxTagT4(arena, bytes, 0) : TgxTagT3(arena, bytes, &callback);
      settleEvictions();
      if (p == nullptr) {
        ASSERT_EQ(expectedVictim(), nullptr);  // failure only when nothing could go
        continue;
      }
      live[p] = Live{bytes, nextFill, locked ? 1 : 0, 1, !locked};
      lru.push_back(p);
      std::memset(p, nextFill, bytes);
      nextFill = static_cast<uint8_t>(nextFill % 250 + 1);
    } else if (action == 4) {
      Live& l = live[some];
      if (!l.withCallback && l.locks == 1 && l.users == 1) {
        ASSERT_EQ(TgxTagT8(arena, some), 0);
        l.locks = 0;
      }
      int32_t r = TgxTagT5(arena, some);
      if (l.locks != 0 || l.users != 1) {
        ASSERT_EQ(r, TGX_ARENA_BUSY);
        ASSERT_TRUE(evicted.empty());
      } else {
        ASSERT_EQ(r, 1);
        ASSERT_LE(evicted.size(), 1u);  // through its callback, if it has one
        if (!evicted.empty()) {
          ASSERT_EQ(evicted[0], some);
        }
        evicted.clear();
        live.erase(some);
        lru.erase(std::find(lru.begin(), lru.end(), some));
      }
    } else if (action == 5) {
      ASSERT_EQ(TgxTagT6(arena, some), ++live[some].locks);
    } else if (action == 6) {
      Live& l = live[some];
      if (!l.withCallback && l.locks == 1) continue;
      int32_t r = TgxTagT8(arena, some);
      ASSERT_EQ(r, l.locks == 0 ? TGX_ARENA_BUSY : --l.locks);
    } else if (action == 7) {
      bool add = random() % 2 == 0;
      int32_t r = add ? TgxTagT7(arena, some) : TgxTagT9(arena, some);
      Live& l = live[some];
      ASSERT_EQ(r, add ? ++l.users : (l.users == 1 ? TGX_ARENA_BUSY : --l.users));
    } else if (action == 8) {
      int32_t where = random() % 2 == 0 ? 1 : -1;
      ASSERT_EQ(TgxTagT10(arena, some, where), 1);
      lru.erase(std::find(lru.begin(), lru.end(), some));
      where == 1 ? lru.push_back(some) : void(lru.insert(lru.begin(), some));
    } else {
      void* victim = expectedVictim();
      ASSERT_EQ(TgxTagT11(arena), victim != nullptr ? 1 : 0);
      settleEvictions();
    }

    ASSERT_TRUE(a.isConsistent()) << "step " << step;
    geodex::ArenaStats s = a.stats();
    ASSERT_EQ(s.allocatedBlocks, live.size()) << "step " << step << " action " << action;
    ASSERT_EQ(s.freeBytes + 4 * s.freeBlocks + s.allocatedBytes + 4 * s.allocatedBlocks, totalBytes);
    int lockedBlocks = 0;
    for (auto& [p, l] : live) {
      auto* bytes = static_cast<uint8_t*>(p);
      ASSERT_EQ(std::count(bytes, bytes + l.bytes, l.fill), static_cast<long>(l.bytes)) << "step " << step;
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(void*), 0u);
      lockedBlocks += l.locks != 0;
    }
    ASSERT_EQ(s.lockedBlocks, static_cast<uint32_t>(lockedBlocks));
    ASSERT_EQ(static_cast<uint64_t>(TgxTagT13(arena)), s.freeBytes + s.allocatedBytes - s.lockedBytes);
  }
}

// The memory of a destroyed handle serves the next one of a similar size;
// a larger request gets a block of its own size.
TEST(ArenaMemory, TheLastBlockGivenBackServesTheNextHandle) {
  constexpr size_t kBytes = 1 << 20;
  void* first = geodex::takeArenaMemory(kBytes);
  ASSERT_NE(nullptr, first);
  geodex::releaseArenaMemory(first);
  void* again = geodex::takeArenaMemory(kBytes - 4096);
  EXPECT_EQ(first, again);
  geodex::releaseArenaMemory(again);
  void* larger = geodex::takeArenaMemory(3 * kBytes);
  ASSERT_NE(nullptr, larger);
  std::memset(larger, 1, 3 * kBytes);  // the sanitizer checks that it is all there
  geodex::releaseArenaMemory(larger);
}

}  // namespace
