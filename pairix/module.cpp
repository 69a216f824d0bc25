#include "module.h"

#include <platform/clock.h>

#include "pairix.h"

namespace pairix {
namespace {

constexpr std::u16string_view kReceiverName = u"Brisel Vela-XS";
constexpr std::u16string_view kOlderReceiverName = u"Brisel Vela-XR";

constexpr char kPin[] = "60418273";
constexpr int kPinLength = 8;
static_assert(sizeof kPin - 1 == kPinLength);

constexpr int kDiscoverable = 2;
constexpr DWORD kRadioStartMs = 500;
constexpr DWORD kPairRetryMs = 100;

constexpr int kReceiverChannel = 1;
// The automatic sequence leaves ports 1 and 2 to the handheld's built-in devices.
constexpr int kFirstAutomaticPort = 3;
constexpr int kFirstPort = 1;

}  // namespace

void Module::Reset(Backend& backend) {
  backend_ = &backend;
  deviceAddress_ = 0;
  pairingLoaded_ = false;
  ports_ = {};
}

bool Module::LoadPairing() {
  if (!pairingLoaded_) pairingLoaded_ = backend_->LoadPairing();
  return pairingLoaded_;
}

int32_t Module::EnsureRadioOn() {
  if (backend_->RadioMode() != 0) return PAIRIX_OK;
  backend_->SetRadioMode(kDiscoverable);
  Sleep(kRadioStartMs);
  return backend_->RadioMode() != 0 ? PAIRIX_OK : PAIRIX_ERR_RADIO_OFF;
}

uint64_t Module::FindDevice(std::u16string_view name) {
  if (!backend_->BeginLookup()) return 0;
  uint64_t address = 0;
  FoundDevice device;
  while (backend_->NextDevice(device)) {
    if (device.name == name) {
      address = device.address;
      break;
    }
  }
  backend_->EndLookup();
  return address;
}

// The pairing entry point exists only while the interface is loaded; pairing without it
// is a refusal, never a call through nothing.
bool Module::PairWithKeptAddress() {
  if (!pairingLoaded_) return false;
  if (backend_->PairRequest(deviceAddress_, kPin, kPinLength) == 0) return true;
  Sleep(kPairRetryMs);
  return backend_->PairRequest(deviceAddress_, kPin, kPinLength) == 0;
}

int32_t Module::RegisterFirstFreePort(int first, int32_t* port) {
  const PortParameters parameters{deviceAddress_, kReceiverChannel, false};
  for (int index = first; index <= kLastPort; ++index) {
    if (ports_[index] != 0) continue;
    ports_[index] = backend_->RegisterPort(index, parameters);
    if (ports_[index] != 0) {
      *port = index;
      return PAIRIX_OK;
    }
  }
  return PAIRIX_ERR_NO_PORT;
}

// True when there was a port and every one was released; a port that could not be
// released stays kept for the next try.
bool Module::ReleasePorts() {
  bool any = false;
  bool all = true;
  for (PortHandle& handle : ports_) {
    if (handle == 0) continue;
    any = true;
    if (backend_->ReleasePort(handle)) {
      handle = 0;
    } else {
      all = false;
    }
  }
  return any && all;
}

int32_t Module::Initialize() {
  if (!LoadPairing()) return PAIRIX_ERR_NO_PAIRING;
  return EnsureRadioOn();
}

int32_t Module::PairReceiver(int32_t* port) {
  *port = 0;
  if (!LoadPairing()) return PAIRIX_ERR_NO_PAIRING;
  if (EnsureRadioOn() != PAIRIX_OK) return PAIRIX_ERR_RADIO_OFF;
  uint64_t address = FindDevice(kReceiverName);
  if (address == 0) address = FindDevice(kOlderReceiverName);
  if (address == 0) return PAIRIX_ERR_NOT_FOUND;
  deviceAddress_ = address;
  if (!PairWithKeptAddress()) return PAIRIX_ERR_PAIRING;
  return RegisterFirstFreePort(kFirstAutomaticPort, port);
}

int32_t Module::Close() {
  if (!ReleasePorts()) return PAIRIX_ERR_NOTHING_TO_CLOSE;
  backend_->UnloadPairing();
  pairingLoaded_ = false;
  return PAIRIX_OK;
}

// A receiver that was just switched on may miss the first inquiry.
int32_t Module::Inquire(const char16_t* name) {
  if (name == nullptr) {
    deviceAddress_ = 0;
    return PAIRIX_ERR_NOT_FOUND;
  }
  deviceAddress_ = FindDevice(name);
  if (deviceAddress_ == 0) deviceAddress_ = FindDevice(name);
  return deviceAddress_ != 0 ? PAIRIX_OK : PAIRIX_ERR_NOT_FOUND;
}

int32_t Module::PairDevice() { return PairWithKeptAddress() ? PAIRIX_OK : PAIRIX_ERR_PAIRING; }

int32_t Module::GetPort(int32_t* port) { return RegisterFirstFreePort(kFirstPort, port); }

}  // namespace pairix
