// The frame's GPS control: turning the receiver on and off, the port and baud settings,
// the watch over a silent receiver, the receiver commands and the once-a-second tick that
// drives the active view.
#include <iterator>
#include <vector>

#include "frame/bluetooth_module.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/message_box.h"
#include "frame/message_dlg.h"
#include "frame/pick_list_dlg.h"
#include "frame/profile_settings.h"
#include "frame/utility.h"
#include "navigation/nmea_receiver.h"
#include "platform/serial_port.h"
#include "platform/system_time.h"
#include "resources/resource.h"
#include "ui/afxshell.h"

namespace {

// The status line belongs to the map view: another view shown keeps only the frame's text.
void ShowGpsStatus(CMainFrame& frame, const CString& text) {
  frame.gpsStatusLine = text;
  if (!frame.IsMapViewActive()) return;
  CMapView* view = frame.MapView();
  if (text.IsEmpty()) {
    view->HideStatusLine();
  } else {
    view->ShowStatusLine(text);
  }
  view->Invalidate(FALSE);
}
constexpr const char16_t* kDefaultPort = u"COM1:";
constexpr UINT kFrameTimerPeriodMs = 1000;
constexpr DWORD kDefaultBaudRate = 4800;

// GPS states as the status icon shows them.
constexpr int kStateSimulation = 0;
constexpr int kStateNoData = 1;
constexpr int kStateAcquiring = 2;
constexpr int kStateFewSatellites = 3;
constexpr int kStateFix = 4;
constexpr int kStateGoodFix = 5;
// A state is published again after this many ticks even when it has not changed.
constexpr int kStateRefreshTicks = 121;
// Silent ticks before a reopen, and reopens before the GPS is turned off.
constexpr int kSilentTicksBeforeReopen = 6;
constexpr int kReopensBeforeGpsOff = 721;

constexpr int kClockSettingsPerRun = 3;
// The message box's choice for its first extra button: the receiver initialisation.
constexpr int kInitReceiverChoice = 0;

constexpr DWORD kSirfInitPauseMs = 500;
constexpr int kSirfInitNoticeMs = 2000;
constexpr int kScanLooks = 20;
constexpr DWORD kScanLookSpacingMs = 300;
constexpr DWORD kScanPortPauseMs = 1000;

constexpr const char16_t* kBaudRows[] = {u"Default", u"4800", u"9600", u"19200", u"38400", u"57600", u"115200"};
constexpr DWORD kBaudRates[] = {kDefaultBaudRate, 4800, 9600, 19200, 38400, 57600, 115200};

// The picker's rows: "Auto Select", then every port that has a device behind it.
std::vector<CString> PortRows() {
  std::vector<CString> rows{u"Auto Select"};
  for (const CString& name : platform::PortNames()) rows.push_back(name);
  return rows;
}

// The row of the current port, letter case ignored as the port map does; "Auto Select"
// for a name that is not listed.
int PortRow(const std::vector<CString>& rows, const CString& name) {
  for (size_t i = 1; i < rows.size(); ++i)
    if (rows[i].CompareNoCase(name) == 0) return static_cast<int>(i);
  return 0;
}

// A port the map names but that does not open is worth a word on the status line; a name
// the map does not know (no receiver set up) leaves the GPS off quietly.
CString StartFailureText(const CString& port) {
  if (!platform::ResolvePort(port) || theNmeaReceiver.LastOpenError() == platform::PortError::None) return {};
  return PortErrorText(theNmeaReceiver.LastOpenError());
}

// What the user is told when the receiver did not start on the port: why, and where another
// port is chosen. A name the port map does not know has no device behind it at all.
CString StartFailureMessage(const CString& port) {
  const CString reason = StartFailureText(port);
  // The device name's own colon ("COM1:") would stand before the sentence's full stop.
  const CString portInSentence = port.Right(1) == u":" ? port.Left(port.GetLength() - 1) : port;
  CString text =
      reason.IsEmpty() ? u"No GPS receiver was found on " + portInSentence + u"." : reason + u" (" + port + u")";
  return text + u"\r\n\r\nChoose the receiver's port in Tools > Select Comm Port.";
}

bool HasFixStatus(char status) { return status == 'A' || status == 'V' || status == 'Z'; }

int RunPickList(CWnd* parent, LPCTSTR title, const CString* rows, int count, int initial) {
  CPickListDlg dlg(parent, rows);
  dlg.title = title;
  dlg.count = count;
  dlg.initialSel = initial;
  if (dlg.DoModal() != IDOK) return -1;
  return dlg.selected;
}
}  // namespace

