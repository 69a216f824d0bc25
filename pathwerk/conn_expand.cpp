// Expanding a node from the connectivity file: the node's links read from
// its node record instead of gathered across the map records, their
// headings and lengths as stored, and each link walked over the stored
// point entries. Turn evaluation is the same as without the file.
#include <algorithm>
#include <memory>

#include "conn_format.h"
#include "expansion_parts.h"
#include "expansion_scratch.h"
#include "held_record_guard.h"
#include "internal_error.h"

namespace pathwerk {

namespace {

constexpr int32_t kMaxFileLevel = 7;
constexpr int32_t kTimedIterations = 2;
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
};

class FileExpansion {
 public:
  FileExpansion(RouteContext* ctx, const ExpandRequest& request, std::vector<ConnFeature>* features)
      : ctx_(ctx), request_(request), features_(*features) {}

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

  // Where the expansion starts: 1, 0 when the file holds no node there (the
  // map records answer then), or a negative code.
  int32_t locate(const Successor& current, const ConnFeature& f, FileNode* out) {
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
    const int32_t length = static_cast<int32_t>(back.length);
    out->currentCost = linkCost(ctx_->costShift, length, half.costA);
    if (out->currentCost < 0) return PATHWERK_ERR_OVERFLOW;
    if (inTimeMode(ctx_)) out->currentTime = linkCost(ctx_->costShift, length, half.costB);
    out->position = static_cast<int32_t>(back.point);
    out->nodeOffset = back.entry.nodeOffset;
    return 1;
  }

  // The node's link ends as gathering gives them, with the feature record
  // of each: 1 or a negative code.
  int32_t gather(const ConnNode& node, std::vector<TurnCandidate>* out, DirectionCounters* counters) {
    out->clear();
    features_.clear();
    *counters = DirectionCounters{};
    for (uint32_t i = 0; i < node.linkCount; ++i) {
      const ConnLink& link = node.links[i];
      if (link.skipped) continue;
      ConnKnownFeature* f = nullptr;
      uint32_t offset = link.featureOffset;
      const int32_t read = connKnownFeature(ctx_, RecordRef{}, 0, &offset, &f);
      if (read < 1) return read < 0 ? read : internalError();
      const int32_t added = addLink(link, *f, out, counters);
      if (added < 0) return added;
    }
    return 1;
  }

  const ConnFeature* featureOf(const TurnCandidate& c) const {
    for (const ConnFeature& f : features_)
      if (compareRecordRefs(f.ref, c.ref) == 0 && f.feature == c.feature) return &f;
    return nullptr;
  }

  // The candidate walked to the next node of the search level: 1 or a
  // negative code.
  int32_t walk(const TurnCandidate& c, const ConnFeature& f, WalkedLink* out) {
    ConnWalk w;
    const int32_t walked = ConnWalkToNode(ctx_, f, c.position, c.step, request_.level, 0, &w);
    if (walked < 0) return walked;
    if (w.point == c.position || w.positionFromMap) return internalError();
    out->end.position = static_cast<int32_t>(w.point);
    out->end.point = w.end;
    out->length = static_cast<int32_t>(w.length);
    return 1;
  }

  // Time mode: the time cost added on reaching s, as the map branch gives
  // it, the attributes read from the feature record.
  int32_t successorTime(const TurnCandidate& c, const ConnFeature& f, const Successor& s, int32_t turnCost,
                        int32_t currentTime, int32_t* out) {
    const bool along = successorAlong(s);
    int32_t linkTime = request_.forward ? linkCost(ctx_->costShift, s.length, s.costB) : currentTime;
    if (request_.forward && (c.dirWord[along ? kAlong : kAgainst] & kDirTimed)) {
      TravelHalf half;
      const int32_t e = evaluateLinkTravel(
          ctx_, [&](AttributeScratch* scratch) { return ConnReadFeatureTravel(ctx_, f, true, true, scratch); }, along,
          s.length, linkTime, kTimedIterations, &half, &linkTime);
      if (e < 0) return e;
    }
    return addRunningTime(request_, turnCost, linkTime, out);
  }

