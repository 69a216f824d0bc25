// Road classes priced and closed per travel direction, and the cost models and figures
// installed with the callbacks.
#include "navigation/route_rules.h"

#include <cstring>
#include <initializer_list>

#include "navigation/route_rules_text.h"

using route_rules::CharAt;
using route_rules::IsType;

// Turn costs by the engine's turn sector, counter-clockwise from straight on (4: a left turn of
// 90 degrees, 8: back, 12: a right turn of 90 degrees). The second table is the first mirrored
// about sector 8.
const CostModel kCostModelLeftTurnsDearer{
    {0, 2000, 6000, 12000, 20000, 30000, 50000, 120000, 240000, 120000, 60000, 20000, 10000, 6000, 3000, 1000}};
// Entry i equals entry 16 - i of the table above: sector 4 costs 10000 here and 20000 there, and
// sector 12 the reverse. A change to one table needs the mirrored change in the other.
const CostModel kCostModelRightTurnsDearer{
    {0, 1000, 3000, 6000, 10000, 20000, 60000, 120000, 240000, 120000, 50000, 30000, 20000, 12000, 6000, 2000}};
// All entries are 0, so in the shortest mode turns do not influence the choice of route.
const CostModel kCostModelFree{};

namespace {

constexpr int32_t kModeShortest = 2;
constexpr int32_t kModeSlowHighways = 3;
constexpr int32_t kModeNoHighways = 4;
constexpr int32_t kModeFastHighways = 5;
constexpr int32_t kModeSlowMinorRoads = 7;
constexpr int32_t kExtraModeNoTolls = 6;

constexpr int32_t kCostShortest = 2438;
constexpr int32_t kCostHighwaySlow = 3413;  // 25 mph
constexpr int32_t kCostHighwayFast = 898;
constexpr int32_t kCostLinkFast = 1138;

constexpr uint8_t kKindOrdinary = 0;
constexpr uint8_t kKindLink = 1;
constexpr uint8_t kKindHighway = 2;
constexpr uint8_t kKindFree = 3;

// Value positions of a class attribute.
constexpr int kClassAt = 0;
// These are zero-based character positions in the attribute's value, read through CharAt with the
// value's length.
constexpr int kSubClassAt = 1;
constexpr int kSpeedAt = 2;
constexpr int kTollAt = 4;
constexpr int kDoubleCostAt = 9;
constexpr int kNoRestrictionsCloseAt = 10;

constexpr uint32_t kFlagCleared = 0x08;
constexpr uint32_t kOpenIfSense = 0x01;
constexpr uint32_t kOpenOtherwise = 0x02;

// level -1 stands for a half without an accepted class. cost is the price under the chosen mode,
// while speedCost keeps the price of the road's own speed class.
struct HalfValues {
  uint8_t kind = kKindOrdinary;
  int8_t level = -1;
  int32_t cost = 0;
  int32_t speedCost = 0;
};

// The half's flags and value are left alone, so the direction bits and a time offset stored
// earlier survive.
void Write(TravelHalf& half, const HalfValues& v) {
  half.kind = v.kind;
  half.level = v.level;
  half.costA = v.cost;
  half.costB = v.speedCost;
}

// The kind of a class attribute and its forced cost (0: none); false when the attribute is
// passed over.
bool KindOf(char c0, char c1, int32_t config, int32_t mode, uint8_t* kind, int32_t* forced) {
  *forced = 0;
  *kind = kKindOrdinary;
  // strchr also finds the terminating null of the set, so a null c1 has to be ruled out first.
  auto oneOf = [c1](const char* set) { return c1 != '\0' && std::strchr(set, c1) != nullptr; };
  switch (c0) {
    case 'V': *kind = kKindFree; return true;
    case '1':
    case '9':
      // Passing over the attribute leaves the road without values from it, which is how these
      // classes drop out in mode 4 and under the default configuration.
      if (mode == kModeNoHighways || config == kConfigDefault) return false;
      if (mode != route_rules::kModeUnrestricted && c1 == '1') *kind = c0 == '1' ? kKindHighway : kKindLink;
      return true;
    case '2': return true;
    case '3': return oneOf(" FL");
    case '4':
      // In this mode the subclass is not looked at, so subclasses that are otherwise refused are
      // accepted here at the same forced cost.
      if (mode == kModeSlowMinorRoads) {
        *forced = kCostAtOneMph;
      } else if (oneOf(" AEFKLNS")) {
        if (config == kConfigNoRestrictions) *forced = kCostAtOneMph;
      } else if (oneOf("PW")) {
        *forced = kCostAtOneKmh;
      } else {
        return false;
      }
      return true;
    case '8': return oneOf(" LQ");
    default: return false;
  }
}

// The speed cost of the speed class c2; false when c2 names no speed.
bool SpeedCostOf(char c0, char c2, int32_t mode, int32_t* speedCost) {
  // Only class 9 in mode 0 loses the extra 5, and only from '5' or 'I' upwards: '5' gives 55 mph,
  // but 50 for such a link; 'I' gives 85 km/h, but 80.
  const bool link = c0 == '9' && mode == 0;
  double perUnit = 0;
  int32_t speed = 0;
  if (c2 >= '0' && c2 <= '9') {
    const int32_t d = c2 - '0';
    // The smallest speed either branch can give is 5, so the division below never meets a zero.
    speed = link && d >= 5 ? 10 * d : 10 * d + 5;
    perUnit = kCostPerMph;
  } else if (c2 >= 'A' && c2 <= 'Z') {
    const int32_t l = c2 - 'A';
    speed = link && c2 >= 'I' ? 10 * l : 10 * l + 5;
    perUnit = kCostPerKmh;
  } else {
    return false;
  }
  *speedCost = static_cast<int32_t>(perUnit / speed + 0.5);
  return true;
}

// The values of one class attribute; false when it is passed over.
bool ClassValues(const RulAttr& a, int32_t config, int32_t mode, int32_t extraMode, bool noCost, HalfValues* v) {
  const char c0 = CharAt(a.value, a.valueLength, kClassAt);
  const char c1 = CharAt(a.value, a.valueLength, kSubClassAt);
  if (extraMode == kExtraModeNoTolls) {
    const char toll = CharAt(a.value, a.valueLength, kTollAt);
    // With tolls avoided, either of these marks makes the attribute count as absent instead of
    // raising its cost.
    if (toll == '0' || toll == '1') return false;
  }
  int32_t forced = 0;
  if (!KindOf(c0, c1, config, mode, &v->kind, &forced)) return false;
  // This comes after KindOf, so refused classes stay refused. A free road turns ordinary here and
  // then needs a speed class like the others.
  if (noCost) {
    v->kind = kKindOrdinary;
    forced = kCostAtOneMph;
  }
  v->cost = v->speedCost = 0;
  if (v->kind != kKindFree) {
    // The speed is read even when the cost is forced, because speedCost is stored as well and an
    // attribute without a speed class is passed over.
    if (!SpeedCostOf(c0, CharAt(a.value, a.valueLength, kSpeedAt), mode, &v->speedCost)) return false;
    if (forced != 0) {
      v->cost = forced;
    } else if (mode == kModeShortest) {
      // One cost for every speed makes length alone decide between ordinary and highway roads.
      v->cost = kCostShortest;
    } else {
      v->cost = v->speedCost;
      if (CharAt(a.value, a.valueLength, kDoubleCostAt) == 'U') v->cost *= 2;
      // The fixed costs replace the doubled one, so a 'U' has no effect on class 1 in modes 3 and
      // 5, nor on class 9 in mode 5.
      if (mode == kModeSlowHighways && c0 == '1') v->cost = kCostHighwaySlow;
      if (mode == kModeFastHighways && c0 == '1') v->cost = kCostHighwayFast;
      if (mode == kModeFastHighways && c0 == '9') v->cost = kCostLinkFast;
    }
  }
  // Set last, this overrides forced, mode and free costs alike; speedCost keeps its value.
  if (config == kConfigDefault) v->cost = kCostFigureDefault;
  // a.kind serves as the length of a.code here. The first character of the code is the level
  // digit, so '3' gives level 3.
  v->level = static_cast<int8_t>(CharAt(a.code, a.kind, 0) - '0');
  return true;
}

bool IsOpen(const TravelHalf& half, uint8_t directionSense) {
  // The request's sense selects the bit: 0x01 when it is nonzero, 0x02 when it is 0.
  return (half.flags & (directionSense != 0 ? kOpenIfSense : kOpenOtherwise)) != 0;
}

// A place attribute: the hours after its value's second backslash give the halves' time
// offset, and the first one met while a direction is open gives the request's.
void ReadPlaceOffset(const AttributeItem& item, FeatureTravelInfo* info, RouteRequest* request) {
  const int32_t length = static_cast<int32_t>(item.nameLength);
  int32_t minutes = 0;
  const int32_t secondSlash = route_rules::SecondBackslash(item.name, length);
  if (secondSlash >= 0) {
    minutes =
        static_cast<int32_t>(route_rules::LeadingDecimal(item.name + secondSlash + 1, length - secondSlash - 1) * 60.0);
    const char mark = CharAt(item.code, static_cast<int32_t>(item.codeLength), 3);
    // An unmarked code sets both halves, '+' only along and '-' only against. Hours of -5.5 are
    // stored as -330 minutes.
    if (mark != '+') info->against.value = minutes;
    if (mark != '-') info->along.value = minutes;
  }
  // A place without a second backslash settles the request's offset too, at 0. Later places leave
  // it alone until offsetKnown is 0 again.
  if (request->offsetKnown == 0 &&
      (IsOpen(info->against, request->directionSense) || IsOpen(info->along, request->directionSense))) {
    request->timeOffset = minutes;
    request->offsetKnown = 1;
  }
}

}  // namespace

