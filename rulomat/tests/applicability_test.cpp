/*
 * Runs attribute lists through RulAttrApplicableDimB and RulAttrApplicableDim1 and checks which of
 * two vehicle types each restriction applies to. Every test gets a fresh context and the same
 * one-group query, which it may then alter. The calls deliver their result through result_, and
 * flags() reads from there, so a call has to come before any look at the flags.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rulomat.h"
#include "test_support.h"

using rulomat_test::attr;
using rulomat_test::queryTime;

namespace {

// One group of vehicle types 3 and 4 travelling in direction '+'.
class RulApplicabilityTest : public ::testing::Test {
 protected:
  // Entry 0 is type 3 and entry 1 is type 4, so flags(0) and flags(1) speak for these types. The
  // measure of 75 meets the "O>70" comparison tried below.
  void SetUp() override {
    context_ = RulParserCreate(nullptr);
    ASSERT_NE(context_, nullptr);
    query_.groupCount = 1;
    query_.groups[0].entryCount = 2;
    query_.groups[0].entries[0] = 3;
    query_.groups[0].entries[1] = 4;
    query_.groups[0].measure = 75;
    query_.qualifier = '+';
  }
  void TearDown() override { RulParserDestroy(context_); }

  int32_t dimB(const std::vector<RulAttr>& attrs) {
    return RulAttrApplicableDimB(context_, attrs.data(), static_cast<int32_t>(attrs.size()), &query_, &result_);
  }
  // Slot 0 belongs to the first restriction evaluated; result_ is null until a call has set it.
  int32_t flags(int entry, int slot = 0) const { return result_->groups[0].entries[entry].slots[slot].flags; }

  RulParser* context_ = nullptr;
  RulQuery query_{};
  RulResult* result_ = nullptr;
};

// The 1 in the 4th place of the value makes this restriction active, and "1" is the number its
// conditions refer to before their backslash.
const RulAttr kRestriction = attr("A7B+", "0001", "1", 4);

TEST_F(RulApplicabilityTest, RestrictionsAndTheirConditions) {
  // The two numbers are the expected RUL_APPLIES bits for types 3 and 4; -1 means that no
  // restriction is evaluated and the call returns 0. In the last case the first condition excludes
  // type 3 and the second type 4, so neither is left.
  struct Case {
    const char* name;
    std::vector<RulAttr> attrs;
    int32_t typeThree;
    int32_t typeFour;
  } cases[] = {
      {"inactive restriction applies to all", {attr("A7B+", "0000", "1", 4), attr("A5B+", "", "1\\N V(3)")}, 1, 1},
      {"short value is inactive", {attr("A7B+", "001", "1", 4), attr("A5B+", "", "1\\N V(3)")}, 1, 1},
      {"no condition applies to all", {kRestriction}, 1, 1},
      {"vehicle condition", {kRestriction, attr("A5B+", "", "1\\N V(3)")}, 0, 1},
      {"4B marks its 3rd character", {attr("A4B+", "001", "1", 4), attr("A5B+", "", "1\\A V(4)")}, 0, 1},
      {"condition of another direction", {kRestriction, attr("A5B-", "", "1\\N V(3)", 0)}, 1, 1},
      {"restriction of another direction", {attr("A7B-", "0001", "1", 4), attr("A5B+", "", "1\\N V(3)")}, -1, -1},
      {"12\\ belongs to restriction 12, not 1", {kRestriction, attr("A5B+", "", "12\\N V(3)")}, 1, 1},
      {"number compared as a number", {attr("A7B+", "0001", "012", 4), attr("A5B+", "", "12\\N V(3)")}, 0, 1},
      {"no backslash after the number", {kRestriction, attr("A5B+", "", "1N V(3)")}, 1, 1},
      {"measure comparison", {kRestriction, attr("A5B+", "", "1\\A V(0{O>70})")}, 1, 1},
      {"two conditions decided together",
       {kRestriction, attr("A5B+", "", "1\\N V(3)"), attr("A5B+", "", "1\\N P(1) V(4)")},
       0,
       0},
  };
  for (const Case& c : cases) {
    const int32_t expectedCount = c.typeThree < 0 ? 0 : 1;
    ASSERT_EQ(dimB(c.attrs), expectedCount) << c.name;
    // With no restriction evaluated there are no slots to check.
    if (expectedCount == 0) continue;
    EXPECT_EQ(result_->evaluatedCount, 1) << c.name;
    EXPECT_EQ(result_->groups[0].entries[0].slotCount, 1) << c.name;
    EXPECT_EQ(flags(0) & RUL_APPLIES, c.typeThree) << c.name;
    EXPECT_EQ(flags(1) & RUL_APPLIES, c.typeFour) << c.name;
  }
}

// The restriction has kind 3 and is evaluated for '+' and for '-' alike, although its code ends in
// '+'. The second '+' round shows that the '-' round left nothing behind that changes the answer.
TEST_F(RulApplicabilityTest, BothDirectionsSeeTheSameConditions) {
  const std::vector<RulAttr> attrs = {attr("A7B+", "0001", "1", 3), attr("A5B+", "", "1\\N V(3)")};
  const std::vector<RulAttr> before = attrs;
  for (char direction : {'+', '-', '+'}) {
    query_.qualifier = direction;
    ASSERT_EQ(dimB(attrs), 1);
    EXPECT_EQ(flags(0), 0) << direction;
    EXPECT_EQ(flags(1), RUL_APPLIES) << direction;
  }
  // The caller's attributes must come back unchanged, down to the pointer and length of the
  // condition text.
  EXPECT_EQ(attrs[1].second, before[1].second);
  EXPECT_EQ(attrs[1].secondLength, before[1].secondLength);
}

TEST_F(RulApplicabilityTest, TimeConditionsAndValueConditions) {
  // The windows run from 8:30 to 8:40 and from 18:00 to 18:10. The first lies inside the rule from
  // 8:00 to 10:00, the second inside the one from 17:00 to 19:00.
  const RulQueryTime morning = queryTime(2026, 3, 2, 8, 30, 0, 600);
  const RulQueryTime evening = queryTime(2026, 3, 2, 18, 0, 0, 600);
  const std::vector<RulAttr> attrs = {
      attr("A7B+", "0001", "1", 4),
      attr("A5B+", "", "1\\N V(4)"),
      attr("A5B+", "??7?", "1\\A T([(h8){h2}])"),
      attr("A5B+", "~~~9", "1\\A T([(h17){h2}])"),
  };
  query_.time = &morning;
  ASSERT_EQ(dimB(attrs), 1);
  EXPECT_EQ(flags(0), RUL_APPLIES | RUL_VALUE_CHANGED | RUL_TIME_DEPENDENT);
  const RulAttr& changed = result_->groups[0].entries[0].slots[0].attr;
  EXPECT_EQ(std::string(changed.value), "0071");
  EXPECT_EQ(std::string(changed.code), "A7B+");
  EXPECT_EQ(std::string(changed.second), "1");
  EXPECT_EQ(changed.kind, 4);
  EXPECT_EQ(flags(1), 0);  // the plain condition excludes type 4

  query_.time = &evening;
  ASSERT_EQ(dimB(attrs), 1);
  // The third place reads 0 again, so the 7 from the morning call has not stuck.
  EXPECT_EQ(std::string(result_->groups[0].entries[0].slots[0].attr.value), "0009");

  query_.time = nullptr;  // without a time the value conditions are not consulted
  ASSERT_EQ(dimB(attrs), 1);
  // The changed-value and time-dependent flags are gone as well.
  EXPECT_EQ(flags(0), RUL_APPLIES);
}

// A type switched off is passed over, and what its slot held before the call stays there.
TEST_F(RulApplicabilityTest, SwitchedOffTypeKeepsItsSlot) {
  int32_t switches[RUL_VEHICLE_TYPES];
  for (int32_t& s : switches) s = 1;
  switches[4] = 0;
  ASSERT_EQ(RulSetAllVehicleTypes(context_, switches), 1);
  ASSERT_EQ(dimB({kRestriction}), 1);  // cleared slots reach every entry
  // A planted mark: had the second call written to the slot of type 4, the mark would be gone.
  result_->groups[0].entries[1].slots[0].flags = 0x40;
  ASSERT_EQ(dimB({kRestriction, attr("A5B+", "", "1\\N V(3)")}), 1);
  EXPECT_EQ(flags(0), 0);
  EXPECT_EQ(flags(1), 0x40);
}

// Too many restrictions give -505, yet the result is still filled in for those that found a slot
// and for the other attributes.
TEST_F(RulApplicabilityTest, MoreRestrictionsThanSlots) {
  std::vector<std::string> numbers;
  // The numbers are complete before any c_str() is taken, since growth of the vector can move the
  // strings and end such pointers.
  for (int i = 1; i <= 22; ++i) numbers.push_back(std::to_string(i));
  std::vector<RulAttr> attrs;
  for (const std::string& n : numbers) attrs.push_back(attr("A7B+", "0001", n.c_str(), 4));
  attrs.push_back(attr("A5B+", "", "20\\N V(3)"));
  // Restriction 21 gets no slot, so this condition has nothing to act on.
  attrs.push_back(attr("A5B+", "", "21\\N V(3)"));
  attrs.push_back(attr("A52+", "", "other"));
  EXPECT_EQ(dimB(attrs), -505);
  EXPECT_EQ(result_->evaluatedCount, RUL_MAX_SLOTS);
  EXPECT_EQ(result_->groups[0].entries[0].slotCount, RUL_MAX_SLOTS);
  EXPECT_EQ(flags(0, 19), 0);  // restriction 20 was evaluated
  EXPECT_EQ(result_->attributeList[19], 19);
  EXPECT_EQ(result_->otherCount, 1);
  // The restrictions come first in the list, then the others: index 24 is the "A52+" attribute,
  // after 22 restrictions and 2 conditions.
  EXPECT_EQ(result_->attributeList[20], 24);
}

TEST_F(RulApplicabilityTest, AttributeListAndErrors) {
  const std::vector<RulAttr> attrs = {attr("A11+", "", "x"), kRestriction, attr("A52+", "", "y"),
                                      attr("A5B+", "", "1\\N V(3)"), attr("A51+", "", "z")};
  ASSERT_EQ(dimB(attrs), 1);
  // Positions refer to the input: the restriction at 1 is listed first, then the others at 0 and
  // 2. The "A5B+" and "A51+" attributes are not listed.
  EXPECT_EQ(result_->attributeList[0], 1);
  EXPECT_EQ(result_->otherCount, 2);
  EXPECT_EQ(result_->attributeList[1], 0);
  EXPECT_EQ(result_->attributeList[2], 2);

  EXPECT_EQ(dimB({kRestriction, attr("A5B+", "", "1\\")}), -501);   // empty rule text
  EXPECT_EQ(dimB({kRestriction, attr("A5B+", "", "1\\junk")}), 1);  // invalid: no rules
  EXPECT_EQ(flags(0), RUL_APPLIES);
  query_.groupCount = 11;
  EXPECT_EQ(dimB({kRestriction}), -501);
  // Each count is put back before the next check, so that every error has a single cause.
  query_.groupCount = 1;
  query_.groups[0].entryCount = 31;
  EXPECT_EQ(dimB({kRestriction}), -501);
  query_.groups[0].entryCount = 2;
  EXPECT_EQ(dimB(std::vector<RulAttr>(81, kRestriction)), -505);
  EXPECT_EQ(RulAttrApplicableDimB(nullptr, nullptr, 0, &query_, &result_), -501);
}

// The window runs from 8:30 to 8:50. A rule of two hours from 8:00 covers it; one of 40 minutes
// ends at 8:40 and merely touches it.
TEST_F(RulApplicabilityTest, Dim1) {
  const RulQueryTime morning = queryTime(2026, 3, 2, 8, 30, 0, 1200);
  query_.time = &morning;
  auto dim1 = [&](const std::vector<RulAttr>& attrs) {
    return RulAttrApplicableDim1(context_, attrs.data(), static_cast<int32_t>(attrs.size()), &query_, &result_);
  };
  // Mode 1 tests 'A' time rules for covering the window.
  ASSERT_EQ(dim1({attr("A71+", "00000000001", "", 4), attr("A51+", "", "A T([(h8){h2}])")}), 1);
  EXPECT_EQ(flags(0), RUL_APPLIES | RUL_TIME_DEPENDENT);
  ASSERT_EQ(dim1({attr("A71+", "00000000001", "", 4), attr("A51+", "", "A T([(h8){m40}])")}), 1);
  EXPECT_EQ(flags(0), RUL_TIME_DEPENDENT);
  // A value condition without "~" in its 5th place switches to the touch test.
  ASSERT_EQ(
      dim1({attr("A71+", "00000000001", "", 4), attr("A51+", "", "A T([(h8){m40}])"), attr("A51+", "0000x", "A V(0)")}),
      1);
  EXPECT_EQ(flags(0) & RUL_APPLIES, RUL_APPLIES);
  // A 1 in the 12th place makes the restriction active just as one in the 11th does; the ten zeros
  // below have neither.
  ASSERT_EQ(dim1({attr("A71+", "000000000001", "", 4), attr("A51+", "", "N V(3)")}), 1);
  EXPECT_EQ(flags(0), 0);
  EXPECT_EQ(flags(1), RUL_APPLIES);
  ASSERT_EQ(dim1({attr("A71+", "0000000000", "", 4), attr("A51+", "", "N V(3)")}), 1);
  EXPECT_EQ(flags(0), RUL_APPLIES);  // inactive
  EXPECT_EQ(dim1({attr("A51+", "", "N V(3)")}), 0);
}

}  // namespace
