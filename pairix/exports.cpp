// The module's six C exports over its one state. The system's backend is bluetoothd on the
// system bus, which behaves as no stack at all when it cannot be reached; the test variant
// of the module adds the entries that put other backends in its place (test_entries.cpp).
#include "module_state.h"
#include "pairix.h"

namespace pairix {

KernelRfcomm g_kernelRfcomm;
BluezBackend g_systemBackend{"", g_kernelRfcomm};
Module g_module{g_systemBackend};

}  // namespace pairix

using pairix::g_module;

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

}  // extern "C"