CMainFrame::PickListRunner CMainFrame::pickListRunner = RunPickList;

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

void CMainFrame::OnToggleHeadingUp() {
  headingUp = headingUp ? 0 : 1;
  AfxGetApp()->WriteProfileInt(kSettings, u"HeadingUp", headingUp);
  if (IsMapViewActive()) MapView()->ApplyViewSettings();
}

// Timer 101 while the GPS is on: the device stays awake on mains, the position is shared,
// the active view takes its guidance tick, and the receiver is put to low power while the
// fix is valid.
void CMainFrame::OnTimer(UINT_PTR id) {
  if (id != kFrameTimer) return;
  KeepAwakeOnExternalPower();
  SharingTick();
  if (CView* view = GetActiveView()) view->PostMessage(WM_TIMER, kGuidanceTimer);
  if (!simulationOn) SendReceiverPowerCommand(theNmeaReceiver.Snapshot().status);
}

void CMainFrame::SendReceiverPowerCommand(char status) {
  if (trickle && status == 'A') {
    if (lowPowerSent) return;
    theNmeaReceiver.RequestWrite(kSirfLowPower);
    lowPowerSent = 1;
  } else if (lowPowerSent) {
    theNmeaReceiver.RequestWrite(kSirfFullPower, kSirfFullPowerRepeats, kSirfFullPowerSpacingMs);
    lowPowerSent = 0;
  }
}

void CMainFrame::OnTurnGpsOnOff() {
  if (simulationOn || !AskGpsOnOff()) return;
  if (gpsOn) {
    StopGps();
    return;
  }
  TurnGpsOn();
  // A Bluetooth pairing that failed has said so itself.
  if (!gpsOn && btPortReady) ShowMessageBox(StartFailureMessage(portName), 1, 0, 0);
}

void CMainFrame::TurnGpsOn() {
  if (!btPortReady) {
    ConnectBluetoothGps();
    if (!btPortReady) return;
  }
  const BOOL started = theNmeaReceiver.Start(portName, static_cast<DWORD>(baudRate));
  gpsStatusLine = started ? CString() : StartFailureText(portName);
  if (!started) {
    if (IsMapViewActive()) MapView()->Invalidate(FALSE);
    return;
  }
  gpsOn = 1;
  StartGpsTimer();
}

// The third button initialises the receiver and asks again.
BOOL CMainFrame::AskGpsOnOff() {
  if (IsMapViewActive()) MapView()->HideTapPopup();
  for (;;) {
    CString text = gpsOn ? u"POWER OFF GPS?\r\n" : u"POWER ON GPS?\r\n";
    if (gpsState >= kStateFewSatellites) {
      text = u"POWER OFF GPS?\r\n";
      text += u"\r\nGPS is tracking";
      text += u"\r\nFor more details, use:\r\nView->GPS Info.";
    } else if (gpsState == kStateAcquiring) {
      text = u"POWER OFF GPS?\r\n";
      text += u"\r\nAcquiring GPS data...";
      text += u"\r\nPlease wait for 90 seconds. If still no fix, go to an open ";
      text += u"area where your GPS receiver can have the maximum exposure to the sky.";
    } else {
      text += u"\r\nNo GPS signal";
      text += u"\r\nPlease check GPS connections.";
      if (gpsOn) text += u"\r\nGPS on.";
    }
    CMessageDlg dlg(this);
    dlg.text = text;
    dlg.buttonCount = gpsOn && gpsState >= kStateFewSatellites ? 2 : 3;
    dlg.images[CMessageDlg::kOk] = {IDB_YES_UP, IDB_YES_DOWN};
    dlg.images[CMessageDlg::kCancel] = {IDB_NO_UP, IDB_NO_DOWN};
    dlg.DoModal();
    if (dlg.choice != kInitReceiverChoice) return dlg.choice == CMessageDlg::kChoiceOk;
    GpsInitSirf();
  }
}

