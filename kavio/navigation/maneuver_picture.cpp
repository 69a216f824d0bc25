// The manoeuvre picture: a rotated map around the manoeuvre point, drawn from the rows and
// the reader that ActiveDirections holds.
#include "navigation/maneuver_picture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/geo_constants.h"
#include "resources/resource.h"

namespace {

// Turns a map y into a latitude angle for the cosine in Frame; 134217728 units (2 to the 27th)
// make pi.
constexpr double kRadiansPerUnit = 2.3406689268276096e-8;
// Close views: a turn off a street; wide views: highways and straight on.
constexpr int kCloseUnits = 10, kClosePen = 7;
constexpr int kWideUnits = 40, kWidePen = 5;
constexpr int kWideAnchorSixteenths = 15;
// Near a pole one pixel would span more than the world: the scale stops here.
constexpr int kMaxUnitsPerPixel = 1 << 28;
constexpr double kMinCosine = 1e-9;
// Screen offsets beyond this are far outside any picture.
constexpr double kFarPixels = 1 << 20;
constexpr int kCornerInset = 2;
constexpr int kPriorityTop = 5;
constexpr int kLowestLimit = 1, kHighestLimit = 4;
constexpr int kMinorClass = 5;
// A COLORREF has red in its lowest byte, so these three are dark yellow, red and cyan.
constexpr COLORREF kMajorRoad = 0x00A0A0;
constexpr COLORREF kMinorRoad = 0x0000FF;
constexpr COLORREF kRouteColour = 0xFFFF00;
constexpr int kRoutePenExtra = 2;
constexpr int kRowsAhead = 37, kRowsBehind = 35;
constexpr int kEdgeSearchSteps = 32;
constexpr int kShortPiecePixels = 16;
constexpr int kFirstRowsKeepHeading = 2;
constexpr double kArrowTip = 10.4, kArrowBack = 26.0, kArrowSpread = 0.5235987755983333;
// The arrowhead keeps this many pixels from the picture's edges (its border is the outermost).
constexpr int kHeadMargin = 3;
// The frame the route and flags stay inside.
constexpr int kFrameLeft = 13, kFrameTop = 13, kFrameRight = 12, kFrameBottom = 6;
constexpr int kFlagHotX = 8, kStartHotY = 32, kDestinationHotY = 28;

// Cuts towards zero. The clamp comes first because casting a double that is out of int's range is
// undefined.
int Trunc(double v) { return static_cast<int>(std::clamp(v, -kFarPixels, kFarPixels)); }

double Wrap(double d) {
  while (d < -kTwoPi / 2) d += kTwoPi;
  while (d > kTwoPi / 2) d -= kTwoPi;
  return d;
}

// Keeps a pen selected for the length of a scope. The destructor puts the old pen back before pen_
// is destroyed, so the context never holds a deleted pen.
class PenScope {
 public:
  PenScope(CDC* dc, int width, COLORREF colour)
      : dc_(dc), pen_(PS_SOLID, width, colour), old_(dc->SelectObject(&pen_)) {}
  ~PenScope() { dc_->SelectObject(old_); }

 private:
  CDC* dc_;
  // Must stay declared before old_: members are initialised in this order, and old_ comes from
  // selecting pen_.
  CPen pen_;
  CPen* old_;
};

}  // namespace

// The limits are inclusive: a 200 x 150 picture accepts x from 13 to 188 and y from 13 to 144.
bool CManeuverPicture::Visible(POINT p, int w, int h) {
  return p.x >= kFrameLeft && p.y >= kFrameTop && p.x <= w - kFrameRight && p.y <= h - kFrameBottom;
}