const CostModel& CostModelFor(const RouteRequest& request) {
  if (request.mode == kModeShortest) return kCostModelFree;
  // A left turn crosses the oncoming lane in right-hand traffic; the flag mirrors the costs.
  return request.mirroredCost != 0 ? kCostModelRightTurnsDearer : kCostModelLeftTurnsDearer;
}

int32_t CostFigureFor(const RouteRequest& request) {
  // The default configuration wins over the mode, in line with ClassValues, which gives such roads
  // the same figure as their cost.
  if (request.configCount > 0 && request.config[0] == kConfigDefault) return kCostFigureDefault;
  switch (request.mode) {
    case kModeShortest: return kCostFigureMode2;
    case kModeSlowHighways:
    case kModeNoHighways: return kCostFigureMode3And4;
    case kModeFastHighways: return kCostFigureMode5;
    default: return kCostFigureOther;
  }
}

void SetFeatureSpeedCosts(const RulAttr* list, int32_t count, int32_t config, int32_t mode, int32_t extraMode,
                          bool noCost, bool wantAgainst, bool wantAlong, FeatureTravelInfo* info) {
  // An unwanted direction counts as settled from the start, so the loop ends as soon as the wanted
  // ones have values. Until then a later accepted attribute writes a settled direction again if
  // its mark fits.
  bool settledAgainst = !wantAgainst, settledAlong = !wantAlong;
  for (int32_t i = 0; i < count && !(settledAgainst && settledAlong); ++i) {
    const RulAttr& a = list[i];
    if (a.code == nullptr || a.kind < 1 || !IsType(a, "71")) continue;
    HalfValues v;
    if (!ClassValues(a, config, mode, extraMode, noCost, &v)) continue;
    const char mark = CharAt(a.code, a.kind, 3);
    // A code of three characters has no direction mark and serves both directions.
    if (wantAgainst && (a.kind == 3 || mark != '+')) {
      Write(info->against, v);
      settledAgainst = true;
    }
    if (wantAlong && (a.kind == 3 || mark != '-')) {
      Write(info->along, v);
      settledAlong = true;
    }
    // The default configuration drives every accepted road both ways alike.
    if (config == kConfigDefault) {
      // Since an unwanted direction is already settled, its partner takes these values even from
      // an attribute marked for the other side.
      if (settledAgainst) Write(info->along, v);
      if (settledAlong) Write(info->against, v);
    }
  }
}

