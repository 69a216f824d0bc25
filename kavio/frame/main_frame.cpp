#include "frame/main_frame.h"

#include "frame/bluetooth_module.h"
#include "frame/kavio_app.h"
#include "frame/map_view.h"
#include "frame/profile_settings.h"
#include "frame/startup_splash.h"
#include "frame/utility.h"
#include "navigation/gps_info_view.h"
#include "navigation/nmea_receiver.h"
#include "navigation/sat_info_view.h"
#include "resources/resource.h"

namespace {

constexpr const char16_t* kVoiceFolder = u"\\Program Files\\Kavio\\";
constexpr const char16_t* kCustomVoiceFolder = u"\\Program Files\\Kavio\\Custom\\";
constexpr int kCustomVoiceStyle = 2;
constexpr LCID kEnglishUnitedStates = 0x0409;
// Points of interest within this many miles of a place, and the most one search writes.
constexpr int kPoiSearchRadius = 12;
constexpr int kPoiResultLimit = 30;
constexpr UINT kFrameTimerPeriodMs = 1000;

constexpr const char16_t* kReceiverNames[] = {u"Brisel Vela-XS", u"Brisel Vela-XR"};

const CRuntimeClass* ViewClassOf(int index) {
  switch (index) {
    case kGpsInfoViewIndex: return RUNTIME_CLASS(CGpsInfoView);
    case kSatelliteViewIndex: return RUNTIME_CLASS(CSatInfoView);
    default: return RUNTIME_CLASS(CMapView);
  }
}

// An inactive view keeps its index as its control id, by which the frame finds it again.
int IndexOfView(const CView* view) {
  if (view->IsKindOf(RUNTIME_CLASS(CGpsInfoView))) return kGpsInfoViewIndex;
  if (view->IsKindOf(RUNTIME_CLASS(CSatInfoView))) return kSatelliteViewIndex;
  return kMapViewIndex;
}

}  // namespace

CMainFrame* GetMainFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_SETTINGCHANGE()
ON_COMMAND(ID_VIEW_MAP, OnMapView)
ON_COMMAND(ID_VIEW_GPS_INFO, OnToggleGpsInfoView)
ON_COMMAND(ID_VIEW_GPS_INFORMATION, OnToggleSatelliteView)
ON_WM_ACTIVATE()
ON_COMMAND(ID_GPS_ON_OFF, OnTurnGpsOnOff)
ON_COMMAND(ID_GPS_COM_PORT, OnSelectComPort)
ON_COMMAND(ID_GPS_BAUD_RATE, OnSelectBaudRate)
ON_COMMAND(ID_GPS_BLUETOOTH, OnToggleBluetooth)
ON_COMMAND(ID_GPS_STATE, UpdateGpsState)
ON_WM_TIMER()
ON_COMMAND(ID_MAPS_CLOSE, OnCloseMaps)
ON_COMMAND(ID_HEADING_UP, OnToggleHeadingUp)
ON_WM_INITMENUPOPUP()
ON_COMMAND(ID_MAPS_ABOUT, OnAbout)
ON_COMMAND(ID_TRAILCAST, OnTrailcast)
ON_COMMAND(ID_TERVO_HELP, OnTervoHelp)
ON_COMMAND(ID_LOGIN, OnLogin)
ON_COMMAND(ID_OPTIONS, OnOptions)
ON_COMMAND(ID_MAPS_MENU, OnMapsMenuPopup)
ON_MESSAGE(WM_KAVIO_RAISE, OnRaise)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() : textEntry(this) { ResetNoDataCount(); }

// The GPS goes off with the frame: the worker ends before the port closes.
CMainFrame::~CMainFrame() {
  theNmeaReceiver.StopAndWait();
  theNmeaReceiver.ClosePort();
  if (!btModule) return;
  ForgetBluetoothExports();
  FreeLibrary(btModule);
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
  if (CFrameWnd::OnCreate(cs) == -1) return -1;
  CStartupSplash::Show(this);
  if (CWnd* bar = CWnd::FromHandle(SHFindMenuBar(m_hWnd))) bar->ShowWindow(SW_HIDE);
  SHFullScreen(m_hWnd, SHFS_HIDESIPBUTTON);
  poiSearchRadius = kPoiSearchRadius;
  poiResultLimit = kPoiResultLimit;
  ReadSettings();
  // The system colours last only as long as the process here: the stored scheme comes back.
  ApplyColorScheme(ReadSetting(kColorSchemeSetting));
  return LoadBluetoothModule() ? 0 : -1;
}

// In this order, each derived field right after the value it comes from.
void CMainFrame::ReadSettings() {
  naviView = ReadSetting(kNaviViewSetting);
  serverSite = ReadSetting(kServerSetting);
  trackingId = AfxGetApp()->GetProfileString(kSettings, u"mTracking_ID", u"0000");
  trackingPeriod = ReadSetting(kTrackingPeriodSetting);
  autoRoute = ReadSetting(kAutoRouteSetting);
  headingUp = ReadSetting(kHeadingUpSetting);
  voiceStyle = ReadSetting(kVoiceStyleSetting);
  voiceFolder = voiceStyle == kCustomVoiceStyle ? kCustomVoiceFolder : kVoiceFolder;
  avoidTolls = 0;
  routeOption = ReadSetting(kRouteOptionSetting);
  nonUsLocale = GetSystemDefaultLCID() == kEnglishUnitedStates ? 0 : 1;
  nightView = ReadSetting(kNightViewSetting);
  trickle = ReadSetting(kTrickleSetting);
  birdView = ReadSetting(kBirdViewSetting);
  baudRate = ReadSetting(kBaudRateSetting);
  useBluetooth = ReadSetting(kBluetoothSetting);
  btPortReady = useBluetooth == 0 ? 1 : 0;
}

