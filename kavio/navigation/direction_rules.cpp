// The rules the directions builder judges entries by: names, turns by angle and by fork
// side, road-kind transitions and roundabout exits.
#include <algorithm>
#include <cmath>
#include <string>

#include "frame/geo_constants.h"
#include "frame/utility.h"
#include "navigation/directions_builder.h"

namespace {

constexpr double kPi = 3.14159265359;
// The turn limits are in radians: about 10, 50 and 165 degrees.
constexpr double kStraight = 0.175;
constexpr double kSlight = 0.873;
constexpr double kUTurn = 2.88;
// Roads less than about 3 degrees apart do not decide a side of a fork.
constexpr double kForkMinimum = 0.05;
constexpr double kQuarterTurn = 1.570796326795;
// The largest count that is still announced: 9 gives "9th", 10 leaves the name as it is.
constexpr int kTooManyExits = 9;
// Joins a roundabout exit's ordinal to the name of the street it leads onto.
constexpr const char16_t* kExitAt = u" EXIT at ";

// An empty name gives one empty part, so the result has at least one element and callers may use
// front().
std::vector<CString> SplitParts(const CString& name) {
  std::vector<CString> parts;
  int start = 0;
  for (int cut = name.Find(u'\\'); cut >= 0; cut = name.Find(u'\\', start)) {
    parts.push_back(name.Mid(start, cut - start));
    start = cut + 1;
  }
  parts.push_back(name.Mid(start));
  return parts;
}

// One correction is enough for the difference of two headings taken from the same full turn.
double Wrapped(double d) {
  if (d < -kPi) d += kTwoPi;
  if (d > kPi) d -= kTwoPi;
  return d;
}

// The index of the first part holding `marker` directly followed by '-', ' ', '_' or a digit.
int FindRoutePart(const std::vector<CString>& parts, const char16_t* marker, int markerLength) {
  for (size_t i = 0; i < parts.size(); ++i) {
    for (int at = parts[i].Find(marker); at >= 0; at = parts[i].Find(marker, at + 1)) {
      const int after = at + markerLength;
      // A marker that ends the part has no character after it, and no later match can exist
      // either.
      if (after >= parts[i].GetLength()) break;
      const char16_t c = parts[i][after];
      if (c == u'-' || c == u' ' || c == u'_' || (c >= u'0' && c <= u'9')) return static_cast<int>(i);
    }
  }
  return -1;
}

// The groups 0 to 2 index the table in Transition; 3 stands for kinds that have no place there.
int RoadGroup(int kind) {
  if (kind == kRoadHighway) return 0;
  if (kind == kRoadLink) return 1;
  if (kind == kRoadRamp || kind == kRoadOrdinary || kind == kRoadRoundabout) return 2;
  return 3;
}

// The engine marks link ends that cannot be taken: restricted or barred, or closed.
bool Usable(const LinkConnection& c) { return c.verdict != 1 && c.verdict != 2 && c.level >= 0; }

bool SamePoint(const BinPoint& p, int32_t x, int32_t y) { return p.x == x && p.y == y; }

}  // namespace

// Equal first parts are enough, compared with case. Otherwise two parts must agree in any
// position, ignoring case: "I-95\US-1" matches "US-1\I-95", while a single shared part that does
// not lead both names is not enough. Two empty names match.
BOOL CDirectionsBuilder::NamesMatch(const CString& a, const CString& b) {
  const std::vector<CString> partsA = SplitParts(a);
  const std::vector<CString> partsB = SplitParts(b);
  if (partsA.front() == partsB.front()) return TRUE;
  int shared = 0;
  for (const CString& part : partsA)
    if (std::any_of(partsB.begin(), partsB.end(), [&](const CString& other) { return part.CompareNoCase(other) == 0; }))
      ++shared;
  return shared > 1;
}

// Moves the interstate part to the front and the US route behind it, keeping the order of the
// rest: "Main St\US-1\I-95" becomes "I-95\US-1\Main St". A name that already begins with either
// kind stays untouched and gives 0.
int CDirectionsBuilder::OrderHighwayName(CString& name) {
  const std::vector<CString> parts = SplitParts(name);
  const int interstate = FindRoutePart(parts, u"I", 1);
  const int usRoute = FindRoutePart(parts, u"US", 2);
  if (interstate == 0 || usRoute == 0 || (interstate < 0 && usRoute < 0)) return 0;
  std::vector<CString> ordered;
  if (interstate >= 0) ordered.push_back(parts[interstate]);
  // One part can hold both markers; it must not be listed twice.
  if (usRoute >= 0 && usRoute != interstate) ordered.push_back(parts[usRoute]);
  for (int i = 0; i < static_cast<int>(parts.size()); ++i)
    if (i != interstate && i != usRoute) ordered.push_back(parts[i]);
  CString joined = ordered.front();
  for (size_t i = 1; i < ordered.size(); ++i) joined += CString(u"\\") + ordered[i];
  name = joined;
  return 1;
}

int CDirectionsBuilder::ClassifyTurn(double h1, double h2) {
  // Without wrapping, a small turn across north would look like a U-turn: from 0.1 to 6.2 the raw
  // difference is 6.1, wrapped about -0.18, a slight left.
  const double d = Wrapped(h2 - h1);
  if (d > -kStraight && d < kStraight) return kTurnStraight;
  if (d < 0) {
    if (d > -kSlight) return kTurnSlightLeft;
    if (d > -kUTurn) return kTurnLeft;
    return kTurnUTurnLeft;
  }
  if (d < kSlight) return kTurnSlightRight;
  if (d < kUTurn) return kTurnRight;
  return kTurnUTurnRight;
}

