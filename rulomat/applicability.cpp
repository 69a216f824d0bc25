/*
 * Works out, for the vehicle types of a query, which restrictions in an attribute list apply and
 * how conditions change their values. evaluateApplicability checks the query, copies its groups
 * into the context's result area and starts one Evaluator, which fills a slot per "7B" or "4B"
 * restriction or a single slot for the first qualifying "71". For a slot the matching conditions
 * are collected, their rule texts are turned into rule records, and decide() is asked per vehicle
 * type. The result lies in the context and its changed texts in the pool, so a later call with the
 * same context overwrites them.
 */
#include "applicability.h"

#include <cstring>

#include "decision.h"

namespace rulomat {

namespace {

// Exactly this many rules fit one gathered set; one more makes the evaluation fail with
// RUL_ERR_CAPACITY.
constexpr int32_t kMaxRulesPerSet = 100;
constexpr int32_t kValueGroupCodeLength = 3;  // value conditions group by their codes' first 3 characters

// Kinds of attribute record that change how the direction qualifier is read.
constexpr int32_t kKindEitherDirection = 3;  // a condition that holds in both directions
constexpr int32_t kKindOwnDirection = 4;     // a restriction only for its own direction

// Character positions in value texts (from 0) that mark a restriction active,
// and those of a "51" value condition that keep the cover test.
constexpr int32_t kMark7B = 3;
constexpr int32_t kMark4B = 2;
constexpr int32_t kMark71 = 10;
constexpr int32_t kMark71Alternative = 11;
constexpr int32_t kCoverMark = 4;
constexpr int32_t kCoverMarkAlternative = 9;

// Handed to decide() for the plain and the value conditions of a slot alike.
enum EvaluationMode : int32_t { kTouchApply = 0, kCoverApply = 1 };

// Character index of a text of the given length, 0 beyond its end.
char charAt(const char* text, int32_t length, int32_t index) {
  // Null and short texts give 0, which isMarked() takes as unmarked, so callers need no length
  // checks of their own.
  return text != nullptr && index >= 0 && index < length ? text[index] : '\0';
}

// The type characters (2nd and 3rd) and the qualifier (4th) of a code text.
struct Code {
  // Characters that a short code lacks stay 0, so such a code matches no two-character type.
  char type[2] = {0, 0};
  char qualifier = 0;
};

// "X7B1" gives type 7B and qualifier 1, "X7B" the same type with qualifier 0. The text is read one
// character at a time, so nothing behind its terminator is touched.
Code codeOf(const RulAttr& attr) {
  Code code;
  const char* text = attr.code;
  if (text == nullptr || text[0] == '\0' || text[1] == '\0') return code;
  code.type[0] = text[1];
  if (text[2] == '\0') return code;
  code.type[1] = text[2];
  code.qualifier = text[3];
  return code;
}

bool isType(const Code& code, const char* type) { return code.type[0] == type[0] && code.type[1] == type[1]; }

bool isMarked(char c) { return c != '\0' && c != ' ' && c != '0'; }

// A decimal number at the start of a text: its value and the position after
// it; false without digits or beyond 32 bits.
bool leadingNumber(const char* text, int32_t length, int64_t* value, int32_t* end) {
  // "12\ab" gives 12 and position 2. The text must not be null if length is positive, and on
  // failure the outputs are left alone.
  int32_t i = 0;
  int64_t number = 0;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    number = number * 10 + (text[i] - '0');
    // Tested after each digit, so the 64-bit number stays below ten times the limit plus ten and
    // cannot overflow, however long the text.
    if (number > INT32_MAX) return false;
  }
  if (i == 0) return false;
  *value = number;
  *end = i;
  return true;
}

// Serves one call. The scratch arrays and the result area belong to the context, and the attribute
// list and query are borrowed, so all of them must outlive the object.
class Evaluator {
 public:
  Evaluator(RulParser* context, const RulAttr* attrs, int32_t count, const RulQuery& query)
      : context_(context),
        attrs_(attrs),
        count_(count),
        query_(query),
        result_(*context->result),
        groupScratch_(context->scratch[0]),
        plain_(context->scratch[1]),
        values_(context->scratch[2]) {}

