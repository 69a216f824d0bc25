// The Find menu's place commands on the map view: the place chooser, the contact lookup and
// the favorites picker, the save menu of a found place, and the point text a place keeps.
#include <cstdint>

#include "frame/button_menu_dlg.h"
#include "frame/map_units.h"
#include "frame/map_view.h"
#include "frame/point_text.h"
#include "resources/resource.h"

namespace {

// The place modes the commands hand on: 0 the destination at once, 8 and 2 "Set as:".
constexpr UINT kModeDestination = 0;
constexpr UINT kModeSetAs = 8;
constexpr UINT kModeSetAsFromBar = 2;
constexpr UINT kModeDeleteFavorites = 9;

// The chooser's items of the find menu: Favorites, Recent Destinations, Outlook Contacts.
constexpr int kChooserFirstItem = 7;
enum ChooserItem { kChooseFavorites, kChooseRecent, kChooseContact, kChooserItems };
// The save menu's items: Save as Favorite, Save as Home, Save to Contact.
constexpr int kSaveFirstItem = 14;
enum SaveItem { kSaveFavorite, kSaveHome, kSaveContact, kSaveItems };

// The menu's item on its page, or -1 when it was cancelled.
int ChosenItem(int result, int items) {
  const int item = result - IDC_MENU_ITEM_FIRST;
  return item >= 0 && item < items ? item : -1;
}

// The command's word may carry its source in the high half.
UINT ModeOfCommand(UINT command, UINT destinationId, UINT setAsId) {
  const UINT id = LOWORD(command);
  if (id == destinationId) return kModeDestination;
  return id == setAsId ? kModeSetAs : kModeSetAsFromBar;
}

}  // namespace

BOOL CMapView::ParsePointText(const CString& text, BinPoint& point) {
  return kavio::ReadPointText(text, point) ? TRUE : FALSE;
}

void CMapView::SavePlaceMenu(int32_t x, int32_t y, const CString& name) {
  switch (ChosenItem(RunPagedButtonMenu(kSaveFirstItem, kSaveItems), kSaveItems)) {
    case kSaveFavorite: SaveAsFavorite(x, y, TRUE); break;
    case kSaveHome: SetHome(kavio::DegreesFromMapUnits(y), kavio::DegreesFromMapUnits(x)); break;
    case kSaveContact: SaveAsContact(name); break;
    default: break;
  }
}

void CMapView::ChoosePlaceAndSetAs(UINT mode) {
  switch (ChosenItem(RunPagedButtonMenu(kChooserFirstItem, kChooserItems), kChooserItems)) {
    case kChooseFavorites: OnFavorites(mode); break;
    case kChooseRecent: OpenRecentDestinations(); break;
    case kChooseContact: FindContactAndSetAs(mode); break;
    default: break;
  }
}

void CMapView::OnFindContactCommand(UINT id) {
  FindContactAndSetAs(ModeOfCommand(id, ID_FIND_CONTACT, ID_FIND_CONTACT_SET_AS));
}

void CMapView::OnChoosePlaceCommand(UINT id) {
  ChoosePlaceAndSetAs(ModeOfCommand(id, ID_CHOOSE_PLACE, ID_CHOOSE_PLACE_SET_AS));
}

void CMapView::OnFindFavorites() { OnFavorites(kModeSetAs); }

void CMapView::OnDeleteFavorites() { OnFavorites(kModeDeleteFavorites); }
