// Node tables: for one map record, which points lie on routable features,
// which features pass through each point and at which levels, and which
// points the record shares with the records around it. One block in the
// node-table cache; every reference inside it is a byte offset from its start.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "route_context.h"

namespace pathwerk {

struct NodeTableHeader {
  uint16_t featureCount;
  uint16_t nodeCount;  // points on a routable feature
  uint16_t pointCount;
  uint16_t adjacentCount;
  uint32_t featureOffset;
  uint32_t positionOffset;
  uint32_t nodeListOffset;
  uint32_t pointEntryOffset;
  uint32_t adjacentOffset;  // 0 until linked
  uint8_t state;            // kTableBuilt or kTableLinked
  uint8_t level;            // linked for this level up to 16
  uint16_t keyLevel;        // the record key's level
  uint32_t usedBytes;       // slot lists added later go from here
  uint32_t finerOffset;     // the finer-record answers, 0 when the table keeps none
};
static_assert(sizeof(NodeTableHeader) == 40);

inline constexpr uint8_t kTableBuilt = 1;
inline constexpr uint8_t kTableLinked = 2;
inline constexpr int32_t kTopLinkLevel = 16;

// Route attributes of one feature as the table keeps them (24 bytes).
struct FeatureEntry {
  uint32_t alongWord;
  int32_t alongCostA;
  int32_t alongCostB;
  uint32_t againstWord;
  int32_t againstCostA;
  int32_t againstCostB;
};
static_assert(sizeof(FeatureEntry) == 24);

// Direction word of a feature entry.
inline constexpr uint32_t kDirTimed = 1u << 0;
inline constexpr uint32_t kDirTimed2 = 1u << 1;
inline constexpr int kDirLevelShift = 2;  // 5 bits, signed
inline constexpr int kDirKindShift = 7;   // 2 bits
inline constexpr int kDirValueShift = 9;  // 12 bits
inline constexpr uint32_t kDirRestricted = 1u << 21;

inline int32_t directionLevel(uint32_t word) { return static_cast<int32_t>(word << (32 - kDirLevelShift - 5)) >> 27; }
inline int32_t directionKind(uint32_t word) { return (word >> kDirKindShift) & 3; }

// Point entry word 1.
inline constexpr uint32_t kPointSlotShift = 16;  // 7 bits
inline constexpr uint32_t kPointSlotMask = 0x7f;
inline constexpr uint32_t kPointRestricted = 1u << 23;
inline constexpr int kPointHighShift = 24;
inline constexpr int kPointSecondShift = 28;
// For a point on one feature, the low half holds the slot's upper half
// (feature position, first-point and last-point bits).

// Slot of a point with two or more slots.
inline constexpr uint32_t kSlotLink = 1u << 0;
inline constexpr uint32_t kSlotRestricted = 1u << 15;
inline constexpr uint32_t kSlotFirst = 1u << 30;
inline constexpr uint32_t kSlotLast = 1u << 31;
inline constexpr uint32_t kMaxSlots = 127;

inline uint32_t slotFeature(uint32_t slot) { return (slot >> 1) & 0x3fff; }
inline uint32_t slotPosition(uint32_t slot) { return (slot >> 16) & 0x3fff; }
inline uint32_t slotAdjacent(uint32_t slot) { return (slot >> 1) & 0x7fff; }
inline uint32_t slotOtherPoint(uint32_t slot) { return slot >> 16; }

// What the finer records hold at one point of a table linked above a key
// level that some source has, one per point: it depends only on the maps, the
// route attributes and the table's level, so the table keeps it for its
// lifetime and a relink at another level clears it.
struct FinerAnswer {
  uint32_t key;
  uint32_t sourceAndPart;  // source | part << 16
  uint32_t state;          // 0 until asked; kFinerNone; or kFinerFound | key level | point
};
static_assert(sizeof(FinerAnswer) == 12);

inline constexpr uint32_t kFinerNone = 1u << 30;
inline constexpr uint32_t kFinerFound = 1u << 31;
inline constexpr int kFinerLevelShift = 16;

struct AdjacentRecord {
  uint32_t key;
  uint32_t sourceAndPart;  // source | part << 16
};

// A read view of a table block.
struct NodeTableView {
  uint8_t* base;

