/*
 * Runs two page caches and one decoded-part cache against a single shared arena and checks lookup,
 * decompression, refusal and eviction. The fixture initialises all three caches on the same arena,
 * so an insertion into one cache can push out entries of another. Refused insertions are judged by
 * comparing arena snapshots and tree node counts before and after. Eviction and unlocking are
 * driven straight through the arena calls, and the tests then ask the caches whether the entries
 * are gone. An entry pointer is usable only until its block is evicted or freed, so later checks
 * go back through a lookup.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "../arena.h"
#include "../record_cache.h"
#include "geodex_arena.h"

namespace {

using geodex::Arena;
using geodex::DecodedPartEntry;
using geodex::PageEntry;

// A snapshot taken before a call that should fail. Equality means the call gave back every block
// it took, without pinning down where the blocks lie.
struct ArenaState {
  geodex::ArenaStats stats;
  int32_t available;
  bool operator==(const ArenaState& o) const {
    return stats.freeBlocks == o.stats.freeBlocks && stats.freeBytes == o.stats.freeBytes &&
           stats.allocatedBlocks == o.stats.allocatedBlocks && available == o.available;
  }
};

class CacheTest : public ::testing::Test {
 protected:
  // May be called again inside a test to get a smaller arena: it replaces the buffer and
  // initialises the three headers anew, so entries from the earlier arena must not be used
  // afterwards.
  void makeArena(uint32_t bytes) {
    // Whole 64-bit words keep the start aligned, and the extra word covers a size that is not a
    // multiple of 8: 8192 bytes give 1025 words.
    buffer.assign(bytes / 8 + 1, 0);
    arena = TgxTagT1(buffer.data(), bytes);
    ASSERT_NE(arena, nullptr);
    ASSERT_EQ(geodex::initPageCache(&indexPages, arena), 1);
    ASSERT_EQ(geodex::initPageCache(&offsetPages, arena), 1);
    ASSERT_EQ(geodex::initDecodedPartCache(&parts, arena), 1);
  }
  void SetUp() override { makeArena(64 * 1024); }

  Arena& a() { return *Arena::fromHandle(arena); }
  ArenaState state() { return {a().stats(), TgxTagT13(arena)}; }

  // The length must be at least 2, because the first two bytes are overwritten with the length,
  // low byte first: 1000 is 0x03e8, so the part begins e8 03. The local bytes vanish on return, so
  // tests that read the entry later depend on the cache's own copy.
  DecodedPartEntry* insertPlain(uint32_t key, uint16_t part, uint32_t length, uint8_t fill = 0x11) {
    std::vector<uint8_t> bytes(length, fill);
    bytes[0] = static_cast<uint8_t>(length);
    bytes[1] = static_cast<uint8_t>(length >> 8);
    // An uncompressed part has the same stored and decoded length, hence length twice.
    return geodex::insertDecodedPart(&parts, key, 1, part, bytes.data(), false, length, length);
  }

  std::vector<uint64_t> buffer;
  TgxArena* arena = nullptr;
  TgxCacheHeader indexPages{};
  TgxCacheHeader offsetPages{};
  TgxCacheHeader parts{};
};

// A compressed part as a file stores it: u16 S, u16 U, zlib stream of the
// U - 2 bytes that follow U in the decoded part.
std::vector<uint8_t> compressedPart(const std::vector<uint8_t>& expanded) {
  // The worst-case size goes in and compress() replaces it with the size really used, which the
  // resize below relies on.
  uLongf bound = compressBound(expanded.size());
  std::vector<uint8_t> part(4 + bound);
  EXPECT_EQ(compress(part.data() + 4, &bound, expanded.data(), expanded.size()), Z_OK);
  part.resize(4 + bound);
  // S counts its own four header bytes, while U counts only itself and the expanded data: 500
  // bytes give U = 502, stored as f6 01. Both must fit in 16 bits.
  uint32_t s = static_cast<uint32_t>(part.size());
  uint32_t u = static_cast<uint32_t>(expanded.size() + 2);
  part[0] = static_cast<uint8_t>(s);
  part[1] = static_cast<uint8_t>(s >> 8);
  part[2] = static_cast<uint8_t>(u);
  part[3] = static_cast<uint8_t>(u >> 8);
  return part;
}

TEST_F(CacheTest, IndexPageHoldsFirstUpToFirstPlusCount) {
  // An index entry takes 12 bytes here; the smaller pages below reuse the front of this buffer.
  std::vector<uint8_t> bytes(170 * 12, 0xab);
  ASSERT_NE(geodex::insertIndexPage(&indexPages, 1, 0, 170, bytes.data()), nullptr);
  ASSERT_NE(geodex::insertIndexPage(&indexPages, 1, 160, 5, bytes.data()), nullptr);
  ASSERT_NE(geodex::insertIndexPage(&indexPages, 3, 0, 10, bytes.data()), nullptr);
  struct Case {
    uint16_t source;
    uint32_t wanted;
    int64_t first;  // -1: no page
  };
  // Source 1 has overlapping pages, 0 to 169 and 160 to 164. Entry 164 comes from the
  // later-starting page, but 166 lies past its end, so the search must step back to the page at 0.
  // Entry 170 is one past the end and finds nothing, and source 2 must not borrow a page from its
  // neighbours 1 or 3.
  for (Case c : {Case{1, 0, 0}, Case{1, 159, 0}, Case{1, 164, 160}, Case{1, 166, 0}, Case{1, 169, 0}, Case{1, 170, -1},
                 Case{2, 3, -1}, Case{3, 9, 0}, Case{3, 10, -1}}) {
    PageEntry* page = geodex::findIndexPage(&indexPages, c.source, c.wanted);
    if (c.first < 0) {
      EXPECT_EQ(page, nullptr) << c.source << " " << c.wanted;
    } else {
      ASSERT_NE(page, nullptr) << c.source << " " << c.wanted;
      EXPECT_EQ(page->firstEntry, c.first) << c.wanted;
      EXPECT_EQ(page->source, c.source);
      EXPECT_EQ(geodex::pageBytes(page)[0], 0xab);
    }
  }
}

// An offset page must hold both n and n + 1.
TEST_F(CacheTest, OffsetPageNeedsTheFollowingOffsetToo) {
  std::vector<uint8_t> bytes(512 * 4);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  ASSERT_NE(geodex::insertOffsetPage(&offsetPages, 1, 0, 512, bytes.data()), nullptr);
  ASSERT_NE(geodex::insertOffsetPage(&offsetPages, 1, 505, 5, bytes.data()), nullptr);
  struct Case {
    uint32_t wanted;
    int64_t first;
  };
  // The short page covers 505 to 509. It can serve 508, which needs 509 as well, but not 509,
  // which needs 510, so that falls back to the page at 0. Entry 511 would need 512, which neither
  // page has.
  for (Case c : {Case{504, 0}, Case{507, 505}, Case{508, 505}, Case{509, 0}, Case{510, 0}, Case{511, -1}}) {
    PageEntry* page = geodex::findOffsetPage(&offsetPages, 1, c.wanted);
    if (c.first < 0) {
      EXPECT_EQ(page, nullptr) << c.wanted;
    } else {
      ASSERT_NE(page, nullptr) << c.wanted;
      EXPECT_EQ(page->firstEntry, c.first) << c.wanted;
    }
  }
  // 510 lies outside the short page, so this is certain to return the full one for the byte
  // comparison.
  PageEntry* whole = geodex::findOffsetPage(&offsetPages, 1, 510);
  EXPECT_EQ(std::memcmp(geodex::pageBytes(whole), bytes.data(), bytes.size()), 0);
}

TEST_F(CacheTest, LookupFindsPartsAndRefusesASecondCopy) {
  DecodedPartEntry* first = insertPlain(0x1000, 0, 40);
  DecodedPartEntry* second = insertPlain(0x1000, 1, 60);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(geodex::findDecodedPart(&parts, 0x1000, 0), first);
  EXPECT_EQ(geodex::findDecodedPart(&parts, 0x1000, 1), second);
  EXPECT_EQ(geodex::findDecodedPart(&parts, 0x1000, 2), nullptr);
  EXPECT_EQ(geodex::findDecodedPart(&parts, 0x1001, 0), nullptr);
  // The first byte is the low byte of the length written by insertPlain, so it tells the two parts
  // apart.
  EXPECT_EQ(geodex::partBytes(second)[0], 60);
  EXPECT_EQ(second->storedLength, 60u);

  // The key and part are already present, so the insertion must return null and also hand back any
  // block it took while trying.
  ArenaState before = state();
  EXPECT_EQ(insertPlain(0x1000, 1, 60), nullptr);
  EXPECT_TRUE(state() == before);
  EXPECT_EQ(FcBtiNNodes(&parts.tree), 2);
}

TEST_F(CacheTest, CompressedPartIsStoredDecoded) {
  std::vector<uint8_t> expanded(3000);
  // A pattern repeating every 13 bytes compresses well, yet neighbouring bytes differ, so a
  // shifted result would show.
  for (size_t i = 0; i < expanded.size(); ++i) expanded[i] = static_cast<uint8_t>(i * 7 % 13);
  std::vector<uint8_t> stored = compressedPart(expanded);
  auto length = static_cast<uint32_t>(expanded.size() + 2);
  DecodedPartEntry* entry = geodex::insertDecodedPart(&parts, 0x2000, 1, 0, stored.data(), true,
                                                      static_cast<uint32_t>(stored.size()), length);
  ASSERT_NE(entry, nullptr);
  const uint8_t* body = geodex::partBytes(entry);
  // The decoded body starts with U, not S: 3002 is 0x0bba, so the first bytes are ba 0b and the
  // expanded data follows at offset 2.
  EXPECT_EQ(body[0] | body[1] << 8, static_cast<int>(length));
  EXPECT_EQ(std::memcmp(body + 2, expanded.data(), expanded.size()), 0);
}

TEST_F(CacheTest, DamagedCompressedPartLeavesTheArenaAsItWas) {
  std::vector<uint8_t> expanded(500, 0x42);
  const std::vector<uint8_t> good = compressedPart(expanded);
  const auto s = static_cast<uint32_t>(good.size());
  // 502 is 0x01f6. Adding or subtracting 2 changes only the low byte, so patching byte 2 is enough
  // to alter U below.
  const uint32_t u = 502;
  ASSERT_NE(insertPlain(0x10, 0, 30), nullptr);  // the cache is not empty

  struct Case {
    const char* what;
    std::vector<uint8_t> stored;
    uint32_t storedLength;
    uint32_t length;
  };
  std::vector<uint8_t> flipped = good;
  // The last four bytes of a zlib stream are its checksum, so the compressed data itself stays
  // intact and the mismatch appears only at the end.
  flipped[s - 2] ^= 0xff;  // the stream's checksum no longer matches
  std::vector<uint8_t> longer = good;
  longer[2] = static_cast<uint8_t>(u + 2);  // claims two bytes more than the stream holds
  std::vector<uint8_t> shorter = good;
  shorter[2] = static_cast<uint8_t>(u - 2);  // the stream holds two bytes more
  const std::vector<Case> cases{
      {"checksum", flipped, s, u},
      {"truncated", good, s - 3, u},
      {"expands to fewer bytes", longer, s, u + 2},
      {"expands to more bytes", shorter, s, u - 2},
      {"length differs from its U", good, s, u + 4},
      {"no room for a zlib header", good, 5, u},
  };
  // Each case must fail by itself and leave just the part with key 0x10 in the tree. For the
  // truncated case only the stated length shrinks; a length of 5 leaves one byte after S and U,
  // where a zlib header needs two.
  for (const Case& c : cases) {
    ArenaState before = state();
    EXPECT_EQ(geodex::insertDecodedPart(&parts, 0x3000, 1, 0, c.stored.data(), true, c.storedLength, c.length), nullptr)
        << c.what;
    EXPECT_TRUE(state() == before) << c.what;
    EXPECT_TRUE(a().isConsistent()) << c.what;
    EXPECT_EQ(FcBtiNNodes(&parts.tree), 1) << c.what;
  }
  // The same key goes in once the data is sound, which shows that the failures left no half-made
  // entry behind and came from the damage.
  EXPECT_NE(geodex::insertDecodedPart(&parts, 0x3000, 1, 0, good.data(), true, s, u), nullptr);
}

// The arena makes room by evicting the least recently used entry through its
// cache; a lookup makes an entry recent again.
TEST_F(CacheTest, ArenaEvictsLeastRecentlyUsedEntriesThroughTheirCache) {
  makeArena(8192);
  std::vector<uint8_t> page(512 * 4, 1);
  ASSERT_NE(geodex::insertOffsetPage(&offsetPages, 1, 0, 512, page.data()), nullptr);
  for (uint32_t key = 1; key <= 4; ++key) ASSERT_NE(insertPlain(key, 0, 1000), nullptr);
  // The page was inserted first and would otherwise be the first to go. After both lookups the
  // order from oldest is 2, 3, 4, the page, 1.
  ASSERT_NE(geodex::findOffsetPage(&offsetPages, 1, 3), nullptr);  // now the most recent
  ASSERT_NE(geodex::findDecodedPart(&parts, 1, 0), nullptr);       // and then this

  // Two larger parts need the room of the three oldest entries: keys 2, 3, 4.
  for (uint32_t key = 5; key <= 6; ++key) ASSERT_NE(insertPlain(key, 0, 1800), nullptr);
  for (uint32_t key : {2u, 3u, 4u}) EXPECT_EQ(geodex::findDecodedPart(&parts, key, 0), nullptr) << key;
  for (uint32_t key : {1u, 5u, 6u}) EXPECT_NE(geodex::findDecodedPart(&parts, key, 0), nullptr) << key;
  EXPECT_NE(geodex::findOffsetPage(&offsetPages, 1, 3), nullptr);
  EXPECT_GE(FcBtiVerifyBalance(&parts.tree), 0);
  // Every allocated block must be a node of one of these two trees; a difference would mean an
  // eviction that skipped a tree or a node whose block is gone. The index cache is empty and adds
  // nothing.
  EXPECT_EQ(static_cast<uint32_t>(FcBtiNNodes(&parts.tree) + FcBtiNNodes(&offsetPages.tree)),
            a().stats().allocatedBlocks);
  EXPECT_TRUE(a().isConsistent());
}

TEST_F(CacheTest, AllPartsOfARecordLeaveTogether) {
  std::vector<DecodedPartEntry*> record;
  for (uint16_t part = 0; part < 3; ++part) record.push_back(insertPlain(0x500, part, 64));
  DecodedPartEntry* other = insertPlain(0x501, 0, 64);
  // Keys 0x4ff and 0x501 lie directly on either side of the record, so a removal that ran one
  // entry too far would show.
  DecodedPartEntry* before = insertPlain(0x4ff, 2, 64);
  // Freeing the middle part makes the removal reach siblings both before and after it. All three
  // pointers in the record are stale from here on.
  ASSERT_EQ(TgxTagT5(arena, record[1]), 1);
  for (uint16_t part = 0; part < 3; ++part) EXPECT_EQ(geodex::findDecodedPart(&parts, 0x500, part), nullptr);
  EXPECT_EQ(geodex::findDecodedPart(&parts, 0x501, 0), other);
  EXPECT_EQ(geodex::findDecodedPart(&parts, 0x4ff, 2), before);
  EXPECT_EQ(FcBtiNNodes(&parts.tree), 2);
  EXPECT_EQ(a().stats().allocatedBlocks, 2u);
}

// A part held locked (as a held record holds it) survives the eviction of its
// record and of everything else, until it is unlocked.
TEST_F(CacheTest, LockedEntryIsSkippedByEviction) {
  makeArena(8192);
  DecodedPartEntry* held = insertPlain(0x700, 0, 1000);
  ASSERT_NE(insertPlain(0x700, 1, 1000), nullptr);
  ASSERT_EQ(TgxTagT6(arena, held), 1);
  ASSERT_EQ(TgxTagT11(arena), 1);  // the sibling: the held part is older but locked
  EXPECT_EQ(geodex::findDecodedPart(&parts, 0x700, 1), nullptr);
  EXPECT_EQ(geodex::findDecodedPart(&parts, 0x700, 0), held);

  // Twelve parts of 1000 bytes cannot fit in 8192, so these insertions must evict repeatedly while
  // passing over the locked part.
  for (uint32_t key = 1; key <= 12; ++key) ASSERT_NE(insertPlain(key, 0, 1000), nullptr);
  EXPECT_EQ(geodex::findDecodedPart(&parts, 0x700, 0), held);
  EXPECT_EQ(geodex::partBytes(held)[0], 1000 & 0xff);

  // Unlocking alone does not make the part next in line, since the lookup above made it recent.
  // The call with -1 moves it to the end that eviction takes from first.
  ASSERT_EQ(TgxTagT8(arena, held), 0);
  ASSERT_EQ(TgxTagT10(arena, held, -1), 1);
  EXPECT_EQ(TgxTagT11(arena), 1);
  EXPECT_EQ(geodex::findDecodedPart(&parts, 0x700, 0), nullptr);
  EXPECT_TRUE(a().isConsistent());
}

TEST_F(CacheTest, CacheObjectComesLockedFromTheArena) {
  int32_t before = TgxTagT13(arena);
  TgxCacheHeader* cache = TgxTcT1(arena, geodex::pageCacheCallback, geodex::comparePages, 0);
  ASSERT_NE(cache, nullptr);
  // The eviction callback gets this context, so it must lead back to the cache whose tree holds
  // the evicted entry.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(cache->evict.context), reinterpret_cast<uintptr_t>(cache));
  EXPECT_LT(TgxTagT13(arena), before);
  EXPECT_EQ(TgxTagT11(arena), 0);  // nothing evictable: the cache object is locked

  std::vector<uint8_t> bytes(12 * 4, 7);
  ASSERT_NE(geodex::insertIndexPage(cache, 9, 100, 4, bytes.data()), nullptr);
  // The lookup goes through the cache's comparison function, so the probe needs the identifying
  // fields but no page data.
  PageEntry probe{};
  probe.source = 9;
  probe.firstEntry = 100;
  probe.entryCount = 4;
  EXPECT_NE(TgxTcT3(cache, &probe), nullptr);
  ASSERT_EQ(TgxTagT11(arena), 1);  // the page
  EXPECT_EQ(TgxTcT3(cache, &probe), nullptr);

  // The page was evicted first, so no entry still refers to the cache when its block goes. The
  // lock is dropped before the block is freed, and the available count must return to its starting
  // value.
  ASSERT_EQ(TgxTagT8(arena, cache), 0);
  ASSERT_EQ(TgxTagT5(arena, cache), 1);
  EXPECT_EQ(TgxTagT13(arena), before);

  // Arena, callback and comparison are each left out in turn; the initialiser reports -1, the
  // allocating form null.
  TgxCacheHeader local{};
  EXPECT_EQ(tcHdrInitLocal(&local, nullptr, geodex::pageCacheCallback, geodex::comparePages, 0), -1);
  EXPECT_EQ(tcHdrInitLocal(&local, arena, nullptr, geodex::comparePages, 0), -1);
  EXPECT_EQ(tcHdrInitLocal(&local, arena, geodex::pageCacheCallback, nullptr, 0), -1);
  EXPECT_EQ(TgxTcT1(arena, nullptr, geodex::comparePages, 0), nullptr);
}

}  // namespace
