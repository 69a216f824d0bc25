/*
 * Leads from a place or a street name to one point on the map, as a chain of states in which a
 * step runs a dialog or a lookup and names the next state. OpenIndex must succeed first, because
 * the steps read files_ and baseList_; PlaceState can then choose the state that Resolve starts
 * from. The steps share the street's segments in view_.address.streetSegments, and Found stores
 * the result. EndPass releases the data of the pass but keeps that result.
 */
#include "address/address_resolver.h"

#include <set>

#include "address/city_index.h"
#include "address/city_street_picker_dlg.h"
#include "address/city_zip_dlg.h"
#include "address/house_locator.h"
#include "address/house_number_dlg.h"
#include "address/index_loaders.h"
#include "address/street_name_dlg.h"
#include "address/street_picker_dlg.h"
#include "address/zip_street_picker_dlg.h"
#include "frame/map_view.h"
#include "frame/message_box.h"

namespace {

constexpr int kListMode = 1;
constexpr LPCTSTR kNoMapOpen = u"Please open a map first!";
constexpr LPCTSTR kCountryListFailed = u"Map Version or country name is wrong.";
// What a street picker puts before the street's name.
constexpr int kPickerMark = 3;
// "%4d!": the map number before each of the city's records.
constexpr int kMapPrefix = 5;

// Pads the number to four places, so map 7 gives "   7!". It must match the start of the city
// records character for character, since the prefixes are compared as text.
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

// The point 0, 0 stands for "no point found" in these steps.
bool IsOrigin(const BinPoint& point) { return point.x == 0 && point.y == 0; }

}  // namespace

// False ends the pass. An index file that does not open gives no message here, unlike the other
// two failures. On success baseList_ holds the region's strings, and the position of a string is
// its map number.
bool AddressResolver::OpenIndex(const CString& regionCode) {
  const std::vector<CString> maps = OpenMapPaths(view_);
  if (maps.empty()) {
    ShowMessageBox(kNoMapOpen, 1, 0, 0);
    return false;
  }
  files_.emplace(static_cast<int>(maps.size()));
  if (!files_->Open(maps)) return false;
  CIndexCountryList countries;
  if (!countries.Load(files_->Data(), files_->Count(), regionCode, baseList_)) {
    AfxMessageBox(kCountryListFailed);
    return false;
  }
  return true;
}

// kCancel means here that the place was not found, not that the user gave up;
// LookupRun::FirstState then starts at the street picker over all maps.
AddressResolver::State AddressResolver::PlaceState() {
  zipEntries_.clear();
  cityRecords_.clear();
  if (byPostalCode_) {
    CZipIndexLoader loader;
    int counter = 0;
    const bool found = loader.Load(files_->Data(), files_->Count(), counter, baseList_, zipEntries_, placeText_) &&
                       !zipEntries_.empty();
    return found ? kStreetOfZip : kCancel;
  }
  CCityIndexLoader loader;
  std::vector<CString> directory;
  if (!loader.Load(files_->Data(), files_->Count(), baseList_, directory, placeText_)) return kCancel;
  CCityIndex cities;
  CString typedName = placeText_;
  int county = 0;
  if (!cities.FindCity(files_->Data(), files_->Count(), baseList_, directory, cityRecords_, typedName, county) ||
      cityRecords_.empty())
    return kCancel;
  cityText_ = cities.FirstEntryName().IsEmpty() ? typedName : cities.FirstEntryName();
  // Records starting with "   2!" and "   5!" give two prefixes, so the city lies in two maps and
  // kStreetOfCities follows. With "   2!" alone and county 0, kStreetOfCity is enough.
  return county || MapPrefixes(cityRecords_).size() > 1 ? kStreetOfCities : kStreetOfCity;
}

AddressResolver::State AddressResolver::Resolve(State first) {
  // Cleared for each run, because kCancel alone does not tell a cancelled dialog from the choice
  // of another city.
  otherCity_ = false;
  State state = first;
  while (state != kDone && state != kCancel) state = Step(state);
  return state;
}

// Needed after every pass, also a failed one. The found point and the texts stay, so a caller can
// still use them.
void AddressResolver::EndPass() {
  files_.reset();
  baseList_.clear();
  mapStrings_.clear();
  cityRecords_.clear();
  zipEntries_.clear();
  view_.address.streetSegments.Clear();
}

AddressResolver::State AddressResolver::Found(const BinPoint& point, const CString& house) {
  found_ = point;
  foundHouse_ = house;
  return kDone;
}

// Both callers take 1 as success and any other answer as a failure.
int AddressResolver::LocateHouse(int32_t number, BinPoint& found) const {
  const StreetSegmentList& segments = view_.address.streetSegments;
  CHouseLocator locator(view_.reader, segments.Data(), segments.Count(), number);
  return locator.Locate(found);
}

CString AddressResolver::StreetName() const { return streetResult_.Mid(kPickerMark); }

AddressResolver::State AddressResolver::Step(State state) {
  switch (state) {
    case kCityOfStreet: return CityOfStreet();
    case kLocate: return Locate();
    case kStreetOfMaps: return StreetOfMaps();
    case kHouseList: return HouseList();
    case kCrossStreet: return CrossStreet();
    case kStreetOfZip: return StreetOfZip();
    case kStreetOfCity: return StreetOfCity();
    case kStreetOfCities: return StreetOfCities();
    default: return kCancel;
  }
}

