// Building the connectivity file from the map records. The network is read
// through the same node tables, walks and gathering that expansion uses
// without a file, so that a search reads from the file what it would have
// derived: where a walk of each level stops, the link ends gathered at each
// node in gathering's order, and each stretch measured as expansion
// measures it. The file is laid out in memory and written beside its target,
// then renamed over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "conn_build.h"
#include "export_guard.h"
#include "feature_walk.h"
#include "held_record_guard.h"
#include "internal_error.h"
#include "quadix.h"
#include "route_attributes.h"
#include "turn_evaluation.h"

namespace pathwerk {

ConnWriteFn connBuildWrite = ::write;

namespace {

constexpr int32_t kMaxFileLevel = 7;
constexpr uint32_t kNoNode = 0xffffffff;
constexpr uint32_t kMaxEntryPosition = 0x3fff;
constexpr uint32_t kMaxEntryLinks = 31;
constexpr uint64_t kMaxFileBytes = uint64_t{1} << 32;
constexpr int kQuarterDegreesPerTurn = 1440;
constexpr int32_t kEndHeadingLimit = 4095;
// A link part whose first stretch carries manoeuvre items names the map
// record as the source of its stretch attributes.
constexpr uint32_t kItemsFromMap = 1;
// Where the fields go in the words of the records.
constexpr int kEndHeadingShift = 14;
constexpr int kEntryAgainstShifts[2] = {29, 26};
constexpr int kEntryAlongShifts[2] = {23, 20};
constexpr int kEntryPointShift = 5;
constexpr int kLinkEntryShift = 17;
constexpr int kLinkLevelShift = 14;
constexpr uint32_t kPartPresent[2] = {1u << 7, 1u << 3};
constexpr int kPartSourceShift[2] = {5, 1};
constexpr int kPartHeadingShift = 12;  // headings stored to 1/65,536 of a turn
constexpr uint32_t kPartBytes = 3;     // a heading and a condition count of 0
constexpr mode_t kFileMode = 0644;

uint64_t roundUp(uint64_t v, uint64_t to) { return (v + to - 1) / to * to; }

using FeatureKey = std::tuple<uint32_t, uint16_t, uint16_t, uint32_t>;
FeatureKey keyOf(const RecordRef& ref, uint32_t feature) { return {ref.key, ref.source, ref.part, feature}; }

struct PlannedPoint {
  int32_t position = 0;  // feature position
  uint32_t point = 0;    // in the record
  BinPoint at{};
  // The highest level up to which a walk arriving here along or against
  // the point order stops here (7: at every level).
  uint8_t arrivingAlong = 0, arrivingAgainst = 0;
  bool entry = false;
  uint32_t node = kNoNode;
  uint32_t entryIndex = 0;
};

struct PlannedFeature {
  RecordRef ref{};
  uint32_t feature = 0;
  int32_t level = 0;
  bool full = false;  // at or above the base level: walked and given nodes
  bool alongOpen = false;
  uint32_t group = 0;
  QuadKey midKey = 0;
  std::vector<PlannedPoint> points;
  std::vector<uint8_t> attributes;  // the stored attribute list
  uint32_t offset = 0;
};

struct PlannedPart {
  bool present = false;
  bool itemsFromMap = false;
  BinAngle heading = 0;
};

struct PlannedLink {
  uint32_t feature = 0;  // index of its planned feature
  uint32_t point = 0;    // index in that feature's points
  uint8_t level = 0;     // the highest search level at which gathering lists it
  PlannedPart parts[2];  // leaving along the point order, leaving against it
};

struct PlannedNode {
  BinPoint at{};
  std::vector<PlannedLink> links;
  uint32_t offset = 0;
};

uint32_t levelGroup(int32_t level) { return level >= 4 ? 0 : level >= 2 ? 1 : level == 1 ? 2 : 4; }

// The attribute list as stored: count, then per item three lengths and the
// three zero-terminated texts.
std::vector<uint8_t> storedAttributes(const AttributeList& list) {
  std::vector<uint8_t> out{static_cast<uint8_t>(list.count)};
  for (int32_t i = 0; i < list.count; ++i) {
    const AttributeItem& item = list.items[i];
    const uint32_t lengths[3] = {item.codeLength, item.nameLength, item.valueLength};
    const char* texts[3] = {item.code, item.name, item.value};
    for (const uint32_t length : lengths) out.push_back(static_cast<uint8_t>(length));
    for (int t = 0; t < 3; ++t) {
      out.insert(out.end(), texts[t], texts[t] + lengths[t]);
      out.push_back(0);
    }
  }
  return out;
}

bool storableAttributes(const AttributeList& list) {
  if (list.count < 1 || list.count > static_cast<int32_t>(kConnMaxAttributeItems)) return false;
  for (int32_t i = 0; i < list.count; ++i) {
    const AttributeItem& item = list.items[i];
    if (item.codeLength >= sizeof item.code || item.nameLength >= sizeof item.name ||
        item.valueLength >= sizeof item.value || std::memchr(item.code, 0, item.codeLength) ||
        std::memchr(item.name, 0, item.nameLength) || std::memchr(item.value, 0, item.valueLength))
      return false;
  }
  return true;
}

class Builder {
 public:
  Builder(RouteContext* ctx, int32_t baseLevel)
      : ctx_(ctx),
        baseLevel_(baseLevel),
        firstLevel_(std::max(baseLevel, 1)),
        scratch_(std::make_unique<AttributeScratch>()) {}

