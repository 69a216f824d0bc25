// A place found on the map made a route end: the "Set as:" list and the three ways a point
// becomes the destination, the origin or the next stop through the roads nearest to it.
#include "frame/map_view.h"
#include "frame/message_box.h"
#include "frame/pick_list_dlg.h"

namespace {

constexpr int kNearestRadius = 13;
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

// A point with no road within reach: the map moves there so that the user can tap a street.
static int NoStreetNear(CMapView& view, const BinPoint& point) {
  ShowMessageBox(kNoStreet, 1, 0, kNoStreetMs);
  view.SetCenter(point.x, point.y);
  view.Redraw();
  return 0;
}

int CMapView::SetDestinationAtPoint(const BinPoint& point) {
  if (!FindNearestRoads(point, kNearestRadius)) return NoStreetNear(*this, point);
  if (!SetDestinationFromPick()) {
    ShowMessageBox(kNoDestination, 1, 0, 0);
    return 0;
  }
  return 1;
}

int CMapView::SetOriginAtPoint(const BinPoint& point) {
  if (!FindNearestRoads(point, kNearestRadius)) return NoStreetNear(*this, point);
  if (!SetOriginFromPick(TRUE)) {
    ShowMessageBox(kNoOrigin, 1, 0, 0);
    return 0;
  }
  return 1;
}

int CMapView::AddStopAtPoint(const BinPoint& point) {
  if (!FindNearestRoads(point, kNearestRadius)) return NoStreetNear(*this, point);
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
      if (done) ++routeState.stopCount;
      break;
  }
  if (!done) return 0;
  SetExtents(proj.client.left, proj.client.top, proj.client.right, proj.client.bottom);
  Redraw();
  return 1;
}
