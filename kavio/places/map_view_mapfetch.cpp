// Mapfetch: what map to download (an area round a city, a postal code or the map centre, or
// a corridor from the map centre to a street), the request, and the new map opened and, for
// a corridor, routed.
#include <cstdio>

#include "address/city_name_dlg.h"
#include "address/country_tables.h"
#include "address/region_selector.h"
#include "frame/button_menu_dlg.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/message_box.h"
#include "frame/profile_settings.h"
#include "frame/utility.h"
#include "places/map_download_dlg.h"
#include "places/online_login.h"
#include "places/password_cipher.h"
#include "places/query_text.h"
#include "resources/resource.h"

namespace {

constexpr int kKindMenuFirst = 24;  // "Corridor Map", "Area Map"
constexpr int kKindMenuItems = 2;
constexpr int kPlaceMenuFirst = 17;  // "City Name", "Zip/Postal Code", "GPS/Map Center"
constexpr int kCorridorPlaceItems = 2;
constexpr int kAreaPlaceItems = 3;
enum MapKind { kCorridor, kArea };
enum PlaceItem { kCityName, kPostalCode, kMapCentre };
constexpr int kRegionChosen = 1;
constexpr int kUsZipLength = 5;
constexpr int kStateCodeLength = 2;
constexpr LPCTSTR kStreetTitle = u"Street Name";
constexpr LPCTSTR kPostalCodeTitle = u"Zip/Postal Code";
constexpr LPCTSTR kMapOpenExtension = u".tgx";
constexpr LPCTSTR kDownloadDone = u"Map downloaded:\r\n";
constexpr LPCTSTR kRouteCleared = u"\r\nThe route was cleared.";
constexpr LPCTSTR kTrafficCleared = u"\r\nThe traffic was cleared.";
constexpr LPCTSTR kPoisCleared = u"\r\nThe found places were cleared.";

// What the old map showed that closing it takes away.
struct ClearedLayers {
  bool route = false;
  bool traffic = false;
  bool pois = false;
};

// What the user asked for, as the request sends it.
struct MapfetchRequest {
  MapKind kind = kArea;
  CString city, postalCode, street, latitude, longitude;
};

int MenuItem(int result, int items) {
  const int item = result - IDC_MENU_ITEM_FIRST;
  return item >= 0 && item < items ? item : -1;
}

bool IsFiveDigits(const CString& text) {
  if (text.GetLength() != kUsZipLength) return false;
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] < u'0' || text[i] > u'9') return false;
  return true;
}

void WriteSetting(LPCTSTR name, int value) { AfxGetApp()->WriteProfileInt(kSettings, name, value); }

// A five-digit code outside the United States is a ZIP code; in North America the code's
// state or province becomes the region.
void FollowPostalCode(int& country, int& state, const CString& code) {
  if (IsFiveDigits(code) && country != kUsaCountry) {
    country = kUsaCountry;
    WriteSetting(u"CountryIndex", country);
  }
  if (country != kUsaCountry && country != kCanadaCountry) return;
  const CString region = CRegionSelector::StateOfPostalCode(country, code);
  if (region.IsEmpty()) return;
  const auto rows = CountryAt(country).rows;
  for (size_t row = 0; row < rows.size(); ++row) {
    if (CString(rows[row]).Left(kStateCodeLength) != region) continue;
    state = static_cast<int>(row);
    WriteSetting(u"StateIndex", state);
    return;
  }
}

CString Query(const CString& value) {
  CString out;
  NarrowToCString(QueryValue(value).c_str(), out);
  return out;
}

CString BuildRequestUrl(const MapfetchRequest& request, const CString& user, const CString& password,
                        const RegionRef& region) {
  CString url = request.kind == kArea ? u"/TervoCorridor/GetArea.aspx?" : u"/TervoCorridor/GetCorridor.aspx?";
  url += u"U=" + Query(user) + u"&PW=" + Query(password);
  url +=
      u"&country=" + Query(CountryAt(region.country).code) + u"&state=" + Query(RegionCode(region.country, region.row));
  url += u"&city=" + Query(request.city) + u"&zip=" + Query(request.postalCode) + u"&addr=" + Query(request.street);
  url += u"&xstr=&kavio=7.00&style=Exact";
  if (request.kind == kArea)
    return url + u"&radius=5.0&lat=" + Query(request.latitude) + u"&lon=" + Query(request.longitude);
  return url + u"&radius=0.5&rev=0&oLat=" + Query(request.latitude) + u"&oLon=" + Query(request.longitude) +
         u"&dLat=&dLon=";
}

// A "%f" text of degrees as map units, truncated; FALSE when it is no number.
BOOL DegreesToUnits(const CString& latitude, const CString& longitude, BinPoint& point) {
  AreaReply reply;
  reply.latitude = WideToNarrowString(std::u16string_view(latitude.GetString(), latitude.GetLength()));
  reply.longitude = WideToNarrowString(std::u16string_view(longitude.GetString(), longitude.GetLength()));
  POINT units{};
  if (!AreaReplyDestination(reply, units)) return FALSE;
  point = BinPoint{units.x, units.y};
  return TRUE;
}