  // Every feature of the maps at or above the base level, with the points
  // where walks stop and the nodes there: 1 or a negative code.
  int32_t plan() {
    GeodexerScanAllIDs(ctx_->reader);
    RouteRecord rec;
    for (;;) {
      const int32_t next = GeodexerNextID(ctx_->reader, &rec);
      if (next < 0) return next;
      if (next == 0) break;
      uint32_t index = 0;
      const int32_t added = addFeature(rec.ref, rec.feature & ROUTE_FEATURE_MASK, false, &index);
      if (added < 0) return added;
    }
    for (size_t f = 0; f < features_.size(); ++f) {
      if (!features_[f].full) continue;
      for (size_t p = 0; p < features_[f].points.size(); ++p)
        if (features_[f].points[p].entry) pending_.push_back({static_cast<uint32_t>(f), static_cast<uint32_t>(p)});
    }
    while (!pending_.empty()) {
      const auto [f, p] = pending_.back();
      pending_.pop_back();
      const int32_t gathered = planNode(f, p);
      if (gathered < 0) return gathered;
    }
    return 1;
  }

  // Numbers each feature's entries; done once every entry is known.
  void numberEntries() {
    for (PlannedFeature& f : features_) {
      uint32_t e = 0;
      for (PlannedPoint& p : f.points)
        if (p.entry) p.entryIndex = e++;
    }
  }

  // The whole file: 1 or a negative code.
  int32_t layOut(const ConnBuildParams& params, std::vector<uint8_t>* file) {
    const uint32_t parameterLength = static_cast<uint32_t>(params.parameterLength);
    const uint64_t headerSize = roundUp(kConnMinHeaderSize + uint64_t{parameterLength}, 4);
    const uint64_t pageArea = roundUp(headerSize, kConnBlockBytes);
    std::vector<uint32_t> order(features_.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return compareFeatures(a, b) < 0; });
    uint64_t at = pageArea;
    for (const uint32_t i : order) {
      const uint64_t size = recordSize(features_[i]);
      if (size > kConnBlockBytes) return internalError();
      if (at % kConnBlockBytes + size > kConnBlockBytes) at = roundUp(at, kConnBlockBytes);
      features_[i].offset = static_cast<uint32_t>(at);
      at += size;
    }
    const uint64_t index = roundUp(at, kConnBlockBytes);
    std::vector<std::vector<uint32_t>> buckets(kConnBucketCount);
    for (const uint32_t i : order) buckets[bucketOf(features_[i])].push_back(i);
    uint64_t listAt = index + 4 + uint64_t{kConnBucketCount} * 4;
    std::vector<uint32_t> listOffsets(kConnBucketCount, 0);
    for (uint32_t b = 0; b < kConnBucketCount; ++b) {
      if (buckets[b].empty()) continue;
      listOffsets[b] = static_cast<uint32_t>(listAt);
      listAt += 4 + 8 * uint64_t{buckets[b].size()};
    }
    const uint64_t indexEnd = roundUp(listAt, kConnBlockBytes);
    at = indexEnd;
    for (PlannedNode& node : nodes_) {
      const uint64_t size = nodeSize(node);
      if (size > kConnBlockBytes) return internalError();
      if (at % kConnBlockBytes + size > kConnBlockBytes) at = roundUp(at, kConnBlockBytes);
      node.offset = static_cast<uint32_t>(at);
      at += size;
    }
    const uint64_t fileSize = roundUp(at, kConnBlockBytes);
    if (fileSize >= kMaxFileBytes) return internalError();

