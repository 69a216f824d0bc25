// Read planning, the cache preload and the two measures that go with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "arena.h"
#include "handle.h"
#include "map_source.h"
#include "quadix.h"
#include "read_plan.h"
#include "record_envelope.h"
#include "test_support.h"
#include "tgx_writer.h"

namespace {

using geodex::PlannedRead;
using geodex::ReadPlan;
using geodex::RecordSpan;
using geodex_test::Handle;
using Model = std::array<int32_t, geodex::kReadCostWords>;

// Checks the read planner against a brute-force search, then runs the cache preload on maps built
// in memory. The planning half recomputes the cost of a plan on its own and compares it with the
// cheapest of the possible ways to cut the records. The preload half writes a map, opens it
// through a callback that reads from a byte vector, loads key ranges and compares read counts,
// cached parts and decoded bytes with those of a handle that loaded nothing. Tests that damage the
// map change its bytes before they open the handle that must notice.
constexpr Model kDefaultModel{0, 19, 0, 7, 16384, 6144, 30720};

// ---- Read planning ----------------------------------------------------------

// The model's four cost words as the planner must scale them: divided by the
// least power of two (rounded) for which any plan's cost stays below 2^31.
std::array<int64_t, 7> scaled(const Model& model, const std::vector<RecordSpan>& records) {
  const int64_t m = static_cast<int64_t>(records.size());
  // Needs at least one record. The sum is made in 64 bits because an offset plus a length may pass
  // 2^32.
  const int64_t span = int64_t{records.back().offset} + records.back().length - records.front().offset;
  for (int k = 0;; ++k) {
    std::array<int64_t, 7> w{};
    // Only the first four words are costs and get scaled; the last three are byte lengths and stay
    // as they are. Adding half of 2^k before the shift rounds to nearest, so 7 at k = 2 gives (7 +
    // 2) >> 2 = 2.
    for (int i = 0; i < 7; ++i) w[i] = i < 4 && k > 0 ? (model[i] + (int64_t{1} << (k - 1))) >> k : model[i];
    // An upper bound for the cost of one byte of the span: a byte is either read, at w[2] plus its
    // share of a block's w[3] rounded up, or skipped at w[0].
    const int64_t perByte = std::max(w[2] + (w[3] + w[4] - 1) / w[4], w[0]);
    // The first test keeps the numerator of the second from going negative. Together they bound
    // w[1] * m + perByte * span, the worst case with each record read alone, by 0x7fffffff.
    if (w[1] <= 0x7fffffff / m && perByte <= (0x7fffffff - w[1] * m) / span) return w;
  }
}

// The cost of reading the records cut after every record whose bit is set.
int64_t costOfCuts(const std::array<int64_t, 7>& w, const std::vector<RecordSpan>& records, uint32_t cuts,
                   bool* valid) {
  int64_t cost = 0;
  *valid = true;
  size_t first = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    // The last record ends a read whether or not its bit is set.
    if (i + 1 < records.size() && !(cuts >> i & 1)) continue;
    const int64_t length = int64_t{records[i].offset} + records[i].length - records[first].offset;
    // The limit binds only reads of two or more records, since a record longer than w[6] still has
    // to be read, alone.
    if (i > first && length > w[6]) *valid = false;
    if (first > 0)
      cost += w[0] * (records[first].offset - (int64_t{records[first - 1].offset} + records[first - 1].length));
    // Gaps between records of one read count in its length. Only whole blocks beyond w[5] cost
    // extra: with the default model 22,528 bytes give 19 + (22528 - 6144) / 16384 * 7 = 26.
    cost += w[1] + w[2] * length + (length > w[5] ? (length - w[5]) / w[4] * w[3] : 0);
    first = i + 1;
  }
  return cost;
}

