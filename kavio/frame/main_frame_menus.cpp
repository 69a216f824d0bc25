// The frame's menus: which commands of a menu being opened are enabled and checked, and the
// full menu popped up from the touch menu.
#include <algorithm>
#include <vector>

#include "frame/kavio_doc.h"
#include "frame/main_frame.h"
#include "frame/map_files.h"
#include "frame/map_view.h"
#include "frame/utility.h"
#include "resources/resource.h"

namespace {

constexpr LPCTSTR kRecentFileRow = u"Recent File";

// Where the full menu opens: just below the top bar, at the screen's left edge.
constexpr int kFullMenuX = 1;
constexpr int kFullMenuY = 27;
constexpr int kFullMenuPosition = 0;

constexpr UINT kNeedMaps[] = {ID_MAPS_LIST,
                              ID_MAPS_CLOSE,
                              ID_VIEW_POIS_FOUND,
                              ID_VIEW_TRAFFIC,
                              ID_VIEW_TRIP_TRACE,
                              ID_VIEW_FAVORITES,
                              ID_PLACESEEK,
                              ID_TRAILCAST,
                              ID_MAPFETCH,
                              ID_LOGIN,
                              ID_FIND_RECENT_DESTINATIONS,
                              ID_FIND_CONTACT_SET_AS,
                              ID_CHOOSE_PLACE_SET_AS,
                              ID_FIND_ADDRESS,
                              ID_FIND_INTERSECTION,
                              ID_FIND_POI};
// Commands that act on the map or the route on it: greyed too while no map is open, so that
// the menus stay usable then (Maps > Open, the GPS, Options, Exit).
constexpr UINT kNeedMapsToo[] = {ID_TEXT_DIRECTIONS, ID_VIEW_DESTINATION, ID_VIEW_ORIGIN, ID_MULTI_STOP_EDITOR,
                                 ID_VIEW_FULL_ROUTE, ID_FIND_FAVORITES,   ID_ROUTE_NEW,   ID_ROUTE_REVERSE,
                                 ID_SIMULATION,      ID_SAVE_A_PLACE};
constexpr UINT kNeedGpsOff[] = {ID_GPS_COM_PORT, ID_GPS_BAUD_RATE, ID_GPS_BLUETOOTH};

// "Recent File" in the menu being opened becomes one row a recent map ("1 lehtola.tgx"),
// or stays one greyed row when there is none. The rows are made again each time the menu
// opens, so a menu opened twice lists the maps once.
void ListRecentMaps(CMenu& menu) {
  int at = -1;
  for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
    const UINT id = menu.GetMenuItemID(i);
    if (id < ID_FILE_MRU_FILE1 || id > ID_FILE_MRU_FILE16) continue;
    if (at < 0) at = i;
    menu.DeleteMenu(static_cast<UINT>(i--), MF_BYPOSITION);
  }
  if (at < 0) return;
  const std::vector<CString>& maps = AfxGetApp()->RecentFiles();
  if (maps.empty()) {
    menu.InsertMenu(static_cast<UINT>(at), MF_BYPOSITION | MF_GRAYED, ID_FILE_MRU_FILE1, kRecentFileRow);
    return;
  }
  const size_t count = std::min<size_t>(maps.size(), ID_FILE_MRU_FILE16 - ID_FILE_MRU_FILE1 + 1);
  for (size_t i = 0; i < count; ++i) {
    CString row;
    row.Format(u"%d ", static_cast<int>(i + 1));
    menu.InsertMenu(static_cast<UINT>(at) + static_cast<UINT>(i), MF_BYPOSITION,
                    ID_FILE_MRU_FILE1 + static_cast<UINT>(i), row + FileNameOf(maps[i]));
  }
}

}  // namespace

void CMainFrame::EnableMenuCommand(CMenu& menu, UINT id, BOOL enable) {
  menu.EnableMenuItem(id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

void CMainFrame::SetMenuCheck(CMenu& menu, UINT id, BOOL check) {
  menu.CheckMenuItem(id, MF_BYCOMMAND | (check ? MF_CHECKED : MF_UNCHECKED));
}

// The rules act on the menu being opened: the frame's own bar is never shown, and greying
// its commands would leave the pop-up offering commands that need maps while none is open.
void CMainFrame::OnInitMenuPopup(CMenu* menu, UINT index, BOOL sysMenu) {
  CFrameWnd::OnInitMenuPopup(menu, index, sysMenu);
  ActivateMapView();
  if (!menu) return;
  CMapView* view = MapView();
  auto* doc = view ? dynamic_cast<CKavio6Doc*>(view->GetDocument()) : nullptr;
  const BOOL mapsOpen = doc && doc->mapsOpen;
  for (UINT id : kNeedMaps) EnableMenuCommand(*menu, id, mapsOpen);
  for (UINT id : kNeedMapsToo) EnableMenuCommand(*menu, id, mapsOpen);
  // Flowwatch asks the service's other pages outside its service area, so it runs wherever a
  // map is open, as it does from the touch menu (which opens only with a map).
  EnableMenuCommand(*menu, ID_FLOWWATCH, mapsOpen);
  EnableMenuCommand(*menu, ID_CLEAR_POIS_FOUND, view && view->places.pois.shown);
  EnableMenuCommand(*menu, ID_CLEAR_TRAFFIC, view && view->places.trafficShown);
  EnableMenuCommand(*menu, ID_CLEAR_TRIP_TRACE, view && view->places.tripTraceShown);
  EnableMenuCommand(*menu, ID_CLEAR_FAVORITES, doc && doc->favoritesShown);
  EnableMenuCommand(*menu, ID_CLEAR_ROUTE, view && view->routeState.routeCount > 0);
  EnableMenuCommand(*menu, ID_CLEAR_MULTI_STOP, view && view->routeState.stopCount > 0);
  EnableMenuCommand(*menu, ID_MY_FRIENDS, sharingOn && friendCount >= 1);
  for (UINT id : kNeedGpsOff) EnableMenuCommand(*menu, id, !gpsOn);
  SetMenuCheck(*menu, ID_GPS_BLUETOOTH, useBluetooth);
  SetMenuCheck(*menu, ID_TRAILCAST, sharingOn);
  SetMenuCheck(*menu, ID_RECORD_TRIP_TRACE, view && view->places.trip.recording);
  ListRecentMaps(*menu);
}

// Exit from the menu asks first, as the exit key does; the other commands go to the frame
// as any chosen command.
void CMainFrame::OnMapsMenuPopup() {
  CMenu bar;
  if (!bar.LoadMenu(IDR_MAIN_MENU)) return;
  SetForegroundWindow();
  UINT chosen = 0;
  if (CMenu* menu = bar.GetSubMenu(kFullMenuPosition))
    chosen = static_cast<UINT>(menu->TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, kFullMenuX, kFullMenuY, this));
  bar.DestroyMenu();
  if (chosen == ID_APP_EXIT)
    AskToExit();
  else if (chosen != 0)
    PostMessage(WM_COMMAND, chosen);
}
