// Annex blocks: their marks against every call, what their clients are told
// when a part or a block leaves the arena, and freeing an annex with blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../annex.h"
#include "../arena.h"
#include "../handle.h"
#include "../map_source.h"
#include "road_grid.h"
#include "test_support.h"

namespace {

constexpr uint32_t kFreed = 0;

struct Call {
  void* block;
  void* newBlock;
  uint32_t markDuringCall;
};

uint32_t markOf(void* block) { return (static_cast<geodex::AnnexBlockHeader*>(block) - 1)->mark; }

class Annexes : public ::testing::Test {
 protected:
  void SetUp() override {
    grid_.nodes = 4;
    std::string error;
    ASSERT_TRUE(tgxwrite::buildTgx(road_grid::buildMap(grid_), &bytes_, &error)) << error;
    ASSERT_EQ(GeodexerOpenIndirect(h, &bytes_, tgxwrite::readFromBytes, geodex_test::kArenaBytes), 1);
    annex = TgxAx1(h, record, reinterpret_cast<uintptr_t>(this));
    ASSERT_NE(annex, nullptr);
  }
  void TearDown() override {
    if (annex) {
      EXPECT_EQ(TgxAx2(annex), 1);
    }
  }

  // Records every call; then runs the test's reaction, if any.
  static void record(void* block, void* newBlock, uintptr_t context) {
    auto* self = reinterpret_cast<Annexes*>(context);
    self->calls.push_back({block, newBlock, markOf(block)});
    if (self->onCall) self->onCall(block);
  }

  RecordRef ref(int32_t i, int32_t j, uint16_t part = 0) const {
    const BinPoint at = grid_.node(i, j);
    return RecordRef{QuadixF4(&at, 0), 0, part};
  }
  geodex::DecodedPartEntry* cached(const RecordRef& r) {
    return geodex::findDecodedPart(&h.h->sources[r.source]->caches.parts, r.key, r.part);
  }
  geodex::Arena& arena() { return *geodex::Arena::fromHandle(h.h->arena); }
  bool allocated(void* block) { return arena().lockCountOf(static_cast<geodex::AnnexBlockHeader*>(block) - 1) >= 0; }
  // Evicts the part the way the arena does when it needs the room.
  void evict(const RecordRef& r) {
    geodex::DecodedPartEntry* part = cached(r);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(TgxTagT5(h.h->arena, part), 1);
    EXPECT_EQ(cached(r), nullptr);
  }

