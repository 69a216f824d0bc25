// The module's state and its six operations, over whichever backend is in use.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "backend.h"

namespace pairix {

class Module {
 public:
  explicit Module(Backend& backend) : backend_(&backend) {}

  // Forgets everything (as a freshly loaded module) and works over `backend` from now on.
  void Reset(Backend& backend);

  int32_t Initialize();
  int32_t PairReceiver(int32_t* port);
  int32_t Close();
  int32_t Inquire(const char16_t* name);
  int32_t PairDevice();
  int32_t GetPort(int32_t* port);

 private:
  static constexpr int kLastPort = 9;

  bool LoadPairing();
  int32_t EnsureRadioOn();
  uint64_t FindDevice(std::u16string_view name);
  bool PairWithKeptAddress();
  int32_t RegisterFirstFreePort(int first, int32_t* port);
  bool ReleasePorts();

  Backend* backend_;
  uint64_t deviceAddress_ = 0;
  bool pairingLoaded_ = false;
  // Indexed by port number; every port registered stays here until it is released.
  std::array<PortHandle, kLastPort + 1> ports_{};
};

}  // namespace pairix
