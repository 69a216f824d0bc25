// The frame's commands: the warning, Close Maps, the keys, Options, Login, About, the
// services help and the frame's part of the shutdown.
#include <algorithm>
#include <iterator>

#include "address/index_file.h"
#include "frame/bluetooth_module.h"
#include "frame/kavio_doc.h"
#include "frame/key_state.h"
#include "frame/main_frame.h"
#include "frame/map_files.h"
#include "frame/map_view.h"
#include "frame/message_box.h"
#include "frame/pick_list_dlg.h"
#include "frame/profile_settings.h"
#include "frame/saved_map_list.h"
#include "frame/utility.h"
#include "frame/warning_dlg.h"
#include "navigation/auto_open.h"
#include "resources/resource.h"

namespace {
// The guidance tick looks for the map under the position again about ten seconds later.
constexpr int kAutoOpenAfterClose = 20;

// OnAbout shows this above the open map's version and the notice lines.
constexpr LPCTSTR kProgramVersion = u"Kavio Version 7.81\r\n(Build 8418)";
constexpr LPCTSTR kMakerNotice[] = {
    u"Road navigation for handhelds.",
    u"Copyright (C) Brisel. All rights reserved.",
    u"Maps and address data are licensed for use with Kavio only.",
    u"Help and updates: Tervo Navigator on the Tervo menu.",
};
// MapVersionLine puts this in place of the map's own extension, so "\lehtola.tgx" leads to
// "\lehtola.inx".
constexpr LPCTSTR kIndexExtension = u"inx";
constexpr int kExtensionLength = 3;

constexpr LPCTSTR kServiceHelp =
    u"TERVO NAVIGATOR\r\nOnline services for Kavio over the phone's data connection. Log in once "
    u"with your user ID and password (Login on the Tervo menu).\r\n\r\n"
    u"FLOWWATCH\r\nLive traffic reports for the city you choose, shown on the map with incidents "
    u"and cameras.\r\n\r\n"
    u"PLACESEEK\r\nSearches places of interest near you, near the destination or in a city, and "
    u"downloads them to the map.\r\n\r\n"
    u"MAPFETCH\r\nDownloads the map of an area or of a corridor along a route to the "
    u"handheld.\r\n"
    u"TRAILCAST\r\nShares your position with your friends at the interval you set, and shows "
    u"theirs on the map.\r\n\r\n";

constexpr UINT kLoginEntryKind = 7;

struct ColorScheme {
  LPCTSTR name;
  COLORREF face;
  COLORREF text;
};
// COLORREF holds blue in the high byte and red in the low one: 0x7B7308 is red 0x08, green 0x73,
// blue 0x7B. The profile stores a scheme as its index here, so reordering the rows would change
// what a stored choice means.
constexpr ColorScheme kColorSchemes[] = {
    {u"Windows Default", 0xE9DCC9, 0x000000}, {u"Brisel Default", 0x7B7308, 0xEEEEEE},
    {u"Dark Gray", 0x4F4B53, 0xADDFAD},       {u"Peach Orange", 0x99CCFF, 0x000000},
    {u"Moss Green", 0xADDFAD, 0x000000},
};
constexpr int kSchemeCount = static_cast<int>(std::size(kColorSchemes));
// The index may come straight from the profile, so anything outside 0 to 4 falls back to the first
// scheme instead of reading past the table.
int ValidScheme(int scheme) { return scheme >= 0 && scheme < kSchemeCount ? scheme : 0; }

constexpr int kSecondsPerMinute = 60;
constexpr int kVoiceStyles = 3;
constexpr int kCustomVoiceStyle = 2;
constexpr int kRouteShortest = 1;
constexpr int kRouteNoHighway = 2;
// These values index optionRows and come back as the list's selection. A new row needs its text in
// FillOptionRows, its case in ChangeOption and a place in kOptionRows, the count given to the
// list.
enum OptionRow {
  kRowReroute,
  kRowHeading,
  kRowVoice,
  kRowRoute,
  kRowNight,
  kRowServer,
  kRowTracking,
  kRowTrackingId,
  kRowLogin,
  kRowScheme,
};
constexpr UINT VK_OPTIONS_KEY = VK_SOFTKEY_FIRST;
constexpr UINT VK_VIEW_CYCLE_KEY = VK_SOFTKEY_FIRST + 1;
constexpr UINT VK_MAP_MENU_KEY = VK_SOFTKEY_LAST - 1;
constexpr UINT VK_EXIT_KEY = VK_SOFTKEY_LAST;

// The view after `current` in the soft key's cycle: map, satellites, GPS information.
int NextInViewCycle(int current) {
  switch (current) {
    case kMapViewIndex: return kSatelliteViewIndex;
    case kSatelliteViewIndex: return kGpsInfoViewIndex;
    // GPS information closes the cycle here, and an unexpected index also lands on the map.
    default: return kMapViewIndex;
  }
}

// "Map Version x.yy" from the index file beside the map, whose name differs in the last
// three characters; a path without such an extension has no index to read.
CString MapVersionLine(const CString& mapPath) {
  constexpr LPCTSTR kNotAvailable = u"Map Version is not available.";
  const int dot = mapPath.ReverseFind(u'.');
  // A dot before the last backslash belongs to a folder: in "\Maps.old\lehtola" the dot is at 5
  // and the backslash at 9, so there is no extension. For "\lehtola.tgx", 12 characters with the
  // dot at 8, 12 - 8 - 1 gives the 3 required.
  if (dot < 0 || dot < mapPath.ReverseFind(u'\\') || mapPath.GetLength() - dot - 1 != kExtensionLength)
    return kNotAvailable;
  CIndexFile index;
  const CString version = index.GetMapVersionText(mapPath.Left(dot + 1) + kIndexExtension);
  return version.IsEmpty() ? CString(kNotAvailable) : u"Map Version " + version;
}

}  // namespace

