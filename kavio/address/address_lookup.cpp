// The address and intersection lookups: from the region step through the city or postal
// code, the street, the house number or the cross street to one point on the map and the
// text of the place found.
#include <vector>

#include "address/address_resolver.h"
#include "address/country_tables.h"
#include "frame/leading_number.h"
#include "frame/map_view.h"
#include "frame/message_box.h"
#include "navigation/road_info.h"

namespace {

constexpr int kNearestRadius = 13;
constexpr int kMenuStart = 4;  // "City Name", "Zip/Postal Code", "Street Name"
constexpr int kReEntryNone = 0;
constexpr int kReEntryOtherCity = 1;
constexpr LPCTSTR kHouseNumberTitle = u"House Number";
constexpr LPCTSTR kLocatorFailed = u"Error on address lookup. The process was canceled.";

// The city's own name in a display text: "17100 LEHTOLA, ETELÄ-SUOMI" and "LEHTOLA, ETELÄ-SUOMI"
// give "LEHTOLA".
CString CityNameAlone(const CString& cityText) {
  CString name = cityText;
  const int comma = name.Find(u',');
  if (comma >= 0) name = name.Left(comma);
  name.Trim();
  const int blank = name.Find(u' ');
  if (blank > 0 && name[0] >= u'0' && name[0] <= u'9') name = name.Mid(blank + 1);
  name.Trim();
  return name;
}

// The unsigned number at the text's start after spaces, 0 without one; saturated.
int32_t DecimalValue(const CString& text) {
  return kavio::SaturatedInt32(
      kavio::ReadLeadingDigits(std::u16string_view(text.str()), " ", kavio::LeadingSign::Refused));
}

// The lookup asks for the house number before the street and starts, without a place or after
// "Other City...", at the street picker over all maps.
class LookupRun : public AddressResolver {
 public:
  LookupRun(CMapView& view, BinPoint& point, int crossStreet)
      : AddressResolver(view), point_(point), cross_(crossStreet) {}

  int Run();

 private:
  enum class PassEnd { kFound, kStopped, kAgain };

  PassEnd RunPass();
  State FirstState();
  bool AskHouseNumber();
  State Locate() override;

  // The roads at the point found, and the house, city and point texts from them.
  void TakePoint();
  CString FoundPlaceText() const;

  BinPoint& point_;
  const int cross_;
  CString houseText_, pointText_;
  int reEntry_ = kReEntryNone;
};

int LookupRun::Run() {
  byPostalCode_ = view_.address.byPostalCode;
  if (!view_.SelectSearchRegion(kMenuStart, byPostalCode_, placeText_, 0, TRUE, FALSE)) return 0;
  for (;;) {
    const PassEnd end = RunPass();
    EndPass();
    if (end == PassEnd::kFound) return 1;
    if (end == PassEnd::kStopped) return 0;
    const int entryMode = reEntry_;
    if (!view_.SelectSearchRegion(kMenuStart, byPostalCode_, placeText_, entryMode, TRUE, FALSE)) return 0;
  }
}

LookupRun::PassEnd LookupRun::RunPass() {
  view_.address.byPostalCode = byPostalCode_;
  const RegionRef region = ClampRegion(view_.address.countryIndex, view_.address.stateIndex);
  if (!OpenIndex(RegionCode(region.country, region.row))) return PassEnd::kStopped;
  const State first = FirstState();
  if (!cross_ && reEntry_ != kReEntryOtherCity && !AskHouseNumber()) return PassEnd::kStopped;
  const State end = Resolve(first);
  reEntry_ = otherCity_ ? kReEntryOtherCity : kReEntryNone;
  if (end == kCancel) {
    view_.address.streetSegments.Clear();
    view_.pickCount = 0;
    return reEntry_ != kReEntryNone ? PassEnd::kAgain : PassEnd::kStopped;
  }
  TakePoint();
  view_.foundPlaceText = FoundPlaceText();
  return PassEnd::kFound;
}

AddressResolver::State LookupRun::FirstState() {
  if (placeText_.IsEmpty() || reEntry_ == kReEntryOtherCity) return kStreetOfMaps;
  const State place = PlaceState();
  return place == kCancel ? kStreetOfMaps : place;
}

bool LookupRun::AskHouseNumber() {
  CTextEntryDlg& entry = view_.address.textEntry;
  if (entry.Ask({.title = kHouseNumberTitle, .page = COnScreenKeyboard::kDigitPage}) != IDOK) return false;
  houseNumber_ = DecimalValue(entry.text);
  return true;
}

AddressResolver::State LookupRun::Locate() {
  if (cross_) return kCrossStreet;
  backFlag_ = 0;
  if (houseNumber_ < 1) return kHouseList;
  BinPoint found{0, 0};
  if (LocateHouse(houseNumber_, found) != 1) {
    ShowMessageBox(kLocatorFailed, 1, 0, 0);
    return kHouseList;
  }
  if (found.x == 0 && found.y == 0) return kHouseList;
  CString house;
  house.Format(u"%ld", static_cast<long>(houseNumber_));
  return Found(found, house);
}

void LookupRun::TakePoint() {
  point_ = found_;
  view_.FindNearestRoads(found_, kNearestRadius);
  if (!streetResult_.IsEmpty() && streetResult_[0] == u'Y') {
    houseText_ = foundHouse_;
    cityText_ = CRoadInfo(view_.reader).FindPlaceText(view_.pickList, view_.pickCount, CityNameAlone(cityText_));
  }
  pointText_ = CMapView::FormatPointText(found_);
}

CString LookupRun::FoundPlaceText() const {
  if (cross_) return StreetName() + u"/" + crossText_ + u"!" + cityText_ + u"!!" + pointText_;
  return StreetName() + u"!" + cityText_ + u"!" + houseText_ + u"!" + pointText_;
}

}  // namespace

int CMapView::AddressLookup(BinPoint& point, int crossStreet) { return LookupRun(*this, point, crossStreet).Run(); }

int CMapView::IntersectionLookup(BinPoint& point) { return AddressLookup(point, 1); }
