// What address search keeps per map view: the destination text, the pick lists of regions,
// cities and streets, the text entry dialog and the region selector. Filled by address
// search.
#pragma once

#include "address/region_selector.h"
#include "address/text_entry_dlg.h"
#include "ui/afxwin.h"

constexpr int kAddressListRows = 99;
constexpr int kShortListRows = 32;

struct NameRecord {
  CString name;
  LONG number = 0;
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
};
