// The Find menu's address and intersection commands: a lookup, then the place used by the
// command's place mode.
#include "frame/map_view.h"
#include "resources/resource.h"

namespace {

// Place modes of SetPlaceAs: the destination at once, or "Set as:" (8 from the menu, 2 from
// the soft-key bars).
constexpr UINT kModeDestination = 0;
constexpr UINT kModeMenu = 8;
constexpr UINT kModeSoftKeys = 2;

UINT PlaceModeOf(UINT id) {
  switch (id) {
    case ID_FIND_ADDRESS_DESTINATION:
    case ID_FIND_INTERSECTION_DESTINATION: return kModeDestination;
    case ID_FIND_ADDRESS_SET_AS:
    case ID_FIND_INTERSECTION_SET_AS: return kModeSoftKeys;
    default: return kModeMenu;
  }
}

}  // namespace

int CMapView::FindAddressAndSetAs(UINT mode) {
  BinPoint point{0, 0};
  if (!AddressLookup(point, 0)) return 0;
  return SetPlaceAs(mode, point);
}

int CMapView::FindIntersectionAndSetAs(UINT mode) {
  BinPoint point{0, 0};
  if (!IntersectionLookup(point)) return 0;
  return SetPlaceAs(mode, point);
}

void CMapView::OnFindAddress(UINT id) { FindAddressAndSetAs(PlaceModeOf(id)); }

void CMapView::OnFindIntersection(UINT id) { FindIntersectionAndSetAs(PlaceModeOf(id)); }
