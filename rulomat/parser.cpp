/*
 * Turns a rule text into a chain of rule nodes by recursive descent with one token of lookahead.
 * parseRuleText checks its arguments, copies the text into a local buffer and runs Parser on it.
 * Each parse method starts with token_ on the first token of its part and leaves it on the first
 * token after it. Errors inside the parser are thrown as Failed and become a return code in
 * parseRuleText. parserFreeTree hands finished chains or trees back to the record pool.
 */
#include "parser.h"

#include <algorithm>
#include <cstring>

#include "scanner.h"

namespace rulomat {

namespace {

// Largest values the record fields hold; a larger number makes the text
// invalid rather than being cut to its low bits.
constexpr uint32_t kMaxVehicleType = 255;
constexpr uint32_t kMaxComparisonValue = 65535;
// Also keeps negated values in range: an int8_t field holds -127 to 127.
constexpr uint32_t kMaxByteField = 127;
constexpr uint32_t kMaxYearField = 32767;
constexpr uint32_t kMaxPriority = INT32_MAX;
constexpr uint32_t kMaxZone = kZoneCount - 1;
// Room for the longest text and the two zero bytes written after it.
constexpr size_t kWorkBufferSize = kMaxRuleTextLength + 2;

struct Failed {};  // thrown inside the parser only; any error invalidates the text

class Parser {
 public:
  // Reads the first token at once, so construction itself can throw Failed and must happen inside
  // the try block.
  Parser(const char* text, RulRecordPool* pool) : scanner_(text), pool_(pool) { advance(); }

  // Appends through last, so the chain keeps the order of the text. *first is set as soon as one
  // rule is parsed, which is why the caller clears it again on failure.
  int32_t parseText(RulNode** first) {
    if (token_ == kTokenEnd) return 0;
    RulNode* last = nullptr;
    while (token_ != kTokenEnd) {
      RulNode* rule = parseRule();
      if (last == nullptr)
        *first = rule;
      else
        last->rule.next = rule;
      last = rule;
    }
    return 1;
  }

 private:
  void advance() {
    token_ = scanner_.next();
    if (token_ == kTokenInvalid) throw Failed{};
  }
  void expect(int32_t token) {
    if (token_ != token) throw Failed{};
    advance();
  }
  // The value is taken before advance, which moves the scanner on to the next token.
  uint32_t expectNumber(uint32_t limit) {
    if (token_ != kTokenNumber || scanner_.number() > limit) throw Failed{};
    const uint32_t value = scanner_.number();
    advance();
    return value;
  }

  // recordAlloc hands out zeroed records, so the parse methods can rely on null links, depth 0, an
  // empty mask and kCompareNone without setting them.
  RulNode* newNode(NodeType type) {
    RulNode* node = nullptr;
    if (recordAlloc(pool_, &node) != RUL_OK) throw Failed{};
    node->type = type;
    return node;
  }

  // After the kind letter, the P, V and T clauses may come in any order, each at most once.
  RulNode* parseRule() {
    if (token_ != 'A' && token_ != 'N') throw Failed{};
    RulNode* rule = newNode(kRuleNode);
    rule->rule.kind = static_cast<char>(token_);
    rule->rule.priority = kNoPriority;
    advance();
    bool hasPriority = false;
    bool hasConditions = false;
    // The flag is set only after a whole clause has been read, and the break skips it. A lone kind
    // letter is therefore rejected, while a priority alone is enough.
    for (;; hasConditions = true) {
      if (token_ == 'P') {
        if (hasPriority) throw Failed{};
        hasPriority = true;
        advance();
        expect('(');
        rule->rule.priority = static_cast<int32_t>(expectNumber(kMaxPriority));
        expect(')');
      } else if (token_ == 'V' || token_ == 'T') {
        const bool vehicle = token_ == 'V';
        // The reference serves both as the test for a repeated clause and as the place where the
        // new tree is stored.
        RulNode*& slot = vehicle ? rule->rule.vehicle : rule->rule.time;
        if (slot != nullptr) throw Failed{};
        advance();
        expect('(');
        slot = vehicle ? parseVehicle() : parseTime();
        expect(')');
        // Takes the deeper of the two trees: a rule with a leaf and a tree of depth 2 ends at 3.
        rule->depth = std::max<uint16_t>(rule->depth, static_cast<uint16_t>(slot->depth + 1));
      } else {
        break;
      }
    }
    if (!hasConditions) throw Failed{};
    return rule;
  }

