// Expanding a node from the connectivity file: the node's link ends
// prepared once from its node record instead of gathered across the map
// records at every expansion, their headings and lengths as stored, and
// each end's walk over the stored point entries kept with it. Turn
// evaluation is the same as without the file.
#include <algorithm>
#include <optional>

#include "conn_format.h"
#include "expansion_parts.h"
#include "expansion_scratch.h"
#include "held_record_guard.h"
#include "internal_error.h"

namespace pathwerk {

namespace {

constexpr int32_t kMaxFileLevel = 7;
constexpr int32_t kTimedIterations = 2;
constexpr size_t kCacheLine = 64;
// Attribute sources of a link part: the condition list, or the map
// record's stretch (where the stretch's manoeuvre items are kept).
constexpr uint8_t kSourceConditions = 0;
constexpr uint8_t kSourceMap = 1;

bool servedByFile(const RouteContext* ctx, int32_t level) {
  const ConnectivityState& c = ctx->connectivity;
  return c.attached && level >= 1 && level <= kMaxFileLevel && c.baseLevel <= level;
}

// The node that expansion starts from, with the current link's own cost
// walking backward.
struct FileNode {
  int32_t position = 0;
  uint32_t nodeOffset = 0;
  int32_t currentCost = 0;
  int32_t currentTime = 0;
  bool noWayBack = false;  // backward: the current link cannot be walked back
  // Backward, from the departure node the link names: its length, its own
  // cost still to be taken from its end at the node.
  int32_t pendingLength = -1;
};

class FileExpansion {
 public:
  FileExpansion(RouteContext* ctx, const ExpandRequest& request) : ctx_(ctx), request_(request) {}

  // Where the expansion starts, from the node record the current link
  // carries: 1, 0 when it carries none or its own end is not there (the
  // feature record answers then), or a negative code.
  int32_t locateByNode(const Successor& current, FileNode* out) {
    const bool along = successorAlong(current);
    out->position = static_cast<int32_t>(successorArrival(current));
    if (current.connectivityNode == 0) return 0;
    out->nodeOffset = current.connectivityNode;
    if (request_.forward) return 1;
    // A link made by walking back at this level names its departure node.
    const int32_t madeAt = static_cast<int32_t>((current.linkWord >> kLinkLevelShift) & 7);
    if (current.connectivityDeparture != 0 && madeAt == request_.level) {
      out->nodeOffset = current.connectivityDeparture;
      out->position = static_cast<int32_t>(current.departure);
      out->pendingLength = current.length;
      return 1;
    }
    // Otherwise it is walked back from its arrival node: that is the walk of
    // its own end there.
    ConnKnownNode* arrival = nullptr;
    if (const int32_t r = prepared(current.connectivityNode, kConnNoIndex, &arrival); r < 1) return r;
    const int32_t step = along ? -1 : 1;
    for (ConnNodeEnd& e : *arrival) {
      if (e.feature != successorFeature(current) || e.position != out->position || e.step != step ||
          compareRecordRefs(e.ref, current.ref) != 0)
        continue;
      const ConnEndWalk* back = nullptr;
      if (const int32_t r = walk(e, &back); r < 1) return r;
      if (back->node == 0) return 0;
      return walkedBack(*back, e.costA[along ? kAlong : kAgainst], e.costB[along ? kAlong : kAgainst], out);
    }
    return 0;
  }

