// Restrictions of a stretch listed per travel direction for the request's vehicle: gathered
// from the attributes, decided by the rule library in batches it can hold, recorded for the
// route engine.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "navigation/route_rules.h"
#include "navigation/route_rules_text.h"

using route_rules::CharAt;
using route_rules::IsType;
using route_rules::LeadingNumber;

namespace {

// Bits of SegmentRestrictions::flags. The two want bits come in set by the caller and are only
// read here; the two time bits are results, cleared at the start of the callback and set again per
// direction.
constexpr uint32_t kWantAgainst = 0x04;
constexpr uint32_t kWantAlong = 0x08;
constexpr uint32_t kTimeMetAgainst = 0x10;
constexpr uint32_t kTimeMetAlong = 0x20;
// Bits of RestrictionEntry::flags, a different word. The first is added once all batches of a
// direction are decided, the second is usually given when the entry is appended.
constexpr uint32_t kEntryTimeApplied = 0x01;
constexpr uint32_t kEntryTimeBit = 0x02;

// Bits of LinkTiming::flags. The request's direction sense chooses which of the first two is
// looked at.
constexpr uint32_t kTimingIfSense = 0x01;
constexpr uint32_t kTimingOtherwise = 0x02;
constexpr uint32_t kTimingExtra = 0x04;
constexpr uint32_t kTimingValid = 0x08;

// Value positions: whether a restriction carries conditions ("7B", "4B"); a "7B"'s family
// ('P', 'R') and side ('B', 'C', 'E'), a "4B"'s block mark; a prohibition ending at a block.
constexpr int kConditionMark7B = 3;
constexpr int kConditionMark4B = 2;
constexpr int kKindAt = 1;
constexpr int kSideAt = 2;
constexpr int kBlockMarkAt = 4;
// A condition split over several attributes ends its text with the piece mark's ']'.
constexpr int32_t kCoupledMinLength = 8;
// Manoeuvre kinds run from 2 to 7, so 1 is free for blocks and 0 can mean that nothing is
// recorded.
constexpr uint8_t kKindBlock = 1;

// Decides what counts towards the batch limit; "5B" conditions do not count and go along with
// every batch.
bool IsRestriction(const RulAttr& a) { return IsType(a, "7B") || IsType(a, "4B"); }
// CharAt gives '\0' beyond the end of a text, so a value too short to hold the mark counts as
// unconditional.
bool Marked(char c) { return c != '\0' && c != ' ' && c != '0'; }

// The engine's kind of a "7B" by its value characters 1 and 2, 0 for none.
uint8_t ManoeuvreKind(const RulAttr& a) {
  if (a.valueLength < 3) return 0;
  const char family = a.value[kKindAt], side = a.value[kSideAt];
  // The family gives the base and the side the offset: 'P' with 'B' is 2 + 0 = 2, 'R' with 'E' is
  // 5 + 2 = 7. An unknown character in either place gives 0.
  const int base = family == 'P' ? 2 : family == 'R' ? 5 : 0;
  const int offset = side == 'B' ? 0 : side == 'C' ? 1 : side == 'E' ? 2 : -1;
  return base == 0 || offset < 0 ? 0 : static_cast<uint8_t>(base + offset);
}

// Whether the code's direction mark (character 3, or 4 in a five-character code) lets the
// restriction hold for travel marked `sign`.
bool HoldsFor(const RulAttr& a, char sign) {
  // The kind field holds the length of the code. A code of three characters carries no mark and
  // holds both ways; one ending in "-+" holds for either sign, one ending in "B-" only for '-'.
  return a.kind < 4 || CharAt(a.code, a.kind, 3) == sign || (a.kind >= 5 && CharAt(a.code, a.kind, 4) == sign);
}

// A full list drops further restrictions silently; the limit counts for each direction by itself.
void Append(RestrictionEntry* list, int32_t* count, uint8_t kind, uint32_t identifier, bool bit0, bool bit1) {
  if (*count >= kRestrictionListCapacity) return;
  RestrictionEntry& e = list[(*count)++];
  // The list is reused from stretch to stretch, so the entry is cleared before its fields are set.
  e = RestrictionEntry{};
  e.flags = (bit0 ? kEntryTimeApplied : 0) | (bit1 ? kEntryTimeBit : 0);
  e.kind = kind;
  e.identifier = identifier;
}

// The common loop of both recorders, which differ only in `kindOf`. An attribute that holds both
// ways is appended to both lists under the same identifier, the number that opens its condition
// text.
template <typename KindFn>
void Record(const RulAttr* list, int32_t count, int32_t mode, bool fillAgainst, bool fillAlong, bool bit0, bool bit1,
            SegmentRestrictions* out, KindFn kindOf) {
  if (mode == route_rules::kModeUnrestricted) return;
  for (int32_t i = 0; i < count; ++i) {
    const RulAttr& a = list[i];
    // CollectApplicableAttrs leaves empty entries for restrictions that do not apply; their null
    // code is what keeps them out here.
    if (a.code == nullptr || a.kind < 1) continue;
    const uint8_t kind = kindOf(a);
    if (kind == 0) continue;
    const auto number = static_cast<uint32_t>(LeadingNumber(a.second, a.secondLength));
    if (fillAgainst && HoldsFor(a, '-')) Append(out->against, &out->againstCount, kind, number, bit0, bit1);
    if (fillAlong && HoldsFor(a, '+')) Append(out->along, &out->alongCount, kind, number, bit0, bit1);
  }
}

// The gathered list of the stretch: restrictions and conditions in item order.
struct Gathered {
  RulAttr list[kRestrictionListCapacity];
  int32_t count = 0;
  bool unconditional = true;
};

// Keeps the "7B", "5B" and "4B" attributes and finds out whether any restriction carries a
// condition. Only then does the callback need the rule library. The entries point into the texts
// of `in`, so they are valid no longer than it is.
void Gather(const AttributeList& in, int32_t config, Gathered* g) {
  const int32_t items = std::clamp<int32_t>(in.count, 0, GEODEX_MAX_ATTRIBUTES);
  for (int32_t i = 0; i < items; ++i) {
    const RulAttr a = route_rules::AttrOf(in.items[i]);
    const char type = CharAt(a.code, a.kind, 1);
    if (CharAt(a.code, a.kind, 2) != 'B' || (type != '7' && type != '5' && type != '4')) continue;
    if (type == '7') {
      const char mark = CharAt(a.value, a.valueLength, kConditionMark7B);
      if (Marked(mark)) g->unconditional = false;
      // The flag is already cleared at this point, so leaving the restriction out still sends the
      // rest of the list down the conditional path.
      if (config == kConfigNoRestrictions && (mark == '2' || mark == '3')) continue;
      if (config == kConfigNoRestrictions && (mark == '4' || mark == '5')) g->unconditional = true;
    } else if (type == '4' && Marked(CharAt(a.value, a.valueLength, kConditionMark4B))) {
      g->unconditional = false;
    }
    g->list[g->count++] = a;
  }
}

bool Contains(const RulAttr& a, const char* needle) {
  const int32_t n = static_cast<int32_t>(std::strlen(needle));
  // The search is bounded by the given length and not by a terminator; a missing text contains
  // nothing.
  for (int32_t i = 0; a.second != nullptr && i + n <= a.secondLength; ++i)
    if (std::memcmp(a.second + i, needle, static_cast<size_t>(n)) == 0) return true;
  return false;
}

// Without a time to evaluate them at, a time-conditioned condition and its restriction go.
void DropTimedPairs(Gathered* g) {
  bool dropped[kRestrictionListCapacity] = {};
  for (int32_t i = 0; i < g->count; ++i) {
    const RulAttr& c = g->list[i];
    // Only conditions with a "T(" in the text are dropped, and a text that opens with a backslash
    // is kept even then.
    if (!IsType(c, "5B") || !Contains(c, "T(") || CharAt(c.second, c.secondLength, 0) == '\\') continue;
    const int32_t number = LeadingNumber(c.second, c.secondLength);
    for (int32_t j = 0; j < g->count; ++j) {
      const RulAttr& r = g->list[j];
      // Each condition takes the first "7B" with its number that is not yet taken, so two
      // conditions numbered 12 remove two restrictions numbered 12. A condition without a partner
      // stays in the list.
      if (dropped[j] || !IsType(r, "7B") || LeadingNumber(r.second, r.secondLength) != number) continue;
      dropped[i] = dropped[j] = true;
      break;
    }
  }
  // Closes the gaps in place. `kept` never runs ahead of `i`, so no entry is overwritten before it
  // is read, and the order stays as gathered.
  int32_t kept = 0;
  for (int32_t i = 0; i < g->count; ++i)
    if (!dropped[i]) g->list[kept++] = g->list[i];
  g->count = kept;
}

void RecordFor(const RouteRequest& request, const RulAttr* list, int32_t count, bool fillAgainst, bool fillAlong,
               bool bit0, bool bit1, SegmentRestrictions* out) {
  const auto record = request.noBlocks != 0 ? RecordRestrictionsNoBlocks : RecordRestrictions;
  record(list, count, request.config[0], request.mode, fillAgainst, fillAlong, bit0, bit1, out);
}

// The moment at which a stretch is decided, when the request evaluates over time.
bool MomentOf(const RouteRequest& request, const LinkTiming* timing, RulQueryTime* moment) {
  // On false, `moment` is left unwritten and must not be handed to the rule library.
  if (timing == nullptr || request.controlByte == 0 || !(timing->flags & kTimingValid)) return false;
  if (!(timing->flags & (request.directionSense != 0 ? kTimingIfSense : kTimingOtherwise))) return false;
  // The offsets are in minutes, hence the factor 60. With an offset 60 minutes above the
  // request's, 120 seconds ahead give 3600 + 120 = 3720 seconds after departure, and 120 seconds
  // behind give 3600 - 120 = 3480.
  const int32_t delta = timing->timeOffset - request.timeOffset;
  const int32_t seconds =
      request.directionSense == 1 ? timing->secondsAhead + 60 * delta : 60 * delta - timing->secondsBehind;
  AddSecondsToTime(request.departure, seconds, &moment->start);
  moment->span = (timing->flags & kTimingExtra) ? timing->extra : 0;
  return true;
}

// One direction decided in batches of at most kRestrictionsPerEvaluation restrictions, each
// batch with every other entry of the list, and recorded; false (nothing recorded) when the
// rule library refuses a batch.
bool DecideDirection(const RouteRequest& request, const RulAttr* list, int32_t count, const RulQuery& query,
                     bool against, bool timeBit, SegmentRestrictions* out, bool* met) {
  int32_t* listCount = against ? &out->againstCount : &out->alongCount;
  RestrictionEntry* entries = against ? out->against : out->along;
  // Remembers where the direction's list stood, so that a refused batch also takes back what
  // earlier batches appended.
  const int32_t start = *listCount;
  const auto total = static_cast<int32_t>(std::count_if(list, list + count, IsRestriction));
  bool anyApplied = false;
  RulAttr batch[kRestrictionListCapacity];
  RulAttr collected[kRestrictionListCapacity];
  // With 45 restrictions and 20 to a batch, the batches hold 20, 20 and 5. Without any restriction
  // the library is not called and the direction counts as decided.
  for (int32_t first = 0; first < total; first += kRestrictionsPerEvaluation) {
    // Every entry but the restrictions outside [first, first + 20), in list order.
    int32_t size = 0;
    // `seen` numbers the restrictions alone, so conditions between them do not shift the batch
    // window.
    for (int32_t i = 0, seen = 0; i < count; ++i) {
      const bool inBatch = !IsRestriction(list[i]) || (seen >= first && seen < first + kRestrictionsPerEvaluation);
      if (IsRestriction(list[i])) ++seen;
      if (inBatch) batch[size++] = list[i];
    }
    RulResult* result = nullptr;
    if (RulAttrApplicableDimB(request.parser, batch, size, &query, &result) < 0 || result == nullptr) {
      *listCount = start;
      *met = false;
      return false;
    }
    bool batchMet = false, batchApplied = false;
    const int32_t evaluated = CollectApplicableAttrs(collected, &batchMet, &batchApplied, result, batch);
    *met = *met || batchMet;
    anyApplied = anyApplied || batchApplied;
    // Recorded at once: a merged copy in the result lives until the next call.
    RecordFor(request, collected, evaluated, against, !against, false, timeBit, out);
  }
  // Whether a time rule applied is known for the direction only after its last batch, so the bit
  // is put on all entries of this call afterwards, those of earlier batches included.
  if (anyApplied)
    for (int32_t k = start; k < *listCount; ++k) entries[k].flags |= kEntryTimeApplied;
  return true;
}

}  // namespace