  // Returns the number of slots, or a negative status. A failure inside evaluateSlot() returns
  // without finish(), so the slot counts of the entries are then not set.
  int32_t runDimB() {
    for (int32_t i = 0; i < count_; ++i) {
      const RulAttr& attr = attrs_[i];
      const Code code = codeOf(attr);
      if (!(isType(code, "7B") || isType(code, "4B")) || !restrictionQualifies(attr, code)) continue;
      // Tested before anything is written for the restriction. finish() runs first so that the
      // slots filled so far can be read despite the error.
      if (result_.evaluatedCount == RUL_MAX_SLOTS) {
        finish();
        return RUL_ERR_CAPACITY;  // the result area holds the first restrictions only
      }
      // evaluateSlot() takes the current count as its slot number and raises it, so the index has
      // to be stored before that call.
      result_.attributeList[result_.evaluatedCount] = i;
      plainCount_ = valueCount_ = 0;
      const int32_t markIndex = isType(code, "7B") ? kMark7B : kMark4B;
      // Without the mark no conditions are collected, and the empty set makes the restriction
      // apply to all entries.
      if (isMarked(charAt(attr.value, attr.valueLength, markIndex))) collectNumberedConditions(attr);
      if (const int32_t status = evaluateSlot(attr, kTouchApply); status < 0) return status;
    }
    finish();
    return result_.evaluatedCount;
  }

  int32_t runDim1() {
    for (int32_t i = 0; i < count_; ++i) {
      const RulAttr& attr = attrs_[i];
      const Code code = codeOf(attr);
      if (!isType(code, "71") || !restrictionQualifies(attr, code)) continue;
      result_.attributeList[0] = i;
      plainCount_ = valueCount_ = 0;
      // The cover test is the starting point and is given up only if a value condition below
      // demands it.
      int32_t mode = kCoverApply;
      if (isMarked(charAt(attr.value, attr.valueLength, kMark71)) ||
          isMarked(charAt(attr.value, attr.valueLength, kMark71Alternative))) {
        for (int32_t j = 0; j < count_; ++j) {
          const RulAttr& condition = attrs_[j];
          if (!isType(codeOf(condition), "51") || !conditionQualifies(condition)) continue;
          // Here the whole second text is the rule text; there is no leading number to strip as
          // with "5B" conditions.
          addCondition(condition, condition.second, condition.secondLength);
        }
        for (int32_t j = 0; j < valueCount_; ++j) {
          const RulAttr& v = values_[j];
          const char first = charAt(v.value, v.valueLength, kCoverMark);
          const char second = charAt(v.value, v.valueLength, kCoverMarkAlternative);
          // One such condition switches the whole slot. A value "0000~" keeps the cover test, as
          // position 4 is "~" and position 9 is beyond the end; "00001" does not.
          if ((first != '\0' && first != '~') || (second != '\0' && second != '~')) mode = kTouchApply;
        }
      }
      if (const int32_t status = evaluateSlot(attr, mode); status < 0) return status;
      // Further "71" restrictions are not evaluated, so this run yields at most one slot.
      break;
    }
    finish();
    return result_.evaluatedCount;
  }

 private:
  bool qualifierMatches(const Code& code) const { return code.qualifier == query_.qualifier; }
  // Restrictions hold for both directions by default; only kind 4 ties one to its qualifier.
  bool restrictionQualifies(const RulAttr& attr, const Code& code) const {
    return attr.kind != kKindOwnDirection || qualifierMatches(code);
  }
  // The default is the reverse of that for restrictions: a condition needs the matching qualifier
  // unless its kind is 3.
  bool conditionQualifies(const RulAttr& attr) const {
    return attr.kind == kKindEitherDirection || qualifierMatches(codeOf(attr));
  }

  // Conditions are copied, with the rule text pointing past the number, so
  // that the caller's list stays as it was for the other travel direction.
  void addCondition(const RulAttr& condition, const char* ruleText, int32_t ruleLength) {
    // A condition with a value goes to values_ and can alter the restriction's text; one without
    // goes to plain_ and helps decide whether the restriction applies at all. The copy is shallow,
    // its code and value still point into the caller's texts.
    RulAttr copy = condition;
    copy.second = ruleText;
    copy.secondLength = ruleLength;
    if (condition.valueLength > 0 && condition.value != nullptr)
      values_[valueCount_++] = copy;
    else
      plain_[plainCount_++] = copy;
  }

