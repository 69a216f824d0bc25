// The first step of an address search: how to search, the region, the city or postal code,
// and the map of the region that holds it.
#include <algorithm>

#include "address/city_name_dlg.h"
#include "address/country_tables.h"
#include "frame/button_menu_dlg.h"
#include "frame/kavio_doc.h"
#include "frame/map_view.h"
#include "frame/message_box.h"
#include "frame/profile_settings.h"
#include "frame/utility.h"
#include "resources/resource.h"

namespace {

// The values are positions on the menu page, so they must keep the order of its items; the last
// one is the item count.
enum RegionMenuItem { kItemCityName, kItemPostalCode, kItemStreetName, kRegionMenuItems };
constexpr int kGoOn = 1;
constexpr int kStopped = 0;
// Tells the caller that the city dialog was left by its back key, for callers that allow it.
constexpr int kOtherCityBack = 2;
constexpr int kStraightToCity = 1;
// Must equal what SelectCountryAndState returns for a chosen or kept region.
constexpr int kCountryChosen = 1;
constexpr int kUsa = 0;
constexpr int kCanada = 1;
constexpr int kUsZipLength = 5;
constexpr int kStateCodeLength = 2;
constexpr LPCTSTR kPostalCodeTitle = u"Zip/Postal Code";
constexpr LPCTSTR kHighwayMapPrefix = u"Hwy_";
constexpr LPCTSTR kMapExtension = u".tgx";
constexpr LPCTSTR kDownloadFirst =
    u"\r\nto your mobile device first\r\n"
    u"Due to precision of the map data and accuracy of GPS position Kavio may not be able to automatically open "
    u"some maps if you are near the boundary.";
constexpr int kDownloadMessageMs = 5000;

// ReverseFind gives -1 for a missing separator, so a bare name starts at 0 and comes back whole;
// "\Maps\TX.tgx" gives "TX.tgx".
CString FileNameOf(const CString& path) {
  return path.Mid(std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/')) + 1);
}

CString WithoutExtension(const CString& name) {
  const int dot = name.ReverseFind(u'.');
  return dot < 0 ? name : name.Left(dot);
}

// The open maps' file names, without folders.
std::vector<CString> OpenMapNames(const CView& view) {
  std::vector<CString> names;
  const auto* doc = dynamic_cast<const CKavio6Doc*>(view.GetDocument());
  if (!doc) return names;
  // The count is clamped before it indexes mapPaths: a negative one lists nothing, a large one
  // stops at kMaxListedMaps.
  for (int i = 0; i < std::clamp(doc->mapCount, 0, kMaxListedMaps); ++i) names.push_back(FileNameOf(doc->mapPaths[i]));
  return names;
}

bool IsFiveDigitCode(const CString& text) {
  if (text.GetLength() != kUsZipLength) return false;
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] < u'0' || text[i] > u'9') return false;
  return true;
}

// Whether a region file of the country lists the code. Five-digit codes are local codes in
// many European countries, so only a code none of them knows is taken for a US ZIP code.
bool CountryHoldsCode(CRegionSelector& selector, int country, const CString& code) {
  // Searches the country's regions row by row until one lists the code. A region whose file list
  // cannot be built is passed over. The selector is left holding the last region tried, so later
  // searches must build their own list.
  for (int row = 0; row < selector.RowCount(country); ++row) {
    if (!selector.BuildRegionFileList(country, RegionCode(country, row))) continue;
    selector.matches.clear();
    selector.SearchRegionFiles(code);
    if (!selector.matches.empty()) return true;
  }
  return false;
}

void WriteSetting(LPCTSTR name, int value) { AfxGetApp()->WriteProfileInt(kSettings, name, value); }

}  // namespace

// One open map with the prefix is enough. Otherwise the selector names a highway map for the
// current country, and nothing is requested when it has none.
void CMapView::EnsureHighwayMapOpen() {
  for (const CString& name : OpenMapNames(*this))
    if (name.Left(CString(kHighwayMapPrefix).GetLength()) == kHighwayMapPrefix) return;
  CString highwayMap;
  if (CRegionSelector::ChooseHighwayMap(highwayMap, address.countryIndex)) RequestMapOpen(highwayMap);
}