  // Where the expansion starts, from the current link's feature record: 1,
  // 0 when the file holds no node there (the map records answer then), or a
  // negative code.
  int32_t locateByFeature(const Successor& current, FileNode* out) {
    ConnFeature f;
    if (const int32_t found = currentFeature(current, &f); found < 1) return found;
    const bool along = successorAlong(current);
    out->position = static_cast<int32_t>(successorArrival(current));
    ConnPointEntry entry;
    const int32_t found = ConnFindPoint(ctx_, f, static_cast<uint32_t>(out->position), &entry);
    if (found < 1) return found;
    if (request_.forward) {
      out->nodeOffset = entry.nodeOffset;
      return entry.nodeOffset != 0 ? 1 : 0;
    }
    ConnWalk back;
    const int32_t walked =
        ConnWalkToNode(ctx_, f, static_cast<uint32_t>(out->position), along ? -1 : 1, request_.level, 0, &back);
    if (walked < 0) return walked;
    if (static_cast<int32_t>(back.point) == out->position) {
      out->noWayBack = true;
      return 1;
    }
    if (back.entry.nodeOffset == 0) return 0;
    ConnKnownFeature* known = nullptr;
    uint32_t offset = f.offset;
    if (const int32_t read = connKnownFeature(ctx_, f.ref, f.feature, &offset, &known); read < 1)
      return read < 0 ? read : internalError();
    const FeatureTravelInfo* travel = nullptr;
    if (const int32_t read = travelOf(*known, &travel); read < 0) return read;
    const TravelHalf& half = along ? travel->along : travel->against;
    if (back.point > UINT16_MAX) return internalError();
    const ConnEndWalk kept{static_cast<uint8_t>(request_.level), static_cast<uint16_t>(back.point),
                           back.entry.nodeOffset, back.end, static_cast<int32_t>(back.length)};
    return walkedBack(kept, half.costA, half.costB, out);
  }

  // The current link's own cost walking backward: 1 or -15.
  int32_t ownCost(int32_t length, int32_t costA, int32_t costB, FileNode* out) const {
    out->currentCost = linkCost(ctx_->costShift, length, costA);
    if (out->currentCost < 0) return PATHWERK_ERR_OVERFLOW;
    if (inTimeMode(ctx_)) out->currentTime = linkCost(ctx_->costShift, length, costB);
    return 1;
  }

  // The node record at offset, its link ends made ready under the reader's
  // attribute cycle: 1 or a negative code. Valid until the next node
  // record is read.
  int32_t prepared(uint32_t offset, uint32_t hint, ConnKnownNode** out) {
    ConnKnownNode* node = connKnownNode(ctx_, offset, hint);
    if (!node->prepared || node->cycle != ctx_->attributeCycle) {
      if (const int32_t r = prepare(offset, node); r < 0) return r;
    }
    *out = node;
    return 1;
  }

  // The node's link ends that the search level lists, as gathering gives
  // them, with their roads through the node paired: 1 or a negative code.
  // The roads are kept with the ends for the level last asked, as they do
  // not depend on the incoming link.
  int32_t gather(ConnKnownNode& node, std::vector<TurnCandidate>* out, DirectionCounters* counters) const {
    const int d = request_.forward ? 0 : 1;
    const uint8_t table = ctx_->control.turnTable != 0 ? 1 : 0;  // the pairing penalties follow it
    const bool paired = node.pairedLevel[d] == request_.level && node.pairedTable[d] == table;
    *counters = DirectionCounters{};
    size_t n = 0;
    for (const ConnNodeEnd& e : node) {
      if (e.linkLevel < request_.level) continue;
      for (int k = 0; k < 3; ++k) counters->byKind[k] += e.linkCounts[k];
      if (n >= static_cast<size_t>(2 * kMaxLinkEnds)) return internalError();
      if (n == out->size()) out->emplace_back();
      TurnCandidate& c = (*out)[n++];
      fillCandidate(node, e, &c);
      if (paired) {
        c.group = e.group[d];
        c.secondHeading = e.secondHeading[d];
      }
    }
    out->resize(n);
    if (paired) return 1;
    PairRoads(ctx_, *out, request_.forward);
    n = 0;
    for (ConnNodeEnd& e : node) {
      if (e.linkLevel < request_.level) continue;
      const TurnCandidate& c = (*out)[n++];
      e.group[d] = static_cast<uint8_t>(c.group);
      e.secondHeading[d] = c.secondHeading;
    }
    node.pairedLevel[d] = static_cast<uint8_t>(request_.level);
    node.pairedTable[d] = table;
    return 1;
  }

  // The end walked to the next node of the search level, kept for that
  // level: 1 or a negative code.
  int32_t walk(ConnNodeEnd& e, const ConnEndWalk** out) {
    if (e.walk.level != request_.level) {
      ConnFeature f;
      uint32_t offset = e.featureOffset;
      if (const int32_t r = ConnReadFeature(ctx_, RecordRef{}, 0, &offset, &f); r < 1)
        return r < 0 ? r : internalError();
      ConnWalk w;
      const int32_t walked = ConnWalkToNode(ctx_, f, e.position, e.step, request_.level, 0, &w);
      if (walked < 0) return walked;
      if (w.point == e.position || w.point > UINT16_MAX) return internalError();
      e.walk = ConnEndWalk{static_cast<uint8_t>(request_.level), static_cast<uint16_t>(w.point),
                           w.positionFromMap ? 0 : w.entry.nodeOffset, w.end, static_cast<int32_t>(w.length)};
    }
    *out = &e.walk;
    return 1;
  }

