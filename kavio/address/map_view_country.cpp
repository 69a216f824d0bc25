// The country-and-state menu of the map view: keep the current region, or pick a country and
// then one of its states, provinces or regions.
#include <vector>

#include "address/country_tables.h"
#include "frame/button_menu_dlg.h"
#include "frame/map_view.h"
#include "frame/pick_list_dlg.h"
#include "frame/profile_settings.h"
#include "resources/resource.h"

namespace {

constexpr int kRegionMenu = 0;
constexpr int kItemCountry = 22;
constexpr int kRegionMenuItems = 2;  // the current region, "Other State"
constexpr int kKeepRegion = IDC_MENU_ITEM_FIRST;
constexpr int kOtherState = IDC_MENU_ITEM_FIRST + 1;
constexpr int kChosen = 1;
constexpr int kCancelled = IDCANCEL;
constexpr int kBack = CButtonMenuDlg::kPreviousPage;
constexpr LPCTSTR kCountryTitle = u"Select a Country";
constexpr LPCTSTR kStateTitle = u"State/Province";

struct Pick {
  int outcome = kCancelled;
  int row = 0;
};

// A pick list whose extra soft key is the back key. OK without a selected line is a cancel.
Pick PickRow(CWnd* parent, LPCTSTR title, const std::vector<CString>& rows, int selected) {
  CPickListDlg list(parent, rows.data());
  list.title = title;
  list.count = static_cast<int>(rows.size());
  list.initialSel = selected;
  list.extraButton = 1;
  if (list.DoModal() != IDOK) return {list.extraPressed ? kBack : kCancelled};
  if (list.selected == CPickListDlg::kNoChoice) return {kCancelled};
  return {kChosen, list.selected};
}

std::vector<CString> CountryNames() {
  std::vector<CString> names;
  for (const CountryInfo& country : CountryTable()) names.emplace_back(country.name);
  return names;
}

std::vector<CString> RegionRows(int countryIndex) {
  std::vector<CString> rows;
  for (const char16_t* row : CountryAt(countryIndex).rows) rows.emplace_back(row);
  return rows;
}

}  // namespace

int CMapView::SelectCountryAndState() {
  // The menu's back key steps the paged menus' start; this menu is not one of them.
  const int pagedStart = subMenuStart;
  const int item = RunButtonMenu(kRegionMenu, kItemCountry, kRegionMenuItems);
  subMenuStart = pagedStart;
  if (item == kBack) return kBack;
  if (item == kKeepRegion) return kChosen;
  if (item != kOtherState) return kCancelled;
  return PickCountryAndState();
}

int CMapView::PickCountryAndState() {
  const RegionRef current = ClampRegion(address.countryIndex, address.stateIndex);
  const Pick country = PickRow(this, kCountryTitle, CountryNames(), current.country);
  if (country.outcome != kChosen) return country.outcome;
  address.countryIndex = country.row;
  AfxGetApp()->WriteProfileInt(kSettings, u"CountryIndex", country.row);
  address.stateIndex = ClampRegion(country.row, address.stateIndex).row;

  const Pick state = PickRow(this, kStateTitle, RegionRows(country.row), address.stateIndex);
  if (state.outcome != kChosen) return state.outcome;
  address.stateIndex = state.row;
  AfxGetApp()->WriteProfileInt(kSettings, u"StateIndex", state.row);
  return kChosen;
}
