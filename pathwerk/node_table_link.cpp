// Linking a node table to the records around it: every routable point that
// another record of the linked levels shares gets a link slot to it.
#include <algorithm>
#include <vector>

#include "held_record_guard.h"
#include "internal_error.h"
#include "node_table.h"
#include "quadix.h"

namespace pathwerk {

namespace {

constexpr int32_t kMaxCoverRanges = 100;
constexpr uint32_t kGrowthStep = 1024;

// The table under construction, with its capacity; growing it moves it.
struct GrowingTable {
  RecordCache* cache;
  PinnedTable* pin;
  int32_t capacity;

  NodeTableView view() const { return pin->view(); }

  // Makes room for bytes more at the end of the used area: 1 or a code.
  int32_t reserve(uint32_t bytes) {
    const uint32_t used = view().header().usedBytes;
    if (used + bytes <= static_cast<uint32_t>(capacity)) return 1;
    const uint32_t wanted = std::max(used + bytes, static_cast<uint32_t>(capacity) + kGrowthStep);
    if (wanted > 0x7fffffff) return internalError();
    void* moved = nullptr;
    const int32_t resized = ResizeRecordCacheEntry(cache, pin->payload(), static_cast<int32_t>(wanted), &moved);
    if (resized < 1) return resized;
    pin->rebind(moved);
    capacity = static_cast<int32_t>(wanted);
    return 1;
  }

