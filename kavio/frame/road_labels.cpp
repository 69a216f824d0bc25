// Label layout along screen segments and the placed-label table. Screen points of roads
// far off the screen reach millions of pixels, so every product of coordinates is formed
// in 64 bits (128 for the side tests, whose factors are differences of 32-bit values).
#include "road_labels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

using Wide = __int128;

// Used both for screen points and for glyph-space vectors, whose y axis points up.
struct Vec {
  int64_t x;
  int64_t y;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator*(int64_t k, Vec a) { return {k * a.x, k * a.y}; }

// How a direction maps glyph-space vectors to the screen: which turned glyph set, the
// scale, whether the segment is turned to read upright, whether the axes swap.
struct DirectionRow {
  int set;
  // -1 reverses both axes after the optional swap.
  int scale;
  // Exchanges the segment's ends before layout; set for directions 16 to 47.
  bool flip;
  bool swap;
};

struct DirectionRange {
  int first;
  int last;
  DirectionRow row;
};

// The inclusive ranges cover 0 to 63 without gaps. Direction 32, straight left, uses the same
// mapping as direction 0 once its ends are exchanged.
constexpr DirectionRange kDirectionRanges[] = {
    {0, 1, {0, 1, false, false}},   {2, 5, {3, 1, false, true}},    {6, 9, {2, 1, false, true}},
    {10, 13, {1, 1, false, true}},  {14, 15, {0, 1, false, true}},  {16, 17, {0, -1, true, true}},
    {18, 21, {3, 1, true, false}},  {22, 25, {2, 1, true, false}},  {26, 29, {1, 1, true, false}},
    {30, 33, {0, 1, true, false}},  {34, 37, {3, 1, true, true}},   {38, 41, {2, 1, true, true}},
    {42, 45, {1, 1, true, true}},   {46, 47, {0, 1, true, true}},   {48, 49, {0, -1, false, true}},
    {50, 53, {3, 1, false, false}}, {54, 57, {2, 1, false, false}}, {58, 61, {1, 1, false, false}},
    {62, 63, {0, 1, false, false}},
};

constexpr int kDirections = 64;
constexpr int kSetCount = 4;

// The fallback is for a direction outside 0 to 63, which SegmentDirectionIndex does not produce.
const DirectionRow& RowOf(int direction) {
  for (const DirectionRange& r : kDirectionRanges)
    if (direction >= r.first && direction <= r.last) return r.row;
  return kDirectionRanges[0].row;
}

// Glyph-space vectors of the character cell turned by 0, 22.5, 45 and 67.5 degrees.
struct GlyphSet {
  // Offset from the segment to the text line; in set 0 it lifts the text two pixels above a
  // horizontal road.
  Vec baseline;
  Vec height;  // the cap height of "B"
  // Outward directions at the start and end of the baseline, then at the start and end of the cap
  // height. StoreCorners takes its points in this order.
  Vec corner[4];
  // The two steps are opposites, used to move a point across the text line in either direction.
  Vec firstStep;
  Vec secondStep;
};

constexpr GlyphSet kGlyphSets[kSetCount] = {
    {{0, 2}, {0, 9}, {{-2, -2}, {2, -2}, {-2, 2}, {2, 2}}, {0, 1}, {0, -1}},
    {{-1, 2}, {-4, 8}, {{-1, -2}, {2, -1}, {-2, 1}, {1, 2}}, {0, 1}, {0, -1}},
    {{-2, 2}, {-6, 6}, {{0, -2}, {2, 0}, {-2, 0}, {0, 2}}, {-1, 1}, {1, -1}},
    {{-2, 1}, {-8, 4}, {{1, -2}, {2, 1}, {-2, -1}, {-1, 2}}, {-1, 0}, {1, 0}},
};

// Characters of equal width share one group, with one advance vector for each glyph set.
struct AdvanceGroup {
  const char* characters;
  Vec advance[kSetCount];
};

// Characters 196, 214 and 220 are the code-page-1252 letters A, O and U with diaeresis.
const AdvanceGroup kAdvanceGroups[] = {
    {"()-/02345678<>BEFHLPRSU9", {{9, 0}, {9, 4}, {6, 6}, {4, 8}}},
    {"AKNTVXYZ\xC4\xD6\xDC", {{9, 0}, {9, 5}, {6, 6}, {5, 9}}},
    {"CDGOQ", {{10, 0}, {9, 5}, {7, 7}, {5, 9}}},
    {" ", {{2, 0}, {3, 2}, {3, 3}, {2, 3}}},
    {"',.", {{5, 0}, {4, 2}, {3, 3}, {4, 2}}},
    {"1", {{7, 0}, {6, 3}, {5, 5}, {3, 6}}},
    {"I", {{3, 0}, {4, 2}, {2, 2}, {2, 4}}},
    {"J", {{7, 0}, {8, 4}, {4, 4}, {4, 8}}},
    {"M", {{10, 0}, {12, 6}, {8, 8}, {6, 12}}},
    {"W", {{11, 0}, {12, 6}, {8, 8}, {6, 12}}},
};

// Indexed by the unsigned character code, then by glyph set. Characters outside the groups stay at
// zero and add nothing to a label's length.
Vec advances[256][kSetCount];

constexpr int kShortSegment = 5;
constexpr int kWalkSteps = 50;
// Multiplies the corner vectors to leave a margin round the text: (-2, -2) becomes (-6, -6).
constexpr int kCornerReach = 3;
constexpr int kPolylineLabelPoints = 100;
constexpr int kSimplifyTolerance = 4;
// Set with OR, so other bits in a caller's flag byte survive.
constexpr uint8_t kKept = 0x80;

// Shared by all placing calls until the reset; only the first `count` entries are valid.
PlacedLabelTable placed;

// The view's buttons: labels under them could not be read.
constexpr int kMaxTakenAreas = 8;
CRect takenAreas[kMaxTakenAreas];
int takenCount = 0;

// Separating axes: the rectangle's two and the normals of the quadrilateral's edges (its
// corners run round it). Apart on one axis means apart.
bool LabelOverlaps(const MapLabel& label, const CRect& area) {
  const POINT box[4] = {
      {area.left, area.top}, {area.right, area.top}, {area.right, area.bottom}, {area.left, area.bottom}};
  // The bounding box of the label settles the rectangle's own two axes before the costlier edge
  // tests.
  int64_t minX = label.corner[0].x, maxX = minX, minY = label.corner[0].y, maxY = minY;
  for (const MapLabel::Corner& c : label.corner) {
    minX = std::min<int64_t>(minX, c.x), maxX = std::max<int64_t>(maxX, c.x);
    minY = std::min<int64_t>(minY, c.y), maxY = std::max<int64_t>(maxY, c.y);
  }
  if (maxX <= area.left || minX >= area.right || maxY <= area.top || minY >= area.bottom) return false;
  for (int i = 0; i < 4; ++i) {
    const MapLabel::Corner& a = label.corner[i];
    const MapLabel::Corner& b = label.corner[(i + 1) % 4];
    // Normal of the edge from a to b. It need not have unit length, since both shapes are
    // projected on the same vector and only their order is compared.
    const Wide nx = -(Wide(b.y) - a.y), ny = Wide(b.x) - a.x;
    const auto along = [&](Wide x, Wide y) { return nx * x + ny * y; };
    Wide labelMin = along(a.x, a.y), labelMax = labelMin, boxMin = along(box[0].x, box[0].y), boxMax = boxMin;
    for (const MapLabel::Corner& c : label.corner)
      labelMin = std::min(labelMin, along(c.x, c.y)), labelMax = std::max(labelMax, along(c.x, c.y));
    for (const POINT& p : box) boxMin = std::min(boxMin, along(p.x, p.y)), boxMax = std::max(boxMax, along(p.x, p.y));
    // Equality counts as apart, so a label may touch the edge of an area.
    if (labelMax <= boxMin || boxMax <= labelMin) return false;
  }
  return true;
}

// Negates y unless the axes swap, since glyph space points up and the screen down. In direction 0
// the cap height (0, 9) becomes (0, -9); in direction 4 the axes swap and the advance (4, 8) of
// "B" becomes (8, 4), right and down.
Vec Map(const DirectionRow& row, Vec v) {
  return row.swap ? Vec{v.y * row.scale, v.x * row.scale} : Vec{v.x * row.scale, -v.y * row.scale};
}

// Clamps instead of wrapping, so that a far-off point keeps its sign when stored in a label's
// 32-bit field.
int32_t Saturate32(Wide v) {
  return static_cast<int32_t>(
      std::clamp<Wide>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Which side of the line through `a` along `d` a point lies, scaled by the segment length.
Wide SideOf(Vec p, Vec a, Vec d) { return Wide(p.x - a.x) * d.y - Wide(p.y - a.y) * d.x; }

// Walks a point onto the text line of side value k: up to it by the first step, then back
// down by the second; a step that went the wrong way is answered by the other vector.
Vec WalkOntoLine(Vec p, Wide k, Vec a, Vec d, Vec first, Vec second) {
  Wide side = SideOf(p, a, d);
  bool useSecond = false;
  // The step limit bounds the work; a point still off the line after 50 steps is used where it
  // stands.
  for (int i = 0; i < kWalkSteps && side < k; ++i) {
    p = p + (useSecond ? second : first);
    const Wide next = SideOf(p, a, d);
    useSecond = next < side;
    side = next;
  }
  bool useFirst = false;
  for (int i = 0; i < kWalkSteps && side > k; ++i) {
    p = p + (useFirst ? first : second);
    const Wide next = SideOf(p, a, d);
    useFirst = next > side;
    side = next;
  }
  return p;
}

// Takes the corners at baseline start and end, then at cap height start and end. Each case begins
// at the leftmost corner and goes round the outline, which both the overlap tests and the bounding
// comparison in TryPlaceLabel depend on. For level text the order is a, c, d, b: lower left, upper
// left, upper right, lower right.
void StoreCorners(MapLabel& label, Vec a, Vec b, Vec c, Vec d) {
  Vec order[4];
  if (b.x <= a.x && b.y < a.y) {
    order[0] = d, order[1] = b, order[2] = a, order[3] = c;
  } else if (b.x <= a.x) {
    order[0] = b, order[1] = a, order[2] = c, order[3] = d;
  } else if (c.x <= a.x && (c.x != a.x || b.y < a.y)) {
    order[0] = c, order[1] = d, order[2] = b, order[3] = a;
  } else {
    order[0] = a, order[1] = c, order[2] = d, order[3] = b;
  }
  for (int i = 0; i < 4; ++i) label.corner[i] = {Saturate32(order[i].x), Saturate32(order[i].y)};
}

// Both ends are inclusive and count as kept. The left part is handled by recursion and the right
// part by the loop.
void SimplifyRun(const int32_t* xs, const int32_t* ys, uint8_t* keepA, uint8_t* keepB, int first, int last,
                 int tolerance) {
  while (last - first >= 2) {
    int farthest = -1;
    int64_t worst = -1;
    for (int i = first + 1; i < last; ++i) {
      const int64_t d = PointToSegmentDistance(xs[i], ys[i], xs[first], ys[first], xs[last], ys[last]);
      // Starting from -1 makes the first interior point a candidate even at distance 0; on a tie
      // the earlier point wins.
      if (d > worst) worst = d, farthest = i;
    }
    // A distance equal to the tolerance still drops the points between the ends.
    if (worst <= tolerance) return;
    keepA[farthest] |= kKept;
    keepB[farthest] |= kKept;
    SimplifyRun(xs, ys, keepA, keepB, first, farthest, tolerance);
    first = farthest;
  }
}

}  // namespace

const PlacedLabelTable& PlacedLabels() { return placed; }

void InitLabelGlyphs() {
  // Clearing first makes a repeated call give the same table.
  for (auto& entry : advances)
    for (Vec& v : entry) v = {0, 0};
  for (const AdvanceGroup& group : kAdvanceGroups) {
    for (const char* c = group.characters; *c; ++c) {
      // Plain char may be signed, and codes such as 0xC4 would then index before the table.
      const auto code = static_cast<unsigned char>(*c);
      std::copy(std::begin(group.advance), std::end(group.advance), advances[code]);
      // Lower-case letters measure as their capitals.
      if (code >= 'A' && code <= 'Z')
        std::copy(std::begin(group.advance), std::end(group.advance), advances[code + 32]);
    }
  }
}

// Treats a full turn as 65536 units and approximates the angle linearly within each octant, so no
// trigonometry is needed; 1024 units make one direction. From (0, 0) to (100, 50), q is 50 * 8192
// / 100 = 4096, which is direction 4.
int SegmentDirectionIndex(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
  if (dx == 0 && dy == 0) return 0;
  constexpr int64_t kOctant = 8192, kHalfTurn = 32768, kTurn = 65536, kQuarter = 16384, kThreeQuarters = 49152;
  int64_t p;
  // Dividing by the longer component keeps the divisor nonzero and the quotient within 8192 either
  // way.
  if (std::llabs(dx) > std::llabs(dy)) {
    const int64_t q = dy * kOctant / dx;
    p = dx < 0 ? q + kHalfTurn : dy >= 0 ? q : q + kTurn;
  } else {
    const int64_t q = dx * kOctant / dy;
    p = dy <= 0 ? kThreeQuarters - q : kQuarter - q;
  }
  // The mask wraps a full turn to 0: a segment to the right that rises by very little has q
  // truncated to 0 and p equal to 65536, which would otherwise be 64.
  return static_cast<int>((p >> 10) & (kDirections - 1));
}

// Centres the text on the segment and fills the label with its origin and outline. "B12" on (0,
// 100) to (100, 100) measures 9 + 7 + 9 = 25, so the baseline runs from (37, 98) to (62, 98) and
// the outline spans x 31 to 68 and y 83 to 104. On a 0 result some fields are already written but
// the corners are not, so such a label must not be placed.
int LayoutRoadLabel(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const char* name, MapLabel& label,
                    COLORREF textColour, int sizeClass) {
  const int direction = SegmentDirectionIndex(x0, y0, x1, y1);
  const DirectionRow& row = RowOf(direction);
  const GlyphSet& set = kGlyphSets[row.set];
  if (sizeClass != 0) label.sizeClass = sizeClass;
  // At most 39 characters are copied, which leaves the last byte of the name field for the
  // terminator.
  size_t length = name ? strnlen(name, kMaxLabelNameLength) : 0;
  std::memcpy(label.name, name ? name : "", length);
  label.name[length] = 0;
  label.textColour = textColour;
  label.direction = direction;

  Vec a{x0, y0}, b{x1, y1};
  // From here on a and b are in reading order, while label.direction keeps the caller's.
  if (row.flip) std::swap(a, b);
  const Vec d{b.x - a.x, b.y - a.y};
  if (std::llabs(d.x) < kShortSegment && std::llabs(d.y) < kShortSegment) return 0;
  label.startX = Saturate32(a.x);
  label.startY = Saturate32(a.y);
  label.dx = Saturate32(d.x);
  label.dy = Saturate32(d.y);

  Vec text{0, 0};
  // Measures the copied name, so characters cut off above do not widen the label.
  for (size_t i = 0; i < length; ++i)
    text = text + Map(row, advances[static_cast<unsigned char>(label.name[i])][row.set]);
  // Covers an empty name as well as one made up of characters without an advance.
  if (text.x == 0 && text.y == 0) return 0;

  const Vec baseline = Map(row, set.baseline);
  const Vec middle = Vec{(a.x + b.x) / 2, (a.y + b.y) / 2} + baseline;
  // Side value that both ends of the text must reach. For a level segment 100 pixels long and a
  // baseline two pixels above it, this is 200.
  const Wide k = SideOf(middle, a, d);
  label.sideValue = Saturate32(k);

  const Vec first = Map(row, set.firstStep), second = Map(row, set.secondStep);
  // Halving the sum rounds, and a slanted advance may not run parallel to the segment, so each end
  // is walked back to the text line.
  const Vec start =
      WalkOntoLine(Vec{(a.x - text.x + b.x) / 2, (a.y - text.y + b.y) / 2} + baseline, k, a, d, first, second);
  const Vec end =
      WalkOntoLine(Vec{(a.x + text.x + b.x) / 2, (a.y + text.y + b.y) / 2} + baseline, k, a, d, first, second);
  label.originX = Saturate32(start.x);
  label.originY = Saturate32(start.y);

  const Vec height = Map(row, set.height);
  StoreCorners(label, start + kCornerReach * Map(row, set.corner[0]), end + kCornerReach * Map(row, set.corner[1]),
               start + height + kCornerReach * Map(row, set.corner[2]),
               end + height + kCornerReach * Map(row, set.corner[3]));
  return 1;
}

// Simplifying first lets a nearly straight run of short pieces count as one long segment for the
// label.
int LayoutPolylineLabel(const POINT* points, int count, const char* name, MapLabel& label, COLORREF textColour,
                        int sizeClass) {
  const int n = std::min(count, kPolylineLabelPoints);
  if (n < 2) return 0;
  int32_t xs[kPolylineLabelPoints], ys[kPolylineLabelPoints];
  uint8_t keepA[kPolylineLabelPoints] = {}, keepB[kPolylineLabelPoints] = {};
  for (int i = 0; i < n; ++i) xs[i] = points[i].x, ys[i] = points[i].y;
  // The ends must be marked here because simplification marks interior points only, and the search
  // below uses marked points alone.
  keepA[0] = keepB[0] = keepA[n - 1] = keepB[n - 1] = kKept;
  SimplifyPolyline(xs, ys, keepA, keepB, n, kSimplifyTolerance);

  int from = 0, bestFrom = 0, bestTo = 0;
  int64_t best = -1;
  for (int i = 1; i < n; ++i) {
    if (!(keepA[i] & kKept)) continue;
    const int64_t length = ApproxDistance(xs[from], ys[from], xs[i], ys[i]);
    // Starting from -1 means even a zero-length segment gets chosen, leaving the rejection to
    // LayoutRoadLabel. Equal lengths keep the earlier segment.
    if (length > best) best = length, bestFrom = from, bestTo = i;
    from = i;
  }
  return LayoutRoadLabel(xs[bestFrom], ys[bestFrom], xs[bestTo], ys[bestTo], name, label, textColour, sizeClass);
}

// First come, first served: a placed label is not moved or removed for a later one, so callers
// should offer the more important labels first.
int TryPlaceLabel(const MapLabel& n) {
  if (placed.count >= kMaxPlacedLabels) return 0;
  for (int i = 0; i < takenCount; ++i)
    if (LabelOverlaps(n, takenAreas[i])) return 0;
  // Edges of the placed label against edges of the new one, as corner index pairs.
  static constexpr int kEdgeTests[12][4] = {{0, 3, 0, 1}, {0, 3, 1, 2}, {0, 3, 2, 3}, {2, 3, 3, 0},
                                            {2, 3, 0, 1}, {2, 3, 1, 2}, {1, 2, 1, 0}, {1, 2, 0, 3},
                                            {1, 2, 3, 2}, {1, 0, 0, 2}, {1, 0, 2, 3}, {1, 0, 1, 2}};
  for (int i = 0; i < placed.count; ++i) {
    const MapLabel& p = placed.labels[i];
    // Corners 0 to 3 hold the smallest x, smallest y, largest x and largest y, so this compares
    // bounding boxes and skips the edge tests for labels that are clearly apart.
    if (p.corner[0].x < n.corner[2].x && p.corner[1].y < n.corner[3].y && p.corner[2].x > n.corner[0].x &&
        p.corner[3].y > n.corner[1].y) {
      for (const auto& t : kEdgeTests) {
        if (SegmentsIntersect(p.corner[t[0]].x, p.corner[t[0]].y, p.corner[t[1]].x, p.corner[t[1]].y, n.corner[t[2]].x,
                              n.corner[t[2]].y, n.corner[t[3]].x, n.corner[t[3]].y))
          return 0;
      }
    }
    // Outside the box test on purpose: a name is refused wherever on the screen its first label
    // stands. The comparison is case-sensitive.
    if (std::strcmp(p.name, n.name) == 0) return 0;
  }
  placed.labels[placed.count++] = n;
  return 1;
}

// Only the counts are cleared. The taken areas go too, so they have to be registered again before
// the next labels are placed.
void ResetPlacedLabels() {
  placed.count = 0;
  takenCount = 0;
}

// Once eight areas are held, further ones are ignored.
void TakeLabelArea(const RECT& area) {
  if (takenCount < kMaxTakenAreas) takenAreas[takenCount++] = area;
}

// The temporary rectangle only receives the intersection; the result says whether it is nonempty,
// so touching edges do not count.
int LabelAreaTaken(const RECT& area) {
  for (int i = 0; i < takenCount; ++i)
    if (CRect().IntersectRect(takenAreas[i], area)) return 1;
  return 0;
}

// Avoids a square root. Offsets 30 and 40 give 40 + 10 = 50, which is exact; 100 and 100 give 133
// where the true length is about 141.
int64_t ApproxDistance(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  const int64_t a = std::llabs(x1 - x0), b = std::llabs(y1 - y0);
  return std::max(a, b) + std::min(a, b) / 3;
}

// The signs of two dot products tell whether P lies beyond B or beyond A. When A and B coincide
// the first product is 0 and the function returns there, so the division below never sees a zero
// length.
int64_t PointToSegmentDistance(int64_t px, int64_t py, int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  if (Wide(px - bx) * (ax - bx) + Wide(py - by) * (ay - by) <= 0) return ApproxDistance(px, py, bx, by);
  if (Wide(px - ax) * (bx - ax) + Wide(py - ay) * (by - ay) <= 0) return ApproxDistance(px, py, ax, ay);
  // The cross product is the segment's length times the height of P above it. For P (50, 30) and a
  // segment from (0, 0) to (100, 0) it is 3000 in size, and 3000 / 100 gives 30.
  Wide cross = Wide(px - ax) * (by - ay) - Wide(py - ay) * (bx - ax);
  if (cross < 0) cross = -cross;
  return static_cast<int64_t>(static_cast<double>(cross) / static_cast<double>(ApproxDistance(ax, ay, bx, by)));
}

// Segments are apart when both ends of one lie strictly on the same side of the line through the
// other.
int SegmentsIntersect(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t x3, int64_t y3) {
  const auto sign = [](Wide v) { return (v > 0) - (v < 0); };
  const auto side = [&](int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t px, int64_t py) {
    return sign(Wide(bx - ax) * (py - ay) - Wide(by - ay) * (px - ax));
  };
  const int s0 = side(x2, y2, x3, y3, x0, y0), s1 = side(x2, y2, x3, y3, x1, y1);
  // A zero sign means the point is on the line, so it must not count as a matching side. Collinear
  // segments give four zeros and return 1 even with a gap between them.
  if (s0 != 0 && s0 == s1) return 0;
  const int s2 = side(x0, y0, x1, y1, x2, y2), s3 = side(x0, y0, x1, y1, x3, y3);
  if (s2 != 0 && s2 == s3) return 0;
  return 1;
}

// With two points or fewer there is no interior and nothing is marked.
void SimplifyPolyline(const int32_t* xs, const int32_t* ys, uint8_t* keepA, uint8_t* keepB, int count, int tolerance) {
  SimplifyRun(xs, ys, keepA, keepB, 0, count - 1, tolerance);
}