// Without the module or one of its entry points the frame is refused, and the program
// cannot start.
BOOL CMainFrame::LoadBluetoothModule() {
  btModule = LoadLibrary(kBluetoothModuleName);
  if (!btModule) {
    AfxMessageBox(u"BT: Loading PairixPPC.dll failed !");
    return FALSE;
  }
  return BindBluetoothExports(btModule);
}

void CMainFrame::ConnectBluetoothGps() {
  CWaitCursor wait;
  pfnBTInitialize();
  if (pfnBTDeviceInquiry(kReceiverNames[0]) != 0 && pfnBTDeviceInquiry(kReceiverNames[1]) != 0) {
    AfxMessageBox(u"BT: Can not find Brisel GPS receiver !");
    return;
  }
  if (pfnBTDevicePair() != 0) {
    AfxMessageBox(u"BT: Pair device error !");
    return;
  }
  int32_t port = 0;
  if (pfnBTGetCOMPort(&port) != 0) {
    AfxMessageBox(u"BT: Get port error !");
    return;
  }
  portName.Format(u"COM%d:", port);
  AfxGetApp()->WriteProfileString(kSettings, u"ComPort", portName);
  AfxGetApp()->WriteProfileInt(kSettings, u"cPage", 1);
  btPortReady = 1;
}

CMapView* CMainFrame::MapView() const {
  if (auto* active = dynamic_cast<CMapView*>(GetActiveView())) return active;
  return dynamic_cast<CMapView*>(GetDlgItem(kMapViewIndex));
}

void CMainFrame::SwitchView(int index) {
  CView* old = GetActiveView();
  auto* view = dynamic_cast<CView*>(GetDlgItem(index));
  if (!view && old && IndexOfView(old) == index) view = old;
  if (!view) {
    const CRuntimeClass* cls = ViewClassOf(index);
    view = dynamic_cast<CView*>(cls->CreateObject());
    CCreateContext context{cls, old ? old->GetDocument() : nullptr, nullptr};
    if (!view ||
        !view->Create(nullptr, nullptr, WS_CHILD | WS_BORDER, CRect(), this, static_cast<UINT>(index), &context)) {
      delete view;
      return;
    }
    view->OnInitialUpdate();
  }
  if (view != old) {
    SetActiveView(view);
    view->ShowWindow(SW_SHOW);
    if (old) {
      old->ShowWindow(SW_HIDE);
      old->SetDlgCtrlID(IndexOfView(old));
    }
    view->SetDlgCtrlID(static_cast<int>(AFX_IDW_PANE_FIRST));
  }
  RecalcLayout();
  if (index == kMapViewIndex) static_cast<CMapView*>(view)->ApplyViewSettings();
  // A hidden satellite view kept what it showed last.
  if (auto* satellites = dynamic_cast<CSatInfoView*>(view)) satellites->ShowReceiverState();
}

void CMainFrame::OnMapView() {
  SwitchView(kMapViewIndex);
  currentView = kMapViewIndex;
  if (CMapView* view = MapView()) {
    view->HideTapPopup();
    // The panel shows only along a guided route; the chosen mode waits in naviView.
    view->UpdateNavPanel(TRUE, view->IsGuiding() ? naviView : 0);
  }
  LoadComPortSetting();
}

// The frame's currentView follows every switch, so that the next toggle knows where it is.
void CMainFrame::OnToggleGpsInfoView() {
  ApplyShellScreenMode(m_hWnd);
  if (currentView == kGpsInfoViewIndex) {
    OnMapView();
    return;
  }
  SwitchView(kGpsInfoViewIndex);
  currentView = kGpsInfoViewIndex;
}

void CMainFrame::OnToggleSatelliteView() {
  ApplyShellScreenMode(m_hWnd);
  if (currentView == kGpsInfoViewIndex || currentView == kSatelliteViewIndex) {
    OnMapView();
    return;
  }
  SwitchView(kSatelliteViewIndex);
  currentView = kSatelliteViewIndex;
}

// The frame covers the visible desktop: its size, and its place, since the desktop's top
// moves when the shell's bars come and go.
void CMainFrame::OnSettingChange(UINT, LPCTSTR) {
  if (IsMapViewActive()) MapView()->HideTapPopup();
  SIPINFO info{};
  info.cbSize = sizeof(info);
  CRect desktop(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  if (SystemParametersInfo(SPI_GETSIPINFO, 0, &info, 0)) desktop = info.rcVisibleDesktop;
  SetWindowPos(nullptr, desktop.left, desktop.top, desktop.Width(), desktop.Height(), SWP_NOZORDER);
  if (CView* view = GetActiveView()) view->InvalidateRect(nullptr, FALSE);
}

void CMainFrame::OnActivate(UINT state, CWnd*, BOOL) {
  if (state == WA_ACTIVE) {
    ApplyShellScreenMode(m_hWnd);
    PostMessage(WM_SETTINGCHANGE);
    if (gpsOn) SetTimer(kFrameTimer, kFrameTimerPeriodMs);
    if (CWnd* bar = CWnd::FromHandle(SHFindMenuBar(m_hWnd))) bar->ShowWindow(SW_HIDE);
    SHFullScreen(m_hWnd, SHFS_HIDESIPBUTTON);
  } else if (state == WA_INACTIVE) {
    if (IsMapViewActive()) MapView()->HideTapPopup();
    if (!gpsOn) KillTimer(kFrameTimer);
  }
}

LRESULT CMainFrame::OnRaise(WPARAM, LPARAM) {
  SetForegroundWindow();
  ShowWindow(SW_SHOWNORMAL);
  return 0;
}
