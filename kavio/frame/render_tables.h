// The map's drawing tables: colour schemes, the priority bands by scale, the area rows, the
// line styles by subcategory and the point rows, with the lookups the render passes use.
// Plain data and functions, so that tests read them without a window.
#pragma once

#include <cstddef>

#include <platform/afx.h>

struct RenderScheme {
  COLORREF background;
  COLORREF areaRow3;  // parks and forests
  COLORREF areaRow4;  // water
  COLORREF route;
};
const RenderScheme& RenderSchemeFor(int night);

struct PriorityBand {
  int minPriority;
  int lowPriority;
};
// The band of the last row whose threshold is at most the scale; bird view raises every
// row but the first by level / 2.
PriorityBand PriorityBandFor(int scale, int birdViewLevel);

struct AreaRow {
  char subcategory;
  COLORREF fill;
  COLORREF nameColour;
};
constexpr int kAreaRowCount = 6;
// Row i with the scheme's fills for parks and water.
AreaRow AreaRowFor(int i, int night);

constexpr COLORREF kNoLabelColour = 0xFFFFFFFFu;
struct LineStyle {
  int penStyle = 0;
  int width = 1;
  COLORREF colour = 0x0000FF;
  COLORREF labelColour = kNoLabelColour;
  bool hidden = false;
};
// The subcategory digits that have a style table, ascending: the line pass's filter.
const char* StyledLineDigits();
// The style of a line of subcategory `digit` with class string `name`; hidden when a
// matching row's priority limit is at most minPriority.
LineStyle LineStyleFor(char digit, const char* name, int minPriority);
// Each of red, green and blue plus 0x80, capped.
COLORREF LightenColour(COLORREF c);

struct PointRow {
  char subcategory;
  COLORREF symbol;
  COLORREF label;
  int priorityLimit;
};
// The row of a point (boundary rows when `boundary`), or null.
const PointRow* PointRowFor(char subcategory, bool boundary);
// The subcategory characters of the point rows (or boundary rows), only those whose
// priority limit is at most maxLimit.
void PointRowCharacters(bool boundary, int maxLimit, char* out, size_t size);

constexpr size_t kRoadLabelTextSize = 100;
// The label text of a road from its class string and name: "Roundabout", the ramp's
// destination after '/', or the name; cut at a second '\', US routes to 6 and Interstates
// to 5 characters, state routes as their shield text. Empty when nothing is to be written.
void RoadLabelText(const char* name, const char* value, char* out, size_t size);
