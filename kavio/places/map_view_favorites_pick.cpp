// Picking favorites: Find > Favorites, Tools > Delete Favorites, View > Favorites and the
// place chooser's "Favorites".
#include "frame/map_view.h"

void CMapView::OnFavorites(UINT) {}
void CMapView::OnViewFavorites() {}
