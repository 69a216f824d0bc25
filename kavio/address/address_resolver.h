// The address index search that the address lookup and the contact search share: the index
// files of the open maps, the postal code or city found in them, the street pickers, the
// city/ZIP step, the house-number list and the cross street, as one state machine. Each search
// enters it at its own first state and brings its own house-number step (kLocate): the lookup
// asks for the number before the street, the contact hands it in and asks before it extends
// the search.
#pragma once

#include <geodex.h>

#include <optional>
#include <vector>

#include "address/index_files.h"
#include "ui/afxwin.h"

class CMapView;

class AddressResolver {
 public:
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

  AddressResolver(const AddressResolver&) = delete;
  AddressResolver& operator=(const AddressResolver&) = delete;

 protected:
  explicit AddressResolver(CMapView& view) : view_(view) {}
  virtual ~AddressResolver() = default;

  // The index files of the open maps and the region's list of them: false after the message of
  // what failed ("Please open a map first!", the index file's, the country list's).
  bool OpenIndex(const CString& regionCode);
  // Where the place (placeText_, by byPostalCode_) starts: the ZIP street picker for a code of
  // the index; for a city (its name then in cityText_) the city street picker, or
  // kStreetOfCities when its records lie in several maps or it is a county. kCancel when the
  // index does not hold the place: each search decides where that leaves it.
  State PlaceState();
  // The states from `first` on, until kDone (found_ and foundHouse_ set) or kCancel.
  State Resolve(State first);
  // Closes the index files and forgets the pass's lists and the view's street segments.
  void EndPass();

  // From a chosen street: to kHouseList, kCrossStreet, kDone (through Found) or kCancel.
  virtual State Locate() = 0;

  // kDone, with the point and its house number or range kept for the search to take.
  State Found(const BinPoint& point, const CString& house);
  // The locator's result for `number` on the chosen street's segments, `found` set with 1.
  int LocateHouse(int32_t number, BinPoint& found) const;
  // The chosen street's name, without the mark a picker puts before it.
  CString StreetName() const;

  CMapView& view_;
  CString placeText_;  // the city name or postal code, upper case; empty for a street alone
  UINT byPostalCode_ = 0;
  int32_t houseNumber_ = 0;
  CString streetText_;  // the pickers' filter as typed so far
  CString cityText_;
  CString crossText_;
  CString streetResult_;    // "Y!!" and the street, from a picker
  bool otherCity_ = false;  // the city/ZIP step was left by "Other City..."
  UINT backFlag_ = 0;
  BinPoint found_{0, 0};
  CString foundHouse_;  // the number or range of found_, empty at a crossing

 private:
  State Step(State state);
  State CityOfStreet();
  State StreetOfMaps();
  State HouseList();
  State CrossStreet();
  State StreetOfZip();
  State StreetOfCity();
  State StreetOfCities();

  std::optional<IndexFiles> files_;
  std::vector<CString> baseList_;
  std::vector<CString> mapStrings_;
  std::vector<CString> cityRecords_;
  std::vector<CString> zipEntries_;
};
