// The route tracker: row matching by votes in three states, the off-route test on the
// fix's error scale, the prompt stages and zoom events, and the panel's figures.
#include "navigation/route_tracker.h"

#include <algorithm>
#include <cmath>

#include "frame/geo_constants.h"
#include "frame/utility.h"
#include "navigation/directions_builder.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansPerDegree = 0.017453292519944444;
// Kilometres per map unit times miles per kilometre: one unit is about 0.149 m.
constexpr double kMilesPerUnit = 0.00014901161193847656 * 0.621371192237334;
constexpr double kStoppedMph = 3.0;
constexpr double kAlignedLimit = 0.5235987755983333;     // 30 degrees
constexpr double kAlignedWrapLimit = 5.759586531581666;  // 330 degrees
constexpr double kReversedLow = 2.6179938779916667;      // 150 degrees
constexpr double kReversedHigh = 3.6651914291883334;     // 210 degrees
constexpr double kTurnMargin = 0.5235987755983333;
constexpr double kSameRowMiles = 0.0019;
constexpr double kLateralLimitMiles = 0.05;

// Votes in a row that decide, while searching and while tracking.
struct VoteLimits {
  // A decision falls when the count exceeds its limit, so a limit of 3 needs four equal votes in a
  // row.
  int onRow, reversed, noMatch, beforeOrAfter, standStill, pastEnd;
};
constexpr VoteLimits kSearchLimits{4, 4, 10, 5, 3, 10};
constexpr VoteLimits kTrackLimits{3, 2, 3, 2, 3, 10};
// Counters that a fault keeps climbing fall back.
constexpr int kRunawayCount = 200;
// Still above the vote limits in both tables, so a run that falls back keeps its decision in
// force.
constexpr int kVoteFallback = 20;
constexpr int kOffOnFallback = 5;

// The road under the position when off the route.
constexpr int kRoadFilter = 82;
constexpr int32_t kFirstRadius = 67;
constexpr int32_t kLargestRadius = 1675;
constexpr int kEmptyTriesBeforeGrowth = 5;
constexpr int kStepGrowth = 5;
constexpr int kRoadsLookedAt = 8;
// Radii that alternate between too many roads and none give up here.
constexpr int kMaxRoadQueries = 40;
constexpr int kRowsBehind = 10, kRowsAhead = 50;

// Prompt and zoom distances (miles).
struct StageLimits {
  double first, second, exit;
};
constexpr StageLimits kHighwayStages{1.1, 0.55, 0.14};
constexpr StageLimits kStreetStages{0.33, 0.16, 0.05};
constexpr double kFirstWarningFrom = 0.7;
constexpr double kZoomInMiles = 0.06;
constexpr double kZoomOutMiles = 0.03;
enum { kArmFirst, kArmSecond, kArmExit };
enum { kArmZoomIn, kArmZoomOut };

// The off-route test's error scale.
constexpr float kHdopFloor = 0.05f;
constexpr float kHdopMissing = 2.0f;
constexpr float kUnitsPerHdop = 36.0f;
constexpr float kBaseVariance = 2304.0f;  // 48 squared
constexpr float kFirstRowWidening = 25.0f;
// One sample may reach 25, but four together only 40, so a steady error above 10 per fix also
// counts as off the route.
constexpr float kSampleLimit = 25.0f;
constexpr float kRingLimit = 40.0f;
constexpr int kNearestRowsLooked = 25;
constexpr float kFartherFactor = 3.0f;
constexpr float kTightTolerance = 0.1745329f;  // 10 degrees at 45 mph or more
constexpr float kWideTolerance = 0.6981317f;   // 40 degrees at 20 mph or less
// The drop from 40 to 10 degrees spread over the 25 mph between the two speeds, so the tolerance
// has no jump at either end.
constexpr float kToleranceSlope = 0.02094395f;
constexpr float kFastMph = 45.0f, kSlowMph = 20.0f;

constexpr double kSmoothingWeights[5] = {1.0, 0.8, 0.6, 0.4, 0.2};

double Wrap(double d) {
  while (d < -kPi) d += kTwoPi;
  while (d > kPi) d -= kTwoPi;
  return d;
}

