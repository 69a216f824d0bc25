// Zoom by the timed slider on a logarithmic scale, bird view on and off, and the map's
// touch menu with its pages.
#include <algorithm>
#include <cmath>

#include "address/country_tables.h"
#include "frame/button_menu_dlg.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/profile_settings.h"
#include "frame/utility.h"
#include "frame/zoom_slider_dlg.h"
#include "resources/resource.h"

namespace {

constexpr int kBoxPanel = 2, kWholeViewPanel = 3;
constexpr int kZoomIn = 0, kZoomOut = 1;
// The slider runs from log10(1) at scale 8 to log10(maxScale - 7) at maxScale.
constexpr int kScaleOffset = 7;
constexpr int kSliderSpan = 100;
constexpr int kBirdViewLevel = 2;
constexpr int kMainMenu = 1;
// Compared with the index of a page's first item, not with a page number.
constexpr int kMainMenuPages = 16;
// Main menu items that need a route or a destination.
constexpr int kItemTextDirections = 5, kItemShowDestination = 7, kItemClearRoute = 10;
// Region menu items that need a destination or an origin.
constexpr int kItemCurrentDestination = 11, kItemCurrentOrigin = 12, kItemNearDestination = 21;
// The region menu's item that names the current country and region.
constexpr int kItemCountry = 22;
constexpr int kAddressFields = 4;

}  // namespace

BOOL CMapView::CanZoomIn() const {
  // Modes 2 and 3 of naviMode block zooming in both directions, as does having no map open.
  return mapsOpen && proj.scale > kMinScale && naviMode != kBoxPanel && naviMode != kWholeViewPanel;
}

BOOL CMapView::CanZoomOut() const {
  return mapsOpen && proj.scale < proj.maxScale && naviMode != kBoxPanel && naviMode != kWholeViewPanel;
}

void CMapView::UpdateZoomIn(CCmdUI* ui) { ui->Enable(CanZoomIn()); }
void CMapView::UpdateZoomOut(CCmdUI* ui) { ui->Enable(CanZoomOut()); }

void CMapView::OnZoomIn() {
  CZoomSliderDlg dialog(this);
  ZoomWithSlider(kZoomIn, dialog);
}

void CMapView::OnZoomOut() {
  CZoomSliderDlg dialog(this);
  ZoomWithSlider(kZoomOut, dialog);
}

void CMapView::ZoomWithSlider(int mode, CZoomSliderDlg& dialog) {
  // The popup was placed for the old scale, so it goes before the scale can change.
  HideTapPopup();
  // With the whole range at one scale there is nothing to slide over.
  if (proj.maxScale <= kMinScale) return;
  ApplyShellScreenMode(m_hWnd);
  CRect client;
  GetClientRect(client);
  ClientToScreen(client);
  dialog.anchorX = client.right;
  dialog.anchorY = client.bottom;
  // The slider opens one step on, at half or double the present scale, so that leaving it
  // untouched still zooms.
  int s = mode == kZoomIn ? proj.scale / 2 : mode == kZoomOut ? proj.scale * 2 : proj.scale;
  s = std::clamp(s, kMinScale, proj.maxScale);
  const double span = std::log10(static_cast<double>(proj.maxScale - kScaleOffset));
  // With a largest scale of 1007 the span is 3. Zooming in from 214 gives s = 107, and log10(100)
  // / 3 * 100 is cut to position 66.
  dialog.position = static_cast<int>(std::log10(static_cast<double>(s - kScaleOffset)) / span * kSliderSpan);
  // The dialog's return value is not looked at: its position counts however it was closed.
  dialog.DoModal();
  // The reverse of the formula above. Position 0 gives 1 + 7 = 8, and position 66 with a span of 3
  // gives 95.5 + 7, cut to 102, so rounding can move the scale slightly.
  const int n = static_cast<int>(std::pow(10.0, dialog.position * span / kSliderSpan) + kMinScale - 1);
  if (n == proj.scale) return;
  wantedScale = n;
  SetScale(n);
  SetExtents(proj.client.left, proj.client.top, proj.client.right, proj.client.bottom);
  Redraw();
}

// Changes the frame's setting and the stored profile, not the view's copy. The closing
// ApplyViewSettings finds the difference, rebuilds the tables and redraws, so it has to come last.
void CMapView::OnToggleBirdView() {
  CMainFrame* frame = GetMainFrame();
  if (!frame) return;
  CWinApp* app = AfxGetApp();
  if (frame->birdView != 0) {
    frame->birdView = 0;
  } else {
    SetScale(kBirdViewScale);
    frame->birdView = kBirdViewLevel;
    // Bird view is shown with the heading up, so that is switched on and stored as well; turning
    // bird view off leaves it on.
    frame->headingUp = 1;
    app->WriteProfileInt(kSettings, u"HeadingUp", 1);
  }
  app->WriteProfileInt(kSettings, u"BirdView", frame->birdView);
  ApplyViewSettings(TRUE);
}

