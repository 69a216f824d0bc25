// The boundary of the C exports: no C++ exception reaches a C caller.
#pragma once

#include <cstdint>
#include <new>

#include "internal_error.h"
#include "pathwerk.h"
#include "route_context.h"

namespace pathwerk {

// Inside a handler: -3 for the exception being handled when the heap
// refused an allocation, an internal error for any other.
inline int32_t resultOfException() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return PATHWERK_ERR_MEMORY;
  } catch (...) {
    return internalError();
  }
}

// Runs body, an export without a handle: its result, or the result of the
// exception it threw.
template <typename Body>
int32_t guardExport(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return resultOfException();
  }
}

// Runs body, an export on handle: -2 at once for a bad handle, else as
// guardExport. An exception leaves the handle without a last route, as any
// failed find does; the rest of what it owns stays whole (the code the
// exception passed through let go of what it took), so the handle can be
// used again.
template <typename Body>
int32_t guardHandle(RouteContext* handle, Body&& body) noexcept {
  if (!isLiveHandle(handle)) return PATHWERK_ERR_ARGUMENT;
  try {
    return body();
  } catch (...) {
    dropFailedRoute(handle);
    return resultOfException();
  }
}

}  // namespace pathwerk
