// The main frame: the user's settings for the rest of the program, the three views (map,
// GPS information, satellites), its size on the visible desktop and the Bluetooth pairing
// module. Its GPS control is written in kavio/navigation/gps_control.cpp, its side of
// position sharing in kavio/places/.
#pragma once

#include "address/text_entry_dlg.h"
#include "places/friend_table.h"
#include "places/locator_request.h"
#include "ui/afxwin.h"

class CMapView;
struct GpsFix;

constexpr int kOptionRows = 10;
constexpr int kPortPickerEntries = 16;

// Views by index, which is also an inactive view's control id.
enum ViewIndex { kMapViewIndex = 0, kGpsInfoViewIndex = 1, kSatelliteViewIndex = 2 };

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)

 public:
  CMainFrame();
  ~CMainFrame() override;

  // The hardware and soft keys of the frame: Options, Ctrl+Q, the view cycle, the map menu
  // and the exit question.
  BOOL PreTranslateMessage(MSG* msg) override;
  // At exit: the pairing module closes its port and is unloaded after its 2000 ms.
  BOOL DestroyWindow() override;

  int currentView = kMapViewIndex;
  int gpsState = 1;
  int gpsOn = 0;
  int headingUp = 0;
  // The point-of-interest search: its radius in miles and the most results it writes.
  int poiSearchRadius = 0;
  int poiResultLimit = 0;
  int serverSite = 0;
  int autoRoute = 0;
  int birdView = 0;
  int voiceStyle = 0;
  CString voiceFolder;
  int avoidTolls = 0;
  int routeOption = 0;
  int nonUsLocale = 0;
  int naviView = 0;
  int nightView = 0;
  int trickle = 0;
  CLocatorRequest locatorRequest;
  int friendCount = 0;
  int sharingOn = 0;
  CString trackingId;
  int trackingPeriod = 0;
  CString portName = u"COM1:";
  int baudRate = 0;
  int useBluetooth = 0;
  int reloadPort = 1;
  CString optionRows[kOptionRows];
  CTextEntryDlg textEntry;
  HMODULE btModule = nullptr;
  int btPortReady = 0;

  // GPS control.
  int simulationOn = 0;
  int silentTicks = 0;
  CString pickerTexts[kPortPickerEntries];
  // GPS control, program-wide: one frame per run.
  int lowPowerSent = 0;
  int reopenCount = 0;
  int acquiringRepeats = 0;
  int fixRepeats = 0;
  WORD signalLevel = 0;
  int clockSettings = 0;
  // The destination point in map units, while valid: the GPS view's target.
  int destinationValid = 0;
  POINT destinationPoint{};
  // What the map view's status line shows about the GPS; empty when it is hidden.
  CString gpsStatusLine;
  // Position sharing.
  FriendTable friends;
  int sharingTicks = 0;
  CString sessionToken;
  CString friendNames[kMaxFriends];
  CString friendIds[kMaxFriends];
  // Set while a request of the service or its messages run: the timer's sharing step waits.
  int sharingBusy = 0;

  // Shows view 0, 1 or 2, creating it on first use.
  void SwitchView(int index);
  // Finds and pairs the Bluetooth receiver; on success its port becomes portName and
  // "ComPort", and btPortReady is 1.
  void ConnectBluetoothGps();
  BOOL IsMapViewActive() const;
  // The map view, whether shown or not; null before it exists.
  CMapView* MapView() const;
  // Reads "ComPort" into portName when reloadPort is set, and clears it.
  void LoadComPortSetting();
  void ResetNoDataCount();

  // GPS control.
  // The pick list of the port and baud pickers: the chosen row, or -1 when left.
  using PickListRunner = int (*)(CWnd* parent, LPCTSTR title, const CString* rows, int count, int initial);
  static PickListRunner pickListRunner;
  BOOL AskGpsOnOff();
  void StartGpsTimer();
  void StopGpsTimer();
  void StopGps();
  void TurnGpsOn();
  void StopGpsForSetup();
  void ReopenPort();
  void GpsInitSirf();
  BOOL ScanGpsPorts(CString& found);
  // Sets the system time from a valid fix on the run's first three valid ticks, never
  // during the simulation.
  void SetClockFromFix(const GpsFix& fix);
  afx_msg void UpdateGpsState();

  // Position sharing.
  // Timer 101's step: the position goes out once the period has passed with a valid fix.
  void SharingTick();
  void SendTrackingPosition();
  // The update path from the current fix and the friends asked for.
  CString BuildTrackingUrl() const;
  // Sharing off; with `notify` the service is told, otherwise the failure is shown.
  void EndTrackingSession(int notify);

  afx_msg void OnMapView();
  // 1 when the password was stored or the user stepped back from the first field, 0 when
  // the map key ended it.
  afx_msg int OnLogin();
  // Sets the button colours of scheme 0..4 (another index counts as 0).
  static void ApplyColorScheme(int scheme);
  // Runs the safety warning: 1 when it was accepted.
  INT_PTR RunWarningDialog();
  // Greys (or enables) and checks (or clears) a command of a menu; a menu without the
  // command stays as it is.
  static void EnableMenuCommand(CMenu& menu, UINT id, BOOL enable);
  static void SetMenuCheck(CMenu& menu, UINT id, BOOL check);

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnSettingChange(UINT flags, LPCTSTR section);
  afx_msg void OnToggleGpsInfoView();
  afx_msg void OnToggleSatelliteView();
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg void OnTurnGpsOnOff();
  afx_msg void OnSelectComPort();
  afx_msg void OnSelectBaudRate();
  afx_msg void OnToggleBluetooth();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnCloseMaps();
  afx_msg void OnToggleHeadingUp();
  afx_msg void OnInitMenuPopup(CMenu* menu, UINT index, BOOL sysMenu);
  afx_msg void OnAbout();
  afx_msg void OnTrailcast();
  afx_msg void OnTervoHelp();
  afx_msg void OnOptions();
  afx_msg void OnMapsMenuPopup();
  afx_msg LRESULT OnRaise(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void ReadSettings();
  void FillOptionRows(int scheme);
  // Changes the setting of an Options row; FALSE when the row ends the list.
  BOOL ChangeOption(int row, int& scheme);
  void CloseTripFiles();
  // After a login: the user checks whose positions to ask for.
  void AskSharedFriends();
  void SendReceiverPowerCommand(char status);
  BOOL LoadBluetoothModule();
  // "Exit Kavio?"; on yes the GPS is turned off and the program told to exit.
  void AskToExit();
};

// The program's main frame, or null before it exists.
CMainFrame* GetMainFrame();
