// Test-only entry points of the Pairix module for its system backend: they point the
// module at a test's private D-Bus (where a mocked bluetoothd runs) and put pseudo-terminals
// in place of the kernel's RFCOMM devices. Tests reach them with dlsym; the program never
// calls them.
#pragma once

#include <stdint.h>

#include "pairix.h"

namespace platform {
class Clock;
}

extern "C" {

struct PairixRfcommLog {
  int32_t binds;          // devices made
  int32_t releases;       // devices released
  int32_t bound;          // devices made and not released
  uint64_t localAddress;  // the link of the last device made
  uint64_t remoteAddress;
  int32_t channel;
  char device[64];   // its host path, 0-terminated
  int32_t masterFd;  // its receiver's side (the pseudo-terminal's master), -1 when released
};

// Starts the module afresh (nothing found, no port, interface unloaded; ports the backend
// held are released) over the system backend reaching bluetoothd on the bus at `address`,
// its waits on `clock`. A null address returns to the system bus and the real clock (the
// clock argument is then ignored); a test does so before its clock is destroyed.
PAIRIX_API void PairixInternalUseBus(const char* address, platform::Clock* clock);
// From the next PairixInternalUseBus with an address on: pseudo-terminals (a fresh double,
// its log zeroed) in place of the kernel's RFCOMM devices when `on` is not 0.
PAIRIX_API void PairixInternalUseRfcommDouble(int32_t on);
// Fills *log from the double in use (all zero, masterFd 0, without one).
PAIRIX_API void PairixInternalRfcommLog(PairixRfcommLog* log);

typedef void (*PairixUseBusFn)(const char* address, platform::Clock* clock);
typedef void (*PairixUseRfcommDoubleFn)(int32_t on);
typedef void (*PairixRfcommLogFn)(PairixRfcommLog* log);
}