 private:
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
    features_.push_back(f);
    for (int p = 0; p < 2; ++p) {
      const ConnLinkPart& part = link.parts[p];
      if (!part.present) continue;
      TurnCandidate c = base;
      c.step = p == 0 ? 1 : -1;
      c.heading = normaliseAngle(part.heading);
      c.featureHeading = c.step > 0 ? c.heading : normaliseAngle(static_cast<int64_t>(c.heading) + kHalfTurn);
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

  // The interpretation's large records, made only when an answer is not
  // already kept.
  AttributeScratch* scratch() {
    if (!scratch_) scratch_ = std::make_unique<AttributeScratch>();
    return scratch_.get();
  }

  RouteContext* ctx_;
  const ExpandRequest& request_;
  std::unique_ptr<AttributeScratch> scratch_;
  std::vector<ConnFeature>& features_;
};

}  // namespace

int32_t connExpandNode(RouteContext* ctx, const Successor& current, const ExpandRequest& request, Successor* out,
                       int32_t* timeCosts, int32_t* costs, int32_t capacity, int32_t* count) {
  *count = 0;
  if (!servedByFile(ctx, request.level)) return 0;
  ExpansionScratch& scratch = expansionScratchOf(ctx);
  Borrowed<FileLists> lists(&scratch.file, &scratch.fileLent);
  FileExpansion file(ctx, request, &lists->features);
  ConnFeature f;
  const int32_t found = file.currentFeature(current, &f);
  if (found < 1) return found;
  FileNode at;
  const int32_t located = file.locate(current, f, &at);
  if (located < 1) return located;
  if (at.noWayBack) return 1;
  ConnNode* node = &lists->node;
  if (const int32_t r = ConnReadNode(ctx, at.nodeOffset, request.level, node); r < 1) return r;

  Borrowed<std::vector<TurnCandidate>> lent(&scratch.candidates, &scratch.candidatesLent);
  std::vector<TurnCandidate>& candidates = *lent;
  DirectionCounters counters;
  if (const int32_t r = file.gather(*node, &candidates, &counters); r < 0) return r;
  TurnQuery query;
  query.forward = request.forward;
  query.strict = request.strict;
  query.level = request.level;
  query.pathConditions = current.conditions;
  query.incoming = incomingLink(candidates, current, at.position, request.forward);
  if (query.incoming < 0) return internalError();
  const int32_t evaluated = EvaluateTurns(ctx, &candidates, query, counters);
  if (evaluated < 0) return evaluated;

  const bool timeMode = inTimeMode(ctx);
  int32_t n = 0;
  for (const TurnCandidate& c : candidates) {
    const int32_t turnCost = admittedTurnCost(ctx, c);
    if (turnCost < 0) continue;
    if (n >= capacity) return internalError();
    const ConnFeature* cf = file.featureOf(c);
    if (!cf) return internalError();
    WalkedLink walked;
    if (const int32_t w = file.walk(c, *cf, &walked); w < 0) return w;
    Successor& s = out[n];
    if (const int32_t filled = fillSuccessor(c, walked, request, node->point, timeMode, &s); filled < 0)
      return filled;
    s.connectivityOffset = cf->offset;
    const int32_t ownCost = request.forward ? linkCost(ctx->costShift, walked.length, s.costA) : at.currentCost;
    if (ownCost < 0) return PATHWERK_ERR_OVERFLOW;
    if (!addCosts(ownCost, turnCost, &costs[n])) return PATHWERK_ERR_OVERFLOW;
    if (timeMode) {
      const int32_t timed = file.successorTime(c, *cf, s, turnCost, at.currentTime, &timeCosts[n]);
      if (timed < 0) return timed;
    }
    if (const int32_t added = addConditions(request, c, &s); added < 0) return added;
    ++n;
  }
  *count = n;
  return 1;
}

}  // namespace pathwerk
