// The decision of a set of rules for one vehicle at one query time.
#pragma once

#include <cstdint>

#include "node.h"
#include "pool.h"

namespace rulomat {

constexpr int32_t kApplies = 1;
constexpr int32_t kDoesNotApply = 0;

// 1 applies, 0 does not, or a negative code. Mode above 0 tests 'A' rules
// (mode 0: 'N' rules) for covering the whole window, the others for touching
// it. *timeConsulted becomes true when a rule with a time condition is met.
int32_t decide(RulPool* pool, int32_t mode, RulNode* const* rules, int32_t count, const RulVehicleQuery& query,
               bool* timeConsulted);

bool vehicleMatches(const RulNode* tree, int32_t type, int32_t measure);

}  // namespace rulomat
