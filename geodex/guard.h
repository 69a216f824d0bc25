// Keeps C++ exceptions inside the reader. An export whose work can reach a
// growing container runs it through guarded(), so that a C caller sees an
// error code and never an exception; exports that only read or set fields of
// the handle cannot throw and need no guard.
#pragma once

#include <new>
#include <type_traits>

#include "handle.h"

namespace geodex {

// Runs an export's body. std::bad_alloc becomes GEODEX_ERR_MEMORY and any
// other exception GEODEX_ERR_INCONSISTENT: set as the handle's last error
// (when the handle is valid) and returned by an int32_t export; a pointer
// export returns null, a void one nothing. Before that, onThrow() puts back
// whatever state the body left half-changed.
template <typename Body, typename OnThrow>
auto guarded(Geodexer* handle, Body&& body, OnThrow&& onThrow) noexcept -> decltype(body()) {
  using Result = decltype(body());
  static_assert(std::is_void_v<Result> || std::is_pointer_v<Result> || std::is_same_v<Result, int32_t>,
                "an export's failure needs a mapping for this result type");
  auto failWith = [&](int32_t error) -> Result {
    onThrow();
    if (handleIsValid(handle)) handle->lastError = error;
    if constexpr (std::is_same_v<Result, int32_t>)
      return error;
    else if constexpr (std::is_pointer_v<Result>)
      return nullptr;
  };
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return failWith(GEODEX_ERR_MEMORY);
  } catch (...) {
    return failWith(GEODEX_ERR_INCONSISTENT);
  }
}

template <typename Body>
auto guarded(Geodexer* handle, Body&& body) noexcept -> decltype(body()) {
  return guarded(handle, static_cast<Body&&>(body), [] {});
}

}  // namespace geodex
