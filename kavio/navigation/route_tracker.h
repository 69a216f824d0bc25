// Follows the vehicle along the direction rows: which row it is on, whether it has left the
// route, when the manoeuvre prompts and the automatic zoom are due, and the figures the
// navigation panel shows.
#pragma once

#include <platform/afx.h>

#include "geodex.h"
#include "navigation/direction_rows.h"

struct DirectionSet;

// Miles from a to (x, y), as the tracker measures the distances to go.
double MilesBetween(POINT a, LONG x, LONG y);

// What the tracker raises for guidance; guidance clears them through the resets.
struct TrackerEvents {
  int approachingOffRoute = 0;
  int promptDue = 0;
  int offRoute = 0;
  int backOnRoute = 0;
  int leave = 0;
  int zoomIn = 0;
  int zoomOut = 0;
};

enum TrackerState { kSearching = 1, kTracking = 2, kOffRoute = 3 };

// The manoeuvre prompt that is due, and the one guidance has spoken.
enum PromptStage { kStageNone = 0, kStageFirstWarning = 1, kStageSecondWarning = 2, kStageSpoken = 8, kStageExit = 9 };

class CRouteTracker {
 public:
  // The rows and names are read through `set` at every call, never kept: a rebuild of the
  // set is seen at once. `reader` finds the road under the position when off the route.
  void Start(const DirectionSet* set, Geodexer* reader);
  // One step per fix: map units, course in degrees, speed in mph; row is the current row,
  // moved by the match.
  void MatchPosition(int32_t x, int32_t y, double courseDegrees, double speedMph, int& row);
  // 1 when the vehicle is off the route (the state becomes off route); row moves to the
  // nearest row. hdop is the fix's.
  int CheckOffRoute(int& row, float hdop);
  // The fix joins the five positions the smoothed position is made of.
  void RememberPosition(POINT position);
  void UpdatePanelValues(int row, double speedMph);

  // The smoothed position: the last five fixes, the newest weighing most.
  POINT SmoothedPosition() const;
  double MilesToManeuver() const { return milesToManeuver_; }
  double MilesToDestination() const { return milesToDestination_; }
  int SecondsToDestination() const { return secondsToDestination_; }
  int Turn() const { return turn_; }
  int HasNextStreet() const { return hasNextStreet_; }
  const CString& NextStreet() const { return nextStreet_; }
  double LateralMiles() const { return lateralMiles_; }
  int State() const { return state_; }
  // The row whose prompt the last decisive on-row votes raised; -1 before.
  int LastPromptedRow() const { return lastPromptedRow_; }
  int Stage() const { return stage_; }
  void SetStage(int stage) { stage_ = stage; }
  int IsTracking() const { return enabled_; }
  const TrackerEvents& Events() const { return events_; }

  void ClearPromptEvents();
  void ClearZoomEvents();
  void ClearPromptStage() { stage_ = kStageNone; }
  // Every matching value back to what Start leaves; the rows stay.
  void ResetTracking();
  // Forgets the rows (they are being freed).
  void ClearLists();

  // The heading error that counts as one unit at this speed (radians).
  static float HeadingTolerance(float speedMph);

 private:
  enum Vote { kOnRow, kReversed, kNoMatch, kBeforeOrAfter, kStandStill, kPastEnd, kVoteKinds };
  struct Decision {
    int rowStep;  // -1, 0 or 1
    Vote vote;
  };

  const RouteSegmentRow* Rows() const;
  int RowCount() const;
  Decision Decide(int row) const;
  void CastVote(const Decision& decision, int row, bool tracking);
  void LookForRouteRoad(int row);
  int RoadsUnderPosition(RouteRecord* roads) const;
  bool RoadIsOnRoute(const RouteRecord& road, int row) const;
  void OffRouteBookkeeping(bool offTheRoads);
  void UpdateStages(int row);
  double ManeuverMiles(int row) const;
  // The position projected on the row's line: -1 before its start, 0 on it, 1 past its end.
  int Side(const RouteSegmentRow& r) const;
  POINT ClampedProjection(const RouteSegmentRow& r) const;
  bool Aligned(const RouteSegmentRow& r) const;
  bool Reversed(const RouteSegmentRow& r) const;
  bool InsideTurn(int row) const;
  bool ManeuverAhead(int row) const;

  const DirectionSet* set_ = nullptr;
  Geodexer* reader_ = nullptr;
  TrackerEvents events_;
  int stage_ = kStageNone;
  int stageArms_[3] = {};
  int zoomArms_[2] = {};
  int lastEntry_ = -1;
  int votes_[kVoteKinds] = {};
  int enabled_ = 0;
  int stopped_ = 0;
  float ringP_[4] = {};
  float ringH_[4] = {};
  int ringIndex_ = 0;
  float speed_ = 0;
  POINT position_ = {0, 0};
  POINT previousPosition_ = {0, 0};
  double heading_ = 0;
  int state_ = kSearching;
  int lastPromptedRow_ = -1;
  int previousRow_ = -1;
  int restartRequest_ = 0;
  POINT history_[5] = {};
  int historyCount_ = 0;
  int offCount_ = 0;
  int onCount_ = 0;
  double milesToManeuver_ = 0;
  double milesToDestination_ = 0;
  int secondsToDestination_ = 0;
  int turn_ = 0;
  int hasNextStreet_ = 0;
  CString nextStreet_;
  double lateralMiles_ = 0;
};