// fmod keeps the sign of its argument, so a negative remainder is moved up into the range from 0
// to a full turn.
double Modulo(double a) {
  a = std::fmod(a, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}

// Stays squared because CheckOffRoute divides it by a variance. A row of zero length is measured
// from its start point.
float SquaredDistanceToSegment(POINT p, const RouteSegmentRow& r) {
  const float dx = static_cast<float>(r.endX) - static_cast<float>(r.startX);
  const float dy = static_cast<float>(r.endY) - static_cast<float>(r.startY);
  const float px = static_cast<float>(p.x) - static_cast<float>(r.startX);
  const float py = static_cast<float>(p.y) - static_cast<float>(r.startY);
  const float length2 = dx * dx + dy * dy;
  const float t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0f, 1.0f) : 0.0f;
  const float ex = px - t * dx, ey = py - t * dy;
  return ex * ex + ey * ey;
}

}  // namespace

double MilesBetween(POINT a, LONG x, LONG y) { return MapDistance(a.x, a.y, x, y) * kMilesPerUnit; }

// The set and reader must be stored before the reset, which carries both across and enables
// tracking only when there is a set.
void CRouteTracker::Start(const DirectionSet* set, Geodexer* reader) {
  set_ = set;
  reader_ = reader;
  ResetTracking();
}

// Assigning a fresh object resets each member to its default in the class, so a new member needs
// no line here unless, like the set and reader, it must survive.
void CRouteTracker::ResetTracking() {
  const DirectionSet* set = set_;
  Geodexer* reader = reader_;
  *this = CRouteTracker{};
  set_ = set;
  reader_ = reader;
  enabled_ = set != nullptr ? 1 : 0;
}

void CRouteTracker::ClearLists() {
  // Cleared before the reset so that tracking ends up disabled; the reader is kept.
  set_ = nullptr;
  ResetTracking();
}

// The zoom events are kept because guidance clears them separately, through ClearZoomEvents.
void CRouteTracker::ClearPromptEvents() {
  const int zoomIn = events_.zoomIn, zoomOut = events_.zoomOut;
  events_ = TrackerEvents{};
  events_.zoomIn = zoomIn;
  events_.zoomOut = zoomOut;
}

void CRouteTracker::ClearZoomEvents() {
  events_.zoomIn = 0;
  events_.zoomOut = 0;
}

// Null for a missing or an empty set. RowCount is then 0, which the public methods test before
// they touch a row.
const RouteSegmentRow* CRouteTracker::Rows() const {
  return set_ != nullptr && set_->rowCount > 0 ? set_->rows.data() : nullptr;
}

int CRouteTracker::RowCount() const { return Rows() ? set_->rowCount : 0; }

float CRouteTracker::HeadingTolerance(float speedMph) {
  if (speedMph >= kFastMph) return kTightTolerance;
  if (speedMph <= kSlowMph) return kWideTolerance;
  // At 30 mph this gives 15 * 0.02094395 + 0.1745329 = 0.489, about 28 degrees.
  return (kFastMph - speedMph) * kToleranceSlope + kTightTolerance;
}

// The dot product is compared with the squared length, which avoids a division; a zero-length row
// gives 0. Doubles keep the products of map coordinates from overflowing.
int CRouteTracker::Side(const RouteSegmentRow& r) const {
  const double dx = static_cast<double>(r.endX) - r.startX, dy = static_cast<double>(r.endY) - r.startY;
  const double along =
      (static_cast<double>(position_.x) - r.startX) * dx + (static_cast<double>(position_.y) - r.startY) * dy;
  if (along < 0) return -1;
  return along > dx * dx + dy * dy ? 1 : 0;
}

POINT CRouteTracker::ClampedProjection(const RouteSegmentRow& r) const {
  const double dx = static_cast<double>(r.endX) - r.startX, dy = static_cast<double>(r.endY) - r.startY;
  const double length2 = dx * dx + dy * dy;
  const double along =
      (static_cast<double>(position_.x) - r.startX) * dx + (static_cast<double>(position_.y) - r.startY) * dy;
  // Clamping keeps the point on the row itself, so beyond either end the distance is measured to
  // that end; a zero-length row gives its start.
  const double t = length2 > 0 ? std::clamp(along / length2, 0.0, 1.0) : 0.0;
  return POINT{static_cast<LONG>(std::lround(r.startX + t * dx)), static_cast<LONG>(std::lround(r.startY + t * dy))};
}