    file->assign(fileSize, 0);
    Writer w{file->data()};
    std::memcpy(w.p, "V2.1", 4);
    w.p[kConnVersionBytes] = 'L';
    w.u32(kConnAtEndianMark, kConnEndianMark);
    w.u32(kConnAtHeaderSize, static_cast<uint32_t>(headerSize));
    w.u32(kConnAtFileSize, static_cast<uint32_t>(fileSize));
    w.p[kConnAtBaseLevel - 1] = 'N';
    w.p[kConnAtBaseLevel] = static_cast<uint8_t>(baseLevel_);
    w.u32(kConnAtPageArea, static_cast<uint32_t>(pageArea));
    w.u32(kConnAtIndex, static_cast<uint32_t>(index));
    w.u32(kConnAtIndexEnd, static_cast<uint32_t>(indexEnd));
    w.u32(kConnAtStatistics, static_cast<uint32_t>(features_.size()));
    w.u32(kConnAtStatistics + 4, static_cast<uint32_t>(nodes_.size()));
    w.u32(kConnAtSourceCount, static_cast<uint32_t>(std::max(fTgxRdrNSources(ctx_->reader), 0)));
    w.u32(kConnExtensionStart, parameterLength);
    if (parameterLength > 0) std::memcpy(w.p + kConnMinHeaderSize, params.parameters, parameterLength);
    for (const PlannedFeature& f : features_) writeFeature(w, f);
    w.u32(index, kConnBucketCount);
    for (uint32_t b = 0; b < kConnBucketCount; ++b) {
      w.u32(index + 4 + 4 * uint64_t{b}, listOffsets[b]);
      if (buckets[b].empty()) continue;
      uint64_t pair = listOffsets[b];
      w.u32(pair, static_cast<uint32_t>(buckets[b].size()));
      for (const uint32_t i : buckets[b]) {
        w.u32(pair + 4, features_[i].ref.key);
        w.u32(pair + 8, features_[i].offset);
        pair += 8;
      }
    }
    for (const PlannedNode& node : nodes_) writeNode(w, node);
    return 1;
  }

 private:
  struct Writer {
    uint8_t* p;
    void u32(uint64_t at, uint32_t v) const { std::memcpy(p + at, &v, 4); }
    void u16(uint64_t at, uint32_t v) const {
      const uint16_t h = static_cast<uint16_t>(v);
      std::memcpy(p + at, &h, 2);
    }
  };