// Turns a plan into the bit mask that costOfCuts takes: reads of 2 and 1 records set bits 1 and 2.
// One bit per record limits this to 32 records.
uint32_t cutsOf(const ReadPlan& plan) {
  uint32_t cuts = 0;
  for (const PlannedRead& read : plan.reads) cuts |= 1u << (read.first + read.count - 1);
  return cuts;
}

// Every way of cutting the records into reads against the planner.
void expectLeastCost(const std::vector<RecordSpan>& records, const Model& model) {
  ReadPlan plan;
  const int32_t reads = geodex::planReads(records, model, &plan);
  ASSERT_EQ(reads, static_cast<int32_t>(plan.reads.size()));
  // The reads must follow one another without a hole or an overlap and cover each record once;
  // otherwise the mask from cutsOf would not describe the plan.
  uint32_t next = 0;
  for (const PlannedRead& read : plan.reads) {
    ASSERT_EQ(next, read.first);
    ASSERT_GE(read.count, 1u);
    next += read.count;
  }
  ASSERT_EQ(records.size(), next);
  const auto w = scaled(model, records);
  int64_t least = INT64_MAX;
  // There are m - 1 places to cut, so twelve records give 2,048 masks. The mask with each bit set
  // reads each record alone and is valid, so least always gets a value.
  for (uint32_t cuts = 0; cuts < 1u << (records.size() - 1); ++cuts) {
    bool valid;
    const int64_t cost = costOfCuts(w, records, cuts, &valid);
    if (valid) least = std::min(least, cost);
  }
  bool valid;
  // The plan is priced again from its cuts, so a planner that finds the right minimum but returns
  // other reads fails here.
  EXPECT_EQ(plan.cost, costOfCuts(w, records, cutsOf(plan), &valid));
  EXPECT_TRUE(valid);
  EXPECT_EQ(least, plan.cost);
  EXPECT_LT(plan.cost, int64_t{1} << 31);
}

TEST(ReadPlan, TheFiguresOfTheDefaultModel) {
  struct Case {
    std::vector<RecordSpan> records;
    int64_t cost;
    std::vector<PlannedRead> reads;
  };
  // In the fourth case (30720 - 6144) / 16384 is 1.5 and counts as one block, giving 19 + 7 = 26.
  // In the last, the long record pays for two blocks, so the total is 19 + 33 + 19 = 71.
  const Case cases[] = {
      {{{1000, 6144}}, 19, {{0, 1}}},
      {{{1000, 22528}}, 26, {{0, 1}}},
      // Two adjacent records of 3,000 bytes share a read.
      {{{0, 3000}, {3000, 3000}}, 19, {{0, 2}}},
      // A read may reach the longest read's length exactly.
      {{{0, 15360}, {15360, 15360}}, 26, {{0, 2}}},
      // Records 40,000 bytes apart never share one.
      {{{0, 100}, {40000, 100}}, 38, {{0, 1}, {1, 1}}},
      // A record longer than the longest read is read alone.
      {{{0, 100}, {100, 50000}, {50100, 100}}, 19 + 19 + (50000 - 6144) / 16384 * 7 + 19, {{0, 1}, {1, 1}, {2, 1}}},
  };
  for (const Case& c : cases) {
    ReadPlan plan;
    EXPECT_EQ(static_cast<int32_t>(c.reads.size()), geodex::planReads(c.records, kDefaultModel, &plan));
    EXPECT_EQ(c.cost, plan.cost);
    ASSERT_EQ(c.reads.size(), plan.reads.size());
    for (size_t i = 0; i < c.reads.size(); ++i) {
      EXPECT_EQ(c.reads[i].first, plan.reads[i].first);
      EXPECT_EQ(c.reads[i].count, plan.reads[i].count);
    }
  }
}

