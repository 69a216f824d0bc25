// The device's system clock in UTC. Setting it never changes the host's clock: the
// request is recorded, and tests read the record.
#pragma once

#include <vector>

#include "platform/clock.h"

// UTC time of the current clock (the host's under the real clock; a test's manual clock
// counts its base time as UTC).
void GetSystemTime(SYSTEMTIME* time);
// Records the request; always TRUE.
BOOL SetSystemTime(const SYSTEMTIME* time);

namespace platform {
// The recorded set-clock requests, oldest first; the record is emptied.
std::vector<SYSTEMTIME> TakeSystemTimeRequests();
}  // namespace platform