void InterpretFeatureAttrs(const AttributeList* in, uintptr_t, void* out, uintptr_t context) {
  auto* info = static_cast<FeatureTravelInfo*>(out);
  auto* request = reinterpret_cast<RouteRequest*>(context);
  for (TravelHalf* half : {&info->against, &info->along}) {
    // The reset comes before the null check, so a call without a request or a list still leaves
    // both halves without a level.
    half->level = -1;
    half->flags &= ~kFlagCleared;
  }
  if (request == nullptr || in == nullptr) return;
  const int32_t config = request->config[0];
  RulAttr classes[kRestrictionListCapacity];
  int32_t count = 0;
  // A negative count is read as 0 and a larger one is cut. The classes array has no bound check of
  // its own, so its capacity must not be less than GEODEX_MAX_ATTRIBUTES.
  const int32_t items = in->count < 0 ? 0 : (in->count > GEODEX_MAX_ATTRIBUTES ? GEODEX_MAX_ATTRIBUTES : in->count);
  for (int32_t i = 0; i < items; ++i) {
    const AttributeItem& item = in->items[i];
    const RulAttr a = route_rules::AttrOf(item);
    // Both types handled below end in '1' at this position, so other attributes are skipped with
    // one comparison.
    if (CharAt(a.code, a.kind, 2) != '1') continue;
    if (IsType(a, "21")) {
      ReadPlaceOffset(item, info, request);
    } else if (IsType(a, "71")) {
      classes[count++] = a;
      if (config == kConfigNoRestrictions && a.valueLength > kNoRestrictionsCloseAt) {
        const char closing = a.value[kNoRestrictionsCloseAt];
        // Leaving here keeps both levels at -1 and writes no costs, whatever classes were
        // collected before. That is why pricing waits until the whole list has been read.
        if ((closing == '2' || closing == '3') && a.value[kClassAt] != '4') return;
      }
    }
  }
  SetFeatureSpeedCosts(classes, count, config, request->mode, request->extraMode, request->vehicleValue == 1,
                       (info->against.flags & PATHWERK_TRAVEL_WANTED) != 0,
                       (info->along.flags & PATHWERK_TRAVEL_WANTED) != 0, info);
}

void AddSecondsToTime(const DepartureTime& source, int32_t seconds, RulBrokenTime* out) {
  *out = RulBrokenTime{source.seconds,    source.minutes,   source.hours,
                       source.dayOfMonth, source.month,     source.year,
                       source.dayOfWeek,  source.dayOfYear, -1};
  out->second += seconds;
  // Each unit carries at most once, so with source seconds up to 59 the added seconds must stay
  // within 0 to 60. 23:59:50 plus 20 gives 00:00:10 and moves the day, weekday and day of the year
  // on by one.
  if (out->second >= 60) out->second -= 60, ++out->minute;
  if (out->minute >= 60) out->minute -= 60, ++out->hour;
  if (out->hour >= 24) {
    out->hour -= 24;
    ++out->day;
    ++out->weekday;
    ++out->yearDay;
  }
}
