// The node record: one rule of a text, or one node of its vehicle or time
// expression tree. Every node comes from a RulRecordPool.
#pragma once

#include <cstdint>

#include "rulomat.h"

namespace rulomat {

enum NodeType : uint8_t {
  kRuleNode = 'R',
  kOperatorNode = 'O',
  kVehicleNode = 'V',
  kTimeNode = 'T',
};

enum Comparison : uint8_t {
  kCompareNone = 0,
  kCompareLess = 1,
  kCompareLessEqual = 2,
  kCompareEqual = 3,
  kCompareGreaterEqual = 4,
  kCompareGreater = 5,
};

constexpr int32_t kNoPriority = -1;

// Mask bits of a time term.
enum TimeMask : uint32_t {
  kStartYear = 0x1,
  kStartMonth = 0x2,
  kStartWeek = 0x4,
  kStartDay = 0x8,
  kStartFirstWeekday = 0x10,
  kStartLastWeekday = 0x20,
  kStartWeekday = 0x40,
  kStartHour = 0x80,
  kStartMinute = 0x100,
  kStartSecond = 0x200,
  kStartZones = 0x400,
  kDurationYears = 0x800,
  kDurationMonths = 0x1000,
  kDurationWeeks = 0x2000,
  kDurationDays = 0x4000,
  kDurationHours = 0x8000,
  kDurationMinutes = 0x10000,
  kDurationSeconds = 0x20000,
  kDurationZones = 0x40000,
};

constexpr int kZoneCount = 100;  // zones 0..49 belong to a start, 50..99 to a duration
constexpr int kStartZoneLimit = 50;

// Start and duration of a time term. Each field is meaningful only when its
// mask bit is set; a value written with a minus token is stored negated.
struct RulTimeSpec {
  uint32_t mask;
  int16_t year;
  int8_t month;
  int8_t week;
  int8_t day;
  int8_t firstWeekday;
  int8_t lastWeekday;
  int8_t weekday;
  int8_t hour;
  int8_t minute;
  int8_t second;
  int8_t years;
  int8_t months;
  int8_t weeks;
  int8_t days;
  int8_t hours;
  int8_t minutes;
  int8_t seconds;
  uint8_t zones[kZoneCount / 8 + 1];  // zone z is bit z % 8 of byte z / 8
};

struct RuleFields {
  int32_t priority;  // kNoPriority when the rule has none
  char kind;         // 'A' or 'N'
  RulNode* vehicle;
  RulNode* time;
  RulNode* next;  // next rule of the same text
};

struct OperatorFields {
  RulNode* left;
  RulNode* right;
  char op;  // '+', '-' or '*'
};

struct VehicleFields {
  uint8_t type;  // 0 matches every vehicle type
  uint8_t comparison;
  uint16_t value;
};

}  // namespace rulomat

struct RulNode {
  uint8_t type;
  uint16_t depth;  // 0 for a leaf, one more than the deepest child otherwise
  // Links of the pool's live list; liveNext also links the free list.
  RulNode* livePrev;
  RulNode* liveNext;
  bool live;
  union {
    rulomat::RuleFields rule;
    rulomat::OperatorFields op;
    rulomat::VehicleFields vehicle;
    rulomat::RulTimeSpec time;
  };
};
