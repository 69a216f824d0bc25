// Picking favorites: Find > Favorites, Tools > Delete Favorites, View > Favorites and the
// place chooser's "Favorites".
#include "frame/map_view.h"
#include "frame/utility.h"
#include "places/favorites_dlg.h"
#include "resources/resource.h"

namespace {

// View > Favorites only shows the favorite: above the delete mode, so neither "Set as:" nor
// deletion.
constexpr UINT kShowFavoriteMode = CFavoritesDlg::kDeleteMode + 1;
constexpr LPCTSTR kFoundPlacePrefix = u"Favorites: ";
// The found-place text's empty place and range fields between the name and the point.
constexpr LPCTSTR kEmptyPlaceFields = u"!!!";

}  // namespace

void CMapView::OnFavorites(UINT mode) {
  int32_t latitude = 0;
  int32_t longitude = 0;
  CFavoritesDlg dialog(this, places.waypointBookPath, mode, &latitude, &longitude);
  if (dialog.DoModal() != IDOK) return;
  ApplyShellScreenMode(m_hWnd);
  if (dialog.back) {
    menuReturn = 1;
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, ID_MAP_BUTTON_MENU);
    return;
  }
  const BinPoint point{longitude, latitude};
  if (OpenMapsForPoint(point.x, point.y, FALSE) && mode < CFavoritesDlg::kDeleteMode) {
    foundPlaceText = kFoundPlacePrefix + dialog.pickedName + kEmptyPlaceFields + FormatPointText(point);
    SetPlaceAs(mode, point);
  }
  SetDocumentMark(1, point.y, point.x);
  CenterOnMarkedPlace();
}

void CMapView::OnViewFavorites() { OnFavorites(kShowFavoriteMode); }
