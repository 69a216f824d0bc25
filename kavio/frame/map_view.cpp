#include "frame/map_view.h"

#include <algorithm>

#include "frame/index_centre.h"
#include "frame/kavio_doc.h"
#include "frame/main_frame.h"
#include "frame/map_country.h"
#include "frame/message_box.h"
#include "frame/utility.h"
#include "navigation/nmea_receiver.h"
#include "resources/resource.h"

namespace {

constexpr int kStartScale = 50;
// Room for the points of most features; a longer one makes the buffer grow.
constexpr size_t kScreenPointsAtStart = 2000;
constexpr int kDefaultTrackingPeriod = 30;
constexpr int kDefaultCountryIndex = 0;
constexpr int kDefaultStateIndex = 4;
// The compass sits in the map area's bottom-right corner, higher above the strip panel or none.
constexpr int kCompassInsetX = 25, kCompassInsetY = 26, kCompassLift = 20, kCompassRadius = 25;
constexpr int kScaleBarInset = 2;

struct ColourScheme {
  COLORREF background;
  COLORREF route;
};
constexpr ColourScheme kSchemes[2] = {{0xD2FFFF, 0xFFFF00}, {0x80C0C0, 0xFFFF00}};

constexpr const char16_t* kIndexMissing = u"Error to open index file";
constexpr int kIndexExtensionLength = 3;

const ColourScheme& Scheme(int night) { return kSchemes[night ? 1 : 0]; }

}  // namespace

IMPLEMENT_DYNCREATE(CMapView, CView)

BEGIN_MESSAGE_MAP(CMapView, CView)
  ON_WM_SIZE()
  ON_WM_TIMER()
END_MESSAGE_MAP()

CMapView::CMapView() {
  SetViewRotation(0.0);
  background = Scheme(nightColours).background;
  routeColour = Scheme(nightColours).route;
  savedPen.CreatePen(PS_SOLID, 1, background);
  screenPoints.resize(kScreenPointsAtStart);
  places.waypointBookPath = kWaypointBookPath;
  places.waypointBookHeader = kWaypointBookHeader;
  ResetMultiStops();
}

CMapView::~CMapView() {
  if (ruleParser) RulParserDestroy(ruleParser);
  ruleParser = nullptr;
  // The document owns the handles.
  reader = nullptr;
  route = nullptr;
  routeTracker.ClearLists();
}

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
    if (proj.birdView != frame->birdView) {
      proj.birdView = frame->birdView;
      ComputeBirdViewTables();
    }
  }
  background = Scheme(nightColours).background;
  routeColour = Scheme(nightColours).route;
  routeState.route.clear();
  routeState.routeCount = 0;
  routeState.origin.count = 0;
  routeState.destination.count = 0;
  ResetMultiStops();
  ResetGuidanceState();
  CWinApp* app = AfxGetApp();
  places.trackingPeriod = app->GetProfileInt(u"Settings", u"mTracking_Period", kDefaultTrackingPeriod);
  address.countryIndex = app->GetProfileInt(u"Settings", u"CountryIndex", kDefaultCountryIndex);
  address.stateIndex = app->GetProfileInt(u"Settings", u"StateIndex", kDefaultStateIndex);
}

// The platform's template initialises the view once, when the frame is made, and after
// each open tells the views with hint 0: that is when the view takes the new maps.
void CMapView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
  if (hint == kHintMapsClosing) {
    DropDocumentMaps();
    return;
  }
  CView::OnUpdate(sender, hint, hintObject);
  auto* doc = dynamic_cast<CKavio6Doc*>(GetDocument());
  if (doc && doc->mapsOpen && doc->reader) OnInitialUpdate();
}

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
  if (mapCount < 1 || !doc->reader) return 0;
  mapsOpen = 1;
  reader = doc->reader;
  route = doc->route;
  BinPoint low{}, high{};
  TgxBinReaderRect(reader, &low, &high);
  mapRect = BinRect{low.x, low.y, high.x, high.y};
  // The view may be attached before its first WM_SIZE.
  if (proj.client.IsRectEmpty()) {
    CRect client;
    GetClientRect(client);
    SetClientRect(0, client.Width(), 0, client.Height());
    ComputeBirdViewTables();
    SetExtents(0, 0, client.Width(), client.Height());
  }
  BinPoint centre{static_cast<int32_t>((static_cast<int64_t>(low.x) + high.x) / 2),
                  static_cast<int32_t>((static_cast<int64_t>(low.y) + high.y) / 2)};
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
  BinPoint middle;
  GetViewCentreMapPoint(middle);
  outsideServiceArea = !IsInServiceArea(middle.x, middle.y);
  return 1;
}

BOOL CMapView::ReadMapCentreFromIndex(const CString& mapPath, BinPoint& centre) {
  const CString indexPath = mapPath.Left(std::max(mapPath.GetLength() - kIndexExtensionLength, 0)) + u"inx";
  CFile file;
  if (!file.Open(indexPath, CFile::modeRead | CFile::typeBinary)) {
    ShowMessageBox(kIndexMissing, 1, 0, 0);
    return FALSE;
  }
  char head[kIndexHeadBytes];
  const UINT read = file.Read(head, sizeof head);
  return ParseIndexCentre(head, read, centre) ? TRUE : FALSE;
}

int CMapView::SetCenter(int32_t x, int32_t y) {
  SetProjectionCentre(proj, x, y);
  SetScale(proj.scale);
  return 1;
}

void CMapView::RaiseMaxScale(int s) { ::RaiseMaxScale(proj, s); }

void CMapView::SetScale(int s) {
  const int effective = ::SetScale(proj, s);
  if (reader) TgxBinReaderResolutionFilter(reader, effective * 4);
}

