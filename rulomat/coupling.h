// Joining attribute values that a map stores in several coupled pieces.
#pragma once

#include <cstdint>

#include "rulomat.h"

namespace rulomat {

struct CouplingReference {
  int32_t part;      // the piece's own number; 0 starts a chain
  int32_t next;      // the number of the piece that follows; 0 or less ends it
  int32_t valueEnd;  // length of the value part before the reference
};

// Reads the reference at the end of a second text; 1, or -502 when it is
// malformed. A text without reference gives part 0, next 0.
int32_t parseCoupling(const char* text, int32_t length, CouplingReference* out);

int32_t coupleAttributes(const RulAttr* in, int32_t count, char* buffer, int32_t bufferLength, RulAttr* out,
                         int32_t outCapacity);

}  // namespace rulomat
