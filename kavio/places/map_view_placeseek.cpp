// Placeseek: points of interest of one category downloaded around the middle of the map,
// stored as that category's POI file and shown.
#include <string>

#include "frame/latin1.h"
#include "frame/map_view.h"
#include "frame/utility.h"
#include "places/online_login.h"
#include "places/password_cipher.h"
#include "places/poi_files.h"
#include "places/query_text.h"
#include "resources/resource.h"

namespace {

constexpr char kPageInArea[] = "/gnis/get_places.asp?N=";
constexpr char kPageElsewhere[] = "/TervoFinder/GetPOIs.aspx?N=";
// The reply's lines are stored each XOR 0x7F with "*" after it: a POI file's records.
constexpr int kModeBytePoiRecords = 2;

// The service takes every category when none is named.
std::string SentCategoryCode(const CString& code) {
  return code == kavio::kAllPoiCategoriesCode ? std::string() : QueryValue(code);
}

}  // namespace

void CMapView::RequestPois() {
  const std::optional<OnlineLogin> login = TakeOnlineLogin(AfxGetMainWnd());
  if (!login) return;
  if (!LoadPoiCategoryList()) return;
  CPasswordCipher cipher;
  const CString enciphered = cipher.EncryptPassword(login->password);
  CString radius, limit, keyword;
  const int row = AskPoiKeywordAndCategory(radius, limit, keyword);
  if (row < 0) return;
  CString latitude, longitude;
  FormatViewCentreDegrees(latitude, longitude);
  BinPoint centre{};
  GetViewCentreMapPoint(centre);
  const int inArea = IsInServiceArea(centre.x, centre.y) ? 1 : 0;
  const CString code = places.pois.categories[static_cast<size_t>(row)].code;
  const std::string path = std::string(inArea ? kPageInArea : kPageElsewhere) + QueryValue(latitude) +
                           "&W=" + QueryValue(longitude) + "&R=" + QueryValue(radius) + "&C=" + QueryValue(limit) +
                           "&P=" + SentCategoryCode(code) + "&K=" + QueryValue(keyword) +
                           "&U=" + QueryValue(login->user) + "&PW=" + enciphered.ToUtf8();
  if (!places.onlineRequest.Request(kReplyText, inArea, kavio::WidenLatin1(path), kavio::PoiFilePath(code),
                                    kModeBytePoiRecords))
    return;
  for (FoundPoiSet& set : places.pois.sets) set.shown = 0;
  places.pois.sets[static_cast<size_t>(row)].shown = 1;
  LoadFoundPois();
  ShowFoundPoiList();
}
