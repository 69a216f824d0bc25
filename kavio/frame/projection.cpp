#include "frame/projection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Radians per map unit of latitude for the centre's cosine. MapDistance keeps its own,
// slightly different factor; each stays as its users have always computed with it.
constexpr double kCentreRadiansPerUnit = 2.3406688868999482e-8;
constexpr double kRadiansPerDegree = 0.017453292;
constexpr double kFullTurn = 360.0;
constexpr double kHalfOctant = 22.5;
constexpr double kOctant = 45.0;
// Bird view squeezes the map vertically by this factor.
constexpr int kBirdViewSqueeze = 3;
constexpr int kBandRows = 80;
constexpr int kInsetPerBand = 30;

// Client widths up to this count as the portrait screen in the panel's layout.
constexpr int kNarrowClient = 240;
constexpr int kStripLiftNarrow = 56, kStripLiftWide = 34;
constexpr int kBoxShiftWide = 180, kBoxLiftNarrow = 170;
// Bird view's screen centre, in flat rows above the map area's bottom.
constexpr int kHeadingUpBirdRise = 22;
constexpr int kWholeViewPanel = 3;
// The buttons over the map.
constexpr int kTopButtonX = 1, kTopButtonY = 1, kBirdButtonX = 41;
constexpr int kTopButtonWidth = 39, kTopButtonHeight = 31;
constexpr int kMenuButtonX = 1, kSavePlaceButtonX = 61;
constexpr int kBottomButtonWidth = 58, kBottomButtonHeight = 44;
// The bottom buttons stand this many rows above the map area's bottom.
constexpr int kBottomButtonRise = 46;
// What lies over the map's top rows: the top buttons and the status line on the left, the
// corner compass (its heading-up north arrow reaches lowest) on the right.
constexpr int kTopOverlayRows = 40;

