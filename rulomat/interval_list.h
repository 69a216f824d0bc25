// Set operations on interval lists sorted by start, built in pool memory.
#pragma once

#include <cstdint>

#include "pool.h"
#include "rulomat.h"

namespace rulomat {

struct IntervalList {
  RulInterval* items = nullptr;
  int32_t count = 0;
};

// Each returns false when the pool refuses memory.
bool intervalUnion(RulPool* pool, const IntervalList& a, const IntervalList& b, IntervalList* out);
bool intervalIntersection(RulPool* pool, const IntervalList& a, const IntervalList& b, IntervalList* out);
bool intervalDifference(RulPool* pool, const IntervalList& a, const IntervalList& b, IntervalList* out);
// Joins, in place, intervals that overlap or touch the one before them.
void intervalMerge(IntervalList* list);

}  // namespace rulomat
