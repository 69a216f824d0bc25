/*
 * Runs rule texts through parseRuleText and checks the result code and the records built from
 * them; the scanner is also driven directly, token by token. The fixture creates a record pool
 * before a test and destroys it afterwards, so the nodes a test reads belong to that test alone.
 * Accepted texts give 1 and a first rule, blank ones give 0 and no rule, refused ones give an
 * error code.
 */
#include <gtest/gtest.h>

#include <string>

#include "../parser.h"
#include "../scanner.h"

using namespace rulomat;

namespace {

class RulParserTest : public ::testing::Test {
 protected:
  // A fatal failure here makes the framework skip the test body but still run TearDown, which then
  // sees whatever pool_ holds, initially null.
  void SetUp() override { ASSERT_EQ(recordPoolCreate(&pool_, 0), RUL_OK); }
  void TearDown() override { recordPoolDestroy(pool_); }

  int32_t parse(const std::string& text, RulNode** first) {
    return parseRuleText(text.c_str(), static_cast<int32_t>(text.size()), first, pool_);
  }
  // For texts that must parse. ASSERT macros need a void function, so a failure is only recorded
  // and the pointer still goes back to the caller.
  RulNode* parseOne(const std::string& text) {
    RulNode* first = nullptr;
    EXPECT_EQ(parse(text, &first), 1) << text;
    return first;
  }