TEST(ReadPlan, RefusesModelsAndRecordsItCannotPlan) {
  const std::vector<RecordSpan> good{{0, 10}, {20, 10}};
  // Each model spoils one word of the default, so a refusal can be traced to that word. A longest
  // read of 0 is no error: it forbids sharing.
  Model zeroBlock = kDefaultModel, negative = kDefaultModel, noLongest = kDefaultModel;
  zeroBlock[geodex::kCostBlockBytes] = 0;
  negative[geodex::kCostPerGapByte] = -1;
  noLongest[geodex::kCostLongestRead] = 0;
  struct Case {
    std::vector<RecordSpan> records;
    Model model;
    int32_t result;
  } const cases[] = {
      {good, zeroBlock, GEODEX_ERR_INCONSISTENT},
      {good, negative, GEODEX_ERR_INCONSISTENT},
      {{{0, 10}, {5, 10}}, kDefaultModel, GEODEX_ERR_INCONSISTENT},  // overlapping
      {{{20, 10}, {0, 10}}, kDefaultModel, GEODEX_ERR_ARGUMENT},     // out of order
      {{{0, 10}, {20, 0}}, kDefaultModel, GEODEX_ERR_ARGUMENT},
      {{}, kDefaultModel, 0},
      {good, noLongest, 2},  // every record alone
  };
  for (const Case& c : cases) {
    ReadPlan plan;
    EXPECT_EQ(c.result, geodex::planReads(c.records, c.model, &plan));
  }
}

TEST(ReadPlan, AgreesWithEveryWayOfCuttingUpToTwelveRecords) {
  // The fixed seed repeats the same rounds on each run with the same standard library, and the
  // trace names the round that failed.
  std::mt19937 random(25);
  auto upTo = [&](int64_t n) { return static_cast<int32_t>(std::uniform_int_distribution<int64_t>(0, n)(random)); };
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    Model model = kDefaultModel;
    // Each fourth round keeps the default model, so its figures are also tried on random layouts.
    if (round % 4 != 0) {
      // Small words most of the time; now and then words so large that the
      // planner must scale them.
      const bool huge = round % 7 == 0;
      model = Model{upTo(huge ? 0x7fffffff : 5),
                    upTo(huge ? 0x7fffffff : 100),
                    upTo(3),
                    upTo(huge ? 0x7fffffff : 40),
                    1 + upTo(20000),
                    upTo(20000),
                    upTo(round % 5 == 0 ? 0 : 65536)};
    }
    std::vector<RecordSpan> records(1 + upTo(11));
    uint32_t at = static_cast<uint32_t>(upTo(1000));
    for (RecordSpan& r : records) {
      r = RecordSpan{at, static_cast<uint32_t>(1 + upTo(round % 3 == 0 ? 40000 : 5000))};
      // About a third of the records follow the one before directly; the others leave a gap of up
      // to 20,000 bytes. Advancing by the length first keeps them in order and free of overlap.
      at += r.length + (upTo(2) == 0 ? 0 : static_cast<uint32_t>(upTo(20000)));
    }
    expectLeastCost(records, model);
  }
}

TEST(ReadPlan, TheSetterCapsTheLongestRead) {
  Handle h;
  GeodexerSetReadCostModel(h, 1, 2, 3, 4, 5, 6, 100000);
  // 100,000 is cut to 65,536, and the other six words are stored as given.
  const Model stored{1, 2, 3, 4, 5, 6, 65536};
  EXPECT_TRUE(std::equal(stored.begin(), stored.end(), h.h->readCost));
}

// ---- Preload, end to end ----------------------------------------------------

constexpr int32_t kX = 18560000, kY = 44880000;
constexpr int kRecords = 60;
constexpr int kLongRecord = 37;  // three parts of about 24 KB each
// Ranges include both ends; the tests below pick a single record with {key, key}.
constexpr KeyRange kEverything{0, 0xfffffffe};

