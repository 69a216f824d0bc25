// The frame's GPS control: the port settings, the Bluetooth switch and the once-a-second
// tick that drives the active view.
#include "frame/bluetooth_module.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/utility.h"
#include "resources/resource.h"

namespace {
constexpr const char16_t* kSettings = u"Settings";
constexpr const char16_t* kDefaultPort = u"COM1:";
}  // namespace

BOOL CMainFrame::IsMapViewActive() const {
  const CView* view = GetActiveView();
  return view && view->IsKindOf(RUNTIME_CLASS(CMapView));
}

void CMainFrame::LoadComPortSetting() {
  if (!reloadPort) return;
  portName = AfxGetApp()->GetProfileString(kSettings, u"ComPort", kDefaultPort);
  reloadPort = 0;
}

void CMainFrame::ResetNoDataCount() { silentTicks = 0; }

// A paired receiver's port is released when Bluetooth is switched off; switched on, the
// pairing waits for the next GPS start.
void CMainFrame::OnToggleBluetooth() {
  if (useBluetooth && btPortReady && pfnBTClose) pfnBTClose();
  useBluetooth = useBluetooth ? 0 : 1;
  AfxGetApp()->WriteProfileInt(kSettings, u"Bleutooth", useBluetooth);
  btPortReady = useBluetooth ? 0 : 1;
}

// Timer 101 while the GPS is on: the device stays awake on mains, and the active view
// takes its guidance tick.
void CMainFrame::OnTimer(UINT_PTR id) {
  if (id != kFrameTimer) return;
  KeepAwakeOnExternalPower();
  if (CView* view = GetActiveView()) view->PostMessage(WM_TIMER, kGuidanceTimer);
}

// Commands of the GPS control that come with the GPS issue: taken, without effect.
void CMainFrame::OnTurnGpsOnOff() {}
void CMainFrame::OnSelectComPort() {}
void CMainFrame::OnSelectBaudRate() {}
void CMainFrame::UpdateGpsState() {}
void CMainFrame::OnToggleHeadingUp() {}
