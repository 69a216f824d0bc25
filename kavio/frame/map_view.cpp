/*
 * Keeps the projection, the map reader's settings and an off-screen bitmap in step, and paints the
 * map from them. Opened maps reach the view through OnUpdate, which runs OnInitialUpdate and
 * AttachDocumentMaps to copy the document's handles and place the view. A full render draws the
 * layers into the back buffer and copies it to the window; OnDraw reuses that buffer until
 * needsRender is set. Centre, scale and extents go through wrappers that change the shared
 * projection and then renew the reader's point thinning. The GPS cursor goes onto the window after
 * the copy, so the buffer holds the map without it.
 */
#include "frame/map_view.h"

#include <algorithm>

#include "address/index_file.h"
#include "frame/kavio_doc.h"
#include "frame/label_draw.h"
#include "frame/main_frame.h"
#include "frame/map_country.h"
#include "frame/profile_settings.h"
#include "frame/render_tables.h"
#include "frame/road_labels.h"
#include "frame/utility.h"
#include "navigation/nmea_receiver.h"
#include "navigation/route_driver.h"
#include "resources/resource.h"

namespace {

constexpr int kStartScale = 50;
// Room for the points of most features; a longer one makes the buffer grow.
constexpr size_t kScreenPointsAtStart = 2000;
// The compass sits in the map area's bottom-right corner, higher above the strip panel or none.
constexpr int kCompassInsetX = 25, kCompassInsetY = 26, kCompassLift = 20, kCompassRadius = 25;
constexpr int kScaleBarInset = 2;

// Place names run twice, at levels 3 and 2, while the minor streets show.
constexpr int kFirstPlaceLevel = 3, kSecondPlaceLevel = 2;
// The second bound handed to the reader's priority limit; RenderPasses varies only the first one
// with the scale.
constexpr int kLowestShownPriority = 5;
constexpr int kWholeViewPanel = 3;
// The sky and horizon pictures, stretched over the sky rows.
constexpr int kSkyWidth = 240, kSkyHeight = 48, kHorizonSide = 48;
constexpr const char16_t* kStartText = u"Tap screen to tell me where you are";
constexpr int kStartTextHeight = 32, kStartTextWeight = 100;

// Counts the letters without the dot, which stays in the path when the extension is exchanged.
constexpr int kIndexExtensionLength = 3;

const RenderScheme& Scheme(int night) { return RenderSchemeFor(night); }

}  // namespace

// Ranges whose first and last id are the same are there for the handler's parameter:
// ON_COMMAND_RANGE passes the command id, so OnFindAddress and its like can serve several commands
// and tell them apart. A plain ON_COMMAND handler gets no id.
IMPLEMENT_DYNCREATE(CMapView, CView)

