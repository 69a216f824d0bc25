// The intervals of a time term inside an evaluation window.
#pragma once

#include <cstdint>

#include "node.h"
#include "pool.h"

namespace rulomat {

// 1, or -501 when the window ends before it starts or does not fit the
// unsigned 32-bit seconds count (1970 to 2106).
int32_t windowFromQuery(const RulQueryTime* query, RulWindow* window);

// The number of intervals, in candidate order, with *list in pool memory;
// -501 for a start or duration that is not allowed, including a field
// beyond the range a rule text can write; -506 out of memory; -508 when more
// intervals come than the list was sized for.
int32_t termIntervals(RulPool* pool, const RulWindow& window, const RulStartPattern& start, const RulDuration& duration,
                      RulInterval** list);

// termIntervals for a parsed time term; -1 for a term with zones.
int32_t termFromSpec(RulPool* pool, const RulWindow& window, const RulNode& term, RulInterval** list);

}  // namespace rulomat
