// The overlays over the map: the GPS arrow with the friends' marks, the route's stop,
// origin and destination marks, the compass, the scale bar and the view's rotation.
#include <cmath>

#include "frame/geo_constants.h"
#include "frame/kavio_doc.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/overlay_math.h"
#include "frame/utility.h"
#include "navigation/nmea_receiver.h"
#include "resources/resource.h"

namespace {

// asin(1) is a quarter turn, so dividing it by 90 gives the radians in one degree.
const double kRadiansPerDegree = std::asin(1.0) / 90;
constexpr double kCompassRadiansPerDegree = 0.017453292;

// The arrow: tip and back 18.0009 pixels either side of the point, wings 27 pixels back
// from the tip at 22.5 degrees.
constexpr double kArrowHalfLength = 18.0009;
constexpr double kArrowWing = 27.0;
constexpr double kArrowWingAngle = 22.5;
constexpr int kArrowOutlineWidth = 5, kArrowFillWidth = 3;
constexpr COLORREF kWhite = 0xFFFFFF, kRed = 0x0000FF, kBlack = 0x000000;
constexpr int kCrosshairHalf = 18;
constexpr int kSmallIconHalf = 8;

constexpr int kShownFriends = kMaxFriends;
// The first four friends have an icon each; those after them share IDI_FRIEND_OTHERS.
constexpr int kNamedFriendIcons = 4;

// Route-end marks, relative to the projected point.
constexpr int kStopDx = 8, kStopDy = -16, kStopHalf = 16;
constexpr int kOriginDx = -8, kOriginDy = -32;
constexpr int kDestinationDx = -8, kDestinationDy = -28;

// The corner compass and its north arrow.
constexpr int kCompassIconDx = -33, kCompassIconDy = 1;
constexpr int kNorthArrowInset = 20;
constexpr double kNorthTip = 18.667, kNorthWing = 28.0, kNorthWingAngle = 18.5;
constexpr COLORREF kDarkRed = 0x000080;
constexpr int kNorthLetterHeight = 12, kNorthLetterDx = -2, kNorthLetterDy = -6;
// The rose.
constexpr COLORREF kRoseColour = 0xFF6600;
constexpr int kRoseArms = 8;
constexpr int kIntermediateArmShort = 8;
constexpr double kArmHalfWidth = 2.0, kArmWidthBias = 1.5;
constexpr int kNorthMarkWidth = 3, kNorthMarkDepth = 6, kNorthMarkHalf = 3;
constexpr int kPointerShort = 3;

// The scale bar.
constexpr int kBarTextHeight = 16, kBarTextWeight = 100, kBarTextRise = 20;
constexpr COLORREF kBarTextBack = 0x80FFFF, kLightGrey = 0xC0C0C0;
constexpr int kBarWidth = 5, kBarStripeWidth = 3;
// The text's box begins 20 pixels above the bottom; the bar runs along the bottom below it.
constexpr int kBarLineRise = 3, kBarFrameHalf = 3, kBarFrameMargin = 3;

// Truncates toward zero, so 2.7 gives 2 and -2.7 gives -2: offsets on both sides of a point shrink
// alike.
int Trunc(double v) { return static_cast<int>(v); }

// Takes the icon's top left corner; callers that want it centred subtract half its size first.
void DrawIconCorner(CDC* dc, UINT id, int x, int y) { dc->DrawIcon(x, y, AfxLoadIcon(id)); }

// Draws an open line, so a closed shape must repeat its first point at the end. The old pen goes
// back before the local one is destroyed, as GDI does not delete an object still selected into a
// DC.
void Outline(CDC* dc, const POINT* points, int count, int width, COLORREF colour) {
  CPen pen(PS_SOLID, width, colour);
  CPen* old = dc->SelectObject(&pen);
  dc->Polyline(points, count);
  dc->SelectObject(old);
}

// The pen has the fill's colour, so the edge does not show whatever pen the DC held before.
void FillTriangle(CDC* dc, POINT a, POINT b, POINT c, COLORREF colour) {
  CPen pen(PS_SOLID, 1, colour);
  CBrush brush(colour);
  CPen* oldPen = dc->SelectObject(&pen);
  CBrush* oldBrush = dc->SelectObject(&brush);
  const POINT triangle[3] = {a, b, c};
  dc->Polygon(triangle, 3);
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}

// The caller owns the CFont and must select the old font back before it goes out of scope. The
// copy includes the terminator and checks no length, so the face name must fit lfFaceName.
CFont* MakeFont(CFont& font, const char16_t* face, int height, int weight) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  std::char_traits<char16_t>::copy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face) + 1);
  font.CreateFontIndirect(&lf);
  return &font;
}