  // Time mode: the time cost added on reaching s, as the map branch gives
  // it, the attributes read from the feature record.
  int32_t successorTime(const TurnCandidate& c, uint32_t featureOffset, const Successor& s, int32_t turnCost,
                        int32_t currentTime, int32_t* out) {
    const bool along = successorAlong(s);
    int32_t linkTime = request_.forward ? linkCost(ctx_->costShift, s.length, s.costB) : currentTime;
    if (request_.forward && (c.dirWord[along ? kAlong : kAgainst] & kDirTimed)) {
      ConnFeature f;
      uint32_t offset = featureOffset;
      if (const int32_t r = ConnReadFeature(ctx_, RecordRef{}, 0, &offset, &f); r < 1)
        return r < 0 ? r : internalError();
      TravelHalf half;
      const int32_t e = evaluateLinkTravel(
          ctx_, [&](AttributeScratch* scratch) { return ConnReadFeatureTravel(ctx_, f, true, true, scratch); }, along,
          s.length, linkTime, kTimedIterations, &half, &linkTime);
      if (e < 0) return e;
    }
    return addRunningTime(request_, turnCost, linkTime, out);
  }

  // Where the node memo keeps the far node of e's walk, remembered with the
  // walk once seen there; kConnNoIndex while the memo lacks it. The look-up
  // makes no entry, so the node being expanded stays where it is. A
  // remembered index needs no check, and reading the far node here would
  // wait for memory at every successor: e lives in the memo too, so an
  // emptied memo takes the walk with it.
  uint32_t farIndex(ConnNodeEnd& e) const {
    if (e.walk.nodeIndex == kConnNoIndex) {
      ConnMemo<ConnKnownNode>& nodes = ctx_->connectivity.nodes;
      if (const ConnKnownNode* found = nodes.find(e.walk.node)) e.walk.nodeIndex = nodes.indexOf(*found);
    }
    return e.walk.nodeIndex;
  }

 private:
  // The current link's feature record: 1, 0 when the file lacks it.
  int32_t currentFeature(const Successor& current, ConnFeature* out) {
    uint32_t offset = current.connectivityOffset;
    if (offset != 0) {
      const int32_t r = ConnReadFeature(ctx_, current.ref, successorFeature(current), &offset, out);
      if (r < 0) return r;
      if (r == 1 && compareRecordRefs(out->ref, current.ref) == 0 && out->feature == successorFeature(current))
        return 1;
      offset = 0;
    }
    return ConnReadFeature(ctx_, current.ref, successorFeature(current), &offset, out);
  }

  // The node reached by walking the current link back, with the link's own
  // cost: 1 or -15.
  int32_t walkedBack(const ConnEndWalk& back, int32_t costA, int32_t costB, FileNode* out) const {
    out->position = static_cast<int32_t>(back.position);
    out->nodeOffset = back.node;
    return ownCost(back.length, costA, costB, out);
  }

  // Sets every field of the candidate, keeping its items' memory: a list
  // rebuilt at every expansion would otherwise construct and destroy them.
  static void fillCandidate(const ConnKnownNode& node, const ConnNodeEnd& e, TurnCandidate* out) {
    TurnCandidate& c = *out;
    c.ref = e.ref;
    c.feature = e.feature;
    c.position = e.position;
    c.pointIndex = 0;
    c.step = e.step;
    for (int d = 0; d < 2; ++d) {
      c.dirWord[d] = e.dirWord[d];
      c.costA[d] = e.costA[d];
      c.costB[d] = e.costB[d];
      if (e.itemCount[d] > 0 || !c.items[d].empty()) {
        const RestrictionEntry* kept = node.items.data() + e.itemsAt[d];
        c.items[d].assign(kept, kept + e.itemCount[d]);
      }
    }
    c.heading = e.heading;
    c.featureHeading = featureHeadingOf(e.heading, e.step);
    c.turn = 0;
    c.secondHeading = 0;
    c.sector = 0;
    c.group = 0;
    c.verdict = kContinues;
    c.restrictedStretch = e.restrictedStretch;
    c.flags = 0;
    c.continuesManeuver = false;
  }

