/*
 * Plays a Bluetooth stack from a fixed configuration, without a radio, and records the requests in
 * log_. The log also steers the answers: its lookup count decides which devices show up, and its
 * registered ports decide which numbers are free.
 */
#include "fake_backend.h"

#include <algorithm>
#include <cstring>

#include <platform/text.h>

namespace pairix {
namespace {

constexpr int kRefused = 1;
// Handles are the port number plus this, so a handle mixed up with a number shows.
constexpr PortHandle kHandleBase = 0x100;

// One bit for each port number: port 3 is 0x8.
uint32_t PortBit(int index) { return 1u << index; }

}  // namespace

FakeBackend::FakeBackend(const PairixFakeConfig& config)
    : noPairing_(config.noPairing != 0),
      radioStaysOff_(config.radioStaysOff != 0),
      takenPorts_(config.takenPorts),
      releaseFails_(config.releaseFails != 0),
      refusalsLeft_(config.pairRefusals) {
  log_.radioMode = config.radioMode;
  for (int32_t i = 0; i < config.deviceCount; ++i) {
    const PairixFakeDevice& device = config.devices[i];
    // Values below 1 are raised to 1, so such a device answers from the first lookup.
    devices_.push_back({platform::Utf8ToUtf16(device.name), device.address, std::max(device.firstLookup, 1)});
  }
}

bool FakeBackend::LoadPairing() {
  log_.pairingLoaded = !noPairing_;
  return !noPairing_;
}

void FakeBackend::UnloadPairing() { log_.pairingLoaded = 0; }

int FakeBackend::RadioMode() { return log_.radioMode; }

void FakeBackend::SetRadioMode(int mode) {
  ++log_.radioModeSets;
  // The attempt is counted even when the radio is configured to stay off.
  if (!radioStaysOff_) log_.radioMode = mode;
}

bool FakeBackend::BeginLookup() {
  ++log_.lookups;
  nextDevice_ = 0;
  return true;
}

bool FakeBackend::NextDevice(FoundDevice& device) {
  while (nextDevice_ < devices_.size()) {
    const Device& candidate = devices_[nextDevice_++];
    // A device with firstLookup 3 stays hidden in lookups 1 and 2 and appears from the third on.
    if (candidate.firstLookup <= log_.lookups) {
      device = {candidate.name, candidate.address};
      return true;
    }
  }
  return false;
}

void FakeBackend::EndLookup() {}

bool FakeBackend::IsKnownAddress(uint64_t address) const {
  return address != 0 &&
         std::any_of(devices_.begin(), devices_.end(), [&](const Device& d) { return d.address == address; });
}

int FakeBackend::PairRequest(uint64_t address, const char* pin, int pinLength) {
  ++log_.pairRequests;
  log_.pairAddress = address;
  log_.pinLength = pinLength;
  // The logged PIN is cut to fit with its terminator, while pinLength keeps the length as given.
  const size_t copied = std::min(static_cast<size_t>(std::max(pinLength, 0)), sizeof log_.pin - 1);
  std::memcpy(log_.pin, pin, copied);
  log_.pin[copied] = '\0';
  // An unknown address is refused without using up one of the configured refusals.
  if (!IsKnownAddress(address)) return kRefused;
  if (refusalsLeft_ > 0) {
    --refusalsLeft_;
    return kRefused;
  }
  return 0;
}

PortHandle FakeBackend::RegisterPort(int index, const PortParameters& parameters) {
  log_.portAddress = parameters.deviceAddress;
  log_.portChannel = parameters.channel;
  log_.portServer = parameters.server;
  if (((takenPorts_ | log_.registeredPorts) & PortBit(index)) != 0) return 0;
  log_.registeredPorts |= PortBit(index);
  // Port 3 gets handle 0x103; ReleasePort subtracts the base again.
  return kHandleBase + static_cast<PortHandle>(index);
}

bool FakeBackend::ReleasePort(PortHandle port) {
  if (releaseFails_) return false;
  const uint32_t bit = PortBit(static_cast<int>(port - kHandleBase));
  if ((log_.registeredPorts & bit) == 0) return false;
  log_.registeredPorts &= ~bit;
  // Stays set when the port is registered again, so the log keeps each release.
  log_.releasedPorts |= bit;
  return true;
}

}  // namespace pairix
