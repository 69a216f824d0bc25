// Find > Outlook Contacts: a contact's address found on the map through the address index of
// the open maps, or its kept position opened at once, and the place used as a route end.
#include <vector>

#include "address/address_parser.h"
#include "address/address_resolver.h"
#include "address/contact_name_dlg.h"
#include "address/country_tables.h"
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
constexpr int kUsa = 0;
constexpr int kCanada = 1;

// One search of a contact's address. It starts at the street picker of the contact's postal
// code or city, and ends when the index holds neither; the house number comes from the
// contact, and the house-number list only when the user extends the search.
class ContactSearch : public AddressResolver {
 public:
  ContactSearch(CMapView& view, BinPoint& point, int& fromIndex)
      : AddressResolver(view), point_(point), fromIndex_(fromIndex) {}

  // 1 with the point found; the street's segments are cleared whichever way it ends.
  int Run(int32_t houseNumber, const CString& streetText, const CString& city, const CString& state, int32_t zip);

 private:
  // The region's code for the index and the region files: the contact's US or Canadian
  // state, else the current region's.
  CString RegionCodeFor(const CString& state) const;
  int Search(const CString& city, const CString& state, int32_t zip);
  State Locate() override;

  BinPoint& point_;
  int& fromIndex_;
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
  EndPass();
  return found;
}

int ContactSearch::Search(const CString& city, const CString& state, int32_t zip) {
  const int country = ClampRegion(view_.address.countryIndex, 0).country;
  const CString regionCode = RegionCodeFor(state);
  byPostalCode_ = zip >= 1 ? 1 : 0;
  placeText_ = city;
  if (byPostalCode_) placeText_.Format(u"%05ld", static_cast<long>(zip));
  placeText_.MakeUpper();
  view_.address.byPostalCode = byPostalCode_;

  CString regionName;
  const int region =
      view_.address.regionSelector.FindRegionOfPlace(regionName, country, regionCode, placeText_, byPostalCode_);
  if (region < 0 || (region > 0 && !view_.OpenRegionMap(regionName))) return 0;
  if (!OpenIndex(regionCode)) return 0;
  const State place = PlaceState();
  // The contact names one city: its street is picked from the city's records in every map.
  if (Resolve(place == kStreetOfCities ? kStreetOfCity : place) != kDone) return 0;
  point_ = found_;
  fromIndex_ = 1;
  return 1;
}

AddressResolver::State ContactSearch::Locate() {
  if (houseNumber_ < 1) return AskYesNo(kExtendQuestion, 0) == kYes ? kHouseList : kCancel;
  BinPoint found{0, 0};
  if (LocateHouse(houseNumber_, found) != 1) return kCancel;
  if (found.x != 0 || found.y != 0) return Found(found, CString());
  return AskYesNo(kNotFoundQuestion, 0) == kYes ? kHouseList : kCancel;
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