  RulRecordPool* pool_ = nullptr;
};

struct TextCase {
  const char* text;
  int32_t expected;
};

TEST_F(RulParserTest, AcceptsAndRefusesTexts) {
  const TextCase cases[] = {
      {"", 0},
      {"  \t\n", 0},
      {"A", -501},
      {"A P(1", -501},
      {"X", -501},
      {"A P(3) P(4)", -501},
      {"A V(1) V(2)", -501},
      {"A P(3) T([(h8){h2}])", 1},
      {"A T([(h8){h2}]) N V(2)", 1},
      {"A V(1+2{O>=3}-4)", 1},
      {"A V(1{O<5}+2{O<=5}+3{O=5}+4{O>5})", 1},
      {"A V(1{O!5})", -501},
      {"A T([(z3){z70}])", 1},
      {"A T([(z70){}])", -501},
      {"A T([(){z3}])", -501},
      {"A T([(h8z100){h1}])", -501},
      {"A T([(y2005M5d1h8m30s15){y1M2w3d4h5m6s7}])", 1},
      {"A T([(y2005w3t2h8){h1}])", 1},
      {"A T([(M2w3){h1}])", -501},  // a week cannot follow a month
      {"A T([(h8d1){h1}])", -501},  // fields keep their order
      {"A T([[(h8){h2}] + [(h12){h1}]] * [(t2){d1}])", 1},
      {"A T([(h8){h2}]) X", -501},
      // Numbers that do not fit their field, and bytes above 127.
      {"A V(255)", 1},
      {"A V(256)", -501},
      {"A T([(h300){h1}])", -501},
      {"A T([(h8){h200}])", -501},
      {"A V(1{O>=65535})", 1},
      {"A V(1{O>=65536})", -501},
      {"A P(2147483647) V(1)", 1},
      {"A P(2147483648) V(1)", -501},
      {"A P(4294967296) V(1)", -501},
      {"A V(3\x80)", -501},
      {"A V(3) \xc3\xa9", -501},
  };
  for (const TextCase& c : cases) {
    // Reset for each case, so that a rule left from the previous text cannot pass for a result of
    // this one.
    RulNode* first = nullptr;
    EXPECT_EQ(parse(c.text, &first), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(first != nullptr, c.expected == 1) << c.text;
  }
}

TEST_F(RulParserTest, LengthLimit) {
  const std::string rule = "A V(1)";
  // The rule takes 6 characters, so 3992 spaces bring the text to exactly 3998, the longest
  // accepted; the extra space below makes 3999.
  const std::string longest = std::string(3998 - rule.size(), ' ') + rule;
  EXPECT_EQ(parseOne(longest)->rule.kind, 'A');
  RulNode* first = nullptr;
  EXPECT_EQ(parse(" " + longest, &first), -504);
  // A null text is an error even at length 0, unlike the empty text, which gives 0.
  EXPECT_EQ(parseRuleText(nullptr, 0, &first, pool_), -501);
}

TEST_F(RulParserTest, BuildsRuleRecords) {
  const RulNode* rule = parseOne("A P(3) T([(h8){h2}])");
  EXPECT_EQ(rule->type, 'R');
  EXPECT_EQ(rule->rule.priority, 3);
  EXPECT_EQ(rule->rule.kind, 'A');
  EXPECT_EQ(rule->rule.vehicle, nullptr);
  EXPECT_EQ(rule->rule.next, nullptr);
  // A rule over a single leaf has depth 1.
  EXPECT_EQ(rule->depth, 1);
  const RulNode* term = rule->rule.time;
  ASSERT_EQ(term->type, 'T');
  EXPECT_EQ(term->time.mask, uint32_t{kStartHour | kDurationHours});
  EXPECT_EQ(term->time.hour, 8);
  EXPECT_EQ(term->time.hours, 2);

  rule = parseOne("A T([(h8){h2}]) N V(2)");
  EXPECT_EQ(rule->rule.priority, kNoPriority);
  ASSERT_NE(rule->rule.next, nullptr);
  EXPECT_EQ(rule->rule.next->rule.kind, 'N');
  EXPECT_EQ(rule->rule.next->rule.vehicle->vehicle.type, 2);
  EXPECT_EQ(rule->rule.next->rule.next, nullptr);

  EXPECT_EQ(parseOne("A T([(h8){-h2}])")->rule.time->time.hours, -2);
  const RulNode* zoned = parseOne("A T([(z3){z70}])")->rule.time;
  EXPECT_EQ(zoned->time.mask, uint32_t{kStartZones | kDurationZones});
  EXPECT_EQ(zoned->time.zones[0], 1 << 3);
  // Zones are a bit set: 70 lands in byte 8 as bit 6, and 3 in byte 0 as bit 3.
  EXPECT_EQ(zoned->time.zones[70 / 8], 1 << (70 % 8));
}

TEST_F(RulParserTest, VehicleTreeIsLeftAssociative) {
  const RulNode* rule = parseOne("A V(1+2{O>=3}-4)");
  const RulNode* root = rule->rule.vehicle;
  ASSERT_EQ(root->type, 'O');
  EXPECT_EQ(root->op.op, '-');
  // One more than the deepest child: the leaves count 0, the sum 1, this difference 2 and the rule
  // 3.
  EXPECT_EQ(root->depth, 2);
  EXPECT_EQ(rule->depth, 3);
  EXPECT_EQ(root->op.right->vehicle.type, 4);
  const RulNode* sum = root->op.left;
  ASSERT_EQ(sum->op.op, '+');
  EXPECT_EQ(sum->op.left->vehicle.type, 1);
  EXPECT_EQ(sum->op.left->vehicle.comparison, kCompareNone);
  EXPECT_EQ(sum->op.right->vehicle.type, 2);
  EXPECT_EQ(sum->op.right->vehicle.comparison, kCompareGreaterEqual);
  EXPECT_EQ(sum->op.right->vehicle.value, 3);
}

TEST_F(RulParserTest, ProductBindsLooserThanSumAndDifference) {
  // a + b * c - d groups as (a + b) * (c - d).
  const RulNode* root = parseOne("A T([(h1){h1}] + [(h2){h1}] * [(h3){h1}] - [(h4){h1}])")->rule.time;
  // The start hours 1 to 4 label the operands, so the hours checked below show where the product
  // split the expression.
  ASSERT_EQ(root->op.op, '*');
  EXPECT_EQ(root->op.left->op.op, '+');
  EXPECT_EQ(root->op.left->op.right->time.hour, 2);
  EXPECT_EQ(root->op.right->op.op, '-');
  EXPECT_EQ(root->op.right->op.left->time.hour, 3);
}

TEST(RulScannerTest, MinusTokens) {
  // A minus and a following d merge into one token even across a space; before x the minus stands
  // alone.
  Scanner spaced("- d");
  EXPECT_EQ(spaced.next(), kTokenMinusDay);
  EXPECT_EQ(spaced.next(), kTokenEnd);
  Scanner plain("-x");
  EXPECT_EQ(plain.next(), '-');
  EXPECT_EQ(plain.next(), 'x');
  Scanner compare(">=<=<");
  EXPECT_EQ(compare.next(), kTokenGe);
  EXPECT_EQ(compare.next(), kTokenLe);
  EXPECT_EQ(compare.next(), '<');
  // The first number is the largest that fits in 32 unsigned bits; one more yields an invalid
  // token instead of wrapping to 0.
  Scanner number("4294967295 4294967296");
  EXPECT_EQ(number.next(), kTokenNumber);
  EXPECT_EQ(number.number(), 4294967295u);
  EXPECT_EQ(number.next(), kTokenInvalid);
}

}  // namespace
