// The phone's call request. A handheld hands the number to its cellular library; a desktop
// has none, so each request is recorded for tests and, when a dialer is configured, passed on.
#pragma once

#include <string>

#include "platform/types.h"

namespace platform {

// Asks the phone to call `number`. Recorded as "PhoneCall <number>"; on a desktop the program
// named by $KAVIO_PHONE_DIALER is started with the number as its one argument (no shell is
// involved). Without the variable nothing is started. TRUE when a dialer was started.
BOOL RequestPhoneCall(const std::string& number);

}  // namespace platform
