// Keeps C++ exceptions inside the rule library: the exports run their work
// through guarded(), so that a C caller sees an error code and never an
// exception.
#pragma once

#include <new>
#include <type_traits>

#include "rulomat.h"

namespace rulomat {

// Runs an export's body: std::bad_alloc becomes RUL_ERR_MEMORY and any
// other exception RUL_ERR_INTERNAL; an export returning a pointer returns
// null instead.
template <typename Body>
auto guarded(Body&& body) noexcept -> decltype(body()) {
  using Result = decltype(body());
  static_assert(std::is_pointer_v<Result> || std::is_same_v<Result, int32_t>,
                "an export's failure needs a mapping for this result type");
  auto failWith = [](int32_t error) -> Result {
    if constexpr (std::is_pointer_v<Result>)
      return nullptr;
    else
      return error;
  };
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return failWith(RUL_ERR_MEMORY);
  } catch (...) {
    return failWith(RUL_ERR_INTERNAL);
  }
}

}  // namespace rulomat
