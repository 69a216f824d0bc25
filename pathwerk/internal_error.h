// Internal errors: checks that fail only when the engine itself is wrong.
// Each is counted process-wide with the site of the last one, for tests and
// debugging, and answered with PATHWERK_ERR_INTERNAL.
#pragma once

#include <cstdint>
#include <source_location>

namespace pathwerk {

struct InternalErrorSite {
  const char* file = nullptr;  // null until the first internal error
  uint32_t line = 0;
};

// Counts one internal error at the caller's site; PATHWERK_ERR_INTERNAL.
int32_t internalError(std::source_location site = std::source_location::current());

// How many internal errors have been counted so far.
uint32_t internalErrorCount();
// Where the last one was raised.
InternalErrorSite lastInternalError();

}  // namespace pathwerk