  // "5B" conditions of the form "<number>\<rule text>" whose number equals
  // the restriction's, compared as numbers ("12\" is not restriction 1).
  void collectNumberedConditions(const RulAttr& restriction) {
    int64_t number, conditionNumber;
    int32_t end;
    // A restriction without a leading number gets no conditions and so applies without any.
    if (restriction.second == nullptr || !leadingNumber(restriction.second, restriction.secondLength, &number, &end))
      return;
    for (int32_t j = 0; j < count_; ++j) {
      const RulAttr& condition = attrs_[j];
      if (!isType(codeOf(condition), "5B") || !conditionQualifies(condition) || condition.second == nullptr) continue;
      if (!leadingNumber(condition.second, condition.secondLength, &conditionNumber, &end)) continue;
      // Restriction "1" takes "1\..." and "01\..." but neither "12\..." nor a "1" without the
      // backslash.
      if (conditionNumber != number || charAt(condition.second, condition.secondLength, end) != '\\') continue;
      // end is the position of the backslash: for "12\XY" it is 2, so the rule text starts at 3
      // and has 5 - 2 - 1 = 2 characters.
      addCondition(condition, condition.second + end + 1, condition.secondLength - end - 1);
    }
  }

  // Walks the entries of the result area, whose counts were copied from the query beforehand. A
  // visitor cannot stop the walk, so one that fails has to ignore the remaining entries itself.
  template <typename Visit>
  void forEachEntry(Visit visit) {
    for (int32_t g = 0; g < query_.groupCount; ++g) {
      RulResultGroup& group = result_.groups[g];
      for (int32_t e = 0; e < group.entryCount; ++e) visit(group, group.entries[e]);
    }
  }

  int32_t evaluateSlot(const RulAttr& restriction, int32_t mode) {
    // Raised at once, so that the slot is counted when finish() runs.
    const int32_t slot = result_.evaluatedCount++;
    if (plainCount_ + valueCount_ == 0) {
      forEachEntry([&](RulResultGroup&, RulResultEntry& entry) { entry.slots[slot] = {{}, RUL_APPLIES}; });
      return RUL_OK;
    }
    RulNode** plainRules = nullptr;
    int32_t plainRuleCount = 0;
    bool plainGathered = false;
    int32_t status = RUL_OK;
    forEachEntry([&](RulResultGroup& group, RulResultEntry& entry) {
      if (status < 0 || !vehicleTypeSelected(context_, entry.vehicleType)) return;
      // The plain rules do not depend on the vehicle, so they are gathered once, for the first
      // selected entry, and not at all if none is selected.
      if (!plainGathered) {
        if ((status = gatherRules(plain_, plainCount_, &plainRules, &plainRuleCount)) < 0) return;
        plainGathered = true;
      }
      RulResultSlot& out = entry.slots[slot];
      out = {};
      const RulVehicleQuery vehicle{entry.vehicleType, group.measure, query_.time};
      bool consulted = false;
      const int32_t applies = decide(context_->pool, mode, plainRules, plainRuleCount, vehicle, &consulted);
      if (applies < 0) {
        status = applies;
        return;
      }
      // Set even when the restriction does not apply, since another time could give another
      // answer.
      if (consulted) out.flags |= RUL_TIME_DEPENDENT;
      if (applies == kApplies) out.flags |= RUL_APPLIES;
      // Without a time in the query the restriction keeps its own value, even if value conditions
      // exist.
      if (applies == kApplies && query_.time != nullptr && valueCount_ > 0)
        status = applyValueConditions(restriction, mode, vehicle, &out);
    });
    return status;
  }

