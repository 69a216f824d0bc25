// The recent destinations and Home: recording a destination after a route, the chooser that
// makes a recorded one the destination again, keeping Home and the route to it.
#include <optional>
#include <string>

#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/message_box.h"
#include "frame/utility.h"
#include "places/home_file.h"
#include "places/recent_dest_dlg.h"
#include "places/recent_destinations_file.h"
#include "places/user_files.h"

namespace {

constexpr LPCTSTR kHomePath = u"\\My Documents\\Kavio.home";
constexpr const char16_t* kReplaceHomeQuestion = u"Do you want to replace the current Home with:\r\n";
constexpr const char16_t* kNoHomeQuestion = u"No Home found.\r\n\r\nDo you want to save a home address now ?";
constexpr const char16_t* kHomeFormatError = u"Home format error.";
constexpr LPCTSTR kHomeName = u"Home";
constexpr UINT kPlaceModeDestination = 0;
constexpr UINT kPlaceModeHome = 3;
constexpr int kDestinationEnd = 0, kOriginEnd = 1;

// The stored list the recorder adds to: nothing when the file can be neither used nor set
// aside, so that it is never overwritten.
std::optional<kavio::RecentDestinations> RecordedSoFar() {
  const kavio::UserFile file = kavio::ReadUserFilePrefix(kRecentDestinationsPath, kavio::kRecentFileMaxBytes);
  if (file.status == kavio::UserFileStatus::kMissing) return kavio::RecentDestinations{};
  if (file.status != kavio::UserFileStatus::kRead) return std::nullopt;
  std::optional<kavio::RecentDestinations> stored = kavio::ParseRecentDestinations(file.bytes);
  if (stored) return stored;
  // A damaged file is kept whole beside the new one, which starts afresh: the bytes past
  // what the reader read are kept too.
  if (!kavio::KeepDamagedUserFile(kRecentDestinationsPath)) return std::nullopt;
  return kavio::RecentDestinations{};
}

CString PointField(const CString& placeText) { return placeText.Mid(placeText.ReverseFind(u'!') + 1); }

}  // namespace

// Called while a new route is announced: a file that cannot be written is left as it was
// without a message, so that the announcement and the guidance go on undisturbed.
void CMapView::SaveRecentDestination() {
  if (address.destinationText.IsEmpty()) return;
  const std::optional<std::string> text = kavio::FitRecentDestination(address.destinationText);
  if (!text) return;
  std::optional<kavio::RecentDestinations> texts = RecordedSoFar();
  if (!texts || !kavio::RecordRecentDestination(*texts, *text)) return;
  kavio::ReplaceUserFile(kRecentDestinationsPath, kavio::SerializeRecentDestinations(*texts));
}

// The list always makes its choice the destination, whatever the caller's place mode. The
// destination's texts change only with the destination itself (SetPlaceAs), so a stored
// point that no map holds leaves the route ends and their labels as they were.
void CMapView::OnRecentDestinations(UINT) {
  CRecentDestDlg chooser(this);
  if (!chooser.Run()) {
    if (chooser.back) ReturnToButtonMenu();
    return;
  }
  BinPoint point{};
  if (!ParsePointText(PointField(chooser.chosen), point) || !OpenMapsForPoint(point.x, point.y, FALSE)) return;
  foundPlaceText = chooser.chosen;
  SetPlaceAs(kPlaceModeDestination, point);
}

void CMapView::OnFindRecentDestinations() { OnRecentDestinations(kPlaceModeDestination); }

void CMapView::OpenRecentDestinations() { OnRecentDestinations(kPlaceModeDestination); }

void CMapView::SetHome(double latitude, double longitude) {
  const std::string text = kavio::FormatHomeText(latitude, longitude);
  if (kavio::UserFileExists(kHomePath)) {
    CString position;
    NarrowToCString(text.c_str(), position);
    if (AskYesNo(kReplaceHomeQuestion + position, 0) != kYes) return;
  }
  if (!kavio::ReplaceUserFile(kHomePath, text)) ShowMessageBox(kavio::kCreateFileError, 1, 0, 0);
}

void CMapView::GoHome() {
  const kavio::UserFile file = kavio::ReadUserFilePrefix(kHomePath, kavio::kHomeReadBytes);
  if (file.status != kavio::UserFileStatus::kRead) {
    if (AskYesNo(kNoHomeQuestion, 0) == kYes) FindAddressAndSetAs(kPlaceModeHome);
    return;
  }
  const std::optional<BinPoint> home = kavio::ReadHomeText(file.bytes);
  if (!home) {
    ShowMessageBox(kHomeFormatError, 1, 0, 0);
    return;
  }
  if (!OpenMapsForPoint(home->x, home->y, FALSE)) return;
  const BOOL gpsStart = IsGpsOn() && routeState.gpsIsRouteStart;
  if (!gpsStart && routeState.origin.count == 0) {
    BinPoint centre{};
    GetViewCentreMapPoint(centre);
    SetOriginAtPoint(centre);
  }
  foundPlaceText = NamedPointText(kHomeName, *home);
  if (SetDestinationAtPoint(*home)) RouteHome(gpsStart);
  if (gpsStart && routeState.routeCount > 0) SwitchBirdViewOnAfresh();
  Redraw();
}

void CMapView::RouteHome(BOOL gpsStart) {
  address.destinationText = foundPlaceText;
  SplitDestinationAddress();
  destinationName = address.destinationLines[0];
  CopyRouteEnd(kDestinationEnd);
  if (CalculateRoute(IsGpsOn(), routeState.gpsIsRouteStart, routeState.gpsPosition.x, routeState.gpsPosition.y))
    AnnounceNewRoute(TRUE);
  if (gpsStart) CopyRouteEnd(kOriginEnd);
}

// The toggle turns the bird view on only from off, so both records of it are cleared first.
void CMapView::SwitchBirdViewOnAfresh() {
  proj.birdView = 0;
  if (CMainFrame* frame = GetMainFrame()) frame->birdView = 0;
  OnToggleBirdView();
}

void CMapView::OnGoHome() { GoHome(); }
