// The wait of an online request on the running program: the request runs inside its dialog,
// which dispatches messages while the server is waited for, so the host sees the program idle
// before the request has ended.
#pragma once

#include <chrono>
#include <thread>

#include "resources/resource.h"
#include "testhost/host.h"

namespace onlinewait {

// Real time, bounded: a request the server never answers ends at the stall time-out.
inline void AwaitRequest(testhost::Host& h, int tries = 1000) {
  for (int i = 0; i < tries && h.TopDialogId() == IDD_ONLINE_WAIT; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace onlinewait