  // Value conditions with the same code (first 3 characters) and value text
  // form one group; every group that applies overlays its value.
  int32_t applyValueConditions(const RulAttr& restriction, int32_t mode, const RulVehicleQuery& vehicle,
                               RulResultSlot* out) {
    // valueCount_ cannot exceed the attribute count, which was limited to RUL_MAX_ATTRIBUTES
    // before the run.
    bool grouped[RUL_MAX_ATTRIBUTES] = {};
    for (int32_t i = 0; i < valueCount_; ++i) {
      if (grouped[i]) continue;
      int32_t members = 0;
      // Starting at i makes the condition the first member of its own group. Groups are therefore
      // handled in the order of their first members, and a later one wins where two set the same
      // character.
      for (int32_t j = i; j < valueCount_; ++j) {
        if (grouped[j] || !sameValueGroup(values_[i], values_[j])) continue;
        grouped[j] = true;
        groupScratch_[members++] = values_[j];
      }
      RulNode** rules = nullptr;
      int32_t ruleCount = 0;
      if (const int32_t status = gatherRules(groupScratch_, members, &rules, &ruleCount); status < 0) return status;
      bool consulted = false;
      const int32_t applies = decide(context_->pool, mode, rules, ruleCount, vehicle, &consulted);
      if (applies < 0) return applies;
      if (consulted) out->flags |= RUL_TIME_DEPENDENT;
      if (applies != kApplies) continue;
      if (!(out->flags & RUL_VALUE_CHANGED)) {
        if (!combinedCopy(restriction, &out->attr)) return RUL_ERR_MEMORY;
        out->flags |= RUL_VALUE_CHANGED;
      }
      // The cast is allowed because combinedCopy() has put the text into pool memory. Any member
      // could stand for the group, as their values are equal.
      overlay(const_cast<char*>(out->attr.value), out->attr.valueLength, values_[i]);
    }
    return RUL_OK;
  }

  // The qualifier is the fourth character and so does not separate groups. Lengths are compared
  // before memcmp, and the values are not null because addCondition() files only conditions with a
  // value here.
  static bool sameValueGroup(const RulAttr& a, const RulAttr& b) {
    const char* codeA = a.code != nullptr ? a.code : "";
    const char* codeB = b.code != nullptr ? b.code : "";
    return std::strncmp(codeA, codeB, kValueGroupCodeLength) == 0 && a.valueLength == b.valueLength &&
           std::memcmp(a.value, b.value, static_cast<size_t>(a.valueLength)) == 0;
  }

  // An absent text becomes an empty one, so a null return can only mean that the pool gave no
  // memory.
  char* poolText(const char* text, size_t length) {
    auto* copy = static_cast<char*>(poolAlloc(context_->pool, length + 1));
    if (copy == nullptr) return nullptr;
    if (length > 0) std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
  }

  // All three texts are copied, so the changed attribute does not depend on the caller's strings.
  bool combinedCopy(const RulAttr& restriction, RulAttr* copy) {
    *copy = restriction;
    copy->code = poolText(restriction.code, restriction.code != nullptr ? std::strlen(restriction.code) : 0);
    copy->value =
        poolText(restriction.value, restriction.value != nullptr ? static_cast<size_t>(restriction.valueLength) : 0);
    copy->second =
        poolText(restriction.second, restriction.second != nullptr ? static_cast<size_t>(restriction.secondLength) : 0);
    return copy->code != nullptr && copy->value != nullptr && copy->second != nullptr;
  }

  // "?" and "~" in the group's value keep the restriction's character.
  static void overlay(char* value, int32_t valueLength, const RulAttr& group) {
    // The shorter text sets the limit and the length never changes: "1234" with "?9~" becomes
    // "1934".
    for (int32_t i = 0; i < valueLength && i < group.valueLength; ++i) {
      const char c = group.value[i];
      if (c != '?' && c != '~') value[i] = c;
    }
  }

