// The table of distinct rule texts: each text is parsed once and its rules
// kept; the least recently used entry makes room for a new text.
#pragma once

#include <cstdint>

#include "fixcalc.h"
#include "record_pool.h"

namespace rulomat {
constexpr int32_t kInlineTextSize = 64;
}

struct RulRuleEntry {
  FcBtiShortNode node;  // must come first: the entry is a record of the tree
  RulRuleEntry* newer;
  RulRuleEntry* older;
  int32_t length;
  const char* text;  // the inline area or an allocation of its own
  RulNode* rules;    // null when the text gave no rule
  char inlineText[rulomat::kInlineTextSize];
};

struct RulRuleTable {
  RulRecordPool* pool;
  int32_t used;  // entries taken so far
  int32_t capacity;
  RulRuleEntry* newest;
  RulRuleEntry* oldest;
  int32_t recentCount;  // entries searched linearly before the tree
  FcBti tree;
  RulRuleEntry* entries;
};

namespace rulomat {

int32_t ruleTableCreate(RulRecordPool* pool, int32_t capacity, int32_t recentCount, RulRuleTable** out);
int32_t ruleTableDestroy(RulRuleTable* table, bool freeRules);
int32_t ruleTableLookup(const char* text, int32_t length, RulRuleEntry** out, RulRuleTable* table);

}  // namespace rulomat
