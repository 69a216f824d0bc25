// Internal errors: checks that fail only when the engine itself is wrong.
// Each is counted process-wide with the site of the last one, for tests and
// debugging, and answered with PATHWERK_ERR_INTERNAL.
#pragma once

#include <cstdint>

namespace pathwerk {

struct InternalErrorSite {
  const char* file = nullptr;  // null until the first internal error
  uint32_t line = 0;
};

// Counts one internal error at the caller's site; PATHWERK_ERR_INTERNAL.
// The site comes from the builtins rather than std::source_location, which
// the clang of the fuzz build (14) does not offer.
int32_t internalError(const char* file = __builtin_FILE(), uint32_t line = __builtin_LINE());

// How many internal errors have been counted so far.
uint32_t internalErrorCount();
// Where the last one was raised.
InternalErrorSite lastInternalError();

}  // namespace pathwerk
