// The recent destinations and Home.
#include "frame/map_view.h"

void CMapView::SaveRecentDestination() {}
void CMapView::OnRecentDestinations(UINT) {}
void CMapView::OnFindRecentDestinations() {}
void CMapView::OpenRecentDestinations() {}
void CMapView::SetHome(double, double) {}
void CMapView::GoHome() {}
void CMapView::OnGoHome() { GoHome(); }
