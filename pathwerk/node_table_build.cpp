// Building a record's node table from its features and route attributes.
#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "held_record_guard.h"
#include "internal_error.h"
#include "node_table.h"
#include "quadix.h"
#include "route_attributes.h"

namespace pathwerk {

namespace {

// Builds the cached node table of one record in two passes over its features, so that the block
// can be sized exactly before it is allocated. NodeTableBuild returns a cached table when there is
// one; otherwise the first pass tallies points and levels, a header is laid out from the tally and
// the block is inserted into the cache. The second pass fills the node list and the slots, then
// positions are copied in and the nodes sorted by them. Both passes share one Tally and must walk
// the features alike, since the second writes into space that the first counted.
constexpr int32_t kMaxFeatures = 32767;
constexpr int32_t kMaxPoints = 65535;
// A point met once keeps its position in the low 14 bits of its entry word, just below the first
// and last flags in bits 14 and 15.
constexpr uint32_t kMaxPosition = 0x3fff;
constexpr uint32_t kSingleFirst = 1u << 14;
constexpr uint32_t kSingleLast = 1u << 15;

struct PointTally {
  uint32_t occurrences = 0;  // feature positions at the point, saturating at kMaxSlots
  int32_t high = 0;
  int32_t second = 0;
  uint32_t filled = 0;  // slots written in the second pass
  bool listed = false;  // appended to the node list
};

// Keeps the two highest levels met at a point. Levels 3, 7, 5 give high and second of 3/3, then
// 7/3, then 7/5; another 7 would give 7/7. Levels are still compared once the count is saturated,
// so the pair also covers meetings that get no slot.
void tallyLevel(PointTally& t, int32_t level) {
  if (t.occurrences == 0) {
    t.high = t.second = level;
  } else if (t.occurrences == 1) {
    // The lower level has to be taken while high still holds the first one.
    t.second = std::min(t.high, level);
    t.high = std::max(t.high, level);
  } else if (level > t.high) {
    t.second = t.high;
    t.high = level;
  } else if (level > t.second) {
    t.second = level;
  }
  if (t.occurrences < kMaxSlots) ++t.occurrences;
}

int32_t clampLevel(int32_t level) { return std::clamp(level, 0, 15); }

uint32_t padTo4(uint32_t n) { return (n + 3) & ~3u; }

// What the first pass learns of a record's features and points.
struct Tally {
  std::vector<FeatureEntry> features;
  std::vector<bool> routable;
  std::vector<PointTally> points;
  uint32_t nodeCount = 0;
  // A point met once lives in its point entry and needs no slot. The second meeting adds two slots
  // and each later one adds one, up to kMaxSlots.
  uint32_t slotTotal = 0;

