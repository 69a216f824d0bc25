// The module's C exports and the choice of backend. Without a Bluetooth backend for the
// host yet, the system's backend is the one that reports every request as failed; tests
// put a fake in its place.
#include <memory>

#include <platform/clock.h>

#include "fake_backend.h"
#include "module.h"
#include "none_backend.h"
#include "pairix.h"
#include "pairix_fake.h"

namespace {

pairix::NoneBackend g_systemBackend;
std::unique_ptr<pairix::FakeBackend> g_fake;
pairix::Module g_module{g_systemBackend};

}  // namespace

extern "C" {

PAIRIX_API int32_t BTInitialize(void) { return g_module.Initialize(); }

PAIRIX_API int32_t Pairix(int32_t* port) {
  if (port == nullptr) return PAIRIX_ERR_NO_PORT;
  return g_module.PairReceiver(port);
}

PAIRIX_API int32_t BTClose(void) { return g_module.Close(); }

PAIRIX_API int32_t BTDeviceInquiry(const char16_t* name) { return g_module.Inquire(name); }

// The build for the program's tests of a missing export leaves this one out.
#ifndef PAIRIX_WITHOUT_DEVICE_PAIR
PAIRIX_API int32_t BTDevicePair(void) { return g_module.PairDevice(); }
#endif

PAIRIX_API int32_t BTGetCOMPort(int32_t* port) {
  if (port == nullptr) return PAIRIX_ERR_NO_PORT;
  return g_module.GetPort(port);
}

PAIRIX_API void PairixInternalUseFake(const PairixFakeConfig* config) {
  g_module.Reset(g_systemBackend);
  g_fake.reset();
  platform::SetClock(config != nullptr ? config->clock : nullptr);
  if (config == nullptr) return;
  g_fake = std::make_unique<pairix::FakeBackend>(*config);
  g_module.Reset(*g_fake);
}

PAIRIX_API void PairixInternalFakeLog(PairixFakeLog* log) {
  *log = g_fake != nullptr ? g_fake->Log() : PairixFakeLog{};
}

}  // extern "C"
