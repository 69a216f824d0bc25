/*
 * Checks the path from rule text to answer: ruleTableLookup parses a text or finds it again, and
 * decide() weighs the rules for one vehicle and time. The tests also look into the table and the
 * record pool to see which entries and records are reused. In the answers 1 means that the
 * restriction applies, 0 that it does not, and negative numbers are errors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../decision.h"
#include "../rule_table.h"
#include "test_support.h"

using namespace rulomat;
using rulomat_test::queryTime;

namespace {

class RulDecisionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A requested size of 0 gives blocks of the default size. The eviction test below depends on
    // the capacity of 100.
    ASSERT_EQ(recordPoolCreate(&records_, 0), RUL_OK);
    ASSERT_EQ(ruleTableCreate(records_, 100, 10, &table_), RUL_OK);
  }
  void TearDown() override {
    // The table gives its rules back to the record pool, so it has to go first.
    ruleTableDestroy(table_, true);
    recordPoolDestroy(records_);
    poolFree(&pool_);
  }

  // The entry belongs to the table and can be taken over by another text once it is the least
  // recently used.
  RulRuleEntry* lookup(const std::string& text) {
    RulRuleEntry* entry = nullptr;
    EXPECT_EQ(ruleTableLookup(text.c_str(), static_cast<int32_t>(text.size()), &entry, table_), RUL_OK) << text;
    return entry;
  }

  // The decision over the rules of several texts.
  int32_t decideTexts(const std::vector<std::string>& texts, int32_t type, const RulQueryTime* time, int32_t mode = 0,
                      bool* consulted = nullptr, int32_t measure = 0) {
    // The rules stay owned by the table. A lookup in this loop may evict the oldest entry, so the
    // pointers hold as long as one call uses no more than 100 texts.
    std::vector<RulNode*> rules;
    for (const std::string& text : texts)
      for (RulNode* rule = lookup(text)->rules; rule != nullptr; rule = rule->rule.next) rules.push_back(rule);
    bool ignored = false;
    const RulVehicleQuery query{type, measure, time};
    return decide(&pool_, mode, rules.data(), static_cast<int32_t>(rules.size()), query,
                  consulted != nullptr ? consulted : &ignored);
  }

  RulRecordPool* records_ = nullptr;
  RulRuleTable* table_ = nullptr;
  RulPool pool_;
};

// A matching 'N' rule takes the type out; when there are 'A' rules, one of them has to match. With
// no rules at all the answer is 1. In "0-4" the 0 takes in all types and the "-4" removes one
// again.
TEST_F(RulDecisionTest, VehicleRules) {
  EXPECT_EQ(decideTexts({"N V(3)"}, 3, nullptr), 0);
  EXPECT_EQ(decideTexts({"N V(3)"}, 4, nullptr), 1);
  EXPECT_EQ(decideTexts({"A V(3)"}, 4, nullptr), 0);  // an 'A' rule met but not matched
  EXPECT_EQ(decideTexts({"A V(0)"}, 17, nullptr), 1);
  EXPECT_EQ(decideTexts({"A V(3{O>=10})"}, 3, nullptr, 0, nullptr, 12), 1);
  EXPECT_EQ(decideTexts({"A V(3{O>=10})"}, 3, nullptr, 0, nullptr, 5), 0);
  EXPECT_EQ(decideTexts({"A V(1+2{O>=3}-4)"}, 2, nullptr, 0, nullptr, 3), 1);
  EXPECT_EQ(decideTexts({"A V(0-4)"}, 4, nullptr), 0);
  EXPECT_EQ(decideTexts({}, 3, nullptr), 1);
  EXPECT_EQ(decideTexts({"not a rule"}, 3, nullptr), 1);  // remembered as a text without rules
}

// The bad record stands second, behind a valid rule, so checking just the first would not be
// enough. A null and a vehicle term are both refused.
TEST_F(RulDecisionTest, RefusesRecordsThatAreNotRules) {
  RulNode* rule = lookup("A V(3)")->rules;
  bool consulted = false;
  const RulVehicleQuery query{3, 0, nullptr};
  RulNode* withNull[] = {rule, nullptr};
  EXPECT_EQ(decide(&pool_, 0, withNull, 2, query, &consulted), -501);
  RulNode* withTerm[] = {rule, rule->rule.vehicle};
  EXPECT_EQ(decide(&pool_, 0, withTerm, 2, query, &consulted), -501);
}

// The lower number wins: P(2) beats P(5), and P(5) beats a rule without P. In the second case the
// 'N' rule with P(2) therefore overrules the 'A' rule with P(5).
TEST_F(RulDecisionTest, PriorityOrder) {
  EXPECT_EQ(decideTexts({"N V(3)", "A P(5) V(3)"}, 3, nullptr), 1);
  EXPECT_EQ(decideTexts({"N V(3)", "A P(5) V(3)", "N P(2) V(3)"}, 3, nullptr), 0);
  EXPECT_EQ(decideTexts({"A P(2) V(3)", "N P(5) V(3)"}, 3, nullptr), 1);
}

TEST_F(RulDecisionTest, TimeRules) {
  // The rules allow 8:00 to 10:00. The three windows are 11:00 to 12:00, 8:30 to 9:00 and 7:00 to
  // 9:00, the last one starting an hour too early.
  const RulQueryTime outside = queryTime(2026, 3, 2, 11, 0, 0, 3600);
  const RulQueryTime inside = queryTime(2026, 3, 2, 8, 30, 0, 1800);
  const RulQueryTime overlapping = queryTime(2026, 3, 2, 7, 0, 0, 7200);
  bool consulted = false;
  EXPECT_EQ(decideTexts({"A T([(h8){h2}])"}, 3, &outside, 0, &consulted), 0);
  EXPECT_TRUE(consulted);
  EXPECT_EQ(decideTexts({"A T([(h8){h2}])"}, 3, &inside), 1);
  EXPECT_EQ(decideTexts({"A T([(h8){h2}])"}, 3, &overlapping), 1);  // touches the window
  // Reset first, so that the check below cannot pass on the value left by the earlier call.
  consulted = false;
  // Without a time the rule counts as met, but it is still reported as consulted.
  EXPECT_EQ(decideTexts({"A T([(h8){h2}])"}, 3, nullptr, 0, &consulted), 1);
  EXPECT_TRUE(consulted);
  // Cover test: 'A' rules in mode 1, 'N' rules in mode 0.
  EXPECT_EQ(decideTexts({"A T([(h8){h2}])"}, 3, &inside, 1), 1);
  EXPECT_EQ(decideTexts({"A T([(h8){h2}])"}, 3, &overlapping, 1), 0);
  // Being partly inside is not enough for the cover test, so the 'N' rule does not match. In mode
  // 1 the same window touches it and the answer turns to 0.
  EXPECT_EQ(decideTexts({"N T([(h8){h2}])"}, 3, &overlapping, 0), 1);
  EXPECT_EQ(decideTexts({"N T([(h8){h2}])"}, 3, &inside, 0), 0);
  EXPECT_EQ(decideTexts({"N T([(h8){h2}])"}, 3, &overlapping, 1), 0);
  // Errors of the time evaluation and of the window pass through.
  EXPECT_EQ(decideTexts({"A T([(s30){m1}])"}, 3, &inside), -501);
  EXPECT_EQ(decideTexts({"A T([(h8z3){h1}])"}, 3, &inside), -1);
  const RulQueryTime backwards = queryTime(2026, 3, 2, 8, 0, 0, -60);
  EXPECT_EQ(decideTexts({"A T([(h8){h2}])"}, 3, &backwards), -501);
}

// Mode 1 makes an 'A' rule cover the whole window, which exposes gaps. Taking 9:00 to 10:00 out of
// 8:00 to 12:00 still covers 8:00 to 8:30, but not 8:00 to 12:00. The '*' keeps the common part,
// here 10:00 to 12:00, and the last case fills the gap again.
TEST_F(RulDecisionTest, IntervalAlgebraInTheCoverTest) {
  const RulQueryTime eightToHalfPast = queryTime(2026, 3, 2, 8, 0, 0, 1800);
  const RulQueryTime eightToNoon = queryTime(2026, 3, 2, 8, 0, 0, 4 * 3600);
  const RulQueryTime tenToNoon = queryTime(2026, 3, 2, 10, 0, 0, 2 * 3600);
  struct Case {
    const char* text;
    const RulQueryTime* time;
    int32_t expected;
  } cases[] = {
      {"A T([(h8){h4}] - [(h9){h1}])", &eightToHalfPast, 1},
      {"A T([(h8){h4}] - [(h9){h1}])", &eightToNoon, 0},
      {"A T([(h8){h4}] * [(h10){h4}])", &tenToNoon, 1},
      {"A T([(h8){h4}] * [(h10){h4}])", &eightToNoon, 0},
      {"A T([(h8){h2}] + [(h10){h2}])", &eightToNoon, 1},  // touching intervals merge
      {"A T([(h8){h1}] + [(h10){h2}])", &eightToNoon, 0},
      {"A T([[(h8){h4}] - [(h9){h1}]] + [(h9){h1}])", &eightToNoon, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(decideTexts({c.text}, 3, c.time, 1), c.expected) << c.text;
}

TEST_F(RulDecisionTest, LookupParsesEachTextOnce) {
  RulRuleEntry* first = lookup("N V(3)");
  RulNode* rules = first->rules;
  lookup("A V(4)");
  // Unused entries are handed out in array order, so the second text sits in the second element.
  EXPECT_EQ(table_->newest, table_->entries + 1);
  EXPECT_EQ(lookup("N V(3)"), first);
  // The same rules pointer shows that the second lookup did not parse again.
  EXPECT_EQ(first->rules, rules);
  EXPECT_EQ(table_->newest, first);
  EXPECT_EQ(table_->used, 2);

  const std::string longText = "A V(1)" + std::string(100, ' ') + "N V(2)";
  RulRuleEntry* longEntry = lookup(longText);
  // The text has 112 characters, more than the inline area of 64 bytes can hold.
  EXPECT_NE(longEntry->text, longEntry->inlineText);
  EXPECT_EQ(lookup(longText), longEntry);
  // An unfinished text is still a successful lookup; it just has no rules.
  EXPECT_EQ(lookup("A P(1")->rules, nullptr);
  RulRuleEntry* entry = nullptr;
  EXPECT_EQ(ruleTableLookup("", 0, &entry, table_), -501);
}

TEST_F(RulDecisionTest, EvictionReturnsRecordsToThePool) {
  std::vector<RulRuleEntry*> entries;
  // One hundred different texts fill the table without evicting anything.
  for (int i = 0; i < 100; ++i) entries.push_back(lookup("A V(" + std::to_string(i + 1) + ")"));
  lookup("A V(1)");  // now the most recent; "A V(2)" is the least recently used
  // Taken before the eviction, these show whether the pool had to reach for new memory.
  unsigned char* const freshBefore = records_->fresh;
  RulRecordPool::Block* const blocksBefore = records_->blocks;

  RulRuleEntry* newest = lookup("A V(101)");
  EXPECT_EQ(newest, entries[1]);  // the entry of "A V(2)" was taken over
  EXPECT_EQ(table_->used, 100);
  // The new text's two records are the evicted text's: no fresh record used.
  EXPECT_EQ(records_->fresh, freshBefore);
  EXPECT_EQ(records_->blocks, blocksBefore);
  // Both records given back were used up again by the new text.
  EXPECT_EQ(records_->freeList, nullptr);

  // The repeated lookup above saved this entry from eviction.
  EXPECT_EQ(lookup("A V(1)"), entries[0]);
  EXPECT_EQ(decideTexts({"A V(101)"}, 101, nullptr), 1);
  EXPECT_EQ(decideTexts({"A V(2)"}, 2, nullptr), 1);  // parsed again
}

// Follows records through the live list and the free list, then checks how blocks are sized and
// added.
TEST(RulRecordPoolTest, LiveListAndFreeList) {
  RulRecordPool* pool = nullptr;
  ASSERT_EQ(recordPoolCreate(&pool, 0), RUL_OK);
  EXPECT_EQ(pool->blockSize, kDefaultRecordBlockSize);
  RulNode* a = nullptr;
  RulNode* b = nullptr;
  RulNode* c = nullptr;
  ASSERT_EQ(recordAlloc(pool, &a), RUL_OK);
  recordPoolForgetLive(pool);
  ASSERT_EQ(recordAlloc(pool, &b), RUL_OK);
  ASSERT_EQ(recordAlloc(pool, &c), RUL_OK);
  // Freeing a forgotten record leaves the current live list alone.
  EXPECT_EQ(recordFree(pool, a), RUL_OK);
  EXPECT_EQ(pool->liveCount, 2);
  EXPECT_EQ(pool->liveNewest, c);
  // Just b and c are counted; a was forgotten and has been freed separately.
  EXPECT_EQ(recordPoolReleaseLive(pool), 2);
  RulNode* again = nullptr;
  ASSERT_EQ(recordAlloc(pool, &again), RUL_OK);
  // The record taken last comes back first.
  EXPECT_EQ(again, c);

  // Blocks hold a whole number of records, and the pool grows past one.
  EXPECT_EQ(recordBlockSize(recordBlockRequest(3)), kBlockLinkSize + 3 * kRecordSize);
  // Five bytes are too few for another record, so they are trimmed from the block.
  EXPECT_EQ(recordBlockSize(recordBlockRequest(3) + 5), kBlockLinkSize + 3 * kRecordSize);
  EXPECT_EQ(recordPoolDestroy(pool), RUL_OK);
  ASSERT_EQ(recordPoolCreate(&pool, recordBlockRequest(3)), RUL_OK);
  RulNode* record = nullptr;
  for (int i = 0; i < 7; ++i) ASSERT_EQ(recordAlloc(pool, &record), RUL_OK);
  // Seven records at three to a block need a third block.
  EXPECT_NE(pool->blocks->next->next, nullptr);
  EXPECT_EQ(recordPoolDestroy(pool), RUL_OK);
  EXPECT_EQ(recordPoolCreate(nullptr, 0), -501);
  EXPECT_EQ(recordPoolDestroy(nullptr), -501);
}

}  // namespace
