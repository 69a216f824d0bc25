/*
 * Checks the quadix key functions in three ways: against fixture rows read through the JSON
 * reader, against hand-worked edge values, and against properties that must hold for seeded random
 * input. Most property tests turn a point into a key, turn the key back into a rectangle or cell
 * with the helpers at the top, and compare that geometry with the function under test. Keys have
 * levels 0 to 15, where level 15 is the single world key and has no cell of its own, so many loops
 * stop at 14 or branch on 15. The random tests each build their own generator, so they don't
 * depend on the order in which they run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../key_layout.h"
#include "json_reader.h"
#include "quadix.h"

namespace {

// Half the world's width and height. The world is 2^28 by 2^27 units, and a level-14 cell is 2^26
// on a side, which gives 4 x 2 = 8 cells at that level.
constexpr int32_t kEast = 1 << 27;
constexpr int32_t kNorth = 1 << 26;

// Uses EXPECT because gtest's ASSERT macros need a void function. On a failure the test is marked
// failed but goes on with whatever `rect` holds.
BinRect RectOf(QuadKey key) {
  BinRect rect{};
  EXPECT_EQ(QuadixF3(key, &rect), 1) << std::hex << key;
  return rect;
}

// Bounds are inclusive on all four sides, as they are in the rectangles the library returns.
bool Holds(const BinRect& r, int32_t x, int32_t y) { return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1; }

// Two opposite corners are enough, since both rectangles are aligned to the axes.
bool Holds(const BinRect& outer, const BinRect& inner) {
  return Holds(outer, inner.x0, inner.y0) && Holds(outer, inner.x1, inner.y1);
}

// The cell proper of a key below the world level: its rectangle without the
// quarter that reaches east and north.
BinRect CellOf(QuadKey key) {
  const BinRect rect = RectOf(key);
  const int32_t side = quadix::cellSide(QuadixF1(key));
  // Built from the lower left corner, so it doesn't matter where the rectangle's upper edges end.
  // The -1 keeps bounds inclusive: the level-0 key at the origin has the rectangle 0..5119 and the
  // cell 0..4095.
  return {rect.x0, rect.y0, rect.x0 + side - 1, rect.y0 + side - 1};
}

::testing::AssertionResult RectEq(const BinRect& got, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (got.x0 == x0 && got.y0 == y0 && got.x1 == x1 && got.y1 == y1) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got [" << got.x0 << ", " << got.y0 << ", " << got.x1 << ", " << got.y1
                                       << "], want [" << x0 << ", " << y0 << ", " << x1 << ", " << y1 << "]";
}

// Random input from a fixed seed, so a failing case comes back on the next run with the same
// standard library. Each call advances the engine, so adding or reordering draws changes all later
// values in that test.
class RandomWorld {
 public:
  explicit RandomWorld(uint32_t seed) : engine_(seed) {}
  int32_t Int(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(engine_); }
  // Leaves out the east and north edges, so each point lies inside a cell. Braces evaluate left to
  // right, which fixes x as the first draw.
  BinPoint Point() { return {Int(-kEast, kEast - 1), Int(-kNorth, kNorth - 1)}; }
  QuadKey Key(int32_t level) {
    const BinPoint p = Point();
    return QuadixF4(&p, level);
  }

 private:
  std::mt19937 engine_;
};

// ---- Layout of keys -------------------------------------------------------

TEST(KeyLayout, PrefixesMasksAndCodeBits) {
  // A key is a run of leading ones as long as its level, then bits that must be zero, then the
  // code. At level 2 that is 0xc0000000, the zero bits 29 to 27 (0x38000000) and a 27-bit code
  // (0x07ffffff).
  struct Row {
    int32_t level;
    QuadKey prefix;
    uint32_t mustBeZero;
    uint32_t codeMask;
  };
  const Row rows[] = {
      {0, 0x00000000u, 0x80000000u, 0x7fffffffu}, {1, 0x80000000u, 0x60000000u, 0x1fffffffu},
      {2, 0xc0000000u, 0x38000000u, 0x07ffffffu}, {14, 0xfffc0000u, 0x0003fff8u, 0x7u},
      {15, 0xfffe0000u, 0x0001fffeu, 0x0u},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.level);
    EXPECT_EQ(quadix::levelPrefix(row.level), row.prefix);
    EXPECT_EQ(quadix::mustBeZeroMask(row.level), row.mustBeZero);
    EXPECT_EQ(quadix::codeMask(row.level), row.codeMask);
  }
  // XOR also catches overlaps, since a bit claimed by two fields cancels out. At level 15 no field
  // covers bit 0: 0xfffe0000 ^ 0x0001fffe is 0xfffffffe, hence the extra 1.
  for (int32_t level = 0; level <= 15; ++level) {
    // The three fields tile the word.
    EXPECT_EQ(
        quadix::levelPrefix(level) ^ quadix::mustBeZeroMask(level) ^ quadix::codeMask(level) ^ (level == 15 ? 1u : 0u),
        0xffffffffu)
        << level;
  }
}

// The rows sit on both sides of each boundary. 0x9fffffff is the last level-1 key, while
// 0xa0000000 sets a bit that must be zero and gives -2. 0xffff0000 has sixteen leading ones, more
// than any level.
TEST(KeyLayout, LevelOfKey) {
  struct Row {
    QuadKey key;
    int32_t level;
  };
  const Row rows[] = {
      {0x00000000u, 0},  {0x40000000u, 0},  {0x7fffffffu, 0},  {0x80000000u, 1},  {0x9fffffffu, 1},  {0xa0000000u, -2},
      {0xc0000000u, 2},  {0xc7ffffffu, 2},  {0xc8000000u, -2}, {0xff001000u, 8},  {0xfffc0007u, 14}, {0xfffc0008u, -2},
      {0xfffe0000u, 15}, {0xfffe0002u, -2}, {0xffff0000u, -2}, {0xffffffffu, -2},
  };
  for (const Row& row : rows) EXPECT_EQ(QuadixF1(row.key), row.level) << std::hex << row.key;
}

// ---- Agreement with the golden keys --------------------------------------

class GoldenKeys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // `["keys"]` returns a reference into the temporary that ReadFile returned. `new` copies it
    // before that temporary goes away at the end of the statement, so the tests share a copy that
    // stays valid until teardown.
    keys_ = new json::Value(json::ReadFile(KAVIO_TEST_DATA "/tgx/expected.json")["keys"]);
  }
  static void TearDownTestSuite() {
    delete keys_;
    keys_ = nullptr;
  }
  static const json::Value& Rows(const char* section) { return (*keys_)[section]; }

  static QuadKey ExpectedKey(const json::Value& row) {
    // The fixture writes "no key" as a negative number, which no real key can be once read as a
    // 64-bit integer.
    return row["key"].Int() < 0 ? QUADIX_NO_KEY : static_cast<QuadKey>(row["key"].Int());
  }

  static json::Value* keys_;
};

json::Value* GoldenKeys::keys_ = nullptr;

TEST_F(GoldenKeys, PointToKey) {
  const json::Value& rows = Rows("point_to_key");
  // Without this an empty section would run the loop zero times and pass.
  ASSERT_FALSE(rows.items.empty());
  for (const json::Value& row : rows.items) {
    const BinPoint p{static_cast<int32_t>(row["x"].Int()), static_cast<int32_t>(row["y"].Int())};
    const int32_t level = static_cast<int32_t>(row["level"].Int());
    EXPECT_EQ(QuadixF4(&p, level), ExpectedKey(row)) << p.x << ", " << p.y << " level " << level;
  }
}

TEST_F(GoldenKeys, KeyToRect) {
  const json::Value& rows = Rows("key_to_rect");
  ASSERT_FALSE(rows.items.empty());
  for (const json::Value& row : rows.items) {
    const QuadKey key = static_cast<QuadKey>(row["key"].Int());
    SCOPED_TRACE(row["key_hex"].text);
    EXPECT_EQ(QuadixF1(key), row["level"].Int());
    BinRect rect{};
    // A null rectangle marks a key that must be refused. Its level was still compared above.
    if (row["rect"].IsNull()) {
      EXPECT_EQ(QuadixF3(key, &rect), -2);
      continue;
    }
    ASSERT_EQ(QuadixF3(key, &rect), 1);
    const json::Value& want = row["rect"];
    EXPECT_TRUE(RectEq(rect, static_cast<int32_t>(want[0].Int()), static_cast<int32_t>(want[1].Int()),
                       static_cast<int32_t>(want[2].Int()), static_cast<int32_t>(want[3].Int())));
  }
}

TEST_F(GoldenKeys, RectToKey) {
  const json::Value& rows = Rows("rect_to_key");
  ASSERT_FALSE(rows.items.empty());
  for (const json::Value& row : rows.items) {
    const json::Value& r = row["rect"];
    const BinRect rect{static_cast<int32_t>(r[0].Int()), static_cast<int32_t>(r[1].Int()),
                       static_cast<int32_t>(r[2].Int()), static_cast<int32_t>(r[3].Int())};
    const int32_t minLevel = static_cast<int32_t>(row["min_level"].Int());
    EXPECT_EQ(QuadixF16(&rect, minLevel), ExpectedKey(row))
        << rect.x0 << ", " << rect.y0 << ", " << rect.x1 << ", " << rect.y1 << " from level " << minLevel;
  }
}

// ---- Points, keys and rectangles -----------------------------------------

TEST(PointKey, EdgesAndBadInput) {
  const BinPoint origin{0, 0};
  // 5119 is the 4096-unit cell plus the quarter of 1024, less one for the inclusive bound.
  EXPECT_TRUE(RectEq(RectOf(QuadixF4(&origin, 0)), 0, 0, 5119, 5119));
  EXPECT_EQ(QuadixF4(&origin, 15), QUADIX_WORLD_KEY);
  EXPECT_TRUE(RectEq(RectOf(QUADIX_WORLD_KEY), -kEast, -kNorth, kEast, kNorth));
  EXPECT_EQ(QuadixF4(&origin, -1), QUADIX_NO_KEY);
  EXPECT_EQ(QuadixF4(&origin, 16), QUADIX_NO_KEY);
  EXPECT_EQ(QuadixF4(nullptr, 0), QUADIX_NO_KEY);
  BinRect rect{};
  EXPECT_EQ(QuadixF3(0xa0000000u, &rect), -2);
  // The key is valid here; the missing output alone causes the -2.
  EXPECT_EQ(QuadixF3(0x10000000u, nullptr), -2);
}

// The north edge belongs to the northmost row of cells instead of wrapping to
// the far south; points beyond the poles are held to the edge rows as well.
TEST(PointKey, NorthEdgeStaysNorth) {
  for (int32_t level = 0; level <= 14; ++level) {
    for (const int32_t x : {-kEast, -12345678, 0, 98765432, kEast - 1}) {
      const BinPoint edge{x, kNorth};
      const BinPoint inside{x, kNorth - 1};
      const QuadKey key = QuadixF4(&edge, level);
      EXPECT_EQ(key, QuadixF4(&inside, level)) << x << " level " << level;
      const BinRect rect = RectOf(key);
      EXPECT_TRUE(Holds(rect, x, kNorth)) << x << " level " << level;
      // The northmost row must end exactly on the edge; at level 0 it starts at kNorth - 4096. The
      // 5000 units used below exceed a level-0 cell, so a point that wasn't held back would fall
      // outside that row.
      EXPECT_EQ(rect.y0 + quadix::cellSide(level), kNorth);
      const BinPoint beyondNorth{x, kNorth + 5000};
      const BinPoint beyondSouth{x, -kNorth - 5000};
      const BinPoint south{x, -kNorth};
      EXPECT_EQ(QuadixF4(&beyondNorth, level), key);
      EXPECT_EQ(QuadixF4(&beyondSouth, level), QuadixF4(&south, level));
    }
  }
}

TEST(PointKey, KeyRectangleHoldsThePoint) {
  RandomWorld random(1);
  for (int i = 0; i < 20000; ++i) {
    const BinPoint p = random.Point();
    const int32_t level = random.Int(0, 15);
    const QuadKey key = QuadixF4(&p, level);
    ASSERT_EQ(QuadixF1(key), level) << std::hex << key;
    const BinRect rect = RectOf(key);
    ASSERT_TRUE(Holds(rect, p.x, p.y)) << p.x << ", " << p.y << " level " << level;
    if (level < 15) {
      const BinRect cell = CellOf(key);
      ASSERT_TRUE(Holds(cell, p.x, p.y)) << p.x << ", " << p.y << " level " << level;
      // Cells line up on multiples of their side counted from the world's south-west corner, so
      // the offset is added before taking the remainder.
      ASSERT_EQ((int64_t{cell.x0} + kEast) % quadix::cellSide(level), 0);
      ASSERT_EQ((int64_t{cell.y0} + kNorth) % quadix::cellSide(level), 0);
    }
  }
}

TEST(PointKey, CurveRoundTrip) {
  RandomWorld random(2);
  for (int i = 0; i < 20000; ++i) {
    // The full signed range, cast to unsigned, covers all 2^32 codes.
    const uint32_t code = static_cast<uint32_t>(random.Int(INT32_MIN, INT32_MAX));
    uint32_t x = 0;
    uint32_t y = 0;
    QuadixCurveDecode(code, &x, &y);
    // Decoded coordinates occupy the upper 16 bits. Filling the lower 16 of x before encoding
    // shows that the encoder ignores them.
    ASSERT_EQ(x & 0xffffu, 0u);
    ASSERT_EQ(y & 0xffffu, 0u);
    ASSERT_EQ(QuadixCurveEncode(x | 0xffffu, y, 0), code) << std::hex << code;
    const int32_t level = random.Int(0, 15);
    // Each level drops two code bits: level 3 clears the lowest six, a mask of 0xffffffc0.
    ASSERT_EQ(QuadixCurveEncode(x, y, level), code & (~0u << (2 * level)));
  }
}

// Consecutive level-0 keys inside a level-8 cell name edge-adjacent cells,
// all within the level-8 cell.
TEST(PointKey, FinestKeysOfACellWalkEdgeToEdge) {
  RandomWorld random(3);
  const BinPoint corners[] = {{-kEast, -kNorth}, {kEast - 1, kNorth - 1}};
  std::vector<QuadKey> cells = {QuadixF4(&corners[0], 8), QuadixF4(&corners[1], 8)};
  for (int i = 0; i < 3; ++i) cells.push_back(random.Key(8));
  for (const QuadKey cell : cells) {
    KeyRange finest{};
    ASSERT_EQ(QuadixF6(cell, 0, &finest), 1);
    // Eight levels down with four children each is 4^8 = 2^16 keys, numbered without gaps.
    ASSERT_EQ(finest.hi - finest.lo + 1, 1u << 16);
    const BinRect outer = CellOf(cell);
    BinRect previous = CellOf(finest.lo);
    for (QuadKey key = finest.lo + 1; key <= finest.hi; ++key) {
      const BinRect next = CellOf(key);
      ASSERT_TRUE(Holds(outer, next)) << std::hex << key;
      // Cell corners lie 4096 apart, so a sum of exactly 4096 means one step along one axis. A
      // diagonal step would give 8192, a repeated cell 0.
      const int64_t step = std::abs(int64_t{next.x0} - previous.x0) + std::abs(int64_t{next.y0} - previous.y0);
      ASSERT_EQ(step, 4096) << std::hex << key;
      previous = next;
    }
  }
}

// ---- Children, ancestors and descendants ----------------------------------

TEST(KeyFamily, ChildrenAndAncestorsInvertEachOther) {
  RandomWorld random(4);
  for (int i = 0; i < 3000; ++i) {
    const int32_t level = random.Int(1, 15);
    const QuadKey key = random.Key(level);
    QuadKey first = 0;
    QuadKey last = 0;
    const int32_t count = QuadixF2(key, &first, &last);
    // The world key has eight children, the 4 x 2 cells of level 14. Every other key above level 0
    // has four.
    ASSERT_EQ(count, level == 15 ? 8 : 4);
    ASSERT_EQ(last - first + 1, static_cast<uint32_t>(count));
    KeyRange range{};
    ASSERT_EQ(QuadixF6(key, level - 1, &range), 1);
    EXPECT_EQ(range.lo, first);
    EXPECT_EQ(range.hi, last);
    // As a set it drops duplicates, so matching the four quadrants below also proves that no two
    // children share a corner.
    std::set<std::pair<int32_t, int32_t>> corners;
    for (QuadKey child = first; child <= last; ++child) {
      ASSERT_EQ(QuadixF1(child), level - 1);
      // Going up, the range shrinks to one key, so both ends must be the parent.
      ASSERT_EQ(QuadixF6(child, level, &range), 1);
      EXPECT_EQ(range.lo, key);
      EXPECT_EQ(range.hi, key);
      corners.insert({RectOf(child).x0, RectOf(child).y0});
    }
    if (level < 15) {
      // The four children tile the parent's cell.
      const BinRect cell = CellOf(key);
      const int32_t half = quadix::cellSide(level - 1);
      const std::set<std::pair<int32_t, int32_t>> quadrants = {
          {cell.x0, cell.y0}, {cell.x0 + half, cell.y0}, {cell.x0, cell.y0 + half}, {cell.x0 + half, cell.y0 + half}};
      EXPECT_EQ(corners, quadrants);
    }
    // Descendants several levels down come back to the key.
    const int32_t target = random.Int(0, level - 1);
    ASSERT_EQ(QuadixF6(key, target, &range), 1);
    // Level `target` has 31 - 2 * target code bits below the world key: 2^31 keys at level 0 and 8
    // at level 14. Elsewhere the count is four per level, so level 3 down to 1 gives 16.
    const uint64_t expected = level == 15 ? 1ull << (31 - 2 * target) : 1ull << (2 * (level - target));
    EXPECT_EQ(uint64_t{range.hi} - range.lo + 1, expected);
    // The midpoint is taken from the difference, because lo + hi can exceed 32 bits, as with
    // 0x80000000 and 0x9fffffff.
    for (const QuadKey descendant : {range.lo, range.hi, range.lo + (range.hi - range.lo) / 2}) {
      KeyRange up{};
      ASSERT_EQ(QuadixF6(descendant, level, &up), 1);
      EXPECT_EQ(up.lo, key);
    }
  }
}

TEST(KeyFamily, EdgeCases) {
  QuadKey first = 1;
  QuadKey last = 1;
  // A level-0 key has no children, yet both outputs are still written, with the key itself.
  // Starting them at 1 makes that visible.
  EXPECT_EQ(QuadixF2(0x12345678u, &first, &last), 0);
  EXPECT_EQ(first, 0x12345678u);
  EXPECT_EQ(last, 0x12345678u);
  EXPECT_EQ(QuadixF2(QUADIX_WORLD_KEY, &first, &last), 8);
  EXPECT_EQ(first, 0xfffc0000u);
  EXPECT_EQ(last, 0xfffc0007u);
  EXPECT_EQ(QuadixF2(0xa0000000u, &first, &last), -2);
  EXPECT_EQ(QuadixF2(0x80000000u, nullptr, &last), -2);

  KeyRange range{};
  EXPECT_EQ(QuadixF6(0x12345678u, 15, &range), 1);
  EXPECT_EQ(range.lo, QUADIX_WORLD_KEY);
  EXPECT_EQ(range.hi, QUADIX_WORLD_KEY);
  EXPECT_EQ(QuadixF6(0xfffc0005u, 14, &range), 1);
  EXPECT_EQ(range.lo, 0xfffc0005u);
  EXPECT_EQ(QuadixF6(QUADIX_WORLD_KEY, 0, &range), 1);
  EXPECT_EQ(range.lo, 0u);
  EXPECT_EQ(range.hi, 0x7fffffffu);
  EXPECT_EQ(QuadixF6(QUADIX_WORLD_KEY, 1, &range), 1);
  EXPECT_EQ(range.lo, 0x80000000u);
  EXPECT_EQ(range.hi, 0x9fffffffu);
  // Bad input gives -1 from this function, where QuadixF2 gives -2.
  EXPECT_EQ(QuadixF6(0xa0000000u, 0, &range), -1);
  EXPECT_EQ(QuadixF6(0x80000000u, 16, &range), -1);
  EXPECT_EQ(QuadixF6(0x80000000u, -1, &range), -1);
  EXPECT_EQ(QuadixF6(0x80000000u, 0, nullptr), -1);
}

// The span runs from b's first level-0 descendant to a's last, and is held at 0 when that is
// negative. For 0x80000001 and 4, a's last is 7, so the span is 7 - 4 = 3.
TEST(KeyFamily, SpanBetweenFinestDescendants) {
  struct Row {
    QuadKey a;
    QuadKey b;
    int32_t span;
  };
  const Row rows[] = {
      {0x00000004u, 0x00000004u, 0},  // one key
      {0x80000001u, 0x00000004u, 3},  // a level-1 key's children 4..7
      {0x00000004u, 0x80000001u, 0},  // b starts at a's only key
      {0x00000009u, 0x00000004u, 5},
      {0x00000004u, 0x00000009u, 0},  // negative spans are 0
      {QUADIX_WORLD_KEY, QUADIX_WORLD_KEY, 0x7fffffff},
      {0xfffc0007u, 0x00000000u, 0x7fffffff},
      {0xa0000000u, 0x00000000u, -1},
      {0x00000000u, 0xffffffffu, -1},
  };
  for (const Row& row : rows) EXPECT_EQ(QuadixF5(row.a, row.b), row.span) << std::hex << row.a << " " << row.b;
}

// ---- Fitting rectangles ---------------------------------------------------

TEST(FittingKey, EdgesAndBadInput) {
  const BinPoint corner{100, 100};
  // Crossing into the next level-0 cell by less than a quarter cell fits.
  const BinRect nearlyOne{100, 100, 4096 + 1023, 200};
  EXPECT_EQ(QuadixF16(&nearlyOne, 0), QuadixF4(&corner, 0));
  // 5120 is one past 5119, the inclusive end of the level-0 rectangle, so the next level is
  // needed.
  const BinRect overQuarter{100, 100, 4096 + 1024, 200};
  EXPECT_EQ(QuadixF16(&overQuarter, 0), QuadixF4(&corner, 1));
  EXPECT_EQ(QuadixF16(&nearlyOne, 15), QUADIX_WORLD_KEY);
  // The east and north edges count one unit inside.
  const BinRect northEast{kEast, kNorth, kEast, kNorth};
  const BinPoint inside{kEast - 1, kNorth - 1};
  EXPECT_EQ(QuadixF16(&northEast, 0), QuadixF4(&inside, 0));
  // Rectangles that leave the world are refused, unlike points beyond the poles, which QuadixF4
  // holds to the edge row.
  const BinRect pastNorth{0, 0, 10, kNorth + 1};
  const BinRect pastWest{-kEast - 1, 0, 10, 10};
  EXPECT_EQ(QuadixF16(&pastNorth, 0), QUADIX_NO_KEY);
  EXPECT_EQ(QuadixF16(&pastWest, 0), QUADIX_NO_KEY);
  EXPECT_EQ(QuadixF16(&nearlyOne, -1), QUADIX_NO_KEY);
  EXPECT_EQ(QuadixF16(nullptr, 0), QUADIX_NO_KEY);
}

TEST(FittingKey, SmallestKeyThatHoldsTheRectangle) {
  RandomWorld random(5);
  // Repeats the rule that the east and north edges count one unit inside, so the checks compare
  // with the rectangle that is really fitted.
  const auto inside = [](const BinRect& r) {
    return BinRect{std::min(r.x0, kEast - 1), std::min(r.y0, kNorth - 1), std::min(r.x1, kEast - 1),
                   std::min(r.y1, kNorth - 1)};
  };
  for (int i = 0; i < 20000; ++i) {
    // Drawing the exponent rather than the size gives small and large rectangles equal weight; a
    // uniform size would nearly always need a high level.
    const int32_t sizeLevel = random.Int(0, 26);
    BinRect rect{};
    rect.x0 = random.Int(-kEast, kEast);
    rect.y0 = random.Int(-kNorth, kNorth);
    rect.x1 = std::min<int64_t>(kEast, rect.x0 + random.Int(0, (1 << sizeLevel) - 1));
    rect.y1 = std::min<int64_t>(kNorth, rect.y0 + random.Int(0, (1 << sizeLevel) - 1));
    const int32_t minLevel = random.Int(0, 15);
    const QuadKey key = QuadixF16(&rect, minLevel);
    const int32_t level = QuadixF1(key);
    ASSERT_GE(level, minLevel);
    const BinRect target = inside(rect);
    ASSERT_TRUE(Holds(RectOf(key), target)) << rect.x0 << ", " << rect.y0 << ", " << rect.x1 << ", " << rect.y1;
    const BinPoint lowerLeft{target.x0, target.y0};
    if (level < 15) {
      ASSERT_EQ(key, QuadixF4(&lowerLeft, level));
    }
    // Proves that the key is the smallest. Trying the lower left corner's own key is enough:
    // another key that holds this corner starts further west or south and so reaches no further
    // the other way.
    for (int32_t smaller = minLevel; smaller < std::min(level, 15); ++smaller) {
      ASSERT_FALSE(Holds(RectOf(QuadixF4(&lowerLeft, smaller)), target))
          << rect.x0 << ", " << rect.y0 << ", " << rect.x1 << ", " << rect.y1 << " fits level " << smaller;
    }
  }
}

// ---- Overlapping keys -----------------------------------------------------

TEST(OverlapKeys, CellsOverlappingAKeyRectangle) {
  RandomWorld random(6);
  std::vector<QuadKey> keys;
  const BinPoint northEast{kEast - 1, kNorth - 1};
  const BinPoint southWest{-kEast, -kNorth};
  for (int32_t level = 0; level <= 14; level += 7) {
    keys.push_back(QuadixF4(&northEast, level));
    keys.push_back(QuadixF4(&southWest, level));
  }
  for (int i = 0; i < 300; ++i) keys.push_back(random.Key(random.Int(0, 14)));
  for (const QuadKey key : keys) {
    const int32_t keyLevel = QuadixF1(key);
    // Keeps the counts small. Three levels down, a rectangle is 8 + 2 = 10 cells wide, so at most
    // 100 keys come back.
    const int32_t level = random.Int(std::max(0, keyLevel - 3), std::min(14, keyLevel + 2));
    SCOPED_TRACE(::testing::Message() << std::hex << key << std::dec << " at level " << level);
    // A null buffer with capacity 0 only counts; the second call then fills a buffer of exactly
    // that size.
    const int32_t total = QuadixOverlap(key, level, nullptr, 0);
    ASSERT_GT(total, 0);
    std::vector<QuadKey> found(total);
    ASSERT_EQ(QuadixOverlap(key, level, found.data(), total), total);
    const BinRect rect = RectOf(key);
    // A rectangle can end on kEast or kNorth, which lie outside the last cell's inclusive bounds,
    // so the area is trimmed by one unit there.
    const BinRect area{rect.x0, rect.y0, std::min(rect.x1, kEast - 1), std::min(rect.y1, kNorth - 1)};
    for (size_t i = 0; i < found.size(); ++i) {
      ASSERT_EQ(QuadixF1(found[i]), level);
      const BinRect cell = CellOf(found[i]);
      ASSERT_TRUE(cell.x0 <= area.x1 && area.x0 <= cell.x1 && cell.y0 <= area.y1 && area.y0 <= cell.y1);
      if (i > 0) {
        // Row by row from the south, each row from the west.
        const BinRect before = CellOf(found[i - 1]);
        ASSERT_TRUE(before.y0 < cell.y0 || (before.y0 == cell.y0 && before.x0 < cell.x0));
      }
    }
    // Every point of the area lies in a cell found; samples half a cell apart
    // and on the area's edges meet every overlapping cell.
    const std::set<QuadKey> set(found.begin(), found.end());
    const int32_t step = quadix::cellSide(level) / 2;
    // `min` pins the last sample to the area's edge, and the break after it ends the loop. A plain
    // bound with a fixed step could miss that edge.
    for (int64_t y = area.y0;; y = std::min<int64_t>(y + step, area.y1)) {
      for (int64_t x = area.x0;; x = std::min<int64_t>(x + step, area.x1)) {
        const BinPoint p{static_cast<int32_t>(x), static_cast<int32_t>(y)};
        ASSERT_TRUE(set.count(QuadixF4(&p, level))) << x << ", " << y;
        if (x == area.x1) break;
      }
      if (y == area.y1) break;
    }
  }
}

TEST(OverlapKeys, CountsBeyondCapacityAndBadInput) {
  const BinPoint origin{0, 0};
  const QuadKey key = QuadixF4(&origin, 2);
  // A key rectangle reaches a quarter into the next cells: 5 x 5 cells two
  // levels down.
  QuadKey out[4] = {0, 0, 0, 0};
  // The return value is the full count even though only two keys fit; the untouched zero in out[2]
  // shows that writing stopped at the capacity.
  EXPECT_EQ(QuadixOverlap(key, 0, out, 2), 25);
  EXPECT_EQ(out[0], QuadixF4(&origin, 0));
  EXPECT_NE(out[1], 0u);
  EXPECT_EQ(out[2], 0u);
  // At the key's own level the quarter reach adds the cells to the east, north and north-east. The
  // key itself comes first because output starts in the south-west.
  EXPECT_EQ(QuadixOverlap(key, 2, out, 4), 4);
  EXPECT_EQ(out[0], key);
  EXPECT_EQ(QuadixOverlap(key, 15, out, 4), 1);
  EXPECT_EQ(out[0], QUADIX_WORLD_KEY);
  EXPECT_EQ(QuadixOverlap(QUADIX_WORLD_KEY, 14, nullptr, 0), 8);
  EXPECT_EQ(QuadixOverlap(QUADIX_WORLD_KEY, 1, nullptr, 0), 1 << 29);
  // 2^31 cells cannot be counted.
  EXPECT_EQ(QuadixOverlap(QUADIX_WORLD_KEY, 0, out, 4), -2);
  EXPECT_EQ(QuadixOverlap(0xa0000000u, 0, out, 4), -2);
  EXPECT_EQ(QuadixOverlap(key, 16, out, 4), -2);
  EXPECT_EQ(QuadixOverlap(key, 0, nullptr, 4), -2);
  EXPECT_EQ(QuadixOverlap(key, 0, out, -1), -2);
}

// ---- Points with the same keys --------------------------------------------

// The keys whose rectangles hold a point: its own cell and the cells whose
// quarter-cell reach covers it from the west and the south.
std::set<QuadKey> KeysHolding(const BinPoint& p, int32_t level) {
  const int32_t quarter = quadix::quarterSide(level);
  std::set<QuadKey> keys;
  for (const int32_t dx : {0, quarter}) {
    for (const int32_t dy : {0, quarter}) {
      // Stepping back a quarter lands in the neighbour only if its reach covers the point. At
      // level 0, x = 500 moves to -524, whose rectangle ends at 1023 and holds 500; x = 2000 moves
      // to 976, the same cell, and the set drops the repeat.
      const BinPoint q{p.x - dx, p.y - dy};
      const QuadKey key = QuadixF4(&q, level);
      if (Holds(RectOf(key), p.x, p.y)) keys.insert(key);
    }
  }
  return keys;
}

TEST(SameKeys, AgreeWithTheKeysHoldingEachPoint) {
  RandomWorld random(7);
  for (int i = 0; i < 20000; ++i) {
    const int32_t level = random.Int(0, 14);
    const int32_t quarter = quadix::quarterSide(level);
    // Away from the date line, where the west reach wraps around the world.
    BinPoint a = random.Point();
    a.x = std::max(a.x, -kEast + quarter);
    // Random points seldom fall into the southmost rows, so every fourth one is put there on
    // purpose.
    if (i % 4 == 0) a.y = -kNorth + random.Int(0, 2 * quarter);  // the world's south rows
    // Keeping b within three quarters of a yields both equal and differing key sets. Two
    // independent points would hardly ever agree at low levels.
    BinPoint b{a.x + random.Int(-3 * quarter, 3 * quarter), a.y + random.Int(-3 * quarter, 3 * quarter)};
    b.x = std::clamp(b.x, -kEast + quarter, kEast - 1);
    b.y = std::clamp(b.y, -kNorth, kNorth - 1);
    const bool same = KeysHolding(a, level) == KeysHolding(b, level);
    ASSERT_EQ(QuadixSameKeys(&a, &b, level), same ? 1 : 0)
        << a.x << ", " << a.y << " / " << b.x << ", " << b.y << " level " << level;
    // Bit n of the mask must give the same answer as the single-level call for level n.
    ASSERT_EQ((QuadixSameKeyLevels(&a, &b) >> level) & 1u, same ? 1u : 0u);
  }
}

TEST(SameKeys, EdgeCases) {
  const BinPoint a{0, 0};
  const BinPoint far{100000000, 50000000};
  EXPECT_EQ(QuadixSameKeys(&a, &far, 14), 0);
  EXPECT_EQ(QuadixSameKeys(&a, &far, 15), 1);
  // Levels outside 0 to 15 report the points as the same.
  EXPECT_EQ(QuadixSameKeys(&a, &far, 16), 1);
  EXPECT_EQ(QuadixSameKeys(&a, &far, -1), 1);
  EXPECT_EQ(QuadixSameKeys(nullptr, nullptr, 3), 1);
  EXPECT_EQ(QuadixSameKeys(&a, nullptr, 3), 0);
  // Only the world key is shared, so only bit 15 is set. Identical points set all sixteen bits,
  // 0xffff.
  EXPECT_EQ(QuadixSameKeyLevels(&a, &far), 1u << 15);
  EXPECT_EQ(QuadixSameKeyLevels(&a, &a), 0xffffu);
  EXPECT_EQ(QuadixSameKeyLevels(nullptr, nullptr), 0xffffu);
  EXPECT_EQ(QuadixSameKeyLevels(nullptr, &a), 0u);
  // The world's southmost quarter row has no cell south of it.
  const BinPoint southRow{2000, -kNorth + 10};
  const BinPoint aboveIt{2000, -kNorth + 2000};
  EXPECT_EQ(QuadixSameKeys(&southRow, &aboveIt, 0), 1);
  // Here the western neighbour exists: its rectangle ends at 1023, so it holds x = 100 but not x =
  // 2000, and the key sets differ.
  const BinPoint westColumn{100, 2000};
  const BinPoint eastOfIt{2000, 2000};
  EXPECT_EQ(QuadixSameKeys(&westColumn, &eastOfIt, 0), 0);
}

}  // namespace
