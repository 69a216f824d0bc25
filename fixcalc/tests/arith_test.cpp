// 64-bit pairs, exact products, bit operations, CRC, sort and search.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fixcalc.h"

namespace {

using u128 = unsigned __int128;
using i128 = __int128;

// The high word is widened before the shift, because shifting a 32-bit value by 32 is undefined.
// With hi = 1 and lo = 0 the result is 2^32.
uint64_t join(const FcUx& v) { return (uint64_t{v.hi} << 32) | v.lo; }

// Extreme words plus a fixed random sample.
std::vector<uint32_t> testWords() {
  std::vector<uint32_t> words = {0, 1, 2, 0xffff, 0x10000, 0x7fffffff, 0x80000000, 0x80000001, 0xfffffffe, 0xffffffff};
  // The seed is fixed and the standard defines this generator's output, so a failure repeats with
  // the same words on the next run.
  std::mt19937 rng(7);
  for (int i = 0; i < 30; ++i) words.push_back(rng());
  return words;
}

std::vector<int32_t> testComponents() {
  // The entries near 2^15 sit on both sides of the range check in products.cpp: 32767 and -32767
  // may take the 32-bit path, while 32768 and -32768 force the 64-bit one.
  std::vector<int32_t> values = {INT32_MIN, INT32_MIN + 1, INT32_MAX, 0, 1, -1, 32767, -32767, -32768, 32768, 65535};
  std::mt19937 rng(11);
  for (int i = 0; i < 12; ++i) values.push_back(static_cast<int32_t>(rng()));
  // Random 32-bit values rarely fall within 16 bits, so these six, from -32768 to 32767, give the
  // 32-bit path of the sign functions more varied input.
  for (int i = 0; i < 6; ++i) values.push_back(static_cast<int32_t>(rng() % 65536) - 32768);
  return values;
}

// Expected values come from uint64_t arithmetic, which wraps modulo 2^64. Sums that carry out of
// the top and differences below zero are therefore checked as wrapped results, not avoided.
TEST(UxPair, AddSubMulDivAgainstWideArithmetic) {
  const auto words = testWords();
  for (uint32_t aLo : words) {
    for (uint32_t aHi : {0u, 1u, 0x80000000u, 0xffffffffu}) {
      const uint64_t a = (uint64_t{aHi} << 32) | aLo;
      for (uint32_t b : words) {
        FcUx out;
        EXPECT_EQ(join(*FcUxAddUxUl(&out, aLo, aHi, b)), a + b);
        EXPECT_EQ(join(*FcUxSubUxUl(&out, aLo, aHi, b)), a - b);
        // The xor with a non-zero constant makes the high word differ from the low one for each b,
        // so swapped words would show up.
        const uint64_t bb = (uint64_t{b ^ 0x5a5a5a5a} << 32) | b;
        EXPECT_EQ(join(*FcUxAddUxUx(&out, aLo, aHi, b, b ^ 0x5a5a5a5a)), a + bb);
        EXPECT_EQ(join(*FcUxSubUxUx(&out, aLo, aHi, b, b ^ 0x5a5a5a5a)), a - bb);
        if (b != 0) {
          uint32_t r = 7;
          // The other checks read through the returned pointer; here the pointer itself must be
          // the caller's out, which the next check then reads directly.
          ASSERT_EQ(FcQRDivUxUl(&out, &r, aLo, aHi, b), &out);
          EXPECT_EQ(join(out), a / b);
          EXPECT_EQ(r, a % b);
        }
      }
      FcUx out;
      // Widening aLo first keeps the carry in the expected sum: 0xffffffff + 0xffffffff gives
      // 0x1fffffffe.
      EXPECT_EQ(join(*FcUxAddUlUl(&out, aLo, aLo ^ aHi)), uint64_t{aLo} + (aLo ^ aHi));
      EXPECT_EQ(join(*FcUxMulUlUl(&out, aLo, aLo ^ aHi)), uint64_t{aLo} * (aLo ^ aHi));
    }
  }
}

TEST(UxPair, EdgeCases) {
  FcUx out;
  FcUxAddUxUx(&out, 0xffffffff, 0, 1, 0);
  EXPECT_EQ(out.lo, 0u);
  EXPECT_EQ(out.hi, 1u);
  EXPECT_EQ(join(*FcUxSubUxUx(&out, 0, 0, 1, 0)), UINT64_MAX);  // wraps without a report
  EXPECT_EQ(join(*FcUxMulUlUl(&out, 0xffff, 0xffff)), 0xfffe0001u);
  uint32_t r = 99;
  // Division by zero is defined to give quotient 0 and remainder 0. Since r starts at 99, the zero
  // must have been written by the call.
  EXPECT_EQ(join(*FcQRDivUxUl(&out, &r, 123, 456, 0)), 0u);
  EXPECT_EQ(r, 0u);
  // A null remainder pointer is allowed. The dividend is 2^32 + 10 = 4294967306, so the quotient
  // is 1431655768 and the remainder 2 is dropped.
  EXPECT_EQ(join(*FcQRDivUxUl(&out, nullptr, 10, 1, 3)), ((uint64_t{1} << 32) + 10) / 3);
}

TEST(UxPair, RatioIsRoundedFraction) {
  std::mt19937_64 rng(3);
  for (int i = 0; i < 2000; ++i) {
    // The random shift spreads b over all bit lengths; unshifted draws would nearly all have a
    // non-zero high word.
    uint64_t b = rng() >> (rng() % 64);
    // Taking the remainder keeps a below b, so the true ratio is below 1.0. The zero test must
    // come first, as the modulo would otherwise divide by zero.
    uint64_t a = b == 0 ? 0 : rng() % b;
    if (b == 0) continue;
    // Adding b / 2 rounds to the nearest integer, and a shifted by 32 can need 96 bits, hence the
    // 128-bit type. For a = 1 and b = 3 this is 4294967297 / 3, cut to 0x55555555.
    const u128 exact = ((u128{a} << 32) + b / 2) / b;
    const uint32_t expected = exact > 0xffffffff ? 0xffffffff : static_cast<uint32_t>(exact);
    ASSERT_EQ(FcUlRatioUxUx(uint32_t(a), uint32_t(a >> 32), uint32_t(b), uint32_t(b >> 32)), expected)
        << a << " / " << b;
  }
  EXPECT_EQ(FcUlRatioUxUx(1, 0, 2, 0), 0x80000000u);
  EXPECT_EQ(FcUlRatioUxUx(1, 0, 3, 0), 0x55555555u);
  EXPECT_EQ(FcUlRatioUxUx(5, 0, 0, 0), 0u);                    // b = 0
  EXPECT_EQ(FcUlRatioUxUx(0, 2, 0xffffffff, 1), 0xffffffffu);  // a's high word exceeds b's
  // A ratio that rounds up to 1.0 stays just below it.
  EXPECT_EQ(FcUlRatioUxUx(0xfffffffe, 0x7fffffff, 0xffffffff, 0x7fffffff), 0xffffffffu);
}

// A ratio of 1.0 or more with equal high words used to wrap to a small value.
TEST(UxPair, RatioSaturatesWhenNotBelowOne) {
  EXPECT_EQ(FcUlRatioUxUx(10, 0, 10, 0), 0xffffffffu);
  EXPECT_EQ(FcUlRatioUxUx(11, 0, 10, 0), 0xffffffffu);
  // Equal high words mean that only the low words tell that the ratio is above 1.0.
  EXPECT_EQ(FcUlRatioUxUx(0xffffffff, 5, 1, 5), 0xffffffffu);
  EXPECT_EQ(FcUlRatioUxUx(7, 3, 7, 3), 0xffffffffu);
}

TEST(Products, ExactAgainstWideArithmetic) {
  const auto values = testComponents();
  std::mt19937 rng(5);
  for (int i = 0; i < 20000; ++i) {
    const BinPoint u{values[rng() % values.size()], values[rng() % values.size()]};
    const BinPoint v{values[rng() % values.size()], values[rng() % values.size()]};
    // Two products of INT32_MIN with itself add up to 2^63, one more than int64_t can hold, so the
    // reference is computed in 128 bits.
    const i128 dot = i128{u.x} * v.x + i128{u.y} * v.y;
    const i128 cross = i128{u.x} * v.y - i128{u.y} * v.x;
    FcUx out;
    ASSERT_EQ(join(*FcAbsDotProduct(&out, u, v)), static_cast<uint64_t>(dot < 0 ? -dot : dot));
    ASSERT_EQ(join(*FcAbsCrossProduct(&out, u, v)), static_cast<uint64_t>(cross < 0 ? -cross : cross));
    ASSERT_EQ(FcDotProductSign(u, v), (dot > 0) - (dot < 0)) << u.x << "," << u.y << " " << v.x << "," << v.y;
    ASSERT_EQ(FcCrossProductSign(u, v), (cross > 0) - (cross < 0)) << u.x << "," << u.y << " " << v.x << "," << v.y;
  }
}

TEST(Products, EdgeCases) {
  EXPECT_EQ(FcCrossProductSign({INT32_MAX, 1}, {INT32_MAX, 1}), 0);
  EXPECT_EQ(FcCrossProductSign({1, 0}, {0, 1}), 1);  // v counter-clockwise of u
  EXPECT_EQ(FcCrossProductSign({0, 1}, {1, 0}), -1);
  // These components lie just outside the 16-bit check. In 32 bits the sum 2^30 + 2^30 = 2^31
  // would overflow, so the 64-bit path must decide the sign.
  EXPECT_EQ(FcDotProductSign({-32768, -32768}, {-32768, -32768}), 1);
  FcUx out;
  EXPECT_EQ(join(*FcAbsDotProduct(&out, {INT32_MIN, INT32_MIN}, {INT32_MIN, INT32_MIN})), uint64_t{1} << 63);
}

TEST(Bits, Log2MinBitAndCount) {
  struct Case {
    uint32_t value;
    int32_t log2, minBit, bits;
  };
  // Zero has no set bit: its log2 is reported as 0, the same as for 1, and only minBit = -1 tells
  // the two apart. 0x00f0f000 has bits 12 to 15 and 20 to 23 set, hence 23, 12 and 8.
  const Case cases[] = {{0, 0, -1, 0},
                        {1, 0, 0, 1},
                        {2, 1, 1, 1},
                        {3, 1, 0, 2},
                        {0x80000000, 31, 31, 1},
                        {0xffffffff, 31, 0, 32},
                        {0x00f0f000, 23, 12, 8},
                        {0x7fffffff, 30, 0, 31}};
  for (const Case& c : cases) {
    EXPECT_EQ(FcLog2Ul(c.value), c.log2) << c.value;
    EXPECT_EQ(FcMinBit(c.value), c.minBit) << c.value;
    EXPECT_EQ(FcNBits(c.value), c.bits) << c.value;
  }
  for (int bit = 0; bit < 32; ++bit) {
    const uint32_t value = uint32_t{1} << bit;
    // Setting the bit just below the top one must not change the logarithm.
    EXPECT_EQ(FcLog2Ul(value | (value >> 1)), bit);
    EXPECT_EQ(FcMinBit(value | (bit < 31 ? 0x80000000u : 0u)), bit);
  }
}

TEST(Crc, XmodemWithMask) {
  const std::string check = "123456789";
  const auto* data = reinterpret_cast<const uint8_t*>(check.data());
  const int32_t length = static_cast<int32_t>(check.size());
  // 0x31C3 is the well-known check value of CRC-16/XMODEM for these nine digits.
  EXPECT_EQ(FcCrc(data, nullptr, length), 0x31C3);
  EXPECT_EQ(FcCrc(nullptr, nullptr, 5), 0);
  EXPECT_EQ(FcCrc(data, nullptr, 0), 0);
  EXPECT_EQ(FcCrc(data, nullptr, -1), 0);

  // Any non-zero mask byte keeps its data byte, which 0x80 shows as well as 1 would. An all-zero
  // mask leaves nothing to process, so the result is 0 as for an empty input.
  const std::vector<uint8_t> none(check.size(), 0), all(check.size(), 0x80);
  EXPECT_EQ(FcCrc(data, none.data(), length), 0);
  EXPECT_EQ(FcCrc(data, all.data(), length), 0x31C3);

  // A mask skips bytes: the same as the CRC of the kept bytes alone.
  const std::vector<uint8_t> odd = {1, 0, 1, 0, 1, 0, 1, 0, 1};
  const std::string kept = "13579";
  EXPECT_EQ(FcCrc(data, odd.data(), length), FcCrc(reinterpret_cast<const uint8_t*>(kept.data()), nullptr, 5));
}

// 12-byte records sorted by key; the context selects ascending (0) or
// descending (1) order, which shows that it reaches the compare function.
struct Record {
  int32_t key;
  // Holds the record's index before sorting, so that lost or repeated records can be detected even
  // among equal keys.
  uint32_t serial;
  uint32_t filler;
};

int32_t compareRecords(const void* a, const void* b, uintptr_t context) {
  const int32_t ka = static_cast<const Record*>(a)->key;
  const int32_t kb = static_cast<const Record*>(b)->key;
  // Comparing instead of subtracting avoids overflow for keys far apart, and a result of -1, 0 or
  // 1 can be negated without overflow.
  const int32_t order = (ka > kb) - (ka < kb);
  return context == 1 ? -order : order;
}

TEST(Sort, MatchesStdSort) {
  std::mt19937 rng(13);
  // Counts 6, 7 and 8 straddle kMinPartition: 6 goes straight to insertion sort, while 7 is
  // partitioned first. Count 0 may pass a null data pointer, which the sort accepts because it
  // tests the count before the pointers.
  for (int32_t count : {0, 1, 2, 3, 6, 7, 8, 9, 31, 100, 1000, 5000}) {
    for (int shape = 0; shape < 4; ++shape) {  // random, few keys, ascending, descending
      std::vector<Record> records(count);
      for (int32_t i = 0; i < count; ++i) {
        const int32_t key = shape == 0   ? static_cast<int32_t>(rng())
                            : shape == 1 ? static_cast<int32_t>(rng() % 5)
                            : shape == 2 ? i
                                         : count - i;
        records[i] = {key, static_cast<uint32_t>(i), 0xabcdef};
      }
      for (uintptr_t descending : {0, 1}) {
        auto sorted = records;
        Record scratch;
        ASSERT_EQ(FcSort(sorted.data(), count, sizeof(Record), &scratch, compareRecords, descending), 1);
        auto expected = records;
        std::sort(expected.begin(), expected.end(),
                  [&](const Record& a, const Record& b) { return compareRecords(&a, &b, descending) < 0; });
        // Only keys are compared, since neither sort promises an order among equal keys, and the
        // shape with five keys is full of ties.
        for (int32_t i = 0; i < count; ++i) ASSERT_EQ(sorted[i].key, expected[i].key) << count << " at " << i;
        // The same records, each once.
        std::vector<uint32_t> serials;
        for (const Record& r : sorted) serials.push_back(r.serial);
        std::sort(serials.begin(), serials.end());
        // Once sorted, the serials must be exactly 0 to count - 1; a lost or doubled record breaks
        // the sequence.
        for (int32_t i = 0; i < count; ++i) ASSERT_EQ(serials[i], static_cast<uint32_t>(i));
      }
    }
  }
}

TEST(Sort, Arguments) {
  Record records[2] = {{2, 0, 0}, {1, 1, 0}};
  Record scratch;
  EXPECT_EQ(FcSort(nullptr, 2, sizeof(Record), &scratch, compareRecords, 0), -2);
  EXPECT_EQ(FcSort(records, 2, sizeof(Record), nullptr, compareRecords, 0), -2);
  EXPECT_EQ(FcSort(records, 2, sizeof(Record), &scratch, nullptr, 0), -2);
  EXPECT_EQ(FcSort(records, -1, sizeof(Record), &scratch, compareRecords, 0), -2);
  EXPECT_EQ(FcSort(records, 2, -4, &scratch, compareRecords, 0), -2);
  // A size of zero counts as nothing to order and succeeds, unlike the negative size above.
  EXPECT_EQ(FcSort(records, 2, 0, &scratch, compareRecords, 0), 1);
  EXPECT_EQ(records[0].key, 2);                                           // nothing moved
  EXPECT_EQ(FcSort(nullptr, 0, sizeof(Record), nullptr, nullptr, 0), 1);  // an empty list
}

int32_t compareInts(const void* a, const void* b, uintptr_t) {
  const int32_t x = *static_cast<const int32_t*>(a);
  const int32_t y = *static_cast<const int32_t*>(b);
  return (x > y) - (x < y);
}

TEST(Search, MatchesLowerBound) {
  std::mt19937 rng(17);
  for (int32_t count : {1, 2, 7, 64, 1001}) {
    std::vector<int32_t> values(count);
    // Values run from -count to 2 * count - 1 and may repeat. The probes below reach past both
    // ends, so hits, gaps and out-of-range values are all tried.
    for (auto& v : values) v = static_cast<int32_t>(rng() % (3 * count)) - count;
    std::sort(values.begin(), values.end());
    for (int32_t probe = -count - 2; probe <= 2 * count + 2; ++probe) {
      const void* out = nullptr;
      const int32_t found = FcSearch(values.data(), count, sizeof(int32_t), &probe, compareInts, 0, &out);
      const auto place = std::lower_bound(values.begin(), values.end(), probe);
      if (place != values.end() && *place == probe) {
        ASSERT_EQ(found, 1);
        // With duplicates the search may stop at any equal element, so the value is checked and
        // not its address.
        ASSERT_EQ(*static_cast<const int32_t*>(out), probe);
      } else {
        ASSERT_EQ(found, 0);
        // On a miss the address must be the insertion point, which may be one past the last
        // element and is compared without being read.
        ASSERT_EQ(out, values.data() + (place - values.begin())) << probe;
      }
    }
  }
}

TEST(Search, EdgesAndArguments) {
  const int32_t values[] = {1, 3, 5};
  const int32_t above = 9, below = 0;
  const void* out = nullptr;
  // The probe 9 exceeds 3 and then 5, moving low from 0 to 2 to 3, so the result points just past
  // the array.
  EXPECT_EQ(FcSearch(values, 3, sizeof(int32_t), &above, compareInts, 0, &out), 0);
  EXPECT_EQ(out, values + 3);
  EXPECT_EQ(FcSearch(values, 3, sizeof(int32_t), &below, compareInts, 0, &out), 0);
  EXPECT_EQ(out, values);
  // With no elements the loop never runs and low stays 0, giving the array's start as the
  // insertion point.
  EXPECT_EQ(FcSearch(values, 0, sizeof(int32_t), &above, compareInts, 0, &out), 0);
  EXPECT_EQ(out, values);
  EXPECT_EQ(FcSearch(nullptr, 3, sizeof(int32_t), &above, compareInts, 0, &out), -2);
  EXPECT_EQ(FcSearch(values, 3, sizeof(int32_t), nullptr, compareInts, 0, &out), -2);
  EXPECT_EQ(FcSearch(values, 3, sizeof(int32_t), &above, nullptr, 0, &out), -2);
  EXPECT_EQ(FcSearch(values, -1, sizeof(int32_t), &above, compareInts, 0, &out), -2);
  // Unlike the sort, the search rejects an element size of zero.
  EXPECT_EQ(FcSearch(values, 3, 0, &above, compareInts, 0, &out), -2);
  EXPECT_EQ(FcSearch(values, 3, sizeof(int32_t), &above, compareInts, 0, nullptr), -2);
}

}  // namespace
