// Test-only entry points of the Pairix module: they replace the system's Bluetooth
// backend with a scripted one and read back what the module did with it. Tests reach them
// with dlsym like the six exports; the program never calls them.
#pragma once

#include <stdint.h>

#include "pairix.h"

namespace platform {
class Clock;
}

extern "C" {

struct PairixFakeDevice {
  const char* name;     // UTF-8, compared as it stands
  uint64_t address;     // 0 counts as no address
  int32_t firstLookup;  // answers inquiries from this one on (0 or 1: from the first)
};

// Every field left out is 0: a radio that is off, no device, nothing taken.
struct PairixFakeConfig {
  int32_t noPairing = 0;      // the pairing interface cannot be loaded
  int32_t radioMode = 0;      // the radio's mode at the start; 0 is off
  int32_t radioStaysOff = 0;  // switching the radio on leaves it off
  const PairixFakeDevice* devices = nullptr;
  int32_t deviceCount = 0;
  int32_t pairRefusals = 0;          // pair requests refused before one is accepted
  uint32_t takenPorts = 0;           // bit n: port n belongs to something else
  int32_t releaseFails = 0;          // every port release fails
  platform::Clock* clock = nullptr;  // the clock of the module's waits; null: the real clock
};

struct PairixFakeLog {
  int32_t pairingLoaded;  // the pairing interface is loaded now
  int32_t radioMode;      // the radio's mode now
  int32_t radioModeSets;  // times the mode was set
  int32_t lookups;        // inquiries begun
  int32_t pairRequests;
  uint64_t pairAddress;      // address of the last pair request
  char pin[16];              // PIN of the last pair request, 0-terminated
  int32_t pinLength;         // PIN length passed with it
  uint32_t registeredPorts;  // bit n: port n registered and not released
  uint32_t releasedPorts;    // bit n: port n released
  uint64_t portAddress;      // parameters of the last registration
  int32_t portChannel;
  int32_t portServer;
};

// Starts the module afresh (nothing found, no port, interface unloaded) over a fake set
// up as `config` says, its waits on config->clock. Null returns to the system's backend
// and the real clock; a test does so before its clock is destroyed.
PAIRIX_API void PairixInternalUseFake(const PairixFakeConfig* config);
// Fills *log from the fake in use (all zero without one).
PAIRIX_API void PairixInternalFakeLog(PairixFakeLog* log);

typedef void (*PairixUseFakeFn)(const PairixFakeConfig* config);
typedef void (*PairixFakeLogFn)(PairixFakeLog* log);
}