  // Every link of the node whatever its level: its counters and its ends.
  // 0 or a negative code; on an error the node stays unprepared.
  int32_t prepare(uint32_t offset, ConnKnownNode* node) {
    node->prepared = false;
    node->endCount = 0;
    std::fill(std::begin(node->pairedLevel), std::end(node->pairedLevel), 0);
    node->moreEnds.clear();
    node->items.clear();
    ConnNode read;
    if (const int32_t r = ConnReadNode(ctx_, offset, 0, &read); r < 1) return r;
    node->point = read.point;
    std::vector<TurnCandidate> ends;
    std::vector<ConnNodeEnd> prepared;
    for (uint32_t i = 0; i < read.linkCount; ++i) {
      const ConnLink& link = read.links[i];
      ConnKnownFeature* f = nullptr;
      uint32_t offset = link.featureOffset;
      const int32_t read = connKnownFeature(ctx_, RecordRef{}, 0, &offset, &f);
      if (read < 1) return read < 0 ? read : internalError();
      DirectionCounters counted;
      ends.clear();
      if (const int32_t added = addLink(link, *f, &ends, &counted); added < 0) return added;
      ConnPointEntry entry;
      if (const int32_t r = connReadEntry(ctx_, f->feature, link.entry, &entry); r < 1) return r;
      for (size_t k = 0; k < ends.size(); ++k) {
        ConnNodeEnd e;
        if (const int32_t r = endOf(node, link, ends[k], &e); r < 0) return r;
        e.pointNode = entry.nodeOffset;
        if (k == 0) {
          for (int kind = 0; kind < 3; ++kind) {
            if (counted.byKind[kind] > UINT16_MAX) return internalError();
            e.linkCounts[kind] = static_cast<uint16_t>(counted.byKind[kind]);
          }
        }
        prepared.push_back(e);
      }
    }
    node->endCount = static_cast<uint32_t>(prepared.size());
    if (node->endCount <= kConnInlineEnds)
      std::copy(prepared.begin(), prepared.end(), node->inlineEnds);
    else
      node->moreEnds = std::move(prepared);
    node->cycle = ctx_->attributeCycle;
    node->prepared = true;
    return 0;
  }

  // The end that candidate c of link gives, its items added to the node's:
  // 0, or -128 where a field outgrows its kept width.
  static int32_t endOf(ConnKnownNode* node, const ConnLink& link, const TurnCandidate& c, ConnNodeEnd* out) {
    ConnNodeEnd& e = *out;
    e.linkLevel = static_cast<int8_t>(link.level);
    e.featureOffset = link.featureOffset;
    e.ref = c.ref;
    e.feature = c.feature;
    e.position = c.position;
    e.step = static_cast<int8_t>(c.step);
    for (int d = 0; d < 2; ++d) {
      e.dirWord[d] = c.dirWord[d];
      e.costA[d] = c.costA[d];
      e.costB[d] = c.costB[d];
      if (node->items.size() > UINT16_MAX || c.items[d].size() > UINT8_MAX) return internalError();
      e.itemsAt[d] = static_cast<uint16_t>(node->items.size());
      e.itemCount[d] = static_cast<uint8_t>(c.items[d].size());
      node->items.insert(node->items.end(), c.items[d].begin(), c.items[d].end());
    }
    e.heading = c.heading;
    e.restrictedStretch = c.restrictedStretch;
    return 0;
  }

  // Both directions of the feature's attributes, interpreted once per
  // attribute cycle of the reader (a node table keeps them once per
  // record, and a new cycle empties the node tables): 0 or a negative code.
  int32_t travelOf(ConnKnownFeature& known, const FeatureTravelInfo** out) {
    if (!known.interpreted || known.cycle != ctx_->attributeCycle) {
      const int32_t read = ConnReadFeatureTravel(ctx_, known.feature, true, true, scratch());
      if (read < 0) return read;
      known.travel = scratch()->travel;
      known.cycle = ctx_->attributeCycle;
      known.interpreted = true;
    }
    *out = &known.travel;
    return 0;
  }