  NodeTableHeader& header() const { return *reinterpret_cast<NodeTableHeader*>(base); }
  const uint16_t* nodes() const { return reinterpret_cast<const uint16_t*>(base + header().nodeListOffset); }
  FeatureEntry& feature(uint32_t f) const { return reinterpret_cast<FeatureEntry*>(base + header().featureOffset)[f]; }
  BinPoint position(uint32_t point) const {
    BinPoint p;
    std::memcpy(&p, base + header().positionOffset + 8 * point, 8);
    return p;
  }
  uint32_t* pointEntry(uint32_t point) const {
    return reinterpret_cast<uint32_t*>(base + header().pointEntryOffset + 8 * point);
  }
  uint32_t slotCount(uint32_t point) const { return (pointEntry(point)[1] >> kPointSlotShift) & kPointSlotMask; }
  int32_t highLevel(uint32_t point) const { return (pointEntry(point)[1] >> kPointHighShift) & 15; }
  int32_t secondLevel(uint32_t point) const { return (pointEntry(point)[1] >> kPointSecondShift) & 15; }
  // Slots of a point with two or more slots.
  uint32_t* slots(uint32_t point) const { return reinterpret_cast<uint32_t*>(base + pointEntry(point)[0]); }
  // The slot a point on one feature stands for.
  uint32_t singleSlot(uint32_t point) const {
    const uint32_t* e = pointEntry(point);
    return (e[0] << 1) | ((e[1] & 0xffff) << 16) | ((e[1] & kPointRestricted) ? kSlotRestricted : 0);
  }
  const AdjacentRecord& adjacent(uint32_t i) const {
    return reinterpret_cast<const AdjacentRecord*>(base + header().adjacentOffset)[i];
  }
  FinerAnswer& finerAnswer(uint32_t point) const {
    return reinterpret_cast<FinerAnswer*>(base + header().finerOffset)[point];
  }
  RecordRef adjacentRef(uint32_t i) const {
    const AdjacentRecord& a = adjacent(i);
    return RecordRef{a.key, static_cast<uint16_t>(a.sourceAndPart & 0xffff),
                     static_cast<uint16_t>(a.sourceAndPart >> 16)};
  }
};

// A pinned node table; releases its pin when it goes.
class PinnedTable {
 public:
  PinnedTable() = default;
  PinnedTable(RecordCache* cache, void* payload) : cache_(cache), payload_(payload) {}
  PinnedTable(const PinnedTable&) = delete;
  PinnedTable& operator=(const PinnedTable&) = delete;
  PinnedTable(PinnedTable&& other) noexcept { *this = std::move(other); }
  PinnedTable& operator=(PinnedTable&& other) noexcept {
    reset();
    cache_ = other.cache_;
    payload_ = other.payload_;
    other.payload_ = nullptr;
    return *this;
  }
  ~PinnedTable() { reset(); }
  void reset() {
    if (payload_) ReleaseRecordCacheEntry(cache_, payload_);
    payload_ = nullptr;
  }
  explicit operator bool() const { return payload_ != nullptr; }
  void* payload() const { return payload_; }
  // Follows the entry to its new address after a resize.
  void rebind(void* payload) { payload_ = payload; }
  NodeTableView view() const { return NodeTableView{static_cast<uint8_t*>(payload_)}; }

 private:
  RecordCache* cache_ = nullptr;
  void* payload_ = nullptr;
};

// A table being built or linked: unless kept, it is discarded from the
// cache with its pin on every way out, exceptions included, so that the next
// get builds it anew instead of finding it half done.
class TableUnderConstruction {
 public:
  TableUnderConstruction(RecordCache* cache, PinnedTable* pin) : cache_(cache), pin_(pin) {}
  TableUnderConstruction(const TableUnderConstruction&) = delete;
  TableUnderConstruction& operator=(const TableUnderConstruction&) = delete;
  ~TableUnderConstruction() {
    if (!pin_) return;
    discardRecordCacheEntry(cache_, pin_->payload());
    pin_->rebind(nullptr);
  }
  void keep() { pin_ = nullptr; }

 private:
  RecordCache* cache_;
  PinnedTable* pin_;
};

// The record's table, built when not cached (state built or linked).
int32_t NodeTableBuild(RouteContext* ctx, const RecordRef& ref, PinnedTable* out, int32_t* size);
// The record's table linked to its neighbours for level and every level above.
int32_t NodeTableGet(RouteContext* ctx, const RecordRef& ref, int32_t level, PinnedTable* out);
// Index of the point at (x, y) in the table's node list order, or -1.
int32_t NodeTableFindPoint(const NodeTableView& table, int32_t x, int32_t y);
// 1 with the level, record and point index of the first finer record (key
// levels lowest..highest) that has a routable point at point; 0 when none.
// A record of key level k holds roads of level k and up, so a road that a
// search at any level may take can lie in a record of the finest key level:
// the callers look from there up to just below their own table's level.
inline constexpr int32_t kFinestKeyLevel = 0;
struct FinerPoint {
  int32_t keyLevel;
  RecordRef ref;
  uint32_t pointIndex;
};
int32_t FindPointInFinerRecords(RouteContext* ctx, const BinPoint& point, int32_t lowest, int32_t highest,
                                FinerPoint* out);
// FindPointInFinerRecords for a point of a linked table, over the key levels
// below the table's level (1, 0 or a negative code): asks the finer records
// once per table and point and keeps the answer in the table.
int32_t FinerPointOf(RouteContext* ctx, const NodeTableView& table, uint32_t point, FinerPoint* out);
// 1 when another road of level or above meets the roads of coarser records
// at the finer point, else 0, or a negative code. The finest record holding
// the point is linked to every record above it there: its second level counts
// the coarser roads as one.
int32_t FinerNodeAtLevel(RouteContext* ctx, const FinerPoint& finer, int32_t level);

}  // namespace pathwerk