BEGIN_MESSAGE_MAP(CMapView, CView)
ON_WM_SIZE()
ON_WM_TIMER()
ON_COMMAND(ID_ROUTE_NEW, OnNewRoute)
ON_COMMAND(ID_ROUTE_REVERSE, OnReverseRoute)
ON_COMMAND(ID_CLEAR_ROUTE, OnClearRoute)
ON_COMMAND(ID_CLEAR_MULTI_STOP, OnClearMultiStops)
ON_COMMAND(ID_MULTI_STOP_EDITOR, OnMultiStopEditor)
ON_COMMAND(ID_VIEW_DESTINATION, OnZoomDestination)
ON_COMMAND(ID_VIEW_ORIGIN, OnZoomOrigin)
ON_COMMAND(ID_VIEW_FULL_ROUTE, OnFullRoute)
ON_COMMAND(ID_VIEW_MAPS, OnZoomMaps)
ON_UPDATE_COMMAND_UI(ID_ROUTE_NEW, OnUpdateNewRoute)
ON_UPDATE_COMMAND_UI(ID_ROUTE_REVERSE, OnUpdateRouteHeld)
ON_UPDATE_COMMAND_UI(ID_VIEW_DESTINATION, OnUpdateDestination)
ON_UPDATE_COMMAND_UI(ID_VIEW_ORIGIN, OnUpdateOrigin)
ON_UPDATE_COMMAND_UI(ID_VIEW_FULL_ROUTE, OnUpdateRouteHeld)
ON_UPDATE_COMMAND_UI(ID_VIEW_MAPS, OnUpdateMapsOpen)
ON_COMMAND(ID_CYCLE_NAVI_VIEW, OnCycleNaviView)
ON_UPDATE_COMMAND_UI(ID_CYCLE_NAVI_VIEW, OnUpdateCycleNaviView)
ON_COMMAND(ID_TEXT_DIRECTIONS, OnTextDirections)
ON_UPDATE_COMMAND_UI(ID_TEXT_DIRECTIONS, OnUpdateRouteHeld)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_COMMAND(ID_SIMULATION, OnSimulation)
ON_UPDATE_COMMAND_UI(ID_SIMULATION, UpdateSimulationCommand)
ON_COMMAND(ID_ZOOM_IN, OnZoomIn)
ON_UPDATE_COMMAND_UI(ID_ZOOM_IN, UpdateZoomIn)
ON_COMMAND(ID_ZOOM_OUT, OnZoomOut)
ON_UPDATE_COMMAND_UI(ID_ZOOM_OUT, UpdateZoomOut)
ON_COMMAND(ID_BIRD_VIEW, OnToggleBirdView)
ON_COMMAND(ID_MAP_BUTTON_MENU, OnMapMenu)
ON_COMMAND_RANGE(ID_FIND_CONTACT, ID_FIND_CONTACT, OnFindContactCommand)
ON_COMMAND_RANGE(ID_FIND_CONTACT_SET_AS, ID_FIND_CONTACT_SET_AS, OnFindContactCommand)
ON_COMMAND_RANGE(ID_FIND_CONTACT_SET_AS_BAR, ID_FIND_CONTACT_SET_AS_BAR, OnFindContactCommand)
ON_COMMAND_RANGE(ID_CHOOSE_PLACE, ID_CHOOSE_PLACE, OnChoosePlaceCommand)
ON_COMMAND_RANGE(ID_CHOOSE_PLACE_SET_AS, ID_CHOOSE_PLACE_SET_AS, OnChoosePlaceCommand)
ON_COMMAND_RANGE(ID_CHOOSE_PLACE_SET_AS_BAR, ID_CHOOSE_PLACE_SET_AS_BAR, OnChoosePlaceCommand)
ON_COMMAND(ID_FIND_FAVORITES, OnFindFavorites)
ON_COMMAND(ID_DELETE_FAVORITES, OnDeleteFavorites)
ON_COMMAND(ID_VIEW_FAVORITES, OnViewFavorites)
ON_COMMAND(ID_CLEAR_FAVORITES, OnClearFavorites)
ON_COMMAND(ID_SAVE_A_PLACE, OnSaveAPlace)
ON_COMMAND(ID_EXPORT_FAVORITES, OnExportFavorites)
ON_COMMAND(ID_FIND_RECENT_DESTINATIONS, OnFindRecentDestinations)
ON_COMMAND(ID_GO_HOME, OnGoHome)
ON_COMMAND(ID_MY_FRIENDS, OnMyFriends)
ON_COMMAND(ID_RECORD_TRIP_TRACE, OnRecordTripTrace)
ON_COMMAND(ID_VIEW_TRIP_TRACE, OnTripTrace)
ON_COMMAND(ID_CLEAR_TRIP_TRACE, OnClearTripTrace)
ON_COMMAND(ID_FLOWWATCH, RequestTraffic)
ON_COMMAND(ID_VIEW_TRAFFIC, ShowTraffic)
ON_COMMAND(ID_CLEAR_TRAFFIC, ClearTraffic)
ON_COMMAND(ID_MAPFETCH, MapsOnDemand)
ON_COMMAND(ID_VIEW_POIS_FOUND, OnViewPoisFound)
ON_COMMAND(ID_CLEAR_POIS_FOUND, OnClearPoisFound)
ON_COMMAND(ID_PLACESEEK, RequestPois)
ON_COMMAND_RANGE(ID_FIND_ADDRESS_DESTINATION, ID_FIND_ADDRESS_DESTINATION, OnFindAddress)
ON_COMMAND_RANGE(ID_FIND_ADDRESS, ID_FIND_ADDRESS, OnFindAddress)
ON_COMMAND_RANGE(ID_FIND_ADDRESS_SET_AS, ID_FIND_ADDRESS_SET_AS, OnFindAddress)
ON_COMMAND_RANGE(ID_FIND_INTERSECTION_DESTINATION, ID_FIND_INTERSECTION_DESTINATION, OnFindIntersection)
ON_COMMAND_RANGE(ID_FIND_INTERSECTION, ID_FIND_INTERSECTION, OnFindIntersection)
ON_COMMAND_RANGE(ID_FIND_INTERSECTION_SET_AS, ID_FIND_INTERSECTION_SET_AS, OnFindIntersection)
ON_COMMAND_RANGE(ID_FIND_POI_DESTINATION, ID_FIND_POI_DESTINATION, OnFindPointOfInterest)
ON_COMMAND_RANGE(ID_FIND_POI, ID_FIND_POI, OnFindPointOfInterest)
ON_COMMAND_RANGE(ID_FIND_POI_SET_AS, ID_FIND_POI_SET_AS, OnFindPointOfInterest)
END_MESSAGE_MAP()

