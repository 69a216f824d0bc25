// Find > Outlook Contacts: a contact's address found on the map through the address index of
// the open maps, or its kept position opened at once, and the place used as a route end.
#include <vector>

#include "address/address_parser.h"
#include "address/city_index.h"
#include "address/city_street_picker_dlg.h"
#include "address/contact_name_dlg.h"
#include "address/country_tables.h"
#include "address/house_locator.h"
#include "address/house_number_dlg.h"
#include "address/index_files.h"
#include "address/index_loaders.h"
#include "address/zip_street_picker_dlg.h"
#include "frame/map_view.h"
#include "frame/message_box.h"
#include "frame/utility.h"
#include "places/contact_lookup.h"

namespace {

constexpr LPCTSTR kNoMapOpen = u"Please open a map first!";
constexpr LPCTSTR kNoAddress = u"No address or Lat/Lon found.";
constexpr LPCTSTR kStoreQuestion = u"Would you like to store the latitude & longitude to this Contact?";
constexpr LPCTSTR kExtendQuestion = u"No address available from the contact. Would you like to extend the search?";
constexpr LPCTSTR kNotFoundQuestion =
    u"The specified address was not found. Would you like to proceed to an extensive search?";
constexpr LPCTSTR kCountryListFailed = u"Map Version or country name is wrong.";
constexpr int kYes = 1;
constexpr int kListMode = 1;
constexpr int kUsa = 0;
constexpr int kCanada = 1;

enum State {
  kHouse = 4,
  kDone = 5,
  kStopped = 6,
  kLocate = 13,
  kHouseList = 14,
  kFound = 15,
  kStreetOfZip = 31,
  kStreetOfCity = 32,
};

bool IsOrigin(const BinPoint& point) { return point.x == 0 && point.y == 0; }

// One search of a contact's address: the pickers, the house and the point.
class ContactSearch {
 public:
  ContactSearch(CMapView& view, BinPoint& point, int& fromIndex) : view_(view), point_(point), fromIndex_(fromIndex) {}

  // 1 with the point found; the street's segments are cleared whichever way it ends.
  int Run(int32_t houseNumber, const CString& streetText, const CString& city, const CString& state, int32_t zip);

 private:
  // The region's code for the index and the region files: the contact's US or Canadian
  // state, else the current region's.
  CString RegionCodeFor(const CString& state) const;
  int Search(const CString& city, const CString& state, int32_t zip);
  int FirstState(IndexFiles& files, const std::vector<CString>& baseList, const CString& placeText);
  int Step(int state, IndexFiles& files, const std::vector<CString>& baseList);
  int StreetOfZip(IndexFiles& files, const std::vector<CString>& baseList);
  int StreetOfCity(IndexFiles& files, const std::vector<CString>& baseList);
  int House() const;
  int Locate();
  int HouseList();

