// The module's C exports and the choice of backend. The system's backend is bluetoothd on
// the system bus, which behaves as no stack at all when it cannot be reached; tests put a
// fake in its place, or point it at their own bus.
#include <memory>

#include <platform/clock.h>

#include "bluez_backend.h"
#include "fake_backend.h"
#include "module.h"
#include "none_backend.h"
#include "pairix.h"
#include "pairix_bus.h"
#include "pairix_fake.h"
#include "rfcomm.h"

namespace {

pairix::KernelRfcomm g_kernelRfcomm;
pairix::BluezBackend g_systemBackend{"", g_kernelRfcomm};
pairix::Module g_module{g_systemBackend};

// What tests put in place of the system's backend.
pairix::NoneBackend g_switching;
std::unique_ptr<pairix::FakeBackend> g_fake;
std::unique_ptr<pairix::BluezBackend> g_testBus;
std::unique_ptr<pairix::PtyRfcomm> g_pty;
bool g_ptyWanted = false;

// The module forgets everything; the backends release the ports they held and drop their
// pairing interface, and a test backend goes while the module points elsewhere.
void StartAfresh(platform::Clock* clock) {
  g_module.Reset(g_switching);
  g_fake.reset();
  if (g_testBus != nullptr) g_testBus->ReleaseAll();
  g_testBus.reset();
  g_pty.reset();
  g_systemBackend.ReleaseAll();
  platform::SetClock(clock);
  g_module.Reset(g_systemBackend);
}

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
  StartAfresh(config != nullptr ? config->clock : nullptr);
  if (config == nullptr) return;
  g_fake = std::make_unique<pairix::FakeBackend>(*config);
  g_module.Reset(*g_fake);
}

PAIRIX_API void PairixInternalFakeLog(PairixFakeLog* log) {
  *log = g_fake != nullptr ? g_fake->Log() : PairixFakeLog{};
}

PAIRIX_API void PairixInternalUseBus(const char* address, platform::Clock* clock) {
  StartAfresh(address != nullptr ? clock : nullptr);
  if (address == nullptr) return;
  pairix::Rfcomm* rfcomm = &g_kernelRfcomm;
  if (g_ptyWanted) {
    g_pty = std::make_unique<pairix::PtyRfcomm>();
    rfcomm = g_pty.get();
  }
  g_testBus = std::make_unique<pairix::BluezBackend>(address, *rfcomm);
  g_module.Reset(*g_testBus);
}

PAIRIX_API void PairixInternalUseRfcommDouble(int32_t on) { g_ptyWanted = on != 0; }

PAIRIX_API void PairixInternalRfcommLog(PairixRfcommLog* log) {
  *log = g_pty != nullptr ? g_pty->Log() : PairixRfcommLog{};
}

}  // extern "C"