BOOL CMapView::PreTranslateMessage(MSG* msg) {
  // The view gets its keys before the normal translation; TRUE ends the message here, so a key it
  // took is not dispatched a second time as WM_KEYDOWN.
  if (msg->message == WM_KEYDOWN && HandleViewKey(static_cast<UINT>(msg->wParam))) return TRUE;
  return CView::PreTranslateMessage(msg);
}

// Sets up what drawing needs before any map exists. The colours come from nightColours' initial 0
// and are chosen again in OnInitialUpdate, once the frame's setting is known.
CMapView::CMapView() {
  InitLabelGlyphs();
  SetViewRotation(0.0);
  background = Scheme(nightColours).background;
  routeColour = Scheme(nightColours).route;
  // Uses the background colour, so it must follow the scheme lookup above.
  savedPen.CreatePen(PS_SOLID, 1, background);
  screenPoints.resize(kScreenPointsAtStart);
  places.waypointBookPath = kWaypointBookPath;
  places.waypointBookHeader = kWaypointBookHeader;
  ResetMultiStops();
  ClearFoundPois();
  address.regionSelector.InitCountryTables();
}

// The request's parser is renewed while the reader pointer is still held, because the call takes
// it; only then are the copied handles forgotten.
CMapView::~CMapView() {
  RenewRequestParser(routeState.request, reader, false);
  // The document owns the handles.
  reader = nullptr;
  route = nullptr;
  routeTracker.ClearLists();
}

// Runs at the view's creation and again for each opened document. The overlay windows are made
// even without maps; everything after the attach happens only with maps, and drops the previous
// route, its ends, the stops and the guidance state.
void CMapView::OnInitialUpdate() {
  CMainFrame* frame = GetMainFrame();
  if (frame) frame->LoadComPortSetting();
  CreateOverlayWindows();
  if (!AttachDocumentMaps()) return;
  needsRender = 1;
  followGps = 1;
  proj.fittingRoute = 0;
  if (frame) {
    proj.headingUp = frame->headingUp;
    nightColours = frame->nightView;
    // The bird view tables are recomputed only when the flag really changes; setting proj.birdView
    // elsewhere needs the same call after it.
    if (proj.birdView != frame->birdView) {
      proj.birdView = frame->birdView;
      ComputeBirdViewTables();
    }
  }
  // Looked up again because nightColours may just have changed.
  background = Scheme(nightColours).background;
  routeColour = Scheme(nightColours).route;
  routeState.route.clear();
  routeState.routeCount = 0;
  routeState.origin.count = 0;
  routeState.destination.count = 0;
  ResetMultiStops();
  ResetGuidanceState();
  places.trackingPeriod = ReadSetting(kTrackingPeriodSetting);
  address.countryIndex = ReadSetting(kCountryIndexSetting);
  address.stateIndex = ReadSetting(kStateIndexSetting);
}

