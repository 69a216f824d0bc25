/*
 * Fills three parallel arrays from CountryTable, one slot per country, so that one index serves
 * all three accessors.
 */
#include "address/region_selector.h"

CRegionSelector::CRegionSelector() = default;

void CRegionSelector::InitCountryTables() {
  const auto countries = CountryTable();
  for (size_t i = 0; i < countries.size(); ++i) {
    rows_[i] = countries[i].rows;
    codes_[i] = countries[i].code;
    rowCounts_[i] = static_cast<int>(countries[i].rows.size());
  }
}
