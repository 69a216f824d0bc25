// The program's half of every route search: the two callbacks that the reader runs for the
// route engine (road classes priced and closed, restrictions listed per direction), the
// routines they use, and the cost models and cost figures installed with them. The callbacks
// take the address of a RouteRequest as their context word and use no heap.
#pragma once

#include <cstdint>

#include <geodex.h>
#include <pathwerk.h>
#include <rulomat.h>

#include "navigation/route_request.h"

constexpr int kCostModelEntries = 16;
constexpr int kRestrictionListCapacity = 80;
// Restrictions handed to the rule library in one call: it decides no more than this.
constexpr int kRestrictionsPerEvaluation = RUL_MAX_SLOTS;
constexpr int32_t kCouplingBufferBytes = 25600;

// Time costs per map unit (a cost of 1 mph or 1 km/h divided by the speed).
constexpr double kCostPerMph = 85332.3475665;
constexpr double kCostPerKmh = 137329.101562;
constexpr int32_t kCostAtOneMph = 85332;
constexpr int32_t kCostAtOneKmh = 137329;
constexpr int32_t kCostFigureMode2 = 2438;      // 35 mph
constexpr int32_t kCostFigureMode3And4 = 1551;  // 55 mph
constexpr int32_t kCostFigureMode5 = 898;       // 95 mph
constexpr int32_t kCostFigureOther = 1138;      // 75 mph
constexpr int32_t kCostFigureDefault = 42666;   // 2 mph, under the default configuration

// The turn cost models by request: mirrored-cost flag clear, flag set, and mode 2.
extern const CostModel kCostModelLeftTurnsDearer;
extern const CostModel kCostModelRightTurnsDearer;
extern const CostModel kCostModelFree;

// The cost model to install for the request.
const CostModel& CostModelFor(const RouteRequest& request);
// The cost figure to pass to PathwerkAttrInterp with the request.
int32_t CostFigureFor(const RouteRequest& request);

// What the engine may hand the restriction callback with a stretch (it hands none today).
struct LinkTiming {
  int32_t secondsAhead;   // added when the request's direction-sense byte is 1
  int32_t secondsBehind;  // subtracted otherwise
  int32_t extra;          // the moment's span, when flags bit 2 is set
  int32_t timeOffset;     // minutes
  uint32_t flags;         // bit 0 / bit 1 timing present, bit 2 extra valid, bit 3 record valid
};

// Feature callback (GeodexFeatAttrFn): fills the FeatureTravelInfo `out` from the road's class
// attribute; a direction that gets no accepted class attribute stays closed (level -1).
void InterpretFeatureAttrs(const AttributeList* in, uintptr_t unused, void* out, uintptr_t request);
// Restriction callback (GeodexSegAttrFn): fills the SegmentRestrictions `out` with the
// restrictions that apply to the request's vehicle in each wanted direction. `timing` is a
// LinkTiming address or 0.
void InterpretRestrictionAttrs(const AttributeList* in, uintptr_t timing, void* out, uintptr_t request);

// Writes kind, level, cost and speed cost of the wanted halves from the first class
// attributes of the list that settle them.
void SetFeatureSpeedCosts(const RulAttr* list, int32_t count, int32_t config, int32_t mode, int32_t extraMode,
                          bool noCost, bool wantAgainst, bool wantAlong, FeatureTravelInfo* info);

// Appends the list's restrictions to the chosen direction lists (at most 80 each), with
// entry flags bit 0 and bit 1 as given.
void RecordRestrictions(const RulAttr* list, int32_t count, int32_t config, int32_t mode, bool fillAgainst,
                        bool fillAlong, bool bit0, bool bit1, SegmentRestrictions* out);
// The same, passing over restrictions that mark a block or a gate.
void RecordRestrictionsNoBlocks(const RulAttr* list, int32_t count, int32_t config, int32_t mode, bool fillAgainst,
                                bool fillAlong, bool bit0, bool bit1, SegmentRestrictions* out);

// Fills `out` (room for 80) with the restrictions that apply in `result` of an evaluation of
// `handed` (80 entries of room), empty entries for those that do not; `met` / `applied` say whether a time rule was
// met / met by an applying restriction. Returns the number of evaluated restrictions.
int32_t CollectApplicableAttrs(RulAttr* out, bool* met, bool* applied, const RulResult* result, const RulAttr* handed);

// `source` moved on by `seconds`, with one carry through minutes, hours and days; the
// daylight flag is -1 (unknown).
void AddSecondsToTime(const DepartureTime& source, int32_t seconds, RulBrokenTime* out);