// The second limit handles the step at north: headings of 350 and 10 degrees differ by 340 and
// still count as aligned. This needs both headings within the same full circle.
bool CRouteTracker::Aligned(const RouteSegmentRow& r) const {
  const double d = std::fabs(r.heading - heading_);
  return d < kAlignedLimit || d > kAlignedWrapLimit;
}

bool CRouteTracker::Reversed(const RouteSegmentRow& r) const {
  const double d = std::fabs(r.heading - heading_);
  return d > kReversedLow && d < kReversedHigh;
}

// Tells whether the heading lies between those of this row and the next, so that a vehicle halfway
// round a corner is not taken for lost. The last row has no turn to be inside.
bool CRouteTracker::InsideTurn(int row) const {
  const RouteSegmentRow* rows = Rows();
  if (row + 1 >= RowCount()) return false;
  const RouteSegmentRow& r = rows[row];
  const bool left = r.turn >= kTurnSlightLeft && r.turn <= kTurnUTurnLeft;
  // The arc is narrowed by 30 degrees at each end. For a right turn from 0 to 90 degrees it runs
  // from 30 to 60, and a left turn from 90 to 0 swaps the rows and gives the same arc.
  const double from = Modulo(left ? rows[row + 1].heading + kTurnMargin : r.heading + kTurnMargin);
  const double to = Modulo(left ? r.heading - kTurnMargin : rows[row + 1].heading - kTurnMargin);
  const double h = Modulo(heading_);
  // The arc from `from` to `to` going clockwise.
  return from <= to ? h >= from && h <= to : h >= from || h <= to;
}

// False only where the entry ends with this row and runs straight into the next, so Decide does
// not apply the turn arc there. The figures are compared with a tolerance of about 3 m, as they
// are sums of doubles.
bool CRouteTracker::ManeuverAhead(int row) const {
  const RouteSegmentRow* rows = Rows();
  const RouteSegmentRow& r = rows[row];
  if (row + 1 >= RowCount()) return true;
  const RouteSegmentRow& next = rows[row + 1];
  return !(std::fabs(r.toManeuverMiles - r.lengthMiles) < kSameRowMiles && next.toManeuverMiles >= next.lengthMiles &&
           r.turn == kTurnStraight);
}

// The decision table (docs/kavio-directions.md): reversed first, then the side of the row.
CRouteTracker::Decision CRouteTracker::Decide(int row) const {
  const RouteSegmentRow* rows = Rows();
  const int last = RowCount() - 1;
  const RouteSegmentRow& r = rows[row];
  // Requires a previous row because the first fix has no earlier position; the stored one is just
  // the default (0, 0).
  if (position_.x == previousPosition_.x && position_.y == previousPosition_.y && previousRow_ >= 0)
    return {0, kStandStill};
  if (Reversed(r)) return {0, kReversed};
  const int side = Side(r);
  // Only a position beside the row is held to the lateral limit; before or past it, the headings
  // decide.
  if (side == 0) return Aligned(r) && lateralMiles_ <= kLateralLimitMiles ? Decision{0, kOnRow} : Decision{0, kNoMatch};
  if (side > 0) {
    if (row == last) return {0, kPastEnd};
    // Past the end, the match moves on if the heading already fits the next row or lies within the
    // turn towards it. Otherwise the row stays and the vote counts against it.
    const bool onward = Aligned(rows[row + 1]) || (ManeuverAhead(row) && InsideTurn(row));
    return onward ? Decision{1, kOnRow} : Decision{0, kBeforeOrAfter};
  }
  // There is no row to step back to before the first, so approaching it in its direction counts as
  // being on it.
  if (row == 0) return Aligned(r) ? Decision{0, kOnRow} : Decision{0, kBeforeOrAfter};
  return Aligned(rows[row - 1]) ? Decision{-1, kOnRow} : Decision{0, kBeforeOrAfter};
}