// The platform's template initialises the view once, when the frame is made, and after
// each open tells the views with hint 0: that is when the view takes the new maps.
void CMapView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
  // Handled before anything else, so that no later step can use handles the document is about to
  // give up.
  if (hint == kHintMapsClosing) {
    DropDocumentMaps();
    return;
  }
  CView::OnUpdate(sender, hint, hintObject);
  auto* doc = dynamic_cast<CKavio6Doc*>(GetDocument());
  // With maps open, an update with any hint other than the closing one starts the view over, route
  // included. To repaint only, use Redraw or Invalidate.
  if (doc && doc->mapsOpen && doc->reader) OnInitialUpdate();
}

// Only forgets the pointers, since the document owns them. With mapsOpen at 0 the next paint shows
// the start picture instead of touching the reader.
void CMapView::DropDocumentMaps() {
  reader = nullptr;
  route = nullptr;
  mapsOpen = 0;
  needsRender = 1;
  Invalidate();
}

int CMapView::AttachDocumentMaps() {
  mapsOpen = 0;
  auto* doc = dynamic_cast<CKavio6Doc*>(GetDocument());
  mapCount = doc ? doc->mapCount : 0;
  // A missing document gives mapCount 0, so the first test also keeps doc from being dereferenced
  // when null.
  if (mapCount < 1 || !doc->reader) return 0;
  mapsOpen = 1;
  reader = doc->reader;
  route = doc->route;
  BinPoint low{}, high{};
  TgxBinReaderRect(reader, &low, &high);
  mapRect = BinRect{low.x, low.y, high.x, high.y};
  // The view may be attached before its first WM_SIZE.
  if (proj.client.IsRectEmpty()) {
    // The projection needs a real client size before the centre and scale below are set. OnSize
    // later returns early if it reports this same size.
    CRect client;
    GetClientRect(client);
    SetClientRect(0, client.Width(), 0, client.Height());
    ComputeBirdViewTables();
    SetExtents(0, 0, client.Width(), client.Height());
  }
  // The sum is formed in 64 bits so that two large corners cannot overflow; corners 100 and 301
  // give 200, the half being cut off.
  BinPoint centre{static_cast<int32_t>((static_cast<int64_t>(low.x) + high.x) / 2),
                  static_cast<int32_t>((static_cast<int64_t>(low.y) + high.y) / 2)};
  // Asks the index beside the last map in the document's list. The result is not tested: a missing
  // index does not stop the maps from opening.
  ReadMapCentreFromIndex(doc->mapPaths[mapCount - 1], centre);
  SetCenter(centre.x, centre.y);
  proj.maneuverZoom = 0;
  FitMaxScaleToMap(proj, mapRect);
  wantedScale = kStartScale;
  SetScale(kStartScale);
  Invalidate();
  needsRender = 1;
  if (CMainFrame* frame = GetMainFrame()) naviMode = frame->naviView;
  mapCountryPending = 1;
  address.searchText.Empty();
  // Taken from the projection after centre and scale are set, so the service-area test is about
  // what the view shows, not about the map's rectangle.
  BinPoint middle;
  GetViewCentreMapPoint(middle);
  outsideServiceArea = !IsInServiceArea(middle.x, middle.y);
  const CMainFrame* settings = GetMainFrame();
  // Without a frame the option is 0, which stands for the fastest route.
  ApplyRouteOption(settings ? settings->routeOption : 0);
  return 1;
}

