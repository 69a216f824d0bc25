// Fuzzes the rule texts of condition attributes and the attribute lists
// that carry them.
//
// Input without a 0x1f byte: one rule text. It is parsed and decided for a
// few vehicles and moments, and evaluated as the condition of a restriction
// in a small attribute list. Input with 0x1f bytes: the fields between them,
// taken three at a time, are the code, value and second text of attributes
// (a 5th character of the code of '4' or '0' gives that kind, otherwise 3);
// the list is coupled and then evaluated, and every second text is also
// parsed and decided on its own (after its first backslash, if any).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "../rulomat/node.h"
#include "rulomat.h"

namespace {

constexpr char kFieldSeparator = '\x1f';
constexpr size_t kMaxRuleTexts = 8;
constexpr int32_t kMaxRulesDecided = 100;
constexpr int32_t kAllFlags = RUL_APPLIES | RUL_VALUE_CHANGED | RUL_TIME_DEPENDENT;

[[noreturn]] void Fail(const char* what, int64_t a = 0) {
  std::fprintf(stderr, "invariant broken: %s (%lld)\n", what, static_cast<long long>(a));
  std::abort();
}

#define CHECK(cond, ...)                                 \
  do {                                                   \
    if (!(cond)) Fail(#cond __VA_OPT__(, ) __VA_ARGS__); \
  } while (0)

RulQueryTime Moment(int year, int month, int day, int hour, int minute, int32_t span) {
  RulQueryTime time{};
  time.start = RulBrokenTime{0, minute, hour, day, month - 1, year - 1900, 0, 0, 0};
  time.span = span;
  return time;
}

// Moments near the edges that the calendar code must get right.
const RulQueryTime kMoments[] = {
    Moment(2026, 3, 2, 8, 30, 600),          // a Monday morning
    Moment(2024, 2, 29, 23, 0, 7200),        // a leap day into March
    Moment(2026, 1, 1, 0, 0, 31 * 86400),    // a whole month
    Moment(1970, 1, 1, 0, 0, 3600),          // the first representable hour
    Moment(2106, 2, 7, 5, 0, 3600),          // the last representable hour
    Moment(2025, 12, 31, 22, 0, 7 * 86400),  // a week across the year's end
    Moment(2026, 10, 25, 1, 0, -1),          // a negative span: refused
};
constexpr size_t kMomentCount = sizeof kMoments / sizeof kMoments[0];

struct Vehicle {
  int32_t type;
  int32_t measure;
};
constexpr Vehicle kVehicles[] = {{0, 0}, {3, 75}, {4, 3}, {29, 65535}, {255, -5}};

bool IsKnownCode(int32_t code) {
  return code == RUL_ERR_ARGUMENT || code == RUL_ERR_CAPACITY || code == RUL_ERR_MEMORY || code == RUL_ERR_ZONES;
}

// Depth of a tree whose nodes all have one of the leaf types or are
// operators of the allowed characters; checks the recorded depths.
int32_t CheckTree(const RulNode* node, uint8_t leafType, std::string_view operators) {
  CHECK(node != nullptr);
  if (node->type == rulomat::kOperatorNode) {
    CHECK(operators.find(node->op.op) != std::string_view::npos, node->op.op);
    const int32_t depth =
        1 + std::max(CheckTree(node->op.left, leafType, operators), CheckTree(node->op.right, leafType, operators));
    CHECK(node->depth == depth, node->depth);
    return depth;
  }
  CHECK(node->type == leafType, node->type);
  CHECK(node->depth == 0, node->depth);
  if (leafType == rulomat::kVehicleNode) CHECK(node->vehicle.comparison <= rulomat::kCompareGreater);
  return 0;
}

std::vector<RulNode*> CheckRuleChain(RulNode* first) {
  std::vector<RulNode*> rules;
  for (RulNode* rule = first; rule != nullptr; rule = rule->rule.next) {
    CHECK(rule->type == rulomat::kRuleNode, rule->type);
    CHECK(rule->rule.kind == 'A' || rule->rule.kind == 'N', rule->rule.kind);
    CHECK(rule->rule.priority >= rulomat::kNoPriority, rule->rule.priority);
    int32_t depth = 0;
    if (rule->rule.vehicle != nullptr)
      depth = std::max(depth, 1 + CheckTree(rule->rule.vehicle, rulomat::kVehicleNode, "+-"));
    if (rule->rule.time != nullptr) depth = std::max(depth, 1 + CheckTree(rule->rule.time, rulomat::kTimeNode, "+-*"));
    CHECK(rule->depth == depth, rule->depth);
    rules.push_back(rule);
  }
  return rules;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

bool HasTimeRule(const std::vector<RulNode*>& rules) {
  return std::any_of(rules.begin(), rules.end(), [](const RulNode* r) { return r->rule.time != nullptr; });
}

// The decisions of a rule list for every vehicle, mode and chosen moment.
std::vector<int32_t> Decisions(RulParser* context, const std::vector<RulNode*>& rules, const size_t moments[2]) {
  std::vector<int32_t> answers;
  const auto count = static_cast<int32_t>(std::min<size_t>(rules.size(), kMaxRulesDecided));
  const bool timed = HasTimeRule(rules);
  for (const Vehicle& v : kVehicles) {
    const size_t firstOfVehicle = answers.size();
    for (int32_t mode = 0; mode <= 1; ++mode) {
      for (int m = -1; m < 2; ++m) {
        const RulVehicleQuery query{v.type, v.measure, m < 0 ? nullptr : &kMoments[moments[m]]};
        int32_t consulted = 0;
        const int32_t decision = RulDecide(context, mode, rules.data(), count, &query, &consulted);
        CHECK(decision == 0 || decision == 1 || IsKnownCode(decision), decision);
        CHECK(consulted == 0 || HasTimeRule(rules));
        if (query.time == nullptr) CHECK(decision == 0 || decision == 1, decision);
        // Without a time condition neither the moment nor the mode matters.
        if (!timed && answers.size() > firstOfVehicle) CHECK(decision == answers[firstOfVehicle], decision);
        answers.push_back(decision);
      }
    }
  }
  return answers;
}

// Parses a rule text directly and through a rule table; both must give the
// same rules, and the same decisions.
void CheckRuleText(RulParser* context, const std::string& text, const size_t moments[2]) {
  RulRecordPool* pool = nullptr;
  CHECK(RulRecordPoolCreate(&pool, 0) == RUL_OK);
  const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  RulNode* first = nullptr;
  const int32_t parsed = RulParseRuleText(text.c_str(), length, &first, pool);
  if (length > RUL_MAX_TEXT_LENGTH) {
    CHECK(parsed == RUL_ERR_TOO_LONG, parsed);
  } else if (parsed == 0) {
    // The scanner stops at the first zero byte.
    CHECK(first == nullptr);
    CHECK(std::all_of(text.begin(), std::find(text.begin(), text.end(), '\0'), IsBlank));
  } else if (parsed == RUL_ERR_ARGUMENT) {
    CHECK(first == nullptr);
  } else {
    CHECK(parsed == 1 && first != nullptr, parsed);
  }
  const std::vector<RulNode*> rules = CheckRuleChain(first);
  const std::vector<int32_t> direct = Decisions(context, rules, moments);

  if (length > 0 && length <= RUL_MAX_TEXT_LENGTH) {
    RulRuleTable* table = nullptr;
    CHECK(RulRuleTableCreate(pool, 2, 1, &table) == RUL_OK);
    RulRuleEntry* entry = nullptr;
    RulRuleEntry* again = nullptr;
    CHECK(RulRuleTableLookup(text.c_str(), length, &entry, table) == RUL_OK);
    CHECK(RulRuleTableLookup(text.c_str(), length, &again, table) == RUL_OK);
    CHECK(entry == again);
    const std::vector<RulNode*> tableRules = CheckRuleChain(RulRuleEntryRules(entry));
    CHECK(tableRules.size() == rules.size(), static_cast<int64_t>(tableRules.size()));
    CHECK(Decisions(context, tableRules, moments) == direct);
    CHECK(RulRuleTableDestroy(table, 1) == RUL_OK);
  }
  if (first != nullptr) CHECK(RulFreeTree(pool, first) == RUL_OK);
  CHECK(RulRecordPoolDestroy(pool) == RUL_OK);
}

// Owns the texts of an attribute list; codes and texts are zero-terminated.
struct AttributeList {
  std::vector<std::string> texts;
  std::vector<RulAttr> attrs;

  void Add(std::string code, std::string value, std::string second) {
    texts.push_back(std::move(code));
    texts.push_back(std::move(value));
    texts.push_back(std::move(second));
  }
  // Pointers are taken once every text is in place.
  void Seal() {
    attrs.clear();
    for (size_t i = 0; i + 2 < texts.size(); i += 3) {
      const std::string& code = texts[i];
      int32_t kind = 3;
      if (code.size() >= 5 && (code[4] == '4' || code[4] == '0')) kind = code[4] - '0';
      attrs.push_back(RulAttr{code.c_str(), texts[i + 1].c_str(), texts[i + 2].c_str(), kind,
                              static_cast<int32_t>(texts[i + 1].size()), static_cast<int32_t>(texts[i + 2].size())});
    }
  }
};

bool SameAttr(const RulAttr& a, const RulAttr& b) {
  return a.code == b.code && a.value == b.value && a.second == b.second && a.kind == b.kind &&
         a.valueLength == b.valueLength && a.secondLength == b.secondLength;
}

// Joins coupled pieces; on success the output replaces the list.
std::vector<RulAttr> Couple(RulParser* context, const std::vector<RulAttr>& in, std::vector<char>& buffer) {
  const auto count = static_cast<int32_t>(in.size());
  size_t room = 1;
  for (const RulAttr& a : in) room += static_cast<size_t>(a.secondLength) + 1;
  buffer.assign(room, '\x7e');
  std::vector<RulAttr> out(in.size() + 1);
  // Too small a buffer or output must be refused without writing past them.
  std::vector<char> tiny(4);
  const int32_t refused =
      RULCoupleAttributes(context, in.data(), count, tiny.data(), static_cast<int32_t>(tiny.size()), out.data(), 1);
  CHECK(refused <= 1, refused);
  const int32_t joined = RULCoupleAttributes(context, in.data(), count, buffer.data(),
                                             static_cast<int32_t>(buffer.size()), out.data(), count);
  if (joined < 0) {
    CHECK(joined == RUL_ERR_COUPLING || joined == RUL_ERR_UNCHAINED, joined);
    return in;
  }
  CHECK(joined <= count, joined);
  out.resize(static_cast<size_t>(joined));
  for (const RulAttr& a : out) {
    CHECK(a.secondLength >= 0, a.secondLength);
    const bool inBuffer = a.second >= buffer.data() && a.second < buffer.data() + buffer.size();
    if (inBuffer) CHECK(a.second[a.secondLength] == '\0');
  }
  return out;
}

struct Outcome {
  int32_t status;
  std::vector<int32_t> flags;
};

Outcome Evaluate(RulParser* context, const std::vector<RulAttr>& attrs, const RulQuery& query, bool dimB) {
  const std::vector<RulAttr> before = attrs;
  const auto count = static_cast<int32_t>(attrs.size());
  RulResult* result = nullptr;
  const int32_t status = dimB ? RulAttrApplicableDimB(context, attrs.data(), count, &query, &result)
                              : RulAttrApplicableDim1(context, attrs.data(), count, &query, &result);
  for (size_t i = 0; i < attrs.size(); ++i) CHECK(SameAttr(attrs[i], before[i]), static_cast<int64_t>(i));
  Outcome outcome{status, {}};
  if (count > RUL_MAX_ATTRIBUTES) {
    CHECK(status == RUL_ERR_CAPACITY, status);
    return outcome;
  }
  CHECK(status >= 0 || IsKnownCode(status), status);
  if (status < 0) return outcome;
  CHECK(result != nullptr);
  CHECK(result->evaluatedCount == status && status <= RUL_MAX_SLOTS, status);
  CHECK(result->otherCount >= 0 && result->evaluatedCount + result->otherCount <= RUL_MAX_ATTRIBUTES);
  for (int32_t i = 0; i < result->evaluatedCount + result->otherCount; ++i)
    CHECK(result->attributeList[i] >= 0 && result->attributeList[i] < count, result->attributeList[i]);
  CHECK(result->groupCount == query.groupCount);
  for (int32_t g = 0; g < query.groupCount; ++g) {
    const RulResultGroup& group = result->groups[g];
    for (int32_t e = 0; e < group.entryCount; ++e) {
      const RulResultEntry& entry = group.entries[e];
      CHECK(entry.slotCount == status, entry.slotCount);
      for (int32_t s = 0; s < status; ++s) {
        const RulResultSlot& slot = entry.slots[s];
        CHECK((slot.flags & ~kAllFlags) == 0, slot.flags);
        if (slot.flags & RUL_VALUE_CHANGED) {
          // The combined copy must be readable, zero-terminated text.
          CHECK(std::strlen(slot.attr.value) <= static_cast<size_t>(slot.attr.valueLength));
          CHECK(std::strlen(slot.attr.code) >= 3);
          CHECK(std::strlen(slot.attr.second) <= static_cast<size_t>(slot.attr.secondLength));
        }
        outcome.flags.push_back(slot.flags);
      }
    }
  }
  return outcome;
}

RulQuery MakeQuery(char qualifier, const RulQueryTime* time, int32_t groups) {
  RulQuery query{};
  query.groupCount = groups;
  query.groups[0] = RulVehicleGroup{{0, 3, 4, 29, 7}, 5, 75};
  query.groups[1] = RulVehicleGroup{{12, 3, 31, -2}, 4, 0};
  query.time = time;
  query.qualifier = qualifier;
  return query;
}

void CheckAttributes(RulParser* context, const std::vector<RulAttr>& listed, const size_t moments[2]) {
  std::vector<char> buffer;
  const std::vector<RulAttr> attrs = Couple(context, listed, buffer);
  for (char qualifier : {'+', '-'}) {
    for (int m = -1; m < 2; ++m) {
      const RulQuery query = MakeQuery(qualifier, m < 0 ? nullptr : &kMoments[moments[m]], m < 0 ? 1 : 2);
      for (bool dimB : {true, false}) {
        // The second evaluation finds the texts parsed: same answers.
        const Outcome first = Evaluate(context, attrs, query, dimB);
        const Outcome second = Evaluate(context, attrs, query, dimB);
        CHECK(first.status == second.status, first.status);
        CHECK(first.flags == second.flags);
      }
    }
  }
}

std::vector<std::string> Split(std::string_view input) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t i = 0; i <= input.size(); ++i) {
    if (i == input.size() || input[i] == kFieldSeparator) {
      fields.emplace_back(input.substr(start, i - start));
      start = i + 1;
    }
  }
  return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  uint32_t hash = 2166136261u;
  for (uint8_t byte : input) hash = (hash ^ byte) * 16777619u;
  const size_t moments[2] = {hash % kMomentCount, (hash >> 8) % kMomentCount};

  RulParser* context = RulParserCreate(nullptr);
  CHECK(context != nullptr);
  if (hash & 0x10000) {
    int32_t switches[RUL_VEHICLE_TYPES];
    for (int32_t t = 0; t < RUL_VEHICLE_TYPES; ++t) switches[t] = t == 4 ? 0 : 1;
    CHECK(RulSetAllVehicleTypes(context, switches) == RUL_OK);
  }

  AttributeList list;
  std::vector<std::string> ruleTexts;
  const std::vector<std::string> fields = Split(input);
  if (fields.size() == 1) {
    const std::string& text = fields[0];
    ruleTexts.push_back(text);
    list.Add("A7B+4", "0001", "1");
    list.Add("A5B+", "", "1\\" + text);
    list.Add("A5B+", "??7?", "1\\" + text);
    list.Add("A5B-0", "", "1\\" + text);
    list.Add("A71+4", "00000000001", "");
    list.Add("A51+", "", text);
    list.Add("A51+", "0000~", text);
  } else {
    for (size_t i = 0; i + 2 < fields.size(); i += 3) {
      list.Add(fields[i], fields[i + 1], fields[i + 2]);
      if (ruleTexts.size() < kMaxRuleTexts) {
        const std::string& second = fields[i + 2];
        const size_t slash = second.find('\\');
        ruleTexts.push_back(slash == std::string::npos ? second : second.substr(slash + 1));
      }
    }
  }
  list.Seal();

  for (const std::string& text : ruleTexts) CheckRuleText(context, text, moments);
  CheckAttributes(context, list.attrs, moments);
  CHECK(RulParserDestroy(context) == RUL_OK);
  return 0;
}