// Each vote raises its own count and zeroes the others, so only an unbroken run can decide. The
// events raised here stay set until guidance clears them or OffRouteBookkeeping replaces them.
void CRouteTracker::CastVote(const Decision& decision, int row, bool tracking) {
  for (int kind = 0; kind < kVoteKinds; ++kind) {
    votes_[kind] = kind == decision.vote ? votes_[kind] + 1 : 0;
    if (votes_[kind] > kRunawayCount) votes_[kind] = kVoteFallback;
  }
  const VoteLimits& limit = tracking ? kTrackLimits : kSearchLimits;
  const int n = votes_[decision.vote];
  switch (decision.vote) {
    case kOnRow:
      if (n > limit.onRow) {
        events_.promptDue = 1;
        lastPromptedRow_ = row;
      }
      break;
    case kReversed:
      if (n > limit.reversed) {
        // The panel figures are dropped only while searching, when no row has been confirmed yet.
        if (!tracking) {
          milesToManeuver_ = milesToDestination_ = 0;
          secondsToDestination_ = turn_ = hasNextStreet_ = 0;
          nextStreet_.Empty();
        }
        events_.leave = 1;
      }
      break;
    case kNoMatch:
      if (n > limit.noMatch) events_.leave = 1;
      break;
    case kBeforeOrAfter:
      if (n > limit.beforeOrAfter) events_.leave = 1;
      break;
    case kStandStill:
      if (n > limit.standStill) events_.leave = 1;
      break;
    case kPastEnd:
      // Running past the last row does not raise leave, so overshooting the destination does not
      // by itself change the state to off route.
      if (n > limit.pastEnd) events_.backOnRoute = 1;
      break;
    default: break;
  }
}

// Takes one fix through the tracker: store it, match it by votes or, when off route, by the roads
// around it, then refresh the prompt stages and the panel from the resulting row. The row is
// clamped on entry, as a rebuilt set may have fewer rows; without rows nothing changes.
void CRouteTracker::MatchPosition(int32_t x, int32_t y, double courseDegrees, double speedMph, int& row) {
  const int count = RowCount();
  if (count == 0) return;
  row = std::clamp(row, 0, count - 1);
  previousPosition_ = position_;
  position_ = POINT{x, y};
  heading_ = courseDegrees * kRadiansPerDegree;
  speed_ = static_cast<float>(speedMph);
  stopped_ = speedMph < kStoppedMph ? 1 : 0;
  // Below 3 mph the position and course are stored, but nothing is voted on and the row, stages
  // and panel keep their last values. CheckOffRoute reads the same flag.
  if (stopped_) return;
  // Measured against the row as it was before the match, since Decide needs the distance to the
  // row it is judging.
  const POINT projected = ClampedProjection(Rows()[row]);
  lateralMiles_ = MilesBetween(position_, projected.x, projected.y);

  if (state_ == kSearching || state_ == kTracking) {
    const bool tracking = state_ == kTracking;
    const Decision decision = Decide(row);
    row = std::clamp(row + decision.rowStep, 0, count - 1);
    CastVote(decision, row, tracking);
    if (!tracking && events_.promptDue) state_ = kTracking;
    if (events_.leave) {
      // Remembers that the search had not yet succeeded, so that the off-route step returns to
      // searching and not to tracking.
      if (!tracking) restartRequest_ = 1;
      state_ = kOffRoute;
    }
  } else {
    // The off-route state lasts for one moving fix, and the state then returns to searching or
    // tracking. The votes are not cleared, so one more vote of the kind that raised leave sends it
    // off route again at once.
    LookForRouteRoad(row);
    if (restartRequest_) {
      restartRequest_ = 0;
      state_ = kSearching;
    } else {
      state_ = kTracking;
    }
  }
  previousRow_ = row;
  UpdateStages(row);
  UpdatePanelValues(row, speedMph);
}

// Off route: the one road under the position, by a radius adapted until one answers (the
// last answer when none does alone); the count of roads in `roads`.
int CRouteTracker::RoadsUnderPosition(RouteRecord* roads) const {
  // More than one road shrinks the radius and cuts the step to a fifth; none widens it, with a
  // step five times larger from the fifth empty try on. With nothing at 67 and two roads at 134,
  // it goes back to 67 with a step of 13, then tries 80. Two roads at the very first 67 bring the
  // radius to 0, which ends the loop with both returned.
  int32_t radius = kFirstRadius, step = kFirstRadius;
  int emptyTries = 0, found = 0;
  GeodexerCatFilter(reader_, kRoadFilter, "7");
  for (int query = 0; query < kMaxRoadQueries && radius > 0 && radius <= kLargestRadius; ++query) {
    int32_t overflow = 0;
    found = TgxBinFeatureNearest(reader_, position_.x, position_.y, radius, 0, -1, roads, kRoadsLookedAt, &overflow);
    if (found == 1) break;
    if (found > 1) {
      radius -= step;
      step = std::max(step / kStepGrowth, 1);
    } else {
      radius += step;
      if (++emptyTries >= kEmptyTriesBeforeGrowth) step *= kStepGrowth;
    }
  }
  // The array has room for eight records, so the count is held to that, and a negative result
  // becomes 0.
  return std::clamp(found, 0, kRoadsLookedAt);
}