  RulNode* newOperator(char op, RulNode* left, RulNode* right) {
    RulNode* node = newNode(kOperatorNode);
    node->op.left = left;
    node->op.right = right;
    node->op.op = op;
    node->depth = static_cast<uint16_t>(std::max(left->depth, right->depth) + 1);
    return node;
  }

  // Each new operator takes the tree so far as its left child, so a - b + c is grouped as (a - b)
  // + c. The order matters because difference does not associate.
  RulNode* parseVehicle() {
    RulNode* tree = parseVehicleTerm();
    while (token_ == '+' || token_ == '-') {
      const char op = static_cast<char>(token_);
      advance();
      tree = newOperator(op, tree, parseVehicleTerm());
    }
    return tree;
  }

  RulNode* parseVehicleTerm() {
    RulNode* node = newNode(kVehicleNode);
    node->vehicle.type = static_cast<uint8_t>(expectNumber(kMaxVehicleType));
    // Without braces the comparison stays kCompareNone and the value 0.
    if (token_ != '{') return node;
    advance();
    expect('O');
    switch (token_) {
      case '<': node->vehicle.comparison = kCompareLess; break;
      case kTokenLe: node->vehicle.comparison = kCompareLessEqual; break;
      case '=': node->vehicle.comparison = kCompareEqual; break;
      case kTokenGe: node->vehicle.comparison = kCompareGreaterEqual; break;
      case '>': node->vehicle.comparison = kCompareGreater; break;
      default: throw Failed{};
    }
    advance();
    node->vehicle.value = static_cast<uint16_t>(expectNumber(kMaxComparisonValue));
    expect('}');
    return node;
  }

  // "*" binds less tightly than "+" and "-".
  RulNode* parseTime() {
    RulNode* tree = parseTimeSum();
    while (token_ == '*') {
      advance();
      // The right operand is a whole sum, so [a] * [b] + [c] is grouped as [a] * ([b] + [c]).
      tree = newOperator('*', tree, parseTimeSum());
    }
    return tree;
  }

  RulNode* parseTimeSum() {
    RulNode* tree = parseTimePrimary();
    while (token_ == '+' || token_ == '-') {
      const char op = static_cast<char>(token_);
      advance();
      tree = newOperator(op, tree, parseTimePrimary());
    }
    return tree;
  }

  // Square brackets enclose either a nested expression or a single term; a round bracket right
  // after the opening one marks the term. A nested expression returns its inner tree without a
  // node of its own, so grouping adds no depth.
  RulNode* parseTimePrimary() {
    expect('[');
    if (token_ != '(') {
      RulNode* inner = parseTime();
      expect(']');
      return inner;
    }
    advance();
    RulNode* term = newNode(kTimeNode);
    RulTimeSpec& timeSpec = term->time;
    parseStart(timeSpec);
    expect(')');
    expect('{');
    parseDuration(timeSpec);
    expect('}');
    expect(']');
    return term;
  }

  // An optional field: its letter (or minus token) and a number.
  template <typename Field>
  bool parseField(unsigned char letter, uint32_t limit, uint32_t maskBit, RulTimeSpec& timeSpec, Field& field) {
    // When neither form of the letter is present, the token, field and mask bit stay as they were,
    // and the caller can try another letter.
    bool negative;
    if (token_ == letter)
      negative = false;
    else if (token_ == minusTokenFor(letter))
      negative = true;
    else
      return false;
    advance();
    const auto value = static_cast<int32_t>(expectNumber(limit));
    field = static_cast<Field>(negative ? -value : value);
    timeSpec.mask |= maskBit;
    return true;
  }

