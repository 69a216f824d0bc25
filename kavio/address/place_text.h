// Text operations on a road's place attributes: the city fields and region of its text, the
// postal code of its value, and the display texts built from them. Shared by the road
// description and the city/ZIP list. Attribute texts are 8-bit Latin-1, widened one byte to
// one character.
#pragma once

#include "platform/cstring.h"

inline constexpr int kCityFieldCount = 4;

// Cuts the text at its backslashes: the first four pieces are the city fields, whatever
// follows the fourth backslash the region. Every field and the region are emptied first; a
// text shorter than 5 characters leaves them empty, and missing pieces stay empty.
void SplitBackslashFields(const char* text, CString fields[kCityFieldCount], CString& region);
// The piece after the first backslash, up to the next one or the end ("FIN\17100\2" gives
// "17100"); empty for a text of 5 characters or fewer, or one without a backslash.
CString ExtractSecondBackslashField(const char* text);
// One display text for each non-empty field: "CITY, REGION", or "ZIP CITY, REGION" by postal
// code with the ZIP cut at its first backslash; trimmed and upper-cased. ", REGION" is left out
// when there is no region, "ZIP " when there is no ZIP. The fourth text is dropped when any of
// the first three is set.
void FormatCityNames(const CString fields[kCityFieldCount], const CString& region, const CString& zip,
                     BOOL byPostalCode, CString out[kCityFieldCount]);
// Los Angeles streets with the harbour's postal codes are listed under San Pedro.
void ApplyCityZipAlias(CString& city, const CString& zip);
// New York names a borough's streets only together with Manhattan; alone it is dropped, name
// and display text.
void DropNewYorkWithoutManhattan(CString names[kCityFieldCount], CString texts[kCityFieldCount]);
// The trimmed value as the only text.
void SetSingleCityName(const char* value, CString texts[kCityFieldCount]);