// The map is drawn afresh, not copied: the position, the cursor and the panel come and go
// with the timer.
void CMainFrame::StartGpsTimer() {
  SetTimer(kFrameTimer, kFrameTimerPeriodMs);
  if (!IsMapViewActive()) return;
  MapView()->needsRender = 1;
  MapView()->Invalidate(FALSE);
}

void CMainFrame::StopGpsTimer() {
  KillTimer(kFrameTimer);
  if (!IsMapViewActive()) OnMapView();
  CloseTripFiles();
  if (CMapView* view = MapView()) {
    view->ResetNavPanel();
    view->needsRender = 1;
    view->Invalidate(FALSE);
  }
  if (sharingOn) EndTrackingSession(1);
  gpsOn = 0;
  UpdateGpsState();
}

void CMainFrame::CloseTripFiles() {
  if (CMapView* view = MapView()) view->StopTripRecording();
}

// Stop, wait for the worker, then close: the port is never closed under a read.
void CMainFrame::StopGps() {
  StopGpsTimer();
  theNmeaReceiver.StopAndWait();
  theNmeaReceiver.ClosePort();
}

void CMainFrame::StopGpsForSetup() {
  if (!gpsOn || simulationOn) return;
  KillTimer(kFrameTimer);
  theNmeaReceiver.StopAndWait();
  gpsOn = 0;
  theNmeaReceiver.ClosePort();
}

// The worker closes, pauses and opens again between two of its reads.
void CMainFrame::ReopenPort() {
  if (!theNmeaReceiver.IsPortOpen()) {
    StopGpsForSetup();
    return;
  }
  theNmeaReceiver.RequestReopen(portName, static_cast<DWORD>(baudRate));
}

void CMainFrame::UpdateGpsState() {
  if (simulationOn) {
    gpsState = kStateSimulation;
    return;
  }
  if (!gpsOn) {
    if (gpsState == kStateNoData) return;
    gpsState = kStateNoData;
    ShowGpsStatus(*this, CString());
    return;
  }
  const GpsFix fix = theNmeaReceiver.Snapshot();
  if (fix.status == 'V' || fix.status == 'Z') {
    silentTicks = 0;
    reopenCount = 0;
    if (gpsState == kStateAcquiring && ++acquiringRepeats < kStateRefreshTicks) return;
    gpsState = kStateAcquiring;
    acquiringRepeats = 0;
    ShowGpsStatus(*this, u"Acquiring GPS Signal...");
    return;
  }
  if (fix.status == 'A') {
    const int level = fix.satellitesInUse < 4   ? kStateFewSatellites
                      : fix.satellitesInUse < 6 ? kStateFix
                                                : kStateGoodFix;
    signalLevel = static_cast<WORD>(level);
    silentTicks = 0;
    reopenCount = 0;
    if (gpsState == level && ++fixRepeats < kStateRefreshTicks) return;
    gpsState = level;
    fixRepeats = 0;
    ShowGpsStatus(*this, CString());
    return;
  }
  // No data, including the '0' that a stopping simulation leaves.
  if (gpsState != kStateNoData) {
    gpsState = kStateNoData;
    ShowGpsStatus(*this, CString());
  }
  if (silentTicks++ < kSilentTicksBeforeReopen) return;
  ReopenPort();
  silentTicks = 0;
  if (++reopenCount < kReopensBeforeGpsOff) return;
  reopenCount = 0;
  StopGps();
}

