/*
 * Checks the functions that turn shapes into key ranges against answers found by brute force.
 * AllCells lists each rectangle of a level, CellsWhere keeps those that a plain geometric test
 * accepts, Cover runs the function under test and KeysOfLevel unpacks its ranges for the
 * comparison. Where integers decide, the two key sets must be equal; where a cosine or a tolerance
 * comes in, the result must lie between a set it has to hold and a wider one it may hold. The
 * expected sets rest on QuadixF4 and QuadixF3, so a fault in those would show up here as well.
 * Random trials start from fixed seeds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "quadix.h"

namespace {

// x runs from -2^27 to 2^27 and y from -2^26 to 2^26, so the world is twice as wide as it is high.
constexpr int32_t kEast = 1 << 27;
constexpr int32_t kNorth = 1 << 26;
// 2^27 / 180: longitude 180 falls on kEast and latitude 90 on kNorth.
constexpr double kUnitsPerDegree = 745654.0444444445;
constexpr double kUnitsPerRadian = kUnitsPerDegree * 180.0 / M_PI;

using KeySet = std::set<QuadKey>;

// The rectangle reaches past the cell's own grid square, a quarter cell to the east and north, so
// rectangles of neighbours overlap and one point can lie in up to four of them.
struct Cell {
  QuadKey key;
  BinRect rect;
};

// 4096 units at level 0, doubling with each level. At level 14 the side is 2^26, which leaves a
// world of 4 columns by 2 rows; level 15 is the single world key and has no such grid.
int32_t CellSide(int32_t level) { return 4096 << level; }

// Every cell of a level 9..14 with its enlarged rectangle.
const std::vector<Cell>& AllCells(int32_t level) {
  // Filled once per level and kept for the whole run, because the trials scan the same levels
  // again and again. Level 9 alone has 128 x 64 = 8192 cells. Map entries do not move when others
  // are added, so a returned reference stays good after another level is built.
  static std::map<int32_t, std::vector<Cell>> cache;
  std::vector<Cell>& cells = cache[level];
  if (cells.empty()) {
    const int32_t side = CellSide(level);
    for (int64_t y = -kNorth; y < kNorth; y += side) {
      for (int64_t x = -kEast; x < kEast; x += side) {
        // The south-west corner belongs to the cell that starts there, so QuadixF4 gives this
        // cell's key and not a neighbour's.
        const BinPoint corner{static_cast<int32_t>(x), static_cast<int32_t>(y)};
        Cell cell{QuadixF4(&corner, level), {}};
        EXPECT_EQ(QuadixF3(cell.key, &cell.rect), 1);
        cells.push_back(cell);
      }
    }
  }
  return cells;
}

KeySet CellsWhere(int32_t level, const std::function<bool(const BinRect&)>& touches) {
  KeySet keys;
  // Looks at each cell of the level without skipping, so the expected set does not depend on how a
  // cover walks the grid.
  for (const Cell& cell : AllCells(level)) {
    if (touches(cell.rect)) keys.insert(cell.key);
  }
  return keys;
}

// The keys of one level in a list of ranges.
KeySet KeysOfLevel(const std::vector<KeyRange>& ranges, int32_t level) {
  KeySet keys;
  for (const KeyRange& range : ranges) {
    // The 64-bit counter lets the loop end even when hi is 0xffffffff, where a 32-bit one would
    // wrap to 0. The walk goes key by key, so it suits covers of coarse levels; a full level-0
    // range would take 2^31 steps.
    for (uint64_t key = range.lo; key <= range.hi; ++key) {
      // Asks for the level of each key because a merged range need not stay within one level.
      if (QuadixF1(static_cast<QuadKey>(key)) == level) keys.insert(static_cast<QuadKey>(key));
    }
  }
  return keys;
}

BinRect RectOf(QuadKey key) {
  BinRect rect{};
  EXPECT_EQ(QuadixF3(key, &rect), 1);
  return rect;
}

bool Overlap(const BinRect& a, const BinRect& b) {
  // Edges are part of a rectangle: two that share only an edge or a corner overlap. Both need x0
  // <= x1 and y0 <= y1, so a query with swapped corners has to be put in order first.
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

::testing::AssertionResult SortedAndMerged(const std::vector<KeyRange>& ranges) {
  for (size_t i = 0; i < ranges.size(); ++i) {
    if (ranges[i].hi < ranges[i].lo) return ::testing::AssertionFailure() << "range " << i << " turned over";
    // Touching counts as a failure as well: {1,2} before {3,4} gives 2 + 1 >= 3 and should have
    // been {1,4}. Ranges out of order fail the same test. The sum is taken in 64 bits, so a hi of
    // 0xffffffff does not wrap to 0.
    if (i > 0 && uint64_t{ranges[i - 1].hi} + 1 >= ranges[i].lo) {
      return ::testing::AssertionFailure() << "ranges " << i - 1 << " and " << i << " overlap or touch";
    }
  }
  return ::testing::AssertionSuccess();
}

// Runs a cover into a roomy array; the ranges it wrote.
std::vector<KeyRange> Cover(const std::function<int32_t(KeyRange*, int32_t)>& cover) {
  std::vector<KeyRange> ranges(20000);
  const int32_t count = cover(ranges.data(), static_cast<int32_t>(ranges.size()));
  EXPECT_GE(count, 0);
  EXPECT_LE(count, static_cast<int32_t>(ranges.size()));
  // A cover may return an error code or a count above the capacity. Clamping leaves that to the
  // failed expectations above and keeps the resize within the array.
  ranges.resize(std::clamp<int32_t>(count, 0, static_cast<int32_t>(ranges.size())));
  EXPECT_TRUE(SortedAndMerged(ranges));
  return ranges;
}

std::string Describe(const KeySet& keys) {
  std::string text;
  // Eight hex digits, a space and the terminator take 10 of the 16 bytes.
  char buffer[16];
  for (QuadKey key : keys) {
    snprintf(buffer, sizeof buffer, "%08x ", key);
    text += buffer;
  }
  return text;
}

// Keys a cover must hold but lacks, and keys it holds that lie clearly
// outside the shape.
void ExpectCloseCover(const KeySet& got, const KeySet& mustHold, const KeySet& mayHold, const std::string& what) {
  KeySet missing, extra;
  // Sets iterate in ascending order, which set_difference requires. Together the two differences
  // demand mustHold <= got <= mayHold as sets; passing one set for both, as the polygon test does,
  // demands equality.
  std::set_difference(mustHold.begin(), mustHold.end(), got.begin(), got.end(), std::inserter(missing, missing.end()));
  std::set_difference(got.begin(), got.end(), mayHold.begin(), mayHold.end(), std::inserter(extra, extra.end()));
  EXPECT_TRUE(missing.empty()) << what << " misses " << Describe(missing);
  EXPECT_TRUE(extra.empty()) << what << " holds far keys " << Describe(extra);
}

// ---- Edge cases and arguments ----------------------------------------------

int32_t ClassifyAll(const BinRect*, const void*) { return 2; }

// Cases small enough to state the exact result. Level 14 has 4 x 2 = 8 cells, whose keys
// 0xfffc0000 to 0xfffc0007 form one range. The world key does not follow them directly, so asking
// for levels 14 and 15 gives two ranges.
TEST(Covers, EdgeCases) {
  const BinRect world{-kEast, -kNorth, kEast, kNorth};
  // Away from the cell's west and south quarters no neighbour's rectangle
  // reaches it.
  const BinRect inCell{2000 + 4096 * 7, 2000, 3000 + 4096 * 7, 3000};
  // Column 7 starts at 7 * 4096 = 28672 from the origin. The rectangle begins 2000 units in, past
  // the first quarter of 1024, and ends at 3000, short of the next cell at 4096; the same holds in
  // y. One key is therefore the whole answer.
  const BinPoint inCellCorner{inCell.x0, inCell.y0};
  const QuadKey inCellKey = QuadixF4(&inCellCorner, 0);
  struct Case {
    const char* what;
    // Fills ranges (8 at most, first one preset to {7, 7}); the result.
    std::function<int32_t(KeyRange*)> call;
    int32_t result;
    // Compared from index 0 on; entries of the array beyond these are not looked at.
    std::vector<KeyRange> ranges;
  };
  const Case cases[] = {
      {"world rectangle at level 14",
       [&](KeyRange* out) { return QuadixF26(&world, 1u << 14, out, 8, nullptr); },
       1,
       {{0xfffc0000u, 0xfffc0007u}}},
      {"world rectangle at levels 14 and 15",
       [&](KeyRange* out) { return QuadixF21((1u << 15) | (1u << 14), out, 8, nullptr, ClassifyAll, nullptr); },
       2,
       {{0xfffc0000u, 0xfffc0007u}, {QUADIX_WORLD_KEY, QUADIX_WORLD_KEY}}},
      {"point at level 15",
       [&](KeyRange* out) {
         // QuadixF20 writes single keys, so the first one is turned into a range of one key to fit
         // the table.
         const BinPoint anywhere{12345, -6789};
         QuadKey keys[4] = {};
         const int32_t count = QuadixF20(&anywhere, 15, keys);
         out[0] = KeyRange{keys[0], keys[0]};
         return count;
       },
       1,
       {{QUADIX_WORLD_KEY, QUADIX_WORLD_KEY}}},
      {"mask 0 writes nothing",
       [&](KeyRange* out) {
         // Starts at -1 to show that the call really sets it: with mask 0 it must become 0.
         // Otherwise the case gives -1000, which no entry expects. The preset {7, 7} must survive,
         // which shows that the array was left alone.
         int32_t runs = -1;
         const int32_t result = QuadixF21(0, out, 8, &runs, ClassifyAll, nullptr);
         return runs == 0 ? result : -1000;
       },
       0,
       {{7, 7}}},
      {"rectangle inside one level-0 cell",
       [&](KeyRange* out) { return QuadixF26(&inCell, 1u, out, 8, nullptr); },
       1,
       {{inCellKey, inCellKey}}},
  };
  for (const Case& c : cases) {
    KeyRange ranges[8] = {{7, 7}};
    EXPECT_EQ(c.call(ranges), c.result) << c.what;
    for (size_t i = 0; i < c.ranges.size(); ++i) {
      EXPECT_EQ(ranges[i].lo, c.ranges[i].lo) << c.what << " range " << i;
      EXPECT_EQ(ranges[i].hi, c.ranges[i].hi) << c.what << " range " << i;
    }
  }
}

// Each call has to give -2. A case departs from an otherwise usable call in one respect, so that
// the refusal can be put down to it; keep that when adding cases.
TEST(Covers, RefusesBadArguments) {
  KeyRange ranges[4];
  QuadKey keys[4];
  const BinRect rect{0, 0, 100, 100};
  const BinPoint points[3] = {{0, 0}, {100, 0}, {0, 100}};
  const KeyRange list[1] = {{0x1000, 0x1000}};
  const KeyRange turned[1] = {{0x1001, 0x1000}};
  int64_t work[4];
  // Room for two ranges, enough for the overlapping lists below, so their outcome depends on the
  // number of keys and not on a lack of work space.
  KeyRange work2[2];
  struct Case {
    const char* what;
    std::function<int32_t()> call;
  };
  const Case cases[] = {
      {"F21 null classifier", [&] { return QuadixF21(1, ranges, 4, nullptr, nullptr, nullptr); }},
      {"F21 null array", [&] { return QuadixF21(1, nullptr, 4, nullptr, ClassifyAll, nullptr); }},
      {"F21 no capacity", [&] { return QuadixF21(1, ranges, 0, nullptr, ClassifyAll, nullptr); }},
      {"F26 null rectangle", [&] { return QuadixF26(nullptr, 1, ranges, 4, nullptr); }},
      {"F20 level 16", [&] { return QuadixF20(&points[0], 16, keys); }},
      {"F20 level -1", [&] { return QuadixF20(&points[0], -1, keys); }},
      {"F20 null output", [&] { return QuadixF20(&points[0], 3, nullptr); }},
      {"F7 null polygon", [&] { return QuadixF7(nullptr, 3, 1, ranges, 4, nullptr); }},
      {"F7 no point", [&] { return QuadixF7(points, 0, 1, ranges, 4, nullptr); }},
      {"F7 no capacity", [&] { return QuadixF7(points, 3, 1, ranges, 0, nullptr); }},
      {"F25 level 16", [&] { return QuadixF25(&rect, 16, keys, 4); }},
      {"F25 no capacity", [&] { return QuadixF25(&rect, 3, keys, 0); }},
      {"F25 outside the world",
       [&] {
         // Lies wholly north of kNorth, so no part of it is left inside the world.
         const BinRect far{0, kNorth + 10, 10, kNorth + 20};
         return QuadixF25(&far, 3, keys, 4);
       }},
      {"F27 negative width", [&] { return QuadixF27(points, 3, -1, 1, ranges, 4, nullptr); }},
      {"F27 no point", [&] { return QuadixF27(points, 0, 10, 1, ranges, 4, nullptr); }},
      {"F22 not a number", [&] { return QuadixF22(NAN, 0, 1, 0, 1, 1, ranges, 4, nullptr); }},
      {"F23 negative buffer", [&] { return QuadixF23(list, 1, -1, 1, ranges, 4, nullptr, 0); }},
      {"F23 buffer above 2^28", [&] { return QuadixF23(list, 1, (1 << 28) + 1, 1, ranges, 4, nullptr, 0); }},
      {"F23 negative count", [&] { return QuadixF23(list, -1, 10, 1, ranges, 4, nullptr, 0); }},
      {"F23 mask 0", [&] { return QuadixF23(list, 1, 10, 0, ranges, 4, nullptr, 0); }},
      {"F23 null list", [&] { return QuadixF23(nullptr, 1, 10, 1, ranges, 4, nullptr, 0); }},
      {"F23 range turned over", [&] { return QuadixF23(turned, 1, 10, 1, ranges, 4, nullptr, 0); }},
      {"F23 work bytes without work", [&] { return QuadixF23(list, 1, 10, 1, ranges, 4, nullptr, 8); }},
      {"F23 negative work bytes", [&] { return QuadixF23(list, 1, 10, 1, ranges, 4, work, -1); }},
      {"F23 invalid key",
       [&] {
         // Level 1 has 32768 x 16384 = 2^29 cells. Counted from 0x80000000 they end at 0x9fffffff,
         // one below this key.
         const KeyRange bad[1] = {{0xa0000000u, 0xa0000000u}};
         return QuadixF23(bad, 1, 10, 1, ranges, 4, nullptr, 0);
       }},
      {"F23 range past the world key",
       [&] {
         // Only the upper end is wrong here, so checking lo alone would let it through.
         const KeyRange past[1] = {{0xfffe0000u, 0xfffe0001u}};
         return QuadixF23(past, 1, 10, 1 << 15, ranges, 4, nullptr, 0);
       }},
      // The set is walked key by key: a list naming every level-0 key would
      // never finish, so sets above 256 keys are refused before any walk.
      {"F23 every level-0 key",
       [&] {
         const KeyRange all[1] = {{0, 0x7fffffffu}};
         return QuadixF23(all, 1, 10, 1, ranges, 4, nullptr, 0);
       }},
      {"F23 257 keys in overlapping ranges",
       [&] {
         // The ranges hold 256 and 129 keys and share 128, so their union 0x1000 to 0x1100 has
         // 257, one above the limit.
         const KeyRange split[2] = {{0x1000, 0x10ff}, {0x1080, 0x1100}};
         return QuadixF23(split, 2, 10, 1, ranges, 4, work2, sizeof work2);
       }},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), -2) << c.what;
  const KeyRange most[2] = {{0x1000, 0x10ff}, {0x1080, 0x10ff}};  // 256 keys once merged
  // The limit itself is accepted. Counted before merging the list would have 256 + 128 = 384 keys
  // and be refused, so this also pins down that keys named twice count once.
  EXPECT_GT(QuadixF23(most, 2, 10, 1, ranges, 4, work2, sizeof work2), 0);
}

// ---- Rectangles ------------------------------------------------------------

TEST(Covers, RectangleCoverHoldsExactlyTheTouchedKeys) {
  std::mt19937 random(17);
  for (int trial = 0; trial < 60; ++trial) {
    const int32_t width = std::uniform_int_distribution<int32_t>(0, 1 << 25)(random);
    const int32_t height = std::uniform_int_distribution<int32_t>(0, 1 << 24)(random);
    // Starting no farther east than kEast - width keeps the query inside the world, so the plain
    // Overlap test needs no wrapping in x.
    const int32_t x = std::uniform_int_distribution<int32_t>(-kEast, kEast - width)(random);
    const int32_t y = std::uniform_int_distribution<int32_t>(-kNorth, kNorth - height)(random);
    // Corners in any order.
    const BinRect query = trial % 2 ? BinRect{x, y, x + width, y + height} : BinRect{x + width, y + height, x, y};
    const BinRect ordered{x, y, x + width, y + height};
    // A number from 1 to 15 picks a mix of the four levels that is never empty: 5 << 9 asks for
    // levels 9 and 11.
    const uint32_t mask = (std::uniform_int_distribution<uint32_t>(1, 15)(random)) << 9;  // levels 9..12
    int32_t runs = 0;
    const std::vector<KeyRange> ranges =
        Cover([&](KeyRange* out, int32_t capacity) { return QuadixF26(&query, mask, out, capacity, &runs); });
    // Merging can only lower the number of ranges, so the count of runs must not be below what
    // came out.
    EXPECT_GE(runs, static_cast<int32_t>(ranges.size()));
    for (int32_t level = 0; level < 16; ++level) {
      const KeySet got = KeysOfLevel(ranges, level);
      // A level that was not asked for must stay empty. A cover may therefore not replace four
      // fine keys by the coarser one that holds them.
      if (level < 9 || level > 12 || ((mask >> level) & 1) == 0) {
        EXPECT_TRUE(got.empty()) << "level " << level;
        continue;
      }
      // Integers decide this on both sides, so the sets must be equal, with no tolerance.
      const KeySet want = CellsWhere(level, [&](const BinRect& r) { return Overlap(r, ordered); });
      EXPECT_EQ(got, want) << "trial " << trial << " level " << level;
    }
  }
}

bool SameRanges(const KeyRange* a, const KeyRange* b, int32_t count) {
  // Reads count entries from both arrays, so the caller has to know that each holds that many.
  return std::equal(a, a + count, b, [](const KeyRange& x, const KeyRange& y) { return x.lo == y.lo && x.hi == y.hi; });
}

TEST(Covers, FullOutputCompactsThenOnlyCounts) {
  std::mt19937 random(3);
  // Count how often each outcome occurred. The checks at the end need more than ten of both, so
  // the test cannot pass by never reaching one of them.
  int32_t wonByCompaction = 0, onlyCounted = 0;
  for (int trial = 0; trial < 12; ++trial) {
    const int32_t x = std::uniform_int_distribution<int32_t>(-kEast, 0)(random);
    const int32_t y = std::uniform_int_distribution<int32_t>(-kNorth, 0)(random);
    // x is at most 0 and y too, so adding 2^26 and 2^25 keeps the query inside the world.
    const BinRect query{x, y, x + (1 << 26), y + (1 << 25)};
    const uint32_t mask = 0xfu << 9;
    std::vector<KeyRange> full(20000);
    int32_t runs = 0;
    // The reference run, with room to spare: total is the size of the merged cover, runs the
    // larger or equal number that the smaller capacities below are measured against.
    const int32_t total = QuadixF26(&query, mask, full.data(), 20000, &runs);
    ASSERT_GT(total, 4);
    ASSERT_GE(runs, total);
    full.resize(total);
    const KeySet cover[4] = {KeysOfLevel(full, 9), KeysOfLevel(full, 10), KeysOfLevel(full, 11), KeysOfLevel(full, 12)};

    // A result within the capacity is the whole merged cover, however often
    // the array was compacted on the way; a larger one flags a partial cover
    // that stays inside the capacity.
    for (int32_t capacity = 1; capacity <= runs; capacity += std::max(1, runs / 16)) {
      // The one entry beyond the capacity is a guard: a write past the end would change its
      // 0xdeadbeef.
      std::vector<KeyRange> ranges(capacity + 1, KeyRange{0xdeadbeef, 0xdeadbeef});
      const int32_t result = QuadixF26(&query, mask, ranges.data(), capacity, nullptr);
      EXPECT_EQ(ranges[capacity].lo, 0xdeadbeefu);
      if (result <= capacity) {
        EXPECT_EQ(result, total) << "capacity " << capacity;
        EXPECT_TRUE(SameRanges(ranges.data(), full.data(), total)) << "capacity " << capacity;
        // There were fewer places than runs and still the whole cover came out, so ranges must
        // have been merged on the way.
        if (capacity < runs) ++wonByCompaction;
        continue;
      }
      ++onlyCounted;
      // Drops the guard entry, so it is not taken for a range of the cover.
      ranges.resize(capacity);
      for (int32_t level = 9; level <= 12; ++level) {
        // The cover may be incomplete here, so the check goes one way only: what is there must
        // belong to the full cover of that level.
        for (QuadKey key : KeysOfLevel(ranges, level)) EXPECT_TRUE(cover[level - 9].count(key)) << std::hex << key;
      }
    }
    // With a place for each run the call must give the full count again, whether or not the
    // stepping above hit this capacity exactly.
    std::vector<KeyRange> ranges(runs);
    EXPECT_EQ(QuadixF26(&query, mask, ranges.data(), runs, nullptr), total);
  }
  EXPECT_GT(wonByCompaction, 10);
  EXPECT_GT(onlyCounted, 10);
}

// ---- Point neighbourhood ---------------------------------------------------

// Keys of the cells around a point whose rectangles hold it (x taken round
// the world).
KeySet KeysHolding(const BinPoint& p, int32_t level) {
  const int64_t side = CellSide(level);
  const int64_t columns = (int64_t{2} * kEast) / side;
  const int64_t rows = (int64_t{2} * kNorth) / side;
  const int64_t column = (int64_t{p.x} + kEast) / side;
  // A point at y = kNorth would get row = rows, one past the last; the minimum puts it in the
  // northmost row. A point at x = kEast gets column = columns, which the modulo below turns into
  // column 0.
  const int64_t row = std::min((int64_t{p.y} + kNorth) / side, rows - 1);
  KeySet keys;
  for (int64_t dr = -2; dr <= 2; ++dr) {
    // Rows end at the poles and are skipped, while columns go round the world.
    if (row + dr < 0 || row + dr >= rows) continue;
    for (int64_t dc = -2; dc <= 2; ++dc) {
      // The remainder of a negative number is negative, hence the second step: column 0 with dc =
      // -2 and 4 columns gives -2, then 2. At level 14 dc = -2 and dc = 2 land on the same column,
      // and the set absorbs the repeat.
      const int64_t c = ((column + dc) % columns + columns) % columns;
      const BinPoint corner{static_cast<int32_t>(c * side - kEast), static_cast<int32_t>((row + dr) * side - kNorth)};
      const QuadKey key = QuadixF4(&corner, level);
      const BinRect r = RectOf(key);
      bool holdsX = false;
      // Rectangles of the eastmost column reach past kEast. A point at x = -kEast lies in them
      // only when it is also tried one full turn, 2^28 units, farther east.
      for (int64_t x : {int64_t{p.x} - 2 * int64_t{kEast}, int64_t{p.x}, int64_t{p.x} + 2 * int64_t{kEast}}) {
        holdsX = holdsX || (x >= r.x0 && x <= r.x1);
      }
      if (holdsX && p.y >= r.y0 && p.y <= r.y1) keys.insert(key);
    }
  }
  return keys;
}

TEST(Covers, PointNeighbourhoodMatchesRectangles) {
  std::mt19937 random(5);
  // Stops before level 15, which has one key for the whole world and no neighbours to find.
  for (int32_t level = 0; level < 15; ++level) {
    const int32_t quarter = CellSide(level) / 4;
    // The fixed points sit where the choice of keys changes: the seam at both ends of x, the north
    // and south edges, and both sides of the quarter line. A point at quarter - 1 is still in
    // reach of the west and south neighbours, one at quarter no longer is.
    std::vector<BinPoint> points = {
        {0, 0},
        {-kEast, 0},
        {kEast, 0},
        {5, kNorth},
        {-kEast, kNorth},
        {quarter, -kNorth},
        {-kEast, -kNorth},
        {quarter - 1, quarter - 1},
        {quarter, quarter},
        {-1, -1},
    };
    for (int i = 0; i < 40; ++i) {
      points.push_back({std::uniform_int_distribution<int32_t>(-kEast, kEast)(random),
                        std::uniform_int_distribution<int32_t>(-kNorth, kNorth)(random)});
    }
    for (const BinPoint& p : points) {
      // Four is the most a point can have: its own cell, the west one, the south one and the one
      // diagonally between them.
      QuadKey keys[4];
      const int32_t count = QuadixF20(&p, level, keys);
      ASSERT_GE(count, 1);
      const KeySet got(keys, keys + count);
      // The set drops repeats, so a key written twice makes the sizes differ.
      EXPECT_EQ(static_cast<size_t>(count), got.size());
      EXPECT_EQ(got, KeysHolding(p, level)) << "level " << level << " point " << p.x << ", " << p.y;
    }
  }
}

TEST(Covers, PointOnTheNorthEdgeStaysNorth) {
  for (int32_t level : {0, 6, 14}) {
    const BinPoint edge{1 << 20, kNorth};
    const BinPoint below{1 << 20, kNorth - 1};
    QuadKey onEdge[4], inside[4];
    const int32_t count = QuadixF20(&edge, level, onEdge);
    // The edge must be treated like the point one unit below it, down to the order of the keys,
    // which the loop compares index by index.
    ASSERT_EQ(count, QuadixF20(&below, level, inside));
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(onEdge[i], inside[i]);
      // A cell of the second row from the north reaches no higher than three quarters of a cell
      // below kNorth. This bound therefore admits the northmost row only.
      EXPECT_GT(RectOf(onEdge[i]).y1, kNorth - CellSide(level) / 4) << "level " << level;
    }
  }
}

// ---- Segments --------------------------------------------------------------

bool SegmentTouches(const BinRect& segment, const BinRect& r) {
  // The segment uses BinRect for its two end points, so x0 may be above x1. Comparing the bounding
  // boxes also settles the case the side test cannot see: a rectangle that the line meets only
  // beyond the segment's ends.
  if (std::max(segment.x0, segment.x1) < r.x0 || std::min(segment.x0, segment.x1) > r.x1 ||
      std::max(segment.y0, segment.y1) < r.y0 || std::min(segment.y0, segment.y1) > r.y1) {
    return false;
  }
  const int64_t dx = int64_t{segment.x1} - segment.x0, dy = int64_t{segment.y1} - segment.y0;
  int left = 0, right = 0;
  for (const auto& [cx, cy] : {std::pair{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}}) {
    // Positive for a corner left of the segment, negative for one right of it, 0 on its line.
    // Differences reach 2^28, so their products need 64 bits.
    const int64_t side = dx * (int64_t{cy} - segment.y0) - dy * (int64_t{cx} - segment.x0);
    left += side > 0;
    right += side < 0;
  }
  // The line misses the rectangle only when all four corners lie strictly on one side. A segment
  // of zero length gives 0 for each corner, so the box test alone has decided.
  return left < 4 && right < 4;
}

TEST(Covers, SegmentKeysMatchTheCrossedRectangles) {
  std::mt19937 random(23);
  int fitting = 0, descended = 0;
  for (int trial = 0; trial < 160; ++trial) {
    const int32_t level = 9 + trial % 4;
    // Each third trial spans at most half a cell and often fits one rectangle; the others reach up
    // to four cells and usually cross several. Both branches below need such trials.
    const int32_t reach = trial % 3 == 0 ? CellSide(level) / 2 : CellSide(level) * 4;
    const int32_t x = std::uniform_int_distribution<int32_t>(-kEast + reach, kEast - reach)(random);
    // Staying reach away from the edges keeps the other end inside the world. For long segments at
    // level 12 the reach is 4 * 2^24 = kNorth, which leaves y = 0 as the only start.
    const int32_t y = std::uniform_int_distribution<int32_t>(-kNorth + reach, kNorth - reach)(random);
    std::uniform_int_distribution<int32_t> offset(-reach, reach);
    const BinRect segment{x, y, x + offset(random), y + offset(random)};
    QuadKey keys[256];
    const int32_t count = QuadixF25(&segment, level, keys, 256);
    ASSERT_GE(count, 1) << "trial " << trial;
    const BinRect box{std::min(segment.x0, segment.x1), std::min(segment.y0, segment.y1),
                      std::max(segment.x0, segment.x1), std::max(segment.y0, segment.y1)};
    // Decides which rule applies. If one rectangle of this level holds the whole segment, that key
    // alone is the answer, even though rectangles of neighbours overlap it and may be touched too;
    // comparing with CellsWhere would be wrong there.
    const QuadKey holder = QuadixF16(&box, level);
    if (QuadixF1(holder) == level) {
      ++fitting;
      EXPECT_EQ(count, 1);
      EXPECT_EQ(keys[0], holder);
      continue;
    }
    ++descended;
    // Sets ignore order, so the ascending order of the output needs its own check.
    EXPECT_TRUE(std::is_sorted(keys, keys + count));
    EXPECT_EQ(KeySet(keys, keys + count),
              CellsWhere(level, [&](const BinRect& r) { return SegmentTouches(segment, r); }))
        << "trial " << trial;
  }
  EXPECT_GT(fitting, 10);
  EXPECT_GT(descended, 10);
}

TEST(Covers, SegmentThroughASharedCornerGivesEverySibling) {
  // Through the corner that four sibling cells share: their keys follow one
  // another, and more than two of them in a row must still come out.
  const int32_t level = 10;
  // A corner on the level-11 grid, so the four level-10 cells from here on make up one level-11
  // cell. Their common corner lies one level-10 side to the east and north.
  const BinPoint origin{CellSide(level + 1) * 3, CellSide(level + 1) * 2};
  const int32_t centreX = origin.x + CellSide(level), centreY = origin.y + CellSide(level);
  const int32_t d = CellSide(level) / 2;
  const BinRect segment{centreX - d, centreY - d, centreX + d, centreY + d};
  QuadKey keys[32];
  const int32_t count = QuadixF25(&segment, level, keys, 32);
  ASSERT_GE(count, 4);
  EXPECT_EQ(KeySet(keys, keys + count),
            CellsWhere(level, [&](const BinRect& r) { return SegmentTouches(segment, r); }));
  int32_t longest = 1, run = 1;
  for (int32_t i = 1; i < count; ++i) {
    // Length of the current run of consecutive keys: 5, 6, 7, 9 gives 1, 2, 3, 1, so longest ends
    // at 3.
    run = keys[i] == keys[i - 1] + 1 ? run + 1 : 1;
    longest = std::max(longest, run);
  }
  EXPECT_GE(longest, 3);

  // One place too few gives -3 rather than a shortened list, unlike the range covers, which report
  // the count they need. Exactly enough places must succeed.
  EXPECT_EQ(QuadixF25(&segment, level, keys, count - 1), -3);
  EXPECT_EQ(QuadixF25(&segment, level, keys, count), count);
}

// ---- Polygons --------------------------------------------------------------

// Separating axes of a convex counter-clockwise polygon and a rectangle.
bool PolygonTouches(const std::vector<BinPoint>& polygon, const BinRect& r) {
  int32_t x0 = polygon[0].x, x1 = x0, y0 = polygon[0].y, y1 = y0;
  for (const BinPoint& p : polygon) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  // Settles the two axes of the rectangle; the loop adds one axis for each edge of the polygon.
  // Two convex shapes are apart exactly when one of these axes separates them.
  if (!Overlap(BinRect{x0, y0, x1, y1}, r)) return false;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const BinPoint& s = polygon[i];
    // The remainder joins the last corner to the first, which closes the polygon.
    const BinPoint& e = polygon[(i + 1) % polygon.size()];
    const int64_t dx = int64_t{e.x} - s.x, dy = int64_t{e.y} - s.y;
    bool allRight = true;
    for (const auto& [cx, cy] : {std::pair{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}}) {
      // Going counter-clockwise the inside lies to the left. An edge separates only when all four
      // corners are strictly to its right, so a corner on the edge line, with a product of 0,
      // counts as touching.
      if (dx * (int64_t{cy} - s.y) - dy * (int64_t{cx} - s.x) >= 0) allRight = false;
    }
    if (allRight) return false;
  }
  return true;
}

TEST(Covers, PolygonCoverHoldsTheTouchedKeys) {
  std::mt19937 random(41);
  for (int trial = 0; trial < 30; ++trial) {
    const double radius = std::uniform_real_distribution<double>(1 << 21, 1 << 24)(random);
    // Two radii of distance from the world's edges keep the polygon clear of the seam, which
    // PolygonTouches knows nothing about.
    const double cx = std::uniform_real_distribution<double>(-kEast + 2 * radius, kEast - 2 * radius)(random);
    const double cy = std::uniform_real_distribution<double>(-kNorth + 2 * radius, kNorth - 2 * radius)(random);
    const int corners = 3 + trial % 6;
    std::vector<BinPoint> polygon;
    const double start = std::uniform_real_distribution<double>(0, 2 * M_PI)(random);
    for (int i = 0; i < corners; ++i) {
      // Corner i turns by at most half a step beyond its regular place, so the angles stay in
      // ascending order. The corners then lie counter-clockwise on an ellipse and form a convex
      // polygon, as PolygonTouches requires.
      const double angle = start + 2 * M_PI * (i + std::uniform_real_distribution<double>(0, 0.5)(random)) / corners;
      polygon.push_back({static_cast<int32_t>(cx + radius * std::cos(angle)),
                         static_cast<int32_t>(cy + 0.7 * radius * std::sin(angle))});
    }
    const uint32_t mask = (std::uniform_int_distribution<uint32_t>(1, 15)(random)) << 9;
    const std::vector<KeyRange> ranges = Cover([&](KeyRange* out, int32_t capacity) {
      return QuadixF7(polygon.data(), corners, mask, out, capacity, nullptr);
    });
    for (int32_t level = 9; level <= 12; ++level) {
      if (((mask >> level) & 1) == 0) continue;
      const KeySet touched = CellsWhere(level, [&](const BinRect& r) { return PolygonTouches(polygon, r); });
      ExpectCloseCover(KeysOfLevel(ranges, level), touched, touched,
                       "polygon " + std::to_string(trial) + " level " + std::to_string(level));
    }
  }
}

// ---- Corridors -------------------------------------------------------------

struct Vec {
  double x, y;
};

double PointSegmentDistance(Vec p, Vec a, Vec b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  // The squared length, which is what the projection divides by. It is 0 when both ends coincide;
  // t = 0 then measures to that single point and avoids dividing by zero.
  const double length = dx * dx + dy * dy;
  const double t = length == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0, 1.0);
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

double PointRectDistance(Vec p, const BinRect& r, double xScale) {
  // p.x comes in scaled while the rectangle is not, so it is scaled back for the comparison and
  // the gap is scaled afterwards. The scale must be above 0. A point between the two edges has a
  // gap of 0.
  const double dx = std::max({r.x0 - p.x / xScale, 0.0, p.x / xScale - r.x1}) * xScale;
  const double dy = std::max({r.y0 - p.y, 0.0, p.y - r.y1});
  return std::hypot(dx, dy);
}

// Distance between a polyline and a rectangle with x distances scaled.
double PolylineRectDistance(const std::vector<BinPoint>& line, const BinRect& r, double xScale) {
  // Stays infinite for a line of fewer than two points; the lines built here have two to five.
  double best = INFINITY;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const BinRect segment{line[i].x, line[i].y, line[i + 1].x, line[i + 1].y};
    // Tested on the unscaled integers: stretching x does not change whether the two meet, and the
    // test stays exact.
    if (SegmentTouches(segment, r)) return 0;
    const Vec a{line[i].x * xScale, double(line[i].y)}, b{line[i + 1].x * xScale, double(line[i + 1].y)};
    // Once the two are known to be apart, the shortest way between them starts at an end of the
    // segment or at a corner of the rectangle, so these six distances are enough.
    best = std::min({best, PointRectDistance(a, r, xScale), PointRectDistance(b, r, xScale)});
    for (const auto& [cx, cy] : {std::pair{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}}) {
      best = std::min(best, PointSegmentDistance(Vec{cx * xScale, double(cy)}, a, b));
    }
  }
  return best;
}

TEST(Covers, CorridorCoverHoldsTheKeysWithinItsWidth) {
  std::mt19937 random(77);
  for (int trial = 0; trial < 30; ++trial) {
    const int corners = 2 + trial % 4;
    const int32_t span = 1 << 24;
    std::uniform_int_distribution<int32_t> near(-span, span);
    BinPoint at{near(random) * 4, near(random) / 2};
    std::vector<BinPoint> line{at};
    for (int i = 1; i < corners; ++i) {
      // The start is within 2^26 of the middle and at most four steps of 2^23 follow, so x stays
      // below 2^26 + 2^25 and never reaches the seam at 2^27. Clamping y to 2^24 keeps the line
      // within 22.5 degrees of the equator.
      at = {at.x + near(random) / 2, std::clamp(at.y + near(random) / 2, -span, span)};
      line.push_back(at);
    }
    const int32_t width = std::uniform_int_distribution<int32_t>(0, 1 << 22)(random);
    const uint32_t mask = (std::uniform_int_distribution<uint32_t>(1, 15)(random)) << 9;
    const std::vector<KeyRange> ranges = Cover([&](KeyRange* out, int32_t capacity) {
      return QuadixF27(line.data(), corners, width, mask, out, capacity, nullptr);
    });
    for (int32_t level = 9; level <= 12; ++level) {
      if (((mask >> level) & 1) == 0) continue;
      // x distances shrink with the cosine of the latitude: within the width
      // even unshrunk must be held; beyond it even at the farthest latitude
      // involved must not.
      const double margin = width * 0.01 + 64;
      auto farthestCosine = [&](const BinRect& r) {
        // The farthest latitude has the smallest cosine and so the shortest x distances, which
        // makes the permitted set as wide as it can justly be. The cap at kNorth matters for
        // rectangles that reach past the pole, where the cosine would turn negative.
        double y = std::max(std::abs(double(r.y0)), std::abs(double(r.y1)));
        for (const BinPoint& p : line) y = std::max(y, std::abs(double(p.y)));
        return std::cos(std::min(y, double(kNorth)) / kUnitsPerRadian);
      };
      const KeySet within =
          CellsWhere(level, [&](const BinRect& r) { return PolylineRectDistance(line, r, 1.0) <= width - margin; });
      const KeySet near = CellsWhere(
          level, [&](const BinRect& r) { return PolylineRectDistance(line, r, farthestCosine(r)) <= width + margin; });
      ExpectCloseCover(KeysOfLevel(ranges, level), within, near,
                       "corridor " + std::to_string(trial) + " level " + std::to_string(level));
    }
  }
}

// ---- Annuli ----------------------------------------------------------------

TEST(Covers, AnnulusCoverHoldsTheRing) {
  struct Ring {
    double longitude, latitude, factor, inner, outer;
  };
  // Angles and radii are in degrees. Two rings have no hole, as their inner radius is 0. The last
  // one reaches 15 / 0.5 = 30 degrees west of -170, past the edge of the world; nearFar does not
  // go round, so keys at the east edge would be reported as far ones.
  const Ring rings[] = {
      {10.0, 5.0, 1.0, 0.0, 20.0},
      {-60.5, -12.25, 1.0, 8.0, 30.0},
      {100.0, 45.0, std::cos(M_PI / 4), 5.0, 25.0},
      {-170.0, 30.0, 0.5, 0.0, 15.0},
  };
  for (const Ring& ring : rings) {
    const uint32_t mask = (1u << 10) | (1u << 12);
    const std::vector<KeyRange> ranges = Cover([&](KeyRange* out, int32_t capacity) {
      return QuadixF22(ring.longitude, ring.latitude, ring.factor, ring.inner, ring.outer, mask, out, capacity,
                       nullptr);
    });
    const double cx = ring.longitude * kUnitsPerDegree, cy = ring.latitude * kUnitsPerDegree;
    const double inner = ring.inner * kUnitsPerDegree, outer = ring.outer * kUnitsPerDegree;
    // A factor of 1 or more leaves x distances as they are; a smaller one shrinks them, which
    // widens the ring in x.
    const double scale = ring.factor >= 1.0 ? 1.0 : ring.factor;
    // Nearest and farthest distance from the centre to a rectangle. The nearest is 0 when the
    // centre lies inside; the farthest is to a corner, so each axis takes the edge farther away.
    auto nearFar = [&](const BinRect& r) {
      const double nx = std::max({r.x0 - cx, 0.0, cx - r.x1}) * scale, ny = std::max({r.y0 - cy, 0.0, cy - r.y1});
      const double fx = std::max(std::abs(r.x0 - cx), std::abs(r.x1 - cx)) * scale;
      const double fy = std::max(std::abs(r.y0 - cy), std::abs(r.y1 - cy));
      return std::pair{std::hypot(nx, ny), std::hypot(fx, fy)};
    };
    const double margin = 64;
    for (int32_t level : {10, 12}) {
      const KeySet within = CellsWhere(level, [&](const BinRect& r) {
        const auto [nearest, farthest] = nearFar(r);
        // A rectangle meets the ring when it starts before the outer circle and ends beyond the
        // inner one; one wholly in the hole fails the second part. The margin narrows the ring
        // here and widens it in the set below, and rounding may go either way between the two.
        return nearest <= outer - margin && farthest >= inner + margin;
      });
      const KeySet near = CellsWhere(level, [&](const BinRect& r) {
        const auto [nearest, farthest] = nearFar(r);
        return nearest <= outer + margin && farthest >= inner - margin;
      });
      ExpectCloseCover(KeysOfLevel(ranges, level), within, near,
                       "ring at " + std::to_string(ring.longitude) + " level " + std::to_string(level));
    }
  }
}

// ---- Neighbourhood of a key set --------------------------------------------

TEST(Covers, BufferCoverHoldsTheKeysNearTheSet) {
  // Two runs of level-10 keys and a level-11 key, between 10 and 35 degrees.
  std::vector<KeyRange> list;
  for (const BinPoint p : {BinPoint{10000000, 8000000}, BinPoint{-40000000, 20000000}}) {
    const QuadKey key = QuadixF4(&p, 10);
    list.push_back({key, key + 2});
  }
  const BinPoint p11{60000000, 15000000};
  const QuadKey key11 = QuadixF4(&p11, 11);
  list.push_back({key11, key11});
  // Sorting by lo lets the calls below go without a work array.
  std::sort(list.begin(), list.end(), [](const KeyRange& a, const KeyRange& b) { return a.lo < b.lo; });

  std::vector<BinRect> setRects;
  for (const KeyRange& range : list) {
    // The expected distances are measured from single rectangles, so each range is unpacked into
    // its keys.
    for (QuadKey key = range.lo; key <= range.hi; ++key) setRects.push_back(RectOf(key));
  }
  auto distance = [&](const BinRect& r) {
    double best = INFINITY;
    for (const BinRect& s : setRects) {
      // At most one of the two differences is positive, and both are negative when the rectangles
      // overlap in x, which the 0.0 turns into no gap. x is not shrunk by latitude here, so the
      // distance is never too short.
      const double gx = std::max({double(s.x0) - r.x1, 0.0, double(r.x0) - s.x1});
      const double gy = std::max({double(s.y0) - r.y1, 0.0, double(r.y0) - s.y1});
      best = std::min(best, std::hypot(gx, gy));
    }
    return best;
  };

  // A key whose rectangle shrunk by the buffer fits a key of the set counts
  // as wholly near, so its descendants may reach the buffer in x and in y at
  // once (up to the diagonal), never farther.
  auto closeInBothAxes = [&](const BinRect& r, double limit) {
    for (const BinRect& s : setRects) {
      const double gx = std::max({double(s.x0) - r.x1, 0.0, double(r.x0) - s.x1});
      const double gy = std::max({double(s.y0) - r.y1, 0.0, double(r.y0) - s.y1});
      const double latitude =
          std::max({std::abs(double(s.y0)), std::abs(double(s.y1)), std::abs(double(r.y0)), std::abs(double(r.y1))});
      // The axes are tested one by one, so the permitted area has square corners: gx and gy may
      // both equal the limit, a diagonal of about 1.41 times it. x shrinks by the cosine of the
      // farther latitude, again capped at the pole.
      if (gx * std::cos(std::min(latitude, double(kNorth)) / kUnitsPerRadian) <= limit && gy <= limit) return true;
    }
    return false;
  };

  // With a buffer of 0 only rectangles that overlap or touch the set are required, and the margin
  // of 64 units still permits near ones.
  for (int32_t buffer : {0, 300000, 2500000}) {
    const uint32_t mask = (1u << 9) | (1u << 10) | (1u << 11) | (1u << 12);
    const std::vector<KeyRange> ranges = Cover([&](KeyRange* out, int32_t capacity) {
      return QuadixF23(list.data(), static_cast<int32_t>(list.size()), buffer, mask, out, capacity, nullptr, 0);
    });
    const double margin = buffer * 0.01 + 64;
    for (int32_t level = 9; level <= 12; ++level) {
      // Needs no margin: unshrunk x distances already overstate the real ones, so a key within the
      // buffer by this measure has to be held.
      const KeySet within = CellsWhere(level, [&](const BinRect& r) { return distance(r) <= buffer; });
      const KeySet near = CellsWhere(level, [&](const BinRect& r) { return closeInBothAxes(r, buffer + margin); });
      ExpectCloseCover(KeysOfLevel(ranges, level), within, near,
                       "buffer " + std::to_string(buffer) + " level " + std::to_string(level));
    }
  }
}

TEST(Covers, BufferCoverMergesTouchingRangesInTheWorkArray) {
  const BinPoint p{10000000, 8000000};
  const QuadKey key = QuadixF4(&p, 10);
  // Unsorted, overlapping and touching: needs the work array.
  const KeyRange touching[3] = {{key + 3, key + 4}, {key, key + 2}, {key + 1, key + 1}};
  const KeyRange merged[1] = {{key, key + 4}};
  KeyRange ranges[256], expected[256];
  // 24 bytes, exactly three ranges of two 32-bit keys each.
  int64_t work[3];
  const uint32_t mask = 1u << 10;
  // One byte short of room for the three ranges gives -3, and the same list passes below with the
  // full 24 bytes.
  EXPECT_EQ(QuadixF23(touching, 3, 1000, mask, ranges, 256, work, 3 * sizeof(KeyRange) - 1), -3);
  // An empty list is no error: it gives 0 and needs no work array.
  EXPECT_EQ(QuadixF23(touching, 0, 1000, mask, ranges, 256, nullptr, 0), 0);
  const int32_t count = QuadixF23(touching, 3, 1000, mask, ranges, 256, work, sizeof work);
  ASSERT_GT(count, 0);
  // The list merged by hand is one range and needs no work array, so it serves as the reference.
  // Equal counts and ranges show that order, overlap and repeats in the input leave no trace in
  // the cover.
  ASSERT_EQ(QuadixF23(merged, 1, 1000, mask, expected, 256, nullptr, 0), count);
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_EQ(ranges[i].lo, expected[i].lo);
    EXPECT_EQ(ranges[i].hi, expected[i].hi);
  }
}

}  // namespace