// A rose arm's half width: 2u (or 2v) moved 1.5 away from zero, truncated.
int ArmWidth(double component) {
  const double w = kArmHalfWidth * component;
  return Trunc(w + (w < 0 ? -kArmWidthBias : kArmWidthBias));
}

}  // namespace

// The leading :: is needed because the member's name hides the free function that works on the
// projection.
void CMapView::SetViewRotation(double degrees) { ::SetViewRotation(proj, degrees); }

// The angle is added to the present one and not wrapped here: 20 more at 350 passes on 370. The
// rotation is set before the extents are applied again and the view redrawn.
void CMapView::RotateViewBy(double degrees) {
  SetViewRotation(proj.rotationDeg + degrees);
  SetExtents(proj.extents.left, proj.extents.top, proj.extents.right, proj.extents.bottom);
  Redraw();
}

// Draws the arrow, then the friends' marks over it. With rotation and heading both 0 the tip is at
// (x, y - 18), the notch on the point itself, and the wings at (x - 10, y + 6) and (x + 10, y +
// 6). Larger angles turn the arrow clockwise, since screen y grows downward.
void CMapView::DrawGpsCursor(CDC* dc, double heading, int x, int y) {
  const double a = (proj.rotationDeg + heading) * kRadiansPerDegree;
  const double wing = kArrowWingAngle * kRadiansPerDegree;
  const POINT tip{x - Trunc(std::sin(a) * -kArrowHalfLength), y - Trunc(std::cos(a) * kArrowHalfLength)};
  const POINT wing1{tip.x - Trunc(std::sin(a + wing) * kArrowWing), tip.y - Trunc(std::cos(a + wing) * -kArrowWing)};
  const POINT back{tip.x - Trunc(std::sin(a) * kArrowHalfLength), tip.y - Trunc(std::cos(a) * -kArrowHalfLength)};
  const POINT wing2{tip.x - Trunc(std::sin(a - wing) * kArrowWing), tip.y - Trunc(std::cos(a - wing) * -kArrowWing)};
  const POINT chevron[5] = {tip, wing1, back, wing2, tip};
  Outline(dc, chevron, 5, kArrowOutlineWidth, kWhite);
  // The icon's centre lies a fifth of the way from the notch to the tip: with y = 100 and the
  // arrow upright, (82 + 4 * 100) / 5 gives 96. It is drawn between the two outlines, so the red
  // one stays on top.
  DrawIconCorner(dc, IDI_CROSSHAIR, (tip.x + 4 * back.x) / 5 - kCrosshairHalf,
                 (tip.y + 4 * back.y) / 5 - kCrosshairHalf);
  Outline(dc, chevron, 5, kArrowFillWidth, kRed);
  // Remembered for IsGpsCursorCentred. This is the point that was passed in, not the tip, and it
  // is stored before the early return for friends.
  lastArrow = POINT{x, y};
  lastArrowHeading = heading;

  const CMainFrame* frame = GetMainFrame();
  if (!frame || frame->friendCount < 1 || frame->friends.selectedCount < 1) return;
  // The table holds five friends whatever the count says.
  const int shown = std::min(frame->friendCount, kShownFriends);
  for (int i = 0; i < shown; ++i) {
    const POINT& at = frame->friends.positions[i];
    // A zero in either coordinate counts as no position, so such a friend is skipped even when
    // selected.
    if (!frame->friends.selected[i] || at.x == 0 || at.y == 0) continue;
    POINT s;
    MapToScreen(at.x, at.y, s);
    const UINT icon = i < kNamedFriendIcons ? IDI_FRIEND_FIRST + static_cast<UINT>(i) : IDI_FRIEND_OTHERS;
    DrawIconCorner(dc, icon, s.x - kSmallIconHalf, s.y - kSmallIconHalf);
  }
}