  Tally(int32_t featureCount, int32_t pointCount)
      : features(featureCount), routable(featureCount, false), points(pointCount) {}
};

// First pass: route attributes, and which points the routable features
// pass through at which levels. 0 or a negative code.
int32_t tallyFeatures(RouteContext* ctx, HeldRecord* record, AttributeScratch* scratch, Tally* t) {
  const int32_t featureCount = static_cast<int32_t>(t->features.size());
  const int32_t pointCount = static_cast<int32_t>(t->points.size());
  for (int32_t f = 0; f < featureCount; ++f) {
    const int32_t read = readFeatureTravel(ctx, record, f, scratch);
    if (read < 0) return read;
    const FeatureTravelInfo& travel = scratch->travel;
    FeatureEntry& e = t->features[f];
    // Time attributes are kept whatever the time mode, so that a table
    // never depends on the control block and survives a change of it.
    e.alongWord = packDirectionWord(travel.along);
    e.alongCostA = travel.along.costA;
    e.alongCostB = travel.along.costB;
    e.againstWord = packDirectionWord(travel.against);
    e.againstCostA = travel.against.costA;
    e.againstCostB = travel.against.costB;
    // The feature's entry is already filled at this point, so the feature array stays indexed by
    // feature number even for features closed both ways.
    if (travel.along.level < 0 && travel.against.level < 0) continue;
    t->routable[f] = true;
    const int32_t level = clampLevel(featureLevel(travel));
    int32_t position = -1;
    for (;;) {
      int32_t found = -1;
      const int32_t point = fTgxRecFeatureNextPointSegDesc(record, f, position, 1, &found, nullptr);
      if (point < 0) break;
      // The cast turns a found left at -1 into a huge value, so one test rejects negative and
      // oversized positions alike. The second pass relies on this and does not test again.
      if (point >= pointCount || static_cast<uint32_t>(found) > kMaxPosition) return internalError();
      PointTally& pt = t->points[point];
      if (pt.occurrences == 0) ++t->nodeCount;
      // The counts before and after are compared because tallyLevel stops counting at kMaxSlots; a
      // meeting past that reserves nothing.
      const uint32_t before = pt.occurrences;
      tallyLevel(pt, level);
      if (before == 1 && pt.occurrences == 2)
        t->slotTotal += 2;
      else if (before >= 2 && pt.occurrences > before)
        t->slotTotal += 1;
      position = found;
    }
  }
  return 0;
}

// Where the slot lists begin: after the point entries.
uint32_t slotListsOffset(const NodeTableHeader& h) { return h.pointEntryOffset + 8u * h.pointCount; }

// The header of the block: its parts in order, the slot lists last.
NodeTableHeader layoutTable(const RecordRef& ref, const Tally& t) {
  const uint32_t featureCount = static_cast<uint32_t>(t.features.size());
  const uint32_t pointCount = static_cast<uint32_t>(t.points.size());
  NodeTableHeader h{};
  h.featureCount = static_cast<uint16_t>(featureCount);
  h.nodeCount = static_cast<uint16_t>(t.nodeCount);
  h.pointCount = static_cast<uint16_t>(pointCount);
  h.nodeListOffset = sizeof(NodeTableHeader);
  // The 16-bit node list is padded so that the parts after it keep 4-byte alignment: 3 nodes take
  // 6 bytes, which padTo4 makes 8.
  h.featureOffset = h.nodeListOffset + padTo4(2 * t.nodeCount);
  h.positionOffset = h.featureOffset + sizeof(FeatureEntry) * featureCount;
  h.pointEntryOffset = h.positionOffset + 8u * pointCount;
  h.usedBytes = slotListsOffset(h) + 4u * t.slotTotal;
  h.state = kTableBuilt;
  h.keyLevel = static_cast<uint16_t>(std::max(QuadixF1(ref.key), 0));
  return h;
}

// Each point's slot count and two highest levels, and where the slots of a
// point with two or more begin.
void writePointEntries(const NodeTableView& table, const Tally& t) {
  // A byte offset from the start of the block: a list of 3 slots at 400 puts the next list at 412.
  // Points met once keep e[0] at zero until writeFeatureSlots stores their feature there.
  uint32_t nextSlot = slotListsOffset(table.header());
  for (size_t p = 0; p < t.points.size(); ++p) {
    const PointTally& pt = t.points[p];
    if (pt.occurrences == 0) continue;
    uint32_t* e = table.pointEntry(static_cast<uint32_t>(p));
    e[1] = (pt.occurrences << kPointSlotShift) | (static_cast<uint32_t>(pt.high) << kPointHighShift) |
           (static_cast<uint32_t>(pt.second) << kPointSecondShift);
    if (pt.occurrences >= 2) {
      e[0] = nextSlot;
      nextSlot += 4 * pt.occurrences;
    }
  }
}

// Second pass over one routable feature: lists its points as nodes, fills
// their slots and marks the restricted stretches. 0 or a negative code.
int32_t writeFeatureSlots(RouteContext* ctx, HeldRecord* record, const NodeTableView& table, int32_t f,
                          AttributeScratch* scratch, Tally* t, uint32_t* listed) {
  uint16_t* nodes = reinterpret_cast<uint16_t*>(table.base + table.header().nodeListOffset);
  int32_t position = -1;
  int32_t previousPoint = -1;
  uint32_t* previousSlot = nullptr;  // the slot or single entry of the previous point
  bool previousSingle = false;
  uint32_t* lastWritten = nullptr;
  bool lastSingle = false;
  for (;;) {
    int32_t found = -1;
    const int32_t point = fTgxRecFeatureNextPointSegDesc(record, f, position, 1, &found, nullptr);
    if (point < 0) break;
    // A restricted stretch is recorded at the point where it starts, so the flag goes on the
    // previous point, in whichever form that was stored. A restriction in either direction sets
    // the same flag.
    if (previousPoint >= 0) {
      const int32_t read = readStretchRestrictions(ctx, record, f, position, 1, scratch);
      if (read < 0) return read;
      const SegmentRestrictions& r = scratch->restrictions;
      if (r.againstCount + r.alongCount > 0 && previousSlot) {
        if (previousSingle)
          previousSlot[1] |= kPointRestricted;
        else
          *previousSlot |= kSlotRestricted;
      }
    }
    PointTally& pt = t->points[point];
    if (!pt.listed) {
      pt.listed = true;
      nodes[(*listed)++] = static_cast<uint16_t>(point);
    }
    uint32_t* e = table.pointEntry(point);
    const bool first = previousPoint < 0;
    if (pt.occurrences == 1) {
      e[0] = static_cast<uint32_t>(f);
      // The word already holds the slot count and levels from writePointEntries, so the position
      // and flag are ORed in.
      e[1] |= static_cast<uint32_t>(found) | (first ? kSingleFirst : 0);
      previousSlot = lastWritten = e;
      previousSingle = lastSingle = true;
    } else if (pt.filled < pt.occurrences) {
      // The filled count carries over from earlier features, so slots are handed out in feature
      // order. A feature number of at most 32767, shifted by one, stays below bit 16, where the
      // position begins.
      uint32_t* slot = table.slots(point) + pt.filled++;
      *slot = (static_cast<uint32_t>(f) << 1) | (static_cast<uint32_t>(found) << 16) | (first ? kSlotFirst : 0);
      previousSlot = lastWritten = slot;
      previousSingle = lastSingle = false;
    } else {
      // Clearing the pointer keeps the next stretch's restriction from landing on the slot of an
      // earlier point.
      previousSlot = nullptr;
    }
    previousPoint = point;
    position = found;
  }
  if (lastWritten) {
    if (lastSingle)
      lastWritten[1] |= kSingleLast;
    else
      *lastWritten |= kSlotLast;
  }
  return 0;
}

// The node list in (x, y, point index) order, for look-ups by position.
void sortNodes(const NodeTableView& table) {
  const NodeTableHeader& h = table.header();
  uint16_t* nodes = reinterpret_cast<uint16_t*>(table.base + h.nodeListOffset);
  const BinPoint* positions = reinterpret_cast<const BinPoint*>(table.base + h.positionOffset);
  // The comparison reads the position array, which must therefore be filled before the sort. The
  // merge in linkNeighbour and the x range in nodeBox both depend on this order.
  std::sort(nodes, nodes + h.nodeCount, [&](uint16_t a, uint16_t b) {
    const BinPoint& pa = positions[a];
    const BinPoint& pb = positions[b];
    if (pa.x != pb.x) return pa.x < pb.x;
    if (pa.y != pb.y) return pa.y < pb.y;
    return a < b;
  });
}

}  // namespace

// Binary search for a point of a routable feature: its point index, or -1. Where several points
// share the position, the one the halving meets first is returned. An empty list starts with hi at
// -1 and skips the loop.
int32_t NodeTableFindPoint(const NodeTableView& table, int32_t x, int32_t y) {
  const uint16_t* nodes = table.nodes();
  int32_t lo = 0, hi = table.header().nodeCount - 1;
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    const BinPoint p = table.position(nodes[mid]);
    if (p.x == x && p.y == y) return nodes[mid];
    if (p.x < x || (p.x == x && p.y < y))
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

int32_t NodeTableBuild(RouteContext* ctx, const RecordRef& ref, PinnedTable* out, int32_t* size) {
  void* payload = nullptr;
  int32_t cachedSize = 0;
  const int32_t cached = LookupRecordCacheEntry(ctx->cache, ref, &payload, &cachedSize);
  if (cached < 0) return cached;
  if (cached == 1) {
    *out = PinnedTable(ctx->cache, payload);
    if (size) *size = cachedSize;
    return 1;
  }

  HeldRecordGuard held(ctx->reader, ref);
  if (!held) return internalError();
  const int32_t featureCount = fTgxRecNFeatures(held.get());
  const int32_t pointCount = fTgxRecNPoints(held.get());
  if (featureCount < 0 || featureCount > kMaxFeatures || pointCount < 0 || pointCount > kMaxPoints)
    return internalError();
  std::unique_ptr<AttributeScratch> scratch(new (std::nothrow) AttributeScratch);
  if (!scratch) return PATHWERK_ERR_MEMORY;

  Tally tally(featureCount, pointCount);
  const int32_t tallied = tallyFeatures(ctx, held.get(), scratch.get(), &tally);
  if (tallied < 0) return tallied;
  const NodeTableHeader h = layoutTable(ref, tally);
  // The cache takes the size as int32_t, so a larger block cannot be asked for.
  if (h.usedBytes > 0x7fffffff) return internalError();

  const int32_t inserted = InsertRecordCacheEntry(ctx->cache, ref, static_cast<int32_t>(h.usedBytes), &payload);
  if (inserted < 1) return inserted;
  PinnedTable pin(ctx->cache, payload);
  // Until keep() is called, an early return drops the unfinished table instead of leaving it for
  // later look-ups.
  TableUnderConstruction building(ctx->cache, &pin);
  const NodeTableView table{static_cast<uint8_t*>(payload)};
  // Points on no routable feature are never written by the later steps, so their entries must
  // already read as having no slots. The header follows at once because the steps after it find
  // their parts through its offsets.
  std::memset(payload, 0, h.usedBytes);
  table.header() = h;
  std::copy(tally.features.begin(), tally.features.end(), &table.feature(0));
  writePointEntries(table, tally);
  uint32_t listed = 0;
  for (int32_t f = 0; f < featureCount; ++f) {
    if (!tally.routable[f]) continue;
    const int32_t written = writeFeatureSlots(ctx, held.get(), table, f, scratch.get(), &tally, &listed);
    if (written < 0) return written;
  }
  // Too few listed nodes would leave zeros at the end of the list, which read as point 0.
  if (listed != tally.nodeCount) return internalError();
  BinPoint* positions = reinterpret_cast<BinPoint*>(table.base + h.positionOffset);
  if (fTgxRecPointList(held.get(), positions, pointCount) != pointCount) return internalError();
  sortNodes(table);
  // The building mark is cleared before keep(), so a failure here still drops the table.
  if (SetRecordCacheBuilding(ctx->cache, payload, 0) != 1) return internalError();
  building.keep();
  *out = std::move(pin);
  if (size) *size = static_cast<int32_t>(h.usedBytes);
  return 1;
}

}  // namespace pathwerk
