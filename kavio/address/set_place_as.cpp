// A place found on the map made a route end: the "Set as:" list and the three ways a point
// becomes the destination, the origin or the next stop through the roads nearest to it.
#include <algorithm>

#include "frame/map_view.h"
#include "frame/message_box.h"
#include "frame/pick_list_dlg.h"

namespace {

constexpr int kNearestRadius = 13;
constexpr uint32_t kRoadFilter = 'R';
constexpr const char* kStreetDigit = "7";
// The street search's rings, in map units.
constexpr int kFirstRing = 168;
constexpr int kLastRadius = 20973;
constexpr int kTriesPerRing = 5;
constexpr int kRingGrowth = 5;
constexpr int kEnoughHits = 5;
constexpr UINT kPlaceModeDestination = 0;
constexpr UINT kPlaceModeHome = 3;
enum SetAsRow { kRowDestination, kRowOrigin, kRowStop, kSetAsRows };
const CString kSetAsRowTexts[kSetAsRows] = {u"Destination", u"Origin", u"Multi-stop"};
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

int CMapView::FindStreetInSearchRange(const BinPoint& point) {
  pickCount = 0;
  if (!reader) return 0;
  GeodexerCatFilter(reader, kRoadFilter, kStreetDigit);
  int32_t aux = 0;
  auto nearest = [&](const BinPoint& at, int radius) {
    return TgxBinFeatureNearest(reader, at.x, at.y, radius, 0, -1, pickList, kMaxCandidates, &aux);
  };
  int step = kFirstRing, radius = kFirstRing, found = 0;
  while (radius >= 1 && step >= kFirstRing && radius <= kLastRadius) {
    int tries = 0;
    for (; tries < kTriesPerRing; ++tries) {
      found = nearest(point, radius);
      if (found > 0) break;
      radius += step;
    }
    if (tries == kTriesPerRing) {
      step *= kRingGrowth;
      radius = step;
      continue;
    }
    if (found <= kEnoughHits) break;
    // Too many: a narrower ring, which ends the search at the first ring size.
    radius = radius - step + step / kRingGrowth;
    step /= kRingGrowth;
  }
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

// The roads at a point, else the nearest street in reach; with neither the map moves there
// so that the user can tap a street.
static int FindRoadsForPoint(CMapView& view, const BinPoint& point) {
  if (view.FindNearestRoads(point, kNearestRadius) || view.FindStreetInSearchRange(point)) return 1;
  ShowMessageBox(kNoStreet, 1, 0, kNoStreetMs);
  view.SetCenter(point.x, point.y);
  view.Redraw();
  return 0;
}

int CMapView::SetDestinationAtPoint(const BinPoint& point) {
  if (!FindRoadsForPoint(*this, point)) return 0;
  if (!SetDestinationFromPick()) {
    ShowMessageBox(kNoDestination, 1, 0, 0);
    return 0;
  }
  return 1;
}

int CMapView::SetOriginAtPoint(const BinPoint& point) {
  if (!FindRoadsForPoint(*this, point)) return 0;
  if (!SetOriginFromPick(TRUE)) {
    ShowMessageBox(kNoOrigin, 1, 0, 0);
    return 0;
  }
  return 1;
}

int CMapView::AddStopAtPoint(const BinPoint& point) {
  if (!FindRoadsForPoint(*this, point)) return 0;
  if (!AddStopFromPick()) {
    ShowMessageBox(kNoStop, 1, 0, 0);
    return 0;
  }
  return 1;
}

int CMapView::SetPlaceAs(UINT mode, const BinPoint& point) {
  int row = kRowDestination;
  if (mode != kPlaceModeDestination && mode != kPlaceModeHome) {
    CPickListDlg list(this, kSetAsRowTexts);
    list.title = u"Set as:";
    list.count = kSetAsRows;
    list.initialSel = kRowDestination;
    if (list.DoModal() != IDOK || list.selected == CPickListDlg::kNoChoice) return 0;
    row = list.selected;
  }
  int done = 0;
  switch (row) {
    case kRowDestination:
      done = SetDestinationAtPoint(point);
      if (done) {
        address.destinationText = foundPlaceText;
        SplitDestinationAddress();
        // The saved destination takes its text too.
        CopyRouteEnd(0);
      }
      break;
    case kRowOrigin:
      done = SetOriginAtPoint(point);
      break;
    default:
      if (routeState.stopCount >= kMaxStops) {
        ShowMessageBox(kNoStop, 1, 0, 0);
        return 0;
      }
      done = AddStopAtPoint(point);
      break;
  }
  if (!done) return 0;
  SetExtents(proj.client.left, proj.client.top, proj.client.right, proj.client.bottom);
  Redraw();
  return 1;
}