  // Appends the words at the end of the used area (zeros without words):
  // their offset, or a code.
  int64_t append(const uint32_t* words, uint32_t count) {
    const int32_t room = reserve(4 * count);
    if (room < 1) return room;
    NodeTableHeader& h = view().header();
    const uint32_t at = h.usedBytes;
    if (words)
      std::memcpy(view().base + at, words, 4 * count);
    else
      std::memset(view().base + at, 0, 4 * count);
    h.usedBytes += 4 * count;
    return at;
  }
};

// Whether a table linked for level keeps finer-record answers: only when a
// source has a key level below level, since otherwise the answer is none.
bool keepsFinerAnswers(const RouteContext* ctx, int32_t level) {
  return level > kFinestKeyLevel && (ctx->levelMaskUnion & ((1u << level) - 1)) != 0;
}

// The finer-record answers of a table linked for level, all unasked: a
// relink changes the key levels they cover. 1 or a code.
int32_t clearFinerAnswers(const RouteContext* ctx, GrowingTable& table, int32_t level) {
  NodeTableHeader& h = table.view().header();
  const uint32_t bytes = sizeof(FinerAnswer) * h.pointCount;
  if (h.finerOffset != 0) {
    std::memset(table.view().base + h.finerOffset, 0, bytes);
    return 1;
  }
  if (!keepsFinerAnswers(ctx, level)) return 1;
  const int64_t at = table.append(nullptr, bytes / 4);
  if (at < 0) return static_cast<int32_t>(at);
  table.view().header().finerOffset = static_cast<uint32_t>(at);
  return 1;
}

bool rectsMeet(const BinRect& a, const BinRect& b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// The box of a table's routable points; false when it has none.
bool nodeBox(const NodeTableView& t, BinRect* out) {
  const uint32_t n = t.header().nodeCount;
  if (n == 0) return false;
  const uint16_t* nodes = t.nodes();
  // The node list is sorted by x: the ends give the x range.
  out->x0 = t.position(nodes[0]).x;
  out->x1 = t.position(nodes[n - 1]).x;
  out->y0 = out->y1 = t.position(nodes[0]).y;
  for (uint32_t i = 1; i < n; ++i) {
    const int32_t y = t.position(nodes[i]).y;
    out->y0 = std::min(out->y0, y);
    out->y1 = std::max(out->y1, y);
  }
  return true;
}

// The feature levels a point contributes: one for a point on one feature,
// else its highest and second highest.
int32_t pointLevels(const NodeTableView& t, uint32_t point, int32_t* levels) {
  levels[0] = t.highLevel(point);
  if (t.slotCount(point) < 2) return 1;
  levels[1] = t.secondLevel(point);
  return 2;
}

int32_t addLinkSlot(GrowingTable& table, uint32_t point, uint32_t linkSlot, const NodeTableView& other,
                    uint32_t otherPoint) {
  NodeTableView t = table.view();
  const uint32_t count = t.slotCount(point);
  if (count >= kMaxSlots) return 1;
  std::vector<uint32_t> list(count + 1);
  if (count == 1)
    list[0] = t.singleSlot(point);
  else
    std::memcpy(list.data(), t.slots(point), 4 * count);
  list[count] = linkSlot;
  int32_t levels[4];
  int32_t n = pointLevels(t, point, levels);
  n += pointLevels(other, otherPoint, levels + n);
  std::sort(levels, levels + n, std::greater<int32_t>());
  const int64_t at = table.append(list.data(), count + 1);
  if (at < 0) return static_cast<int32_t>(at);
  t = table.view();
  uint32_t* e = t.pointEntry(point);
  e[0] = static_cast<uint32_t>(at);
  e[1] = ((count + 1) << kPointSlotShift) | (static_cast<uint32_t>(levels[0]) << kPointHighShift) |
         (static_cast<uint32_t>(levels[1]) << kPointSecondShift);
  return 1;
}

// Merges the two sorted node lists and links every shared position: the
// number of shared points, or a negative code.
int32_t linkNeighbour(GrowingTable& table, const NodeTableView& other, uint32_t adjacentIndex) {
  const uint32_t ourCount = table.view().header().nodeCount;
  const uint32_t otherCount = other.header().nodeCount;
  const uint16_t* otherNodes = other.nodes();
  int32_t shared = 0;
  uint32_t i = 0, j = 0;
  while (i < ourCount && j < otherCount) {
    const uint32_t ours = table.view().nodes()[i];
    const BinPoint a = table.view().position(ours);
    const BinPoint b = other.position(otherNodes[j]);
    if (a.x < b.x || (a.x == b.x && a.y < b.y)) {
      ++i;
    } else if (b.x < a.x || (b.x == a.x && b.y < a.y)) {
      ++j;
    } else {
      const uint32_t slot = kSlotLink | (adjacentIndex << 1) | (static_cast<uint32_t>(otherNodes[j]) << 16);
      const int32_t added = addLinkSlot(table, ours, slot, other, otherNodes[j]);
      if (added < 1) return added;
      ++shared;
      ++i;
      ++j;
    }
  }
  return shared;
}

// Links the table for the key levels lo..hi: 1 or a negative code.
int32_t linkLevels(RouteContext* ctx, const RecordRef& self, GrowingTable& table, int32_t lo, int32_t hi,
                   std::vector<AdjacentRecord>* adjacent) {
  BinRect box;
  if (!nodeBox(table.view(), &box)) return 1;
  SourcesOverlapping(ctx, box);
  KeyRange ranges[kMaxCoverRanges];
  for (int32_t k = lo; k <= std::min(hi, 15); ++k) {
    if (!(ctx->levelMaskUnion & (1u << k))) continue;
    int32_t runs = 0;
    const int32_t n = QuadixF26(&box, 1u << k, ranges, kMaxCoverRanges, &runs);
    if (n < 0 || n > kMaxCoverRanges) return internalError();
    for (int32_t s = 0; s < ctx->sourceCount; ++s) {
      if (!ctx->sourceOverlaps[s]) continue;
      const int32_t mask = fTgxRdrSourceLevelMask(ctx->reader, s);
      if (mask < 0 || !(static_cast<uint32_t>(mask) & (1u << k))) continue;
      for (int32_t r = 0; r < n; ++r) {
        for (uint32_t key = ranges[r].lo;; ++key) {
          for (uint16_t part = 0;; ++part) {
            const RecordRef ref{key, static_cast<uint16_t>(s), part};
            bool more = false;
            {
              HeldRecordGuard held(ctx->reader, ref);
              if (held.result() < 0) return internalError();
              if (!held) break;
              more = held.morePartsFollow();
            }
            if (compareRecordRefs(ref, self) != 0) {
              PinnedTable neighbour;
              const int32_t built = NodeTableBuild(ctx, ref, &neighbour, nullptr);
              if (built < 1) return built < 0 ? built : internalError();
              BinRect other;
              if (nodeBox(neighbour.view(), &other) && rectsMeet(box, other)) {
                const int32_t shared = linkNeighbour(table, neighbour.view(), static_cast<uint32_t>(adjacent->size()));
                if (shared < 0) return shared;
                if (shared > 0) adjacent->push_back({ref.key, ref.source | static_cast<uint32_t>(ref.part) << 16});
              }
            }
            if (!more) break;
          }
          if (key == ranges[r].hi) break;
        }
      }
    }
  }
  return 1;
}

}  // namespace

int32_t NodeTableGet(RouteContext* ctx, const RecordRef& ref, int32_t level, PinnedTable* out) {
  PinnedTable pin;
  int32_t size = 0;
  const int32_t built = NodeTableBuild(ctx, ref, &pin, &size);
  if (built < 1) return built;
  NodeTableHeader& h = pin.view().header();
  if (h.state == kTableLinked && h.level <= level) {
    *out = std::move(pin);
    return 1;
  }
  const int32_t hi = h.state == kTableLinked ? h.level - 1 : kTopLinkLevel;
  // Growing moves the block, which is safe only while nobody else holds it.
  if (SetRecordCacheBuilding(ctx->cache, pin.payload(), 1) != 1) return internalError();
  // A table half linked is dropped; the next get builds and links it anew.
  TableUnderConstruction linking(ctx->cache, &pin);
  GrowingTable table{ctx->cache, &pin, size};
  std::vector<AdjacentRecord> adjacent;
  for (uint32_t i = 0; i < h.adjacentCount; ++i) adjacent.push_back(pin.view().adjacent(i));
  int32_t result = linkLevels(ctx, ref, table, level, hi, &adjacent);
  const bool newAdjacent = adjacent.size() != table.view().header().adjacentCount;
  // One move of the block for the adjacent list and the finer answers.
  if (result >= 1 && table.view().header().finerOffset == 0 && keepsFinerAnswers(ctx, level))
    result = table.reserve(static_cast<uint32_t>((newAdjacent ? sizeof(AdjacentRecord) * adjacent.size() : 0) +
                                                 sizeof(FinerAnswer) * table.view().header().pointCount));
  if (result >= 1 && newAdjacent) {
    if (adjacent.size() > 0x7fff) {
      result = internalError();
    } else {
      const int64_t at =
          table.append(reinterpret_cast<const uint32_t*>(adjacent.data()), static_cast<uint32_t>(2 * adjacent.size()));
      if (at < 0) {
        result = static_cast<int32_t>(at);
      } else {
        table.view().header().adjacentOffset = static_cast<uint32_t>(at);
        table.view().header().adjacentCount = static_cast<uint16_t>(adjacent.size());
      }
    }
  }
  if (result >= 1) result = clearFinerAnswers(ctx, table, level);
  if (result >= 1) {
    NodeTableHeader& linked = table.view().header();
    linked.state = kTableLinked;
    linked.level = static_cast<uint8_t>(level);
  }
  if (result < 1) return result;
  linking.keep();
  SetRecordCacheBuilding(ctx->cache, pin.payload(), 0);
  *out = std::move(pin);
  return 1;
}

}  // namespace pathwerk