INT_PTR CMainFrame::RunWarningDialog() {
  ApplyShellScreenMode(m_hWnd);
  CWarningDlg warning(this);
  return warning.DoModal();
}

// In this order: the view lets go of the route before the document drops the handles, and
// the map area shows white until the view draws again.
void CMainFrame::OnCloseMaps() {
  ActivateMapView();
  CMapView* view = MapView();
  if (!view) return;
  auto* doc = dynamic_cast<CKavio6Doc*>(view->GetDocument());
  // The list is saved while the maps are still open, ahead of CloseAllMaps below.
  if (doc) SaveOpenMapList(doc->mapPaths, doc->mapCount, view->mapCount);
  // OnInitMenuPopup reads these counts and flags to enable the Clear commands, so zeroing them
  // also greys those commands the next time a menu opens.
  view->routeState.routeCount = 0;
  view->routeState.stopCount = 0;
  view->routeState.routeWords[0] = view->routeState.routeWords[1] = 0;
  view->places.pois.shown = 0;
  view->places.trafficShown = 0;
  view->places.tripTraceShown = 0;
  if (simulationOn) view->OnSimulation();
  if (doc) {
    doc->favoritesShown = 0;
    doc->CloseAllMaps();
  }
  view->ClearRouteState();
  view->HideTapPopup();
  gpsStatusLine.Empty();
  view->HideStatusLine();
  view->ResetNavPanel();
  CRect client;
  view->GetClientRect(client);
  // CClientDC draws at once, without waiting for the WM_PAINT that Invalidate asks for. The white
  // covers the whole client area, which is why the status icons are drawn again after it.
  CClientDC dc(view);
  dc.PatBlt(client.left, client.top, client.Width(), client.Height(), WHITENESS);
  view->DrawStatusIcons(&dc, TRUE);
  view->Invalidate();
  autoOpenCounter = kAutoOpenAfterClose;
}

void CMainFrame::OnAbout() {
  ActivateMapView();
  auto* doc = dynamic_cast<CKavio6Doc*>(GetActiveDocument());
  // Only the first map in the list is reported. The count is tested as well as mapsOpen, so that
  // entry 0 is read only when it is in use.
  const CString versionLine = doc && doc->mapsOpen && doc->mapCount > 0 ? MapVersionLine(doc->mapPaths[0])
                                                                        : CString(u"Open a map and try again.");
  CString text = CString(kProgramVersion) + u"\r\n" + versionLine + u"\r\n\r\n";
  for (LPCTSTR line : kMakerNotice) text += CString(line) + u"\r\n";
  ShowMessageBox(text, 1, 1, 0);
}

