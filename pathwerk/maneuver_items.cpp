// Manoeuvre items of stretches: what the incoming stretch brings to a node,
// and whether a candidate's items allow the turn onto it.
#include <algorithm>

#include "turn_evaluation.h"

namespace pathwerk {

namespace {

// ManeuverItemsIn turns the incoming stretch's items into two bounded lists, plain identifiers and
// pairs of identifier and flag, and ManeuverItemsTest then reads those lists against a candidate's
// items, so the gathering has to run first. Identifiers can bar the turn or mark it as continuing
// a manoeuvre, while pairs are settled at the end by comparePairs. Kinds 2 and 5 count only
// forward, 4 and 7 only backward. A kind 0 item makes either pass fail at once.
constexpr size_t kMaxItems = 80;
constexpr uint32_t kItemTimed = 0x1;
constexpr uint32_t kItemTimeBit = 0x2;

// In time mode an item of a time-dependent rule that was not evaluated does
// not apply; with the direction flag set it is skipped.
bool skipForTime(const RestrictionEntry& e, bool forward, bool timeMode, bool* timeFlag) {
  // A timed item that also carries kItemTimeBit is applied like an untimed one. Without that bit
  // timeFlag is cleared in both directions, but backward the item still reaches the caller's
  // switch.
  if (!timeMode || !(e.flags & kItemTimed) || (e.flags & kItemTimeBit)) return false;
  *timeFlag = false;
  return forward;
}

bool contains(const std::vector<uint32_t>& list, uint32_t id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

template <typename T>
void pushBounded(std::vector<T>& list, const T& value) {
  // Values past the 80th are dropped without an error, and duplicates take up room.
  if (list.size() < kMaxItems) list.push_back(value);
}

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

// Every unflagged pair needs its twin on the other side (else 4); then the
// flagged pairs of the first list need all (mode 0) or one (other modes) of
// them matched (else 2).
int32_t comparePairs(const Pairs& first, const Pairs& second, uint8_t mode) {
  auto has = [](const Pairs& list, uint32_t id, bool flagged) {
    return std::any_of(list.begin(), list.end(),
                       [&](const auto& p) { return p.first == id && (p.second != 0) == flagged; });
  };
  // This runs before flagged pairs are looked at, so a missing twin wins over a flagged mismatch:
  // {7,0} against an empty list gives kTurnsOff.
  for (const auto& p : first)
    if (p.second == 0 && !has(second, p.first, false)) return kTurnsOff;
  for (const auto& p : second)
    if (p.second == 0 && !has(first, p.first, false)) return kTurnsOff;
  int32_t flagged = 0, matched = 0;
  for (const auto& p : first) {
    if (p.second == 0) continue;
    ++flagged;
    if (has(second, p.first, true)) ++matched;
  }
  // Without this return, the any mode would bar a turn whose first list has no flagged pair, since
  // matched stays 0.
  if (flagged == 0) return kContinues;
  // With 5 and 9 flagged in first and only 5 in second, matched is 1 of 2: barred in mode 0,
  // allowed with PATHWERK_TURN_MANEUVER_ANY.
  const bool ok = (mode & PATHWERK_TURN_MANEUVER_ANY) ? matched > 0 : matched == flagged;
  return ok ? kContinues : kBarred;
}

}  // namespace

int32_t ManeuverItemsIn(const std::vector<RestrictionEntry>& items, bool forward, bool timeMode,
                        const ConditionEntry* path, IncomingManeuvers* out) {
  *out = IncomingManeuvers{};
  for (const RestrictionEntry& e : items) {
    if (skipForTime(e, forward, timeMode, &out->timeFlag)) continue;
    switch (e.kind) {
      case 0: return PATHWERK_ERR_ATTRIBUTES;
      case 1:
        // Not pushBounded, because kindOnePairs must count only the pairs actually stored.
        if (out->pairs.size() < kMaxItems) {
          out->pairs.push_back({e.identifier, 0});
          ++out->kindOnePairs;
        }
        break;
      case 2:
        if (forward) pushBounded(out->identifiers, e.identifier);
        break;
      case 3:
        // The item is carried on only if the path's conditions already hold it; a null path
        // carries nothing.
        for (const ConditionEntry* c = path; c; c = c->next)
          if (c->kind == 3 && c->identifier == e.identifier) pushBounded(out->identifiers, e.identifier);
        break;
      case 4:
        if (!forward) pushBounded(out->identifiers, e.identifier);
        break;
      case 5:
        if (forward) pushBounded(out->pairs, {e.identifier, 1u});
        break;
      case 6:
        for (const ConditionEntry* c = path; c; c = c->next)
          if (c->kind == 6 && c->identifier == e.identifier) pushBounded(out->pairs, {e.identifier, 1u});
        break;
      case 7:
        if (!forward) pushBounded(out->pairs, {e.identifier, 1u});
        break;
      default: break;
    }
  }
  return 0;
}

int32_t ManeuverItemsTest(const std::vector<RestrictionEntry>& items, bool forward, bool timeMode,
                          const IncomingManeuvers& incoming, uint8_t mode, bool* continues) {
  *continues = false;
  bool timeFlag = true;
  int32_t verdict = kContinues;
  Pairs own;
  for (const RestrictionEntry& e : items) {
    if (skipForTime(e, forward, timeMode, &timeFlag)) continue;
    switch (e.kind) {
      case 0: return PATHWERK_ERR_ATTRIBUTES;
      case 1: pushBounded(own, {e.identifier, 0u}); break;
      case 2:
        // The loop goes on after a bar, as a later item may still set continues or return an
        // error.
        if (forward && contains(incoming.identifiers, e.identifier)) verdict = kBarred;
        break;
      case 3:
        if (contains(incoming.identifiers, e.identifier)) *continues = true;
        break;
      case 4:
        if (!forward && contains(incoming.identifiers, e.identifier)) verdict = kBarred;
        break;
      case 5:
        if (forward) pushBounded(own, {e.identifier, 1u});
        break;
      case 6:
        // Only a flagged pair the incoming stretch brought is copied, so it finds its match in
        // comparePairs; an unmatched item adds nothing.
        for (const auto& p : incoming.pairs) {
          if (p.first == e.identifier && p.second != 0) {
            pushBounded(own, p);
            *continues = true;
          }
        }
        break;
      case 7:
        if (!forward) pushBounded(own, {e.identifier, 1u});
        break;
      default: break;
    }
  }
  if (!incoming.pairs.empty() || !own.empty()) {
    // The list put first is the one whose flagged pairs need matching: the candidate's going
    // forward, the incoming stretch's going backward.
    const int32_t compared =
        forward ? comparePairs(own, incoming.pairs, mode) : comparePairs(incoming.pairs, own, mode);
    // A bar from either source outranks kTurnsOff, which replaces only kContinues.
    if (compared == kBarred)
      verdict = kBarred;
    else if (compared == kTurnsOff && verdict != kBarred)
      verdict = kTurnsOff;
  }
  return verdict;
}

}  // namespace pathwerk
