// Route records and the operations on them: flag readings, reversal,
// comparison, joining, kinds, lengths and positions along a run.
#include <gtest/gtest.h>

#include <cstddef>

#include "ident_support.h"

namespace {

using geodex_test::Handle;
using geodex_test::kArenaBytes;
using geodex_test::TempDir;
using namespace ident_test;

// Used where no map is open: the key is compared but never looked up.
constexpr uint32_t kKey = 0x12345678;

// The 8 bytes of ref are followed by four 16-bit fields without padding. The size is checked at
// compile time, the offsets when the test runs.
TEST(RouteRecord, LayoutIsSixteenBytesInTheStoredOrder) {
  static_assert(sizeof(RouteRecord) == 16);
  EXPECT_EQ(0u, offsetof(RouteRecord, ref));
  EXPECT_EQ(8u, offsetof(RouteRecord, feature));
  EXPECT_EQ(10u, offsetof(RouteRecord, firstPoint));
  EXPECT_EQ(12u, offsetof(RouteRecord, lastPoint));
  EXPECT_EQ(14u, offsetof(RouteRecord, flags));
}

// The low 11 bits are the fraction, 1024 being the whole. 0x4000 marks a segment position, whose
// share is 1024 whatever its fraction, and 0x8000 counts from the far end. The two bits together
// are invalid, and so is a fraction above 1024: 0x0500 reads as 1280 with its share held at 1024.
TEST(RouteRecord, FlagReadingsOfReaderAndRouteEngine) {
  struct Case {
    uint16_t flags;
    bool segment, valid;
    uint32_t fraction, share;
    bool partialOrigin;
  } const cases[] = {
      {0x0400, false, true, 1024, 1024, false},  {0x0200, false, true, 512, 512, false},
      {0x8200, false, true, 512, 512, true},     {0x4100, true, true, 256, 1024, false},
      {0x6400, true, true, 1024, 1024, false},   {0xc400, true, false, 1024, 1024, true},
      {0x0500, false, false, 1280, 1024, false},
  };
  for (const Case& c : cases) {
    const RouteRecord r = rr(kKey, 1, 2, 5, c.flags);
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(c.segment, RouteRecordIsSegment(&r) != 0);
    EXPECT_EQ(c.valid, RouteRecordFlagsValid(&r) != 0);
    EXPECT_EQ(c.fraction, RouteRecordFraction(&r));
    EXPECT_EQ(c.share, RouteRecordShare(&r));
    EXPECT_EQ(c.partialOrigin, RouteRecordIsPartialOrigin(&r) != 0);
  }
}

TEST(RouteRecord, SameFeatureAndMergeable) {
  const RouteRecord a = rr(kKey, 3, 5, 2, 0x400);  // runs against the feature over 5, 4, 3, 2
  EXPECT_FALSE(RouteRecordIsForward(&a));
  EXPECT_TRUE(RouteRecordSameFeature(&a, &a));
  // 3 | 0x4000 is 0x4003, and its low 14 bits are 3 again. Points and flags differ here too and do
  // not count, whereas a different source or part below does. The cast lets the test take the
  // address of a temporary, which lives until the call is done.
  EXPECT_TRUE(RouteRecordSameFeature(&a, &(const RouteRecord&)rr(kKey, 3 | 0x4000, 0, 1, 0)));  // 14 bits count
  EXPECT_FALSE(RouteRecordSameFeature(&a, &(const RouteRecord&)rr(kKey, 4, 5, 2, 0x400)));
  EXPECT_FALSE(RouteRecordSameFeature(&a, &(const RouteRecord&)rr(kKey, 3, 5, 2, 0x400, 1)));
  EXPECT_FALSE(RouteRecordSameFeature(&a, &(const RouteRecord&)rr(kKey, 3, 5, 2, 0x400, 0, 1)));
  // The second run has to start at point 2, where a ends, and go on downwards as a does.
  EXPECT_TRUE(RouteRecordMergeable(&a, &(const RouteRecord&)rr(kKey, 3, 2, 0, 0x400)));
  EXPECT_FALSE(RouteRecordMergeable(&a, &(const RouteRecord&)rr(kKey, 3, 2, 4, 0x400)));  // turns back
  EXPECT_FALSE(RouteRecordMergeable(&a, &(const RouteRecord&)rr(kKey, 3, 1, 0, 0x400)));  // gap
}

// The inherited TearDown expects the slots to be free, so each operation tested here must also
// release the records it reads, on its error returns as well.
class Operations : public OperationsMapTest {};

// A run keeps its fraction and has 0x8000 switched, since the same stretch is now counted from the
// other end. A segment position keeps its upper bits and its fraction f becomes 1024 - f: 0x4100
// holds 256 and turns into 768, 0x4300. Reversing twice gives back the first flags.
TEST_F(Operations, ReverseExchangesPositionsAndTurnsTheFlags) {
  const std::pair<uint16_t, uint16_t> cases[] = {
      {0x0400, 0x8400}, {0x8400, 0x0400}, {0x4100, 0x4300}, {0x4000, 0x4400},
      {0x0200, 0x8200}, {0x6100, 0x6300},  // a heading-matched position keeps its segment and one-way bits
  };
  for (auto [flags, reversed] : cases) {
    RouteRecord out{};
    ASSERT_EQ(1, TgxFeatureReverse(h, rr(key, kLine, 1, 3, flags), &out));
    EXPECT_EQ(3, out.firstPoint);
    EXPECT_EQ(1, out.lastPoint);
    EXPECT_EQ(reversed, out.flags) << std::hex << flags;
    RouteRecord back{};
    ASSERT_EQ(1, TgxFeatureReverse(h, out, &back));
    EXPECT_EQ(flags, back.flags);
  }
  RouteRecord out{};
  EXPECT_EQ(-13, TgxFeatureReverse(h, rr(0, kLine, 1, 3, 0x400), &out));
  // Read straight after the failing call, before another call on h can set a different code.
  EXPECT_EQ(-13, GeodexerError(h));
  EXPECT_EQ(-2, TgxFeatureReverse(h, rr(key, kLine, 1, 3, 0x400), nullptr));
  EXPECT_EQ(-2, TgxFeatureReverse(nullptr, rr(key, kLine, 1, 3, 0x400), &out));
}

// Compares the stored fields, not the stretch of road they cover: 1..3 with 0x400 and with 0x8400
// are both the whole run, yet count as different.
TEST_F(Operations, SameComparesEveryField) {
  const RouteRecord a = rr(key, kLine, 1, 3, 0x400);
  EXPECT_EQ(1, TgxFeatureSame(h, a, a));
  EXPECT_EQ(0, TgxFeatureSame(h, a, rr(key, kLine, 1, 3, 0x8400)));
  EXPECT_EQ(0, TgxFeatureSame(h, a, rr(key, kLine, 3, 1, 0x400)));
  EXPECT_EQ(0, TgxFeatureSame(h, a, rr(key, kSwitches, 1, 3, 0x400)));
  EXPECT_EQ(-13, TgxFeatureSame(h, a, rr(0, kLine, 1, 3, 0x400)));
}

// A join needs the same feature, a shared point, the same direction and a full share on both
// sides; the result carries 0x400 whatever the inputs had. 0x4200 passes because a segment
// position has share 1024. The runs go up to point 9 although kLine has five points, so the join
// does not check them against the map. Records with invalid flags give -13, valid ones that do not
// meet give 0.
TEST_F(Operations, ConcatenateJoinsRunsThatMeet) {
  struct Case {
    RouteRecord a, b;
    int32_t result;
    uint16_t first, last;
  } const cases[] = {
      {rr(key, kLine, 1, 4, 0x400), rr(key, kLine, 4, 9, 0x400), 1, 1, 9},
      {rr(key, kLine, 9, 4, 0x8400), rr(key, kLine, 4, 1, 0x4200), 1, 9, 1},
      {rr(key, kLine, 1, 4, 0x400), rr(key, kLine, 5, 9, 0x400), 0, 0, 0},
      {rr(key, kLine, 1, 4, 0x400), rr(key, kLine, 4, 2, 0x400), 0, 0, 0},   // turns back
      {rr(key, kLine, 1, 4, 0x400), rr(key, kMixed, 4, 9, 0x400), 0, 0, 0},  // another feature
      {rr(key, kLine, 1, 4, 0x200), rr(key, kLine, 4, 9, 0x400), 0, 0, 0},   // a part of a run
      {rr(key, kLine, 4, 4, 0x400), rr(key, kLine, 4, 9, 0x400), 0, 0, 0},
      {rr(key, kLine, 1, 4, 0xc400), rr(key, kLine, 4, 9, 0x400), -13, 0, 0},
      {rr(key, kLine, 1, 4, 0x0401), rr(key, kLine, 4, 9, 0x400), -13, 0, 0},
  };
  for (const Case& c : cases) {
    RouteRecord out = rr(1, 1, 1, 1, 1);
    ASSERT_EQ(c.result, TgxFeatureConcatenate(h, c.a, c.b, &out)) << c.a.firstPoint << ".." << c.b.lastPoint;
    if (c.result == 1) {
      EXPECT_EQ(1, TgxFeatureSame(h, out, rr(key, kLine, c.first, c.last, 0x400)));
    }
  }
}

// The code tells where b lies as seen along a's direction, so for a running from 5 to 2 the run
// 1..0 comes after it, code 15. With fractions, a at 0x200 covers 0 to 1/2 of the segment: b at
// 0x8200 covers 1/2 to 1 and touches it (14), b at 0x8300 covers 1/4 to 1 and overlaps its end
// (12), b at 0x100 starts with it and stops short (7).
TEST_F(Operations, RelationshipCodes) {
  struct Case {
    RouteRecord a, b;
    int32_t code;
  } const cases[] = {
      {rr(key, kLine, 2, 5, 0x400), rr(key, kLine, 2, 5, 0x400), 8},     // equal
      {rr(key, kLine, 5, 2, 0x8400), rr(key, kLine, 5, 2, 0x8400), 8},   // equal, both backward
      {rr(key, kLine, 2, 5, 0x400), rr(key, kLine, 0, 1, 0x400), 1},     // wholly before
      {rr(key, kLine, 2, 5, 0x400), rr(key, kLine, 0, 2, 0x400), 2},     // ends where a starts
      {rr(key, kLine, 2, 5, 0x400), rr(key, kLine, 0, 3, 0x400), 3},     // overlaps a's start
      {rr(key, kLine, 2, 5, 0x400), rr(key, kLine, 0, 7, 0x400), 5},     // covers a
      {rr(key, kLine, 2, 5, 0x400), rr(key, kLine, 3, 4, 0x400), 10},    // inside a
      {rr(key, kLine, 2, 5, 0x400), rr(key, kLine, 5, 7, 0x400), 14},    // starts where a ends
      {rr(key, kLine, 2, 5, 0x400), rr(key, kLine, 6, 7, 0x400), 15},    // wholly after
      {rr(key, kLine, 2, 5, 0x400), rr(key, kLine, 5, 2, 0x8400), 23},   // equal, opposite ways
      {rr(key, kLine, 5, 2, 0x8400), rr(key, kLine, 1, 0, 0x8400), 15},  // beyond a's end, backward a
      // Fractions of one segment: a is its first half, b its second half
      // counted from the end, c three quarters from the end.
      {rr(key, kLine, 2, 3, 0x200), rr(key, kLine, 2, 3, 0x8200), 14},
      {rr(key, kLine, 2, 3, 0x100), rr(key, kLine, 2, 3, 0x8200), 15},
      {rr(key, kLine, 2, 3, 0x200), rr(key, kLine, 2, 3, 0x8300), 12},
      {rr(key, kLine, 2, 3, 0x200), rr(key, kLine, 2, 3, 0x100), 7},
      {rr(key, kLine, 2, 3, 0x200), rr(key, kLine, 2, 3, 0x300), 9},
      {rr(key, kLine, 2, 5, 0x400), rr(key, kMixed, 2, 5, 0x400), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.code, TgxFeatureRelationship(h, c.a, c.b))
        << c.a.firstPoint << ".." << c.a.lastPoint << "/" << std::hex << c.a.flags << " vs " << std::dec
        << c.b.firstPoint << ".." << c.b.lastPoint << "/" << std::hex << c.b.flags;
  }
  // Invalid flags give -2 here, where TgxFeatureConcatenate and TgxFeatureType answer -13.
  EXPECT_EQ(-2, TgxFeatureRelationship(h, rr(key, kLine, 2, 5, 0xc400), rr(key, kLine, 2, 5, 0x400)));
  EXPECT_EQ(-2, GeodexerError(h));
  EXPECT_EQ(-13, TgxFeatureRelationship(h, rr(0, kLine, 2, 5, 0x400), rr(key, kLine, 2, 5, 0x400)));
}

// The kind depends on the points of the map, not on the numbers alone: kMixed 2..4 is one segment,
// as item 3 is a switch, and gives 3 when whole, 1 for a part from its start and 0 for a part from
// its end. kLine 0..4 has four segments and gives 4; a fraction or a segment position over such a
// run is refused.
TEST_F(Operations, TypeTellsTheKindOfRun) {
  struct Case {
    RouteRecord rec;
    int32_t kind;
  } const cases[] = {
      {rr(key, kMixed, 2, 4, 0x4100), 2},  // one segment across a text switch
      {rr(key, kMixed, 4, 2, 0x6100), 2},  // a heading-matched position
      {rr(key, kMixed, 2, 4, 0x0400), 3},  {rr(key, kMixed, 4, 2, 0x8400), 3},      {rr(key, kMixed, 2, 4, 0x0200), 1},
      {rr(key, kMixed, 2, 4, 0x8200), 0},  {rr(key, kMixed, 2, 4, 0xc200), -13},    {rr(key, kLine, 0, 4, 0x0400), 4},
      {rr(key, kLine, 4, 0, 0x8400), 4},   {rr(key, kLine, 0, 4, 0x4000), -13},     {rr(key, kLine, 0, 4, 0x0200), -13},
      {rr(key, kLine, 2, 2, 0x0400), -13}, {rr(key, kMixed, 1, 3, 0x0400), -13},  // positions that are text switches
      {rr(key, kLine, 0, 9, 0x0400), -13}, {rr(key, 40, 0, 1, 0x0400), -13},        {rr(key, kLine, 0, 1, 0x0401), -13},
      {rr(0, kLine, 0, 1, 0x0400), -13},   {rr(key + 1, kLine, 0, 1, 0x0400), -13},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.kind, TgxFeatureType(h, c.rec))
        << c.rec.feature << " " << c.rec.firstPoint << ".." << c.rec.lastPoint << " " << std::hex << c.rec.flags;
}

TEST_F(Operations, LengthSumsTheRunAndScalesByItsFraction) {
  const BinPoint a{kX + 100, kY + 100}, b{kX + 200, kY + 100};
  const int32_t step = FcDistance(&a, &b);
  // With a step of 0 the expected lengths below would all be 0 and prove nothing.
  ASSERT_GT(step, 40);
  EXPECT_EQ(4 * step, TgxFeatureLength(h, rr(key, kLine, 0, 4, 0x400)));
  EXPECT_EQ(4 * step, TgxFeatureLength(h, rr(key, kLine, 4, 0, 0x8400)));
  EXPECT_EQ(2 * step, TgxFeatureLength(h, rr(key, kLine, 1, 3, 0x400)));
  // Scaled and rounded to the nearest unit: a step of 75 makes the run 225 long, and (225 * 256 +
  // 512) / 1024 is 56.
  EXPECT_EQ((3 * step * 256 + 512) / 1024, TgxFeatureLength(h, rr(key, kLine, 1, 4, 0x100)));
  // An empty run has length 0 here, though TgxFeatureType refuses the same record.
  EXPECT_EQ(0, TgxFeatureLength(h, rr(key, kLine, 2, 2, 0x400)));
  EXPECT_EQ(-13, TgxFeatureLength(h, rr(0, kLine, 0, 4, 0x400)));
  EXPECT_EQ(-13, TgxFeatureLength(h, rr(key, kLine, 0, 4, 0xc400)));
}

// The fraction is measured in the direction of the record: 2..1 at 0x4100 starts at kX + 300 and
// goes 25 units west to kX + 275. For a run with 0x8000 it is measured back from the end, so
// 0x8100 on 400 units lies 100 before kX + 500.
TEST_F(Operations, PositionIsThePointAtTheFraction) {
  struct Case {
    RouteRecord rec;
    BinPoint point;
  } const cases[] = {
      {rr(key, kLine, 0, 4, 0x400), {kX + 500, kY + 100}},   // whole run: its end
      {rr(key, kLine, 0, 4, 0x200), {kX + 300, kY + 100}},   // half of it
      {rr(key, kLine, 0, 4, 0x8100), {kX + 400, kY + 100}},  // a quarter from the end
      {rr(key, kLine, 1, 2, 0x4200), {kX + 250, kY + 100}},  // middle of a segment
      {rr(key, kLine, 2, 1, 0x4100), {kX + 275, kY + 100}},  // a quarter along, backward
  };
  for (const Case& c : cases) {
    BinPoint p{};
    ASSERT_EQ(1, TgxFeaturePosition(h, c.rec, &p));
    EXPECT_NEAR(c.point.x, p.x, 1) << std::hex << c.rec.flags;
    EXPECT_EQ(c.point.y, p.y);
  }
  BinPoint p{};
  EXPECT_EQ(-2, TgxFeaturePosition(h, rr(key, kLine, 0, 4, 0x400), nullptr));
  EXPECT_EQ(-13, TgxFeaturePosition(h, rr(key, 40, 0, 4, 0x400), &p));
}

// A distance that falls on a point belongs to the segment that ends there, so step gives 0..1 at
// 1024 and step + 1 gives 1..2. The fraction is rounded to nearest: with a step of 75, one unit
// into a segment is (1024 + 37) / 75 = 14. The run must be whole and start and end on real points;
// a distance beyond it returns 0.
TEST_F(Operations, MarkPositionFindsTheSegmentAtADistance) {
  const BinPoint a{kX + 100, kY + 100}, b{kX + 200, kY + 100};
  const int32_t step = FcDistance(&a, &b);
  struct Case {
    RouteRecord rec;
    int32_t distance;
    int32_t result;
    uint16_t first, last, flags;
  } const cases[] = {
      {rr(key, kLine, 0, 4, 0x400), 0, 1, 0, 1, 0x4000},
      {rr(key, kLine, 0, 4, 0x400), step / 2, 1, 0, 1,
       static_cast<uint16_t>(0x4000 | ((step / 2 * 1024 + step / 2) / step))},
      {rr(key, kLine, 0, 4, 0x400), step, 1, 0, 1, 0x4400},
      {rr(key, kLine, 0, 4, 0x400), step + 1, 1, 1, 2, static_cast<uint16_t>(0x4000 | ((1024 + step / 2) / step))},
      {rr(key, kLine, 0, 4, 0x400), 4 * step, 1, 3, 4, 0x4400},
      {rr(key, kLine, 4, 0, 0x8400), step, 1, 4, 3, 0x4400},
      {rr(key, kMixed, 2, 5, 0x400), 0, 1, 2, 4, 0x4000},  // the switch at 3 is stepped over
      {rr(key, kLine, 0, 4, 0x400), 4 * step + 1, 0, 0, 0, 0},
      {rr(key, kLine, 0, 4, 0x200), 0, -13, 0, 0, 0},
      {rr(key, kLine, 2, 2, 0x400), 0, -13, 0, 0, 0},
      {rr(key, kMixed, 0, 5, 0x400), 0, -13, 0, 0, 0},  // first is a text switch
      {rr(key, kMixed, 2, 3, 0x400), 0, -13, 0, 0, 0},  // the walk passes last
      {rr(key, kLine, 0, 4, 0x400), -1, -2, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Filled with sevens so the check below can tell that a call that finds no position leaves out
    // alone.
    RouteRecord out = rr(7, 7, 7, 7, 7);
    ASSERT_EQ(c.result, TgxFeatureMarkPosition(h, c.rec, c.distance, &out)) << c.distance;
    if (c.result != 1) {
      EXPECT_EQ(7u, out.ref.key);
      continue;
    }
    EXPECT_EQ(1, TgxFeatureSame(h, out, rr(key, c.rec.feature, c.first, c.last, c.flags)))
        << c.distance << ": " << out.firstPoint << ".." << out.lastPoint << " " << std::hex << out.flags;
  }
}

TEST_F(Operations, MarkPositionOnASegmentLongerThanTwoToTheTwentyOne) {
  RouteRecord far{};
  GeodexerScanAllIDs(h);
  while (GeodexerNextID(h, &far) == 1 && far.ref.key == key) {
  }
  ASSERT_NE(key, far.ref.key);
  const BinPoint a{kX, kY - 4000000}, b{kX + 6000000, kY - 4000000};
  const int64_t length = FcDistance(&a, &b);
  ASSERT_GT(length, 1 << 21);
  // The full length is included so that the fraction reaches 1024, flags 0x4400. Half of a length
  // of 6000000 times 1024 is already past 2^31, hence the 64-bit arithmetic.
  for (const int64_t distance : {length / 4, length / 2, length * 3 / 4, length}) {
    RouteRecord out{};
    ASSERT_EQ(1, TgxFeatureMarkPosition(h, far, static_cast<int32_t>(distance), &out));
    EXPECT_EQ(0x4000 | (distance * 1024 + length / 2) / length, out.flags) << distance;
  }
  EXPECT_EQ(length, TgxFeatureLength(h, far));
}

TEST_F(Operations, AccessorsRefuseAReleasedSlot) {
  HeldRecord* record = nullptr;
  const RecordRef ref{key, 0, 0};
  ASSERT_EQ(1, TgxRdrGetRecord(h, &ref, &record, nullptr));
  // Proves that the accessors work while the slot is held, so the refusals below come from the
  // release. The pointer still names the same slot then; only the hold is gone.
  EXPECT_EQ(6, fTgxRecNFeatures(record));
  ASSERT_EQ(1, TgxRdrReleaseRecord(record));
  BinPoint p{};
  EXPECT_EQ(-1, fTgxRecNFeatures(record));
  EXPECT_EQ(-1, fTgxRecNPoints(record));
  EXPECT_EQ(-1, fTgxRecPoint(record, 0, &p));
  EXPECT_EQ(-2, fTgxRecFeatureDesc(record, 0, 0, nullptr));
  EXPECT_EQ(-1, fTgxRecFeaturePoint(record, 0, 0));
  EXPECT_EQ(-1, fTgxRecFeatureNextPointSegDesc(record, 0, 0, 1, nullptr, nullptr));
}

}  // namespace