// Under the default configuration only "4B" blocks with at least two value characters are recorded
// and every "7B" is passed over. Otherwise each "4B" is a block and a "7B" gets its manoeuvre
// kind.
void RecordRestrictions(const RulAttr* list, int32_t count, int32_t config, int32_t mode, bool fillAgainst,
                        bool fillAlong, bool bit0, bool bit1, SegmentRestrictions* out) {
  Record(list, count, mode, fillAgainst, fillAlong, bit0, bit1, out, [config](const RulAttr& a) -> uint8_t {
    if (config == kConfigDefault) return IsType(a, "4B") && a.valueLength >= 2 ? kKindBlock : 0;
    if (IsType(a, "4B")) return kKindBlock;
    return IsType(a, "7B") ? ManoeuvreKind(a) : 0;
  });
}

void RecordRestrictionsNoBlocks(const RulAttr* list, int32_t count, int32_t config, int32_t mode, bool fillAgainst,
                                bool fillAlong, bool bit0, bool bit1, SegmentRestrictions* out) {
  Record(list, count, mode, fillAgainst, fillAlong, bit0, bit1, out, [config](const RulAttr& a) -> uint8_t {
    if (IsType(a, "4B")) {
      const char mark = CharAt(a.value, a.valueLength, kKindAt);
      return a.valueLength >= 2 && mark != 'B' && mark != 'E' ? kKindBlock : 0;
    }
    if (config == kConfigDefault || !IsType(a, "7B")) return 0;
    const char block = CharAt(a.value, a.valueLength, kBlockMarkAt);
    // Only the 'P' family is checked for a block mark: a value like "1PB0B" is passed over, while
    // "1RB0B" is still recorded as kind 5.
    if (CharAt(a.value, a.valueLength, kKindAt) == 'P' && (block == 'B' || block == 'E')) return 0;
    return ManoeuvreKind(a);
  });
}

