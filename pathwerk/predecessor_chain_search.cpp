// Time mode: the cheapest chain, among the up to three ways into each label,
// whose transitions are all valid at the times of the chain.
#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "internal_error.h"
#include "search.h"

namespace pathwerk {

namespace {

constexpr uint32_t kPredTimeFlags = kPredTimed | kPredTimedB;

// A label reached by the chain search (null label: the far side of a seed,
// the end of a chain).
struct ChainNode {
  Label* label;
  int32_t cost;
  int32_t secondCost;
  ChainNode* back;  // the node it was reached from
  int32_t slot;     // the predecessor slot of back's label that was followed; -1 at the start
  bool further;     // the further flag of the entry followed to reach it
  bool open;
  uint32_t sequence;
};

int32_t compareUnsigned(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Chain-node order: cost, then the label's identity, then creation order;
// a chain's end goes first among equal costs.
bool chainBefore(int32_t costA, const ChainNode& a, int32_t costB, const ChainNode& b) {
  if (costA != costB) return costA < costB;
  if (!a.label || !b.label) {
    if (a.label != b.label) return !a.label;
    return a.sequence < b.sequence;
  }
  const Label& x = *a.label;
  const Label& y = *b.label;
  int32_t c = compareUnsigned(x.id.ref.key, y.id.ref.key);
  if (!c) c = compareUnsigned(x.id.ref.source, y.id.ref.source);
  if (!c) c = compareUnsigned(x.id.ref.part, y.id.ref.part);
  if (!c) c = compareUnsigned(x.feature(), y.feature());
  if (!c) c = compareUnsigned(x.position(), y.position());
  if (!c) c = compareUnsigned(x.along(), y.along());
  if (!c) c = compareUnsigned(x.sequence, y.sequence);
  if (!c) c = compareUnsigned(a.sequence, b.sequence);
  return c < 0;
}

// Open chain nodes as a binary heap; an entry whose node has since got a
// lower cost or left the list is dropped when it reaches the top.
class ChainOpenList {
 public:
  void push(ChainNode* node) {
    heap_.push_back(Entry{node->cost, node});
    std::push_heap(heap_.begin(), heap_.end(), after);
    node->open = true;
  }
  ChainNode* popLeast() {
    while (!heap_.empty()) {
      std::pop_heap(heap_.begin(), heap_.end(), after);
      const Entry top = heap_.back();
      heap_.pop_back();
      if (top.node->open && top.node->cost == top.cost) {
        top.node->open = false;
        return top.node;
      }
    }
    return nullptr;
  }

 private:
  struct Entry {
    int32_t cost;
    ChainNode* node;
  };
  static bool after(const Entry& a, const Entry& b) { return chainBefore(b.cost, *b.node, a.cost, *a.node); }
  std::vector<Entry> heap_;
};

// The window in which the link of label's entry p is travelled, from the
// times the chain search knows: the node's time counts the other half and
// the chain walked so far (after the link on side 0, before it on side 1);
// the parent's own second sum gives the other end.
void windowOf(int32_t side, const ChainNode& node, const PredecessorEntry& p, int32_t* start, int32_t* end) {
  const int32_t parentTime = p.parent ? p.parent->secondSum : 0;
  *start = side == 0 ? parentTime : node.secondCost;
  *end = side == 0 ? node.secondCost : parentTime;
}

int32_t search(SearchState& s, SearchMemory* memory, bool follow, int32_t side, Label* start, Label* other, bool* found,
               int32_t* cost, int32_t* timeCost) {
  std::unordered_map<const Label*, ChainNode*> visited;
  ChainOpenList open;
  uint32_t sequence = 0;
  auto newNode = [&](Label* label) -> ChainNode* {
    auto* node = static_cast<ChainNode*>(SearchAlloc(memory, sizeof(ChainNode)));
    if (!node) return nullptr;
    std::memset(node, 0, sizeof *node);
    node->label = label;
    node->sequence = sequence++;
    visited.emplace(label, node);
    return node;
  };

  ChainNode* first = newNode(start);
  if (!first) return PATHWERK_ERR_MEMORY;
  first->cost = other->cost;
  first->secondCost = other->secondSum;
  first->slot = -1;
  open.push(first);

  ChainNode* end = nullptr;
  while (ChainNode* node = open.popLeast()) {
    if (!node->label) {
      end = node;
      break;
    }
    Label& label = *node->label;
    for (int32_t slot = 0; slot < kPredecessorSlots && label.pred[slot]; ++slot) {
      PredecessorEntry& p = *label.pred[slot];
      // A chain that has entered links with the further flag, walked from
      // the meeting back, must stay on them.
      if (node->further && !(p.packed & kPredFurther)) continue;
      int32_t stepCost = p.linkCost, stepTime = p.secondCost;
      if (p.packed & kPredTimeFlags) {
        int32_t from, to;
        windowOf(side, *node, p, &from, &to);
        ChainStep step;
        const int32_t t = ChainTransition(s, side == 0, p.parent, p, label, from, to, false, 2, &step);
        if (t < 0) return t;
        if (!step.found) continue;
        if (!step.usable || !step.secondOk) return PATHWERK_ERR_ATTRIBUTES;
        stepCost = step.cost;
        stepTime = step.timeCost;
      }
      int32_t nextCost, nextTime;
      if (!addCosts(node->cost, stepCost, &nextCost) || !addCosts(node->secondCost, stepTime, &nextTime))
        return PATHWERK_ERR_OVERFLOW;
      auto known = visited.find(p.parent);
      ChainNode* next = known == visited.end() ? nullptr : known->second;
      if (next && next->cost <= nextCost) continue;
      if (!next && !(next = newNode(p.parent))) return PATHWERK_ERR_MEMORY;
      next->cost = nextCost;
      next->secondCost = nextTime;
      next->back = node;
      next->slot = slot;
      next->further = (p.packed & kPredFurther) != 0;
      open.push(next);
    }
  }
  if (!end) return 0;
  *found = true;
  *cost = end->cost;
  *timeCost = end->secondCost;
  if (follow) {
    // Each node's back label reached it through `slot`: make that way in
    // the first, which the route follows.
    for (const ChainNode* node = end; node->back; node = node->back) {
      Label* label = node->back->label;
      std::swap(label->pred[0], label->pred[node->slot]);
    }
  }
  return 0;
}

}  // namespace

int32_t PredecessorChainSearch(SearchState& s, bool follow, int32_t side, Label* start, Label* other, bool* found,
                               int32_t* cost, int32_t* timeCost) {
  *found = false;
  *cost = 0;
  *timeCost = 0;
  if (!start || !other) return internalError();
  SearchMemory* raw = nullptr;
  if (CreateSearchMemory(&raw, kChainBlockSize, s.ctx->control.searchBudget / 8) != 1) return PATHWERK_ERR_MEMORY;
  SearchMemoryPtr memory(raw);
  try {
    return search(s, memory.get(), follow, side, start, other, found, cost, timeCost);
  } catch (const std::bad_alloc&) {
    *found = false;
    return PATHWERK_ERR_MEMORY;
  }
}

}  // namespace pathwerk
