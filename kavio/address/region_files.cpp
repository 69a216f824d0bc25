// The region selector's side of the region files: finding them on the storage, searching
// them for a place and reading a region's city names.
#include <string_view>
#include <vector>

#include "address/region_search.h"
#include "address/region_selector.h"
#include "frame/message_box.h"
#include "frame/pick_list_dlg.h"
#include "frame/utility.h"
#include "ui/afxshell.h"

namespace {

constexpr char16_t kEuropeFolder[] = u"EUR";
constexpr char16_t kRegionFileExtension[] = u".src";
constexpr int kFirstEuropeanCountry = 2;
constexpr char16_t kCityNotFound[] = u"City name not found";
constexpr char16_t kPostalCodeNotFound[] = u"Zip/Postal code not found";
constexpr char16_t kWhichRegionTitle[] = u"Which Region";
constexpr int kNotFoundTimeoutMs = 3000;

// "EUR\FIN_Etelä-Suomi.src", "USA\USA_CA.src": where a region file lies below a searched place.
CString RegionFilePath(int countryIndex, const CString& regionCode) {
  // The index is clamped first, so the code and the folder come from the same existing country.
  // Countries 0 and 1 use their own code as folder; from 2 on they share EUR.
  const int country = ClampRegion(countryIndex, 0).country;
  const CString code = CountryAt(country).code;
  const CString folder = country >= kFirstEuropeanCountry ? CString(kEuropeFolder) : code;
  return folder + u"\\" + code + u"_" + regionCode + kRegionFileExtension;
}

}  // namespace

int CRegionSelector::BuildRegionFileList(int countryIndex, const CString& regionCode) {
  const CString relative = RegionFilePath(countryIndex, regionCode);
  // The loop below keeps each hit up to its last backslash and puts the relative path after it, so
  // a hit "X\USA_CA.src" becomes "X\USA\USA_CA.src".
  FindFilesOnStorage(regionFiles, relative, TRUE);
  // The search gives the folder searched and the file's own name; the file lies in the
  // region folder below that place.
  for (CString& found : regionFiles) found = found.Left(found.ReverseFind(u'\\') + 1) + relative;
  return regionFiles.empty() ? 0 : 1;
}

// Adds to matches without clearing it and searches the regionFiles already listed, so the list
// must be built and old matches cleared beforehand, as FindRegionOfPlace does.
void CRegionSelector::SearchRegionFiles(const CString& placeText) {
  CWaitCursor wait;
  const std::u16string_view place(placeText.GetString(), static_cast<size_t>(placeText.GetLength()));
  for (const std::string& region : kavio::SearchRegionFileList(regionFiles, place))
    matches.push_back(kavio::WidenLatin1(region));
}

int CRegionSelector::FindRegionOfPlace(CString& regionName, int countryIndex, const CString& regionCode,
                                       const CString& placeText, BOOL byPostalCode) {
  if (!BuildRegionFileList(countryIndex, regionCode)) return 0;
  matches.clear();
  SearchRegionFiles(placeText);
  if (matches.empty()) {
    const CString heading = byPostalCode ? kPostalCodeNotFound : kCityNotFound;
    ShowMessageBox(heading + u"\r\n\r\n" + CountryAt(countryIndex).name + u"\r\n" + placeText, 1, 0,
                   kNotFoundTimeoutMs);
    return -1;
  }
  if (matches.size() == 1) {
    regionName = matches.front();
    return 1;
  }
  const int row = PickListRow(AfxGetMainWnd(), kWhichRegionTitle, matches);
  // This test has to come before the cast below: kNoChoice is no row and must not index matches.
  if (row == CPickListDlg::kNoChoice) return -1;
  regionName = matches[static_cast<size_t>(row)];
  return 1;
}

int CRegionSelector::LoadRegionPlaceNames(int countryIndex, int rowIndex, std::vector<CString>& names) {
  CWaitCursor wait;
  InitCountryTables();
  // Clamping once gives the region code and the file list the same country and row.
  const RegionRef region = ClampRegion(countryIndex, rowIndex);
  if (!BuildRegionFileList(region.country, RegionCode(region.country, region.row))) return 0;
  // The test above ensures that the list has a first file. If that file cannot be opened, names is
  // left as it was and the user sees a message.
  if (!kavio::ReadRegionCityNames(regionFiles.front(), names)) ShowUnreadableFile(regionFiles.front());
  return 1;
}
