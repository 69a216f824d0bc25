/*
 * Looks up a loaded module's functions by name and keeps their addresses in globals for callers to
 * use. BindBluetoothExports fills them one after another, and ForgetBluetoothExports sets them all
 * back to null.
 */
#include "frame/bluetooth_module.h"

#include "ui/afxwin.h"

BTInitializeFn pfnBTInitialize = nullptr;
PairixFn pfnPairix = nullptr;
BTCloseFn pfnBTClose = nullptr;
BTDeviceInquiryFn pfnBTDeviceInquiry = nullptr;
BTDevicePairFn pfnBTDevicePair = nullptr;
BTGetCOMPortFn pfnBTGetCOMPort = nullptr;

namespace {

template <class Fn>
BOOL Bind(HMODULE module, const char16_t* name, Fn& entry) {
  entry = reinterpret_cast<Fn>(GetProcAddress(module, name));
  if (entry) return TRUE;
  CString message;
  message.Format(u"BT: Loading %s API failed !", name);
  AfxMessageBox(message);
  return FALSE;
}

}  // namespace

BOOL BindBluetoothExports(HMODULE module) {
  // The && chain stops at the first failure, so at most one message appears; pointers bound before
  // it stay set and later ones keep their old values.
  return Bind(module, u"BTInitialize", pfnBTInitialize) && Bind(module, u"Pairix", pfnPairix) &&
         Bind(module, u"BTClose", pfnBTClose) && Bind(module, u"BTDeviceInquiry", pfnBTDeviceInquiry) &&
         Bind(module, u"BTDevicePair", pfnBTDevicePair) && Bind(module, u"BTGetCOMPort", pfnBTGetCOMPort);
}

void ForgetBluetoothExports() {
  pfnBTInitialize = nullptr;
  pfnPairix = nullptr;
  pfnBTClose = nullptr;
  pfnBTDeviceInquiry = nullptr;
  pfnBTDevicePair = nullptr;
  pfnBTGetCOMPort = nullptr;
}