uint32_t u32At(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is cast before the shift because a uint8_t promotes to int, where 0x80 << 24
  // would run into the sign bit.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A row of level-0 records along x of different lengths, with points that
// compress poorly; every tenth record has two parts and one has three large
// ones.
tgxwrite::MapSpec rowOfRecords(bool compressed) {
  tgxwrite::MapSpec mapDesc;
  mapDesc.compressed = compressed;
  // Seeded afresh in each call, so the plain and the compressed map hold the same points, and the
  // tests can rely on the same record sizes from run to run.
  std::minstd_rand random(7);
  auto road = [&](const BinPoint& corner, int points) {
    tgxwrite::Feature f{0x402, {"231", "Road", "40"}, {}};
    for (int i = 0; i < points; ++i)
      f.items.push_back(
          {false,
           {corner.x + static_cast<int32_t>(random() % 4000), corner.y + static_cast<int32_t>(random() % 4000)},
           {}});
    return f;
  };
  for (int r = 0; r < kRecords; ++r) {
    // Corners are 4,096 apart and points lie at most 3,999 beyond their corner, so the points of
    // one record do not reach the next corner.
    const BinPoint corner{kX + 4096 * r, kY};
    tgxwrite::Record record;
    record.key = QuadixF4(&corner, 0);
    const int parts = r == kLongRecord ? 3 : r % 10 == 3 ? 2 : 1;
    for (int p = 0; p < parts; ++p)
      record.parts.push_back(tgxwrite::Part{{road(corner, r == kLongRecord ? 4000 : 20 + 30 * (r % 9))}});
    mapDesc.records.push_back(record);
  }
  return mapDesc;
}

// The key of each record number, from the file's index.
std::map<uint32_t, uint32_t> keysByRecord(const std::vector<uint8_t>& bytes) {
  // Ordered by record number, so loops over the result visit the records in that order, which
  // several tests rely on.
  std::map<uint32_t, uint32_t> keys;
  const uint32_t index = u32At(bytes, 28), entries = u32At(bytes, 32);
  for (uint32_t e = 0; e < entries; ++e) {
    // An entry has 12 bytes: first key, last key and the record of the first key. The keys between
    // take consecutive records, so an entry {100, 102, 5} maps records 5, 6 and 7 to keys 100, 101
    // and 102.
    const size_t at = index + 12 * size_t{e};
    for (uint32_t k = u32At(bytes, at); k <= u32At(bytes, at + 4); ++k)
      keys[u32At(bytes, at + 8) + k - u32At(bytes, at)] = k;
  }
  return keys;
}

uint32_t spanOf(const std::vector<uint8_t>& bytes, uint32_t record) {
  // A record's length is the distance to the next table entry. This works for the last record as
  // well because the table has one more entry, for the end.
  const size_t table = u32At(bytes, 36) + 4 * size_t{record};
  return u32At(bytes, table + 4) - u32At(bytes, table);
}

// Reads that fail from an offset on (never, by default).
struct MapBytes {
  std::vector<uint8_t> bytes;
  uint32_t failFrom = 0xffffffff;
};

int32_t readMap(void* context, uint32_t offset, uint32_t length, void* buffer, uint32_t zero) {
  auto* map = static_cast<MapBytes*>(context);
  // Only the start of a read is compared, so a read that begins before failFrom and runs past it
  // still succeeds.
  return offset >= map->failFrom ? 0 : tgxwrite::readFromBytes(&map->bytes, offset, length, buffer, zero);
}

// The count runs on over the life of the handle, so tests compare it before and after a call.
uint32_t readsOf(Geodexer* h) {
  uint32_t reads = 0;
  GeodexerGetCacheCnt(h, nullptr, &reads);
  return reads;
}

// Looks only at part 0 of the key in the first source, and does so in the cache, without going
// through a fetch that could read the record in.
bool cached(Geodexer* h, uint32_t key) {
  geodex::PartRead part;
  return geodex::findPart(h->sources[0]->caches, key, 0, &part);
}

// Every part of every record, fetched as a client does: the decoded bytes.
std::vector<std::vector<uint8_t>> fetchAll(Geodexer* h, const std::map<uint32_t, uint32_t>& keys) {
  std::vector<std::vector<uint8_t>> parts;
  for (const auto& [record, key] : keys) {
    // Starts at 1 so that part 0 is always asked for; after that each fetch tells whether another
    // part follows.
    int32_t more = 1;
    for (uint16_t p = 0; more; ++p) {
      const RecordRef ref{key, 0, p};
      HeldRecord* held = nullptr;
      EXPECT_EQ(1, TgxRdrGetRecord(h, &ref, &held, &more)) << key << " part " << p;
      // Stops with the parts so far, so a comparison with a full list fails instead of the loop
      // touching a null record.
      if (!held) return parts;
      // The first two bytes of the body hold its length, low byte first. The bytes are copied
      // before the record is released.
      parts.emplace_back(held->body, held->body + (held->body[0] | held->body[1] << 8));
      TgxRdrReleaseRecord(held);
    }
  }
  return parts;
}

class Preload : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(tgxwrite::buildTgx(rowOfRecords(GetParam()), &map_.bytes, &error)) << error;
    keys_ = keysByRecord(map_.bytes);
  }

  void open(Geodexer* h, int32_t arenaBytes = 4 << 20) {
    // The handle reads through the address of map_, so a later change to its bytes or failFrom
    // affects the reads that follow.
    ASSERT_EQ(1, GeodexerOpenIndirect(h, &map_, readMap, arenaBytes));
  }

  // The records as a handle without a preload fetches them.
  std::vector<std::vector<uint8_t>> fetchedWithoutPreload() {
    Handle plain;
    open(plain);
    return fetchAll(plain, keys_);
  }

  MapBytes map_;
  std::map<uint32_t, uint32_t> keys_;
};