// Both conversions and the arrow head read what this sets, so it has to run before them. A turn
// off a road that is not a highway gets the close view centred on the anchor; otherwise the anchor
// sits low, at y 150 of 160, leaving the room to what lies ahead.
void CManeuverPicture::Frame(const RouteSegmentRow& row, bool overview, int w, int h) {
  const bool close = row.turn != kTurnStraight && row.roadKind != kRoadHighway;
  unitsY_ = close ? kCloseUnits : kWideUnits;
  penWidth_ = close ? kClosePen : kWidePen;
  screenAnchor_ = close ? POINT{w / 2, h / 2} : POINT{w / 2, h * kWideAnchorSixteenths / 16};
  // Turning by the negated heading makes travel point up. Heading east (pi/2) gives 3pi/2, with
  // sine -1 and cosine 0, so a point 5 pixels east of the anchor lands 5 pixels above it.
  angle_ = -static_cast<double>(row.heading);
  while (angle_ < 0) angle_ += kTwoPi;
  while (angle_ >= kTwoPi) angle_ -= kTwoPi;
  sin_ = std::sin(angle_);
  cos_ = std::cos(angle_);
  // The overview hangs on the start of its row, the other views on the row's end, where the
  // manoeuvre is.
  anchorX_ = overview ? row.startX : row.endX;
  anchorY_ = overview ? row.startY : row.endY;
  // Degrees of longitude shrink away from the equator, so a pixel must span more x units: about 20
  // for 10 at 60 degrees. The floor avoids a division by zero at a pole, and the cap keeps the
  // result within int.
  const double cosine = std::max(std::fabs(std::cos(anchorY_ * kRadiansPerUnit)), kMinCosine);
  unitsX_ = static_cast<int>(std::min(unitsY_ / cosine, static_cast<double>(kMaxUnitsPerPixel)));
}

POINT CManeuverPicture::MapToPicture(int32_t x, int32_t y) const {
  // The subtraction is done in 64 bits because two int32 coordinates can differ by more than int32
  // holds. The integer division then drops part pixels before the rotation: 57 units at 10 per
  // pixel become 5.
  const double dx = static_cast<double>((static_cast<int64_t>(x) - anchorX_) / unitsX_);
  const double dy = static_cast<double>((static_cast<int64_t>(y) - anchorY_) / unitsY_);
  return POINT{screenAnchor_.x + Trunc(dx * cos_) + Trunc(dy * sin_),
               screenAnchor_.y - (Trunc(dy * cos_) - Trunc(dx * sin_))};
}

// The rotation turned back, then the neighbouring pixel steps tried: the forward map
// truncates twice, so the plain inverse may land a pixel off.
BinPoint CManeuverPicture::PictureToMap(int sx, int sy) const {
  // Screen y grows downwards, so `up` is flipped here, as MapToPicture flips it on the way out.
  const double across = sx - screenAnchor_.x, up = screenAnchor_.y - sy;
  const double dx = std::round(across * cos_ - up * sin_);
  const double dy = std::round(across * sin_ + up * cos_);
  auto clamp = [](double v) { return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0)); };
  BinPoint best{};
  int bestMiss = -1;
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j) {
      // The sum is formed in double and clamped before the cast, so a corner beyond the coordinate
      // range stops at its limit instead of overflowing.
      const BinPoint m{clamp(anchorX_ + (dx + i) * unitsX_), clamp(anchorY_ + (dy + j) * unitsY_)};
      const POINT back = MapToPicture(m.x, m.y);
      const int miss = std::abs(back.x - sx) + std::abs(back.y - sy);
      // Strictly less, so the first of equally good candidates stays; -1 marks that none has been
      // tried.
      if (bestMiss < 0 || miss < bestMiss) {
        best = m;
        bestMiss = miss;
      }
    }
  return best;
}

// The tip lies 10.4 pixels beyond p, and the back corners 26 pixels behind the tip, 30 degrees to
// either side. Pointing up from (100, 100), the tip is at y 90 and the back corners at y 112.
void CManeuverPicture::ArrowHead(POINT p, double heading, POINT corners[3]) const {
  const double a = angle_ + heading;
  const POINT tip{p.x + Trunc(kArrowTip * std::sin(a)), p.y - Trunc(kArrowTip * std::cos(a))};
  corners[0] = tip;
  corners[1] = POINT{tip.x - Trunc(kArrowBack * std::sin(a + kArrowSpread)),
                     tip.y + Trunc(kArrowBack * std::cos(a + kArrowSpread))};
  corners[2] = POINT{tip.x - Trunc(kArrowBack * std::sin(a - kArrowSpread)),
                     tip.y + Trunc(kArrowBack * std::cos(a - kArrowSpread))};
}

