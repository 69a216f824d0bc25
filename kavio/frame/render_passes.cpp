// The map's drawing passes: the query window, place names, areas, lines with their casings,
// arrows and labels, point symbols, the route and the bird-view ribbons; and the small
// overlays the render puts over them (crosshair, status icons).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frame/area_fill.h"
#include "frame/kavio_doc.h"
#include "frame/label_draw.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/render_tables.h"
#include "frame/road_labels.h"
#include "frame/utility.h"
#include "resources/resource.h"

namespace {

// The line pass's scale thresholds are multiples of 8 pixels-per-unit steps of t.
constexpr int kFlatSteps = 9, kBirdSteps = 3;
constexpr COLORREF kWaterLine = 0xFFC000;
constexpr COLORREF kRampColour = 0x185CC0, kMotorwayColour = 0x0032A0;
constexpr int kDashed = 1;
constexpr int kMotorwayCasingWidth = 10;
constexpr int kArrowScale = 16;
constexpr int64_t kArrowMinSquared = 35, kArrowMaxSquared = 400;
constexpr int kMaxLowPriority = 5;
constexpr int kMaxLabelLevel = 3;
constexpr double kBirdLabelRows = 1.5, kBirdPlaceRows = 1.25;

// Place names: a 20-pixel box over the point, raised by priority.
constexpr int kPlaceHalfWidth = 10;

// The route.
constexpr int kRouteInvisibleRun = 9;
constexpr int kRouteNarrowWidth = 3, kRouteWideWidth = 5;
constexpr int kBirdRouteNarrowing = 3, kManeuverWidening = 6, kRouteWidening = 2;
constexpr COLORREF kRouteCentreLine = 0x808080;
constexpr int64_t kRouteArrowMinSquared = 25;

// Direction arrows: 5-pixel barbs at 36 degrees either side.
constexpr double kBarbLength = 5.0, kBarbAngle = 0.628318530718;
constexpr double kRadiansPerDegree = 0.017453292;

// The ribbon's depth steps from the horizon to the bottom.
constexpr int kRibbonSteps = 6;

// The crosshair.
constexpr int kCrosshairIconHalf = 18;
constexpr int kWhiteCrossHalf = 20, kWhiteCrossWidth = 4;
constexpr int kRedCrossHalf = 19, kRedCrossWidth = 2;

// Status icons.
constexpr int kGpsIconX = 13, kGpsIconY = 4;
constexpr int kGpsStates = 6;
// The position sharing icon stands this far above the Menu button, whose label it covered.
constexpr int kSharingIconGap = 2;
constexpr int kSmallIcon = 16;
constexpr int kBoxPanel = 2;

int64_t SquaredDistance(const POINT& a, const POINT& b) {
  const int64_t dx = static_cast<int64_t>(b.x) - a.x, dy = static_cast<int64_t>(b.y) - a.y;
  return dx * dx + dy * dy;
}

void CutAtFirstBackslash(char* text) {
  if (char* cut = std::strchr(text, '\\')) *cut = '\0';
}

// Texts of a place: from its second '\' on cut away, a leading '\' skipped.
const char* PlaceText(char* value) {
  if (char* first = std::strchr(value, '\\'))
    if (char* second = std::strchr(first + 1, '\\')) *second = '\0';
  return value[0] == '\\' ? value + 1 : value;
}

int32_t RecordPoints(Geodexer* reader, const RouteRecord& r, BinPoint** points) {
  return TgxBinFeaturePoints(reader, r.ref.key, r.ref.source | static_cast<uint32_t>(r.ref.part) << 16,
                             r.feature | static_cast<uint32_t>(r.firstPoint) << 16,
                             r.lastPoint | static_cast<uint32_t>(r.flags) << 16, points);
}

// Clips the segment a-b to the rectangle (Liang-Barsky); false when nothing of it lies inside.
bool ClipSegment(const CRect& r, POINT& a, POINT& b) {
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  double t0 = 0.0, t1 = 1.0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {static_cast<double>(a.x) - r.left, static_cast<double>(r.right - 1) - a.x,
                       static_cast<double>(a.y) - r.top, static_cast<double>(r.bottom - 1) - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  if (t0 > t1) return false;
  const POINT from = a;
  a = POINT{static_cast<LONG>(std::lround(from.x + t0 * dx)), static_cast<LONG>(std::lround(from.y + t0 * dy))};
  b = POINT{static_cast<LONG>(std::lround(from.x + t1 * dx)), static_cast<LONG>(std::lround(from.y + t1 * dy))};
  return true;
}

// The longest run of the polyline that lies on the screen, so that a road's name is laid
// out where it can be read rather than along a part beyond the edge.
std::vector<POINT> VisibleRun(const POINT* points, int count, const CRect& screen) {
  std::vector<POINT> best, run;
  double bestLength = -1.0, runLength = 0.0;
  auto close = [&] {
    if (run.size() >= 2 && runLength > bestLength) {
      best = run;
      bestLength = runLength;
    }
    run.clear();
    runLength = 0.0;
  };
  for (int i = 0; i + 1 < count; ++i) {
    POINT a = points[i], b = points[i + 1];
    if (!ClipSegment(screen, a, b)) {
      close();
      continue;
    }
    if (run.empty() || run.back().x != a.x || run.back().y != a.y) {
      close();
      run.push_back(a);
    }
    run.push_back(b);
    runLength += std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
    if (b.x != points[i + 1].x || b.y != points[i + 1].y) close();
  }
  close();
  return best;
}

// A label is offered only when the whole of it can be read on the screen, its shield too
// when it shows as one; a later piece of the same road may carry the name instead.
bool Readable(const MapLabel& label, const CRect& screen) {
  for (const MapLabel::Corner& c : label.corner)
    if (c.x < screen.left || c.x >= screen.right || c.y < screen.top || c.y >= screen.bottom) return false;
  RouteShield shield;
  return !ShieldFor(label, shield) || !LabelAreaTaken(ShieldRect(label));
}

// Selects the point features and boundaries of the rows up to priority, and nothing else.
void SelectPointRows(Geodexer* reader, int priority) {
  char points[8], boundaries[8];
  PointRowCharacters(false, priority, points, sizeof points);
  PointRowCharacters(true, priority, boundaries, sizeof boundaries);
  GeodexerCatFilter(reader, 0, points);
  GeodexerCatFilter(reader, 'B', boundaries);
  GeodexerCatFilter(reader, 1, nullptr);
  GeodexerCatFilter(reader, 2, nullptr);
  GeodexerReset(reader);
}

}  // namespace

void CMapView::SelectNewPen(CDC* dc, int style, int width, COLORREF colour) {
  DeleteCurrentPen(dc);
  currentPen = new CPen(style, width, colour);
  dc->SelectObject(currentPen);
}

void CMapView::DeleteCurrentPen(CDC* dc) {
  if (!currentPen) return;
  dc->SelectObject(&savedPen);
  delete currentPen;
  currentPen = nullptr;
}

void CMapView::PolylineInStyle(CDC* dc, int style, int width, COLORREF colour) {
  SelectNewPen(dc, style, width, colour);
  dc->Polyline(screenPoints.data(), screenPointCount);
  DeleteCurrentPen(dc);
  ++renderFigures.pieces;
}

void CMapView::SetQueryWindow(CDC* dc) {
  POINT corner{proj.extents.right, proj.extents.bottom};
  if (naviMode == kBoxPanel) AdjustForNavPanel(corner);
  const int left = proj.extents.left, top = proj.extents.top;
  const POINT screen[5] = {{left, top}, {corner.x, top}, {corner.x, corner.y}, {left, corner.y}, {left, top}};
  BinPoint ring[5];
  for (int i = 0; i < 5; ++i) ScreenToMap(screen[i].x, screen[i].y, ring[i], FALSE);
  TgxBinReaderPolygonLimit(reader, 5, ring);
  SetAreaClipRect(proj.client.left, proj.client.top, proj.client.right, proj.client.bottom);
  ResetPlacedLabels();
  TakeButtonAreas();
  dc->FillSolidRect(CRect(left, top, corner.x, corner.y), background);
}

// The buttons and the GPS state icon are drawn over the labels, which would be cut.
void CMapView::TakeButtonAreas() {
  if (followGps) TakeLabelArea(CRect(CPoint(kGpsIconX, kGpsIconY), CSize(kSmallIcon, kSmallIcon)));
  const CMainFrame* frame = GetMainFrame();
  if (frame && frame->sharingOn && !SharingIconRect().IsRectEmpty()) TakeLabelArea(SharingIconRect());
  for (const ScreenButton button :
       {ScreenButton::kFollow, ScreenButton::kBird, ScreenButton::kMenu, ScreenButton::kSavePlace}) {
    const CRect area = ScreenButtonRect(proj, button);
    if (!area.IsRectEmpty()) TakeLabelArea(area);
  }
}

void CMapView::DrawCenterCrosshair(CDC* dc) {
  // Where a tap on the centre button, or a place asked for, puts the map's centre.
  const CPoint middle = ViewMiddle(proj);
  const int cx = middle.x, cy = middle.y;
  dc->DrawIcon(cx - kCrosshairIconHalf, cy - kCrosshairIconHalf, AfxLoadIcon(IDI_CROSSHAIR));
  auto cross = [&](int half, int width, COLORREF colour) {
    SelectNewPen(dc, PS_SOLID, width, colour);
    dc->MoveTo(cx, cy - half);
    dc->LineTo(cx, cy + half);
    dc->MoveTo(cx - half, cy);
    dc->LineTo(cx + half, cy);
    DeleteCurrentPen(dc);
  };
  cross(kWhiteCrossHalf, kWhiteCrossWidth, 0xFFFFFF);
  cross(kRedCrossHalf, kRedCrossWidth, 0x0000FF);
}

void CMapView::DrawStatusIcons(CDC* dc, BOOL force) {
  const CMainFrame* frame = GetMainFrame();
  if (!frame) return;
  const int state = frame->gpsState >= 0 && frame->gpsState < kGpsStates ? frame->gpsState : 0;
  if ((state != lastGpsIconState || force) && followGps && mapsOpen) {
    dc->DrawIcon(kGpsIconX, kGpsIconY, AfxLoadIcon(IDI_GPS_STATE_FIRST + static_cast<UINT>(state)));
    lastGpsIconState = state;
  }
  const CRect sharing = SharingIconRect();
  if (frame->sharingOn && !sharing.IsRectEmpty()) {
    dc->DrawIcon(sharing.left, sharing.top, AfxLoadIcon(IDI_FRIEND_SHARING));
    sharingIconShown = 1;
  } else if (sharingIconShown) {
    // The icon lay over the map: the next paint draws the map again without it.
    sharingIconShown = 0;
    needsRender = 1;
    Invalidate(FALSE);
  }
}

// Centred above the Menu button; nowhere while the panel covers the whole view.
CRect CMapView::SharingIconRect() const {
  const CRect menu = ScreenButtonRect(proj, ScreenButton::kMenu);
  if (menu.IsRectEmpty()) return CRect();
  const int left = menu.left + (menu.Width() - kSmallIcon) / 2;
  return CRect(CPoint(left, menu.top - kSharingIconGap - kSmallIcon), CSize(kSmallIcon, kSmallIcon));
}

void CMapView::CollectPlaceLabels(int level) {
  SelectPointRows(reader, minPriority);
  char code[GEODEX_CODE_SIZE], name[GEODEX_NAME_SIZE], value[GEODEX_VALUE_SIZE];
  BinPoint* pts = nullptr;
  for (;;) {
    const int32_t n = TgxBinReaderNextFeature(reader, code, name, value, nullptr, nullptr, &pts);
    if (n == 0 || n == -3 || n == -127) break;
    if (n < 1 || !pts) continue;
    const int p = code[0] - '0';
    if (p < lowPriority || (level >= 3 && p < level)) continue;
    const PointRow* row = PointRowFor(code[1], code[2] == 'B');
    if (!row) continue;
    POINT s;
    MapToScreen(pts[0].x, pts[0].y, s);
    if (proj.birdView && s.y <= kBirdPlaceRows * proj.horizonRows) continue;
    if (!value[0]) continue;
    const int y = s.y + 2 * (minPriority - p - 2);
    MapLabel label{};  // zeroed: a place name passes no size class, so it keeps class 0
    if (LayoutRoadLabel(s.x + kPlaceHalfWidth, y, s.x - kPlaceHalfWidth, y, PlaceText(value), label, row->label, 0) &&
        Readable(label, proj.client) && TryPlaceLabel(label))
      ++renderFigures.labels;
  }
}

void CMapView::DrawAreas(CDC* dc) {
  char code[GEODEX_CODE_SIZE], name[GEODEX_NAME_SIZE], value[GEODEX_VALUE_SIZE];
  for (int i = 0; i < kAreaRowCount; ++i) {
    const AreaRow row = AreaRowFor(i, nightColours);
    const char subcategory[2] = {row.subcategory, '\0'};
    GeodexerCatFilter(reader, 2, subcategory);
    GeodexerCatFilter(reader, 1, nullptr);
    GeodexerCatFilter(reader, 0, nullptr);
    GeodexerCatFilter(reader, 'B', nullptr);
    GeodexerReset(reader);
    ResetAreaEdges();
    for (;;) {
      int32_t texts = 0;
      BinPoint* pts = nullptr;
      const int32_t n = TgxBinReaderNextFeature(reader, code, name, value, &texts, nullptr, &pts);
      if (n == 0) break;
      if (n < 0) {
        FillAreas(dc, row.fill, row.nameColour);
        ResetAreaEdges();
        if (n == -3 || n == -127) break;
        continue;
      }
      if (!pts) continue;
      ProjectFeaturePoints(pts, n, FALSE);
      CutAtFirstBackslash(value);
      AddAreaRing(screenPoints.data(), n, code[3] == '-' ? -1 : 1, value);
      for (int32_t t = 1; t < texts && GeodexerNextAttr(reader, code, name, value) > 0; ++t) {
        CutAtFirstBackslash(value);
        AddAreaRing(screenPoints.data(), n, code[3] == '-' ? -1 : 1, value);
      }
    }
  }
}

void CMapView::DrawLines(CDC* dc, BOOL casing) {
  const int t = proj.birdView ? kBirdSteps : kFlatSteps;
  const int scale = proj.scale;
  if (casing && scale > 8 * t) return;
  GeodexerCatFilter(reader, 1, StyledLineDigits());
  GeodexerCatFilter(reader, 0, nullptr);
  GeodexerCatFilter(reader, 2, nullptr);
  GeodexerCatFilter(reader, 'B', nullptr);
  GeodexerReset(reader);
  char code[GEODEX_CODE_SIZE], name[GEODEX_NAME_SIZE], value[GEODEX_VALUE_SIZE];
  std::string lastCode, lastName;
  LineStyle style;
  const int z = (scale / 8) / 2;
  for (;;) {
    RouteRecord piece{};
    BinPoint* pts = nullptr;
    const int32_t n = TgxBinReaderNextFeature(reader, code, name, value, nullptr, &piece, &pts);
    if (n == 0 || n == -3 || n == -127) break;
    if (n < 1 || !pts) continue;
    if (lastCode != code || lastName != name) {
      style = LineStyleFor(code[1], name, minPriority);
      lastCode = code;
      lastName = name;
    }
    if (style.hidden) continue;
    ProjectFeaturePoints(pts, n, FALSE);
    const bool plain = style.colour == kWaterLine || style.penStyle == kDashed;
    int width = style.width;
    const bool close = scale <= 8 * t;
    if (close && style.colour == kRampColour) width = proj.birdView ? 1 : 0;
    if (close && style.colour == kMotorwayColour) width = proj.birdView ? 1 : 2;
    if (casing) {
      if (plain) continue;
      if (proj.birdView)
        DrawPerspectiveRibbon(dc, style.colour, width, 0);
      else
        PolylineInStyle(dc, PS_SOLID, (width + 3) * 2 - z, style.colour);
      continue;
    }
    const COLORREF light = LightenColour(style.colour);
    if (!close) {
      if (scale > 8 * (t + 3) || style.width < 2) {
        PolylineInStyle(dc, style.penStyle, style.width, style.colour);
      } else {
        PolylineInStyle(dc, style.penStyle, style.width + 1, style.colour);
        PolylineInStyle(dc, style.penStyle, style.width - 1, light);
      }
    } else if (plain) {
      PolylineInStyle(dc, style.penStyle, style.width, style.colour);
    } else if (proj.birdView) {
      DrawPerspectiveRibbon(dc, light, width, 1);
    } else {
      if (style.colour == kMotorwayColour) PolylineInStyle(dc, PS_SOLID, kMotorwayCasingWidth - z, kMotorwayColour);
      PolylineInStyle(dc, PS_SOLID, (width + 2) * 2 - z, light);
    }
    if (scale <= kArrowScale && !proj.birdView) DrawOneWayArrows(dc, code, style.colour);
    LabelLine(code, name, value, style.labelColour);
    if (mapCountryPending) ReadMapCountry(piece);
  }
}

void CMapView::DrawOneWayArrows(CDC* dc, const char* code, COLORREF colour) {
  if (code[1] != '7' || code[2] != '1' || (code[3] != '+' && code[3] != '-')) return;
  const bool forward = code[3] == '+';
  for (int i = 0; i + 1 < screenPointCount; i += 2) {
    POINT a = screenPoints[static_cast<size_t>(i)], b = screenPoints[static_cast<size_t>(i) + 1];
    if (SquaredDistance(a, b) <= kArrowMinSquared) continue;
    while (SquaredDistance(a, b) > kArrowMaxSquared) {
      const POINT mid{static_cast<LONG>((static_cast<int64_t>(a.x) + b.x) / 2),
                      static_cast<LONG>((static_cast<int64_t>(a.y) + b.y) / 2)};
      a = POINT{(a.x + mid.x) / 2, (a.y + mid.y) / 2};
      b = POINT{(b.x + mid.x) / 2, (b.y + mid.y) / 2};
    }
    if (forward)
      DrawDirectionArrow(dc, a.x, a.y, b.x, b.y, colour);
    else
      DrawDirectionArrow(dc, b.x, b.y, a.x, a.y, colour);
  }
}

void CMapView::LabelLine(const char* code, const char* name, const char* value, COLORREF labelColour) {
  if (proj.birdView && !(screenPointCount > 0 && screenPoints[0].y > kBirdLabelRows * proj.horizonRows)) return;
  lowPriority = std::min(lowPriority, kMaxLowPriority);
  const int p = code[0] - '0';
  if (p < lowPriority || labelColour == kNoLabelColour || !value[0]) return;
  char text[kRoadLabelTextSize];
  RoadLabelText(name, value, text, sizeof text);
  const std::vector<POINT> visible = VisibleRun(screenPoints.data(), screenPointCount, proj.client);
  if (visible.size() < 2) return;
  MapLabel label{};
  if (LayoutPolylineLabel(visible.data(), static_cast<int>(visible.size()), text, label, labelColour,
                          std::min(p, kMaxLabelLevel)) &&
      Readable(label, proj.client) && TryPlaceLabel(label))
    ++renderFigures.labels;
}

void CMapView::ReadMapCountry(const RouteRecord& piece) {
  char code[GEODEX_CODE_SIZE], name[GEODEX_NAME_SIZE], value[GEODEX_VALUE_SIZE];
  const uint32_t w1 = piece.ref.source | static_cast<uint32_t>(piece.ref.part) << 16;
  const uint32_t w2 = piece.feature | static_cast<uint32_t>(piece.firstPoint) << 16;
  const uint32_t w3 = piece.lastPoint | static_cast<uint32_t>(piece.flags) << 16;
  for (int32_t index = 0;; ++index) {
    const int32_t left = TgxFeatureOneAttr(reader, piece.ref.key, w1, w2, w3, index, code, name, value);
    if (left < 1) return;
    if (std::strlen(code) >= 3 && code[1] == '2' && code[2] == '1') {
      CutAtFirstBackslash(name);
      ApplyMapCountry(name);
      return;
    }
    if (left < 2) return;
  }
}

void CMapView::DrawPointSymbols(CDC* dc) {
  SelectPointRows(reader, kMaxLowPriority);
  char code[GEODEX_CODE_SIZE];
  int lastPriority = -1;
  COLORREF lastColour = 0;
  for (;;) {
    BinPoint* pts = nullptr;
    const int32_t n = TgxBinReaderNextFeature(reader, code, nullptr, nullptr, nullptr, nullptr, &pts);
    if (n == 0 || n == -3 || n == -127) break;
    if (n < 1 || !pts) continue;
    const int p = code[0] - '0';
    if (p < lowPriority || (minPriority >= 3 && p < minPriority)) continue;
    const PointRow* row = PointRowFor(code[1], code[2] == 'B');
    if (!row) continue;
    if (p != lastPriority || row->symbol != lastColour || !currentPen) {
      SelectNewPen(dc, PS_SOLID, p - minPriority + 1, row->symbol);
      lastPriority = p;
      lastColour = row->symbol;
    }
    POINT s;
    MapToScreen(pts[0].x, pts[0].y, s);
    const int d = 2 * (p - minPriority) + 2;
    const POINT diamond[5] = {{s.x, s.y + d}, {s.x - d, s.y}, {s.x, s.y - d}, {s.x + d, s.y}, {s.x, s.y + d}};
    dc->Polyline(diamond, 5);
    ++renderFigures.pieces;
  }
  DeleteCurrentPen(dc);
}

int CMapView::DrawRouteRecordAt(CDC* dc, int index, int width) {
  BinPoint* pts = nullptr;
  const int32_t n = RecordPoints(reader, routeState.route[static_cast<size_t>(index)], &pts);
  if (n < 1 || !pts || !ProjectFeaturePoints(pts, n, TRUE)) return 0;
  DrawRouteRecord(dc, width);
  return 1;
}

// Walks from `from` toward `to` (inclusive, either direction) drawing the visible records,
// until 9 records in a row are not visible. The index where the last invisible run began
// (`to` + step when the walk ended on a visible record) goes to `runStart`.
int CMapView::WalkRoute(CDC* dc, int from, int to, int width, int& runStart, bool countFromFirstVisible) {
  const int step = from <= to ? 1 : -1;
  int drawn = 0, invisible = 0;
  runStart = to + step;
  for (int i = from; i != to + step; i += step) {
    if (DrawRouteRecordAt(dc, i, width)) {
      ++drawn;
      invisible = 0;
      runStart = to + step;
      continue;
    }
    if (countFromFirstVisible && drawn == 0) continue;
    if (invisible++ == 0) runStart = i;
    if (invisible >= kRouteInvisibleRun) break;
  }
  return drawn;
}

void CMapView::DrawRoute(CDC* dc) {
  int width = minPriority >= 1 && minPriority <= 3 ? kRouteWideWidth : kRouteNarrowWidth;
  if (proj.birdView)
    width -= kBirdRouteNarrowing;
  else
    width += proj.maneuverZoom ? kManeuverWidening : kRouteWidening;
  const int count = std::min(routeState.routeCount, static_cast<int>(routeState.route.size()));
  if (count > 0 && reader) {
    int f = count, b = -1, unused = 0;
    int drawn = WalkRoute(dc, 0, count - 1, width, f, false);
    drawn += WalkRoute(dc, count - 1, 0, width, b, false);
    const int current = routeState.currentIndex;
    if (current > f && current < b) {
      drawn += WalkRoute(dc, current, b, width, unused, false);
      drawn += WalkRoute(dc, current, f, width, unused, false);
    }
    if (drawn == 0 && f < b) WalkRoute(dc, f, b, width, unused, true);
  }
  DrawCandidateRoads(dc);
}

void CMapView::DrawRouteRecord(CDC* dc, int width) {
  if (proj.birdView) {
    DrawPerspectiveRibbon(dc, routeColour, width, 0);
    return;
  }
  PolylineInStyle(dc, kDashed, width, routeColour);
  PolylineInStyle(dc, PS_SOLID, 1, kRouteCentreLine);
  for (int i = 0; i + 1 < screenPointCount; i += 2) {
    const POINT a = screenPoints[static_cast<size_t>(i)], b = screenPoints[static_cast<size_t>(i) + 1];
    if (SquaredDistance(a, b) >= kRouteArrowMinSquared) DrawDirectionArrow(dc, a.x, a.y, b.x, b.y, kRouteCentreLine);
  }
}

void CMapView::DrawPerspectiveRibbon(CDC* dc, COLORREF colour, int w, int inner) {
  const int depth = (proj.client.bottom - proj.horizonRows - proj.client.top) / kRibbonSteps;
  if (depth <= 0) return;  // no ground below the sky
  CBrush brush(colour);
  CBrush* oldBrush = dc->SelectObject(&brush);
  SelectNewPen(dc, PS_SOLID, 1, colour);
  auto h = [&](LONG y) { return static_cast<int>((static_cast<int64_t>(y) - proj.horizonRows) / depth); };
  for (int i = 0; i + 1 < screenPointCount; ++i) {
    const POINT P = screenPoints[static_cast<size_t>(i)], Q = screenPoints[static_cast<size_t>(i) + 1];
    const int64_t dx = static_cast<int64_t>(Q.x) - P.x, dy = static_cast<int64_t>(Q.y) - P.y;
    const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    POINT A, B, C, D;
    if (5 * ady < adx) {
      const int eP = h(P.y) - inner + 2 * w - 1, eQ = h(Q.y) - inner + 2 * w - 1;
      A = {P.x, P.y + eP}, C = {P.x, P.y - eP}, B = {Q.x, Q.y - eQ}, D = {Q.x, Q.y + eQ};
    } else if (ady >= 5 * adx) {
      const int eP = h(P.y) - inner + 2 * w, eQ = h(Q.y) - inner + 2 * w;
      A = {P.x + eP, P.y}, C = {P.x - eP, P.y}, B = {Q.x - eQ, Q.y}, D = {Q.x + eQ, Q.y};
    } else {
      const int a = h(P.y) + w, b = h(Q.y) + w;
      int xp, yp, xq, yq;
      if (3 * ady < 2 * adx) {
        xp = a - 1, yp = a - inner + 1, xq = b - 1, yq = b - inner + 1;
      } else if (3 * adx > 2 * ady) {
        xp = a - inner, yp = a, xq = b - inner, yq = b;
      } else {
        xp = a - inner + 1, yp = a - 1, xq = b - inner + 1, yq = b - 1;
      }
      if ((dx < 0) == (dy < 0)) {
        A = {P.x + xp, P.y - yp}, C = {P.x - xp, P.y + yp}, B = {Q.x - xq, Q.y + yq}, D = {Q.x + xq, Q.y - yq};
      } else {
        A = {P.x + xp, P.y + yp}, C = {P.x - xp, P.y - yp}, B = {Q.x - xq, Q.y - yq}, D = {Q.x + xq, Q.y + yq};
      }
    }
    const POINT quad[4] = {A, C, B, D};
    dc->Polygon(quad, 4);
    ++renderFigures.pieces;
  }
  DeleteCurrentPen(dc);
  dc->SelectObject(oldBrush);
}

void CMapView::DrawDirectionArrow(CDC* dc, int x0, int y0, int x1, int y1, COLORREF colour) {
  SelectNewPen(dc, PS_SOLID, 1, colour);
  BinPoint from, to;
  ScreenToMap(x0, y0, from, FALSE);
  ScreenToMap(x1, y1, to, FALSE);
  const double a = HeadingBetweenPoints(from.x, from.y, to.x, to.y, TRUE) + proj.rotationDeg * kRadiansPerDegree;
  dc->MoveTo(x1, y1);
  dc->LineTo(x0, y0);
  for (const double barb : {a + kBarbAngle, a - kBarbAngle}) {
    dc->MoveTo(x1, y1);
    dc->LineTo(static_cast<int>(x1 - kBarbLength * std::sin(barb)),
               static_cast<int>(y1 + kBarbLength * std::cos(barb)));
  }
  DeleteCurrentPen(dc);
}
