// Drawing the placed labels: a road whose name carries an Interstate, US or state route
// number becomes a route shield at its segment start; every other name is written in
// "Tahoma" along its segment, snapped to horizontal or vertical when close, with
// word-initial capitals.
#pragma once

#include <cstddef>

#include "road_labels.h"

class CDC;

constexpr UINT kInterstateShieldIcon = 147;  // white number
constexpr UINT kUsRouteShieldIcon = 148;     // black number
constexpr UINT kStateRouteShieldIcon = 149;  // white number
constexpr int kShieldIconSize = 32;
constexpr size_t kShieldTextSize = 16;  // room for "Hwy" and nine digits

struct RouteShield {
  UINT icon;
  COLORREF textColour;
  char text[kShieldTextSize];  // 8-bit
};
// True, with the shield in `shield`, when the label shows as a route shield, not as text.
bool ShieldFor(const MapLabel& label, RouteShield& shield);
// Where a label's shield covers the map: the icon centred on the segment start.
CRect ShieldRect(const MapLabel& label);

// Draws the placed-label table in placing order.
void DrawPlacedLabels(CDC* dc);
// Draws one label as a shield or as text.
void DrawMapLabel(CDC* dc, const MapLabel& label);
// The icon centred on (x, y) at its own size and `text` (8-bit) centred on it in the DC's
// current font. A missing icon draws the text alone.
void DrawShieldIcon(CDC* dc, int x, int y, const char* text, UINT iconId, COLORREF textColour);
// 1 and the shield text ("CA-1", "Hwy12") in `out` when the name holds a state route
// number: one of the 53 prefixes at the start of the name or after a blank, then a
// separator ('-', ' ', '_') or a digit, then a nonzero number. Else 0.
int MatchStateRouteName(const char* name, char* out, size_t outSize);
