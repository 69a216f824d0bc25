/*
 * Turns a tapped point into a road record, the road's first two points, its name and the outline
 * of a balloon. The scale decides between a search for the nearest road and a scan of a small box.
 * Both work through the one reader given to the constructor, and the category filters they set
 * stay set afterwards. The foot of the perpendicular and the balloon are plain geometry and need
 * no reader.
 */
#include "frame/tap_feature_picker.h"

#include <cmath>

#include "navigation/road_info.h"

namespace {

constexpr uint32_t kRoadFilter = 'R';
constexpr uint32_t kLineClass = 1;
constexpr uint32_t kAreaClass = 2;
constexpr uint32_t kPointClass = 0;
constexpr uint32_t kBoundaryClass = 'B';
constexpr const char* kStreetDigit = "7";
constexpr int kNearestHits = 2;

// Views the record as consecutive 32-bit words; the first four are what the reader takes to fetch
// the road's points.
uint32_t Word(const RouteRecord& r, int i) { return reinterpret_cast<const uint32_t*>(&r)[i]; }

}  // namespace

CTapFeaturePicker::CTapFeaturePicker(Geodexer* reader, int scale, int radius)
    : reader_(reader), scale_(scale), radius_(radius) {}

int CTapFeaturePicker::PickFeatureByScale(const BinPoint& point, BinPoint& p0, BinPoint& p1, RouteRecord& record) {
  if (!reader_) return 0;
  if (scale_ > kNearestUpToScale) {
    // A higher band raises the lowest priority admitted: scale 400 gives band 1, 401 gives 2 and
    // 801 gives 3.
    const int band = scale_ <= kBand1UpToScale ? 1 : scale_ <= kBand2UpToScale ? 2 : 3;
    return PickInBox(point, radius_, record, p0, p1, band);
  }
  if (!PickNearestRoad(point, radius_, record)) return 0;
  BinPoint* points = nullptr;
  const int n =
      TgxBinFeaturePoints(reader_, Word(record, 0), Word(record, 1), Word(record, 2), Word(record, 3), &points);
  // One point makes no segment. The record has been written by now, so callers must go by the
  // result and not by the record.
  if (n < 2 || !points) return 0;
  p0 = points[0];
  p1 = points[1];
  return 1;
}

int CTapFeaturePicker::PickInBox(const BinPoint& point, int r, RouteRecord& record, BinPoint& p0, BinPoint& p1,
                                 int band) {
  BinPoint low{}, high{};
  // The reader's limits are saved before they are narrowed, since they are put back from these
  // values after the scan.
  TgxBinReaderRect(reader_, &low, &high);
  int32_t lo = 0, hi = 0;
  GeodexerPriBar(reader_, &lo, &hi);
  TgxBinReaderRectLimit(reader_, point.x - r, point.y - r, point.x + r, point.y + r);
  GeodexerPriBarLimit(reader_, lo + band, hi);
  GeodexerCatFilter(reader_, kLineClass, kStreetDigit);
  GeodexerCatFilter(reader_, kAreaClass, nullptr);
  GeodexerCatFilter(reader_, kPointClass, nullptr);
  GeodexerCatFilter(reader_, kBoundaryClass, nullptr);
  GeodexerReset(reader_);
  // Starts one below the lowest priority admitted, so that the first piece can win. With lo 0 and
  // band 2 it is 1: a piece of 2 is taken, a later 2 is not, and a 3 replaces it.
  int best = lo + band - 1;
  int taken = 0;
  char code[GEODEX_CODE_SIZE];
  RouteRecord piece{};
  BinPoint* points = nullptr;
  for (;;) {
    const int n = TgxBinReaderNextFeature(reader_, code, nullptr, nullptr, nullptr, &piece, &points);
    if (n < 2) break;
    const int priority = code[0] - '0';
    if (priority > best) {
      best = priority;
      record = piece;
      p0 = points[0];
      p1 = points[1];
      taken = 1;
    }
  }
  // The loop above has no return, so the limits are put back whether or not a road was taken.
  TgxBinReaderRectLimit(reader_, low.x, low.y, high.x, high.y);
  GeodexerPriBarLimit(reader_, lo, hi);
  GeodexerReset(reader_);
  return taken;
}