void CMainFrame::SetClockFromFix(const GpsFix& fix) {
  if (fix.status != 'A' || simulationOn || clockSettings >= kClockSettingsPerRun) return;
  SYSTEMTIME time{};
  GetSystemTime(&time);
  time.wYear = fix.year;
  time.wMonth = fix.month;
  time.wDay = fix.day;
  time.wHour = fix.hour;
  time.wMinute = fix.minute;
  time.wSecond = fix.second;
  SetSystemTime(&time);
  ++clockSettings;
}

void CMainFrame::GpsInitSirf() {
  if (gpsOn && gpsState >= kStateFewSatellites) return;
  const int wasOn = gpsOn;
  StopGpsForSetup();
  OnMapView();
  Sleep(kSirfInitPauseMs);
  platform::SerialPort port;
  if (port.Open(portName, static_cast<DWORD>(baudRate)) == platform::PortError::None) {
    const BOOL written = port.Write(kSirfInitialize);
    ShowMessageBox(written ? u"GPS Initialization OK!" : u"GPS Initialization Failed!", 1, 1, kSirfInitNoticeMs);
    port.Close();
  }
  if (wasOn) TurnGpsOn();
}

// Tries each listed port in turn; the first port whose worker reads a status from a
// receiver stays on.
BOOL CMainFrame::ScanGpsPorts(CString& found) {
  theNmeaReceiver.SetStatus('X');
  CWaitCursor wait;
  const CString oldName = portName;
  for (const CString& name : platform::PortNames()) {
    portName = name;
    if (!btPortReady) {
      ConnectBluetoothGps();
      if (!btPortReady) continue;
    }
    if (!theNmeaReceiver.Start(portName, static_cast<DWORD>(baudRate))) continue;
    for (int look = 0; look < kScanLooks; ++look) {
      if (HasFixStatus(theNmeaReceiver.Snapshot().status)) {
        gpsOn = 1;
        StartGpsTimer();
        found = portName;
        return TRUE;
      }
      Sleep(kScanLookSpacingMs);
    }
    theNmeaReceiver.StopAndWait();
    theNmeaReceiver.ClosePort();
    Sleep(kScanPortPauseMs);
  }
  ShowMessageBox(u"GPS setup failed !\r\nPlease check your GPS receiver.", 1, 1, 0);
  portName = oldName;
  return FALSE;
}

void CMainFrame::OnSelectComPort() {
  if (gpsOn) return;
  const std::vector<CString> rows = PortRows();
  const int count = static_cast<int>(rows.size());
  const int row = pickListRunner(this, u"Select Comm Port", rows.data(), count, PortRow(rows, portName));
  if (row < 0 || row >= count) return;
  StopGpsForSetup();
  CString chosen = rows[row];
  if (row == 0 && !ScanGpsPorts(chosen)) return;
  portName = chosen;
  AfxGetApp()->WriteProfileString(kSettings, u"ComPort", portName);
  AfxGetApp()->WriteProfileInt(kSettings, u"cPage", 1);
}

void CMainFrame::OnSelectBaudRate() {
  if (gpsOn) return;
  constexpr int kRows = static_cast<int>(std::size(kBaudRows));
  int initial = 0;
  for (int i = 1; i < kRows; ++i) {
    pickerTexts[i] = kBaudRows[i];
    if (static_cast<DWORD>(baudRate) == kBaudRates[i]) initial = i;
  }
  pickerTexts[0] = kBaudRows[0];
  const int row = pickListRunner(this, u"Select Baud Rate", pickerTexts, kRows, initial);
  if (row < 0 || row >= kRows) return;
  StopGpsForSetup();
  baudRate = static_cast<int>(kBaudRates[row]);
  AfxGetApp()->WriteProfileInt(kSettings, u"BaudRate", baudRate);
}