  road_grid::Grid grid_;
  std::vector<uint8_t> bytes_;
  geodex_test::Handle h;
  TgxAnnex* annex = nullptr;
  std::vector<Call> calls;
  std::function<void(void*)> onCall;
};

enum class Op { kAttach, kDetach, kFree, kLock, kUnlock, kTouch };

// Every call on a block in each of its three states (detached by a detach,
// attached, freed): its result and the mark it leaves. Wrong marks change
// nothing.
TEST_F(Annexes, MarksAgainstEveryCall) {
  struct Case {
    uint32_t state;
    Op op;
    int32_t result;
    uint32_t markAfter;
  };
  const Case cases[] = {
      {TGX_ANNEX_DETACHED, Op::kAttach, 1, TGX_ANNEX_ATTACHED},
      {TGX_ANNEX_DETACHED, Op::kDetach, 0, TGX_ANNEX_DETACHED},  // detaching twice
      {TGX_ANNEX_DETACHED, Op::kFree, 1, kFreed},
      {TGX_ANNEX_DETACHED, Op::kLock, 1, TGX_ANNEX_DETACHED},
      {TGX_ANNEX_DETACHED, Op::kUnlock, TGX_ARENA_BUSY, TGX_ANNEX_DETACHED},
      {TGX_ANNEX_DETACHED, Op::kTouch, 1, TGX_ANNEX_DETACHED},
      {TGX_ANNEX_ATTACHED, Op::kAttach, GEODEX_ERR_ARGUMENT, TGX_ANNEX_ATTACHED},
      {TGX_ANNEX_ATTACHED, Op::kDetach, 1, TGX_ANNEX_DETACHED},
      {TGX_ANNEX_ATTACHED, Op::kFree, GEODEX_ERR_ARGUMENT, TGX_ANNEX_ATTACHED},
      {TGX_ANNEX_ATTACHED, Op::kLock, 1, TGX_ANNEX_ATTACHED},
      {TGX_ANNEX_ATTACHED, Op::kUnlock, TGX_ARENA_BUSY, TGX_ANNEX_ATTACHED},
      {TGX_ANNEX_ATTACHED, Op::kTouch, 1, TGX_ANNEX_ATTACHED},
      {kFreed, Op::kAttach, GEODEX_ERR_ARGUMENT, kFreed},
      {kFreed, Op::kDetach, GEODEX_ERR_ARGUMENT, kFreed},
      {kFreed, Op::kFree, GEODEX_ERR_ARGUMENT, kFreed},
      {kFreed, Op::kLock, GEODEX_ERR_ARGUMENT, kFreed},
      {kFreed, Op::kUnlock, GEODEX_ERR_ARGUMENT, kFreed},
      {kFreed, Op::kTouch, GEODEX_ERR_ARGUMENT, kFreed},
  };
  const RecordRef part = ref(1, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE("state " + std::to_string(c.state) + " op " + std::to_string(static_cast<int>(c.op)));
    void* block = TgxAx5(annex, 24);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(TgxAx3(annex, &part, block), 1);
    if (c.state != TGX_ANNEX_ATTACHED) {
      ASSERT_EQ(TgxAx4(annex, block), 1);
    }
    if (c.state == kFreed) {
      ASSERT_EQ(TgxAnnexFree(annex, block), 1);
    }
    ASSERT_EQ(markOf(block), c.state);
    int32_t result = 0;
    switch (c.op) {
      case Op::kAttach: result = TgxAx3(annex, &part, block); break;
      case Op::kDetach: result = TgxAx4(annex, block); break;
      case Op::kFree: result = TgxAnnexFree(annex, block); break;
      case Op::kLock: result = TgxAx6(annex, block); break;
      case Op::kUnlock: result = TgxAx7(annex, block); break;
      case Op::kTouch: result = TgxAx8(annex, block, 1); break;
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(markOf(block), c.markAfter);
    if (c.markAfter == kFreed) continue;
    if (c.op == Op::kLock) {
      EXPECT_EQ(TgxAx7(annex, block), 0);
    }
    if (markOf(block) == TGX_ANNEX_ATTACHED) {
      EXPECT_EQ(TgxAx4(annex, block), 1);
    }
    EXPECT_EQ(TgxAnnexFree(annex, block), 1);
  }
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(arena().isConsistent());
}

TEST_F(Annexes, WrongAnnexesBlocksAndSizes) {
  TgxAnnex* other = TgxAx1(h, record, reinterpret_cast<uintptr_t>(this));
  ASSERT_NE(other, nullptr);
  void* block = TgxAx5(annex, 16);
  void* theirs = TgxAx5(other, 16);
  ASSERT_TRUE(block && theirs);
  const RecordRef part = ref(0, 0);
  // A block of another annex, a pointer that is no block, null arguments.
  EXPECT_EQ(TgxAx3(annex, &part, theirs), GEODEX_ERR_ARGUMENT);
  EXPECT_EQ(TgxAnnexFree(annex, theirs), GEODEX_ERR_ARGUMENT);
  EXPECT_EQ(TgxAx6(other, block), GEODEX_ERR_ARGUMENT);
  int32_t notABlock[16] = {};
  EXPECT_EQ(TgxAx4(annex, notABlock + 8), GEODEX_ERR_ARGUMENT);
  EXPECT_EQ(TgxAx4(annex, nullptr), GEODEX_ERR_ARGUMENT);
  EXPECT_EQ(TgxAx3(annex, nullptr, block), GEODEX_ERR_ARGUMENT);
  EXPECT_EQ(TgxAx4(reinterpret_cast<TgxAnnex*>(notABlock), block), GEODEX_ERR_ARGUMENT);
  EXPECT_EQ(TgxAx2(reinterpret_cast<TgxAnnex*>(notABlock)), 0);
  EXPECT_EQ(markOf(theirs), TGX_ANNEX_DETACHED);
  // Sizes: none, and one whose header would overflow 32 bits.
  EXPECT_EQ(TgxAx5(annex, 0), nullptr);
  EXPECT_EQ(GeodexerError(h), GEODEX_ERR_ARGUMENT);
  EXPECT_EQ(TgxAx5(annex, INT32_MAX), nullptr);
  EXPECT_EQ(GeodexerError(h), GEODEX_ERR_MEMORY);
  EXPECT_EQ(TgxAx1(h, nullptr, 0), nullptr);
  EXPECT_EQ(TgxAx2(other), 1);
  EXPECT_EQ(TgxAx2(other), 0);
}

// Attaching reads a part that is not cached; a part the map does not hold
// gives -13, a source that is not open -2.
TEST_F(Annexes, AttachingReadsThePart) {
  const RecordRef part = ref(2, 1);
  ASSERT_EQ(cached(part), nullptr);
  void* block = TgxAx5(annex, 8);
  ASSERT_EQ(TgxAx3(annex, &part, block), 1);
  ASSERT_NE(cached(part), nullptr);
  EXPECT_EQ(cached(part)->annexes, static_cast<geodex::AnnexBlockHeader*>(block) - 1);

  void* loose = TgxAx5(annex, 8);
  const RecordRef missingPart = ref(2, 1, 1);
  const BinPoint node = grid_.node(2, 1);
  const RecordRef missingKey{QuadixF4(&node, 3), 0, 0};
  for (const RecordRef& bad : {missingPart, missingKey}) {
    EXPECT_EQ(TgxAx3(annex, &bad, loose), GEODEX_ERR_UNRESOLVED);
    EXPECT_EQ(GeodexerError(h), GEODEX_ERR_UNRESOLVED);
    EXPECT_EQ(markOf(loose), TGX_ANNEX_DETACHED);
  }
  const RecordRef noSource{part.key, 1, 0};
  EXPECT_EQ(TgxAx3(annex, &noSource, loose), GEODEX_ERR_ARGUMENT);
}

// The part leaves the cache: each block is detached before its client is
// told (with no new address), stays readable and is freed by the client, in
// the call or later.
TEST_F(Annexes, EvictingAPartTellsEveryBlock) {
  const RecordRef part = ref(1, 2);
  void* first = TgxAx5(annex, 32);
  void* second = TgxAx5(annex, 32);
  std::memset(second, 0x5a, 32);
  ASSERT_EQ(TgxAx3(annex, &part, first), 1);
  ASSERT_EQ(TgxAx3(annex, &part, second), 1);
  onCall = [&](void* block) {
    if (block == first) {
      EXPECT_EQ(TgxAnnexFree(annex, block), 1);
    }
  };
  evict(part);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].block, first);
  EXPECT_EQ(calls[1].block, second);
  for (const Call& c : calls) {
    EXPECT_EQ(c.newBlock, nullptr);
    EXPECT_EQ(c.markDuringCall, TGX_ANNEX_DETACHED);
  }
  EXPECT_EQ(markOf(first), kFreed);
  ASSERT_TRUE(allocated(second));
  EXPECT_EQ(static_cast<uint8_t*>(second)[31], 0x5a);
  EXPECT_EQ(TgxAx4(annex, second), 0);
  EXPECT_EQ(TgxAnnexFree(annex, second), 1);
  EXPECT_TRUE(arena().isConsistent());
}