int CDirectionsBuilder::Transition(int kind, int nextKind) {
  static constexpr int kTable[3][3] = {{101, 102, 103}, {104, 106, 105}, {109, 108, 107}};
  const int from = RoadGroup(kind);
  const int to = RoadGroup(nextKind);
  // The rows are the kind being left, the columns the kind entered, each in the order highway,
  // link, street. LeavesHighway and the merging passes compare these codes, so they must change
  // together.
  return from > 2 || to > 2 ? 110 : kTable[from][to];
}

// Finds the record's piece that is exactly row l, then compares the route's next heading with the
// other roads connected there. The first road that lies clearly to one side decides; if none does,
// currentTurn is returned. The record index must come from the row before FillRows replaces it
// with the entry index.
int CDirectionsBuilder::ForkSide(int recordIndex, const RouteSegmentRow& l, const RouteSegmentRow& next,
                                 int currentTurn) {
  if (recordIndex < 0 || recordIndex >= recordCount_) return currentTurn;
  for (const RouteRecord& segment : SegmentsOf(records_[recordIndex])) {
    const std::vector<BinPoint> own = PointsOf(segment);
    if (own.size() != 2 || !SamePoint(own[0], l.startX, l.startY) || !SamePoint(own[1], l.endX, l.endY)) continue;
    const Connections found = ConnectionsAt(segment, 1);
    for (int c = 0; c < found.count; ++c) {
      if (!Usable(found.items[c])) continue;
      const std::vector<BinPoint> points = PointsOf(found.items[c].link);
      if (points.empty()) continue;
      bool isOwnRoad = false;
      // The connections can include the piece just driven, seen backwards, and the route's own
      // continuation. Neither is an alternative to it.
      for (size_t k = 0; k + 1 < points.size() && !isOwnRoad; ++k) {
        const bool backwards = SamePoint(points[k], l.endX, l.endY) && SamePoint(points[k + 1], l.startX, l.startY);
        const bool ahead =
            SamePoint(points[k], next.startX, next.startY) && SamePoint(points[k + 1], next.endX, next.endY);
        isOwnRoad = backwards || ahead;
      }
      if (isOwnRoad) continue;
      const double other = HeadingBetweenPoints(points[0].x, points[0].y, points[1].x, points[1].y, TRUE);
      // Negative means that the route runs left of the other road: heading 0.1 against 0.4 gives
      // -0.3, keep left. Roads a quarter turn or more away are no fork and are passed over.
      const double d = Wrapped(next.heading - other);
      if (d > -kForkMinimum && d < kForkMinimum) continue;
      if (d > -kQuarterTurn && d < 0) return kTurnKeepLeft;
      if (d > 0 && d < kQuarterTurn) return kTurnKeepRight;
    }
    break;
  }
  return currentTurn;
}

int CDirectionsBuilder::CountRoundaboutExits(const RouteRecord& record) {
  int exits = 0;
  for (const RouteRecord& segment : SegmentsOf(record)) {
    // The names are gathered anew for each piece, so a street that leaves at two different points
    // of the circle still counts twice.
    std::vector<CString> exitNames;
    const Connections found = ConnectionsAt(segment, 1);
    for (int c = 0; c < found.count; ++c) {
      NameAttribute road;
      if (!Usable(found.items[c]) || !ReadNameAttribute(found.items[c].link, road)) continue;
      const bool leaves =
          road.value[0] != u'8' && !(road.value.GetLength() > 1 && road.value[1] == u'W') && !road.text.IsEmpty();
      if (!leaves) continue;
      // An exit counts only if it also connects back to a roundabout road; the break keeps it from
      // counting once per such road.
      const Connections back = ConnectionsAt(found.items[c].link, 0);
      for (int b = 0; b < back.count; ++b) {
        NameAttribute from;
        if (ReadNameAttribute(back.items[b].link, from) && from.value[0] == u'8') {
          ++exits;
          exitNames.push_back(road.text.Left(250));
          break;
        }
      }
    }
    // Two ends of one named road at one point are a road passing by, not exits.
    for (size_t a = 0; a < exitNames.size(); ++a)
      for (size_t b = a + 1; b < exitNames.size(); ++b)
        if (exitNames[a] == exitNames[b]) exits -= 2;
  }
  return exits;
}

// Undoes the prefix set by NameRoundaboutExits: "2nd EXIT at Main St" gives "Main St". Names
// without it come back whole.
CString StreetOfEntryName(const CString& name) {
  const int at = name.Find(kExitAt);
  return at < 0 ? name : name.Mid(at + static_cast<int>(std::char_traits<char16_t>::length(kExitAt)));
}

// Adds up the exits over consecutive roundabout entries and puts the ordinal before the name of
// the first road after them. It reads records_ by entry index, so it must run before the first
// Compact, while both still agree.
void CDirectionsBuilder::NameRoundaboutExits() {
  int exits = 0;
  bool inRoundabout = false;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].rowCount == 0) continue;
    if (entries_[i].roadKind == kRoadRoundabout) {
      exits += CountRoundaboutExits(records_[i]);
      inRoundabout = true;
      continue;
    }
    if (!inRoundabout) continue;
    inRoundabout = false;
    if (exits > 0 && exits <= kTooManyExits) {
      static const char16_t* const kOrdinals[] = {u"", u"1st", u"2nd", u"3rd"};
      CString prefix;
      if (exits <= 3)
        prefix = kOrdinals[exits];
      else
        prefix.Format(u"%dth", exits);
      names_[i] = prefix + kExitAt + names_[i];
    }
    exits = 0;
  }
}
