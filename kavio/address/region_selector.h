// The region selector the map view owns: the country and region tables as the address
// search reaches them, the region files found for the current region and the regions a
// search matched.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "address/country_tables.h"
#include "address/text_entry_dlg.h"
#include "platform/cstring.h"

class CRegionSelector {
 public:
  CRegionSelector();

  // Takes the codes, rows and row counts from the constant tables; again changes nothing.
  void InitCountryTables();

  // The two-letter state or province a postal code lies in, or an empty text. Country 1
  // reads Canadian codes, every other country US ZIP codes.
  static CString StateOfPostalCode(int countryIndex, const CString& postalCode);

  // The country's highway overview map ("Hwy_Europe.tgx"), any country's for a negative
  // index: 1 with the file name (no folders), 0 when there is none or the user cancelled.
  static int ChooseHighwayMap(CString& fileName, int countryIndex);

  // A country index outside the tables reads as the first country.
  const CString& Code(int countryIndex) const { return codes_[Slot(countryIndex)]; }
  int RowCount(int countryIndex) const { return rowCounts_[Slot(countryIndex)]; }
  std::span<const char16_t* const> Rows(int countryIndex) const { return rows_[Slot(countryIndex)]; }

  // Region files of a region: 1 when the storage holds at least one, else 0. The list is
  // filled with each file's full path, cards first, each place before its "My Documents".
  int BuildRegionFileList(int countryIndex, const CString& regionCode);
  // The map region holding a place (upper case): 1 with its name; -1 when no file holds it
  // (a message says so) or the user cancels the choice of region; 0 when the region has no
  // region file.
  int FindRegionOfPlace(CString& regionName, int countryIndex, const CString& regionCode, const CString& placeText,
                        BOOL byPostalCode);
  // Fills the match list from the first region file of the list that holds the place.
  void SearchRegionFiles(const CString& placeText);
  // Appends the city names of the region's first region file, in file order and case: 1,
  // also when that file cannot be read (a message names it); 0 when the region has no
  // region file.
  int LoadRegionPlaceNames(int countryIndex, int rowIndex, std::vector<CString>& names);

  // Full paths of the region files of the current country and region.
  std::vector<CString> regionFiles;
  // Region names whose files hold the place searched for.
  std::vector<CString> matches;
  CTextEntryDlg textEntry;

 private:
  static size_t Slot(int countryIndex) { return static_cast<size_t>(ClampRegion(countryIndex, 0).country); }

  std::array<std::span<const char16_t* const>, kCountryCount> rows_{};
  std::array<CString, kCountryCount> codes_;
  std::array<int, kCountryCount> rowCounts_{};
};
