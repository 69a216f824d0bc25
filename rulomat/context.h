// The library context that the main program holds per map view.
#pragma once

#include <cstdint>

#include "pool.h"
#include "rule_table.h"

namespace rulomat {
constexpr int32_t kScratchArrays = 3;
constexpr int32_t kRuleTableCapacity = 100;
constexpr int32_t kRuleTableRecent = 10;
constexpr int32_t kRecordsPerBlock = 76;
}  // namespace rulomat

struct RulParser {
  int32_t configuration[2];
  int32_t vehicleTypes[RUL_VEHICLE_TYPES];  // a type is selected when its word is positive
  RulResult* result;                        // allocated by the first evaluation
  rulomat::RulPool* pool;
  // Working copies of attributes, allocated by the first evaluation: the
  // current group of value conditions, the plain conditions, the value
  // conditions.
  RulAttr* scratch[rulomat::kScratchArrays];
  RulRuleTable* ruleTable;
  RulRecordPool* rulePool;
};

namespace rulomat {

RulParser* contextCreate(const int32_t* configuration);
void contextDestroy(RulParser* context);
// Sets up the result area, the scratch arrays and the rule table on first
// use; -506 or -507 when they cannot be had.
int32_t contextPrepare(RulParser* context);
bool vehicleTypeSelected(const RulParser* context, int32_t type);

}  // namespace rulomat
