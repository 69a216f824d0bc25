// The places services' layers over the map: found places, traffic, the trip trace and
// the recorded trip points. The map draws a layer only while its shown flag is set; the
// drawing comes with each service.
#include "frame/map_view.h"

void CMapView::DrawFoundPlaces(CDC*) {}
void CMapView::DrawTraffic(CDC*) {}
void CMapView::DrawTripTrace(CDC*) {}
void CMapView::DrawTripPoints(CDC*) {}
