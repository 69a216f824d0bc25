// Road and area labels laid out along screen segments, and the table of labels placed in
// one render. Extents come from a built-in table of character advances in 64 screen
// directions; the text itself is drawn afterwards (label_draw.h). Everything works on
// projected screen points.
#pragma once

#include <cstdint>

#include <platform/afx.h>

struct MapLabel {
  int32_t originX;  // where the text run starts
  int32_t originY;
  // The label's quadrilateral: corner 0 has the smallest x, 1 the smallest y, 2 the largest
  // x, 3 the largest y.
  struct Corner {
    int32_t x;
    int32_t y;
  } corner[4];
  int32_t direction;  // 0..63 of the segment as the caller gave it: 0 right, 16 down
  int32_t sideValue;  // the text line's cross product against the segment (saturated)
  int32_t startX;     // the segment after turning it to read upright
  int32_t startY;
  int32_t dx;
  int32_t dy;
  uint32_t textColour;  // COLORREF
  char name[40];        // 8-bit, at most 39 characters
  int32_t sizeClass;    // road size class for the font; kept when the caller passes 0
};
static_assert(sizeof(MapLabel) == 112, "a label record is 112 bytes");

constexpr int kMaxPlacedLabels = 200;
constexpr int kMaxLabelNameLength = 39;

struct PlacedLabelTable {
  MapLabel labels[kMaxPlacedLabels];
  int count;
};

// The labels placed since the last ResetPlacedLabels, in placing order.
const PlacedLabelTable& PlacedLabels();

// Builds the character advance table; before it, no name measures anything.
void InitLabelGlyphs();

// Direction index 0..63 of a screen segment (y downwards); 0 for a point.
int SegmentDirectionIndex(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Lays `name` out along the segment; 1 when the segment carries it, 0 when the segment is
// shorter than 5 pixels both ways or the name measures nothing.
int LayoutRoadLabel(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const char* name, MapLabel& label,
                    COLORREF textColour, int sizeClass);

// Lays `name` out along the longest kept segment of a road polyline (its first 100 points,
// simplified); LayoutRoadLabel's result.
int LayoutPolylineLabel(const POINT* points, int count, const char* name, MapLabel& label, COLORREF textColour,
                        int sizeClass);

// 1 when the label joined the placed table; 0 when the table is full, the label crosses a
// placed one or a taken area, or its name is placed already.
int TryPlaceLabel(const MapLabel& label);
// Empties the placed table and the taken areas.
void ResetPlacedLabels();
// A screen area that no label may overlap until the next reset (a button over the map).
void TakeLabelArea(const RECT& area);
// 1 when the rectangle overlaps a taken area.
int LabelAreaTaken(const RECT& area);

// --- Screen geometry used by the layout, in 64-bit so far-off points cannot overflow.

// max(|dx|, |dy|) + min(|dx|, |dy|) / 3.
int64_t ApproxDistance(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
// Distance of P from the segment A-B: to the nearer end beyond either end, else the
// perpendicular distance (truncated).
int64_t PointToSegmentDistance(int64_t px, int64_t py, int64_t ax, int64_t ay, int64_t bx, int64_t by);
// 0 when the segments are apart; touching and collinear segments count as crossing (1).
int SegmentsIntersect(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t x3, int64_t y3);
// Douglas-Peucker: marks (bit 0x80 in both flag arrays) the interior points that keep the
// line within `tolerance` pixels; the caller marks the ends.
void SimplifyPolyline(const int32_t* xs, const int32_t* ys, uint8_t* keepA, uint8_t* keepB, int count, int tolerance);