void CMainFrame::OnTervoHelp() { ShowMessageBox(kServiceHelp, 1, 1, 0); }

// While a dialog runs its keys are its own: the frame acts only on keys for its windows,
// except Ctrl+Q, which exits from anywhere as the window's close does (the layer ends the
// dialogs and waits first).
BOOL CMainFrame::PreTranslateMessage(MSG* msg) {
  // Ctrl is followed before the test for open dialogs, so a press seen in the frame and a release
  // seen in a dialog still leave the flag right.
  if (msg->message == WM_KEYUP && msg->wParam == VK_CONTROL) keyModifiers &= ~kControlDown;
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_CONTROL) keyModifiers |= kControlDown;
  const bool exitKey = msg->message == WM_KEYDOWN && (msg->wParam == 'Q' || msg->wParam == 'q');
  // This compares the whole modifier value, not just the Ctrl bit: any other bit set in
  // keyModifiers stops the exit.
  if (exitKey && keyModifiers == kControlDown) {
    if (gpsOn) StopGps();
    // The exit is posted, so this handler returns before the command runs; TRUE keeps the Q from
    // reaching the window that has the focus.
    PostMessage(WM_COMMAND, ID_APP_EXIT);
    return TRUE;
  }
  if (!AfxModalStack().empty()) return CFrameWnd::PreTranslateMessage(msg);
  if (msg->message != WM_KEYDOWN) return CFrameWnd::PreTranslateMessage(msg);
  switch (msg->wParam) {
    case VK_OPTIONS_KEY: PostMessage(WM_COMMAND, ID_OPTIONS); return TRUE;
    case VK_VIEW_CYCLE_KEY:
      currentView = NextInViewCycle(currentView);
      SwitchView(currentView);
      // Only arriving at the map changes its navigation view. SendMessage finishes that before the
      // key goes on to the base class, which still sees it because of the break.
      if (currentView == kMapViewIndex) SendMessage(WM_COMMAND, ID_CYCLE_NAVI_VIEW);
      break;
    case VK_MAP_MENU_KEY:
      // The map menu is the map view's: from the other views the map comes first.
      if (currentView != kMapViewIndex) {
        currentView = kMapViewIndex;
        SwitchView(kMapViewIndex);
      }
      // The command is posted after SwitchView has returned, so the menu opens with the map view
      // already chosen.
      PostMessage(WM_COMMAND, ID_MAP_BUTTON_MENU);
      break;
    case VK_EXIT_KEY: AskToExit(); break;
    default: break;
  }
  return CFrameWnd::PreTranslateMessage(msg);
}

// Shared by the exit key and the menu's Exit. Any answer but yes leaves the GPS running and
// changes nothing; after yes the GPS stops before the exit is posted.
void CMainFrame::AskToExit() {
  if (AskYesNo(u"Exit Kavio?", 0) != kYes) return;
  if (gpsOn) StopGps();
  PostMessage(WM_COMMAND, ID_APP_EXIT);
}

// GPS stops first, while the Bluetooth module is still loaded. The function pointers lead into
// that module, so they are dropped before FreeLibrary, and the null handle makes a second pass
// skip the block.
BOOL CMainFrame::DestroyWindow() {
  if (gpsOn) StopGps();
  if (btModule) {
    // BTClose returns once the module has let go of its ports: the window goes at once.
    if (pfnBTClose) pfnBTClose();
    ForgetBluetoothExports();
    FreeLibrary(btModule);
    btModule = nullptr;
  }
  return CFrameWnd::DestroyWindow();
}

// The two fields in turn; Back on the password returns to the user ID.
int CMainFrame::OnLogin() {
  CWinApp* app = AfxGetApp();
  TextEntryQuestion question{.entryKind = kLoginEntryKind, .backAllowed = true};
  int result = 0;
  for (;;) {
    question.title = u"User ID";
    question.text = app->GetProfileString(kSettings, u"Email_ID", u"");
    question.masked = false;
    if (textEntry.Ask(question) != IDOK) {
      result = textEntry.backFlag ? 1 : 0;
      break;
    }
    // The ID is stored as soon as it is accepted. Coming back from the password therefore shows
    // the new ID, and it stays stored even if the password is then cancelled.
    app->WriteProfileString(kSettings, u"Email_ID", textEntry.text);
    question.title = u"Password (case sensitive)";
    question.text = app->GetProfileString(kSettings, u"Password", u"");
    question.masked = true;
    if (textEntry.Ask(question) == IDOK) {
      app->WriteProfileString(kSettings, u"Password", textEntry.text);
      result = 1;
      break;
    }
    // Back goes round to the user ID again; any other way out of the password ends with result
    // still 0.
    if (!textEntry.backFlag) break;
  }
  // The frame's dialog serves other questions after this one: it is left plain and unmasked.
  textEntry.entryKind = COnScreenKeyboard::kPlainEntry;
  textEntry.masked = 0;
  return result;
}

