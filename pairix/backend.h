// What the module needs of a Bluetooth stack. The module keeps the rules (which names,
// which ports, when to retry and wait); a backend only reaches the system.
#pragma once

#include <cstdint>
#include <string_view>

namespace pairix {

// A registered virtual serial port; 0 is none.
using PortHandle = uintptr_t;

struct PortParameters {
  uint64_t deviceAddress;
  int channel;  // RFCOMM channel of the receiver's serial service
  bool server;  // false: the port connects out to the device
};

// One answer of an inquiry; the name stays valid until the next NextDevice or EndLookup.
struct FoundDevice {
  std::u16string_view name;
  uint64_t address;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Makes the pairing interface ready; false when the system has none.
  virtual bool LoadPairing() = 0;
  virtual void UnloadPairing() = 0;

  // 0 is off; any other mode counts as on.
  virtual int RadioMode() = 0;
  virtual void SetRadioMode(int mode) = 0;

  // One inquiry: BeginLookup (false: no inquiry possible), NextDevice until it returns
  // false, then EndLookup.
  virtual bool BeginLookup() = 0;
  virtual bool NextDevice(FoundDevice& device) = 0;
  virtual void EndLookup() = 0;

  // 0 when the device accepted the PIN.
  virtual int PairRequest(uint64_t address, const char* pin, int pinLength) = 0;

  // Registers port number `index`; 0 when it cannot be had.
  virtual PortHandle RegisterPort(int index, const PortParameters& parameters) = 0;
  virtual bool ReleasePort(PortHandle port) = 0;
};

}  // namespace pairix
