/*
 * Manages the memory behind a library context. contextCreate sets up only the pool and the vehicle
 * switches; the result area, scratch arrays and rule table wait for contextPrepare, which must
 * succeed before an evaluation uses them. contextDestroy copes with a context whether or not
 * contextPrepare has run.
 */
#include "context.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "parser.h"

namespace rulomat {

namespace {
constexpr unsigned char kAllSelected = 1;  // every byte 1: each word positive
}

RulParser* contextCreate(const int32_t* configuration) {
  // The braces zero the record; contextPrepare and contextDestroy take a null pointer to mean not
  // yet allocated.
  auto* context = new (std::nothrow) RulParser{};
  if (context == nullptr) return nullptr;
  context->pool = new (std::nothrow) RulPool;
  if (context->pool == nullptr) {
    delete context;
    return nullptr;
  }
  if (configuration != nullptr) std::memcpy(context->configuration, configuration, sizeof context->configuration);
  std::memset(context->vehicleTypes, kAllSelected, sizeof context->vehicleTypes);
  return context;
}

void contextDestroy(RulParser* context) {
  if (context == nullptr) return;
  std::free(context->result);
  poolFree(context->pool);
  delete context->pool;
  // The table goes before the record pool, because its rules are records of that pool.
  if (context->ruleTable != nullptr) ruleTableDestroy(context->ruleTable, true);
  if (context->rulePool != nullptr) recordPoolDestroy(context->rulePool);
  for (RulAttr* scratch : context->scratch) delete[] scratch;
  delete context;
}

// Parts already set up stay in the context when a later one fails, and a repeated call skips them.
int32_t contextPrepare(RulParser* context) {
  if (context->result == nullptr) {
    context->result = static_cast<RulResult*>(std::calloc(1, sizeof(RulResult)));
    if (context->result == nullptr) return RUL_ERR_MEMORY;
  }
  if (context->ruleTable == nullptr) {
    if (context->rulePool == nullptr) {
      const int32_t result = recordPoolCreate(&context->rulePool, recordBlockRequest(kRecordsPerBlock));
      if (result < 0) return result;
    }
    const int32_t result =
        ruleTableCreate(context->rulePool, kRuleTableCapacity, kRuleTableRecent, &context->ruleTable);
    if (result < 0) return result;
  }
  for (RulAttr*& scratch : context->scratch) {
    if (scratch == nullptr) scratch = new (std::nothrow) RulAttr[RUL_MAX_ATTRIBUTES]();
    if (scratch == nullptr) return RUL_ERR_MEMORY;
  }
  return RUL_OK;
}

bool vehicleTypeSelected(const RulParser* context, int32_t type) {
  // The range test must come first, as type indexes the array.
  return type >= 0 && type < RUL_VEHICLE_TYPES && context->vehicleTypes[type] > 0;
}

}  // namespace rulomat