// SetSysColors changes the button colours for the whole system, not just this program. The two
// arrays run in parallel, and the count of 2 must match their length.
void CMainFrame::ApplyColorScheme(int scheme) {
  const ColorScheme& colours = kColorSchemes[ValidScheme(scheme)];
  constexpr int kIndexFlag = 0x40000000;
  const int elements[] = {COLOR_BTNFACE | kIndexFlag, COLOR_BTNTEXT | kIndexFlag};
  const COLORREF values[] = {colours.face, colours.text};
  SetSysColors(2, elements, values);
}

// Rebuilds every row's text from the current values, so OnOptions calls it before each showing. It
// also corrects trackingPeriod, which ChangeOption then steps on from.
void CMainFrame::FillOptionRows(int scheme) {
  // Zero or more means automatic, negative means manual; ChangeOption writes only 0 and -1.
  optionRows[kRowReroute] = autoRoute >= 0 ? u"Auto Re-route" : u"Manual Re-route";
  optionRows[kRowHeading] = headingUp ? u"Heading Up" : u"North Up";
  const LPCTSTR voices[] = {u"Off", u"Default", u"Alternative"};
  // Any style other than 0 and 1 reads as Alternative, which keeps a stray stored value inside the
  // array.
  optionRows[kRowVoice] = CString(u"Voice Guidance - ") + voices[voiceStyle == 0 ? 0 : voiceStyle == 1 ? 1 : 2];
  // This text stands for any option other than 0 and 1. The toll setting shows only together with
  // option 0.
  LPCTSTR route = u"No Hwy";
  if (routeOption == 0)
    route = avoidTolls ? u"Avoid toll road" : u"Fastest";
  else if (routeOption == kRouteShortest)
    route = u"Shortest";
  optionRows[kRowRoute] = CString(u"Route options - ") + route;
  optionRows[kRowNight] = nightView ? u"Night View" : u"Daylight View";
  optionRows[kRowServer] = serverSite == 0 ? u"Tervo Server - Site A" : u"Tervo Server - Site B";
  // A stored period that is none of the row's values shows and becomes 30 seconds.
  if (std::find(std::begin(kTrackingPeriods), std::end(kTrackingPeriods), trackingPeriod) == std::end(kTrackingPeriods))
    trackingPeriod = kTrackingPeriodSetting.defaultValue;
  CString interval;
  // The division drops odd seconds: 120 shows as "2 Min.", 45 as "45 Sec.", and 90 would show as
  // "1 Min.".
  if (trackingPeriod >= kSecondsPerMinute)
    interval.Format(u"%d Min.", trackingPeriod / kSecondsPerMinute);
  else
    interval.Format(u"%d Sec.", trackingPeriod);
  optionRows[kRowTracking] = u"Tracking Interval - " + interval;
  optionRows[kRowTrackingId] = u"Trailcast ID";
  optionRows[kRowLogin] = u"Tervo Navigator User ID";
  optionRows[kRowScheme] = CString(u"Color Scheme - ") + kColorSchemes[ValidScheme(scheme)].name;
}

