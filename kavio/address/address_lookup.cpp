// The address and intersection lookups: from the region step through the city or postal
// code, the street, the house number or the cross street to one point on the map and the
// text of the place found.
#include <set>
#include <vector>

#include "address/city_index.h"
#include "address/city_street_picker_dlg.h"
#include "address/city_zip_dlg.h"
#include "address/country_tables.h"
#include "address/house_locator.h"
#include "address/house_number_dlg.h"
#include "address/index_file.h"
#include "address/index_files.h"
#include "address/index_loaders.h"
#include "address/street_name_dlg.h"
#include "address/street_picker_dlg.h"
#include "address/zip_street_picker_dlg.h"
#include "frame/leading_number.h"
#include "frame/map_view.h"
#include "frame/message_box.h"
#include "navigation/road_info.h"

namespace {

constexpr int kNearestRadius = 13;
constexpr int kDigitPage = 1;
constexpr int kMenuStart = 4;  // "City Name", "Zip/Postal Code", "Street Name"
constexpr int kReEntryNone = 0;
constexpr int kReEntryOtherCity = 1;
constexpr int kListMode = 1;
constexpr LPCTSTR kHouseNumberTitle = u"House Number";
constexpr LPCTSTR kNoMapOpen = u"Please open a map first!";
constexpr LPCTSTR kCountryListFailed = u"Map Version or country name is wrong.";
constexpr LPCTSTR kLocatorFailed = u"Error on address lookup. The process was canceled.";
// What a street picker puts before the street's name.
constexpr int kPickerMark = 3;
// "%4d!": the map number before each of the city's records.
constexpr int kMapPrefix = 5;

enum State {
  kCancel = 0,
  kCityOfStreet = 1,
  kLocate = 2,
  kStreetOfMaps = 3,
  kHouseList = 4,
  kDone = 5,
  kCrossStreet = 6,
  kStreetOfZip = 31,
  kStreetOfCity = 32,
  kStreetOfCities = 33,
};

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

// "%4d!": the map number before each of the city's records.
CString MapPrefix(size_t map) {
  CString prefix;
  prefix.Format(u"%4d!", static_cast<int>(map));
  return prefix;
}

std::set<CString> MapPrefixes(const std::vector<CString>& records) {
  std::set<CString> prefixes;
  for (const CString& record : records) prefixes.insert(record.Left(kMapPrefix));
  return prefixes;
}

class LookupRun {
 public:
  LookupRun(CMapView& view, BinPoint& point, int crossStreet) : view_(view), point_(point), cross_(crossStreet) {}

  int Run();

 private:
  enum class PassEnd { kFound, kStopped, kAgain };

  PassEnd RunPass();
  int FirstState(IndexFiles& files, const std::vector<CString>& baseList);
  bool AskHouseNumber();
  int Step(int state, IndexFiles& files, const std::vector<CString>& baseList);

  int CityOfStreet();
  int Locate();
  int StreetOfMaps(IndexFiles& files, const std::vector<CString>& baseList);
  int HouseList();
  int CrossStreet();
  int StreetOfZip(IndexFiles& files, const std::vector<CString>& baseList);
  int StreetOfCity(IndexFiles& files, const std::vector<CString>& baseList);
  int StreetOfCities(IndexFiles& files, const std::vector<CString>& baseList);
  int CancelState();

  // The roads at the point found, and the house, city and point texts from them.
  void TakePoint(const BinPoint& found, const CString& house);
  CString StreetName() const { return streetResult_.Mid(kPickerMark); }
  CString FoundPlaceText() const;
  void ClearSearch();

