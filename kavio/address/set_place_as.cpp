// A place found on the map made a route end: the "Set as:" list and the three ways a point
// becomes the destination, the origin or the next stop through the roads nearest to it.
#include <algorithm>

#include "address/search_rings.h"
#include "frame/map_units.h"
#include "frame/map_view.h"
#include "frame/message_box.h"
#include "frame/pick_list_dlg.h"
#include "resources/resource.h"

namespace {

constexpr int kNearestRadius = 13;
constexpr uint32_t kRoadFilter = 'R';
constexpr const char* kStreetDigit = "7";
constexpr UINT kPlaceModeDestination = 0;
constexpr UINT kPlaceModeHome = 3;
enum SetAsRow { kRowDestination, kRowOrigin, kRowStop, kSetAsRows };
const CString kSetAsRowTexts[kSetAsRows] = {u"Destination", u"Origin", u"Multi-stop"};
constexpr const char16_t* kSetAsTitle = u"Set as:";
// The save menu names a place by its found-place text under this prefix.
constexpr const char16_t* kSavedPlacePrefix = u"N!!";
// A new route end is centred, the scale kept.
constexpr double kCentreOnly = 3.0;
constexpr int kDestinationEnd = 0, kOriginEnd = 1;
constexpr const char16_t* kNoDestination = u"No destination was set.";
constexpr const char16_t* kNoOrigin = u"No origin was set.";
constexpr const char16_t* kNoStop = u"Multi-stop limit reached or the last multi-stop already exists.";
constexpr const char16_t* kNoStreet =
    u"Unable to locate a street within the current search range distance.\r\nPlease double click a nearby street.";
constexpr int kNoStreetMs = 3000;

}  // namespace

CString CMapView::FormatPointText(const BinPoint& point) {
  CString text;
  text.Format(u"%ld, %ld", static_cast<long>(point.y), static_cast<long>(point.x));
  return text;
}

CString CMapView::NamedPointText(const CString& name, const BinPoint& point) {
  return name + u"!!!" + FormatPointText(point);
}

int CMapView::FindStreetInSearchRange(const BinPoint& point) {
  pickCount = 0;
  if (!reader) return 0;
  GeodexerCatFilter(reader, kRoadFilter, kStreetDigit);
  int32_t aux = 0;
  auto nearest = [&](const BinPoint& at, int radius) {
    return TgxBinFeatureNearest(reader, at.x, at.y, radius, 0, -1, pickList, kMaxCandidates, &aux);
  };
  const int found = kavio::SearchGrowingRings([&](int radius) { return nearest(point, radius); });
  pickCount = std::clamp(found, 0, kMaxCandidates);
  if (pickCount != 1) return pickCount > 1 ? 1 : 0;
  // One road: the roads at the middle of its first segment, its neighbours at a junction too.
  const uint32_t* w = reinterpret_cast<const uint32_t*>(&pickList[0]);
  BinPoint* points = nullptr;
  if (TgxBinFeaturePoints(reader, w[0], w[1], w[2], w[3], &points) < 2 || !points) return 0;
  const BinPoint middle{(points[0].x + points[1].x) >> 1, (points[0].y + points[1].y) >> 1};
  pickCount = std::clamp(nearest(middle, kNearestRadius), 0, kMaxCandidates);
  return pickCount > 0 ? 1 : 0;
}

// Nothing at the point: the map moves there so that the user can tap a street.
static int ReportNoStreet(CMapView& view, const BinPoint& point) {
  ShowMessageBox(kNoStreet, 1, 0, kNoStreetMs);
  view.ShowInUncovered(point.x, point.y);
  view.Redraw();
  return 0;
}

// `done`, with `failure` told when the roads could not become the route end.
static int ToldUnlessDone(int done, const char16_t* failure) {
  if (!done) ShowMessageBox(failure, 1, 0, 0);
  return done;
}

static int CentreOn(CMapView& view, const RouteEnd& end) {
  view.ZoomToFeatures(end.candidates, end.count, kCentreOnly);
  return 1;
}

static const RouteEnd& NewestStop(const CMapView& view) {
  const RouteState& s = view.routeState;
  return s.stops[s.stopOrder[std::clamp(s.stopCount - 1, 0, kStopSlots - 1)]];
}

int CMapView::SetFoundStreetAsDestination(const BinPoint& point) {
  if (!FindStreetInSearchRange(point)) return ReportNoStreet(*this, point);
  return ToldUnlessDone(MakeDestination(point, TRUE), kNoDestination);
}

int CMapView::SetFoundStreetAsOrigin(const BinPoint& point) {
  if (!FindStreetInSearchRange(point)) return ReportNoStreet(*this, point);
  return ToldUnlessDone(MakeOrigin(point, TRUE), kNoOrigin);
}

int CMapView::AddFoundStreetAsStop(const BinPoint& point) {
  if (!FindStreetInSearchRange(point)) return ReportNoStreet(*this, point);
  return ToldUnlessDone(MakeStop(point, TRUE), kNoStop);
}