int32_t CollectApplicableAttrs(RulAttr* out, bool* met, bool* applied, const RulResult* result, const RulAttr* handed) {
  *met = *applied = false;
  // The counts come from the library and are held to the array sizes before they are used as loop
  // limits.
  const int32_t evaluated = std::clamp(result->evaluatedCount, 0, kRestrictionsPerEvaluation);
  for (int32_t i = 0; i < evaluated; ++i) out[i] = RulAttr{};
  const int32_t groups = std::clamp(result->groupCount, 0, RUL_MAX_GROUPS);
  for (int32_t g = 0; g < groups; ++g) {
    const RulResultGroup& group = result->groups[g];
    const int32_t entries = std::clamp(group.entryCount, 0, RUL_MAX_ENTRIES);
    for (int32_t e = 0; e < entries; ++e) {
      for (int32_t i = 0; i < evaluated; ++i) {
        const RulResultSlot& slot = group.entries[e].slots[i];
        // `met` also counts time rules of slots that do not apply; `applied` needs both flags on
        // the same slot.
        const bool timed = (slot.flags & RUL_TIME_DEPENDENT) != 0;
        *met = *met || timed;
        if (!(slot.flags & RUL_APPLIES)) continue;
        *applied = *applied || timed;
        // The first group entry in which a restriction applies supplies its attribute; later ones
        // can still raise the two time flags.
        if (out[i].code != nullptr) continue;
        // Slot i stands for the i-th evaluated restriction, and this index leads back to its place
        // in the batch. A changed value is taken from the slot instead, because the handed
        // attribute still has the old text.
        const int32_t index = result->attributeList[i];
        if (slot.flags & RUL_VALUE_CHANGED)
          out[i] = slot.attr;
        else if (index >= 0 && index < kRestrictionListCapacity)
          out[i] = handed[index];
      }
    }
  }
  return evaluated;
}

