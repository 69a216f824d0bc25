#include "decision.h"

#include <algorithm>
#include <vector>

#include "interval_list.h"
#include "time_domain.h"

namespace rulomat {

namespace {

constexpr int32_t kUsualRuleCount = 100;  // a condition set holds at most this many

bool measurePasses(uint8_t comparison, int32_t measure, int32_t value) {
  switch (comparison) {
    case kCompareNone: return true;
    case kCompareLess: return measure < value;
    case kCompareLessEqual: return measure <= value;
    case kCompareEqual: return measure == value;
    case kCompareGreaterEqual: return measure >= value;
    case kCompareGreater: return measure > value;
    default: return false;
  }
}

// Touch test: 1 when the expression meets the window, 0 when not, or a
// negative code. Both operands are always evaluated so that an error in
// either is reported whatever the other gives.
int32_t touches(RulPool* pool, const RulWindow& window, const RulNode* node) {
  if (node->type == kTimeNode) {
    RulInterval* list = nullptr;
    const int32_t count = termFromSpec(pool, window, *node, &list);
    return count < 0 ? count : count > 0;
  }
  const int32_t left = touches(pool, window, node->op.left);
  if (left < 0) return left;
  const int32_t right = touches(pool, window, node->op.right);
  if (right < 0) return right;
  switch (node->op.op) {
    case '+': return left || right;
    case '*': return left && right;
    default: return left && !right;
  }
}

// The intervals of a time expression, or a negative code.
int32_t intervalsOf(RulPool* pool, const RulWindow& window, const RulNode* node, IntervalList* out) {
  if (node->type == kTimeNode) {
    const int32_t count = termFromSpec(pool, window, *node, &out->items);
    out->count = count < 0 ? 0 : count;
    return count < 0 ? count : RUL_OK;
  }
  IntervalList left, right;
  int32_t result = intervalsOf(pool, window, node->op.left, &left);
  if (result < 0) return result;
  if ((result = intervalsOf(pool, window, node->op.right, &right)) < 0) return result;
  bool ok;
  switch (node->op.op) {
    case '+': ok = intervalUnion(pool, left, right, out); break;
    case '*': ok = intervalIntersection(pool, left, right, out); break;
    default: ok = intervalDifference(pool, left, right, out); break;
  }
  return ok ? RUL_OK : RUL_ERR_MEMORY;
}

// Cover test: 1 when the expression's intervals fill the whole window.
int32_t covers(RulPool* pool, const RulWindow& window, const RulNode* node) {
  IntervalList list;
  const int32_t result = intervalsOf(pool, window, node, &list);
  if (result < 0) return result;
  intervalMerge(&list);
  return list.count == 1 && list.items[0].from == window.t0 && list.items[0].to == window.t1;
}

bool priorityBefore(const RulNode* a, const RulNode* b) {
  // As unsigned numbers, so that rules without priority (-1) come last.
  return static_cast<uint32_t>(a->rule.priority) < static_cast<uint32_t>(b->rule.priority);
}

// Stable, and without the temporary buffer that std::stable_sort takes: route searches
// decide short rule lists in their inner loop, where no allocation belongs.
void sortByPriority(RulNode** order, int32_t count) {
  for (int32_t i = 1; i < count; ++i) {
    RulNode* const rule = order[i];
    int32_t j = i;
    for (; j > 0 && priorityBefore(rule, order[j - 1]); --j) order[j] = order[j - 1];
    order[j] = rule;
  }
}

}  // namespace

bool vehicleMatches(const RulNode* tree, int32_t type, int32_t measure) {
  if (tree->type == kVehicleNode) {
    const VehicleFields& v = tree->vehicle;
    return (v.type == 0 || v.type == type) && measurePasses(v.comparison, measure, v.value);
  }
  const bool left = vehicleMatches(tree->op.left, type, measure);
  if (tree->op.op == '+') return left || vehicleMatches(tree->op.right, type, measure);
  return left && !vehicleMatches(tree->op.right, type, measure);
}

int32_t decide(RulPool* pool, int32_t mode, RulNode* const* rules, int32_t count, const RulVehicleQuery& query,
               bool* timeConsulted) {
  if (rules == nullptr || count <= 0) return kApplies;
  // Sorting reads every rule's priority, so each must be a rule record.
  for (int32_t i = 0; i < count; ++i)
    if (rules[i] == nullptr || rules[i]->type != kRuleNode) return RUL_ERR_ARGUMENT;

  RulNode* fixedOrder[kUsualRuleCount];
  std::vector<RulNode*> largeOrder;
  RulNode** order = fixedOrder;
  if (count > kUsualRuleCount) {
    largeOrder.assign(rules, rules + count);
    order = largeOrder.data();
  } else {
    std::copy(rules, rules + count, fixedOrder);
  }
  sortByPriority(order, count);

  RulWindow window{};
  bool haveWindow = false;
  bool anyApplyRule = false;
  for (int32_t i = 0; i < count; ++i) {
    const RulNode* rule = order[i];
    const bool applyRule = rule->rule.kind == 'A';
    anyApplyRule = anyApplyRule || applyRule;
    if (rule->rule.vehicle != nullptr && !vehicleMatches(rule->rule.vehicle, query.type, query.measure)) continue;
    const int32_t verdict = applyRule ? kApplies : kDoesNotApply;
    if (rule->rule.time == nullptr) return verdict;

    if (timeConsulted != nullptr) *timeConsulted = true;
    if (query.time == nullptr) return kApplies;
    if (!haveWindow) {
      if (const int32_t result = windowFromQuery(query.time, &window); result < 0) return result;
      haveWindow = true;
    }
    const bool coverTest = (mode > 0 && applyRule) || (mode == 0 && !applyRule);
    const int32_t holds = coverTest ? covers(pool, window, rule->rule.time) : touches(pool, window, rule->rule.time);
    if (holds < 0) return holds;
    if (holds) return verdict;
  }
  // No rule decided; every rule was met on the way.
  return anyApplyRule ? kDoesNotApply : kApplies;
}

}  // namespace rulomat
