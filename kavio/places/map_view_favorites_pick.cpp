// Picking favorites: Find > Favorites, Tools > Delete Favorites, View > Favorites and the
// place chooser's "Favorites".
#include "frame/map_view.h"
#include "frame/utility.h"
#include "places/favorites_dlg.h"

namespace {

// View > Favorites only shows the favorite: above the delete mode, so neither "Set as:" nor
// deletion.
constexpr UINT kShowFavoriteMode = CFavoritesDlg::kDeleteMode + 1;
constexpr LPCTSTR kFoundPlacePrefix = u"Favorites: ";

}  // namespace

void CMapView::OnFavorites(UINT mode) {
  int32_t latitude = 0;
  int32_t longitude = 0;
  CFavoritesDlg dialog(this, places.waypointBookPath, mode, &latitude, &longitude);
  if (dialog.DoModal() != IDOK) return;
  ApplyShellScreenMode(m_hWnd);
  if (dialog.back) {
    ReturnToButtonMenu();
    return;
  }
  const BinPoint point{longitude, latitude};
  if (OpenMapsForPoint(point.x, point.y, FALSE) && mode < CFavoritesDlg::kDeleteMode) {
    foundPlaceText = NamedPointText(kFoundPlacePrefix + dialog.pickedName, point);
    SetPlaceAs(mode, point);
  }
  SetDocumentMark(1, point.y, point.x);
  CenterOnMarkedPlace();
}

void CMapView::OnViewFavorites() { OnFavorites(kShowFavoriteMode); }