// The line's end pulled back along its last piece, a pixel at a time, until the arrowhead
// there lies whole inside the picture; the end itself when no point of the piece allows it.
POINT CManeuverPicture::HeadInside(POINT from, POINT tip, double heading, int w, int h) const {
  const auto inside = [w, h](POINT p) {
    return p.x >= kHeadMargin && p.y >= kHeadMargin && p.x < w - kHeadMargin && p.y < h - kHeadMargin;
  };
  const double length = std::hypot(tip.x - from.x, tip.y - from.y);
  // Starts at 0, so a head that already fits is not moved, and a piece of no length still gets its
  // one try.
  for (int back = 0; back <= static_cast<int>(length); ++back) {
    const double t = length > 0 ? back / length : 0;
    const POINT p{tip.x - Trunc((tip.x - from.x) * t), tip.y - Trunc((tip.y - from.y) * t)};
    POINT corners[3];
    ArrowHead(p, heading, corners);
    if (std::all_of(corners, corners + 3, inside)) return p;
  }
  return tip;
}

void CManeuverPicture::Draw(CDC* dc, int w, int h) {
  const ActiveDirectionsRecord& a = ActiveDirections;
  const RouteSegmentRow* current = a.overview ? a.Row(0) : a.Current();
  if (current == nullptr || w <= 0 || h <= 0) return;
  // The last row of the current entry, whose end is the manoeuvre point. With currentRow 12,
  // entryRows 5 and rowInEntry 2 the entry covers rows 10 to 14, and m is 14.
  const int m =
      a.overview ? 0 : std::clamp(a.currentRow + current->entryRows - current->rowInEntry - 1, 0, a.rowCount - 1);
  const RouteSegmentRow& row = *a.Row(m);
  // Has to precede the drawing calls, which all convert through this state. They then paint in
  // order: roads lowest, the route over them, the flags on top.
  Frame(row, a.overview, w, h);
  int limit = row.roadClass;
  // The lower class of the two rows that meet at the manoeuvre sets the limit; at the route's last
  // row there is no next one.
  if (const RouteSegmentRow* next = a.Row(m + 1)) limit = std::min<int>(limit, next->roadClass);
  if (a.reader) DrawRoads(dc, w, h, std::clamp(limit, kLowestLimit, kHighestLimit));
  DrawAhead(dc, m, w, h);
  DrawBehind(dc, m, w, h);
  DrawFlags(dc, w, h);
}

void CManeuverPicture::DrawRoads(CDC* dc, int w, int h, int limit) {
  Geodexer* reader = ActiveDirections.reader;
  // The picture is turned against the map, so its area there is a slanted polygon, not a
  // rectangle; the fifth point repeats the first to close it.
  BinPoint ring[5] = {PictureToMap(kCornerInset, kCornerInset), PictureToMap(w - kCornerInset, kCornerInset),
                      PictureToMap(w - kCornerInset, h - kCornerInset), PictureToMap(kCornerInset, h - kCornerInset)};
  ring[4] = ring[0];
  TgxBinReaderPolygonLimit(reader, 5, ring);
  GeodexerPriBarLimit(reader, limit, kPriorityTop);
  GeodexerCatFilter(reader, 0, nullptr);
  GeodexerCatFilter(reader, 2, nullptr);
  GeodexerCatFilter(reader, 'B', nullptr);
  GeodexerCatFilter(reader, 1, "1234567");
  GeodexerReset(reader);
  char code[GEODEX_CODE_SIZE], name[GEODEX_NAME_SIZE], value[GEODEX_VALUE_SIZE];
  std::vector<POINT> screen;
  for (;;) {
    BinPoint* points = nullptr;
    const int32_t n = TgxBinReaderNextFeature(reader, code, name, value, nullptr, nullptr, &points);
    if (n == 0 || n == -3 || n == -127) break;
    // A polyline needs two points, so shorter features are passed over without ending the loop.
    if (n < 2 || points == nullptr) continue;
    screen.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) screen[static_cast<size_t>(i)] = MapToPicture(points[i].x, points[i].y);
    // The code's first character is its class: '4' gets the major colour, '5' the minor one.
    PenScope pen(dc, penWidth_, code[0] - '0' < kMinorClass ? kMajorRoad : kMinorRoad);
    dc->Polyline(screen.data(), n);
  }
}