TEST_P(Preload, AfterwardsEveryRecordIsFetchedWithoutARead) {
  const auto expected = fetchedWithoutPreload();
  Handle h;
  open(h);
  const uint32_t before = readsOf(h);
  ASSERT_EQ(1, GeodexerLoadCache(h, &kEverything, 1));
  const uint32_t loadReads = readsOf(h) - before;
  EXPECT_GT(loadReads, 0u);
  // Fewer than 15 reads for 60 records show that neighbouring records share reads.
  EXPECT_LT(loadReads, static_cast<uint32_t>(kRecords) / 4);
  EXPECT_EQ(expected, fetchAll(h, keys_));
  EXPECT_EQ(before + loadReads, readsOf(h));
  // Nothing stays locked: the block buffer is the one locked block.
  EXPECT_EQ(1u, geodex::Arena::fromHandle(h.h->arena)->stats().lockedBlocks);

  // Ranges whose records are all cached read nothing.
  ASSERT_EQ(1, GeodexerLoadCache(h, &kEverything, 1));
  EXPECT_EQ(before + loadReads, readsOf(h));
}

TEST_P(Preload, EverySourceIsLoaded) {
  Handle h;
  open(h);
  ASSERT_EQ(2, GeodexerOpenIndirect(h, &map_, readMap, 0));
  ASSERT_EQ(1, GeodexerLoadCache(h, &kEverything, 1));
  for (int32_t s = 0; s < 2; ++s) {
    for (const auto& [record, key] : keys_) {
      geodex::PartRead part;
      EXPECT_TRUE(geodex::findPart(h.h->sources[s]->caches, key, 0, &part)) << s << " " << record;
    }
  }
}

TEST_P(Preload, RangesInAnyOrderAndOverlapTakeTheirRecordsOnce) {
  std::vector<KeyRange> ranges;
  for (const auto& [record, key] : keys_)
    if (record % 3 == 0) ranges.push_back(KeyRange{key, key});
  std::reverse(ranges.begin(), ranges.end());
  // Adds the first range a second time, so the list is both in falling order and has a duplicate.
  ranges.push_back(ranges.front());
  Handle h;
  open(h);
  ASSERT_EQ(1, GeodexerLoadCache(h, ranges.data(), static_cast<int32_t>(ranges.size())));
  // Records outside the ranges must stay out of the cache, even those that lie between two chosen
  // ones.
  for (const auto& [record, key] : keys_) EXPECT_EQ(record % 3 == 0, cached(h, key)) << record;
}