  CMapView& view_;
  BinPoint& point_;
  int& fromIndex_;
  int32_t houseNumber_ = 0;
  CString streetText_;
  CString streetResult_;
  CString cityText_;
  std::vector<CString> mapStrings_;
  std::vector<CString> cityRecords_;
  std::vector<CString> zipEntries_;
  UINT backFlag_ = 0;
};

CString ContactSearch::RegionCodeFor(const CString& state) const {
  const RegionRef region = ClampRegion(view_.address.countryIndex, view_.address.stateIndex);
  const bool northAmerican = region.country == kUsa || region.country == kCanada;
  return northAmerican && !state.IsEmpty() ? state : RegionCode(region.country, region.row);
}

int ContactSearch::Run(int32_t houseNumber, const CString& streetText, const CString& city, const CString& state,
                       int32_t zip) {
  houseNumber_ = houseNumber;
  streetText_ = streetText;
  fromIndex_ = 0;
  const int found = Search(city, state, zip);
  view_.address.streetSegments.Clear();
  return found;
}

int ContactSearch::Search(const CString& city, const CString& state, int32_t zip) {
  const int country = ClampRegion(view_.address.countryIndex, 0).country;
  const CString regionCode = RegionCodeFor(state);
  const UINT byPostalCode = zip >= 1 ? 1 : 0;
  CString placeText = city;
  if (byPostalCode) placeText.Format(u"%05ld", static_cast<long>(zip));
  placeText.MakeUpper();
  view_.address.byPostalCode = byPostalCode;

  CString regionName;
  const int region =
      view_.address.regionSelector.FindRegionOfPlace(regionName, country, regionCode, placeText, byPostalCode);
  if (region < 0 || (region > 0 && !view_.OpenRegionMap(regionName))) return 0;

  const std::vector<CString> maps = OpenMapPaths(view_);
  if (maps.empty()) {
    ShowMessageBox(kNoMapOpen, 1, 0, 0);
    return 0;
  }
  IndexFiles files(static_cast<int>(maps.size()));
  if (!files.Open(maps)) return 0;
  std::vector<CString> baseList;
  CIndexCountryList countries;
  if (!countries.Load(files.Data(), files.Count(), regionCode, baseList)) {
    AfxMessageBox(kCountryListFailed);
    return 0;
  }
  int step = FirstState(files, baseList, placeText);
  while (step != kFound && step != kStopped) step = Step(step, files, baseList);
  return step == kFound ? 1 : 0;
}

int ContactSearch::FirstState(IndexFiles& files, const std::vector<CString>& baseList, const CString& placeText) {
  if (view_.address.byPostalCode) {
    CZipIndexLoader loader;
    int counter = 0;
    return loader.Load(files.Data(), files.Count(), counter, baseList, zipEntries_, placeText) && !zipEntries_.empty()
               ? kStreetOfZip
               : kStopped;
  }
  CCityIndexLoader loader;
  std::vector<CString> directory;
  if (!loader.Load(files.Data(), files.Count(), baseList, directory, placeText)) return kStopped;
  CCityIndex cities;
  CString typedName = placeText;
  int county = 0;
  if (!cities.FindCity(files.Data(), files.Count(), baseList, directory, cityRecords_, typedName, county) ||
      cityRecords_.empty())
    return kStopped;
  cityText_ = cities.FirstEntryName().IsEmpty() ? typedName : cities.FirstEntryName();
  return kStreetOfCity;
}

int ContactSearch::Step(int state, IndexFiles& files, const std::vector<CString>& baseList) {
  switch (state) {
    case kStreetOfZip: return StreetOfZip(files, baseList);
    case kStreetOfCity: return StreetOfCity(files, baseList);
    case kHouse: return House();
    case kLocate: return Locate();
    case kHouseList: return HouseList();
    case kDone:
      if (IsOrigin(point_)) {
        const StreetSegmentList& segments = view_.address.streetSegments;
        view_.GetFeaturesMidpoint(view_.reader, segments.Data(), segments.Count(), point_);
      }
      fromIndex_ = 1;
      return kFound;
    default: return kStopped;
  }
}

int ContactSearch::StreetOfZip(IndexFiles& files, const std::vector<CString>& baseList) {
  mapStrings_ = baseList;
  CZipStreetPickerDlg picker(&view_, view_.reader, files.Count(), zipEntries_, mapStrings_,
                             view_.address.streetSegments, streetText_, streetResult_, &backFlag_);
  return picker.DoModal() == IDOK ? kHouse : kStopped;
}

int ContactSearch::StreetOfCity(IndexFiles& files, const std::vector<CString>& baseList) {
  mapStrings_ = baseList;
  CCityStreetPickerDlg picker(&view_, view_.reader, files.Data(), files.Count(), mapStrings_, cityText_, cityRecords_,
                              view_.address.streetSegments, streetText_, streetResult_, &backFlag_);
  return picker.DoModal() == IDOK ? kHouse : kStopped;
}

int ContactSearch::House() const {
  if (houseNumber_ >= 1) return kLocate;
  return AskYesNo(kExtendQuestion, 0) == kYes ? kHouseList : kStopped;
}

int ContactSearch::Locate() {
  const StreetSegmentList& segments = view_.address.streetSegments;
  CHouseLocator locator(view_.reader, segments.Data(), segments.Count(), houseNumber_);
  BinPoint found{0, 0};
  if (locator.Locate(found) != 1) return kStopped;
  if (!IsOrigin(found)) {
    point_ = found;
    return kDone;
  }
  return AskYesNo(kNotFoundQuestion, 0) == kYes ? kHouseList : kStopped;
}

int ContactSearch::HouseList() {
  const StreetSegmentList& segments = view_.address.streetSegments;
  CString rangeText;
  BinPoint found{0, 0};
  CHouseNumberDlg dialog(&view_, view_.reader, segments.Data(), segments.Count(), &rangeText, &found, kListMode,
                         &backFlag_);
  if (dialog.DoModal() != IDOK) return kStopped;
  if (IsOrigin(found) && dialog.houseNumber > 0) {
    CHouseLocator locator(view_.reader, segments.Data(), segments.Count(), dialog.houseNumber);
    if (locator.Locate(found) != 1) found = {0, 0};
  }
  point_ = found;
  return kDone;
}

}  // namespace