  CMapView& view_;
  BinPoint& point_;
  const int cross_;
  CString regionCode_;
  CString searchText_;
  UINT byPostalCode_ = 0;
  int32_t houseNumber_ = 0;
  CString streetText_;
  CString streetResult_;
  CString cityText_, houseText_, crossText_, pointText_;
  std::vector<CString> mapStrings_;
  std::vector<CString> cityRecords_;
  std::vector<CString> zipEntries_;
  int reEntry_ = kReEntryNone;
  bool cancelled_ = false;
  UINT backFlag_ = 0;
};

int LookupRun::Run() {
  byPostalCode_ = view_.address.byPostalCode;
  if (!view_.SelectSearchRegion(kMenuStart, byPostalCode_, searchText_, 0, TRUE, FALSE)) return 0;
  for (;;) {
    const PassEnd end = RunPass();
    ClearSearch();
    if (end == PassEnd::kFound) return 1;
    if (end == PassEnd::kStopped) return 0;
    const int entryMode = reEntry_;
    if (!view_.SelectSearchRegion(kMenuStart, byPostalCode_, searchText_, entryMode, TRUE, FALSE)) return 0;
  }
}

void LookupRun::ClearSearch() {
  view_.address.streetSegments.Clear();
  mapStrings_.clear();
  cityRecords_.clear();
  zipEntries_.clear();
}

LookupRun::PassEnd LookupRun::RunPass() {
  view_.address.byPostalCode = byPostalCode_;
  const std::vector<CString> maps = OpenMapPaths(view_);
  if (maps.empty()) {
    ShowMessageBox(kNoMapOpen, 1, 0, 0);
    return PassEnd::kStopped;
  }
  const RegionRef region = ClampRegion(view_.address.countryIndex, view_.address.stateIndex);
  regionCode_ = RegionCode(region.country, region.row);

  const int mapCount = static_cast<int>(maps.size());
  IndexFiles files(mapCount);
  if (!files.Open(maps)) return PassEnd::kStopped;
  std::vector<CString> baseList;
  CIndexCountryList countries;
  if (!countries.Load(files.Data(), mapCount, regionCode_, baseList)) {
    AfxMessageBox(kCountryListFailed);
    return PassEnd::kStopped;
  }

  int state = FirstState(files, baseList);
  if (!cross_ && reEntry_ != kReEntryOtherCity && !AskHouseNumber()) return PassEnd::kStopped;
  reEntry_ = kReEntryNone;
  cancelled_ = false;
  while (state != kDone) state = Step(state, files, baseList);
  if (reEntry_ != kReEntryNone) return PassEnd::kAgain;
  if (cancelled_) return PassEnd::kStopped;
  view_.foundPlaceText = FoundPlaceText();
  return PassEnd::kFound;
}

int LookupRun::FirstState(IndexFiles& files, const std::vector<CString>& baseList) {
  if (searchText_.IsEmpty() || reEntry_ == kReEntryOtherCity) return kStreetOfMaps;
  if (byPostalCode_) {
    CZipIndexLoader loader;
    int counter = 0;
    zipEntries_.clear();
    if (loader.Load(files.Data(), files.Count(), counter, baseList, zipEntries_, searchText_) && !zipEntries_.empty())
      return kStreetOfZip;
    return kStreetOfMaps;
  }
  CCityIndexLoader loader;
  std::vector<CString> directory;
  if (!loader.Load(files.Data(), files.Count(), baseList, directory, searchText_)) return kStreetOfMaps;
  CCityIndex cities;
  CString typedName = searchText_;
  int county = 0;
  cityRecords_.clear();
  if (!cities.FindCity(files.Data(), files.Count(), baseList, directory, cityRecords_, typedName, county) ||
      cityRecords_.empty())
    return kStreetOfMaps;
  cityText_ = cities.FirstEntryName().IsEmpty() ? typedName : cities.FirstEntryName();
  return county || MapPrefixes(cityRecords_).size() > 1 ? kStreetOfCities : kStreetOfCity;
}

bool LookupRun::AskHouseNumber() {
  CTextEntryDlg& entry = view_.address.textEntry;
  entry.title = kHouseNumberTitle;
  entry.text.Empty();
  entry.initialPage = kDigitPage;
  entry.entryKind = 0;
  entry.backAllowed = 0;
  if (entry.DoModal() != IDOK) return false;
  houseNumber_ = DecimalValue(entry.text);
  return true;
}

int LookupRun::Step(int state, IndexFiles& files, const std::vector<CString>& baseList) {
  switch (state) {
    case kCityOfStreet: return CityOfStreet();
    case kLocate: return Locate();
    case kStreetOfMaps: return StreetOfMaps(files, baseList);
    case kHouseList: return HouseList();
    case kCrossStreet: return CrossStreet();
    case kStreetOfZip: return StreetOfZip(files, baseList);
    case kStreetOfCity: return StreetOfCity(files, baseList);
    case kStreetOfCities: return StreetOfCities(files, baseList);
    default: return CancelState();
  }
}

int LookupRun::CancelState() {
  cancelled_ = true;
  view_.address.streetSegments.Clear();
  view_.pickCount = 0;
  return kDone;
}

int LookupRun::CityOfStreet() {
  StreetSegmentList& segments = view_.address.streetSegments;
  segments.Clear();
  CCityZipDlg dialog(&view_, view_.reader, mapStrings_, segments, cityText_, byPostalCode_, &backFlag_);
  dialog.typedText = searchText_;
  if (dialog.DoModal() != IDOK) return kCancel;
  if (dialog.otherCity) {
    reEntry_ = kReEntryOtherCity;
    return kCancel;
  }
  backFlag_ = 0;
  return kLocate;
}

int LookupRun::Locate() {
  if (cross_) return kCrossStreet;
  backFlag_ = 0;
  if (houseNumber_ < 1) return kHouseList;
  const StreetSegmentList& segments = view_.address.streetSegments;
  CHouseLocator locator(view_.reader, segments.Data(), segments.Count(), houseNumber_);
  BinPoint found{0, 0};
  if (locator.Locate(found) != 1) {
    ShowMessageBox(kLocatorFailed, 1, 0, 0);
    return kHouseList;
  }
  if (found.x == 0 && found.y == 0) return kHouseList;
  CString house;
  house.Format(u"%ld", static_cast<long>(houseNumber_));
  TakePoint(found, house);
  return kDone;
}

int LookupRun::HouseList() {
  const StreetSegmentList& segments = view_.address.streetSegments;
  CString rangeText;
  BinPoint found{0, 0};
  CHouseNumberDlg dialog(&view_, view_.reader, segments.Data(), segments.Count(), &rangeText, &found, kListMode,
                         &backFlag_);
  if (dialog.DoModal() != IDOK) return backFlag_ == 1 ? kLocate : kCancel;
  CString house = rangeText;
  if (rangeText.IsEmpty() && dialog.houseNumber > 0) {
    // A number typed in place of a range: placed on the street like a number typed first.
    CHouseLocator locator(view_.reader, segments.Data(), segments.Count(), dialog.houseNumber);
    if (locator.Locate(found) != 1) found = {0, 0};
    house.Format(u"%ld", static_cast<long>(dialog.houseNumber));
  }
  if (found.x == 0 && found.y == 0) view_.GetFeaturesMidpoint(view_.reader, segments.Data(), segments.Count(), found);
  TakePoint(found, house);
  return kDone;
}

int LookupRun::CrossStreet() {
  const StreetSegmentList& segments = view_.address.streetSegments;
  CString ownName = StreetName();
  const int bang = ownName.Find(u'!');
  if (bang >= 0) ownName = ownName.Left(bang);
  BinPoint found{0, 0};
  CString crossName;
  backFlag_ = 0;
  CStreetNameDlg dialog(&view_, view_.reader, view_.route, ownName, segments.Data(), segments.Count(), &found,
                        &crossName, &backFlag_);
  if (dialog.DoModal() != IDOK) return backFlag_ == 1 ? kLocate : kCancel;
  crossText_ = crossName;
  TakePoint(found, CString());
  return kDone;
}

int LookupRun::StreetOfMaps(IndexFiles& files, const std::vector<CString>& baseList) {
  mapStrings_ = baseList;
  CStreetPickerDlg picker(&view_, files.Data(), files.Count(), mapStrings_, streetText_, streetResult_, &houseNumber_);
  return picker.DoModal() == IDOK ? kCityOfStreet : kCancel;
}

int LookupRun::StreetOfZip(IndexFiles& files, const std::vector<CString>& baseList) {
  backFlag_ = 0;
  mapStrings_ = baseList;
  CZipStreetPickerDlg picker(&view_, view_.reader, files.Count(), zipEntries_, mapStrings_,
                             view_.address.streetSegments, streetText_, streetResult_, &backFlag_);
  if (picker.DoModal() != IDOK) return kCancel;
  backFlag_ = 0;
  return kLocate;
}

int LookupRun::StreetOfCity(IndexFiles& files, const std::vector<CString>& baseList) {
  backFlag_ = 0;
  mapStrings_ = baseList;
  CCityStreetPickerDlg picker(&view_, view_.reader, files.Data(), files.Count(), mapStrings_, cityText_, cityRecords_,
                              view_.address.streetSegments, streetText_, streetResult_, &backFlag_);
  if (picker.DoModal() != IDOK) return kCancel;
  backFlag_ = 0;
  return kLocate;
}

int LookupRun::StreetOfCities(IndexFiles& files, const std::vector<CString>& baseList) {
  const std::set<CString> holding = MapPrefixes(cityRecords_);
  mapStrings_ = baseList;
  for (size_t i = 0; i < mapStrings_.size(); ++i)
    if (!holding.count(MapPrefix(i))) mapStrings_[i].Empty();
  CStreetPickerDlg picker(&view_, files.Data(), files.Count(), mapStrings_, streetText_, streetResult_, &houseNumber_);
  if (picker.DoModal() != IDOK) return kCancel;
  // The picker's strings name the street in each whole map; the city's own records narrow
  // them to the city, read again from the base list.
  mapStrings_ = baseList;
  CCityStreetPickerDlg resolver(&view_, view_.reader, files.Data(), files.Count(), mapStrings_, cityText_, cityRecords_,
                                view_.address.streetSegments, streetText_, streetResult_, &backFlag_);
  resolver.Resolve(StreetName());
  bool named = false;
  for (size_t i = 0; i < mapStrings_.size(); ++i) {
    if (!holding.count(MapPrefix(i))) mapStrings_[i].Empty();
    named = named || !mapStrings_[i].IsEmpty();
  }
  // A map of the city without the street is no failure while another map holds it.
  return named ? kCityOfStreet : kCancel;
}

void LookupRun::TakePoint(const BinPoint& found, const CString& house) {
  point_ = found;
  view_.FindNearestRoads(found, kNearestRadius);
  if (!streetResult_.IsEmpty() && streetResult_[0] == u'Y') {
    houseText_ = house;
    cityText_ = CRoadInfo(view_.reader).FindPlaceText(view_.pickList, view_.pickCount, CityNameAlone(cityText_));
  }
  pointText_ = CMapView::FormatPointText(found);
}

CString LookupRun::FoundPlaceText() const {
  if (cross_) return StreetName() + u"/" + crossText_ + u"!" + cityText_ + u"!!" + pointText_;
  return StreetName() + u"!" + cityText_ + u"!" + houseText_ + u"!" + pointText_;
}

}  // namespace

int CMapView::AddressLookup(BinPoint& point, int crossStreet) { return LookupRun(*this, point, crossStreet).Run(); }

int CMapView::IntersectionLookup(BinPoint& point) { return AddressLookup(point, 1); }