// With no map open the touch menu's commands have nothing to act on: the full menu comes
// instead, with Maps > Open first and Exit last.
void CMapView::OnMapMenu() {
  if (!mapsOpen) {
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, ID_MAPS_MENU);
    return;
  }
  // The return mark works once: after ReturnToButtonMenu the menu opens at the page it was left
  // on, otherwise at the first.
  if (!menuReturn) menuStart = 0;
  menuReturn = 0;
  RunButtonMenu(kMainMenu, menuStart, kMainMenuItems);
}

// The main menu turns its pages here, posts the chosen command and returns 0. Other menus return
// the item or the page code, and RunPagedButtonMenu acts on it. Leaving the dialog gives IDCANCEL
// in both cases.
int CMapView::RunButtonMenu(int mode, int first, int count) {
  CButtonMenuDlg dialog(this);
  dialog.mainMenuKind = mode;
  std::fill(std::begin(dialog.enabled), std::end(dialog.enabled), 1);
  for (CString& label : dialog.labels) label.Empty();
  const int hasRoute = routeState.routeCount > 0 ? 1 : 0;
  const int hasDestination = routeState.destination.count > 0 ? 1 : 0;
  if (mode == kMainMenu) {
    dialog.enabled[kItemTextDirections] = hasRoute;
    dialog.enabled[kItemClearRoute] = hasRoute;
    dialog.enabled[kItemShowDestination] = hasDestination;
  } else {
    dialog.title = RegionMenuTitle(address.countryIndex, address.stateIndex);
    dialog.labels[kItemCountry] = CountryAndRegionText(address.countryIndex, address.stateIndex);
    dialog.enabled[kItemCurrentDestination] = hasDestination;
    dialog.enabled[kItemNearDestination] = hasDestination;
    dialog.enabled[kItemCurrentOrigin] = routeState.origin.count > 0 ? 1 : 0;
  }
  for (int start = first;;) {
    dialog.firstItem = start;
    dialog.itemCount = count;
    if (dialog.DoModal() != IDOK) return IDCANCEL;
    const int item = dialog.result;
    if (item == CButtonMenuDlg::kPreviousPage) {
      if (mode != kMainMenu) {
        // Outside the main menu just the start moves; the caller checks it against its own range
        // and opens the next page.
        subMenuStart -= CButtonMenuDlg::kPageItems;
        return item;
      }
      // Going back from the first page leaves this menu for the Maps menu.
      if (start < 1) {
        if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, ID_MAPS_MENU);
        return 0;
      }
      start -= CButtonMenuDlg::kPageItems;
      continue;
    }
    if (item == CButtonMenuDlg::kNextPage) {
      if (mode != kMainMenu) {
        subMenuStart += CButtonMenuDlg::kPageItems;
        return item;
      }
      start += CButtonMenuDlg::kPageItems;
      if (start >= kMainMenuPages) start = 0;
      continue;
    }
    if (mode != kMainMenu) return item;
    // Remembered so that a submenu opened by this command can lead back to the same page.
    menuStart = start;
    // The item number itself is the command id. Posting lets this dialog go away before the
    // command runs.
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, static_cast<WPARAM>(item));
    return 0;
  }
}

void CMapView::ReturnToButtonMenu() {
  menuReturn = 1;
  if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, ID_MAP_BUTTON_MENU);
}

// Runs a submenu over the items from first to first + count - 1 and returns the chosen one, or 0
// when it was left.
int CMapView::RunPagedButtonMenu(int first, int count) {
  subMenuStart = first;
  for (int left = count;;) {
    const int item = RunButtonMenu(0, subMenuStart, left);
    if (item == IDCANCEL) return 0;
    if (item == CButtonMenuDlg::kPreviousPage) {
      // A step back before the first item leads to the main menu, while a step past the last one
      // wraps round to the first.
      if (subMenuStart < first) {
        ReturnToButtonMenu();
        return 0;
      }
      // The items from the new page to the end: with first 20, count 12 and the page at 26, six
      // are left.
      left = first + count - subMenuStart;
      continue;
    }
    if (item == CButtonMenuDlg::kNextPage) {
      if (subMenuStart >= first + count) subMenuStart = first;
      left = first + count - subMenuStart;
      continue;
    }
    return item;
  }
}

void CMapView::SplitDestinationAddress() {
  CString fields[kAddressFields];
  const CString& text = address.destinationText;
  int field = 0;
  // The field limit stops the loop at the fourth separator, before a write past the array.
  for (int i = 0; i < text.GetLength() && field < kAddressFields; ++i) {
    if (text[i] == u'!')
      ++field;
    else
      fields[field] += text[i];
  }
  const CString& street = fields[0];
  const CString& city = fields[1];
  const CString& house = fields[2];
  // The house number moves in front of the street: "Oak St!Salem!12!OR" gives the lines "12 Oak
  // St", "Salem" and "OR". Without a number the street stands alone, with no leading space.
  address.destinationLines[0] = house.IsEmpty() ? street : house + u" " + street;
  address.destinationLines[1] = city;
  address.destinationLines[2] = fields[3];
}