// Whether a piece of the road is a row from kRowsBehind before to kRowsAhead after `row`,
// either way round.
bool CRouteTracker::RoadIsOnRoute(const RouteRecord& road, int row) const {
  // Reads the record as the four packed words the call expects, so the field order and sizes of
  // RouteRecord must match them.
  const auto* w = reinterpret_cast<const uint32_t*>(&road);
  BinPoint* points = nullptr;
  const int n = TgxBinFeaturePoints(reader_, w[0], w[1], w[2], w[3], &points);
  if (points == nullptr) return false;
  const RouteSegmentRow* rows = Rows();
  // The window reaches farther ahead than behind and is cut to the rows that exist.
  const int from = std::max(row - kRowsBehind, 0), to = std::min(row + kRowsAhead, RowCount() - 1);
  for (int k = 0; k + 1 < n; ++k)
    for (int j = from; j <= to; ++j) {
      const RouteSegmentRow& r = rows[j];
      const BinPoint &a = points[k], &b = points[k + 1];
      // Coordinates are compared exactly, which works only while the rows keep the road's own
      // points unrounded.
      const bool along = a.x == r.startX && a.y == r.startY && b.x == r.endX && b.y == r.endY;
      const bool against = a.x == r.endX && a.y == r.endY && b.x == r.startX && b.y == r.startY;
      if (along || against) return true;
    }
  return false;
}

void CRouteTracker::LookForRouteRoad(int row) {
  bool onRouteRoad = false;
  // Without a reader the vehicle counts as off the route's roads. With one, a single matching road
  // among those found is enough.
  if (reader_ != nullptr) {
    RouteRecord roads[kRoadsLookedAt];
    const int found = RoadsUnderPosition(roads);
    for (int i = 0; i < found && !onRouteRoad; ++i) onRouteRoad = RoadIsOnRoute(roads[i], row);
  }
  OffRouteBookkeeping(!onRouteRoad);
}

// Off the route's roads the vehicle is first approaching off route, and off route from the
// second tick in a row; on them, back on route from the second tick.
void CRouteTracker::OffRouteBookkeeping(bool offTheRoads) {
  // Replacing the events also drops leave and promptDue, so the next match is not sent off route
  // by an old flag. The zoom events are carried over.
  const TrackerEvents before = events_;
  events_ = TrackerEvents{};
  events_.zoomIn = before.zoomIn;
  events_.zoomOut = before.zoomOut;
  if (offTheRoads) {
    onCount_ = 0;
    if (++offCount_ > kRunawayCount) offCount_ = kOffOnFallback;
    events_.approachingOffRoute = 1;
    // An off-route event still standing is raised again, even if the count has only just
    // restarted.
    if (offCount_ >= 2 || before.offRoute) events_.offRoute = 1;
  } else {
    offCount_ = 0;
    if (++onCount_ > kRunawayCount) onCount_ = kOffOnFallback;
    if (onCount_ >= 2) events_.backOnRoute = 1;
  }
}

// Measured as the distance to go is: a position past the row's end lies in the next row, whose
// figure from its start would count the part of it already driven (the manoeuvre then lay
// farther away than the destination).
double CRouteTracker::ManeuverMiles(int row) const {
  const RouteSegmentRow* rows = Rows();
  const RouteSegmentRow& r = rows[row];
  // The manoeuvre lies beyond this row when the distance to it differs from the row's own length
  // and another row follows.
  const bool entryGoesOn = std::fabs(r.lengthMiles - r.toManeuverMiles) >= kSameRowMiles && row + 1 < RowCount();
  if (!entryGoesOn) return MilesBetween(ClampedProjection(r), r.endX, r.endY);
  const RouteSegmentRow& n = rows[row + 1];
  // The bracket is what the entry still has after the next row. With 0.1 miles left on a next row
  // of 0.3 and 0.5 to its manoeuvre, the result is 0.1 + 0.2 = 0.3.
  if (Side(r) > 0) return MilesBetween(position_, n.endX, n.endY) + (n.toManeuverMiles - n.lengthMiles);
  return MilesBetween(ClampedProjection(r), r.endX, r.endY) + n.toManeuverMiles;
}

