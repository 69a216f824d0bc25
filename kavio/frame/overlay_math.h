// The arithmetic of the map's overlays: the scale bar's value and length, whether the GPS
// arrow is still well inside the map area, and a street's representative point. Plain
// code, tested without a window.
#pragma once

#include <geodex.h>
#include <platform/afx.h>

#include "frame/projection.h"

struct ScaleBar {
  int lengthPixels = 0;
  CString text;  // e.g. "0.5 mi"
};

// The bar for a 50-pixel distance at `scale` map units per pixel, in miles, feet or inches.
ScaleBar ScaleBarMiles(int scale);
// The same in kilometres, metres or centimetres.
ScaleBar ScaleBarKilometres(int scale);

// Whether the arrow at (x, y) lies in the central part of the map area; `heading` is the
// current course in degrees.
bool IsCursorCentred(const Projection& p, int x, int y, double heading);

// A representative point of a street made of `count` features (first and last point of each
// record come from the reader through `pointsOf`): (0, 0) when there is none.
using FeaturePointsFn = int (*)(void* context, const RouteRecord& feature, const BinPoint** points);
BinPoint FeatureListPoint(const RouteRecord* features, int count, FeaturePointsFn pointsOf, void* context);