void CMapView::ParseContactAddress(CString& street, CString& state, CString& zipText, int32_t& houseNumber,
                                   CString& direction, CString& streetType, int32_t& zip) {
  CAddressParser parser;
  houseNumber = parser.TakeHouseNumber(street);
  direction = parser.TakeDirection(street);
  streetType = parser.TakeStreetSuffix(street);
  zip = CAddressParser::ParseZipCode(zipText);
  state = CAddressParser::ParseState(state);
}

int CMapView::FindContactAddress(int32_t houseNumber, const CString& direction, const CString& streetName,
                                 const CString& streetType, const CString& city, const CString& state, int32_t zip,
                                 BinPoint& point, int& fromIndex) {
  point = {0, 0};
  ContactSearch search(*this, point, fromIndex);
  return search.Run(houseNumber, kavio::PickerStreetText(streetName, streetType, direction), city, state, zip);
}

void CMapView::FindContactAndSetAs(UINT mode) {
  if (!reader || !mapsOpen) {
    ShowMessageBox(kNoMapOpen, 1, 0, 0);
    return;
  }
  kavio::ContactAddressText contact;
  UINT noAddress = 0;
  CContactNameDlg dialog(this, &contact.name, &contact.street, &contact.city, &contact.state, &contact.postalCode,
                         &contact.position, &noAddress);
  if (dialog.DoModal() != IDOK) return;
  ApplyShellScreenMode(m_hWnd);
  if (noAddress) {
    ShowMessageBox(kNoAddress, 1, 0, 0);
    return;
  }
  contact.street.Trim();
  foundPlaceText = kavio::ContactPlaceText(contact);
  BinPoint point{0, 0};
  if (!contact.position.IsEmpty()) {
    if (!ParsePointText(contact.position, point) || !OpenMapsForPoint(point.x, point.y, FALSE)) return;
  } else {
    contact.name.MakeUpper();
    contact.street.MakeUpper();
    contact.city.MakeUpper();
    contact.state.MakeUpper();
    CString streetName = contact.street;
    int32_t houseNumber = 0, zip = 0;
    CString direction, streetType;
    ParseContactAddress(streetName, contact.state, contact.postalCode, houseNumber, direction, streetType, zip);
    int fromIndex = 0;
    if (FindContactAddress(houseNumber, direction, streetName, streetType, contact.city, contact.state, zip, point,
                           fromIndex) != 1)
      return;
    if (fromIndex == 1 && AskYesNo(kStoreQuestion, 0) == kYes)
      StoreContactPosition(point.x, point.y, contact.name, contact.street);
  }
  foundPlaceText += FormatPointText(point);
  SetPlaceAs(mode, point);
}
