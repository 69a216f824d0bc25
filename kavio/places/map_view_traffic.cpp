// Live traffic on the map view: the city list and its refresh, the traffic download, the
// stored traffic shown and cleared.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "frame/latin1.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/message_box.h"
#include "frame/pick_list_dlg.h"
#include "frame/profile_settings.h"
#include "frame/utility.h"
#include "places/online_login.h"
#include "places/password_cipher.h"
#include "places/poi_files.h"
#include "places/query_text.h"
#include "places/user_files.h"
#include "platform/device_paths.h"
#include "resources/resource.h"

namespace {

constexpr char16_t kTrafficCitySetting[] = u"TrafficCity";

constexpr char16_t kAskRefreshCities[] = u"Do you want to refresh traffic city list?";
constexpr char16_t kAskRefreshCategories[] = u"Do you want to refresh POI category list?";
constexpr char16_t kSelectCity[] = u"Select a City";
constexpr char16_t kRefreshRow[] = u"Refresh This List...";
constexpr char16_t kNoTrafficFile[] = u"No Flowwatch file found.\r\n\r\nPlease download Flowwatch from server first.";
constexpr char16_t kDisplayHeading[] = u"Flowwatch Display\r\n\r\n";
constexpr char16_t kCityNotFound[] = u"City name not found";
constexpr char16_t kFileDateFormat[] = u"%s\r\n%02d/%02d/%4d\r\n%02d:%02d:%02d";

constexpr char16_t kCityListInArea[] = u"/view_traffic/get_city_list.asp";
constexpr char16_t kCityListElsewhere[] = u"/TervoTraffic/GetCityList.aspx";
constexpr char16_t kCategoriesInArea[] = u"/gnis/get_categories.asp";
constexpr char16_t kCategoriesElsewhere[] = u"/TervoFinder/GetCategories.aspx";
constexpr char kTrafficInArea[] = "/view_traffic/get_bin_data.asp?market=";
constexpr char kTrafficElsewhere[] = "/TervoTraffic/GetTraffic.aspx?market=";

constexpr int kFirstButton = 1;
constexpr int kTwoButtons = 2;
// Traffic covers a city: the map may be zoomed out at least this far while it shows.
constexpr int kTrafficScale = 200;
constexpr int kTmFirstYear = 1900;

// The local time of the file's last change, or nothing when the file cannot be asked.
bool FileChangeTime(const CString& devicePath, std::tm& local) {
  const std::optional<std::string> host = platform::DeviceToHost(devicePath);
  if (!host) return false;
  std::error_code error;
  const auto changed = std::filesystem::last_write_time(*host, error);
  if (error) return false;
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(changed));
  return localtime_r(&t, &local) != nullptr;
}

