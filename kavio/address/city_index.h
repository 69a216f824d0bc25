// The city and county search of the address lookup: reads the city blocks that the city
// loader's directory names, lets the user pick among the names that fit, and hands over the
// records for the street pickers.
#pragma once

#include <vector>

#include "platform/file.h"
#include "ui/afxwin.h"

class CCityIndex : public CWnd {
 public:
  // directory: the city loader's entries of the typed city. baseList: the country list's
  // strings, one a map. typedName may be rewritten ("ORANGE COUNTY" -> "ORANGE (REGION)").
  // 1 with output holding the records to offer and regionFlag 1 for a county, 0 for a city;
  // 0 when nothing fits, the user leaves the "City Name" list without a name, or a damaged
  // file's message was shown.
  int FindCity(CFile* files, int mapCount, const std::vector<CString>& baseList, const std::vector<CString>& directory,
               std::vector<CString>& output, CString& typedName, int& regionFlag);

  // The name field of the first directory entry read (the city with its area).
  const CString& FirstEntryName() const { return firstEntryName_; }

 private:
  // The chosen name, or false when the user chose none.
  bool Choose(const std::vector<std::string>& candidates, const std::string& typed, std::string& chosen);

  CString firstEntryName_;
};