// Works out the signed distance x to the manoeuvre, then raises each prompt stage and zoom event
// at most once per entry through its arm flag.
void CRouteTracker::UpdateStages(int row) {
  const RouteSegmentRow* rows = Rows();
  const RouteSegmentRow& r = rows[row];
  const bool last = row == RowCount() - 1;
  // Arms are set again only when the entry changes, so moving between rows of one entry repeats no
  // prompt.
  if (r.entryIndex != lastEntry_) {
    lastEntry_ = r.entryIndex;
    std::fill(std::begin(stageArms_), std::end(stageArms_), 1);
    std::fill(std::begin(zoomArms_), std::end(zoomArms_), 1);
  }
  // Past the row's end the distance to its end lies behind: it is taken off, not added.
  const double toEnd = MilesBetween(position_, r.endX, r.endY);
  const bool entryGoesOn = std::fabs(r.lengthMiles - r.toManeuverMiles) >= kSameRowMiles && !last;
  const double beyond = entryGoesOn ? rows[row + 1].toManeuverMiles : 0.0;
  // x turns negative once the manoeuvre is passed, which is why the tests below also ask for x >=
  // 0.
  const double x = Side(r) > 0 ? beyond - toEnd : beyond + toEnd;

  if (events_.promptDue) {
    const StageLimits& l = r.roadKind == kRoadHighway ? kHighwayStages : kStreetStages;
    // On a street this window runs from 0.231 to 0.33 miles. A vehicle that joins the entry nearer
    // than that gets no first warning and waits for the second.
    if (stageArms_[kArmFirst] && x >= kFirstWarningFrom * l.first && x < l.first) {
      stage_ = kStageFirstWarning;
      stageArms_[kArmFirst] = 0;
    } else if (stageArms_[kArmSecond] && x >= 0 && x < l.second) {
      stage_ = kStageSecondWarning;
      stageArms_[kArmSecond] = 0;
    } else if (stageArms_[kArmExit] && x >= 0 && x < l.exit && stage_ == kStageSpoken) {
      stage_ = kStageExit;
      stageArms_[kArmExit] = 0;
    }
  }
  // The last row zooms in at whatever distance, and it never zooms out again.
  if (zoomArms_[kArmZoomIn] && ((x >= 0 && x < kZoomInMiles) || last)) {
    events_.zoomIn = 1;
    zoomArms_[kArmZoomIn] = 0;
  } else if (zoomArms_[kArmZoomOut] && !events_.zoomIn && !last) {
    // How far the vehicle has come since the entry's manoeuvre behind it.
    const RouteSegmentRow& first = rows[std::max(row - r.rowInEntry, 0)];
    if (first.toManeuverMiles - x > kZoomOutMiles) {
      events_.zoomOut = 1;
      zoomArms_[kArmZoomOut] = 0;
    }
  }
}

// Judges the fix by its distance and heading error, each squared and divided by what is tolerable,
// apart from the votes. It relies on the position, heading and speed that MatchPosition stored, so
// that must run first for the same fix.
int CRouteTracker::CheckOffRoute(int& row, float hdop) {
  const int count = RowCount();
  if (stopped_ || count == 0) return 0;
  row = std::clamp(row, 0, count - 1);
  const RouteSegmentRow* rows = Rows();
  // An HDOP below 0.05 is treated as missing and replaced by 2. An HDOP of 1 gives a variance of
  // 36 * 36 + 2304 = 3600, so one unit of error is 60 map units and a single fix may lie 300 away,
  // about 45 m.
  const float e = (hdop < kHdopFloor ? kHdopMissing : hdop) * kUnitsPerHdop;
  float variance = e * e + kBaseVariance;

  float best = SquaredDistanceToSegment(position_, rows[row]);
  int nearest = row;
  if (row > 0) {
    const float before = SquaredDistanceToSegment(position_, rows[row - 1]);
    if (before < best) {
      best = before;
      nearest = row - 1;
    }
  }
  // Looks at up to 24 rows ahead but only one behind, as the vehicle is expected to move forward.
  // It stops at a row whose squared distance is over three times the best, which keeps it from
  // jumping to a later part of the route.
  for (int i = row + 1, looked = 1; i < count && looked < kNearestRowsLooked; ++i, ++looked) {
    const float d = SquaredDistanceToSegment(position_, rows[i]);
    if (d > best * kFartherFactor) break;
    if (d < best) {
      best = d;
      nearest = i;
    }
  }
  row = nearest;
  // On the first row the tolerated distance is five times larger and the heading is not tested,
  // which leaves room for joining the route.
  if (row == 0) variance *= kFirstRowWidening;

  const float p = best / variance;
  float h = 0;
  if (row > 0) {
    const float t = HeadingTolerance(speed_);
    // Wrapping gives the shorter way round, so 350 against 10 degrees counts as 20 degrees, not
    // 340.
    const float d = static_cast<float>(Wrap(rows[row].heading - heading_));
    h = d * d / (t * t);
  }
  // The current sample goes in before the sums are taken. Places not yet filled hold 0, so early
  // fixes can only lower a sum.
  ringP_[ringIndex_] = p;
  ringH_[ringIndex_] = h;
  ringIndex_ = (ringIndex_ + 1) % 4;
  const float sumP = ringP_[0] + ringP_[1] + ringP_[2] + ringP_[3];
  const float sumH = ringH_[0] + ringH_[1] + ringH_[2] + ringH_[3];
  if (p <= kSampleLimit && h <= kSampleLimit && sumP <= kRingLimit && sumH <= kRingLimit) return 0;
  // Makes the next moving fix look for the route's roads instead of voting.
  state_ = kOffRoute;
  return 1;
}