// Reached when the street was picked before its city. Segments of an earlier street are dropped
// first, so that they cannot mix with those of the city chosen now.
AddressResolver::State AddressResolver::CityOfStreet() {
  StreetSegmentList& segments = view_.address.streetSegments;
  segments.Clear();
  CCityZipDlg dialog(&view_, view_.reader, mapStrings_, segments, cityText_, byPostalCode_, &backFlag_);
  dialog.typedText = placeText_;
  if (dialog.DoModal() != IDOK) return kCancel;
  if (dialog.otherCity) {
    // Ends this run like a cancel, but with the flag set, from which LookupRun goes back to the
    // region step and starts another pass.
    otherCity_ = true;
    return kCancel;
  }
  backFlag_ = 0;
  return kLocate;
}

AddressResolver::State AddressResolver::HouseList() {
  const StreetSegmentList& segments = view_.address.streetSegments;
  CString rangeText;
  BinPoint found{0, 0};
  CHouseNumberDlg dialog(&view_, view_.reader, segments.Data(), segments.Count(), &rangeText, &found, kListMode,
                         &backFlag_);
  // A dialog left with backFlag_ at 1 returns to Locate instead of ending the run. The flag is not
  // reset here: LookupRun::Locate clears it before it returns kHouseList.
  if (dialog.DoModal() != IDOK) return backFlag_ == 1 ? kLocate : kCancel;
  CString house = rangeText;
  // If 120 is typed and cannot be placed, found returns to 0, 0 and the midpoint of the street's
  // segments is used below, while the house text still says "120".
  if (rangeText.IsEmpty() && dialog.houseNumber > 0) {
    // A number typed in place of a range: placed on the street like a number typed first.
    if (LocateHouse(dialog.houseNumber, found) != 1) found = {0, 0};
    house.Format(u"%ld", static_cast<long>(dialog.houseNumber));
  }
  if (IsOrigin(found)) view_.GetFeaturesMidpoint(view_.reader, segments.Data(), segments.Count(), found);
  return Found(found, house);
}

AddressResolver::State AddressResolver::CrossStreet() {
  const StreetSegmentList& segments = view_.address.streetSegments;
  CString ownName = StreetName();
  // The name may carry more text after a "!": "MAIN ST!LEHTOLA" is passed on as "MAIN ST".
  const int bang = ownName.Find(u'!');
  if (bang >= 0) ownName = ownName.Left(bang);
  BinPoint found{0, 0};
  CString crossName;
  backFlag_ = 0;
  CStreetNameDlg dialog(&view_, view_.reader, view_.route, ownName, segments.Data(), segments.Count(), &found,
                        &crossName, &backFlag_);
  if (dialog.DoModal() != IDOK) return backFlag_ == 1 ? kLocate : kCancel;
  crossText_ = crossName;
  return Found(found, CString());
}

// The picker works on a copy, so baseList_ stays whole for a later step. The street may lie in
// several cities, hence the city dialog comes next.
AddressResolver::State AddressResolver::StreetOfMaps() {
  mapStrings_ = baseList_;
  CStreetPickerDlg picker(&view_, files_->Data(), files_->Count(), mapStrings_, streetText_, streetResult_,
                          &houseNumber_);
  return picker.DoModal() == IDOK ? kCityOfStreet : kCancel;
}

AddressResolver::State AddressResolver::StreetOfZip() {
  backFlag_ = 0;
  mapStrings_ = baseList_;
  // The picker is already limited to the postal code's entries and receives the segment list, so
  // the city dialog is skipped.
  CZipStreetPickerDlg picker(&view_, view_.reader, files_->Count(), zipEntries_, mapStrings_,
                             view_.address.streetSegments, streetText_, streetResult_, &backFlag_);
  if (picker.DoModal() != IDOK) return kCancel;
  backFlag_ = 0;
  return kLocate;
}

AddressResolver::State AddressResolver::StreetOfCity() {
  backFlag_ = 0;
  mapStrings_ = baseList_;
  CCityStreetPickerDlg picker(&view_, view_.reader, files_->Data(), files_->Count(), mapStrings_, cityText_,
                              cityRecords_, view_.address.streetSegments, streetText_, streetResult_, &backFlag_);
  if (picker.DoModal() != IDOK) return kCancel;
  backFlag_ = 0;
  return kLocate;
}

AddressResolver::State AddressResolver::StreetOfCities() {
  const std::set<CString> holding = MapPrefixes(cityRecords_);
  mapStrings_ = baseList_;
  // Strings of maps without the city are emptied, not erased, because the position of a string is
  // its map number.
  for (size_t i = 0; i < mapStrings_.size(); ++i)
    if (!holding.count(MapPrefix(i))) mapStrings_[i].Empty();
  CStreetPickerDlg picker(&view_, files_->Data(), files_->Count(), mapStrings_, streetText_, streetResult_,
                          &houseNumber_);
  if (picker.DoModal() != IDOK) return kCancel;
  // The picker's strings name the street in each whole map; the city's own records narrow
  // them to the city, read again from the base list.
  mapStrings_ = baseList_;
  CCityStreetPickerDlg resolver(&view_, view_.reader, files_->Data(), files_->Count(), mapStrings_, cityText_,
                                cityRecords_, view_.address.streetSegments, streetText_, streetResult_, &backFlag_);
  // This dialog is never shown; it serves to look up the picked street in the city's records.
  resolver.Resolve(StreetName());
  bool named = false;
  // The fresh copy of the base list brought back the maps outside the city, so they are emptied
  // again. With the city in maps 2 and 5 and the street in 5 alone, string 5 remains and named
  // becomes true.
  for (size_t i = 0; i < mapStrings_.size(); ++i) {
    if (!holding.count(MapPrefix(i))) mapStrings_[i].Empty();
    named = named || !mapStrings_[i].IsEmpty();
  }
  // A map of the city without the street is no failure while another map holds it.
  return named ? kCityOfStreet : kCancel;
}