int CMapView::SetDestinationAtPoint(const BinPoint& point) {
  if (!FindNearestRoads(point, kNearestRadius)) return SetFoundStreetAsDestination(point);
  return ToldUnlessDone(MakeDestination(point, TRUE), kNoDestination);
}

int CMapView::SetOriginAtPoint(const BinPoint& point) {
  if (!FindNearestRoads(point, kNearestRadius)) return SetFoundStreetAsOrigin(point);
  return ToldUnlessDone(MakeOrigin(point, TRUE), kNoOrigin);
}

int CMapView::AddStopAtPoint(const BinPoint& point) {
  if (!FindNearestRoads(point, kNearestRadius)) return AddFoundStreetAsStop(point);
  return ToldUnlessDone(MakeStop(point, TRUE), kNoStop);
}

// With `picked` the pick list already holds the place's roads; otherwise they are found
// around the point first, with the messages of the point's search.
int CMapView::MakeDestination(const BinPoint& point, BOOL picked) {
  if (!picked) return SetDestinationAtPoint(point);
  return SetDestinationFromPick() ? CentreOn(*this, routeState.destination) : 0;
}

int CMapView::MakeOrigin(const BinPoint& point, BOOL picked) {
  if (!picked) return SetOriginAtPoint(point);
  return SetOriginFromPick(TRUE) ? CentreOn(*this, routeState.origin) : 0;
}

int CMapView::MakeStop(const BinPoint& point, BOOL picked) {
  if (!picked) return AddStopAtPoint(point);
  return AddStopFromPick(foundPlaceText) ? CentreOn(*this, NewestStop(*this)) : 0;
}

// The visible rectangle set again, so that the map keeps it, and drawn with the new end.
void CMapView::RedrawInPlace() {
  SetExtents(proj.client.left, proj.client.top, proj.client.right, proj.client.bottom);
  Redraw();
}

// The destination's texts from the found place: the display lines and the street line that
// the directions name it by; then the route, when it has a start.
void CMapView::TakeFoundPlaceAsDestination() {
  address.destinationText = foundPlaceText;
  SplitDestinationAddress();
  destinationName = address.destinationLines[0];
  // The saved destination takes its text too.
  CopyRouteEnd(kDestinationEnd);
  // A route drawn the map anew; without one (no start, or the stops question declined) the
  // new end is drawn here.
  if (StartRouteIfPossible() && routeState.routeCount > 0) return;
  RedrawInPlace();
}

// The row chosen, or kNoChoice. The save key saves the place first and then acts on the
// highlighted row as OK would.
int CMapView::AskSetAsRow(const BinPoint& point) {
  CPickListDlg list(this, kSetAsRowTexts);
  list.title = kSetAsTitle;
  list.count = kSetAsRows;
  list.initialSel = kRowDestination;
  list.extraButton = 1;
  list.extraBitmapUp = IDB_SET_AS_SAVE_UP;
  list.extraBitmapDown = IDB_SET_AS_SAVE_DOWN;
  const INT_PTR result = list.DoModal();
  if (list.extraPressed)
    SavePlaceMenu(point.x, point.y, kSavedPlacePrefix + foundPlaceText);
  else if (result != IDOK)
    return CPickListDlg::kNoChoice;
  return list.selected >= 0 && list.selected < kSetAsRows ? list.selected : CPickListDlg::kNoChoice;
}

int CMapView::UsePlaceAs(UINT mode, const BinPoint& point, BOOL picked) {
  int row = kRowDestination;
  if (mode != kPlaceModeDestination && mode != kPlaceModeHome) {
    row = AskSetAsRow(point);
    if (row == CPickListDlg::kNoChoice) return 0;
    address.lastSetAsChoice = row;
  }
  switch (row) {
    case kRowDestination:
      if (!MakeDestination(point, picked)) return 0;
      TakeFoundPlaceAsDestination();
      if (mode == kPlaceModeHome) SetHome(kavio::DegreesFromMapUnits(point.y), kavio::DegreesFromMapUnits(point.x));
      return 1;
    case kRowOrigin:
      if (!MakeOrigin(point, picked)) return 0;
      routeState.originText = foundPlaceText;
      CopyRouteEnd(kOriginEnd);
      if (routeState.destination.count > 0) {
        OnNewRoute(TRUE);
        if (routeState.routeCount > 0) return 1;
      }
      break;
    default:
      if (routeState.stopCount >= kMaxStops) {
        ReportMultiStopLimit();
        return 0;
      }
      if (!MakeStop(point, picked)) return 0;
      break;
  }
  RedrawInPlace();
  return 1;
}

int CMapView::SetPlaceAs(UINT mode, const BinPoint& point) { return UsePlaceAs(mode, point, FALSE); }

int CMapView::SetPickedPlaceAs(UINT mode, const BinPoint& point) { return UsePlaceAs(mode, point, TRUE); }
