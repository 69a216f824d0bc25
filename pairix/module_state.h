// The module's one state: the pairing logic over the system's backend. The exports act on it,
// and in the test variant of the module the test entries point it at backends of their own.
#pragma once

#include "bluez_backend.h"
#include "module.h"
#include "rfcomm.h"

namespace pairix {

extern KernelRfcomm g_kernelRfcomm;
extern BluezBackend g_systemBackend;
extern Module g_module;

}  // namespace pairix