void CManeuverPicture::DrawAhead(CDC* dc, int m, int w, int h) {
  const ActiveDirectionsRecord& a = ActiveDirections;
  // At most 37 rows, m itself included, cut at the route's last row.
  const int last = std::min(m + kRowsAhead - 1, a.rowCount - 1);
  std::vector<POINT> line{MapToPicture(a.Row(m)->startX, a.Row(m)->startY)};
  int end = m;
  for (int i = m; i <= last; ++i) {
    const RouteSegmentRow& r = *a.Row(i);
    const POINT p = MapToPicture(r.endX, r.endY);
    end = i;
    // The manoeuvre row's end is kept even outside the frame, so the line always reaches the
    // manoeuvre. Row 0 has no such exception, since the overview is anchored at its start.
    if (Visible(p, w, h) || (i == m && m != 0)) {
      line.push_back(p);
      continue;
    }
    // The last point of the row still inside the frame ends the line.
    POINT inside = line.back();
    // Walks from the row's start in 32nds and stops at the first point outside. If even the first
    // step is outside, the previous point is repeated, which HeadInside and Polyline accept.
    for (int step = 1; step <= kEdgeSearchSteps; ++step) {
      const double t = static_cast<double>(step) / kEdgeSearchSteps;
      const POINT q = MapToPicture(static_cast<int32_t>(r.startX + (static_cast<double>(r.endX) - r.startX) * t),
                                   static_cast<int32_t>(r.startY + (static_cast<double>(r.endY) - r.startY) * t));
      if (!Visible(q, w, h)) break;
      inside = q;
    }
    line.push_back(inside);
    break;
  }
  PenScope pen(dc, penWidth_ + kRoutePenExtra, kRouteColour);
  double heading = a.Row(end)->heading;
  const POINT tip = line.back();
  if (line.size() >= 2 && end > kFirstRowsKeepHeading) {
    const POINT from = line[line.size() - 2];
    const double dx = tip.x - from.x, dy = tip.y - from.y;
    const double before = a.Row(end - 1)->heading;
    // A piece under 16 pixels is too coarse to show its direction well, and the row's heading may
    // disagree with it. The closer of the last two headings wins: for a drawn 0.1, a previous 0.2
    // beats a current 1.5.
    if (std::hypot(dx, dy) < kShortPiecePixels && before != heading) {
      // The short piece's own direction on the picture, back in map headings.
      const double drawn = std::atan2(dx, -dy) - angle_;
      if (std::fabs(Wrap(before - drawn)) < std::fabs(Wrap(heading - drawn))) heading = before;
    }
  }
  POINT corners[3];
  // Shortens the line itself, so that the head drawn at its new end stays attached to it.
  if (line.size() >= 2) line.back() = HeadInside(line[line.size() - 2], tip, heading, w, h);
  dc->Polyline(line.data(), static_cast<int>(line.size()));
  ArrowHead(line.back(), heading, corners);
  CBrush brush(kRouteColour);
  CBrush* oldBrush = dc->SelectObject(&brush);
  PenScope outline(dc, 1, kRouteColour);
  dc->Polygon(corners, 3);
  // The brush must leave the context before its destructor runs at the end of this function.
  dc->SelectObject(oldBrush);
}

// Walks back from the row before m, adding each row's end and then its start, so the points run
// against travel as one line. The first start outside the frame is still added, which carries the
// line past the frame. With m 0 there is nothing behind and nothing is drawn.
void CManeuverPicture::DrawBehind(CDC* dc, int m, int w, int h) {
  const ActiveDirectionsRecord& a = ActiveDirections;
  std::vector<POINT> line;
  for (int i = m - 1; i >= std::max(m - kRowsBehind, 0); --i) {
    const RouteSegmentRow& r = *a.Row(i);
    line.push_back(MapToPicture(r.endX, r.endY));
    const POINT start = MapToPicture(r.startX, r.startY);
    line.push_back(start);
    if (!Visible(start, w, h)) break;
  }
  if (line.size() < 2) return;
  PenScope pen(dc, penWidth_ + kRoutePenExtra, kRouteColour);
  dc->Polyline(line.data(), static_cast<int>(line.size()));
}

void CManeuverPicture::DrawFlags(CDC* dc, int w, int h) {
  const ActiveDirectionsRecord& a = ActiveDirections;
  const POINT start = MapToPicture(a.Row(0)->startX, a.Row(0)->startY);
  // DrawIcon takes the icon's top left corner, so the offsets put its hot point on the route's
  // end: a start at (100, 100) is drawn from (92, 68).
  if (Visible(start, w, h)) dc->DrawIcon(start.x - kFlagHotX, start.y - kStartHotY, AfxLoadIcon(IDI_ORIGIN));
  const RouteSegmentRow& last = *a.Row(a.rowCount - 1);
  const POINT end = MapToPicture(last.endX, last.endY);
  if (Visible(end, w, h)) dc->DrawIcon(end.x - kFlagHotX, end.y - kDestinationHotY, AfxLoadIcon(IDI_DESTINATION));
}
