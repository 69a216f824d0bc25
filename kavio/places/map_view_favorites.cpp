// Saving favorites: the save menu's "Save as Favorite", Save a Place, the export and
// Clear > Favorites.
#include "frame/map_view.h"

void CMapView::SaveAsFavorite(int32_t, int32_t, BOOL) {}
int CMapView::SaveFavoriteEntry(int32_t, int32_t, const CString&, int&) { return 0; }
void CMapView::OnSaveAPlace() {}
void CMapView::ExportFavorites() {}
void CMapView::OnExportFavorites() { ExportFavorites(); }
void CMapView::OnClearFavorites() {}