  int32_t addLink(const ConnLink& link, ConnKnownFeature& known, std::vector<TurnCandidate>* out,
                  DirectionCounters* counters) {
    const FeatureTravelInfo* interpreted = nullptr;
    if (const int32_t read = travelOf(known, &interpreted); read < 0) return read;
    const FeatureTravelInfo& travel = *interpreted;
    const ConnFeature& f = known.feature;
    if (travel.along.level < 0 && travel.against.level < 0) return 1;
    TurnCandidate base;
    base.ref = f.ref;
    base.feature = static_cast<uint16_t>(f.feature);
    base.position = static_cast<uint16_t>(link.point);
    base.dirWord[kAlong] = packDirectionWord(travel.along);
    base.dirWord[kAgainst] = packDirectionWord(travel.against);
    base.costA[kAlong] = travel.along.costA;
    base.costA[kAgainst] = travel.against.costA;
    base.costB[kAlong] = travel.along.costB;
    base.costB[kAgainst] = travel.against.costB;
    const int32_t counted = countLinkEnd(base, link.parts[1].present, link.parts[0].present, counters);
    if (counted < 0) return counted;
    for (int p = 0; p < 2; ++p) {
      const ConnLinkPart& part = link.parts[p];
      if (!part.present) continue;
      TurnCandidate c = base;
      c.step = p == 0 ? 1 : -1;
      c.heading = normaliseAngle(part.heading);
      c.featureHeading = featureHeadingOf(c.heading, c.step);
      const int32_t items = ConnReadSegmentAttrs(link, p, f, &c);
      if (items < 0) return items;
      if (out->size() >= static_cast<size_t>(2 * kMaxLinkEnds)) return internalError();
      out->push_back(std::move(c));
    }
    return 1;
  }

  // The manoeuvre items of the candidate's first stretch from the node,
  // from where the link part's source bits say: 0 or a negative code.
  int32_t ConnReadSegmentAttrs(const ConnLink& link, int part, const ConnFeature& f, TurnCandidate* c) {
    const ConnLinkPart& p = link.parts[part];
    if (p.sources == kSourceMap) {
      HeldRecordGuard held(ctx_->reader, f.ref);
      if (!held) return internalError();
      const int32_t read = readStretchRestrictions(ctx_, held.get(), f.feature, c->position, c->step, scratch());
      if (read < 0) return read;
      const SegmentRestrictions& r = scratch()->restrictions;
      c->restrictedStretch = true;
      c->items[kAlong].assign(r.along, r.along + std::clamp(r.alongCount, 0, PATHWERK_MAX_RESTRICTIONS));
      c->items[kAgainst].assign(r.against, r.against + std::clamp(r.againstCount, 0, PATHWERK_MAX_RESTRICTIONS));
      return 0;
    }
    if (p.sources != kSourceConditions) return internalError();
    if (p.conditionCount == 0) return 0;
    // A condition list holds items of travel in the part's own direction.
    ConnCondition conditions[PATHWERK_MAX_RESTRICTIONS];
    const int32_t n = connReadConditions(ctx_, p, conditions, PATHWERK_MAX_RESTRICTIONS);
    if (n < 0) return n;
    c->restrictedStretch = true;
    std::vector<RestrictionEntry>& items = c->items[part == 0 ? kAlong : kAgainst];
    for (int32_t i = 0; i < n; ++i) {
      RestrictionEntry e{};
      e.kind = static_cast<uint8_t>(conditions[i].kind);
      e.identifier = conditions[i].identifier;
      items.push_back(e);
    }
    return 0;
  }

  // The interpretation's large records: the handle's, borrowed only when an
  // answer is not already kept.
  AttributeScratch* scratch() {
    if (!lists_) lists_.emplace(&expansionScratchOf(ctx_).gather, &expansionScratchOf(ctx_).gatherLent);
    return &(*lists_)->attributes;
  }