  // Adds the feature to the plan unless it is there (needed: a link of a
  // node runs on it, whatever its level): 1 with its index, 0 when it is
  // not stored, or a negative code.
  int32_t addFeature(const RecordRef& ref, uint32_t feature, bool needed, uint32_t* index) {
    const auto known = index_.find(keyOf(ref, feature));
    if (known != index_.end()) {
      *index = known->second;
      return 1;
    }
    HeldRecordGuard held(ctx_->reader, ref);
    if (!held) return internalError();
    const int32_t read = readFeatureTravel(ctx_, held.get(), feature, scratch_.get());
    if (read < 0) return read;
    const FeatureTravelInfo& travel = scratch_->travel;
    const int32_t level = featureLevel(travel);
    if (travel.along.level < 0 && travel.against.level < 0) return needed ? internalError() : 0;
    if (level > kMaxFileLevel) return PATHWERK_ERR_CONN_LEVEL;
    const bool full = level >= baseLevel_;
    if (!full && !needed) return 0;
    if (!storableAttributes(scratch_->list)) return internalError();
    PlannedFeature f;
    f.ref = ref;
    f.feature = feature;
    f.level = level;
    f.full = full;
    f.alongOpen = travel.along.level >= 0;
    f.group = levelGroup(level);
    f.attributes = storedAttributes(scratch_->list);
    PinnedTable table;
    const int32_t got = NodeTableGet(ctx_, ref, std::max(QuadixF1(ref.key), 0), &table);
    if (got < 1) return got < 0 ? got : internalError();
    const int32_t listed = listPoints(held.get(), table.view(), &f);
    if (listed < 0) return listed;
    if (f.points.size() < 2 || f.points.back().position > static_cast<int32_t>(kMaxEntryPosition))
      return internalError();
    f.midKey = QuadixF4(&f.points[f.points.size() / 2].at, 0);
    if (f.midKey == QUADIX_NO_KEY) return internalError();
    f.points.front().entry = f.points.back().entry = true;
    if (full) {
      const int32_t levels = planStops(table.view(), &f);
      if (levels < 0) return levels;
    }
    *index = static_cast<uint32_t>(features_.size());
    features_.push_back(std::move(f));
    index_[keyOf(ref, feature)] = *index;
    return 1;
  }

  int32_t listPoints(HeldRecord* record, const NodeTableView& table, PlannedFeature* f) {
    int32_t position = -1;
    for (;;) {
      int32_t found = -1;
      const int32_t point = fTgxRecFeatureNextPointSegDesc(record, f->feature, position, 1, &found, nullptr);
      if (point < 0) return 1;
      if (point >= table.header().pointCount || found <= position) return internalError();
      PlannedPoint p;
      p.position = found;
      p.point = static_cast<uint32_t>(point);
      p.at = table.position(p.point);
      f->points.push_back(p);
      position = found;
    }
  }

  // The highest level up to which every walk arriving in one direction
  // stops at the point; a point where a walk of some level stops though one
  // of a lower level passes cannot be stored (-128).
  int32_t arrivingLevel(const NodeTableView& table, uint32_t point, bool restricted, uint8_t* out) {
    *out = 0;
    bool passed = false;
    for (int32_t k = 1; k <= kMaxFileLevel; ++k) {
      FinerPoint finer;
      const int32_t stops = walkStopsAt(ctx_, table, point, restricted, k, &finer);
      if (stops < 0) return stops;
      if (stops == 0) {
        passed = true;
      } else {
        if (passed) return internalError();
        *out = static_cast<uint8_t>(k);
      }
    }
    return 1;
  }

  int32_t planStops(const NodeTableView& table, PlannedFeature* f) {
    std::vector<PlannedPoint>& ps = f->points;
    for (size_t i = 0; i < ps.size(); ++i) {
      // A stretch's restriction belongs to the slot of its lower position.
      if (i > 0) {
        const bool restricted =
            featureSlotAt(table, ps[i - 1].point, f->feature, static_cast<uint32_t>(ps[i - 1].position)) &
            kSlotRestricted;
        if (const int32_t r = arrivingLevel(table, ps[i].point, restricted, &ps[i].arrivingAlong); r < 0) return r;
      }
      if (i + 1 < ps.size()) {
        const bool restricted =
            featureSlotAt(table, ps[i].point, f->feature, static_cast<uint32_t>(ps[i].position)) & kSlotRestricted;
        if (const int32_t r = arrivingLevel(table, ps[i].point, restricted, &ps[i].arrivingAgainst); r < 0) return r;
      }
      if (ps[i].arrivingAlong > 0 || ps[i].arrivingAgainst > 0) ps[i].entry = true;
    }
    return 1;
  }

