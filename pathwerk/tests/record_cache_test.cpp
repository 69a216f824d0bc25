// The node-table cache: budget, pinning, eviction order, building state and
// resizing.
#include <gtest/gtest.h>

#include <cstring>

#include "pathwerk.h"
#include "record_cache.h"

namespace pathwerk {
namespace {

// Checks the node-table cache as a state machine over pinned and released entries that share one
// byte budget. An insert yields an entry that is building and pinned once. Clearing the building
// state makes it visible to lookups, each of which adds a pin, and the release of the last pin
// moves its bytes from pinnedBytes to releasedBytes. Only released entries can be evicted, oldest
// release first, so the tests vary the order of releases and compare both byte counters. Success
// is 1, a miss or a budget that cannot be met is 0, and misuse gives an error code.
RecordRef Ref(uint32_t key, uint16_t source = 0, uint16_t part = 0) { return RecordRef{key, source, part}; }

class PathwerkRecordCacheTest : public ::testing::Test {
 protected:
  // The budget of 1000 bytes is small enough for a few entries to fill it, so the sizes in the
  // tests add up to its exact limits.
  void SetUp() override { ASSERT_EQ(CreateRecordCache(nullptr, &cache_, 16, 1000), 1); }
  // Several tests end with entries still pinned, so the cache is destroyed in that state too.
  void TearDown() override { DestroyRecordCache(cache_); }

  // Inserts and finishes an entry, leaving it pinned once.
  void* Finished(uint32_t key, int32_t size) {
    void* p = nullptr;
    EXPECT_EQ(InsertRecordCacheEntry(cache_, Ref(key), size, &p), 1);
    // Until this call a lookup of the key fails with an error; the pin from the insert stays with
    // the caller.
    EXPECT_EQ(SetRecordCacheBuilding(cache_, p, 0), 1);
    return p;
  }
  bool Cached(uint32_t key) {
    void* p = nullptr;
    // A hit takes a pin, which must be given back or the entry could no longer be evicted. An
    // entry still building counts as not cached, since its lookup returns an error rather than 1.
    const int32_t r = LookupRecordCacheEntry(cache_, Ref(key), &p, nullptr);
    if (r == 1) ReleaseRecordCacheEntry(cache_, p);
    return r == 1;
  }