// Swaps the last three characters for "inx": "area.abc" becomes "area.inx". The max keeps the
// length from going negative for a path shorter than three characters.
BOOL CMapView::ReadMapCentreFromIndex(const CString& mapPath, BinPoint& centre) {
  const CString indexPath = mapPath.Left(std::max(mapPath.GetLength() - kIndexExtensionLength, 0)) + u"inx";
  return CIndexFile().ReadMapCentre(indexPath, centre);
}

// Setting the same scale again after the move renews the scale-dependent state and the reader's
// filter. The result is 1 in every case.
int CMapView::SetCenter(int32_t x, int32_t y) {
  SetProjectionCentre(proj, x, y);
  SetScale(proj.scale);
  return 1;
}

void CMapView::RaiseMaxScale(int s) { ::RaiseMaxScale(proj, s); }

// The reader's thinning follows the scale the projection actually took, not the one asked for: an
// effective 50 gives a filter of 200. Calling the global SetScale directly would leave the reader
// on the old filter.
void CMapView::SetScale(int s) {
  const int effective = ::SetScale(proj, s);
  if (reader) TgxBinReaderResolutionFilter(reader, effective * 4);
}

// Unlike SetExtents this does not renew the scale, so callers follow it with ComputeBirdViewTables
// and SetExtents.
void CMapView::SetClientRect(int left, int right, int top, int bottom) {
  ::SetClientRect(proj, left, right, top, bottom);
}

void CMapView::SetExtents(int left, int top, int right, int bottom) {
  ::SetExtents(proj, left, top, right, bottom);
  SetScale(proj.scale);
}

void CMapView::ScreenToMap(int sx, int sy, BinPoint& out, BOOL flat) const { ::ScreenToMap(proj, sx, sy, out, flat); }

void CMapView::MapToScreen(int32_t x, int32_t y, POINT& out) const { ::MapToScreen(proj, x, y, out); }

// Every point is projected even when the test is already decided, because the drawing code reads
// the whole of screenPoints. The buffer grows but never shrinks, so screenPointCount, not its
// size, says how many entries are valid. A negative count is taken as 0.
int CMapView::ProjectFeaturePoints(const BinPoint* points, int count, BOOL test) {
  count = std::max(count, 0);
  if (static_cast<size_t>(count) > screenPoints.size()) screenPoints.resize(static_cast<size_t>(count));
  screenPointCount = count;
  const int64_t right = proj.client.right, bottom = proj.client.bottom;
  BOOL near = FALSE;
  for (int i = 0; i < count; ++i) {
    POINT& s = screenPoints[static_cast<size_t>(i)];
    MapToScreen(points[i].x, points[i].y, s);
    // The accepted window reaches one client size beyond each edge: at 240 by 320 pixels, x runs
    // from -240 to 480 and y from -320 to 640. One point inside is enough.
    if (s.x >= -right && s.x <= 2 * right && s.y >= -bottom && s.y <= 2 * bottom) near = TRUE;
  }
  return test ? near : 1;
}

void CMapView::GetViewCentreMapPoint(BinPoint& out) const { ViewCentreMapPoint(proj, out); }

void CMapView::ComputeBirdViewTables() { ::ComputeBirdViewTables(proj); }

// A change of height counts as one of width: the full-screen frame of an activation only
// grows the view, and the map, its centre and the panel must follow it down.
void CMapView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  // Nothing depends on a size message that brings no new size, so the costly render is spared.
  if (cx == proj.client.Width() && cy == proj.client.Height()) return;
  SetClientRect(0, cx, 0, cy);
  ComputeBirdViewTables();
  SetExtents(proj.client.left, proj.client.top, proj.client.right, proj.client.bottom);
  // The panel takes its new layout before Redraw, since the compass is placed around it.
  if (navPanel.Shown()) {
    navPanel.Layout(navPanel.Mode(), CRect(0, 0, cx, cy));
    navPanel.MarkAllDirty();
    UpdateNavPanel(FALSE, naviMode);
  }
  Redraw();
}