  // The index of the point at position in feature f, or -1.
  int32_t pointAt(const PlannedFeature& f, int32_t position) const {
    const auto it = std::lower_bound(f.points.begin(), f.points.end(), position,
                                     [](const PlannedPoint& p, int32_t v) { return p.position < v; });
    return it != f.points.end() && it->position == position ? static_cast<int32_t>(it - f.points.begin()) : -1;
  }

  // The link ends that gathering lists at the point at every search level
  // the file serves, as one list: each end keeps the highest level up to
  // which it is listed, and the list at every level must be the whole list
  // less the ends of lower levels, in the same order.
  int32_t planNode(uint32_t featureIndex, uint32_t pointIndex) {
    const RecordRef ref = features_[featureIndex].ref;
    const uint32_t point = features_[featureIndex].points[pointIndex].point;
    // Gathering from one point of one record gives one list, whichever
    // feature through the point asks: those features share the node record.
    const FeatureKey at = keyOf(ref, point);
    if (const auto known = nodeAt_.find(at); known != nodeAt_.end()) {
      features_[featureIndex].points[pointIndex].node = known->second;
      return 1;
    }
    PinnedTable table;
    const int32_t got = NodeTableGet(ctx_, ref, std::max(QuadixF1(ref.key), 0), &table);
    if (got < 1) return got < 0 ? got : internalError();
    const int32_t lastDistinct = std::clamp<int32_t>(table.view().header().level, firstLevel_, kMaxFileLevel);
    std::vector<std::vector<TurnCandidate>> byLevel;
    for (int32_t k = firstLevel_; k <= lastDistinct; ++k) {
      std::vector<TurnCandidate> candidates;
      DirectionCounters counters;
      const int32_t gathered = GatherCoincident(ctx_, ref, table.view(), point, k, &candidates, &counters);
      if (gathered < 0) return gathered;
      byLevel.push_back(std::move(candidates));
    }
    table.reset();
    const auto endKey = [](const TurnCandidate& c) {
      return std::make_tuple(c.ref.key, c.ref.source, c.ref.part, c.feature, c.position, c.step);
    };
    const std::vector<TurnCandidate>& all = byLevel.front();
    std::vector<uint8_t> through(all.size(), static_cast<uint8_t>(firstLevel_));
    for (size_t k = 1; k < byLevel.size(); ++k) {
      size_t j = 0;
      for (size_t i = 0; i < all.size(); ++i) {
        if (through[i] + 1u < firstLevel_ + k) continue;
        if (j < byLevel[k].size() && endKey(byLevel[k][j]) == endKey(all[i])) {
          through[i] = static_cast<uint8_t>(firstLevel_ + k);
          ++j;
        }
      }
      if (j != byLevel[k].size()) return internalError();
    }
    PlannedNode node;
    node.at = features_[featureIndex].points[pointIndex].at;
    for (size_t i = 0; i < all.size(); ++i) {
      const TurnCandidate& c = all[i];
      const bool sameEnd = i > 0 && compareRecordRefs(all[i - 1].ref, c.ref) == 0 && all[i - 1].feature == c.feature &&
                           all[i - 1].position == c.position;
      if (!sameEnd) {
        const int32_t added = addLinkEnd(c, &node);
        if (added < 0) return added;
        node.links.back().level = through[i] == lastDistinct ? kMaxFileLevel : through[i];
      } else if (through[i] != through[i - 1]) {
        return internalError();
      }
      PlannedPart& part = node.links.back().parts[c.step > 0 ? 0 : 1];
      if (part.present) return internalError();
      part.present = true;
      part.itemsFromMap = c.restrictedStretch;
      part.heading = c.heading;
    }
    if (node.links.size() > kMaxEntryLinks) return internalError();
    features_[featureIndex].points[pointIndex].node = static_cast<uint32_t>(nodes_.size());
    nodeAt_[at] = static_cast<uint32_t>(nodes_.size());
    nodes_.push_back(std::move(node));
    return 1;
  }