  // The rule records of a set of conditions, parsed on first sight.
  int32_t gatherRules(const RulAttr* conditions, int32_t count, RulNode*** rules, int32_t* ruleCount) {
    // Allocated at full size because the number of rules is known only after the lookups. The
    // array is not freed singly; it goes with the next pool reset.
    auto* gathered = static_cast<RulNode**>(poolAlloc(context_->pool, kMaxRulesPerSet * sizeof(RulNode*)));
    if (gathered == nullptr) return RUL_ERR_MEMORY;
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
      RulRuleEntry* entry = nullptr;
      const int32_t status =
          ruleTableLookup(conditions[i].second, conditions[i].secondLength, &entry, context_->ruleTable);
      if (status < 0) return status;
      // One rule text can hold several rules, linked in a chain, and each counts towards the
      // limit.
      for (RulNode* rule = entry->rules; rule != nullptr; rule = rule->rule.next) {
        if (n == kMaxRulesPerSet) return RUL_ERR_CAPACITY;
        gathered[n++] = rule;
      }
    }
    *rules = gathered;
    *ruleCount = n;
    return RUL_OK;
  }

  void finish() {
    forEachEntry([&](RulResultGroup&, RulResultEntry& entry) { entry.slotCount = result_.evaluatedCount; });
    for (int32_t i = 0; i < count_; ++i) {
      const Code code = codeOf(attrs_[i]);
      // Sorted out by type alone, so restrictions and conditions that did not qualify are left out
      // too. "52" is the one type starting with 5 that gets listed.
      const bool used = isType(code, "71") || isType(code, "7B") || isType(code, "4B") ||
                        (code.type[0] == '5' && !isType(code, "52"));
      if (used) continue;
      if (result_.evaluatedCount + result_.otherCount == RUL_MAX_ATTRIBUTES) break;
      // The other attributes follow directly behind the evaluated ones, so evaluatedCount must be
      // final before this loop starts.
      result_.attributeList[result_.evaluatedCount + result_.otherCount++] = i;
    }
  }

  RulParser* context_;
  const RulAttr* attrs_;
  int32_t count_;
  const RulQuery& query_;
  RulResult& result_;
  // Kept apart from values_, which is still being read while a group is put together.
  RulAttr* groupScratch_;
  RulAttr* plain_;
  RulAttr* values_;
  // Both counts go back to 0 for each restriction; the arrays themselves are just overwritten.
  int32_t plainCount_ = 0;
  int32_t valueCount_ = 0;
};

// The groups are copied into arrays of fixed size, so the counts have to be checked before the
// copy. The group count comes first because it bounds the loop.
bool queryFits(const RulQuery& query) {
  if (query.groupCount < 0 || query.groupCount > RUL_MAX_GROUPS) return false;
  for (int32_t g = 0; g < query.groupCount; ++g)
    if (query.groups[g].entryCount < 0 || query.groups[g].entryCount > RUL_MAX_ENTRIES) return false;
  return true;
}

}  // namespace

// Returns the number of slots or a negative status. A null list is fine if count is 0.
int32_t evaluateApplicability(RulParser* context, const RulAttr* attrs, int32_t count, const RulQuery* query,
                              RulResult** result, ApplicabilityMode mode) {
  if (context == nullptr || query == nullptr || result == nullptr || count < 0 || (attrs == nullptr && count > 0) ||
      !queryFits(*query))
    return RUL_ERR_ARGUMENT;
  if (count > RUL_MAX_ATTRIBUTES) return RUL_ERR_CAPACITY;
  if (const int32_t status = contextPrepare(context); status < 0) return status;
  RulResult& area = *context->result;
  *result = &area;
  // The area is used again from call to call, so the counts of the last evaluation must be
  // cleared; finish() only adds to otherCount.
  area.evaluatedCount = 0;
  area.otherCount = 0;
  area.groupCount = query->groupCount;
  for (int32_t g = 0; g < query->groupCount; ++g) {
    const RulVehicleGroup& in = query->groups[g];
    RulResultGroup& out = area.groups[g];
    out.entryCount = in.entryCount;
    out.measure = in.measure;
    for (int32_t e = 0; e < in.entryCount; ++e) out.entries[e].vehicleType = in.entries[e];
  }
  // Drops the texts and rule arrays of the previous evaluation, so it has to happen before the
  // Evaluator allocates its own.
  poolReset(context->pool);
  Evaluator evaluator(context, attrs, count, *query);
  return mode == ApplicabilityMode::kDimB ? evaluator.runDimB() : evaluator.runDim1();
}

}  // namespace rulomat
