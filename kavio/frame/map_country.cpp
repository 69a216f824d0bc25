/*
 * Compares the text before its first backslash, case-sensitively, with three codes; null gives
 * false.
 */
#include "frame/map_country.h"

#include <string_view>

bool CountryUsesMiles(const char* countryText) {
  if (!countryText) return false;
  std::string_view country(countryText);
  country = country.substr(0, country.find('\\'));
  for (std::string_view code : {"AUS", "GBR", "USA"})
    if (country == code) return true;
  return false;
}