  // A link for the end c at the node, its feature planned and given an
  // entry at c's point: 1 or a negative code.
  int32_t addLinkEnd(const TurnCandidate& c, PlannedNode* node) {
    uint32_t f = 0;
    const int32_t added = addFeature(c.ref, c.feature, true, &f);
    if (added < 1) return added < 0 ? added : internalError();
    PlannedFeature& feature = features_[f];
    const int32_t p = pointAt(feature, c.position);
    if (p < 0) return internalError();
    PlannedPoint& point = feature.points[static_cast<size_t>(p)];
    if (!point.entry) {
      point.entry = true;
      if (feature.full) pending_.push_back({f, static_cast<uint32_t>(p)});
    }
    PlannedLink link;
    link.feature = f;
    link.point = static_cast<uint32_t>(p);
    node->links.push_back(link);
    return 1;
  }

  int32_t compareFeatures(uint32_t ia, uint32_t ib) const {
    const PlannedFeature& a = features_[ia];
    const PlannedFeature& b = features_[ib];
    const auto key = [](const PlannedFeature& f) {
      return std::make_tuple(f.group, f.midKey, f.level, f.ref.key, f.ref.source, f.ref.part, f.feature);
    };
    return key(a) < key(b) ? -1 : (key(b) < key(a) ? 1 : 0);
  }

  uint32_t bucketOf(const PlannedFeature& f) const {
    const uint32_t x = f.ref.key + ((((uint32_t{f.ref.part} * 4 + f.ref.source) * 4 + f.feature) << 20));
    return x % kConnBucketCount;
  }

  static uint32_t entryCount(const PlannedFeature& f) {
    return static_cast<uint32_t>(
        std::count_if(f.points.begin(), f.points.end(), [](const auto& p) { return p.entry; }));
  }

  static uint64_t recordSize(const PlannedFeature& f) {
    const uint64_t n = entryCount(f);
    return roundUp(kConnFeatureHead + 2 * kConnEndBlockBytes + 8 * n + 4 * (n - 1) + f.attributes.size(), 4);
  }

  static uint32_t linkSize(const PlannedLink& l) {
    return static_cast<uint32_t>(
        roundUp(8 + (l.parts[0].present ? kPartBytes : 0) + (l.parts[1].present ? kPartBytes : 0), 4));
  }

  static uint64_t nodeSize(const PlannedNode& n) {
    uint64_t size = kConnNodeHead + 4 * n.links.size();
    for (const PlannedLink& l : n.links) size += linkSize(l);
    return size;
  }

  // The heading of the stretch from a to b in quarter degrees, biased.
  static uint32_t endHeading(const BinPoint& a, const BinPoint& b) {
    const BinAngle h = normaliseAngle(stretchHeading(a, b, FcSin(a.y + FC_QUARTER_TURN)));
    const int64_t quarter = int64_t{h} * kQuarterDegreesPerTurn / FC_FULL_TURN;
    return static_cast<uint32_t>(std::clamp<int64_t>(quarter + kConnHeadingBias, 0, kEndHeadingLimit));
  }

  // A stretch between two entries, measured as a walk of expansion over it
  // measures it: the coordinate sums over its steps with the distance
  // coefficients at the latitude where the walk arrives (travelling along
  // the point order when the feature is open that way).
  static uint32_t stretchLength(const PlannedFeature& f, size_t from, size_t to) {
    WalkEnd sums;
    for (size_t i = from; i < to; ++i) {
      const BinPoint& a = f.points[i].at;
      const BinPoint& b = f.points[i + 1].at;
      const uint64_t dx = static_cast<uint64_t>(std::llabs(int64_t{b.x} - a.x));
      const uint64_t dy = static_cast<uint64_t>(std::llabs(int64_t{b.y} - a.y));
      if (dx >= dy) {
        sums.majorX += dx;
        sums.minorY += dy;
      } else {
        sums.minorX += dx;
        sums.majorY += dy;
      }
    }
    const int32_t latitude = f.alongOpen ? f.points[to].at.y : f.points[from].at.y;
    return static_cast<uint32_t>(walkLength(sums, distanceScaleAt(latitude)));
  }