TEST_P(Preload, RecordsStoredOutOfKeyOrderAreLoadedInFileOrder) {
  // The index entries of single keys take their records in reverse.
  const uint32_t index = u32At(map_.bytes, 28), entries = u32At(map_.bytes, 32);
  std::vector<size_t> singles;
  for (uint32_t e = 0; e < entries; ++e)
    if (u32At(map_.bytes, index + 12 * e) == u32At(map_.bytes, index + 12 * e + 4))
      singles.push_back(index + 12 * e + 8);
  ASSERT_GE(singles.size(), 4u);
  std::vector<uint32_t> records;
  for (size_t at : singles) records.push_back(u32At(map_.bytes, at));
  // Entry i takes the record of entry size - 1 - i, so the entry before the last now holds
  // records[1].
  for (size_t i = 0; i < singles.size(); ++i) putU32(map_.bytes, singles[i], records[singles.size() - 1 - i]);
  // The swap changed which key names which record, so the map must be rebuilt before anything is
  // fetched by it.
  keys_ = keysByRecord(map_.bytes);

  const auto expected = fetchedWithoutPreload();
  Handle h;
  open(h);
  ASSERT_EQ(1, GeodexerLoadCache(h, &kEverything, 1));
  const uint32_t reads = readsOf(h);
  EXPECT_EQ(expected, fetchAll(h, keys_));
  EXPECT_EQ(reads, readsOf(h));

  // Two keys naming one record: a damaged index.
  putU32(map_.bytes, singles[0], records[1]);
  // The first single entry now names records[1], as the entry before the last already does. A new
  // handle is used because h has the records cached.
  Handle damaged;
  open(damaged);
  EXPECT_EQ(GEODEX_ERR_INCONSISTENT, GeodexerLoadCache(damaged, &kEverything, 1));
}

TEST_P(Preload, AnArenaTooSmallKeepsWhatWasLoaded) {
  Handle h;
  open(h, 65536 + 24000);
  const uint32_t locked = geodex::Arena::fromHandle(h.h->arena)->stats().lockedBlocks;
  EXPECT_EQ(GEODEX_ERR_MEMORY, GeodexerLoadCache(h, &kEverything, 1));
  EXPECT_EQ(GEODEX_ERR_MEMORY, GeodexerError(h));
  EXPECT_EQ(locked, geodex::Arena::fromHandle(h.h->arena)->stats().lockedBlocks);
  // What was loaded is the records from the start of the file on.
  size_t loaded = 0;
  bool gap = false;
  for (const auto& [record, key] : keys_) {
    const bool isCached = cached(h, key);
    // Once one record is missing, no later one may be cached: the loaded records form an unbroken
    // run from the first.
    EXPECT_FALSE(isCached && gap) << record;
    gap = gap || !isCached;
    loaded += isCached;
  }
  EXPECT_GT(loaded, 3u);
  EXPECT_LT(loaded, static_cast<size_t>(kRecords));
}

TEST_P(Preload, AFailedReadGivesItsError) {
  // Reads from the middle record's offset on fail.
  map_.failFrom = u32At(map_.bytes, u32At(map_.bytes, 36) + 4 * (kRecords / 2));
  Handle h;
  open(h);
  EXPECT_EQ(GEODEX_ERR_OPEN, GeodexerLoadCache(h, &kEverything, 1));
  EXPECT_EQ(GEODEX_ERR_OPEN, GeodexerError(h));
  EXPECT_TRUE(h.h->sources[0]->failed);
  // Only the first and last records are checked, because the read holding the middle one may start
  // before the failing offset and succeed.
  EXPECT_TRUE(cached(h, keys_.at(0)));
  EXPECT_FALSE(cached(h, keys_.at(kRecords - 1)));

  // A failed flag left by an earlier call does not make this one fail.
  map_.failFrom = 0xffffffff;
  // Uses the same handle, whose source is still marked as failed, now that the callback reads
  // again.
  EXPECT_EQ(1, GeodexerLoadCache(h, &kEverything, 1));
  EXPECT_TRUE(cached(h, keys_.at(kRecords - 1)));
}