void CRouteTracker::RememberPosition(POINT position) {
  // The ranges overlap, so the copy runs from the back; the oldest position falls out and the
  // newest takes place 0, where the largest weight applies.
  std::copy_backward(history_, history_ + 4, history_ + 5);
  history_[0] = position;
  historyCount_ = std::min(historyCount_ + 1, 5);
}

// Divides by the weights in use, so fewer than five positions still average correctly: 100 now and
// 82 before give (100 + 65.6) / 1.8 = 92. With none remembered it returns the last raw position.
POINT CRouteTracker::SmoothedPosition() const {
  double x = 0, y = 0, weights = 0;
  for (int i = 0; i < historyCount_; ++i) {
    x += history_[i].x * kSmoothingWeights[i];
    y += history_[i].y * kSmoothingWeights[i];
    weights += kSmoothingWeights[i];
  }
  if (weights == 0) return position_;
  return POINT{static_cast<LONG>(std::lround(x / weights)), static_cast<LONG>(std::lround(y / weights))};
}

void CRouteTracker::UpdatePanelValues(int row, double speedMph) {
  const int count = RowCount();
  if (count == 0) return;
  row = std::clamp(row, 0, count - 1);
  const RouteSegmentRow* rows = Rows();
  const RouteSegmentRow& r = rows[row];
  const std::vector<CString>& names = set_->names;
  // A negative entry index is raised to 0 before the conversion, which would otherwise turn it
  // into a huge unsigned number.
  const size_t next = static_cast<size_t>(std::max(r.entryIndex + 1, 0));
  hasNextStreet_ = enabled_ && next < names.size() ? 1 : 0;
  nextStreet_ = hasNextStreet_ ? names[next] : CString();

  const int side = Side(r);
  const double toRowEnd = MilesBetween(position_, r.endX, r.endY);
  // Past the row's end the distance is taken to the end of the next row. Before the first row, the
  // way to its start and its full length are added.
  if (side > 0 && row + 1 < count) {
    const RouteSegmentRow& n = rows[row + 1];
    milesToDestination_ = MilesBetween(position_, n.endX, n.endY) + n.milesToGo;
  } else if (side < 0 && row == 0) {
    milesToDestination_ = MilesBetween(position_, r.startX, r.startY) + r.lengthMiles + r.milesToGo;
  } else {
    milesToDestination_ = toRowEnd + r.milesToGo;
  }
  // Near standstill the row's own speed replaces the measured one, which would make the time grow
  // without bound.
  const double mph = speedMph < kStoppedMph ? r.speedMph : speedMph;
  // secondsToGo covers the route after this row, so only the rest of the row is timed here: 0.5
  // miles at 30 mph adds 60 seconds. A speed of 0 adds nothing.
  secondsToDestination_ = r.secondsToGo + (mph > 0 ? static_cast<int>(toRowEnd * 3600.0 / mph) : 0);
  milesToManeuver_ = ManeuverMiles(row);
  turn_ = r.turn;
}
