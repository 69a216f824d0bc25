// The backend used while no Bluetooth stack can be reached: every request fails, so the
// module reports exactly what it could not do and never claims a receiver or a port.
#pragma once

#include "backend.h"

namespace pairix {

class NoneBackend final : public Backend {
 public:
  bool LoadPairing() override { return false; }
  void UnloadPairing() override {}
  int RadioMode() override { return 0; }
  void SetRadioMode(int) override {}
  bool BeginLookup() override { return false; }
  bool NextDevice(FoundDevice&) override { return false; }
  void EndLookup() override {}
  int PairRequest(uint64_t, const char*, int) override { return kRefused; }
  PortHandle RegisterPort(int, const PortParameters&) override { return 0; }
  bool ReleasePort(PortHandle) override { return false; }

 private:
  static constexpr int kRefused = -1;
};

}  // namespace pairix