BOOL CMapView::IsGpsCursorCentred() const {
  return IsCursorCentred(proj, lastArrow.x, lastArrow.y, currentHeading) ? TRUE : FALSE;
}

void CMapView::DrawGuidanceMarks(CDC* dc) {
  // The stop number on its mark; the label drawing's shield routine takes this over when
  // it comes, with the DC's default font.
  for (int i = 0; i < std::min(routeState.stopCount, kMaxStops); ++i) {
    // stopOrder leads from the visiting order to a slot in stops, and the number drawn is the
    // place in that order: stopOrder[0] = 2 puts "1" at stops[2]. An invalid slot is skipped
    // without renumbering the later stops.
    const int stop = routeState.stopOrder[i];
    if (stop < 0 || stop >= kMaxStops) continue;
    POINT s;
    MapToScreen(routeState.stops[stop].point.x, routeState.stops[stop].point.y, s);
    // The 32-pixel box around this centre runs from 8 left to 24 right of the point and from 32
    // above it down to its own height.
    const int cx = s.x + kStopDx, cy = s.y + kStopDy;
    DrawIconCorner(dc, IDI_STOP, cx - kStopHalf, cy - kStopHalf);
    CString number;
    number.Format(u"%d", i + 1);
    CRect box(cx - kStopHalf, cy - kStopHalf, cx + kStopHalf, cy + kStopHalf);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(kBlack);
    dc->DrawText(number, box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  if (routeState.origin.count > 0) {
    POINT s;
    MapToScreen(routeState.origin.point.x, routeState.origin.point.y, s);
    DrawIconCorner(dc, IDI_ORIGIN, s.x + kOriginDx, s.y + kOriginDy);
  }
  if (routeState.destination.count > 0) {
    POINT s;
    MapToScreen(routeState.destination.point.x, routeState.destination.point.y, s);
    DrawIconCorner(dc, IDI_DESTINATION, s.x + kDestinationDx, s.y + kDestinationDy);
  }
}

// Style 1 draws in the top right corner and ignores cx, cy and radius. Any other style draws the
// rose around (cx, cy), then a pointer to the target if there is one.
void CMapView::DrawCompass(CDC* dc, int cx, int cy, int radius) {
  POINT corner{proj.client.right, proj.client.bottom};
  // Moves the corner to allow for the navigation panel; only its x is used below.
  AdjustForNavPanel(corner);
  const double r = proj.rotationDeg * kCompassRadiansPerDegree;
  if (compassStyle == 1) {
    if (!proj.headingUp) {
      DrawIconCorner(dc, IDI_COMPASS, corner.x + kCompassIconDx, proj.client.top + kCompassIconDy);
      return;
    }
    const POINT m{corner.x - kNorthArrowInset, proj.client.top + kNorthArrowInset};
    // At r = 0 the tip is 18 pixels above m, and the wings are 8 to each side and 8 below it. m
    // itself is the notch, so the outline is an arrowhead with a cut-in base.
    const POINT p0{m.x + Trunc(kNorthTip * std::sin(r)), m.y - Trunc(kNorthTip * std::cos(r))};
    auto wingAt = [&](double angle) {
      return POINT{p0.x - Trunc(kNorthWing * std::sin(angle)), p0.y + Trunc(kNorthWing * std::cos(angle))};
    };
    const double wing = kNorthWingAngle * kCompassRadiansPerDegree;
    const POINT p1 = wingAt(r - wing), p3 = wingAt(r + wing);
    const POINT outline[5] = {p0, p1, m, p3, p0};
    Outline(dc, outline, 5, kArrowFillWidth, kWhite);
    // The two halves share the edge from tip to notch, and their two reds set them apart. The thin
    // black outline comes last, over the wider white one, which leaves a white rim around it.
    FillTriangle(dc, p0, p1, m, kDarkRed);
    FillTriangle(dc, p0, m, p3, kRed);
    Outline(dc, outline, 5, 1, kBlack);
    CFont font;
    CFont* old = dc->SelectObject(MakeFont(font, u"Arial", kNorthLetterHeight, FW_NORMAL));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(kWhite);
    dc->TextOut(m.x + kNorthLetterDx, m.y + kNorthLetterDy, CString(u"N"));
    dc->SelectObject(old);
    return;
  }

  CPen rosePen(PS_SOLID, 1, kRoseColour);
  CPen* oldPen = dc->SelectObject(&rosePen);
  // Without a brush the ellipse is only a ring, and the map shows through it.
  CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
  dc->Ellipse(cx - radius, cy - radius, cx + radius, cy + radius);
  // Arms toward the four main directions reach the circle, the four others stop short.
  for (int arm = 0; arm < kRoseArms; ++arm) {
    // Steps of 45 degrees start from the turned north, so even arms are the main directions. At r
    // = 0 arm 0 has u = 0 and v = -1: its lines start at (cx + 3, cy + 1) and (cx - 3, cy - 1) and
    // meet at (cx, cy - radius), making a narrow spike.
    const double angle = r + arm * (kTwoPi / kRoseArms);
    const double u = std::sin(angle), v = -std::cos(angle);
    const int length = arm % 2 == 0 ? radius : radius - kIntermediateArmShort;
    const POINT end{cx + Trunc(u * length), cy + Trunc(v * length)};
    const int wu = ArmWidth(u), wv = ArmWidth(v);
    dc->MoveTo(cx - wv, cy + wu);
    dc->LineTo(end);
    dc->MoveTo(cx + wv, cy - wu);
    dc->LineTo(end);
  }
  // With north up a small arrowhead at the top of the ring is enough; with heading up a thick line
  // from the centre follows the turned north.
  if (!proj.headingUp) {
    const POINT head[3] = {{cx - kNorthMarkHalf, cy - radius + kNorthMarkDepth},
                           {cx, cy - radius},
                           {cx + kNorthMarkHalf, cy - radius + kNorthMarkDepth}};
    dc->Polyline(head, 3);
  } else {
    const POINT north[2] = {{cx, cy}, {cx + Trunc(std::sin(r) * radius), cy - Trunc(std::cos(r) * radius)}};
    Outline(dc, north, 2, kNorthMarkWidth, kRoseColour);
  }
  // Restored before the pointer part, whose early returns would otherwise leave the local pen
  // selected when it is destroyed.
  dc->SelectObject(oldPen);
  if (oldBrush) dc->SelectObject(static_cast<CBrush*>(oldBrush));

  // The pointer toward the destination, or the map mark without one.
  if (!IsGpsOn() || !routeState.gpsIsRouteStart) return;
  BinPoint target = routeState.destination.point;
  if (routeState.destination.count <= 0) {
    auto* doc = dynamic_cast<CKavio6Doc*>(GetDocument());
    target = doc ? doc->markedPlace : BinPoint{0, 0};
  }
  // A target of (0, 0) means there is none, whether it came from the destination, the marked place
  // or a missing document.
  if (target.x == 0 && target.y == 0) return;
  // One local copy supplies both coordinates, so longitude and latitude come from the same
  // snapshot.
  const GpsFix fix = theNmeaReceiver.Snapshot();
  POINT position;
  if (!PointToMapUnits(fix.longitude, fix.latitude, position)) return;
  double bearing = HeadingBetweenPoints(position.x, position.y, target.x, target.y, TRUE) - r;
  // fmod keeps the sign of its first argument, so -0.5 stays -0.5, and adding a full turn makes it
  // about 5.78.
  bearing = std::fmod(bearing, kTwoPi);
  if (bearing < 0) bearing += kTwoPi;
  const POINT end{cx + Trunc(std::sin(bearing) * (radius - kPointerShort)),
                  cy - Trunc(std::cos(bearing) * (radius - kPointerShort))};
  const POINT line[2] = {{cx, cy}, end};
  Outline(dc, line, 2, 1, kRed);
  DrawIconCorner(dc, IDI_TARGET_POINTER, end.x - kSmallIconHalf, end.y - kSmallIconHalf);
}

// The bar is anchored at its right end and grows to the left with the length chosen for the scale.
// In navigation modes 2 and 3 nothing is drawn and scaleBarPixels keeps its last value.
void CMapView::DrawScaleBar(CDC* dc, int scale, int right, int bottom) {
  if (naviMode == 2 || naviMode == 3) return;
  const CMainFrame* frame = GetMainFrame();
  // Kilometres need a frame whose nonUsLocale is exactly 1; without a frame the bar is in miles.
  const ScaleBar bar = frame && frame->nonUsLocale == 1 ? ScaleBarKilometres(scale) : ScaleBarMiles(scale);
  scaleBarPixels = bar.lengthPixels;
  const int left = right - bar.lengthPixels;

  CFont font;
  CFont* oldFont = dc->SelectObject(MakeFont(font, u"Arial", kBarTextHeight, kBarTextWeight));
  const CSize extent = dc->GetTextExtent(bar.text);
  dc->SetBkMode(OPAQUE);
  dc->SetBkColor(kBarTextBack);
  dc->SetTextColor(kBlack);
  // Centres the text over the bar: from 100 to 180 with text 30 wide, it starts at (280 - 30) / 2
  // = 125. The opaque mode set above fills the text's background.
  dc->TextOut((left + right - extent.cx) / 2, bottom - kBarTextRise, bar.text);
  dc->SelectObject(oldFont);

  // A raised frame around the bar: black outside, white above and left, grey below and right.
  const int y = bottom - kBarLineRise;
  const CRect frameBox(left - kBarFrameMargin, y - kBarFrameHalf, right + kBarFrameMargin, y + kBarFrameHalf);
  const POINT outer[5] = {{frameBox.left, frameBox.top},
                          {frameBox.right, frameBox.top},
                          {frameBox.right, frameBox.bottom},
                          {frameBox.left, frameBox.bottom},
                          {frameBox.left, frameBox.top}};
  Outline(dc, outer, 5, 1, kBlack);
  const POINT lit[3] = {{frameBox.left + 1, frameBox.bottom - 1},
                        {frameBox.left + 1, frameBox.top + 1},
                        {frameBox.right - 1, frameBox.top + 1}};
  Outline(dc, lit, 3, 1, kWhite);
  const POINT shade[3] = {{frameBox.left + 1, frameBox.bottom - 1},
                          {frameBox.right - 1, frameBox.bottom - 1},
                          {frameBox.right - 1, frameBox.top + 1}};
  Outline(dc, shade, 3, 1, kLightGrey);
  const POINT line[2] = {{left, y}, {right, y}};
  Outline(dc, line, 2, kBarWidth, kBlack);
  // The second and fourth quarters are striped white over the black bar. The division drops the
  // remainder: 82 pixels give quarters of 20, stripes at 20 to 40 and 60 to 80, and 2 black pixels
  // left at the right end.
  const int quarter = bar.lengthPixels / 4;
  for (int q : {1, 3}) {
    const POINT stripe[2] = {{left + q * quarter, y}, {left + (q + 1) * quarter, y}};
    Outline(dc, stripe, 2, kBarStripeWidth, kWhite);
  }
}

// Without a reader the answer is (0, 0). The lambda captures nothing; the reader reaches it
// through the context argument instead.
BinPoint CMapView::FeatureListPoint(const RouteRecord* features, int count) {
  if (!reader) return {0, 0};
  auto pointsOf = [](void* context, const RouteRecord& r, const BinPoint** points) {
    BinPoint* out = nullptr;
    // Each pair of fields is packed into 32 bits, the first in the low half: source 5 with part 2
    // becomes 0x00020005. The first field must fit 16 bits, or it would spill into the second.
    const int n = TgxBinFeaturePoints(static_cast<Geodexer*>(context), r.ref.key,
                                      r.ref.source | static_cast<uint32_t>(r.ref.part) << 16,
                                      r.feature | static_cast<uint32_t>(r.firstPoint) << 16,
                                      r.lastPoint | static_cast<uint32_t>(r.flags) << 16, &out);
    *points = out;
    // A null result or a negative count is reported as no points, so the caller never gets a count
    // without an array.
    return out ? std::max(n, 0) : 0;
  };
  return ::FeatureListPoint(features, count, pointsOf, reader);
}