  // Fields are optional but their order is fixed. One that is out of order stays unread and makes
  // the expect after parseStart fail.
  void parseStart(RulTimeSpec& timeSpec) {
    parseField('y', kMaxYearField, kStartYear, timeSpec, timeSpec.year);
    const bool month = parseField('M', kMaxByteField, kStartMonth, timeSpec, timeSpec.month);
    // A week is tried only when there is no month, and after a week only a weekday may follow.
    // Without either, the other branch still accepts a day or weekday field.
    if (!month && parseField('w', kMaxByteField, kStartWeek, timeSpec, timeSpec.week)) {
      parseField('t', kMaxByteField, kStartWeekday, timeSpec, timeSpec.weekday);
    } else {
      // The chain stops at the first field found, so at most one of the four is stored.
      parseField('d', kMaxByteField, kStartDay, timeSpec, timeSpec.day) ||
          parseField('f', kMaxByteField, kStartFirstWeekday, timeSpec, timeSpec.firstWeekday) ||
          parseField('l', kMaxByteField, kStartLastWeekday, timeSpec, timeSpec.lastWeekday) ||
          parseField('t', kMaxByteField, kStartWeekday, timeSpec, timeSpec.weekday);
    }
    parseField('h', kMaxByteField, kStartHour, timeSpec, timeSpec.hour);
    parseField('m', kMaxByteField, kStartMinute, timeSpec, timeSpec.minute);
    parseField('s', kMaxByteField, kStartSecond, timeSpec, timeSpec.second);
    parseZones(timeSpec, 0, kStartZoneLimit - 1, kStartZones);
  }

  void parseDuration(RulTimeSpec& timeSpec) {
    parseField('y', kMaxByteField, kDurationYears, timeSpec, timeSpec.years);
    parseField('M', kMaxByteField, kDurationMonths, timeSpec, timeSpec.months);
    parseField('w', kMaxByteField, kDurationWeeks, timeSpec, timeSpec.weeks);
    parseField('d', kMaxByteField, kDurationDays, timeSpec, timeSpec.days);
    parseField('h', kMaxByteField, kDurationHours, timeSpec, timeSpec.hours);
    parseField('m', kMaxByteField, kDurationMinutes, timeSpec, timeSpec.minutes);
    parseField('s', kMaxByteField, kDurationSeconds, timeSpec, timeSpec.seconds);
    parseZones(timeSpec, kStartZoneLimit, kMaxZone, kDurationZones);
  }

  // Zones may repeat, since setting a bit twice changes nothing. Zone 53 belongs to a duration and
  // sets bit 5 of byte 6; in a start it is an error.
  void parseZones(RulTimeSpec& timeSpec, uint32_t lowest, uint32_t highest, uint32_t maskBit) {
    while (token_ == 'z') {
      advance();
      const uint32_t zone = expectNumber(kMaxZone);
      if (zone < lowest || zone > highest) throw Failed{};
      timeSpec.zones[zone / 8] |= static_cast<uint8_t>(1u << (zone % 8));
      timeSpec.mask |= maskBit;
    }
  }

  Scanner scanner_;
  RulRecordPool* pool_;
  int32_t token_ = kTokenEnd;
};

}  // namespace

int32_t parseRuleText(const char* text, int32_t length, RulNode** first, RulRecordPool* pool) {
  if (text == nullptr || first == nullptr || pool == nullptr || length < 0) return RUL_ERR_ARGUMENT;
  *first = nullptr;
  if (length > kMaxRuleTextLength) return RUL_ERR_TOO_LONG;
  char buffer[kWorkBufferSize];
  // The text needs no terminator of its own. The nodes store numbers and links to other nodes, not
  // pointers into this buffer, so they outlive it.
  std::memcpy(buffer, text, static_cast<size_t>(length));
  buffer[length] = '\0';
  buffer[length + 1] = '\0';
  try {
    Parser parser(buffer, pool);
    return parser.parseText(first);
  } catch (const Failed&) {
    *first = nullptr;
    return RUL_ERR_ARGUMENT;
  }
}

// Recurses into vehicle, time and left operands but loops over right operands and following rules,
// so a long rule chain does not deepen the stack. The next link is read before recordFree, which
// opens the record to reuse.
void parserFreeTree(RulRecordPool* pool, RulNode* node) {
  while (node != nullptr) {
    RulNode* next = nullptr;
    switch (node->type) {
      case kRuleNode:
        parserFreeTree(pool, node->rule.vehicle);
        parserFreeTree(pool, node->rule.time);
        next = node->rule.next;
        break;
      case kOperatorNode:
        parserFreeTree(pool, node->op.left);
        next = node->op.right;
        break;
      default: break;
    }
    recordFree(pool, node);
    node = next;
  }
}

}  // namespace rulomat