  RecordCache* cache_ = nullptr;
};

TEST(PathwerkRecordCacheCreate, DefaultsForZeroArguments) {
  RecordCache* cache = nullptr;
  ASSERT_EQ(CreateRecordCache(nullptr, &cache, 0, 0), 1);
  EXPECT_EQ(cache->slotCount, 256);
  EXPECT_EQ(cache->budget, 0x100000);
  EXPECT_EQ(DestroyRecordCache(cache), 1);
  EXPECT_EQ(CreateRecordCache(nullptr, nullptr, 0, 0), PATHWERK_ERR_ARGUMENT);
}

TEST_F(PathwerkRecordCacheTest, SecondInsertOfAKeyIsRefusedAndKeepsTheFirst) {
  void* p = Finished(7, 100);
  std::memset(p, 0x5a, 100);
  void* q = nullptr;
  EXPECT_EQ(InsertRecordCacheEntry(cache_, Ref(7), 50, &q), PATHWERK_ERR_INTERNAL);
  EXPECT_EQ(cache_->pinnedBytes, 100);
  // Byte 99 is the last of the first entry, so the refused insert neither replaced nor shortened
  // it.
  EXPECT_EQ(static_cast<uint8_t*>(p)[99], 0x5a);
  // Keys differing only in source or part are distinct.
  EXPECT_EQ(InsertRecordCacheEntry(cache_, Ref(7, 1), 10, &q), 1);
  EXPECT_EQ(InsertRecordCacheEntry(cache_, Ref(7, 0, 1), 10, &q), 1);
}

TEST_F(PathwerkRecordCacheTest, PinnedBudgetExhaustedIsOutOfMemory) {
  Finished(1, 600);
  void* p = nullptr;
  // 600 + 401 is one byte over the budget, and the pinned 600 cannot be evicted to make room; 400
  // fits exactly.
  EXPECT_EQ(InsertRecordCacheEntry(cache_, Ref(2), 401, &p), PATHWERK_ERR_MEMORY);
  EXPECT_EQ(InsertRecordCacheEntry(cache_, Ref(2), 400, &p), 1);
  EXPECT_EQ(cache_->pinnedBytes, 1000);
}

TEST_F(PathwerkRecordCacheTest, EvictsTheOldestReleasedFirstAndNeverAPinnedEntry) {
  void* a = Finished(1, 300);
  void* b = Finished(2, 300);
  void* c = Finished(3, 300);
  ASSERT_EQ(ReleaseRecordCacheEntry(cache_, b), 1);
  ASSERT_EQ(ReleaseRecordCacheEntry(cache_, a), 1);
  EXPECT_EQ(cache_->releasedBytes, 600);
  void* d = nullptr;
  // 900 + 300 exceeds 1000 by 200, so evicting one entry of 300 is enough and the later released
  // one survives.
  ASSERT_EQ(InsertRecordCacheEntry(cache_, Ref(4), 300, &d), 1);  // evicts b, released first
  EXPECT_FALSE(Cached(2));
  EXPECT_TRUE(Cached(1));
  EXPECT_EQ(cache_->pinnedBytes + cache_->releasedBytes, 900);
  (void)c;
}

TEST_F(PathwerkRecordCacheTest, LookupPinsAndReleaseUnpins) {
  void* a = Finished(1, 100);
  ASSERT_EQ(ReleaseRecordCacheEntry(cache_, a), 1);
  EXPECT_EQ(ReleaseRecordCacheEntry(cache_, a), PATHWERK_ERR_INTERNAL);  // use count already 0
  void* p = nullptr;
  int32_t size = 0;
  ASSERT_EQ(LookupRecordCacheEntry(cache_, Ref(1), &p, &size), 1);
  EXPECT_EQ(p, a);
  EXPECT_EQ(size, 100);
  EXPECT_EQ(cache_->pinnedBytes, 100);
  EXPECT_EQ(cache_->releasedBytes, 0);
  // An unknown key is a plain miss, not an error.
  EXPECT_EQ(LookupRecordCacheEntry(cache_, Ref(9), &p, &size), 0);
}

TEST_F(PathwerkRecordCacheTest, BuildingState) {
  void* p = nullptr;
  ASSERT_EQ(InsertRecordCacheEntry(cache_, Ref(1), 10, &p), 1);
  void* q = nullptr;
  EXPECT_EQ(LookupRecordCacheEntry(cache_, Ref(1), &q, nullptr), PATHWERK_ERR_INTERNAL);
  EXPECT_EQ(ReleaseRecordCacheEntry(cache_, p), PATHWERK_ERR_INTERNAL);
  EXPECT_EQ(SetRecordCacheBuilding(cache_, p, 1), PATHWERK_ERR_INTERNAL);  // already building
  ASSERT_EQ(SetRecordCacheBuilding(cache_, p, 0), 1);
  ASSERT_EQ(LookupRecordCacheEntry(cache_, Ref(1), &q, nullptr), 1);
  // Going back to building needs a sole user: with two pins another holder could be reading the
  // entry.
  EXPECT_EQ(SetRecordCacheBuilding(cache_, p, 1), PATHWERK_ERR_INTERNAL);  // pinned twice
  ReleaseRecordCacheEntry(cache_, q);
  EXPECT_EQ(SetRecordCacheBuilding(cache_, p, 1), 1);
  // Discarding works on a building entry that is still pinned, where a release is refused, and
  // takes its bytes off the pinned total.
  EXPECT_EQ(discardRecordCacheEntry(cache_, p), 1);
  EXPECT_EQ(cache_->pinnedBytes, 0);
  EXPECT_FALSE(Cached(1));
}

TEST_F(PathwerkRecordCacheTest, ResizeHandsBackTheMovedEntryOrLeavesItWhole) {
  void* p = nullptr;
  ASSERT_EQ(InsertRecordCacheEntry(cache_, Ref(1), 100, &p), 1);
  std::memset(p, 0x33, 100);
  void* moved = nullptr;
  // Beyond the pinned budget: refused, the caller's pointer stays good.
  EXPECT_EQ(ResizeRecordCacheEntry(cache_, p, 1001, &moved), PATHWERK_ERR_MEMORY);
  EXPECT_EQ(static_cast<uint8_t*>(p)[99], 0x33);
  // The entry may move, so only the pointer handed back is used from here on. The contents are
  // carried over, and pinnedBytes counts the new size alone: 900, not 1000.
  ASSERT_EQ(ResizeRecordCacheEntry(cache_, p, 900, &moved), 1);
  EXPECT_EQ(static_cast<uint8_t*>(moved)[99], 0x33);
  EXPECT_EQ(cache_->pinnedBytes, 900);
  ASSERT_EQ(SetRecordCacheBuilding(cache_, moved, 0), 1);
  EXPECT_EQ(ResizeRecordCacheEntry(cache_, moved, 10, &p), PATHWERK_ERR_INTERNAL);  // finished
  ReleaseRecordCacheEntry(cache_, moved);
  void* q = nullptr;
  ASSERT_EQ(LookupRecordCacheEntry(cache_, Ref(1), &q, nullptr), 1);
  EXPECT_EQ(q, moved);
  ReleaseRecordCacheEntry(cache_, q);
}

TEST_F(PathwerkRecordCacheTest, BudgetAndFlushRespectPinnedEntries) {
  void* a = Finished(1, 400);
  void* b = Finished(2, 400);
  ReleaseRecordCacheEntry(cache_, b);
  // 399 is less than the 400 pinned bytes, so the old budget stays in force.
  EXPECT_EQ(SetRecordCacheBudget(cache_, 399), 0);
  EXPECT_EQ(cache_->budget, 1000);
  EXPECT_EQ(SetRecordCacheBudget(cache_, 0), PATHWERK_ERR_ARGUMENT);
  ASSERT_EQ(SetRecordCacheBudget(cache_, 500), 1);  // evicts the released entry
  EXPECT_FALSE(Cached(2));
  // The flush reports the pinned entry as an error and leaves it findable.
  EXPECT_EQ(FlushRecordCache(cache_), PATHWERK_ERR_INTERNAL);
  EXPECT_TRUE(Cached(1));
  ReleaseRecordCacheEntry(cache_, a);
  EXPECT_EQ(FlushRecordCache(cache_), 1);
  EXPECT_EQ(cache_->releasedBytes, 0);
  EXPECT_FALSE(Cached(1));
}

TEST_F(PathwerkRecordCacheTest, ManyKeysInFewSlotsStayFindable) {
  for (uint32_t k = 0; k < 40; ++k) {
    void* p = Finished(k * 7919u, 10);
    ReleaseRecordCacheEntry(cache_, p);
  }
  // The slot array grew past the entries; eviction still follows the release
  // order, and the chains stay consistent through growth and eviction.
  EXPECT_GE(cache_->slotCount, 40);
  // Room for 650 bytes leaves at most 350 for the entries. The 40 entries hold 400, so the five
  // oldest, k = 0 to 4, are evicted.
  EXPECT_EQ(MakeRecordCacheRoom(cache_, 1000 - 400 + 50), 1);
  EXPECT_EQ(cache_->releasedBytes, 350);
  for (uint32_t k = 0; k < 40; ++k) EXPECT_EQ(Cached(k * 7919u), k >= 5) << k;
  void* again = nullptr;
  // Key 3 was evicted and can be inserted afresh, while key 6 is still cached and is refused as a
  // duplicate.
  EXPECT_EQ(InsertRecordCacheEntry(cache_, Ref(3 * 7919u), 10, &again), 1);
  EXPECT_EQ(InsertRecordCacheEntry(cache_, Ref(6 * 7919u), 10, &again), PATHWERK_ERR_INTERNAL);
}

}  // namespace
}  // namespace pathwerk
