// The C interface: thin wrappers over the library's internals.
#include <cstring>

#include "applicability.h"
#include "calendar.h"
#include "context.h"
#include "coupling.h"
#include "decision.h"
#include "guard.h"
#include "parser.h"
#include "time_domain.h"

using namespace rulomat;

extern "C" {

// Returns null both when an allocation fails and when an exception is caught.
RULOMAT_API RulParser* RulParserCreate(const int32_t* configuration) {
  return guarded([&] { return contextCreate(configuration); });
}

RULOMAT_API int32_t RulParserDestroy(RulParser* context) {
  contextDestroy(context);
  return RUL_OK;
}

// The switches are copied, so the caller may release them afterwards. They replace the whole
// selection, including the default of contextCreate.
RULOMAT_API int32_t RulSetAllVehicleTypes(RulParser* context, const void* switches) {
  if (context == nullptr || switches == nullptr) return RUL_ERR_ARGUMENT;
  std::memcpy(context->vehicleTypes, switches, sizeof context->vehicleTypes);
  return RUL_OK;
}

// The context is only checked, as the joining works entirely in the caller's buffers. With count
// below 1 even a null context passes, and the result is 0.
RULOMAT_API int32_t RULCoupleAttributes(RulParser* context, const RulAttr* in, int32_t count, char* buffer,
                                        int32_t bufferLength, RulAttr* out, int32_t outCapacity) {
  if (context == nullptr && count > 0) return RUL_ERR_ARGUMENT;
  return guarded([&] { return coupleAttributes(in, count, buffer, bufferLength, out, outCapacity); });
}

// Differs from RulAttrApplicableDim1 only in the mode, which picks the attribute types that count
// as restrictions and conditions.
RULOMAT_API int32_t RulAttrApplicableDimB(RulParser* context, const RulAttr* attrs, int32_t count,
                                          const RulQuery* query, RulResult** result) {
  return guarded([&] { return evaluateApplicability(context, attrs, count, query, result, ApplicabilityMode::kDimB); });
}

RULOMAT_API int32_t RulAttrApplicableDim1(RulParser* context, const RulAttr* attrs, int32_t count,
                                          const RulQuery* query, RulResult** result) {
  return guarded([&] { return evaluateApplicability(context, attrs, count, query, result, ApplicabilityMode::kDim1); });
}

// Resetting the pool first ends the life of interval lists obtained earlier from the same context,
// for instance through RulTermFromSpec, so use those up before calling this.
RULOMAT_API int32_t RulDecide(RulParser* context, int32_t mode, RulNode* const* rules, int32_t count,
                              const RulVehicleQuery* query, int32_t* timeConsulted) {
  if (context == nullptr || query == nullptr) return RUL_ERR_ARGUMENT;
  poolReset(context->pool);
  // decide reports through a bool while the C interface has an int32_t, hence the local. It is
  // copied out even when the result is an error code.
  bool consulted = false;
  const int32_t result = guarded([&] { return decide(context->pool, mode, rules, count, *query, &consulted); });
  if (timeConsulted != nullptr) *timeConsulted = consulted;
  return result;
}

// The records come from the caller's pool, so RulFreeTree must be given the same one.
RULOMAT_API int32_t RulParseRuleText(const char* text, int32_t length, RulNode** first, RulRecordPool* pool) {
  return guarded([&] { return parseRuleText(text, length, first, pool); });
}

RULOMAT_API int32_t RulFreeTree(RulRecordPool* pool, RulNode* node) {
  if (pool == nullptr) return RUL_ERR_ARGUMENT;
  parserFreeTree(pool, node);
  return RUL_OK;
}

RULOMAT_API int32_t RulRecordPoolCreate(RulRecordPool** pool, int32_t blockSize) {
  return recordPoolCreate(pool, blockSize);
}
RULOMAT_API int32_t RulRecordPoolDestroy(RulRecordPool* pool) { return recordPoolDestroy(pool); }
RULOMAT_API int32_t RulRecordAlloc(RulRecordPool* pool, RulNode** record) { return recordAlloc(pool, record); }
RULOMAT_API int32_t RulRecordFree(RulRecordPool* pool, RulNode* record) { return recordFree(pool, record); }

// The null test is made here because recordPoolForgetLive gives back no result to report it with.
RULOMAT_API int32_t RulRecordPoolForgetLive(RulRecordPool* pool) {
  if (pool == nullptr) return RUL_ERR_ARGUMENT;
  recordPoolForgetLive(pool);
  return RUL_OK;
}

RULOMAT_API int32_t RulRecordPoolReleaseLive(RulRecordPool* pool) { return recordPoolReleaseLive(pool); }

RULOMAT_API int32_t RulRuleTableCreate(RulRecordPool* pool, int32_t capacity, int32_t recentCount,
                                       RulRuleTable** table) {
  return guarded([&] { return ruleTableCreate(pool, capacity, recentCount, table); });
}
// Pass 0 for freeRules when the rules are still needed or are released in another way.
RULOMAT_API int32_t RulRuleTableDestroy(RulRuleTable* table, int32_t freeRules) {
  return ruleTableDestroy(table, freeRules != 0);
}
RULOMAT_API int32_t RulRuleTableLookup(const char* text, int32_t length, RulRuleEntry** entry, RulRuleTable* table) {
  return guarded([&] { return ruleTableLookup(text, length, entry, table); });
}
// A null result can mean a null entry as well as a text without rules.
RULOMAT_API RulNode* RulRuleEntryRules(const RulRuleEntry* entry) { return entry != nullptr ? entry->rules : nullptr; }

// A null time gives 0, the same value as 1970-01-01 00:00.
RULOMAT_API int64_t RulTimeToSeconds(RulBrokenTime* time) { return time != nullptr ? timeToSeconds(time) : 0; }
// Takes a full year and a month from 1, unlike RulBrokenTime, which counts years from 1900 and
// months from 0: February 2024 is (2024, 2) here and (124, 1) there.
RULOMAT_API int32_t RulDaysInMonth(int32_t year, int32_t month) { return daysInMonth(year, month); }
RULOMAT_API int32_t RulNthWeekdayFromStart(int32_t year, int32_t month, int32_t code) {
  return nthWeekdayFromStart(year, month, code);
}
RULOMAT_API int32_t RulNthWeekdayFromEnd(int32_t year, int32_t month, int32_t code) {
  return nthWeekdayFromEnd(year, month, code);
}
// A day outside January can go straight into RulBrokenTime, where RulTimeToSeconds carries it
// over: day 0 becomes 31 December.
RULOMAT_API int32_t RulWeekDay(int32_t year, int32_t week, int32_t weekday) {
  return weekDayOfJanuary(year, week, weekday);
}
// Needs no context, since the window is written to the caller's memory.
RULOMAT_API int32_t RulWindowFromQuery(const RulQueryTime* query, RulWindow* window) {
  return windowFromQuery(query, window);
}

// Unlike RulDecide, this does not reset the pool itself before adding its list. The pointers are
// tested before the lambda turns window and term into references.
RULOMAT_API int32_t RulTermFromSpec(RulParser* context, const RulWindow* window, const RulNode* term,
                                    RulInterval** list) {
  if (context == nullptr || window == nullptr || term == nullptr || list == nullptr) return RUL_ERR_ARGUMENT;
  return guarded([&] { return termFromSpec(context->pool, *window, *term, list); });
}

// Takes the start pattern and duration directly, so no time record has to be parsed or allocated
// first. The list lies in the context's pool and is not the caller's to free.
RULOMAT_API int32_t RulTermIntervals(RulParser* context, const RulWindow* window, const RulStartPattern* start,
                                     const RulDuration* duration, RulInterval** list) {
  if (context == nullptr || window == nullptr || start == nullptr || duration == nullptr || list == nullptr)
    return RUL_ERR_ARGUMENT;
  return guarded([&] { return termIntervals(context->pool, *window, *start, *duration, list); });
}

}  // extern "C"
