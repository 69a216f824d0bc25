// The state of one route search: labels of link ends, their predecessor
// entries, the two sides with their open lists and label tables.
#pragma once

#include <cstdint>
#include <vector>

#include "condition_list.h"
#include "expand_node.h"
#include "route_context.h"
#include "search_memory.h"

namespace pathwerk {

struct Label;

// How a label was reached: from its parent over one link (or as a seed).
struct PredecessorEntry {
  Label* parent;  // null at an endpoint seed
  int32_t linkCost;
  int32_t secondCost;
  int32_t length;
  uint32_t packed;
};

// Bits of PredecessorEntry::packed.
inline constexpr uint32_t kPredPointMask = 0x3fff;  // departure position; seeds: index in their array
inline constexpr uint32_t kPredFurther = 1u << 14;
inline constexpr int kPredLevelShift = 15;
inline constexpr int kPredSearchLevelShift = 19;
inline constexpr int kPredTimeShift = 23;
// The time flags of an entry (the link's bits 10-13 moved up to 23-26).
inline constexpr uint32_t kPredTimed = 1u << 23;   // the link's attributes depend on the time
inline constexpr uint32_t kPredTimed2 = 1u << 24;  // ... and carry the second time flag
inline constexpr uint32_t kPredTimedB = 1u << 25;
inline constexpr uint32_t kPredTimedB2 = 1u << 26;  // set on every seed in time mode

// The node a label stands for: a link named by the point at which it
// arrives in the travel direction (the first fields of a Successor).
struct NodeIdentity {
  RecordRef ref;
  uint32_t linkWord;  // bits 0-13 feature, 14-26 arrival position, 27 along, 28-30 link level, 31 seed
  uint32_t flagWord;  // bit 0: exempt from the level and cost filter
  uint32_t connectivityOffset;
  BinPoint point;
  uint32_t connectivityNode;  // like connectivityOffset, no part of the identity
  ConditionEntry* conditions;
  // Like connectivityNode; it goes with the way in of pred[0] (see labelLink).
  uint32_t connectivityDeparture;
  uint32_t preparedHint;  // as Successor's, going with pred[0] too
};

inline constexpr uint32_t kLinkIdentityMask = 0x0fffffff;  // feature, position and direction
inline constexpr uint32_t kLinkSeed = 1u << 31;
inline constexpr uint32_t kFlagExempt = 1u << 0;

inline constexpr uint32_t kLabelled = 1u << 0;
inline constexpr uint32_t kOpen = 1u << 1;
inline constexpr uint32_t kClosed = 1u << 2;
inline constexpr uint32_t kMet = 1u << 3;

inline constexpr int32_t kPredecessorSlots = 3;

struct Label {
  NodeIdentity id;
  int32_t key = 0;       // cost plus weighted estimate: the open-list order
  int32_t estimate = 0;  // remaining cost to the other side's endpoint area
  int32_t cost = 0;
  int32_t secondSum = 0;
  // Beside the key, so that the open list's test of its top for a live
  // entry reads one place of the label.
  uint32_t state = 0;
  uint32_t sequence = 0;  // creation order: the last tie-break of the open list
  PredecessorEntry* pred[kPredecessorSlots] = {};
  Label* forward = nullptr;

  int32_t linkLevel() const { return static_cast<int32_t>((id.linkWord >> kLinkLevelShift) & 7); }
  uint32_t feature() const { return id.linkWord & kLinkFeatureMask; }
  uint32_t position() const { return (id.linkWord >> kLinkPositionShift) & kLinkPositionMask; }
  bool along() const { return (id.linkWord & kLinkAlong) != 0; }
  bool seed() const { return (id.linkWord & kLinkSeed) != 0; }
};

// Labels of one side by node identity: open addressing with linear probing.
// Each slot keeps the identity's hash beside the label, so a probe touches a
// label only when the hashes agree (a look-up is otherwise one miss in the
// slot array instead of one per label of a chain). Labels are never removed;
// a node has at most one label, so a look-up's answer does not depend on the
// table's layout, and growing leaves the open-list order untouched.
class LabelTable {
 public:
  // false when the heap refuses the slots.
  bool reset();
  Label* find(const NodeIdentity& id) const;
  // Starts loading the slots where look-ups of the n identities begin, so
  // that the look-ups of a node's successors wait for memory together, not
  // in turn.
  void prefetch(const NodeIdentity* ids, int32_t n) const;
  // false when the table is full and cannot grow.
  bool insert(Label* label);
  size_t bytes() const { return slots_.size() * sizeof(Slot); }