void CMapView::SetClientRect(int left, int right, int top, int bottom) {
  ::SetClientRect(proj, left, right, top, bottom);
}

void CMapView::SetExtents(int left, int top, int right, int bottom) {
  ::SetExtents(proj, left, top, right, bottom);
  SetScale(proj.scale);
}

void CMapView::ScreenToMap(int sx, int sy, BinPoint& out, BOOL flat) const { ::ScreenToMap(proj, sx, sy, out, flat); }

void CMapView::MapToScreen(int32_t x, int32_t y, POINT& out) const { ::MapToScreen(proj, x, y, out); }

int CMapView::ProjectFeaturePoints(const BinPoint* points, int count, BOOL test) {
  count = std::max(count, 0);
  if (static_cast<size_t>(count) > screenPoints.size()) screenPoints.resize(static_cast<size_t>(count));
  screenPointCount = count;
  const int64_t right = proj.client.right, bottom = proj.client.bottom;
  BOOL near = FALSE;
  for (int i = 0; i < count; ++i) {
    POINT& s = screenPoints[static_cast<size_t>(i)];
    MapToScreen(points[i].x, points[i].y, s);
    if (s.x >= -right && s.x <= 2 * right && s.y >= -bottom && s.y <= 2 * bottom) near = TRUE;
  }
  return test ? near : 1;
}

void CMapView::GetViewCentreMapPoint(BinPoint& out) const { ViewCentreMapPoint(proj, out); }

void CMapView::ComputeBirdViewTables() { ::ComputeBirdViewTables(proj); }

void CMapView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  if (cx != proj.client.Width()) {
    SetClientRect(0, cx, 0, cy);
    SetExtents(proj.client.left, proj.client.top, proj.client.right, proj.client.bottom);
    ComputeBirdViewTables();
    Redraw();
  }
  if (cy > proj.client.bottom) {
    SetClientRect(0, cx, 0, cy);
    ComputeBirdViewTables();
  }
}

void CMapView::Redraw() {
  if (!GetSafeHwnd()) return;
  CClientDC dc(this);
  RenderMap(&dc);
}

void CMapView::OnDraw(CDC* dc) { RenderMap(dc); }

// The map passes come with the render pipeline; until then the view shows the background,
// the route's candidate roads and the overlays over it.
void CMapView::RenderMap(CDC* dc) {
  if (!mapsOpen) {
    DrawStartPicture(dc);
    return;
  }
  // The panel shows only along a route.
  if (routeState.routeCount == 0 && naviMode != 0) ResetNavPanel();
  SetExtents(proj.client.left, proj.client.top, proj.client.right, proj.client.bottom);
  dc->FillSolidRect(proj.client, background);
  DrawCandidateRoads(dc);
  DrawGuidanceMarks(dc);
  POINT corner{proj.client.right, proj.client.bottom};
  AdjustForNavPanel(corner);
  DrawCompass(dc, corner.x - kCompassInsetX, corner.y - kCompassInsetY - (naviMode < 2 ? kCompassLift : 0), kCompassRadius);
  DrawScaleBar(dc, proj.scale, proj.client.right - kScaleBarInset, proj.client.bottom - kScaleBarInset);
  needsRender = 0;
}

// The landscape picture when the client area is wider than high, else the portrait one,
// centred: the pictures are screen-sized and the view is smaller than the screen.
void CMapView::DrawStartPicture(CDC* dc) {
  CRect client;
  GetClientRect(client);
  CBitmap picture;
  if (!picture.LoadBitmap(client.Width() > client.Height() ? IDB_START_LANDSCAPE : IDB_START_PORTRAIT)) return;
  CDC memory;
  memory.CreateCompatibleDC(dc);
  CBitmap* old = memory.SelectObject(&picture);
  dc->FillSolidRect(client, RGB(255, 255, 255));
  const CSize size = picture.GetSize();
  dc->BitBlt((client.Width() - size.cx) / 2, (client.Height() - size.cy) / 2, size.cx, size.cy, &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
}

void CMapView::ApplyMapCountry(const char* countryText) {
  if (CMainFrame* frame = GetMainFrame()) frame->nonUsLocale = CountryUsesMiles(countryText) ? 0 : 1;
  mapCountryPending = 0;
}

void CMapView::AdjustForNavPanel(POINT& point) const { ::AdjustForNavPanel(proj, point); }

BOOL CMapView::IsGpsOn() const {
  const CMainFrame* frame = GetMainFrame();
  return frame && frame->gpsOn ? TRUE : FALSE;
}

BOOL CMapView::IsSimulating() const {
  const CMainFrame* frame = GetMainFrame();
  return frame && frame->simulationOn ? TRUE : FALSE;
}

// The view settings, the tap popup, its windows, the guidance state, the route and the
// simulation come with the map interaction; until then there is nothing to apply, hide,
// create, reset, clear or stop.
void CMapView::ApplyViewSettings() {}
void CMapView::HideTapPopup() {}
void CMapView::CreateOverlayWindows() {}
void CMapView::ResetGuidanceState() {}
void CMapView::ClearRouteState() {}
void CMapView::OnSimulation() {}

// The guidance tick's first step: the frame's GPS state while maps are open, and the
// system clock from the first valid fixes.
void CMapView::OnTimer(UINT_PTR id) {
  if (id != kGuidanceTimer) return;
  CMainFrame* frame = GetMainFrame();
  if (!frame) return;
  const auto* doc = dynamic_cast<CKavio6Doc*>(GetDocument());
  if (doc && doc->mapsOpen > 0) frame->PostMessage(WM_COMMAND, ID_GPS_STATE);
  frame->SetClockFromFix(theNmeaReceiver.Snapshot());
}
