// What address search keeps per map view: the destination text, the pick lists of regions,
// cities and streets, the text entry dialog and the region selector. Filled by address
// search.
#pragma once

#include <geodex.h>

#include <vector>

#include "address/region_selector.h"
#include "address/text_entry_dlg.h"
#include "ui/afxwin.h"

constexpr int kAddressListRows = 99;
constexpr int kShortListRows = 32;

struct NameRecord {
  CString name;
  LONG number = 0;
};

// The segments of the street being searched, which the street pickers fill and the house-number
// steps read. Bounded by what a range or crossing entry can name (record x 65536 + segment).
constexpr int kMaxStreetSegments = 16384;

class StreetSegmentList {
 public:
  // False, and nothing appended, once the list is full.
  bool Append(const RouteRecord& record) {
    if (records_.size() >= static_cast<size_t>(kMaxStreetSegments)) return false;
    records_.push_back(record);
    return true;
  }
  void Clear() { records_.clear(); }
  int Count() const { return static_cast<int>(records_.size()); }
  const RouteRecord* Data() const { return records_.data(); }
  const RouteRecord& operator[](int i) const { return records_[static_cast<size_t>(i)]; }

 private:
  std::vector<RouteRecord> records_;
};

struct AddressState {
  CString searchText;
  CString destinationText;
  CString destinationLines[3];
  CString texts[12];
  CString lists[4][kAddressListRows];
  NameRecord names[3][kAddressListRows];
  CString shortLists[2][kShortListRows];
  CTextEntryDlg textEntry;
  CRegionSelector regionSelector;
  int countryIndex = 0;
  int stateIndex = 4;
  StreetSegmentList streetSegments;
  // The last lookup's choice, so that the next starts with it: 1 by postal code, 0 by city.
  UINT byPostalCode = 0;
  // The last row chosen in "Set as:" (0 destination, 1 origin, 2 multi-stop).
  int lastSetAsChoice = 0;
};
