// The area filler: rings of one area category are collected as edges and filled with
// one-pixel spans, scanline by scanline from the bottom of the clip rectangle up, so that
// areas look the same on every device; each area's name is placed once inside a band of
// the area that is tall and wide enough.
#pragma once

#include <cstdint>

#include <platform/afx.h>

class CDC;

constexpr int kMaxAreaEdges = 20000;
constexpr int kMaxActiveAreaEdges = 1000;
constexpr int kMaxAreaNames = 25;
constexpr int kMaxAreaNameLength = 49;

// Sets the rectangle the spans are clipped to (corners in any order). Also starts the
// render's figures afresh.
void SetAreaClipRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Empties the edge table and the area-name table (a new category).
void ResetAreaEdges();
// Adds the edges of one ring (`count` screen points; closed only when the caller repeats
// the first point). `ringSign` is +1 or -1: with +1 a ring running clockwise on the screen
// fills its inside. `name` (8-bit, may be empty or null) is cut to 49 characters.
void AddAreaRing(const POINT* points, int count, int ringSign, const char* name);
// Fills the collected rings in `fillColour` and places their names, to be drawn later in
// `nameColour`, in the placed-label table.
void FillAreas(CDC* dc, COLORREF fillColour, COLORREF nameColour);

// Figures of the render so far (since SetAreaClipRect): edges collected, and edges dropped
// because the edge table or an active-edge list was full.
struct AreaFillFigures {
  long edges;
  long droppedEdges;
};
AreaFillFigures AreaFillCounts();

// Heap sorts serving the filler, ascending: edges by key, crossings by x.
struct AreaEdge {
  int64_t key;        // orders the edges by their upper end; its sign tells the side (<= 0: left)
  int32_t nameIndex;  // -1 for none
  int32_t upperX;     // the end with the larger y
  int32_t upperY;
  int32_t lowerX;
  int32_t lowerY;
};
struct EdgeCrossing {
  int32_t x;
  int32_t edge;  // index into the edge table
};
void SortAreaEdges(AreaEdge* edges, int count);
void SortEdgeCrossings(EdgeCrossing* crossings, int count);