// A block the arena evicts for room: its client reads it during the call,
// where every call on it is refused, and the reader frees it afterwards. A
// locked block is never evicted.
TEST_F(Annexes, TheArenaEvictsUnlockedBlocksOnly) {
  const RecordRef part = ref(3, 0);
  void* locked = TgxAx5(annex, 64);
  void* loose = TgxAx5(annex, 64);
  ASSERT_EQ(TgxAx3(annex, &part, loose), 1);
  ASSERT_EQ(TgxAx6(annex, locked), 1);
  std::vector<int32_t> refused;
  onCall = [&](void* block) { refused = {TgxAnnexFree(annex, block), TgxAx4(annex, block), TgxAx6(annex, block)}; };
  while (TgxTagT11(h.h->arena) > 0) {
  }
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].block, loose);
  EXPECT_EQ(calls[0].markDuringCall, kFreed);
  EXPECT_EQ(refused, (std::vector<int32_t>{GEODEX_ERR_ARGUMENT, GEODEX_ERR_ARGUMENT, GEODEX_ERR_ARGUMENT}));
  EXPECT_EQ(markOf(loose), kFreed);
  EXPECT_EQ(cached(part), nullptr);
  ASSERT_TRUE(allocated(locked));
  EXPECT_EQ(markOf(locked), TGX_ANNEX_DETACHED);
  EXPECT_EQ(TgxAx7(annex, locked), 0);
  EXPECT_TRUE(arena().isConsistent());
}

// Freeing an annex frees its blocks, attached, detached and locked, without
// telling the client, so nothing calls into the freed object afterwards
// (AddressSanitizer watches the evictions that follow).
TEST_F(Annexes, FreeingAnAnnexFreesItsBlocks) {
  const RecordRef part = ref(0, 3);
  void* attached[2] = {TgxAx5(annex, 16), TgxAx5(annex, 16)};
  for (void* b : attached) ASSERT_EQ(TgxAx3(annex, &part, b), 1);
  void* detached = TgxAx5(annex, 16);
  void* locked = TgxAx5(annex, 16);
  ASSERT_EQ(TgxAx6(annex, locked), 1);
  TgxAnnex* other = TgxAx1(h, record, reinterpret_cast<uintptr_t>(this));
  void* kept = TgxAx5(other, 16);
  ASSERT_EQ(TgxAx3(other, &part, kept), 1);

  ASSERT_EQ(TgxAx2(annex), 1);
  annex = nullptr;
  EXPECT_TRUE(calls.empty());
  for (void* b : {attached[0], attached[1], detached, locked}) EXPECT_EQ(markOf(b), kFreed);
  ASSERT_NE(cached(part), nullptr);
  EXPECT_EQ(cached(part)->annexes, static_cast<geodex::AnnexBlockHeader*>(kept) - 1);
  evict(part);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].block, kept);
  while (TgxTagT11(h.h->arena) > 0) {
  }
  EXPECT_TRUE(arena().isConsistent());
  EXPECT_EQ(TgxAx2(other), 1);
}

}  // namespace
