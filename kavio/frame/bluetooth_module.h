// The Bluetooth pairing module's six entry points, bound by name when the main frame is
// created. Results are the module's status codes: 0 success, 1 pairing interface
// unavailable, 2 radio stays off, 3 receiver not found, 4 pairing failed, 5 no port, 6
// nothing to close.
#pragma once

#include <pairix.h>
#include <platform/afx.h>

using BTInitializeFn = PairixInitializeFn;
using PairixFn = PairixPairixFn;
using BTCloseFn = PairixCloseFn;
using BTDeviceInquiryFn = PairixDeviceInquiryFn;
using BTDevicePairFn = PairixDevicePairFn;
using BTGetCOMPortFn = PairixGetComPortFn;

extern BTInitializeFn pfnBTInitialize;
extern PairixFn pfnPairix;
extern BTCloseFn pfnBTClose;
extern BTDeviceInquiryFn pfnBTDeviceInquiry;
extern BTDevicePairFn pfnBTDevicePair;
extern BTGetCOMPortFn pfnBTGetCOMPort;

constexpr const char16_t* kBluetoothModuleName = u"PairixPPC.dll";
// The module's host file, which the build puts beside the program.
constexpr const char* kBluetoothModuleFile = "libPairix.so";

// Resolves the six entry points in their fixed order. At the first one missing, shows its
// message ("BT: Loading <name> API failed !") and returns FALSE.
BOOL BindBluetoothExports(HMODULE module);
// Clears the entry points (the module is about to be unloaded).
void ForgetBluetoothExports();
