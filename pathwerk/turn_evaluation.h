// Link ends at a node and the turn from the current link onto each of them:
// headings, turn sectors, the roads through the node, manoeuvre items and
// verdicts.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "condition_list.h"
#include "held_record_guard.h"
#include "node_table.h"

namespace pathwerk {

inline constexpr int32_t kMaxNodePoints = 32;
inline constexpr int32_t kMaxLinkEnds = 32;
inline constexpr BinAngle kHalfTurn = FC_HALF_TURN;
inline constexpr BinAngle kFullTurn = FC_FULL_TURN;

// Verdicts of a candidate.
enum Verdict : uint8_t {
  kContinues = 0,   // continues the incoming road
  kRestricted = 1,  // the candidate's direction carries restrictions
  kBarred = 2,      // a U-turn, a forbidden sector, a manoeuvre ban or the side test
  kBackAlong = 3,   // goes back along the incoming road
  kTurnsOff = 4,    // leaves the incoming road
  kExcluded = 5,    // the incoming link, or excluded by the query (MarkTurns)
};

// Per-direction index: 0 travel along the point order, 1 against it.
inline constexpr int kAlong = 0;
inline constexpr int kAgainst = 1;

// One link end at a node: a feature leaving the node in step direction.
struct TurnCandidate {
  RecordRef ref{};
  uint16_t feature = 0;
  uint16_t position = 0;  // the node's feature position
  uint32_t pointIndex = 0;
  int32_t step = 0;  // +1 leaves along the point order, -1 against it
  uint32_t dirWord[2] = {};
  int32_t costA[2] = {};
  int32_t costB[2] = {};
  BinAngle heading = 0;         // leaving the node
  BinAngle featureHeading = 0;  // in the feature's point order
  BinAngle turn = 0;
  BinAngle secondHeading = 0;  // signed heading difference to its road partner
  int32_t sector = 0;
  int32_t group = 0;
  uint8_t verdict = kContinues;
  bool restrictedStretch = false;          // the first stretch from the node carries items
  std::vector<RestrictionEntry> items[2];  // the stretch's items by direction of travel
  uint32_t flags = 0;                      // bit 1 handed out
  bool continuesManeuver = false;

  // Travel direction of the candidate in the expansion: along the point order?
  bool travelsAlong(bool forward) const { return forward ? step > 0 : step < 0; }
  int32_t level(bool forward) const { return directionLevel(dirWord[travelsAlong(forward) ? kAlong : kAgainst]); }
  int32_t kind(bool forward) const { return directionKind(dirWord[travelsAlong(forward) ? kAlong : kAgainst]); }
  bool restricted(bool forward) const {
    return (dirWord[travelsAlong(forward) ? kAlong : kAgainst] & kDirRestricted) != 0;
  }
  int32_t directionIndex() const { return step > 0 ? 0 : 1; }
  // Items of the candidate's travel; the incoming link travels the other way
  // through its end (forward it arrives at the node, backward it leaves it).
  const std::vector<RestrictionEntry>& travelItems(bool forward, bool isIncoming) const {
    return items[travelsAlong(forward) != isIncoming ? kAlong : kAgainst];
  }
};

// Counters of link ends by kind at a node.
struct DirectionCounters {
  uint32_t byKind[3] = {};
};

// What turn evaluation is asked: the node, the incoming link and the switches.
struct TurnQuery {
  bool forward = true;    // the search side grows along the travel direction
  bool strict = false;    // keep only candidates that continue the road
  int32_t level = 0;      // search level
  int32_t incoming = -1;  // index of the incoming link's end among the candidates
  const ConditionEntry* pathConditions = nullptr;
  bool exempt = false;  // the incoming link is exempt from the side test
  bool multiWay = false;
  // The candidates' groups and second headings are set already: PairRoads
  // ran on these candidates in this direction.
  bool paired = false;
};

// Counts a feature end at a node into the counters by its two-way code
// (which parts of the feature leave the node, which directions are open):
// 1, or -128 for an end with neither part or a code out of range.
int32_t countLinkEnd(const TurnCandidate& c, bool hasAgainstPart, bool hasAlongPart, DirectionCounters* counters);

// The link ends at the node (point of table, a linked table of ref), in
// every record that shares it and in connectors: 1 or a negative code. The
// finer records are asked at every key level below the table's, whatever the
// search level, and visited where they hold a road of the search level.
// heldRef, when given, holds ref already: the node's own record is read
// through it and let go of before any other record is visited.
int32_t GatherCoincident(RouteContext* ctx, const RecordRef& ref, const NodeTableView& table, uint32_t point,
                         int32_t level, std::vector<TurnCandidate>* out, DirectionCounters* counters,
                         std::optional<HeldRecordGuard>* heldRef = nullptr);

// Heading of the stretch from `from` to `to`, east-west distances shrunk by
// the cosine of the latitude (2^28 = 1.0).
BinAngle stretchHeading(const BinPoint& from, const BinPoint& to, int32_t cosine);
// Turn angle normalised into [-2^27, 2^27) and its cost-model sector.
BinAngle normaliseAngle(int64_t angle);
// The heading of a link end leaving the node in step, in its feature's
// point order.
inline BinAngle featureHeadingOf(BinAngle heading, int32_t step) {
  return step > 0 ? heading : normaliseAngle(static_cast<int64_t>(heading) + kHalfTurn);
}
inline int32_t turnSector(BinAngle turn) {
  return static_cast<int32_t>((static_cast<uint32_t>(turn) + (1u << 23)) >> 24) & 15;
}

// Pairs every candidate with the candidate of the other direction that
// continues it best and merges the two into one road: sets each candidate's
// group and second heading. The roads depend only on the candidates, the
// direction of search and the pairing penalties, not on the incoming link.
void PairRoads(RouteContext* ctx, std::vector<TurnCandidate>& cs, bool forward);

// Sets every candidate's turn, sector and verdict and drops those the query
// excludes: the number of candidates with verdict 0, or a negative code.
int32_t EvaluateTurns(RouteContext* ctx, std::vector<TurnCandidate>* candidates, const TurnQuery& query,
                      const DirectionCounters& counters);
// As EvaluateTurns, but leaves every candidate in its place: the incoming
// link and those the query excludes get verdict kExcluded. An expansion
// walks the list once anyway, and moving the kept candidates down would
// move their item lists.
int32_t MarkTurns(RouteContext* ctx, std::vector<TurnCandidate>* candidates, const TurnQuery& query,
                  const DirectionCounters& counters);

// Manoeuvre items of the incoming stretch, and the test of a candidate's.
struct IncomingManeuvers {
  std::vector<std::pair<uint32_t, uint32_t>> pairs;  // {identifier, flag}
  std::vector<uint32_t> identifiers;
  int32_t kindOnePairs = 0;
  bool timeFlag = true;
};
int32_t ManeuverItemsIn(const std::vector<RestrictionEntry>& items, bool forward, bool timeMode,
                        const ConditionEntry* path, IncomingManeuvers* out);
// The verdict the items give the candidate (0, 2 or 4), or -31.
int32_t ManeuverItemsTest(const std::vector<RestrictionEntry>& items, bool forward, bool timeMode,
                          const IncomingManeuvers& incoming, uint8_t mode, bool* continues);

}  // namespace pathwerk