  void writeFeature(const Writer& w, const PlannedFeature& f) const {
    const uint64_t at = f.offset;
    const uint32_t n = entryCount(f);
    const size_t last = f.points.size() - 1;
    w.u32(at, f.ref.key);
    w.u16(at + 4, f.ref.source);
    w.u16(at + 6, f.ref.part);
    w.u16(at + 8, f.feature);
    w.u16(at + 10, static_cast<uint32_t>(f.points.front().position));
    w.u16(at + 12, static_cast<uint32_t>(f.points.back().position));
    w.u16(at + 14, n);
    w.u32(at + 16, kConnFeatureFlags);
    const BinPoint ends[2] = {f.points.front().at, f.points.back().at};
    const uint32_t headings[2] = {endHeading(f.points[0].at, f.points[1].at),
                                  endHeading(f.points[last].at, f.points[last - 1].at)};
    for (int e = 0; e < 2; ++e) {
      const uint64_t block = at + kConnFeatureHead + e * kConnEndBlockBytes;
      w.u32(block, headings[e] << kEndHeadingShift);
      w.u32(block + 4, static_cast<uint32_t>(ends[e].x));
      w.u32(block + 8, static_cast<uint32_t>(ends[e].y));
    }
    const uint64_t entries = at + kConnFeatureHead + 2 * kConnEndBlockBytes;
    const uint64_t lengths = entries + 8 * uint64_t{n};
    uint32_t e = 0;
    size_t previous = 0;
    for (size_t i = 0; i < f.points.size(); ++i) {
      const PlannedPoint& p = f.points[i];
      if (!p.entry) continue;
      const PlannedNode* node = p.node == kNoNode ? nullptr : &nodes_[p.node];
      // Both level fields of a direction carry the arriving walk's level.
      uint32_t levels = 0;
      for (int k = 0; k < 2; ++k)
        levels |= (uint32_t{p.arrivingAgainst} << kEntryAgainstShifts[k]) |
                  (uint32_t{p.arrivingAlong} << kEntryAlongShifts[k]);
      const uint32_t links = node ? static_cast<uint32_t>(node->links.size()) : 0;
      w.u32(entries + 8 * uint64_t{e}, levels | (static_cast<uint32_t>(p.position) << kEntryPointShift) | links);
      w.u32(entries + 8 * uint64_t{e} + 4, node ? node->offset : 0);
      if (e > 0) w.u32(lengths + 4 * uint64_t{e - 1}, stretchLength(f, previous, i));
      previous = i;
      ++e;
    }
    std::memcpy(w.p + lengths + 4 * uint64_t{n - 1}, f.attributes.data(), f.attributes.size());
  }

  void writeNode(const Writer& w, const PlannedNode& node) const {
    const uint64_t at = node.offset;
    w.u32(at, static_cast<uint32_t>(node.at.y));
    w.u32(at + 4, static_cast<uint32_t>(node.at.x));
    uint32_t parts = 0;
    for (const PlannedLink& l : node.links) parts += (l.parts[0].present ? 1 : 0) + (l.parts[1].present ? 1 : 0);
    w.p[at + 10] = static_cast<uint8_t>(parts);
    w.p[at + 11] = static_cast<uint8_t>(node.links.size());
    uint64_t linkAt = at + kConnNodeHead + 4 * node.links.size();
    for (size_t i = 0; i < node.links.size(); ++i) {
      const PlannedLink& l = node.links[i];
      const PlannedFeature& f = features_[l.feature];
      w.u32(at + kConnNodeHead + 4 * i, static_cast<uint32_t>(linkAt));
      w.u32(linkAt, f.offset);
      uint32_t word = (f.points[l.point].entryIndex << kLinkEntryShift) | (uint32_t{l.level} << kLinkLevelShift);
      for (int p = 0; p < 2; ++p) {
        if (!l.parts[p].present) continue;
        word |= kPartPresent[p];
        if (l.parts[p].itemsFromMap) word |= kItemsFromMap << kPartSourceShift[p];
      }
      w.u32(linkAt + 4, word);
      uint64_t partAt = linkAt + 8;
      for (const PlannedPart& part : l.parts) {
        if (!part.present) continue;
        w.u16(partAt, static_cast<uint32_t>(part.heading) >> kPartHeadingShift);
        partAt += kPartBytes;
      }
      linkAt += linkSize(l);
    }
  }

