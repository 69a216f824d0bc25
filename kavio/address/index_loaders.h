// The first level of the address index files of the open maps: which maps belong to an area,
// and the entries of a typed city or postal code. The reading is done by the index reader;
// these objects run it under the wait cursor, show its messages and hand the results over as
// the address search's strings.
#pragma once

#include <vector>

#include "address/index_core.h"
#include "platform/file.h"
#include "ui/afxwin.h"

// Shows each message of an index reader in order: the plain box, or with its caption.
void ShowIndexMessages(CWnd& owner, const std::vector<kavio::inx::Damage>& messages);

// Which open maps belong to an area.
class CIndexCountryList : public CWnd {
 public:
  // results becomes one string a map: the area name with "!0" when the map's area name
  // equals areaText, else empty. 1 when at least one map's area name begins with areaText;
  // 0 (results untouched) otherwise or after a damaged header's message.
  int Load(CFile* files, int count, LPCTSTR areaText, std::vector<CString>& results);
};

// The directory entries of a typed city, for the city search.
class CCityIndexLoader : public CWnd {
 public:
  // Appends to output every entry "%4d!city, area!block offset!rest" of a city named
  // typedCity, lower maps first on equal names. 1 when at least one city name begins with it.
  int Load(CFile* files, int mapCount, const std::vector<CString>& baseList, std::vector<CString>& output,
           LPCTSTR typedCity);
};

// The entries of a typed postal code, for the postal-code street picker.
class CZipIndexLoader : public CWnd {
 public:
  // Appends to output every entry "code, area!rest" of typedCode, however many a map holds;
  // counter is set to the number appended. 1 when at least one code begins with typedCode.
  int Load(CFile* files, int mapCount, int& counter, const std::vector<CString>& baseList, std::vector<CString>& output,
           LPCTSTR typedCode);
};
