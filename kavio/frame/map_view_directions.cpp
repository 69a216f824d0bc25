// The map view's direction rows: built from the view's copy of the route after each route
// calculation, with the tracking list and the text directions that read them.
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/utility.h"
#include "navigation/route_summary.h"

namespace {
// The leading characters of the destination name that may hold a house number.
constexpr size_t kHouseNumberChars = 30;
}  // namespace

// The line is painted before the work it announces starts: that work runs on this thread.
void CMapView::ShowStatusLine(const CString& text) {
  statusLineText = text;
  statusLineShown = 1;
  if (!statusLine) CreateOverlayWindows();
  if (!statusLine) return;
  statusLine->SetWindowText(text);
  statusLine->ShowWindow(SW_SHOW);
  statusLine->UpdateWindow();
}

void CMapView::HideStatusLine() {
  statusLineText.Empty();
  statusLineShown = 0;
  if (statusLine) statusLine->ShowWindow(SW_HIDE);
}

void CMapView::FreeDirections() {
  routeTracker.ClearLists();
  directions.Free();
  currentDirectionRow = 0;
  directionTexts.clear();
  directionKinds.clear();
  rowRecords.clear();
  routeState.currentIndex = 0;
}

// Each record gives a row per piece between two of its points, as the rows were made.
void CMapView::MapRowsToRecords(int recordCount) {
  rowRecords.clear();
  for (int record = 0; record < recordCount && reader; ++record) {
    const auto* w = reinterpret_cast<const uint32_t*>(&routeState.route[static_cast<size_t>(record)]);
    BinPoint* points = nullptr;
    const int n = TgxBinFeaturePoints(reader, w[0], w[1], w[2], w[3], &points);
    if (n > 1) rowRecords.insert(rowRecords.end(), static_cast<size_t>(n - 1), record);
  }
}

int CMapView::RecordOfRow(int row) const {
  if (rowRecords.empty()) return 0;
  return rowRecords[static_cast<size_t>(std::clamp(row, 0, static_cast<int>(rowRecords.size()) - 1))];
}

void CMapView::BuildDirections(int multiStop) {
  buildingDirections = 1;
  if (routeState.routeCount <= 0 || routeState.route.empty()) return;
  ShowStatusLine(u"Displaying...");
  if (IsGpsOn() && followGps && naviMode == 0) {
    if (CMainFrame* frame = GetMainFrame()) naviMode = frame->naviView;
  }
  if (wantedScale != proj.scale) SetScale(wantedScale);
  ShowStatusLine(u"Creating Route List...");

  const std::vector<int> stops = multiStop ? JoinedStopRecords() : std::vector<int>();
  const int recordCount = std::min(routeState.routeCount, static_cast<int>(routeState.route.size()));
  FreeDirections();
  if (!BuildDirectionSet(reader, route, routeState.route.data(), recordCount, destinationName, stops, directions)) {
    // Nothing half built stays behind: no rows, so guidance has nothing to follow.
    FreeDirections();
    buildingDirections = 0;
    HideStatusLine();
    return;
  }

  MapRowsToRecords(recordCount);
  routeTracker.Start(&directions, reader);
  buildingDirections = 0;
  guidedTicks = 0;
  currentDirectionRow = 0;
  BuildDirectionTexts();
  HideStatusLine();
  ActiveDirections.Set(directions.rows.data(), directions.rowCount, reader);
  SetExtents(proj.extents.left, proj.extents.top, proj.extents.right, proj.extents.bottom);
  Redraw();

  destinationSegment.clear();
  const std::string narrow =
      WideToNarrowString(std::u16string_view(destinationName.str()).substr(0, kHouseNumberChars));
  if (std::atoi(narrow.c_str()) > 0 && reader) {
    RouteRecord* segments = nullptr;
    const int count = TgxFeatureSegmentIDs(reader, routeState.route[recordCount - 1], &segments);
    if (count > 0 && segments) {
      const auto* w = reinterpret_cast<const uint32_t*>(&segments[count - 1]);
      BinPoint* points = nullptr;
      const int n = TgxBinFeaturePoints(reader, w[0], w[1], w[2], w[3], &points);
      if (n > 0 && points) destinationSegment.assign(points, points + n);
    }
  }
}

void CMapView::BuildDirectionTexts() {
  const CMainFrame* frame = GetMainFrame();
  CRouteSummary().BuildDirectionTexts(directionTexts, directionKinds, directions.rows.data(), directions.rowCount,
                                      directions.names, frame && frame->nonUsLocale);
}

void CMapView::OnTextDirections() {
  const RouteSegmentRow* row = ActiveDirections.Row(currentDirectionRow);
  textDirections.initialItem = guidedTicks == 0 || row == nullptr ? 0 : row->entryIndex + 1;
  textDirections.texts = &directionTexts;
  textDirections.kinds = &directionKinds;
  textDirections.DoModal();
}
