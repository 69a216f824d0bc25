// The countries the address search and the map downloads know, each with its regions
// (state, province, Land, county). Constant data: nothing builds or releases it at run time.
// Texts are Latin-1, one character per code unit, as the address index files store them.
#pragma once

#include <span>

#include "frame/profile_settings.h"
#include "platform/cstring.h"

inline constexpr int kUsaCountry = 0;
inline constexpr int kCanadaCountry = 1;

struct CountryInfo {
  const char16_t* code;    // "USA", "AUT": the prefix of region file names
  const char16_t* name;    // shown to the user
  const char16_t* family;  // names the country's highway overview map
  // Sorted by name in the country's language; the row index is what settings store.
  std::span<const char16_t* const> rows;
};

// A country and one of its rows, both inside the tables.
struct RegionRef {
  int country = 0;
  int row = 0;
};

std::span<const CountryInfo, kCountryCount> CountryTable();

// Indexes from the profile or a caller may be anything: a country outside the table reads
// as the first country, a row outside that country's rows as its first row.
RegionRef ClampRegion(int countryIndex, int rowIndex);
const CountryInfo& CountryAt(int countryIndex);

// "AL-Alabama" for the two North American countries, "AUT_Wien" for the others.
CString RegionRow(int countryIndex, int rowIndex);
// What names a region elsewhere: "AL" from "AL-Alabama", "Wien" from "AUT_Wien".
CString RegionCode(int countryIndex, int rowIndex);

// The current region as the region menu's title: "USA_California", "FIN_Etelä-Suomi", whole
// (the top bar cuts what does not fit its width).
CString RegionMenuTitle(int countryIndex, int rowIndex);
// The current country and region in words: "Finland, Etelä-Suomi", "USA, CA".
CString CountryAndRegionText(int countryIndex, int rowIndex);
