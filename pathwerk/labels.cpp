// Labels of a search: their table, their open-list order and their update.
#include <algorithm>
#include <new>

#include "internal_error.h"
#include "search_state.h"

namespace pathwerk {

namespace {

// A short route labels a few hundred nodes: the tables start small and grow
// with the search rather than being cleared at full size on every find.
constexpr int kInitialSlotBits = 8;
// Probe runs stay short while at most half the slots are taken.
constexpr size_t kMaxLoadDivisor = 2;
// Fibonacci hashing spreads the identity hash (record key in its low bits)
// over the slot index, which is taken from the top bits of the product.
constexpr uint32_t kHashSpread = 0x9e3779b1u;
constexpr int32_t kOverflowDistance = 22605091;
// Estimates a side computes before it keeps them: a short search never
// pays for the cache's slots.
constexpr int32_t kEstimatesBeforeCache = 2048;
constexpr int kEstimateSlotBits = 14;
constexpr uint32_t kPointSpreadY = 0x85ebca6bu;

uint32_t identityHash(const NodeIdentity& id) {
  const uint32_t point = (id.linkWord >> kLinkPositionShift) & kLinkPositionMask;
  const uint32_t sourcePart = (static_cast<uint32_t>(id.ref.part) * 4 + id.ref.source) * 4;
  return id.ref.key + (((id.linkWord + sourcePart) * 4 + point) << 18);
}

int32_t compareUnsigned(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The label cost a predecessor entry gives, with its parent's cost of now.
int64_t wayCost(const PredecessorEntry& p) { return (p.parent ? int64_t{p.parent->cost} : 0) + p.linkCost; }

}  // namespace

bool LabelTable::reset() {
  count_ = 0;
  shift_ = 32 - kInitialSlotBits;
  try {
    slots_.assign(size_t{1} << kInitialSlotBits, Slot{0, nullptr});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

size_t LabelTable::indexOf(uint32_t hash) const { return (hash * kHashSpread) >> shift_; }

bool sameNode(const NodeIdentity& a, const NodeIdentity& b) {
  return a.ref.key == b.ref.key && a.ref.source == b.ref.source && a.ref.part == b.ref.part &&
         ((a.linkWord ^ b.linkWord) & kLinkIdentityMask) == 0 && conditionListsEqual(a.conditions, b.conditions);
}

Label* LabelTable::find(const NodeIdentity& id) const {
  const uint32_t hash = identityHash(id);
  const size_t mask = slots_.size() - 1;
  for (size_t i = indexOf(hash);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (!slot.label) return nullptr;
    if (slot.hash == hash && sameNode(slot.label->id, id)) return slot.label;
  }
}

void LabelTable::prefetch(const NodeIdentity* ids, int32_t n) const {
  for (int32_t i = 0; i < n; ++i) __builtin_prefetch(&slots_[indexOf(identityHash(ids[i]))]);
}

bool LabelTable::insert(Label* label) {
  // Without room for a larger table the runs just grow longer, as long as a
  // slot stays empty to end them.
  if ((count_ + 1) * kMaxLoadDivisor > slots_.size() && !grow() && count_ + 2 > slots_.size()) return false;
  const uint32_t hash = identityHash(label->id);
  const size_t mask = slots_.size() - 1;
  size_t i = indexOf(hash);
  while (slots_[i].label) i = (i + 1) & mask;
  slots_[i] = Slot{hash, label};
  ++count_;
  return true;
}

bool LabelTable::grow() {
  if (shift_ <= 1) return false;
  std::vector<Slot> old;
  try {
    old.assign(slots_.size() * 2, Slot{0, nullptr});
  } catch (const std::bad_alloc&) {
    return false;
  }
  old.swap(slots_);
  --shift_;
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (!slot.label) continue;
    size_t i = indexOf(slot.hash);
    while (slots_[i].label) i = (i + 1) & mask;
    slots_[i] = slot;
  }
  return true;
}

bool labelBefore(int32_t keyA, const Label& a, int32_t keyB, const Label& b) {
  if (keyA != keyB) return keyA < keyB;
  int32_t c = compareUnsigned(a.id.ref.key, b.id.ref.key);
  if (!c) c = compareUnsigned(a.id.ref.source, b.id.ref.source);
  if (!c) c = compareUnsigned(a.id.ref.part, b.id.ref.part);
  if (!c) c = compareUnsigned(a.feature(), b.feature());
  if (!c) c = compareUnsigned(a.position(), b.position());
  if (!c) c = compareUnsigned(a.along(), b.along());
  if (!c) c = compareUnsigned(a.sequence, b.sequence);
  return c < 0;
}

bool OpenList::After::operator()(const Entry& a, const Entry& b) const {
  return labelBefore(b.key, *b.label, a.key, *a.label);
}

bool OpenList::push(Label* label) {
  try {
    heap_.push_back(Entry{label->key, label});
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::push_heap(heap_.begin(), heap_.end(), After{});
  return true;
}

void OpenList::dropStale() {
  while (!heap_.empty()) {
    const Entry& top = heap_.front();
    if ((top.label->state & kOpen) && top.label->key == top.key) return;
    std::pop_heap(heap_.begin(), heap_.end(), After{});
    heap_.pop_back();
  }
}

Label* OpenList::least() {
  dropStale();
  return heap_.empty() ? nullptr : heap_.front().label;
}

Label* OpenList::popLeast() {
  Label* top = least();
  if (!top) return nullptr;
  std::pop_heap(heap_.begin(), heap_.end(), After{});
  heap_.pop_back();
  // The next look at the list tests the new top's label for a live entry;
  // its expansion comes first, time enough to load that label.
  if (!heap_.empty()) {
    const Label* next = heap_.front().label;
    __builtin_prefetch(&next->key);
    __builtin_prefetch(&next->state);
  }
  return top;
}

int32_t RemainingCostEstimate(const SearchState& s, int32_t side, const BinPoint& point) {
  const SearchSide& other = s.side[1 - side];
  const int32_t distance = FcDistance(&point, &other.centre);
  if (distance < 0) return PATHWERK_ERR_OVERFLOW;
  int32_t d = distance - other.radius;
  if (d <= 0) return 0;
  d = d >= kOverflowDistance ? (d / 100) * 95 : d * 95 / 100;
  const int32_t estimate = linkCost(s.ctx->costShift, d, s.minCost);
  return costFits(estimate) ? estimate : PATHWERK_ERR_OVERFLOW;
}

size_t EstimateCache::indexOf(const BinPoint& point) const {
  const uint32_t mixed = static_cast<uint32_t>(point.x) * kHashSpread ^ static_cast<uint32_t>(point.y) * kPointSpreadY;
  return mixed >> (32 - kEstimateSlotBits);
}

void EstimateCache::put(const BinPoint& point, int32_t estimate) {
  if (slots_.empty()) {
    if (++computed_ < kEstimatesBeforeCache) return;
    try {
      slots_.assign(size_t{1} << kEstimateSlotBits, Slot{BinPoint{}, -1});
    } catch (const std::bad_alloc&) {
      return;  // the estimates are computed again
    }
  }
  slots_[indexOf(point)] = Slot{point, estimate};
}

int32_t CachedCostEstimate(SearchState& s, int32_t side, const BinPoint& point) {
  EstimateCache& cache = s.side[side].estimates;
  if (const int32_t kept = cache.find(point); kept >= 0) return kept;
  const int32_t estimate = RemainingCostEstimate(s, side, point);
  if (estimate >= 0) cache.put(point, estimate);
  return estimate;
}

bool labelKey(const SearchState& s, int32_t cost, int32_t estimate, int32_t* key) {
  const int32_t weighted = estimate >= s.overflowBound ? (estimate / 100) * s.weight : estimate * s.weight / 100;
  return addCosts(cost, weighted, key);
}

int32_t LabelNode(SearchState& s, int32_t side, Label* parent, const NodeIdentity& id, const Successor& link,
                  int32_t searchLevel, int32_t linkCost, int32_t secondCost) {
  SearchSide& sd = s.side[side];
  int32_t cost = linkCost, second = secondCost;
  if (parent && (!addCosts(parent->cost, linkCost, &cost) || !addCosts(parent->secondSum, secondCost, &second)))
    return PATHWERK_ERR_OVERFLOW;

  const uint32_t packed = (link.departure & kPredPointMask) | ((link.packed & kPackedRestricted) ? kPredFurther : 0) |
                          (static_cast<uint32_t>(successorLevel(link)) << kPredLevelShift) |
                          (static_cast<uint32_t>(searchLevel & 15) << kPredSearchLevelShift) |
                          (((link.packed >> kPackedTimeShift) & kPackedTimeMask) << kPredTimeShift);
  const PredecessorEntry entry{parent, linkCost, secondCost, link.length, packed};

  Label* label = sd.table.find(id);
  if (!label) {
    const int32_t estimate = CachedCostEstimate(s, side, id.point);
    if (estimate < 0) return estimate;
    void* memory = SearchAlloc(s.memory.get(), sizeof(Label));
    auto* slot = static_cast<PredecessorEntry*>(SearchAlloc(s.memory.get(), sizeof(PredecessorEntry)));
    if (!memory || !slot) return PATHWERK_ERR_MEMORY;
    *slot = entry;
    // Every field named, so that the label is written once, not cleared first.
    label = new (memory) Label{.id = id,
                               .key = 0,
                               .estimate = estimate,
                               .cost = 0,
                               .secondSum = 0,
                               .state = kLabelled,
                               .sequence = s.sequence++,
                               .pred = {slot, nullptr, nullptr},
                               .forward = nullptr};
    if (!sd.table.insert(label)) return PATHWERK_ERR_MEMORY;
  } else {
    if (!(label->state & kLabelled) || !label->pred[0]) return internalError();
    if (id.linkWord >> kLinkLevelShift > label->id.linkWord >> kLinkLevelShift)
      label->id.linkWord = (label->id.linkWord & ~(7u << kLinkLevelShift)) | (id.linkWord & (7u << kLinkLevelShift));
    if (!s.timeMode) {
      if (cost >= label->cost) return 0;
      *label->pred[0] = entry;
    } else {
      // Up to three ways in, cheapest first; a way dearer than all three is dropped.
      int32_t at = 0;
      while (at < kPredecessorSlots && label->pred[at] && wayCost(*label->pred[at]) <= cost) ++at;
      if (at >= kPredecessorSlots) return 0;
      auto* slot = static_cast<PredecessorEntry*>(SearchAlloc(s.memory.get(), sizeof(PredecessorEntry)));
      if (!slot) return PATHWERK_ERR_MEMORY;
      *slot = entry;
      for (int32_t i = kPredecessorSlots - 1; i > at; --i) label->pred[i] = label->pred[i - 1];
      label->pred[at] = slot;
      if (at > 0) return 0;
    }
    // Its entry in the open list, if any, is left behind at the old key.
    label->state &= ~kOpen;
  }
  label->id.connectivityDeparture = id.connectivityDeparture;  // goes with pred[0]
  label->id.preparedHint = id.preparedHint;
  label->cost = cost;
  label->secondSum = second;
  if (!labelKey(s, cost, label->estimate, &label->key)) return PATHWERK_ERR_OVERFLOW;
  int32_t bound;
  if (!addCosts(cost, label->estimate, &bound) || bound >= s.best) return 0;
  if (!sd.open.push(label)) return PATHWERK_ERR_MEMORY;
  label->state = (label->state | kOpen) & ~kClosed;
  return 0;
}

}  // namespace pathwerk