// TRUE shows the list again, FALSE ends Options. The members change at once and are not put back
// when the list is left; only the scheme is held in the caller's variable until the loop is over.
BOOL CMainFrame::ChangeOption(int row, int& scheme) {
  switch (row) {
    case kRowReroute: autoRoute = autoRoute < 0 ? 0 : -1; return TRUE;
    case kRowHeading: headingUp = headingUp ? 0 : 1; return TRUE;
    case kRowVoice: voiceStyle = (voiceStyle + 1) % kVoiceStyles; return TRUE;
    // As routeOption and avoidTolls the cycle runs (0,0), (1,0), (2,0), (0,1) and back to (0,0):
    // avoiding tolls is option 0 with the flag set, not a fourth option.
    case kRowRoute:
      // Fastest -> Shortest -> No Hwy -> Avoid toll road -> Fastest.
      if (routeOption == 0 && !avoidTolls)
        routeOption = kRouteShortest;
      else if (routeOption == kRouteShortest)
        routeOption = kRouteNoHighway;
      else if (routeOption != 0)
        routeOption = 0, avoidTolls = 1;
      else
        avoidTolls = 0;
      return TRUE;
    case kRowNight: nightView = nightView ? 0 : 1; return TRUE;
    case kRowServer: serverSite = serverSite ? 0 : 1; return TRUE;
    case kRowTracking: {
      const int* at = std::find(std::begin(kTrackingPeriods), std::end(kTrackingPeriods), trackingPeriod);
      // The last period wraps to the first. A period not in the table gives the end pointer, which
      // fails the same test and also starts from the first.
      trackingPeriod = at + 1 < std::end(kTrackingPeriods) ? at[1] : kTrackingPeriods[0];
      return TRUE;
    }
    case kRowTrackingId:
      if (textEntry.Ask({.title = optionRows[kRowTrackingId], .text = trackingId, .backAllowed = true}) == IDOK) {
        trackingId = textEntry.text;
        return TRUE;
      }
      // Back returns to the list with the ID unchanged; any other refusal closes Options.
      return textEntry.backFlag != 0;
    case kRowLogin: return OnLogin() != 0;
    // Checking first makes an out-of-range scheme count as 0, so it steps to 1; scheme 4 gives 5 %
    // 5 and returns to 0.
    case kRowScheme: scheme = (ValidScheme(scheme) + 1) % kSchemeCount; return TRUE;
    default: return FALSE;
  }
}

// The list comes back with the changed row highlighted until the user leaves it.
void CMainFrame::OnOptions() {
  ActivateMapView();
  CWinApp* app = AfxGetApp();
  // Kept apart from the working copy, so that stepping through all five schemes back to the start
  // neither sets the system colours nor writes the profile.
  const int storedScheme = ReadSetting(kColorSchemeSetting);
  int scheme = storedScheme;
  int row = 0;
  for (;;) {
    FillOptionRows(scheme);
    CPickListDlg list(this, optionRows);
    list.title = u"Kavio Options";
    list.count = kOptionRows;
    list.initialSel = row;
    list.extraButton = 1;
    list.extraBitmapUp = IDB_OPTION_CHANGE_UP;
    list.extraBitmapDown = IDB_OPTION_CHANGE_DOWN;
    list.okEnabled = 0;
    const INT_PTR result = list.DoModal();
    // The extra button is the only way to change a row and go round again. Any other way out, or
    // the button with no row selected, ends the loop and goes on to the writes below, so closing
    // the list does not cancel.
    if (result == IDOK || !list.extraPressed || list.selected == CPickListDlg::kNoChoice) break;
    row = list.selected;
    if (!ChangeOption(row, scheme)) break;
  }
  if (scheme != storedScheme) {
    ApplyColorScheme(scheme);
    app->WriteProfileInt(kSettings, u"ColorScheme", scheme);
  }
  app->WriteProfileString(kSettings, u"mTracking_ID", trackingId);
  app->WriteProfileInt(kSettings, u"mServer", serverSite);
  app->WriteProfileInt(kSettings, u"mTracking_Period", trackingPeriod);
  app->WriteProfileInt(kSettings, u"AutoRoute", autoRoute);
  app->WriteProfileInt(kSettings, u"HeadingUp", headingUp);
  app->WriteProfileInt(kSettings, u"VoiceStyle", voiceStyle);
  app->WriteProfileInt(kSettings, u"RouteOption", routeOption);
  // Despite its name this value holds the night view; the colour scheme has its own,
  // "ColorScheme".
  app->WriteProfileInt(kSettings, u"SysColor", nightView);
  // Only style 2 uses the Custom folder; off and default share the main one.
  voiceFolder = voiceStyle == kCustomVoiceStyle ? u"\\Program Files\\Kavio\\Custom\\" : u"\\Program Files\\Kavio\\";
  if (CMapView* view = MapView()) view->ApplyViewSettings();
}