// Sets the country and state a postal code points to, and stores them.
static void FollowPostalCode(AddressState& address, const CString& code) {
  // The country is settled before the state, because the state lookup below depends on it. With
  // another country selected, "75201" switches to the USA only if no region file there lists it.
  // "7520" or a code with letters never switches.
  if (IsFiveDigitCode(code) && address.countryIndex != kUsa &&
      !CountryHoldsCode(address.regionSelector, ClampRegion(address.countryIndex, 0).country, code)) {
    address.countryIndex = kUsa;
    WriteSetting(u"CountryIndex", kUsa);
  }
  // Only these two countries derive a state from the code; elsewhere stateIndex stays and the
  // caller clamps it.
  if (address.countryIndex != kUsa && address.countryIndex != kCanada) return;
  const CString state = CRegionSelector::StateOfPostalCode(address.countryIndex, code);
  // An unknown code keeps the former state index, though the country may already have changed and
  // been stored.
  if (state.IsEmpty()) return;
  const auto rows = CountryAt(address.countryIndex).rows;
  for (size_t row = 0; row < rows.size(); ++row) {
    // Table rows start with the two-character state code, and the first row that matches is taken.
    if (CString(rows[row]).Left(kStateCodeLength) != state) continue;
    address.stateIndex = static_cast<int>(row);
    WriteSetting(u"StateIndex", address.stateIndex);
    return;
  }
}

// Compares without case or extension, so an open "tx.TGX" satisfies region "TX". Otherwise the
// result is that of the open request, or kStopped when the file is not on the device.
int CMapView::OpenRegionMap(const CString& regionName) {
  for (const CString& name : OpenMapNames(*this))
    if (WithoutExtension(name).CompareNoCase(regionName) == 0) return kGoOn;
  // Asked for before the file check, so the highway map opens even when the region's own map still
  // has to be downloaded.
  EnsureHighwayMapOpen();
  const CString mapFile = regionName + kMapExtension;
  if (!FileExistsOnStorage(mapFile)) {
    ShowMessageBox(u"Download map file:\r\n" + mapFile + kDownloadFirst, 1, 1, kDownloadMessageMs);
    return kStopped;
  }
  return RequestMapOpen(mapFile);
}

// Each turn of the loop is one pass from the menu to a result, and a back key in a later dialog
// starts the next turn. On kGoOn the search can continue with text and byPostalCode; kStopped ends
// it.
int CMapView::SelectSearchRegion(int menuStart, UINT& byPostalCode, CString& text, int entryMode, BOOL askCountry,
                                 BOOL allowOtherCity) {
  bool showMenu = entryMode != kStraightToCity;
  for (;;) {
    int item = kItemCityName;
    if (showMenu) {
      const int chosen = RunPagedButtonMenu(menuStart, kRegionMenuItems);
      if (chosen < IDC_MENU_ITEM_FIRST || chosen >= IDC_MENU_ITEM_FIRST + kRegionMenuItems) return kStopped;
      item = chosen - IDC_MENU_ITEM_FIRST;
      // A street search needs no place, so it leaves with empty text before the country is asked
      // and without touching byPostalCode.
      if (item == kItemStreetName) {
        text.Empty();
        return kGoOn;
      }
    }
    // The straight-to-city entry skips the menu on the first pass only; going back from there
    // shows it.
    showMenu = true;
    if (askCountry) {
      const int region = SelectCountryAndState();
      if (region == CButtonMenuDlg::kPreviousPage) continue;
      if (region != kCountryChosen) return kStopped;
    }
    if (item == kItemCityName) {
      byPostalCode = 0;
      CCityNameDlg dialog(this);
      const RegionRef current = ClampRegion(address.countryIndex, address.stateIndex);
      dialog.countryIndex = static_cast<UINT>(current.country);
      dialog.regionIndex = static_cast<UINT>(current.row);
      if (dialog.DoModal() != IDOK) {
        if (!dialog.backFlag) return kStopped;
        if (allowOtherCity) return kOtherCityBack;
        continue;
      }
      text = dialog.result;
    } else {
      byPostalCode = 1;
      CTextEntryDlg& entry = address.textEntry;
      if (entry.Ask({.title = kPostalCodeTitle, .page = COnScreenKeyboard::kDigitPage, .backAllowed = true}) != IDOK) {
        if (!entry.backFlag) return kStopped;
        continue;
      }
      text = entry.text;
      text.MakeUpper();
      // Must run before the region is clamped below, so that the search looks in the state the
      // code points to.
      FollowPostalCode(address, text);
    }
    text.MakeUpper();
    const RegionRef region = ClampRegion(address.countryIndex, address.stateIndex);
    CString regionName;
    const int found = address.regionSelector.FindRegionOfPlace(
        regionName, region.country, RegionCode(region.country, region.row), text, byPostalCode);
    // Negative ends the search, zero goes on without a map to open, and a positive result has
    // filled regionName.
    if (found < 0) return kStopped;
    if (found == 0) return kGoOn;
    return OpenRegionMap(regionName);
  }
}
