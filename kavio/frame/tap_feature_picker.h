// The road under a tap: by scale either the most important road in a small box or simply
// the nearest road, its first segment and name, the foot of the perpendicular from the tap
// and the balloon that names it beside the tap.
#pragma once

#include <geodex.h>

#include "ui/afxwin.h"

// The balloon's outline (round the text box with the pointer to the anchor) and its box.
struct BalloonLayout {
  static constexpr int kPoints = 7;
  POINT outline[kPoints] = {};
  CRect text;
};

class CTapFeaturePicker : public CCmdTarget {
 public:
  // Up to this scale the nearest road is taken; above it the box pick by band.
  static constexpr int kNearestUpToScale = 100;
  static constexpr int kBand1UpToScale = 400;
  static constexpr int kBand2UpToScale = 800;
  static constexpr int kMargin = 20;
  static constexpr int kPointer = 15;

  CTapFeaturePicker(Geodexer* reader, int scale, int radius);

  // 1 when a road was found: its record and the first two points of the piece picked.
  int PickFeatureByScale(const BinPoint& point, BinPoint& p0, BinPoint& p1, RouteRecord& record);
  // The first piece of the highest priority in the box of half-size r; the reader's
  // rectangle and priority range are as before afterwards.
  int PickInBox(const BinPoint& point, int r, RouteRecord& record, BinPoint& p0, BinPoint& p1, int band);
  int PickNearestRoad(const BinPoint& point, int radius, RouteRecord& record);
  // The foot of the perpendicular from q onto the line through a and b (b when a = b).
  static BinPoint FootOnLine(const BinPoint& q, const BinPoint& a, const BinPoint& b);
  // The name, preceded by its second part when the road has one.
  CString RoadNameText(const RouteRecord& record) const;
  // The balloon for a text of the given size beside the anchor, within a client this wide.
  static BalloonLayout LayoutBalloon(int clientWidth, POINT anchor, int height, int width);

 private:
  Geodexer* reader_;
  int scale_;
  int radius_;
};
