// The first step of an address search: how to search, the region, the city or postal code,
// and the map of the region that holds it.
#include <algorithm>

#include "address/country_tables.h"
#include "frame/kavio_doc.h"
#include "frame/map_view.h"

namespace {

constexpr LPCTSTR kHighwayMapPrefix = u"Hwy_";

CString FileNameOf(const CString& path) {
  return path.Mid(std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/')) + 1);
}

// The open maps' file names, without folders.
std::vector<CString> OpenMapNames(const CView& view) {
  std::vector<CString> names;
  const auto* doc = dynamic_cast<const CKavio6Doc*>(view.GetDocument());
  if (!doc) return names;
  for (int i = 0; i < std::clamp(doc->mapCount, 0, kMaxListedMaps); ++i) names.push_back(FileNameOf(doc->mapPaths[i]));
  return names;
}

}  // namespace

void CMapView::EnsureHighwayMapOpen() {
  for (const CString& name : OpenMapNames(*this))
    if (name.Left(CString(kHighwayMapPrefix).GetLength()) == kHighwayMapPrefix) return;
  CString highwayMap;
  if (CRegionSelector::ChooseHighwayMap(highwayMap, address.countryIndex)) RequestMapOpen(highwayMap);
}