 private:
  struct Slot {
    uint32_t hash;
    Label* label;  // null: empty
  };
  size_t indexOf(uint32_t hash) const;
  bool grow();
  std::vector<Slot> slots_;
  int shift_ = 0;  // 32 - log2(slot count)
  size_t count_ = 0;
};

// The open list of a side: a binary heap in the order of labelBefore.
// Lowering a label's key pushes a new entry and leaves the old one behind;
// an entry whose label is no longer open at the entry's key is dropped when
// it reaches the top. Keys only fall, so a label has at most one live entry
// and labels leave in exactly the order of an ordered tree of the live ones.
class OpenList {
 public:
  void reset() { heap_.clear(); }
  // false when the heap cannot grow.
  bool push(Label* label);
  // The least open label, or null.
  Label* least();
  // Removes the least open label and returns it, or null.
  Label* popLeast();

 private:
  struct Entry {
    int32_t key;
    Label* label;
  };
  // The heap's order (the entry that leaves later is the lesser): a function
  // object, so that the heap operations inline it.
  struct After {
    bool operator()(const Entry& a, const Entry& b) const;
  };
  void dropStale();
  std::vector<Entry> heap_;
};

// Remaining-cost estimates of one side by point. Every link arriving at a
// node is labelled with the node's estimate, mostly at different times, and
// each estimate costs a great-circle distance. A slot keeps the last point
// hashed to it; the slots are made only once the side has computed enough
// estimates to pay for them.
class EstimateCache {
 public:
  // The estimate kept for point, or -1.
  int32_t find(const BinPoint& point) const {
    if (slots_.empty()) return -1;
    const Slot& slot = slots_[indexOf(point)];
    return slot.point.x == point.x && slot.point.y == point.y ? slot.estimate : -1;
  }
  // Keeps a computed estimate (at least 0).
  void put(const BinPoint& point, int32_t estimate);

 private:
  struct Slot {
    BinPoint point;
    int32_t estimate;  // -1: empty
  };
  size_t indexOf(const BinPoint& point) const;
  std::vector<Slot> slots_;
  int32_t computed_ = 0;
};

inline constexpr int32_t kLevelRows = 16;

struct SearchSide {
  OpenList open;
  LabelTable table;
  EstimateCache estimates;  // what RemainingCostEstimate gives for this side
  BinPoint centre{};        // endpoint area
  int32_t radius = 0;
  int32_t level = 1;
  int32_t junctions[kLevelRows] = {};
  int32_t settled = 0;
  bool timeBlocked = false;
};

struct SearchState {
  RouteContext* ctx = nullptr;
  SearchMemoryPtr memory;
  SearchSide side[2];
  bool timeMode = false;
  int32_t weight = 0;
  int32_t minCost = 0;
  int32_t overflowBound = 0;
  int32_t best = 0;
  Label* meeting[2] = {};
  int32_t meetings = 0;
  int32_t settledAfterMeeting = 0;
  int32_t meetingLimit = 10;
  int32_t settledLimit = 500;
  uint32_t sequence = 0;
  int32_t catchUp = -1;  // the side being let catch up on settled nodes
  // Time mode: meetings whose halves could not be joined, the one raise of
  // the meeting and settled limits, and the side of the best meeting whose
  // chain the predecessor-chain search chose (-1: both follow slot 0).
  int32_t failedJunctions = 0;
  bool limitsRaised = false;
  int32_t meetingFallbackSide = -1;
  // A direct route on one feature: the indices of its origin and target.
  bool direct = false;
  int32_t directOrigin = -1;
  int32_t directTarget = -1;
};

// Open-list order: key, then the node identity, then creation order (never
// the address, so that a query settles its labels in the same order every
// time).
bool labelBefore(int32_t keyA, const Label& a, int32_t keyB, const Label& b);
// Whether two identities name the same node.
bool sameNode(const NodeIdentity& a, const NodeIdentity& b);
// The estimate of the remaining cost from point on side to the other
// side's endpoint area (0 inside it), or -15.
int32_t RemainingCostEstimate(const SearchState& s, int32_t side, const BinPoint& point);
// RemainingCostEstimate through the side's cache of estimates.
int32_t CachedCostEstimate(SearchState& s, int32_t side, const BinPoint& point);
// Labels or relabels the node on side: 0, or a negative code.
int32_t LabelNode(SearchState& s, int32_t side, Label* parent, const NodeIdentity& id, const Successor& link,
                  int32_t searchLevel, int32_t linkCost, int32_t secondCost);
// *key = cost + weight x estimate / 100 with the overflow rules; false on overflow.
bool labelKey(const SearchState& s, int32_t cost, int32_t estimate, int32_t* key);

}  // namespace pathwerk