// Paints at once through a client DC instead of waiting for WM_PAINT; before the window exists
// there is nothing to paint on.
void CMapView::Redraw() {
  if (!GetSafeHwnd()) return;
  CClientDC dc(this);
  RenderMap(&dc);
}

void CMapView::OnDraw(CDC* dc) {
  CMainFrame* frame = GetMainFrame();
  const BOOL cursorShown = IsSimulating() || (IsGpsOn() && routeState.gpsIsRouteStart);
  // The quick path needs all three: open maps, no pending change and a bitmap from an earlier
  // render. Code that alters what the map shows must set needsRender or call Redraw, or the old
  // picture is copied again.
  if (mapsOpen && !needsRender && backBuffer.IsLoaded()) {
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* old = memory.SelectObject(&backBuffer);
    // A changed state is drawn into the back buffer, so that every later copy shows it too.
    DrawStatusIcons(&memory, FALSE);
    dc->BitBlt(0, 0, proj.client.Width(), proj.client.Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
    if (cursorShown) DrawGpsCursor(dc, theNmeaReceiver.Snapshot().course, cursorPoint.x, cursorPoint.y);
  } else {
    SetExtents(proj.client.left, proj.client.top, proj.client.right, proj.client.bottom);
    RenderMap(dc);
  }
  // A hidden panel comes back in the frame's preferred mode once a route is followed by GPS; a
  // panel already shown keeps its mode and is only refreshed.
  if (IsGpsOn() && routeState.gpsIsRouteStart && routeState.routeCount > 0 && frame)
    UpdateNavPanel(naviMode == 0, naviMode == 0 ? frame->naviView : naviMode);
}

void CMapView::RenderMap(CDC* dc) {
  if (!mapsOpen) {
    DrawStartPicture(dc);
    return;
  }
  HideTapPopup();
  // The panel shows only along a route.
  if (routeState.routeCount == 0 && naviMode != 0) ResetNavPanel();
  CDC memory;
  memory.CreateCompatibleDC(dc);
  // The old bitmap is released first, and the new one takes the present client size, so a resize
  // needs no handling of its own.
  backBuffer.DeleteObject();
  backBuffer.CreateCompatibleBitmap(dc, proj.client.Width(), proj.client.Height());
  CBitmap* old = memory.SelectObject(&backBuffer);
  const BOOL cursorShown = IsSimulating() || (IsGpsOn() && routeState.gpsIsRouteStart);
  // One snapshot serves position, rotation and cursor, so the three agree even if the receiver
  // gets a new fix during the render.
  const GpsFix fix = theNmeaReceiver.Snapshot();
  POINT position;
  if (cursorShown && PointToMapUnits(fix.longitude, fix.latitude, position)) {
    if (!IsGpsCursorCentred() && followGps) {
      // The map turns against the course: heading 90 gives a rotation of -90, which brings the
      // driving direction to the top.
      if (proj.headingUp) SetViewRotation(-fix.course);
      SetExtents(proj.client.left, proj.client.top, proj.client.right, proj.client.bottom);
      SetCenter(position.x, position.y);
    }
    // Also where the map moved under a held car (a zoom near a manoeuvre centres it anew).
    MapToScreen(position.x, position.y, cursorPoint);
  }
  // The order from here on is the stacking order: the sky must cover the map's top rows, and
  // buttons, compass and icons must lie over both.
  RenderPasses(&memory);
  if (places.trip.recording) DrawTripPoints(&memory);
  if (proj.birdView) DrawBirdViewSky(&memory);
  DrawScreenButtons(&memory);
  POINT corner{proj.client.right, proj.client.bottom};
  AdjustForNavPanel(corner);
  // In a 240 by 320 area with the corner unmoved, the centre is (215, 274) for panel modes 0 and
  // 1, and (215, 294) for modes 2 and 3.
  DrawCompass(&memory, corner.x - kCompassInsetX, corner.y - kCompassInsetY - (naviMode < 2 ? kCompassLift : 0),
              kCompassRadius);
  DrawScaleBar(&memory, proj.scale, proj.client.right - kScaleBarInset, proj.client.bottom - kScaleBarInset);
  // Forced because the bitmap is new: an icon whose state had not changed would otherwise be left
  // out of it.
  DrawStatusIcons(&memory, TRUE);
  dc->BitBlt(0, 0, proj.client.Width(), proj.client.Height(), &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
  // From now on OnDraw may copy the buffer.
  needsRender = 0;
  if (cursorShown) DrawGpsCursor(dc, fix.course, cursorPoint.x, cursorPoint.y);
}

// The map itself: query window, priority band, the passes, labels and the markers.
void CMapView::RenderPasses(CDC* dc) {
  renderFigures = RenderFigures{};
  // Must come before every pass that reads features, as it sets the area the reader searches and
  // empties the label list.
  SetQueryWindow(dc);
  const PriorityBand band = PriorityBandFor(proj.scale, proj.birdView);
  minPriority = band.minPriority;
  lowPriority = band.lowPriority;
  GeodexerPriBarLimit(reader, minPriority, kLowestShownPriority);
  // At a minimum priority of 1 or 2, place names are collected at level 3 and then 2; at 4, only
  // level 4 is read. They are gathered before the roads add their labels, and drawn later by
  // DrawPlacedLabels.
  if (minPriority < kFirstPlaceLevel) {
    CollectPlaceLabels(kFirstPlaceLevel);
    CollectPlaceLabels(kSecondPlaceLevel);
  } else {
    CollectPlaceLabels(minPriority);
  }
  DrawAreas(dc);
  // All casings go down before any fill, so that at a crossing no road's edge cuts through the
  // surface of another.
  DrawLines(dc, TRUE);
  DrawLines(dc, FALSE);
  DrawPointSymbols(dc);
  DrawRoute(dc);
  DrawPlacedLabels(dc);
  auto* doc = dynamic_cast<CKavio6Doc*>(GetDocument());
  // The point (0, 0) means that no place is marked.
  if (doc && (doc->markedPlace.x != 0 || doc->markedPlace.y != 0)) {
    POINT s;
    MapToScreen(doc->markedPlace.x, doc->markedPlace.y, s);
    DrawIconAt(dc, s.x, s.y, IDI_MAP_MARK);
  }
  if (places.tripTraceShown) DrawTripTrace(dc);
  if (places.pois.shown) DrawFoundPois(dc);
  // A negative city index means that none is chosen.
  if (places.trafficShown && places.trafficCity >= 0) DrawTraffic(dc);
  DrawGuidanceMarks(dc);
  if (naviMode != kWholeViewPanel) {
    DrawScreenButton(dc, ScreenButton::kMenu, IDI_BUTTON_MENU);
    DrawScreenButton(dc, ScreenButton::kSavePlace, IDI_BUTTON_SAVE_PLACE);
  }
}

// The sky over the top rows and the horizon's haze band mixed into the map below it.
void CMapView::DrawBirdViewSky(CDC* dc) {
  // With 60 horizon rows the sky fills rows 0 to 59 and the haze rows 59 to 118. SRCINVERT
  // combines by exclusive or, so black parts of the haze picture leave the map unchanged; drawing
  // it twice would cancel it.
  const int rows = proj.horizonRows;
  if (rows <= 0) return;
  CDC memory;
  memory.CreateCompatibleDC(dc);
  CBitmap sky, band;
  sky.LoadBitmap(nightColours ? IDB_SKY_NIGHT : IDB_SKY_DAY);
  band.LoadBitmap(IDB_HORIZON);
  const int width = proj.client.Width();
  CBitmap* old = memory.SelectObject(&sky);
  dc->StretchBlt(0, 0, width, rows, &memory, 0, 0, kSkyWidth, kSkyHeight, SRCCOPY);
  memory.SelectObject(&band);
  dc->StretchBlt(0, rows - 1, width, rows, &memory, 0, 0, kHorizonSide, kHorizonSide, SRCINVERT);
  // Puts the first bitmap back before sky and band are destroyed: GDI does not delete a bitmap
  // that is still selected into a DC.
  memory.SelectObject(old);
}

// The follow button's icon tells the mode: GPS while the position is followed, otherwise the
// centre icon together with a crosshair at the point the map is centred on.
void CMapView::DrawScreenButtons(CDC* dc) {
  if (naviMode == kWholeViewPanel) return;
  if (followGps) {
    DrawScreenButton(dc, ScreenButton::kFollow, IDI_BUTTON_GPS);
  } else {
    DrawCenterCrosshair(dc);
    DrawScreenButton(dc, ScreenButton::kFollow, IDI_BUTTON_CENTRE);
  }
  if (proj.birdView) DrawScreenButton(dc, ScreenButton::kBird, IDI_BUTTON_BIRD);
}

void CMapView::DrawScreenButton(CDC* dc, ScreenButton button, UINT icon) {
  const CRect at = ScreenButtonRect(proj, button);
  dc->DrawIcon(at.left, at.top, AfxLoadIcon(icon));
}

// The landscape picture when the client area is wider than high, else the portrait one,
// and the invitation to tap over it.
void CMapView::DrawStartPicture(CDC* dc) {
  CRect client;
  GetClientRect(client);
  dc->FillSolidRect(client, RGB(255, 255, 255));
  CBitmap picture;
  // The picture is copied at its own size, not stretched, so the white fill beneath shows wherever
  // it does not reach.
  if (picture.LoadBitmap(client.Width() > client.Height() ? IDB_START_LANDSCAPE : IDB_START_PORTRAIT)) {
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* old = memory.SelectObject(&picture);
    const CSize size = picture.GetSize();
    dc->BitBlt(0, 0, size.cx, size.cy, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
  }
  LOGFONT lf{};
  lf.lfHeight = kStartTextHeight;
  lf.lfWeight = kStartTextWeight;
  // Six units are the five letters of the name and its terminating zero.
  std::char_traits<char16_t>::copy(lf.lfFaceName, u"Arial", 6);
  CFont font;
  font.CreateFontIndirect(&lf);
  CFont* oldFont = dc->SelectObject(&font);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(255, 255, 255));
  dc->DrawText(CString(kStartText), client, DT_WORDBREAK);
  // The font must leave the DC before its destructor runs.
  dc->SelectObject(oldFont);
}

// A country that uses miles sets nonUsLocale to 0, any other to 1. The pending flag is cleared
// even without a frame, so the country is not looked up again on each render.
void CMapView::ApplyMapCountry(const char* countryText) {
  if (CMainFrame* frame = GetMainFrame()) frame->nonUsLocale = CountryUsesMiles(countryText) ? 0 : 1;
  mapCountryPending = 0;
}

void CMapView::AdjustForNavPanel(POINT& point) const { ::AdjustForNavPanel(proj, point); }

// Without a main frame the GPS counts as off; IsSimulating follows the same rule.
BOOL CMapView::IsGpsOn() const {
  const CMainFrame* frame = GetMainFrame();
  return frame && frame->gpsOn ? TRUE : FALSE;
}

BOOL CMapView::IsSimulating() const {
  const CMainFrame* frame = GetMainFrame();
  return frame && frame->simulationOn ? TRUE : FALSE;
}

// A route is needed in both cases. GPS alone is not enough: the position must also be the route's
// start, whereas a simulated drive has no such condition.
bool CMapView::IsGuiding() const {
  return routeState.routeCount > 0 && (IsSimulating() || (IsGpsOn() && routeState.gpsIsRouteStart));
}
