// A scripted stack for tests: devices by name, the radio, pairing answers and ports that
// something else holds, with a log of what the module asked of it.
#pragma once

#include <string>
#include <vector>

#include "backend.h"
#include "pairix_fake.h"

namespace pairix {

class FakeBackend final : public Backend {
 public:
  explicit FakeBackend(const PairixFakeConfig& config);

  bool LoadPairing() override;
  void UnloadPairing() override;
  int RadioMode() override;
  void SetRadioMode(int mode) override;
  bool BeginLookup() override;
  bool NextDevice(FoundDevice& device) override;
  void EndLookup() override;
  int PairRequest(uint64_t address, const char* pin, int pinLength) override;
  PortHandle RegisterPort(int index, const PortParameters& parameters) override;
  bool ReleasePort(PortHandle port) override;

  const PairixFakeLog& Log() const { return log_; }

 private:
  struct Device {
    std::u16string name;
    uint64_t address;
    int firstLookup;
  };

  bool IsKnownAddress(uint64_t address) const;

  const bool noPairing_;
  const bool radioStaysOff_;
  const uint32_t takenPorts_;
  const bool releaseFails_;
  std::vector<Device> devices_;
  int refusalsLeft_;
  size_t nextDevice_ = 0;
  PairixFakeLog log_{};
};

}  // namespace pairix
