/*
 * Checks how RULCoupleAttributes joins condition texts that were split over several attributes,
 * and how the byte pool behind rulomat::poolAlloc grows. A piece ends in a mark such as
 * "\:CP/[0,1]", giving its own number and that of the next piece, with 0 as the end. Joined text
 * is written to buffer_, and the attributes in out_ may point into it, so results must be read
 * before the next couple() call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../pool.h"
#include "rulomat.h"
#include "test_support.h"

using rulomat_test::attr;

namespace {

class RulCouplingTest : public ::testing::Test {
 protected:
  void SetUp() override { context_ = RulParserCreate(nullptr); }
  void TearDown() override { RulParserDestroy(context_); }

  // out_ has 8 elements whatever capacity is passed, so a smaller capacity tests the limit without
  // shrinking the array.
  int32_t couple(const std::vector<RulAttr>& in, int32_t bufferLength = 256, int32_t capacity = 8) {
    out_.assign(8, RulAttr{});
    return RULCoupleAttributes(context_, in.data(), static_cast<int32_t>(in.size()), buffer_, bufferLength, out_.data(),
                               capacity);
  }
  std::string second(int i) const { return std::string(out_[i].second, static_cast<size_t>(out_[i].secondLength)); }

  RulParser* context_ = nullptr;
  char buffer_[256] = {};
  std::vector<RulAttr> out_;
};

// The tail stands before the head in the input, so the numbers in the marks must decide the order.
// Attributes that are not pieces come out first.
TEST_F(RulCouplingTest, JoinsPiecesInChainOrder) {
  const RulAttr plain = attr("A11+", "x", "plain");
  const RulAttr seven = attr("A11+", "x", "1\\:CP/]");  // 7 characters: not a piece
  const RulAttr head = attr("A5B+", "v", "1\\A T(\\:CP/[0,1]");
  const RulAttr tail = attr("A5B+", "w", "[(h8){h2}])\\:CP/[1,0]");
  const RulAttr noMark = attr("A5B+", "y", "2\\N V([3])");
  ASSERT_EQ(couple({plain, seven, tail, noMark, head}), 4);
  // These compare pointers: a text that needs no joining is handed on as it is, not copied to the
  // buffer.
  EXPECT_EQ(out_[0].second, plain.second);
  EXPECT_EQ(out_[1].second, seven.second);
  // Chains start in input order at the pieces numbered 0.
  EXPECT_EQ(out_[2].second, noMark.second);
  // The marks are cut off: "1\A T(" and "[(h8){h2}])" become one text.
  EXPECT_EQ(second(3), "1\\A T([(h8){h2}])");
  EXPECT_EQ(out_[3].second[out_[3].secondLength], '\0');
  EXPECT_EQ(out_[3].value, head.value);
  EXPECT_EQ(std::string(buffer_), "1\\A T([(h8){h2}])");
}

// A piece that is both first and last keeps its text pointer, and so its mark.
TEST_F(RulCouplingTest, SinglePieceIsCopiedUnchanged) {
  const RulAttr lone = attr("A5B+", "v", "1\\N V(3)\\:CP/[0,0]");
  ASSERT_EQ(couple({lone}), 1);
  EXPECT_EQ(out_[0].second, lone.second);
  EXPECT_EQ(couple({}), 0);
}

// -502 stands for a malformed mark, -503 for a broken chain, -504 for a buffer too short and -505
// for too many outputs. The fourth case runs from 1 to 2 and back to 1 without reaching 0. The
// joined text has 8 characters, too many for a buffer of 5.
TEST_F(RulCouplingTest, Errors) {
  const RulAttr head = attr("A5B+", "v", "1\\A \\:CP/[0,1]");
  const RulAttr tail = attr("A5B+", "v", "V(3)\\:CP/[1,0]");
  struct Case {
    std::vector<RulAttr> in;
    int32_t bufferLength;
    int32_t capacity;
    int32_t expected;
  } cases[] = {
      {{tail}, 256, 8, -503},                                        // nothing starts its chain
      {{head}, 256, 8, -503},                                        // the next piece is missing
      {{head, attr("A5B+", "v", "xxxx\\:CP/[1,1]")}, 256, 8, -503},  // a piece pointing at itself
      {{head, attr("A5B+", "v", "xxxx\\:CP/[1,2]"), attr("A5B+", "v", "yyyy\\:CP/[2,1]")}, 256, 8, -503},
      {{attr("A5B+", "v", "1\\A V(3)\\:CP/0,1]")}, 256, 8, -502},   // no "["
      {{attr("A5B+", "v", "1\\A V(3)\\:CP/[0 1]")}, 256, 8, -502},  // no ","
      {{attr("A5B+", "v", "1\\A V(3)\\:CP/[x,1]")}, 256, 8, -502},  // no number
      {{head, tail}, 5, 8, -504},
      {{head, tail}, 256, 0, -505},
      {{attr("A11+", "x", "a"), attr("A11+", "x", "b")}, 256, 1, -505},
  };
  for (const Case& c : cases) EXPECT_EQ(couple(c.in, c.bufferLength, c.capacity), c.expected);
  // Capacity counts outputs, not inputs: two pieces make one attribute.
  EXPECT_EQ(couple({head, tail}, 256, 1), 1);
}

// Capacities are multiples of 4000, so a request for 10 bytes gets 4000 and one for 4001 gets
// 8000.
TEST(RulPoolTest, BlocksGrowInWholeMultiples) {
  rulomat::RulPool pool;
  ASSERT_NE(rulomat::poolAlloc(&pool, 10), nullptr);
  ASSERT_NE(rulomat::poolAlloc(&pool, 4001), nullptr);
  ASSERT_NE(pool.first->next, nullptr);
  EXPECT_EQ(pool.first->capacity, 4000u);
  EXPECT_EQ(pool.first->next->capacity, 8000u);
  // First fit: a small request still goes to the first block.
  void* small = rulomat::poolAlloc(&pool, 16);
  EXPECT_GE(static_cast<unsigned char*>(small), pool.first->data);
  EXPECT_LT(static_cast<unsigned char*>(small), pool.first->data + 4000);
  // A size that cannot be rounded up to whole blocks is refused.
  EXPECT_EQ(rulomat::poolAlloc(&pool, SIZE_MAX), nullptr);
  // A reset keeps both blocks and just marks them as empty.
  rulomat::poolReset(&pool);
  EXPECT_EQ(pool.first->used, 0u);
  EXPECT_EQ(pool.first->next->used, 0u);
  rulomat::poolFree(&pool);
}

}  // namespace