// The stored bytes of a list reply as its reader would take them: at most `maxBytes`.
std::optional<std::string> StoredList(const std::filesystem::path& stored, std::size_t maxBytes) {
  std::ifstream in(stored, std::ios::binary);
  // One byte more than the limit is asked for, to tell a full list from an oversized one: with a
  // limit of 100, a file of 100 bytes passes, while a longer one gives a count of 101 and is
  // refused.
  std::string bytes(maxBytes + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the buffer sets the fail and end bits, which is normal here, so only bad()
  // counts as an error. A file that cannot be opened gives a count of 0 and so an empty string,
  // not nullopt.
  if (in.bad() || static_cast<std::size_t>(in.gcount()) > maxBytes) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// A refreshed list replaces the kept one only when its own reader finds rows in it.
bool CityListReadable(const std::filesystem::path& stored) {
  // The limit is the one LoadTrafficCityList reads with, so a list accepted here is not turned
  // away later as too large. The bytes go to the reader as stored, still scrambled, just as they
  // do there.
  const std::optional<std::string> bytes = StoredList(stored, kavio::kTrafficCityListMaxBytes);
  return bytes && !kavio::ReadTrafficCityList(*bytes).names.empty();
}

bool CategoryListReadable(const std::filesystem::path& stored) {
  const std::optional<std::string> bytes = StoredList(stored, kavio::kPoiCategoryListMaxBytes);
  return bytes && !kavio::ReadPoiCategoryList(*bytes).empty();
}

std::vector<TrafficCamera> CamerasOf(const std::vector<TrafficExtra>& extras) {
  std::vector<TrafficCamera> cameras;
  for (const TrafficExtra& extra : extras) cameras.push_back({extra.text1, extra.text2, extra.point});
  return cameras;
}

}  // namespace

// A `which` of 1 means the city list, any other value the POI category list. Nothing is returned:
// a caller that needs the outcome has to read the file again, as LoadTrafficCityList does.
void CMapView::RefreshServerLists(int which) {
  if (ShowMessageBox(which == 1 ? kAskRefreshCities : kAskRefreshCategories, kTwoButtons, 0, 0) != kFirstButton) return;
  BinPoint centre;
  GetViewCentreMapPoint(centre);
  // The centre of the view decides both host and path: Request takes the secondary host when this
  // flag is set, so the flag and the path have to change together.
  const int inArea = IsInServiceArea(centre.x, centre.y) ? 1 : 0;
  if (which == 1)
    places.onlineRequest.Request(kReplyBinary, inArea, inArea ? kCityListInArea : kCityListElsewhere,
                                 kavio::kTrafficCityListPath, kModeByteScramble, CityListReadable);
  else
    places.onlineRequest.Request(kReplyText, inArea, inArea ? kCategoriesInArea : kCategoriesElsewhere,
                                 kavio::kPoiCategoryListPath, kModeByteScramble, CategoryListReadable);
}

// A list missing, or too large to be one, is downloaded again; what cannot be read is named
// and left as it is.
int CMapView::LoadTrafficCityList() {
  // Emptied first, so that each early return leaves no names or codes from an earlier load.
  places.trafficCities = {};
  kavio::UserFile file = kavio::ReadUserFile(kavio::kTrafficCityListPath, kavio::kTrafficCityListMaxBytes);
  if (file.status == kavio::UserFileStatus::kUnreadable) {
    ShowUnreadableFile(kavio::kTrafficCityListPath);
    return 0;
  }
  // The refresh may be declined or fail and does not report it, so the file is read once more and
  // its new status decides. There is no second attempt.
  if (file.status != kavio::UserFileStatus::kRead) {
    RefreshServerLists(1);
    file = kavio::ReadUserFile(kavio::kTrafficCityListPath, kavio::kTrafficCityListMaxBytes);
    if (file.status != kavio::UserFileStatus::kRead) return 0;
  }
  places.trafficCities = kavio::ReadTrafficCityList(file.bytes);
  return places.trafficCities.names.empty() ? 0 : 1;
}

// Goes from login through city list and pick to the download, and shows the traffic only after a
// successful request. A step that yields nothing ends the method.
void CMapView::RequestTraffic() {
  const std::optional<OnlineLogin> login = TakeOnlineLogin(AfxGetMainWnd());
  if (!login) return;
  if (!LoadTrafficCityList()) return;
  CWinApp* app = AfxGetApp();
  CPasswordCipher cipher;
  const CString enciphered = cipher.EncryptPassword(login->password);
  // A copy, because the refresh row is for the dialog only: names and codes share their indexes,
  // and `chosen` is used to look up the code.
  std::vector<CString> rows = places.trafficCities.names;
  rows.push_back(kRefreshRow);
  int initial = static_cast<int>(app->GetProfileInt(kSettings, kTrafficCitySetting, 0));
  // The saved row may lie outside a list that has since shrunk: with 5 cities there are 6 rows, so
  // 5 is still accepted and 6 falls back to 0.
  if (initial < 0 || initial >= static_cast<int>(rows.size())) initial = 0;
  const int chosen = PickListRow(this, kSelectCity, rows, initial);
  if (chosen == CPickListDlg::kNoChoice) return;
  // Must be tested before the code lookup, since the refresh row has no code. After a refresh the
  // user has to start the request again.
  if (chosen == static_cast<int>(rows.size()) - 1) {
    RefreshServerLists(1);
    return;
  }
  BinPoint centre;
  GetViewCentreMapPoint(centre);
  const int inArea = IsInServiceArea(centre.x, centre.y) ? 1 : 0;
  const std::string path = std::string(inArea ? kTrafficInArea : kTrafficElsewhere) +
                           QueryValue(places.trafficCities.codes[static_cast<size_t>(chosen)]) +
                           "&U=" + QueryValue(login->user) + "&PW=" + enciphered.ToUtf8();
  // The chosen row goes first into the file, so that the traffic names its city. The row is
  // kept as the next pick's start only with its traffic: a cancelled or failed request
  // changes nothing stored.
  if (!places.onlineRequest.Request(kReplyBinary, inArea, kavio::WidenLatin1(path), kavio::kTrafficFilePath, chosen))
    return;
  app->WriteProfileInt(kSettings, kTrafficCitySetting, chosen);
  ShowTraffic();
}

void CMapView::ShowTraffic() {
  const kavio::UserFile file = kavio::ReadUserFilePrefix(kavio::kTrafficFilePath, kavio::kTrafficFileReadLimit);
  kavio::TrafficFile traffic;
  // When the file is not read, `traffic` keeps its default status, so that default must differ
  // from kRead for the message below to appear.
  if (file.status == kavio::UserFileStatus::kRead) traffic = kavio::ReadTrafficFile(file.bytes);
  if (traffic.status != kavio::TrafficFileStatus::kRead) {
    ShowMessageBox(kNoTrafficFile, 1, 0, 0);
    return;
  }
  places.trafficSegments = std::move(traffic.segments);
  places.trafficCity = traffic.city;
  if (traffic.hasEndRecord) {
    std::vector<TrafficExtra> extras;
    ParseTrafficIncidents(traffic.incidentText, places.incidentTexts, places.incidentPoints, extras);
    places.cameras = CamerasOf(extras);
  }
  std::tm changed{};
  FileChangeTime(kavio::kTrafficFilePath, changed);
  // The reference is bound to the member that LoadTrafficCityList refills in place, and && runs
  // the load before size() is read, so the check sees the new list. The load may itself offer a
  // refresh.
  const std::vector<CString>& cities = places.trafficCities.names;
  const CString city = LoadTrafficCityList() && traffic.city < static_cast<int>(cities.size())
                           ? cities[static_cast<size_t>(traffic.city)]
                           : CString(kCityNotFound);
  CString text;
  text.Format(kFileDateFormat, CString(kDisplayHeading) + city, changed.tm_mon + 1, changed.tm_mday,
              changed.tm_year + kTmFirstYear, changed.tm_hour, changed.tm_min, changed.tm_sec);
  // A refusal leaves the scale and trafficShown as they were, although the new segments are
  // already stored.
  if (ShowMessageBox(text, kTwoButtons, 0, 0) != kFirstButton) return;
  RaiseMaxScale(kTrafficScale);
  // Zooms out only when needed: a scale of 50 becomes 200, while 350 stays.
  SetScale(std::max(proj.scale, kTrafficScale));
  places.trafficShown = 1;
  SetExtents(proj.extents.left, proj.extents.top, proj.extents.right, proj.extents.bottom);
  Redraw();
}

// Drops the traffic from memory and display only; the downloaded file stays, so ShowTraffic can
// bring it back without a new request.
void CMapView::ClearTraffic() {
  places.incidentTexts.clear();
  places.incidentPoints.clear();
  places.trafficShown = 0;
  places.trafficSegments.clear();
  places.trafficSegments.shrink_to_fit();
  SetExtents(proj.extents.left, proj.extents.top, proj.extents.right, proj.extents.bottom);
  Redraw();
}