  RouteContext* ctx_;
  const ExpandRequest& request_;
  std::optional<Borrowed<GatherLists>> lists_;
};

}  // namespace

void PrefetchExpansion(RouteContext* ctx, uint32_t hint) {
  const ConnKnownNode* node = ctx->connectivity.nodes.at(hint);
  if (!node) return;
  const char* bytes = reinterpret_cast<const char*>(node);
  for (size_t at = 0; at < sizeof(ConnKnownNode); at += kCacheLine) __builtin_prefetch(bytes + at);
  __builtin_prefetch(bytes + sizeof(ConnKnownNode) - 1);
}

int32_t connExpandNode(RouteContext* ctx, const Successor& current, const ExpandRequest& request, Successor* out,
                       int32_t* timeCosts, int32_t* costs, int32_t capacity, int32_t* count) {
  *count = 0;
  if (!servedByFile(ctx, request.level)) return 0;
  FileExpansion file(ctx, request);
  FileNode at;
  int32_t located = file.locateByNode(current, &at);
  if (located == 0) located = file.locateByFeature(current, &at);
  if (located < 1) return located;
  if (at.noWayBack) return 1;
  ConnKnownNode* node = nullptr;
  if (const int32_t r = file.prepared(at.nodeOffset, current.preparedHint, &node); r < 1) return r;

  ExpansionScratch& scratch = expansionScratchOf(ctx);
  Borrowed<std::vector<TurnCandidate>> lent(&scratch.candidates, &scratch.candidatesLent);
  std::vector<TurnCandidate>& candidates = *lent;
  DirectionCounters counters;
  if (const int32_t r = file.gather(*node, &candidates, &counters); r < 0) return r;
  TurnQuery query;
  query.forward = request.forward;
  query.strict = request.strict;
  query.level = request.level;
  query.pathConditions = current.conditions;
  query.paired = true;
  query.incoming = incomingLink(candidates, current, at.position, request.forward);
  if (query.incoming < 0) return internalError();
  if (at.pendingLength >= 0) {
    const TurnCandidate& own = candidates[query.incoming];
    const int d = successorAlong(current) ? kAlong : kAgainst;
    if (const int32_t r = file.ownCost(at.pendingLength, own.costA[d], own.costB[d], &at); r < 0) return r;
  }
  const int32_t evaluated = MarkTurns(ctx, &candidates, query, counters);
  if (evaluated < 0) return evaluated;

  const bool timeMode = inTimeMode(ctx);
  int32_t n = 0;
  // The kept candidates are in the order of the node's ends.
  ConnNodeEnd* end = node->begin();
  for (const TurnCandidate& c : candidates) {
    while (end != node->end() && !(end->feature == c.feature && end->position == c.position && end->step == c.step &&
                                   compareRecordRefs(end->ref, c.ref) == 0))
      ++end;
    if (end == node->end()) return internalError();
    const int32_t turnCost = admittedTurnCost(ctx, c);
    if (turnCost < 0) continue;
    if (n >= capacity) return internalError();
    const ConnEndWalk* w = nullptr;
    if (const int32_t r = file.walk(*end, &w); r < 1) return r;
    if (w->node == 0) return internalError();
    WalkedLink walked;
    walked.end.position = static_cast<int32_t>(w->position);
    walked.end.point = w->point;
    walked.length = w->length;
    Successor& s = out[n];
    if (const int32_t filled = fillSuccessor(c, walked, request, node->point, timeMode, &s); filled < 0) return filled;
    s.connectivityOffset = end->featureOffset;
    s.connectivityNode = request.forward ? w->node : end->pointNode;
    if (!request.forward) s.connectivityDeparture = w->node;
    s.preparedHint = file.farIndex(*end);
    const int32_t ownCost = request.forward ? linkCost(ctx->costShift, walked.length, s.costA) : at.currentCost;
    if (ownCost < 0) return PATHWERK_ERR_OVERFLOW;
    if (!addCosts(ownCost, turnCost, &costs[n])) return PATHWERK_ERR_OVERFLOW;
    if (timeMode) {
      const int32_t timed = file.successorTime(c, end->featureOffset, s, turnCost, at.currentTime, &timeCosts[n]);
      if (timed < 0) return timed;
    }
    if (const int32_t added = addConditions(request, c, &s); added < 0) return added;
    ++n;
  }
  *count = n;
  return 1;
}

}  // namespace pathwerk