TEST_P(Preload, ADamagedPartIsNotCached) {
  // The middle record's first part: its stream, or its point array offset.
  const uint32_t record = kRecords / 2;
  const size_t at = u32At(map_.bytes, u32At(map_.bytes, 36) + 4 * record);
  if (GetParam())
    std::fill_n(map_.bytes.begin() + static_cast<std::ptrdiff_t>(at) + 6, 8, uint8_t{0xff});
  else
    map_.bytes[at + 29] = 0xff;
  Handle h;
  open(h);
  EXPECT_EQ(GEODEX_ERR_INCONSISTENT, GeodexerLoadCache(h, &kEverything, 1));
  EXPECT_FALSE(cached(h, keys_.at(record)));
  EXPECT_TRUE(h.h->sources[0]->failed);
}

TEST_P(Preload, KeyRangeSizeIsTheStoredLengthsAnd32PerRecord) {
  Handle h;
  open(h);
  int64_t all = 0, everyThird = 0;
  std::vector<KeyRange> thirds;
  for (const auto& [record, key] : keys_) {
    all += spanOf(map_.bytes, record) + 32;
    if (record % 3 == 0) {
      everyThird += spanOf(map_.bytes, record) + 32;
      thirds.push_back(KeyRange{key, key});
      // Each range goes in twice, yet its record must be counted once; hence thirds.size() / 2
      // below.
      thirds.push_back(KeyRange{key, key});
    }
  }
  uint32_t records = 0;
  EXPECT_EQ(all, GeodexerKeyRangeSize(h, &kEverything, 1, &records));
  EXPECT_EQ(static_cast<uint32_t>(kRecords), records);
  EXPECT_EQ(everyThird, GeodexerKeyRangeSize(h, thirds.data(), static_cast<int32_t>(thirds.size()), &records));
  EXPECT_EQ(thirds.size() / 2, records);
  EXPECT_EQ(0, GeodexerError(h));
}

INSTANTIATE_TEST_SUITE_P(Maps, Preload, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "compressed" : "plain"; });