 private:
  RouteContext* ctx_;
  int32_t baseLevel_;
  int32_t firstLevel_;  // the lowest search level the file serves
  std::unique_ptr<AttributeScratch> scratch_;
  std::vector<PlannedFeature> features_;
  std::map<FeatureKey, uint32_t> index_;
  std::vector<PlannedNode> nodes_;
  std::map<FeatureKey, uint32_t> nodeAt_;               // by the record and point gathered from
  std::vector<std::pair<uint32_t, uint32_t>> pending_;  // entries still to gather at
};

// Writes the whole file beside path and renames it over path: 0, -4 or -8.
// The temporary file goes on every failure.
int32_t writeBeside(const char* path, const std::vector<uint8_t>& file) {
  std::string temporary = std::string(path) + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return PATHWERK_ERR_CONN_OPEN;
  // mkstemp makes the file private; the network is no secret.
  fchmod(fd, kFileMode);
  size_t written = 0;
  while (written < file.size()) {
    const ssize_t n = connBuildWrite(fd, file.data() + written, file.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  uint32_t stated = 0;
  if (file.size() >= kConnAtFileSize + 4) std::memcpy(&stated, file.data() + kConnAtFileSize, 4);
  bool good = written == file.size() && stated == written && fsync(fd) == 0;
  good = close(fd) == 0 && good;
  if (good) good = std::rename(temporary.c_str(), path) == 0;
  if (!good) {
    unlink(temporary.c_str());
    return PATHWERK_ERR_CONN_WRITE;
  }
  return 0;
}

// Reads the network from the map records alone: whatever is attached is
// set aside for the build and attached again after it.
class AttachmentAside {
 public:
  explicit AttachmentAside(ConnectivityState& c) : c_(c), was_(c.attached) { c.attached = false; }
  ~AttachmentAside() { c_.attached = was_; }
  AttachmentAside(const AttachmentAside&) = delete;
  AttachmentAside& operator=(const AttachmentAside&) = delete;

 private:
  ConnectivityState& c_;
  bool was_;
};

}  // namespace

int32_t buildConnectivity(RouteContext* ctx, const char* path, const ConnBuildParams& params) {
  if (params.parameterLength < 0 || (params.parameterLength > 0 && !params.parameters) || params.baseLevel < 0 ||
      params.baseLevel > kMaxFileLevel)
    return PATHWERK_ERR_ARGUMENT;
  const int32_t refreshed = refreshSourceBoxes(ctx);
  if (refreshed < 0) return refreshed;
  AttachmentAside aside(ctx->connectivity);
  auto builder = std::make_unique<Builder>(ctx, params.baseLevel);
  const int32_t planned = builder->plan();
  if (planned < 0) return planned;
  builder->numberEntries();
  std::vector<uint8_t> file;
  const int32_t laid = builder->layOut(params, &file);
  if (laid < 0) return laid;
  return writeBeside(path, file);
}

}  // namespace pathwerk

using namespace pathwerk;

extern "C" int32_t PathwerkBuildConnectivity(RouteContext* handle, const char* path, const ConnBuildParams* params) {
  return guardHandle(handle, [&] {
    if (!path || !params) return PATHWERK_ERR_ARGUMENT;
    return buildConnectivity(handle, path, *params);
  });
}
