// Building the connectivity file, with the seam through which its bytes are
// written (tests put a failing write there).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "route_context.h"

namespace pathwerk {

using ConnWriteFn = ssize_t (*)(int fd, const void* bytes, size_t length);
extern ConnWriteFn connBuildWrite;

// What PathwerkBuildConnectivity does once its pointers are checked.
int32_t buildConnectivity(RouteContext* ctx, const char* path, const ConnBuildParams& params);

}  // namespace pathwerk
