// The map view's projection between map units and screen pixels: centre, scale with its
// limits, rotation, the bird-view perspective and the screen centre. Plain state and free
// functions, so that the arithmetic is tested without a window.
#pragma once

#include <cstdint>
#include <vector>

#include <fixcalc.h>
#include <platform/afx.h>

constexpr int kMinScale = 8;
constexpr int kMaxScale = 600;
// Bird view always draws at the finest scale.
constexpr int kBirdViewScale = 8;
// Above this x scale one pixel already spans the whole world (2^28 units): near a pole
// scale / cos(latitude) is bounded here instead of overflowing.
constexpr int kMaxXScale = 1 << 28;
// In heading-up (flat) the view follows the GPS cursor only once it lies this many rows
// below the screen centre.
constexpr int kHeadingUpFollowMargin = 22;
// The GPS cursor's pixels lie within this many pixels of its point, whatever the heading:
// the arrow's tip with its outline, and the crosshair's ring a little ahead of the point.
constexpr int kCursorReach = 22;

// The buttons drawn over the map: the GPS (or centre) button at the top left, the bird-view
// button beside it in bird view, Menu and Save Place along the bottom of the map area.
enum class ScreenButton { kFollow, kBird, kMenu, kSavePlace };

struct Projection {
  int32_t centreX = 0, centreY = 0;
  double cosLat = 1.0;
  int scale = 0;
  int maxScale = 0;
  int xScale = 0;
  double rotationDeg = 0.0;
  int rotationOctant = 0;
  double rotCos = 1.0, rotSin = 0.0;
  int screenCentreX = 0, screenCentreY = 0;
  CRect client;
  CRect extents;
  int panStepX = 0, panStepY = 0;

  int headingUp = 0;
  int birdView = 0;  // 0 off, 1 or 2
  int fittingRoute = 0;
  int maneuverZoom = 0;
  int naviMode = 0;  // navigation panel: 0 hidden, 1 strip, 2 box, 3 whole view

  int horizonRows = 0;
  int horizonInset = 0;
  int64_t perspA = 0, perspB = 0;
  // False while the window is too small for the perspective (its constants would divide
  // by zero or turn the picture inside out): bird view then converts flat.
  bool perspectiveUsable = false;
  // One entry per client row, the bottom row included.
  std::vector<int> rowMap, rowInset;
};

// Stores the centre and the cosine of its latitude; re-applies the scale. Returns the
// scale as SetScale does.
int SetProjectionCentre(Projection& p, int32_t x, int32_t y);
void RaiseMaxScale(Projection& p, int s);
// The effective scale (8 to 600, up to maxScale, 8 in bird view) becomes `scale`, and
// xScale follows the latitude. Returns the effective scale.
int SetScale(Projection& p, int s);
void SetClientRect(Projection& p, int left, int right, int top, int bottom);
// Moves a point out of the navigation panel of mode p.naviMode.
void AdjustForNavPanel(const Projection& p, POINT& point);
// Where the button is drawn in the client area; empty while it is not shown (the panel of
// mode 3 covers the whole view, the bird-view button shows in bird view only).
CRect ScreenButtonRect(const Projection& p, ScreenButton button);
// The part of the visible rectangle that neither the navigation panel nor a button, the
// compass or the status line covers: below the top buttons (or the sky), left of a panel at
// the side, and either above the bottom buttons or right of them, whichever leaves more.
// The car, the route ahead and a place the user asked to see are shown in it. Empty in
// mode 3, where the panel is the whole view.
CRect UncoveredRect(const Projection& p);
// The view's middle, where the crosshair stands and the "map centre" of every command lies:
// the middle of the uncovered rectangle, or in mode 3 the screen centre, where the followed
// position stands (the middle of the map area the panel leaves empty).
CPoint ViewMiddle(const Projection& p);
// The visible rectangle and the screen centre, where the followed position is drawn: the
// middle of the uncovered rectangle north up, held low in it heading up (and by the bird
// view's rows), always with the whole GPS cursor inside it; keeps the map centre.
void SetExtents(Projection& p, int left, int top, int right, int bottom);
void ScreenToMap(const Projection& p, int sx, int sy, BinPoint& out, bool flat);
void MapToScreen(const Projection& p, int32_t x, int32_t y, POINT& out);
void ComputeBirdViewTables(Projection& p);
// The map point under the view's middle (perspective applied).
void ViewCentreMapPoint(const Projection& p, BinPoint& out);
// The map centre that shows (x, y) in the view's middle at the present scale and rotation.
BinPoint CentreShowingInUncovered(const Projection& p, int32_t x, int32_t y);
// Raises maxScale so that the whole map rectangle fits the client area.
void FitMaxScaleToMap(Projection& p, const BinRect& map);
// Brings the angle into [0, 360) (a non-finite one counts as 0) and caches its octant,
// cosine and sine.
void SetViewRotation(Projection& p, double degrees);
