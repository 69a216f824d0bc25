// The test variant's entries: they put a scripted backend, or bluetoothd on a test's own bus,
// in place of the system's, and read back what the module did. Only the test variant of the
// module is built with them; the module the program ships exports the six entries alone.
#include <memory>

#include <platform/clock.h>

#include "fake_backend.h"
#include "module_state.h"
#include "none_backend.h"
#include "pairix_bus.h"
#include "pairix_fake.h"

namespace {

using pairix::g_module;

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
  pairix::g_systemBackend.ReleaseAll();
  platform::SetClock(clock);
  g_module.Reset(pairix::g_systemBackend);
}

}  // namespace

extern "C" {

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
  pairix::Rfcomm* rfcomm = &pairix::g_kernelRfcomm;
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
