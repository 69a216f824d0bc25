// A small map of the next manoeuvre, turned so that travel points up: the roads around it,
// the route ahead with an arrow head, the route behind and the start and destination flags.
// It reads the rows and the reader through ActiveDirections at every draw.
#pragma once

#include "navigation/direction_rows.h"
#include "ui/afxwin.h"

class CManeuverPicture {
 public:
  // Draws into dc's (0, 0, w, h) over what is there.
  void Draw(CDC* dc, int w, int h);

  // The conversions of the last draw's state.
  POINT MapToPicture(int32_t x, int32_t y) const;
  BinPoint PictureToMap(int sx, int sy) const;
  // Whether a picture point lies inside the frame that the route and flags are drawn in.
  static bool Visible(POINT p, int w, int h);
  // The arrow head's three corners (tip first) at p for a row heading.
  void ArrowHead(POINT p, double heading, POINT corners[3]) const;
  // Where on the piece from `from` to `tip` the head stands whole inside a w x h picture.
  POINT HeadInside(POINT from, POINT tip, double heading, int w, int h) const;

  // Sets the state that Draw derives from the manoeuvre row.
  void Frame(const RouteSegmentRow& row, bool overview, int w, int h);
  int UnitsPerPixelX() const { return unitsX_; }
  int UnitsPerPixelY() const { return unitsY_; }
  int PenWidth() const { return penWidth_; }
  POINT ScreenAnchor() const { return screenAnchor_; }

 private:
  void DrawRoads(CDC* dc, int w, int h, int limit);
  // The route from row m on, ended at the first row that leaves the frame; the arrow at its end.
  void DrawAhead(CDC* dc, int m, int w, int h);
  void DrawBehind(CDC* dc, int m, int w, int h);
  void DrawFlags(CDC* dc, int w, int h);

  int32_t anchorX_ = 0, anchorY_ = 0;
  POINT screenAnchor_ = {0, 0};
  double angle_ = 0, sin_ = 0, cos_ = 1;
  int unitsY_ = 10, unitsX_ = 10;
  int penWidth_ = 5;
};