// The download's end, naming the map file and what went with the old map.
CString DownloadDoneText(const CString& mapPath, const ClearedLayers& cleared) {
  CString text = kDownloadDone + mapPath;
  if (cleared.route) text += kRouteCleared;
  if (cleared.traffic) text += kTrafficCleared;
  if (cleared.pois) text += kPoisCleared;
  return text;
}

}  // namespace

void CMapView::FormatViewCentreDegrees(CString& latitude, CString& longitude) const {
  BinPoint centre{};
  GetViewCentreMapPoint(centre);
  latitude.Format(u"%f", DegreesFromMapUnits(centre.y));
  longitude.Format(u"%f", DegreesFromMapUnits(centre.x));
}

// The city, postal code or map centre of the request: FALSE when the user ended the command.
BOOL CMapView::AskMapfetchPlace(BOOL corridor, CString& city, CString& postalCode, CString& street, CString& latitude,
                                CString& longitude) {
  for (;;) {
    const int item = MenuItem(RunPagedButtonMenu(kPlaceMenuFirst, corridor ? kCorridorPlaceItems : kAreaPlaceItems),
                              corridor ? kCorridorPlaceItems : kAreaPlaceItems);
    if (item < 0) return FALSE;
    if (item == kMapCentre) {
      FormatViewCentreDegrees(latitude, longitude);
      return TRUE;
    }
    const int region = SelectCountryAndState();
    if (region == CButtonMenuDlg::kPreviousPage) continue;
    if (region != kRegionChosen) return FALSE;
    CTextEntryDlg& entry = address.textEntry;
    TextEntryQuestion question;
    if (item == kCityName) {
      CCityNameDlg dialog(this);
      const RegionRef current = ClampRegion(address.countryIndex, address.stateIndex);
      dialog.countryIndex = static_cast<UINT>(current.country);
      dialog.regionIndex = static_cast<UINT>(current.row);
      if (dialog.DoModal() != IDOK) {
        if (dialog.backFlag) continue;
        return FALSE;
      }
      city = dialog.result;
      city.MakeUpper();
      if (!corridor) return TRUE;
      question = {.title = kStreetTitle, .backAllowed = true};
    } else {
      question = {.title = kPostalCodeTitle, .page = COnScreenKeyboard::kDigitPage, .backAllowed = true};
    }
    if (entry.Ask(question) != IDOK) {
      if (entry.backFlag) continue;
      return FALSE;
    }
    CString typed = entry.text;
    typed.MakeUpper();
    if (item == kCityName) {
      street = typed;
      return TRUE;
    }
    postalCode = typed;
    FollowPostalCode(address.countryIndex, address.stateIndex, postalCode);
    return TRUE;
  }
}

void CMapView::MapsOnDemand() {
  CMainFrame* frame = GetMainFrame();
  if (!frame) return;
  const std::optional<OnlineLogin> login = TakeOnlineLogin(frame);
  if (!login) return;
  CPasswordCipher cipher;
  const CString enciphered = cipher.EncryptPassword(login->password);
  MapfetchRequest request;
  const int kind = MenuItem(RunPagedButtonMenu(kKindMenuFirst, kKindMenuItems), kKindMenuItems);
  if (kind < 0) return;
  request.kind = static_cast<MapKind>(kind);
  const BOOL corridor = request.kind == kCorridor;
  if (corridor) FormatViewCentreDegrees(request.latitude, request.longitude);
  CString latitude, longitude;
  if (!AskMapfetchPlace(corridor, request.city, request.postalCode, request.street, latitude, longitude)) return;
  if (!corridor) {
    request.latitude = latitude;
    request.longitude = longitude;
  }
  const RegionRef region = ClampRegion(address.countryIndex, address.stateIndex);
  address.countryIndex = region.country;
  address.stateIndex = region.row;

  CMapDownloadDlg dialog(this, frame->serverSite);
  dialog.userName = login->user;
  dialog.password = enciphered;
  dialog.requestUrl = BuildRequestUrl(request, login->user, enciphered, region);
  if (dialog.DoModal() != IDOK) return;
  // A corridor's new route takes the old one's place; an area map leaves none.
  const ClearedLayers cleared{.route = !corridor && routeState.routeCount > 0,
                              .traffic = places.trafficShown != 0,
                              .pois = places.pois.shown != 0};
  frame->SendMessage(WM_COMMAND, ID_MAPS_CLOSE);
  ShowMessageBox(DownloadDoneText(dialog.mapPath, cleared), 1, 0, 0);
  if (!RequestMapOpen(dialog.mapName + kMapOpenExtension) || !corridor) return;
  // The corridor starts where the request said it does: the map centre it was sent with.
  BinPoint origin{}, destination{};
  POINT units{};
  if (!DegreesToUnits(request.latitude, request.longitude, origin) || !AreaReplyDestination(dialog.reply, units))
    return;
  destination = BinPoint{units.x, units.y};
  SetOriginAtPoint(origin);
  SetDestinationAtPoint(destination);
  OnNewRoute(FALSE);
}
