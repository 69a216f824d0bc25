// The country of the open maps decides the scale bar's units.
#pragma once

// Whether a place attribute's country text (cut at its first '\') names a country that
// measures in miles: "AUS", "GBR" or "USA", the whole text and nothing else.
bool CountryUsesMiles(const char* countryText);