void InterpretRestrictionAttrs(const AttributeList* in, uintptr_t timingWord, void* out, uintptr_t context) {
  auto* restrictions = static_cast<SegmentRestrictions*>(out);
  const auto* request = reinterpret_cast<const RouteRequest*>(context);
  // Results are reset before the early return, so that a stretch without attributes does not keep
  // those of an earlier one.
  restrictions->flags &= ~(kTimeMetAgainst | kTimeMetAlong);
  restrictions->againstCount = restrictions->alongCount = 0;
  if (in == nullptr || request == nullptr) return;
  const bool wantAgainst = (restrictions->flags & kWantAgainst) != 0;
  const bool wantAlong = (restrictions->flags & kWantAlong) != 0;

  Gathered g;
  Gather(*in, request->config[0], &g);
  // Without conditions there is nothing to decide, so the list is recorded as it stands and the
  // rule library is not called.
  if (g.unconditional) return RecordFor(*request, g.list, g.count, wantAgainst, wantAlong, false, true, restrictions);
  if (request->controlByte == 0 && g.count > 0) DropTimedPairs(&g);
  // Without a parser no condition can be decided, so the remaining restrictions are recorded as if
  // they all applied.
  if (request->parser == nullptr)
    return RecordFor(*request, g.list, g.count, wantAgainst, wantAlong, false, true, restrictions);

  const RulAttr* list = g.list;
  int32_t count = g.count;
  RulAttr coupled[kRestrictionListCapacity];
  char buffer[kCouplingBufferBytes];
  // The length test comes first and also keeps an empty text from being read at index -1.
  const bool split = std::any_of(g.list, g.list + g.count, [](const RulAttr& a) {
    return a.secondLength >= kCoupledMinLength && a.second[a.secondLength - 1] == ']';
  });
  if (split) {
    count = RULCoupleAttributes(request->parser, g.list, g.count, buffer, kCouplingBufferBytes, coupled,
                                kRestrictionListCapacity);
    // When coupling fails, both lists stay empty, as their counts were set to 0 above.
    if (count < 0) return;
    list = coupled;
  }
  const auto* timing = reinterpret_cast<const LinkTiming*>(timingWord);
  // Each direction gets a query of its own with its sign as qualifier. A refusal in one does not
  // keep the other from being decided.
  for (const bool against : {true, false}) {
    if (!(against ? wantAgainst : wantAlong)) continue;
    RulQuery query{};
    std::copy(request->config, request->config + RUL_MAX_ENTRIES, query.groups[0].entries);
    query.groups[0].entryCount = request->configCount;
    query.groups[0].measure = request->vehicleWord;
    query.groupCount = 1;
    query.qualifier = against ? '-' : '+';
    // Declared outside the `if` because the query keeps its address until DecideDirection returns.
    RulQueryTime moment;
    if (MomentOf(*request, timing, &moment)) query.time = &moment;
    // Looks at the timing alone, so the bit can be set even when MomentOf gives no time to
    // evaluate at.
    const bool timeBit =
        timing != nullptr && (timing->flags & (request->directionSense != 0 ? kTimingIfSense : kTimingOtherwise));
    bool met = false;
    if (DecideDirection(*request, list, count, query, against, timeBit, restrictions, &met) && met)
      restrictions->flags |= against ? kTimeMetAgainst : kTimeMetAlong;
  }
}