TEST(PreloadArguments, BadRangesAndModels) {
  tgxwrite::MapSpec mapDesc = rowOfRecords(false);
  MapBytes map;
  std::string error;
  ASSERT_TRUE(tgxwrite::buildTgx(mapDesc, &map.bytes, &error)) << error;
  Handle h;
  ASSERT_EQ(1, GeodexerOpenIndirect(h, &map, readMap, 4 << 20));
  // The first range is good and the second ends before it starts, so one bad range refuses the
  // whole call.
  const KeyRange backwards[] = {{0, 10}, {20, 19}};
  struct Case {
    const KeyRange* ranges;
    int32_t n;
  } const cases[] = {{nullptr, 1}, {&kEverything, 0}, {&kEverything, -1}, {backwards, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(GEODEX_ERR_ARGUMENT, GeodexerLoadCache(h, c.ranges, c.n));
    EXPECT_EQ(GEODEX_ERR_ARGUMENT, GeodexerError(h));
    EXPECT_EQ(GEODEX_ERR_ARGUMENT, GeodexerKeyRangeSize(h, c.ranges, c.n, nullptr));
  }
  EXPECT_EQ(GEODEX_ERR_ARGUMENT, GeodexerLoadCache(nullptr, &kEverything, 1));
  EXPECT_EQ(GEODEX_ERR_ARGUMENT, GeodexerAvailableSpace(nullptr));

  // The setter takes a block size of 0 and a negative cost without complaint; the error appears
  // when the load plans its reads.
  GeodexerSetReadCostModel(h, 0, 19, 0, 7, 0, 6144, 30720);
  EXPECT_EQ(GEODEX_ERR_INCONSISTENT, GeodexerLoadCache(h, &kEverything, 1));
  GeodexerSetReadCostModel(h, 0, -19, 0, 7, 16384, 6144, 30720);
  EXPECT_EQ(GEODEX_ERR_INCONSISTENT, GeodexerLoadCache(h, &kEverything, 1));
}

TEST(PreloadArguments, WithoutALongestReadEveryRecordIsReadAlone) {
  MapBytes map;
  std::string error;
  ASSERT_TRUE(tgxwrite::buildTgx(rowOfRecords(false), &map.bytes, &error)) << error;
  auto readsOfPreload = [&](int32_t longest) {
    // Each measurement needs a new handle, since a second load on the same one would find the
    // records cached and read nothing.
    Handle h;
    EXPECT_EQ(1, GeodexerOpenIndirect(h, &map, readMap, 4 << 20));
    GeodexerSetReadCostModel(h, 0, 19, 0, 7, 16384, 6144, longest);
    const uint32_t before = readsOf(h);
    EXPECT_EQ(1, GeodexerLoadCache(h, &kEverything, 1));
    return readsOf(h) - before;
  };
  // The records that the open's read left in the block buffer need no read.
  EXPECT_GT(readsOfPreload(0), 3 * readsOfPreload(30720));
}

TEST(PreloadArguments, AvailableSpaceIsTheArenasFreeAndEvictableBytes) {
  Handle h;
  // Before a source is opened there is no space to report, and that is 0 and not an error.
  EXPECT_EQ(0, GeodexerAvailableSpace(h));
  MapBytes map;
  std::string error;
  ASSERT_TRUE(tgxwrite::buildTgx(rowOfRecords(false), &map.bytes, &error)) << error;
  ASSERT_EQ(1, GeodexerOpenIndirect(h, &map, readMap, 1 << 20));
  EXPECT_EQ(TgxTagT13(h.h->arena), GeodexerAvailableSpace(h));
  // Of the 1 MB arena, at most 65,536 bytes and another 4,096 may be in use after the open.
  EXPECT_GT(GeodexerAvailableSpace(h), (1 << 20) - 65536 - 4096);
}

// Two sources whose records claim about 1 GB each (a caller's data has no
// file size to check them against): the sum passes 2^32 and saturates.
TEST(PreloadArguments, KeyRangeSizeSaturates) {
  constexpr uint32_t kRecordCount = 4, kClaimed = 0x3f000000;
  MapBytes map;
  std::string error;
  tgxwrite::MapSpec mapDesc = rowOfRecords(false);
  mapDesc.records.resize(kRecordCount);
  ASSERT_TRUE(tgxwrite::buildTgx(mapDesc, &map.bytes, &error)) << error;
  const size_t table = u32At(map.bytes, 36);
  const uint32_t first = u32At(map.bytes, table);
  // Rewrites the end entry too, so the last record also claims 0x3f000000 bytes. Four of them make
  // 0xfc000000, which still fits the 32-bit offsets; it takes the second source to pass 2^32.
  for (uint32_t n = 0; n <= kRecordCount; ++n) putU32(map.bytes, table + 4 * n, first + n * kClaimed);
  Handle h;
  ASSERT_EQ(1, GeodexerOpenIndirect(h, &map, readMap, 4 << 20));
  ASSERT_EQ(2, GeodexerOpenIndirect(h, &map, readMap, 0));
  uint32_t records = 0;
  EXPECT_EQ(0x7fffffff, GeodexerKeyRangeSize(h, &kEverything, 1, &records));
  // The record count stays exact although the size is capped.
  EXPECT_EQ(2 * kRecordCount, records);
}

}  // namespace
