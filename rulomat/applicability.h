// Whether the restriction attributes of a map feature apply to the vehicles
// of a query.
#pragma once

#include <cstdint>

#include "context.h"

namespace rulomat {

enum class ApplicabilityMode {
  kDimB,  // "7B" / "4B" restrictions with their numbered "5B" conditions
  kDim1,  // the first "71" restriction with every "51" condition
};

// The number of restrictions evaluated, or a negative code. The caller's
// attributes are only read.
int32_t evaluateApplicability(RulParser* context, const RulAttr* attrs, int32_t count, const RulQuery* query,
                              RulResult** result, ApplicabilityMode mode);

}  // namespace rulomat