int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Truncation toward zero, held inside the 32-bit range (also for NaN, which gives 0).
int32_t Truncate(double v) {
  if (!(v == v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Under the whole-view panel no map is drawn: a point of the screen is the flat map's, so that
// the view's middle is the followed position in bird view too.
bool PerspectiveOn(const Projection& p) {
  return p.birdView != 0 && p.perspectiveUsable && p.naviMode != kWholeViewPanel;
}

int TableRow(const Projection& p, int row) { return std::clamp(row, 0, static_cast<int>(p.rowInset.size()) - 1); }

// The row at which a point of flat row `row` is drawn.
int DrawnRow(const Projection& p, int row) {
  if (!PerspectiveOn(p) || row < 0 || row >= static_cast<int>(p.rowMap.size())) return row;
  return p.rowMap[static_cast<size_t>(row)];
}

// The rows the cursor may move down in heading-up before the view follows it. Bird view
// draws at a scale at which the view follows the cursor on every fix.
int FollowDrift(const Projection& p) { return p.headingUp && !p.birdView ? kHeadingUpFollowMargin : 0; }

// The screen centre, lifted from `centre` until the GPS cursor drawn there, and moved down by
// the follow drift, ends inside the uncovered rectangle; never so high that the cursor's top
// leaves it.
int LiftIntoUncovered(const Projection& p, int centre, const CRect& uncovered) {
  const int highest = uncovered.top + kCursorReach;
  const int drift = FollowDrift(p);
  while (centre > highest && DrawnRow(p, centre + drift) + kCursorReach >= uncovered.bottom) --centre;
  return std::max(centre, std::min<int>(highest, uncovered.bottom - 1));
}

// The bottom of the map area: the visible rectangle's, above (or left of) the panel.
POINT MapAreaCorner(const Projection& p, const CRect& r) {
  POINT corner{r.right, r.bottom};
  AdjustForNavPanel(p, corner);
  return corner;
}

}  // namespace

int SetProjectionCentre(Projection& p, int32_t x, int32_t y) {
  p.centreX = x;
  p.centreY = y;
  p.cosLat = std::cos(y * kCentreRadiansPerUnit);
  return SetScale(p, p.scale);
}

void RaiseMaxScale(Projection& p, int s) { p.maxScale = std::max(p.maxScale, s); }

int SetScale(Projection& p, int s) {
  if (s > kMinScale) p.maneuverZoom = 0;
  int effective = s < kMinScale ? kMinScale : std::min(s, p.maxScale);
  if (!p.fittingRoute) effective = std::min(effective, kMaxScale);
  if (p.birdView) effective = kBirdViewScale;
  // A map smaller than the screen has a maximum below the minimum.
  effective = std::max(effective, kMinScale);
  p.scale = effective;
  const double x = effective / p.cosLat;
  p.xScale = (p.cosLat > 0 && x < kMaxXScale) ? static_cast<int>(x) : kMaxXScale;
  return effective;
}

void SetClientRect(Projection& p, int left, int right, int top, int bottom) {
  p.client = CRect(left, top, right, bottom);
  p.panStepX = (right - left) / 3;
  p.panStepY = (bottom - top) / 3;
}

void AdjustForNavPanel(const Projection& p, POINT& point) {
  const bool narrow = p.client.Width() <= kNarrowClient;
  switch (p.naviMode) {
    case 1: point.y -= narrow ? kStripLiftNarrow : kStripLiftWide; break;
    case 2:
      if (narrow)
        point.y -= kBoxLiftNarrow;
      else
        point.x -= kBoxShiftWide;
      break;
    case 3:
      if (narrow)
        point.y -= p.client.Height();
      else
        point.x -= p.client.Width();
      break;
    default: break;
  }
}

CRect ScreenButtonRect(const Projection& p, ScreenButton button) {
  if (p.naviMode == kWholeViewPanel) return CRect();
  const int rowTop = MapAreaCorner(p, p.client).y - kBottomButtonRise;
  switch (button) {
    case ScreenButton::kFollow:
      return CRect(CPoint(kTopButtonX, kTopButtonY), CSize(kTopButtonWidth, kTopButtonHeight));
    case ScreenButton::kBird:
      return p.birdView ? CRect(CPoint(kBirdButtonX, kTopButtonY), CSize(kTopButtonWidth, kTopButtonHeight)) : CRect();
    case ScreenButton::kMenu:
      return CRect(CPoint(kMenuButtonX, rowTop), CSize(kBottomButtonWidth, kBottomButtonHeight));
    case ScreenButton::kSavePlace:
      return CRect(CPoint(kSavePlaceButtonX, rowTop), CSize(kBottomButtonWidth, kBottomButtonHeight));
  }
  return CRect();
}

CRect UncoveredRect(const Projection& p) {
  if (p.naviMode == kWholeViewPanel) return CRect();
  const POINT corner = MapAreaCorner(p, p.extents);
  const int top = p.extents.top + std::max(kTopOverlayRows, p.horizonRows);
  // Either the band above the bottom buttons or the columns right of them, whichever is
  // larger: above a panel the band grows thin.
  const CRect band(p.extents.left, top, corner.x, std::max(top, static_cast<int>(corner.y) - kBottomButtonRise));
  const int besideButtons = p.extents.left + kSavePlaceButtonX + kBottomButtonWidth + 1;
  const CRect beside(std::min(besideButtons, static_cast<int>(corner.x)), top, corner.x, std::max<int>(top, corner.y));
  const auto area = [](const CRect& r) { return static_cast<int64_t>(r.Width()) * r.Height(); };
  return area(beside) > area(band) ? beside : band;
}

CPoint ViewMiddle(const Projection& p) {
  if (p.naviMode != kWholeViewPanel) return UncoveredRect(p).CenterPoint();
  // The panel leaves the map area empty; the followed position still stands in its middle.
  const POINT corner = MapAreaCorner(p, p.extents);
  const int h = corner.y - p.extents.top - p.horizonRows;
  return CPoint((p.extents.left + corner.x) / 2, corner.y - h / 2);
}

void SetExtents(Projection& p, int left, int top, int right, int bottom) {
  p.extents = CRect(left, top, right, bottom);
  const POINT corner = MapAreaCorner(p, p.extents);
  const int b = corner.y;
  const int h = b - top - p.horizonRows;
  const CRect uncovered = UncoveredRect(p);
  const CPoint middle = ViewMiddle(p);
  p.screenCentreX = middle.x;
  if (p.naviMode == kWholeViewPanel)
    p.screenCentreY = middle.y;
  else if (p.birdView)
    p.screenCentreY = LiftIntoUncovered(p, p.headingUp ? b - kHeadingUpBirdRise : b - (2 * h) / 9, uncovered);
  else if (p.headingUp)
    p.screenCentreY = LiftIntoUncovered(p, uncovered.bottom, uncovered);
  else
    p.screenCentreY = LiftIntoUncovered(p, (uncovered.top + uncovered.bottom) / 2, uncovered);
  BinPoint centre;
  ScreenToMap(p, p.screenCentreX, p.screenCentreY, centre, true);
  SetProjectionCentre(p, centre.x, centre.y);
}

void ScreenToMap(const Projection& p, int sx, int sy, BinPoint& out, bool flat) {
  int64_t x = sx, y = sy;
  if (PerspectiveOn(p) && !flat) {
    const int64_t H = p.client.Height(), W = p.client.Width();
    const int row = TableRow(p, std::max(sy, p.horizonRows + 1));
    const int64_t t = p.rowInset[static_cast<size_t>(row)];
    const int64_t across = W - 2 * t;
    const int64_t depth = p.perspB - H + row;
    if (across > 0) x = (x - t) * W / across;
    if (depth > 0) y = (p.perspB * H - (p.perspA + H) * (H - row)) / depth;
  }
  const double dx = static_cast<double>(x - p.screenCentreX);
  double dy = static_cast<double>(y - p.screenCentreY);
  if (p.birdView) dy *= kBirdViewSqueeze;
  const double u = dx * p.rotCos + dy * p.rotSin;
  const double v = dy * p.rotCos - dx * p.rotSin;
  out.x = Saturate(static_cast<int64_t>(Truncate(u * p.xScale)) + p.centreX);
  out.y = Saturate(static_cast<int64_t>(p.centreY) - Truncate(p.scale * v));
}

void MapToScreen(const Projection& p, int32_t x, int32_t y, POINT& out) {
  const int64_t dx = (static_cast<int64_t>(x) - p.centreX) / std::max(p.xScale, 1);
  const int64_t dy = (static_cast<int64_t>(y) - p.centreY) / std::max(p.scale, 1);
  const auto fx = static_cast<double>(dx), fy = static_cast<double>(dy);
  int64_t sx = static_cast<int64_t>(p.screenCentreX) + Truncate(p.rotCos * fx) + Truncate(p.rotSin * fy);
  int64_t w = static_cast<int64_t>(Truncate(p.rotCos * fy)) - Truncate(fx * p.rotSin);
  if (p.birdView) w /= kBirdViewSqueeze;
  int64_t sy = p.screenCentreY - w;
  if (PerspectiveOn(p) && sy >= 0 && sy < static_cast<int64_t>(p.rowMap.size())) {
    sy = p.rowMap[static_cast<size_t>(sy)];
    const int64_t t = p.rowInset[static_cast<size_t>(TableRow(p, static_cast<int>(sy)))];
    const int64_t W = std::max(p.client.Width(), 1);
    sx = t - (2 * t * sx) / W + sx;
  }
  out.x = Saturate(sx);
  out.y = Saturate(sy);
}

void ComputeBirdViewTables(Projection& p) {
  const int H = p.client.Height(), W = p.client.Width();
  p.rowMap.assign(static_cast<size_t>(std::max(H, 0) + 1), H);
  p.rowInset.assign(p.rowMap.size(), 0);
  p.perspectiveUsable = false;
  if (!p.birdView) {
    p.horizonRows = 0;
    p.horizonInset = 0;
    return;
  }
  p.horizonRows = ((H + kBandRows - 1) / kBandRows) * (p.birdView + 1) * 4;
  p.horizonInset = ((W + kBandRows - 1) / kBandRows) * kInsetPerBand;
  const int64_t ground = H - p.horizonRows;
  const int64_t across = W - 2 * p.horizonInset;
  // A window narrower than both insets or shorter than the sky has no perspective.
  if (ground <= 0 || across <= 0 || p.horizonInset <= 0) return;
  p.perspA = (across * ground / 2) / p.horizonInset;
  p.perspB = (p.perspA + H) * ground / H;
  p.perspectiveUsable = p.perspA > 0;
  if (!p.perspectiveUsable) return;
  for (int r = 0; r < H; ++r) {
    const int64_t k = H - r;
    p.rowMap[static_cast<size_t>(r)] = static_cast<int>(H - (k * p.perspB) / (p.perspA + H - r));
    p.rowInset[static_cast<size_t>(r)] = static_cast<int>((k * p.horizonInset) / ground);
  }
}

void ViewCentreMapPoint(const Projection& p, BinPoint& out) {
  const CPoint middle = ViewMiddle(p);
  ScreenToMap(p, middle.x, middle.y, out, false);
}

BinPoint CentreShowingInUncovered(const Projection& p, int32_t x, int32_t y) {
  // The map moves as a whole: the point now in the middle moves by as much as (x, y) must.
  BinPoint shown;
  ViewCentreMapPoint(p, shown);
  return BinPoint{Saturate(static_cast<int64_t>(p.centreX) + x - shown.x),
                  Saturate(static_cast<int64_t>(p.centreY) + y - shown.y)};
}

void FitMaxScaleToMap(Projection& p, const BinRect& map) {
  const int64_t hc = std::max(p.client.Height(), 1), wc = std::max(p.client.Width(), 1);
  const int s1 = Saturate((static_cast<int64_t>(map.y1) - map.y0) / hc);
  const int s2 = Truncate(static_cast<double>((static_cast<int64_t>(map.x1) - map.x0) / wc) * p.cosLat);
  RaiseMaxScale(p, std::max(s1, s2));
}

void SetViewRotation(Projection& p, double degrees) {
  double r = std::isfinite(degrees) ? std::fmod(degrees, kFullTurn) : 0.0;
  if (r < 0) r += kFullTurn;
  if (r >= kFullTurn) r = 0.0;  // a tiny negative remainder rounds up to a full turn
  p.rotationDeg = r;
  int octantAngle = static_cast<int>(r + kHalfOctant);
  if (octantAngle >= kFullTurn) octantAngle -= static_cast<int>(kFullTurn);
  p.rotationOctant = octantAngle / static_cast<int>(kOctant);
  p.rotCos = std::cos(r * kRadiansPerDegree);
  p.rotSin = std::sin(r * kRadiansPerDegree);
}
