/*
 * Searches the storage for highway overview maps and returns the file name of one. A single match
 * is taken without asking; several are offered in a pick list. The result is 1 with fileName set,
 * or 0 with fileName untouched when nothing is found or chosen.
 */
#include <vector>

#include "address/region_selector.h"
#include "frame/pick_list_dlg.h"
#include "frame/utility.h"

namespace {

constexpr LPCTSTR kHighwayPrefix = u"Hwy_";
constexpr LPCTSTR kMapExtension = u".tgx";
constexpr LPCTSTR kAnyHighwayMap = u"Hwy_*.tgx";
constexpr LPCTSTR kWhichRegionTitle = u"Which Region?";

// The storage search gives the folder searched and the file name, always behind a '\'.
CString WithoutFolders(const CString& path) { return path.Mid(path.ReverseFind(u'\\') + 1); }

CString WithoutExtension(const CString& name) {
  const int dot = name.ReverseFind(u'.');
  return dot < 0 ? name : name.Left(dot);
}

}  // namespace

int CRegionSelector::ChooseHighwayMap(CString& fileName, int countryIndex) {
  // A negative country index searches for every family's map; Austria and Sweden both search for
  // "Hwy_Europe.tgx".
  const CString pattern = countryIndex < 0 ? CString(kAnyHighwayMap)
                                           : kHighwayPrefix + CString(CountryAt(countryIndex).family) + kMapExtension;
  std::vector<CString> found;
  FindFilesOnStorage(found, pattern, TRUE);
  if (found.empty()) return 0;
  if (found.size() == 1) {
    fileName = WithoutFolders(found.front());
    return 1;
  }
  // Built in the order of found, so that the picked row also indexes found.
  std::vector<CString> names;
  names.reserve(found.size());
  for (const CString& path : found) names.push_back(WithoutExtension(WithoutFolders(path)));
  const int row = PickListRow(AfxGetMainWnd(), kWhichRegionTitle, names);
  if (row == CPickListDlg::kNoChoice) return 0;
  fileName = WithoutFolders(found[static_cast<size_t>(row)]);
  return 1;
}
