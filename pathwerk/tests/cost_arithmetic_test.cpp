// The cost arithmetic every part of the search shares.
#include <gtest/gtest.h>

#include <cstdint>

#include "cost_arithmetic.h"

namespace pathwerk_test {
namespace {

using pathwerk::kMaxCost;

// The wide branch matters from the two bounds upwards, so the rows sit just below and exactly on
// each bound. A change to either bound has to keep both paths giving the same rounded-down result.
TEST(PathwerkCostArithmetic, ThePlainProductAgreesWithTheWideOneUpToItsBounds) {
  const struct {
    int32_t length, factor;
  } cases[] = {
      {pathwerk::kPlainLengthBound - 1, pathwerk::kPlainFactorBound - 1},  // the largest plain product
      {pathwerk::kPlainLengthBound, pathwerk::kPlainFactorBound - 1},
      {pathwerk::kPlainLengthBound - 1, pathwerk::kPlainFactorBound},
      {983, 1024},
      {0, 0x7fffffff},
      {0x7fffffff, 255},
  };
  for (const auto& c : cases)
    for (int32_t shift : {0, 4, 8}) {
      // The 64-bit product is the reference. For 983 x 1024 it is 1006592, which gives 3932 at
      // shift 0, 245 at shift 4 and 15 at shift 8.
      const int64_t wide = (int64_t{c.length} * c.factor) >> (shift + 8);
      EXPECT_EQ(pathwerk::linkCost(shift, c.length, c.factor), wide)
          << c.length << " x " << c.factor << " >> " << shift;
    }
}

TEST(PathwerkCostArithmetic, OverflowSaturatesAndDoesNotFit) {
  // A product too large for 32 bits is capped, while a negative length or factor gives -1.
  // costFits turns down both values, so one check after linkCost catches either case.
  EXPECT_EQ(pathwerk::linkCost(0, 0x7fffffff, 0x7fffffff), kMaxCost);
  EXPECT_EQ(pathwerk::linkCost(0, -1, 1024), -1);
  EXPECT_EQ(pathwerk::linkCost(0, 1024, -1), -1);
  EXPECT_TRUE(pathwerk::costFits(0));
  EXPECT_TRUE(pathwerk::costFits(kMaxCost - 1));
  EXPECT_FALSE(pathwerk::costFits(kMaxCost));
  EXPECT_FALSE(pathwerk::costFits(-1));
}

TEST(PathwerkCostArithmetic, SumsStayInTheSignedRange) {
  const struct {
    int32_t a, b;
    bool fits;
    int32_t sum;
  } cases[] = {
      {kMaxCost - 1, 1, true, kMaxCost},
      {kMaxCost, 1, false, 0},
      {-5, 3, true, -2},  // a target seed's cost is negative
      {INT32_MIN, -1, false, 0},
      {kMaxCost, INT32_MIN, true, -1},
  };
  for (const auto& c : cases) {
    // 77 is a marker: a refused sum must leave the output as it was.
    int32_t sum = 77;
    EXPECT_EQ(pathwerk::addCosts(c.a, c.b, &sum), c.fits) << c.a << " + " << c.b;
    EXPECT_EQ(sum, c.fits ? c.sum : 77) << c.a << " + " << c.b;
  }
}

}  // namespace
}  // namespace pathwerk_test
