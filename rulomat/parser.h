// Parses rule texts into chains of rule records with vehicle and time trees.
#pragma once

#include <cstdint>

#include "record_pool.h"

namespace rulomat {

constexpr int32_t kMaxRuleTextLength = RUL_MAX_TEXT_LENGTH;

// 1 and *first = the first rule; 0 for a text without rules; -501 for an
// invalid text or a null argument; -504 when length is above the limit. On
// failure the records taken stay on the pool's live list.
int32_t parseRuleText(const char* text, int32_t length, RulNode** first, RulRecordPool* pool);

// Gives a rule chain or expression tree back to the pool.
void parserFreeTree(RulRecordPool* pool, RulNode* node);

}  // namespace rulomat