int CTapFeaturePicker::PickNearestRoad(const BinPoint& point, int radius, RouteRecord& record) {
  GeodexerCatFilter(reader_, kRoadFilter, kStreetDigit);
  RouteRecord hits[kNearestHits] = {};
  int32_t aux = 0;
  // Up to two hits are requested but only the first is used; without a hit the record is left as
  // it was.
  if (TgxBinFeatureNearest(reader_, point.x, point.y, radius, 0, -1, hits, kNearestHits, &aux) < 1) return 0;
  record = hits[0];
  return 1;
}

// Writes a slanted line as x = k * y + c, which needs both differences to be non-zero because k
// and its divisor are divided by. For a (0,0), b (20,10) and q (10,10), k is 2 and c is 0, so y =
// 30 / 5 = 6 and x = 10 + 4 / 2 = 12. The foot may lie outside the segment, and fractions are cut
// off.
BinPoint CTapFeaturePicker::FootOnLine(const BinPoint& q, const BinPoint& a, const BinPoint& b) {
  if (a.x != b.x && a.y != b.y) {
    const double k = (static_cast<double>(b.x) - a.x) / (static_cast<double>(b.y) - a.y);
    const double c =
        (static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y) / (static_cast<double>(b.y) - a.y);
    const double y = (k * (q.x - c) + q.y) / (k * k + 1);
    const double x = q.x + (q.y - y) / k;
    return BinPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)};
  }
  // A level line keeps q's x, and the upright line at the end keeps q's y.
  if (a.y == b.y && a.x != b.x) return BinPoint{q.x, b.y};
  if (a.x == b.x && a.y == b.y) return b;
  return BinPoint{b.x, q.y};
}

// "Main\Route 5" becomes "Route 5 Main". When either part is empty the first part is returned
// alone.
CString CTapFeaturePicker::RoadNameText(const RouteRecord& record) const {
  const CString full = CRoadInfo(reader_).GetRoadName(record);
  const int mark = full.Find(u'\\');
  if (mark < 0) return full;
  const CString name = full.Left(mark), second = full.Mid(mark + 1);
  if (name.IsEmpty() || second.IsEmpty()) return name;
  return second + u" " + name;
}

// The box goes above the anchor if a margin fits on both sides of its height, and towards the
// wider half of the client. With client 240, width 100 and anchor x 200, left is 200 - 100 - 20 =
// 80.
BalloonLayout CTapFeaturePicker::LayoutBalloon(int clientWidth, POINT anchor, int height, int width) {
  const int W = clientWidth;
  const bool above = anchor.y >= height + 2 * kMargin;
  const bool leftOfAnchor = anchor.x > W / 2;
  int left;
  // A text too wide for both margins is narrowed to fit them, and the outline below uses the
  // narrowed width.
  if (W - 2 * kMargin < width) {
    left = kMargin;
    width = W - 2 * kMargin;
  } else if (leftOfAnchor) {
    left = anchor.x < width + 2 * kMargin ? kMargin : anchor.x - width - kMargin;
  } else {
    left = anchor.x + width + kMargin > W ? W - width - kMargin : anchor.x + kMargin;
  }
  const int top = above ? anchor.y - height - kMargin : anchor.y + kMargin;
  BalloonLayout b;
  b.text = CRect(left, top, left + width, top + height);
  const int l = b.text.left, r = b.text.right, t = b.text.top, bo = b.text.bottom;
  const POINT a = anchor;
  // The anchor is inserted between the corner nearest to it and a point kPointer along the same
  // edge, which forms the pointer. The first corner is repeated to close the outline.
  if (above && leftOfAnchor) {
    b = {{{l, t}, {r, t}, {r, bo}, a, {r - kPointer, bo}, {l, bo}, {l, t}}, b.text};
  } else if (above) {
    b = {{{l, t}, {r, t}, {r, bo}, {l + kPointer, bo}, a, {l, bo}, {l, t}}, b.text};
  } else if (leftOfAnchor) {
    b = {{{l, t}, {r - kPointer, t}, a, {r, t}, {r, bo}, {l, bo}, {l, t}}, b.text};
  } else {
    b = {{{l, t}, a, {l + kPointer, t}, {r, t}, {r, bo}, {l, bo}, {l, t}}, b.text};
  }
  return b;
}
