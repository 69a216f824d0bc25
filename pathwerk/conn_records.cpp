// Look-ups in an attached connectivity file: bucket lists, feature records,
// point entries, walks, node and link records. Every byte is checked to lie
// inside the file and inside the 65,536-byte block of its record before it
// is read, and every record is copied into values before the next read.
#include <unistd.h>

#include <cstring>
#include <utility>

#include "conn_format.h"
#include "internal_error.h"
#include "route_attributes.h"
#include "route_context.h"

namespace pathwerk {

namespace {

// Masks and shifts for two packed words. In a point entry the levels take bits 20 to 31, the stop
// bit is 19, the point bits 5 to 18 and the link count bits 0 to 4. In a link record, against is
// bit 31, the entry position bits 17 to 30, the level bits 14 to 16, and the presence and source
// bits sit in the lowest byte. A change here changes how existing files are read.
constexpr uint32_t kLevelMask = 7;
constexpr uint32_t kStopBit = 1u << 19;
constexpr uint32_t kPointShift = 5;
constexpr uint32_t kPointMask = 0x3fff;
constexpr uint32_t kLinkCountMask = 0x1f;
constexpr uint32_t kLinkAgainst = 1u << 31;
constexpr uint32_t kLinkEntryShift = 17;
constexpr uint32_t kLinkLevelShift = 14;
constexpr uint32_t kForwardPresent = 1u << 7;
constexpr uint32_t kForwardSourceShift = 5;
constexpr uint32_t kBackwardPresent = 1u << 3;
constexpr uint32_t kBackwardSourceShift = 1;
constexpr uint32_t kConditionLong = 1u << 31;
constexpr uint32_t kIdentifierMask = 0xffffff;
constexpr uint32_t kHeadingShift = 12;
// The largest int32_t, because the kept walk (ConnEndWalk) holds its length in 32 signed bits.
constexpr int64_t kMaxRunLength = 0x7fffffff;
// Level fields of a point entry met by a walk arriving there.
constexpr int kArrivingAgainst = 1;
// Indexes into ConnPointEntry::levels: a walk along the points reads bits 20-22 on arrival, one
// against them bits 26-28.
constexpr int kArrivingAlong = 3;

// The first offset past the block: 65535 gives 65536, while 65536 already belongs to the next
// block and gives 131072.
uint64_t blockEnd(uint64_t offset) { return (offset / kConnBlockBytes + 1) * kConnBlockBytes; }

// Reads a record's fields in order, never past the end of the block the
// record starts in.
class RecordCursor {
 public:
  RecordCursor(const ConnectivityState& c, uint64_t at) : c_(c), at_(at), end_(blockEnd(at)) {}
  // For a field deep inside a record: the limit comes from the record's start, not from at, so a
  // position computed from damaged counts fails once it runs past the record's own block.
  RecordCursor(const ConnectivityState& c, uint64_t recordStart, uint64_t at)
      : c_(c), at_(at), end_(blockEnd(recordStart)) {}
  // Returns 1 or a negative code. The position moves on even when the copy fails, so callers
  // return at the first failure and do not reuse the cursor.
  int32_t bytes(void* into, uint32_t length) {
    if (at_ + length > end_) return internalError();
    const int32_t r = connCopy(c_, at_, length, into);
    at_ += length;
    return r;
  }
  template <typename T>
  int32_t value(T* into) {
    return bytes(into, sizeof(T));
  }
  uint64_t at() const { return at_; }

 private:
  const ConnectivityState& c_;
  uint64_t at_;
  uint64_t end_;
};

// An offset that may name a record: inside the file and 4-aligned.
bool recordOffset(const ConnectivityState& c, uint64_t offset) {
  // Offset 0 is refused because the file uses it for "none".
  return offset > 0 && offset % 4 == 0 && offset < c.fileSize;
}
// Feature records lie between the start of the page area and the start of the index, a tighter
// range than node and link records get.
bool featureOffset(const ConnectivityState& c, uint64_t offset) {
  return recordOffset(c, offset) && offset >= c.pageAreaOffset && offset < c.indexOffset;
}

uint32_t bucketOf(const RecordRef& ref, uint32_t feature, uint32_t bucketCount) {
  // Unsigned arithmetic that may wrap and must match the placement in the file. Part 1, source 2,
  // feature 3 gives (1 * 4 + 2) * 4 + 3 = 27; shifted by 20 and added to key 100 that is 28311652,
  // which lands in bucket 195993 of 196613. Different features can share a bucket, so
  // ConnFindFeature still compares identities.
  const uint32_t x = ref.key + ((((uint32_t{ref.part} * 4 + ref.source) * 4 + feature) << 20));
  return x % bucketCount;
}

int32_t readEnd(RecordCursor& cursor, ConnEnd* end) {
  uint32_t w[3];
  if (const int32_t r = cursor.bytes(w, sizeof w); r < 1) return r;
  end->stored = true;
  end->classHigh = static_cast<uint8_t>(w[0] >> 29);
  end->classLow = static_cast<uint8_t>((w[0] >> 27) & 3);
  end->flag = static_cast<uint8_t>((w[0] >> 26) & 1);
  // The heading is stored with a bias to keep it unsigned: 1440 means 0, and 1800 means 360
  // quarter degrees, or 90 degrees.
  end->heading = static_cast<int32_t>((w[0] >> 14) & 0xfff) - kConnHeadingBias;
  // The two words are in BinPoint's own order here, whereas a node record stores them the other
  // way round.
  end->point = BinPoint{static_cast<int32_t>(w[1]), static_cast<int32_t>(w[2])};
  return 1;
}

// The attribute list: count and items, each of three lengths below their
// limits whose zero-terminated texts match them, copied into out when
// given.
int32_t readAttributes(RecordCursor& cursor, uint32_t* items, AttributeList* out) {
  uint8_t count = 0;
  if (const int32_t r = cursor.value(&count); r < 1) return r;
  if (count < 1 || count > kConnMaxAttributeItems) return internalError();
  for (uint32_t i = 0; i < count; ++i) {
    AttributeItem scratch;
    // Without out, the items go through a local scratch, so a mere check of the record applies the
    // same tests as a real read.
    AttributeItem& item = out ? out->items[i] : scratch;
    char* texts[3] = {item.code, item.name, item.value};
    uint32_t* lengths[3] = {&item.codeLength, &item.nameLength, &item.valueLength};
    const uint32_t limits[3] = {sizeof item.code, sizeof item.name, sizeof item.value};
    uint8_t stored[3];
    if (const int32_t r = cursor.bytes(stored, sizeof stored); r < 1) return r;
    for (int t = 0; t < 3; ++t) {
      // Equality is refused too, since the terminating zero needs a place in the buffer. This has
      // to come before the copy, which would otherwise write past the field.
      if (stored[t] >= limits[t]) return internalError();
      if (const int32_t r = cursor.bytes(texts[t], stored[t] + 1u); r < 1) return r;
      // The text must end exactly at its stored length: for length 3, byte 3 is zero and bytes 0
      // to 2 are not.
      if (texts[t][stored[t]] != 0 || std::memchr(texts[t], 0, stored[t])) return internalError();
      *lengths[t] = stored[t];
    }
  }
  // Set only after every item has passed; on a failure the list may hold new items under its old
  // count.
  if (out) out->count = count;
  *items = count;
  return 1;
}

ConnPointEntry decodeEntry(uint32_t position, const uint32_t w[2]) {
  ConnPointEntry e;
  e.position = position;
  // The shifts are 29, 26, 23 and 20, so levels[0] comes from the top three bits.
  for (int i = 0; i < 4; ++i) e.levels[i] = static_cast<uint8_t>((w[0] >> (29 - 3 * i)) & kLevelMask);
  e.stop = (w[0] & kStopBit) != 0;
  e.point = (w[0] >> kPointShift) & kPointMask;
  e.linkCount = w[0] & kLinkCountMask;
  e.nodeOffset = w[1];
  return e;
}

int32_t readPart(RecordCursor& cursor, bool backward, ConnLinkPart* part) {
  uint16_t heading = 0;
  uint8_t count = 0;
  if (const int32_t r = cursor.value(&heading); r < 1) return r;
  if (const int32_t r = cursor.value(&count); r < 1) return r;
  // The 16 stored bits land in bits 12 to 27, leaving the low 12 bits zero.
  part->heading = uint32_t{heading} << kHeadingShift;
  part->conditionCount = count;
  // Only a backward part stores the offset of its condition list. A forward list sits directly
  // behind the parts, so ConnReadLink works out its offset once both parts are read.
  if (backward && count > 0) {
    if (const int32_t r = cursor.value(&part->conditionsAt); r < 1) return r;
  }
  return 1;
}

}  // namespace

int32_t connCopy(const ConnectivityState& c, uint64_t offset, uint32_t length, void* into) {
  if (length == 0) return 1;
  // Ending exactly on the boundary is allowed: 4 bytes at 65532 pass, 8 bytes there fail. The sums
  // are 64-bit, so offsets near the top of the 32-bit range do not wrap.
  if (offset + length > c.fileSize || blockEnd(offset) < offset + length) return internalError();
  if (c.image) {
    std::memcpy(into, c.image + offset, length);
    return 1;
  }
  if (!c.pages) {  // while the header is parsed, before the cache exists
    // A short read counts as a failure, just like an error from pread.
    return pread(c.fd, into, length, static_cast<off_t>(offset)) == static_cast<ssize_t>(length)
               ? 1
               : PATHWERK_ERR_CONN_READ;
  }
  const uint8_t* p = PageCacheGet(c.pages, offset);
  if (!p) return PATHWERK_ERR_CONN_READ;
  // Copied at once, because the next call on the cache may free the page behind p.
  std::memcpy(into, p, length);
  return 1;
}

int32_t ConnFindFeature(RouteContext* ctx, const RecordRef& ref, uint32_t feature, uint32_t* offset) {
  const ConnectivityState& c = ctx->connectivity;
  if (!connAttached(c)) return PATHWERK_ERR_NO_CONN;
  // A list is a count followed by pairs of words, the record's key and its file offset.
  const uint32_t list = c.buckets[bucketOf(ref, feature, static_cast<uint32_t>(c.buckets.size()))];
  if (list == 0) return 0;
  // Lists are packed after the bucket table and may cross a block: each
  // word is read on its own, inside the index area.
  const auto indexWord = [&](uint64_t at, uint32_t* w) {
    return at % 4 == 0 && at >= c.indexOffset && at + 4 <= c.indexEnd ? connCopy(c, at, 4, w) : internalError();
  };
  int32_t count = 0;
  if (const int32_t r = indexWord(list, reinterpret_cast<uint32_t*>(&count)); r < 1) return r;
  if (count < 0) return 0;
  // A bucket without features has list offset 0, so a list that exists but counts none is damage.
  // The whole extent is checked up front: a list at 1000 with 3 pairs ends at 1000 + 4 + 24 =
  // 1028.
  if (count == 0 || uint64_t{list} + 4 + uint64_t(count) * 8 > c.indexEnd) return internalError();
  for (int32_t i = 0; i < count; ++i) {
    uint32_t key = 0, at = 0;
    const uint64_t pair = uint64_t{list} + 4 + uint64_t(i) * 8;
    if (const int32_t r = indexWord(pair, &key); r < 1) return r;
    // The key is only a first filter. Features, parts and sources can share one, so a match is
    // settled by the first ten bytes of the record itself, and the scan goes on when they differ.
    if (key != ref.key) continue;
    if (const int32_t r = indexWord(pair + 4, &at); r < 1) return r;
    if (!featureOffset(c, at)) return internalError();
    uint8_t head[10];
    if (const int32_t r = connCopy(c, at, sizeof head, head); r < 1) return r;
    uint32_t storedKey;
    uint16_t source, part, storedFeature;
    std::memcpy(&storedKey, head, 4);
    std::memcpy(&source, head + 4, 2);
    std::memcpy(&part, head + 6, 2);
    std::memcpy(&storedFeature, head + 8, 2);
    if (storedKey == ref.key && source == ref.source && part == ref.part && storedFeature == feature) {
      *offset = at;
      return 1;
    }
  }
  return 0;
}

int32_t ConnReadFeature(RouteContext* ctx, const RecordRef& ref, uint32_t feature, uint32_t* offset, ConnFeature* out) {
  // Hands out a copy, which outlives an emptying of the memo, unlike the pointer from
  // connKnownFeature. On any result but 1, out is untouched.
  ConnKnownFeature* known = nullptr;
  const int32_t r = connKnownFeature(ctx, ref, feature, offset, &known);
  if (r == 1) *out = known->feature;
  return r;
}

int32_t connKnownFeature(RouteContext* ctx, const RecordRef& ref, uint32_t feature, uint32_t* offset,
                         ConnKnownFeature** out) {
  ConnectivityState& c = ctx->connectivity;
  // With a nonzero *offset, ref and feature are not consulted or compared with the record.
  // ConnReadLink relies on this and passes blank ones.
  if (*offset == 0) {
    const int32_t found = ConnFindFeature(ctx, ref, feature, offset);
    if (found < 1) return found;
  }
  // Records enter the memo only after passing every check below, so a hit needs none of them.
  // Failures are not kept and are read again next time.
  if (ConnKnownFeature* known = c.features.find(*offset)) {
    *out = known;
    return 1;
  }
  if (!featureOffset(c, *offset)) return internalError();
  RecordCursor cursor(c, *offset);
  uint8_t head[kConnFeatureHead];
  if (const int32_t r = cursor.bytes(head, sizeof head); r < 1) return r;
  const auto half = [&](uint32_t at) {
    uint16_t v;
    std::memcpy(&v, head + at, sizeof v);
    return uint32_t{v};
  };
  ConnFeature f;
  f.offset = *offset;
  std::memcpy(&f.ref.key, head, 4);
  f.ref.source = static_cast<uint16_t>(half(4));
  f.ref.part = static_cast<uint16_t>(half(6));
  f.feature = half(8);
  f.firstPoint = half(10);
  f.lastPoint = half(12);
  f.entryCount = half(14);
  std::memcpy(&f.flags, head + 16, 4);
  const uint32_t first = f.firstPoint, last = f.lastPoint, n = f.entryCount;
  // Every later position is computed from the entry count, so it is bounded before use. A run
  // needs two different end points, hence at least two entries and one stretch.
  if (first >= last || n < kConnMinEntries || n > kConnMaxEntries || f.flags != kConnFeatureFlags)
    return internalError();
  for (ConnEnd& end : f.ends)
    if (const int32_t r = readEnd(cursor, &end); r < 1) return r;
  // The head and both end blocks take 20 + 2 * 12 = 44 bytes. With 3 entries of 8 bytes the
  // lengths start at 68, and with 2 stretches of 4 bytes the attributes start at 76.
  f.entriesAt = static_cast<uint32_t>(cursor.at() - f.offset);
  f.lengthsAt = f.entriesAt + 8 * n;
  f.attributesAt = f.lengthsAt + 4 * (n - 1);
  RecordCursor attributes(c, f.offset, uint64_t{f.offset} + f.attributesAt);
  // Only validated and counted here; ConnReadFeatureTravel reads the texts again when they are to
  // be interpreted.
  if (const int32_t r = readAttributes(attributes, &f.attributeItems, nullptr); r < 1) return r;
  // The covered run starts and ends at an entry.
  ConnPointEntry ends[2];
  // connReadEntry needs the offset, entriesAt and entryCount of f, so this cannot move above their
  // assignment.
  if (const int32_t r = connReadEntry(ctx, f, 0, &ends[0]); r < 1) return r;
  if (const int32_t r = connReadEntry(ctx, f, n - 1, &ends[1]); r < 1) return r;
  if (ends[0].point != first || ends[1].point != last) return internalError();
  *out = &c.features.put(f.offset, ConnKnownFeature{f}, connMemoLimit<ConnKnownFeature>(ctx->control.cacheBudget));
  return 1;
}

int32_t ConnReadFeatureTravel(RouteContext* ctx, const ConnFeature& f, bool wantAgainst, bool wantAlong,
                              AttributeScratch* scratch) {
  AttributeList& list = scratch->list;
  // The scratch is reused between features, so head fields that the connectivity record does not
  // supply are zeroed rather than left from the previous one.
  std::memset(&list.head, 0, sizeof list.head);
  list.head.ref = f.ref;
  list.head.feature = static_cast<uint16_t>(f.feature);
  list.head.firstPoint = static_cast<uint16_t>(f.firstPoint);
  list.head.lastPoint = static_cast<uint16_t>(f.lastPoint);
  RecordCursor cursor(ctx->connectivity, f.offset, uint64_t{f.offset} + f.attributesAt);
  uint32_t items = 0;
  if (const int32_t r = readAttributes(cursor, &items, &list); r < 1) return r;
  return interpretFeatureTravel(ctx, wantAgainst, wantAlong, scratch);
}

int32_t connReadEntry(RouteContext* ctx, const ConnFeature& f, uint32_t position, ConnPointEntry* out) {
  const ConnectivityState& c = ctx->connectivity;
  // This also guards link records, whose 14-bit entry field can name positions beyond the record's
  // entries.
  if (position >= f.entryCount) return internalError();
  uint32_t w[2];
  RecordCursor cursor(c, f.offset, uint64_t{f.offset} + f.entriesAt + 8 * position);
  if (const int32_t r = cursor.bytes(w, sizeof w); r < 1) return r;
  *out = decodeEntry(position, w);
  // A node offset of 0 is valid and means that the entry has no node record.
  if (out->nodeOffset != 0 && !recordOffset(c, out->nodeOffset)) return internalError();
  return 1;
}

int32_t ConnFindPoint(RouteContext* ctx, const ConnFeature& f, uint32_t point, ConnPointEntry* out) {
  uint32_t previous = 0;
  for (uint32_t i = 0; i < f.entryCount; ++i) {
    ConnPointEntry e;
    if (const int32_t r = connReadEntry(ctx, f, i, &e); r < 1) return r;
    // Points must rise strictly, which is what allows the early exit below: among entries at 0, 4
    // and 9, a search for 5 ends at 9. The order is checked only as far as the scan goes.
    if (i > 0 && e.point <= previous) return internalError();
    if (e.point > point) return 0;
    if (e.point == point) {
      *out = e;
      return 1;
    }
    previous = e.point;
  }
  return 0;
}

int32_t ConnWalkToNode(RouteContext* ctx, const ConnFeature& f, uint32_t point, int32_t step, int32_t level,
                       int64_t partial, ConnWalk* out) {
  if (level < 1 || level > 7 || (step != 1 && step != -1) || point < f.firstPoint || point > f.lastPoint)
    return internalError();
  const ConnectivityState& c = ctx->connectivity;
  // The level a walk in its direction meets on arriving at an entry.
  const int field = step > 0 ? kArrivingAlong : kArrivingAgainst;
  // The start: the entry at the point, or the one before it in the walk's
  // direction.
  uint32_t position = 0;
  ConnPointEntry e;
  // Ends at the latest on the last entry: its point was checked to equal lastPoint, and point is
  // not beyond that.
  for (;; ++position) {
    if (const int32_t r = connReadEntry(ctx, f, position, &e); r < 1) return r;
    if (e.point >= point) break;
  }
  // With entries at 0, 4 and 9 and point 6, the scan stops at 9. A forward walk starts back at 4,
  // a backward walk stays at 9. The position cannot be 0 here, since the first entry lies at
  // firstPoint.
  if (e.point > point && step > 0) --position;
  // Starting below zero removes the part already behind the point: with partial 30 and a first
  // stretch of 50, the sum is 20.
  int64_t sum = -partial;
  const auto atEnd = [&] { return step > 0 ? position + 1 == f.entryCount : position == 0; };
  do {
    // Tested before stepping, so a walk that starts at the record's last entry in its direction
    // stays there. The start's own level and stop bit are not tested: otherwise a walk could not
    // leave a node.
    if (atEnd()) break;
    // Stretch i joins entries i and i + 1, so going back from position 2 uses stretch 1.
    const uint32_t stretch = step > 0 ? position : position - 1;
    uint32_t length = 0;
    RecordCursor cursor(c, f.offset, uint64_t{f.offset} + f.lengthsAt + 4 * stretch);
    if (const int32_t r = cursor.value(&length); r < 1) return r;
    sum += length;
    // Stretches of length 0 are real (points that coincide); only a sum that
    // cannot be a length is damage.
    if (sum < 0 || sum > kMaxRunLength) return internalError();
    position = step > 0 ? position + 1 : position - 1;
    if (const int32_t r = connReadEntry(ctx, f, position, &e); r < 1) return r;
  } while (!e.stop && e.levels[field] < level);
  // Catches a walk that took no step but was given a positive partial.
  if (sum < 0) return internalError();
  if (const int32_t r = connReadEntry(ctx, f, position, &e); r < 1) return r;
  out->length = sum;
  out->point = e.point;
  out->entry = e;
  out->positionFromMap = e.nodeOffset == 0;
  // An entry at or above the file's base level must have a node record, so its absence there is
  // damage. Below that level the walk succeeds with end unset, and positionFromMap tells the
  // caller to fetch the point.
  if (e.nodeOffset == 0) return e.levels[field] >= c.baseLevel ? internalError() : 1;
  int32_t yx[2];
  // Only the first eight bytes of the node record are needed, y before x, so its links are not
  // decoded.
  if (const int32_t r = connCopy(c, e.nodeOffset, sizeof yx, yx); r < 1) return r;
  out->end = BinPoint{yx[1], yx[0]};
  return 1;
}

int32_t ConnReadLink(RouteContext* ctx, uint32_t offset, int32_t level, ConnLink* out) {
  const ConnectivityState& c = ctx->connectivity;
  if (!recordOffset(c, offset)) return internalError();
  RecordCursor cursor(c, offset);
  ConnLink link;
  link.offset = offset;
  uint32_t w = 0;
  if (const int32_t r = cursor.value(&link.featureOffset); r < 1) return r;
  if (const int32_t r = cursor.value(&w); r < 1) return r;
  link.against = (w & kLinkAgainst) != 0;
  link.entry = (w >> kLinkEntryShift) & kPointMask;
  link.level = static_cast<int32_t>((w >> kLinkLevelShift) & kLevelMask);
  // Leaves before the parts and the feature record are read. For a skipped link only the fields
  // set so far mean anything; point stays 0.
  if (link.level < level) {
    link.skipped = true;
    *out = link;
    return 1;
  }
  link.parts[0].present = (w & kForwardPresent) != 0;
  link.parts[0].sources = static_cast<uint8_t>((w >> kForwardSourceShift) & 3);
  link.parts[1].present = (w & kBackwardPresent) != 0;
  link.parts[1].sources = static_cast<uint8_t>((w >> kBackwardSourceShift) & 3);
  for (int p = 0; p < 2; ++p)
    if (link.parts[p].present)
      if (const int32_t r = readPart(cursor, p == 1, &link.parts[p]); r < 1) return r;
  // The forward list follows in the link's own block.
  if (link.parts[0].present && link.parts[0].conditionCount > 0) {
    // The list starts right after the last part read. With both parts and a backward list that is
    // 4 + 4 + 3 + 3 + 4 = 18 bytes into the link, with a forward part alone 11.
    if (cursor.at() >= blockEnd(offset)) return internalError();
    link.parts[0].conditionsAt = static_cast<uint32_t>(cursor.at());
  }
  // A backward list may lie anywhere in the file, so its offset is checked like that of any other
  // record.
  if (link.parts[1].conditionCount > 0 && !recordOffset(c, link.parts[1].conditionsAt)) return internalError();
  if (!featureOffset(c, link.featureOffset)) return internalError();
  ConnFeature f;
  uint32_t at = link.featureOffset;
  // Goes through the feature memo, so links on the same feature usually cost one read. A link to
  // an absent feature is damage, which is why 0 becomes an error.
  if (const int32_t r = ConnReadFeature(ctx, RecordRef{}, 0, &at, &f); r < 1) return r < 0 ? r : internalError();
  ConnPointEntry e;
  if (const int32_t r = connReadEntry(ctx, f, link.entry, &e); r < 1) return r;
  // A link stores the position of an entry, not a point number; the point comes from the feature's
  // entry list.
  link.point = e.point;
  *out = link;
  return 1;
}

int32_t ConnReadNode(RouteContext* ctx, uint32_t offset, int32_t level, ConnNode* out) {
  const ConnectivityState& c = ctx->connectivity;
  if (!recordOffset(c, offset)) return internalError();
  RecordCursor cursor(c, offset);
  int32_t yx[2];
  uint8_t bytes[4];
  if (const int32_t r = cursor.bytes(yx, sizeof yx); r < 1) return r;
  if (const int32_t r = cursor.bytes(bytes, sizeof bytes); r < 1) return r;
  out->point = BinPoint{yx[1], yx[0]};
  out->flags = bytes[0];
  out->spare = bytes[1];
  out->m = bytes[2];
  out->linkCount = bytes[3];
  // Must come before the link offsets are read, as the local array holds 32. From here on out is
  // filled step by step, so it is usable only when the result is 1.
  if (out->linkCount > kConnMaxNodeLinks || out->m > 2 * out->linkCount) return internalError();
  uint32_t links[kConnMaxNodeLinks];
  if (const int32_t r = cursor.bytes(links, 4 * out->linkCount); r < 1) return r;
  // Every link is decoded whatever its level: a kept node serves them all.
  for (uint32_t i = 0; i < out->linkCount; ++i) {
    // Level 0 keeps ConnReadLink from skipping anything; the caller's level only sets the mark
    // afterwards.
    if (const int32_t r = ConnReadLink(ctx, links[i], 0, &out->links[i]); r < 1) return r;
    out->links[i].skipped = out->links[i].level < level;
  }
  return 1;
}

ConnKnownNode* connKnownNode(RouteContext* ctx, uint32_t offset, uint32_t hint) {
  ConnMemo<ConnKnownNode>& nodes = ctx->connectivity.nodes;
  // The offset is compared because an index may belong to another node once the memo has been
  // emptied and refilled. kConnNoIndex lies past the end and falls through to the hash look-up.
  if (ConnKnownNode* hinted = nodes.at(hint); hinted && hinted->offset == offset) return hinted;
  if (ConnKnownNode* known = nodes.find(offset)) return known;
  ConnKnownNode made;
  made.offset = offset;
  // Nothing is read from the file here. A full memo is emptied first, so pointers to other kept
  // nodes may die with this call.
  return &nodes.put(offset, std::move(made), connMemoLimit<ConnKnownNode>(ctx->control.cacheBudget));
}

int32_t connReadConditions(RouteContext* ctx, const ConnLinkPart& part, ConnCondition* out, uint32_t max) {
  const ConnectivityState& c = ctx->connectivity;
  if (!part.present) return internalError();
  // Returned before the cursor is made, since a part without conditions has conditionsAt 0.
  if (part.conditionCount == 0) return 0;
  RecordCursor cursor(c, part.conditionsAt);
  uint32_t written = 0;
  // Runs through the whole list even when out is full, so damage behind max is still reported. The
  // result is capped at max; conditionCount tells whether some were left out.
  for (uint32_t i = 0; i < part.conditionCount; ++i) {
    uint32_t w = 0;
    if (const int32_t r = cursor.value(&w); r < 1) return r;
    ConnCondition item;
    item.kind = static_cast<int32_t>((w >> 24) & 0xf);
    // Sign-extends four bits: 7 stays 7, 8 becomes -8 and 15 becomes -1.
    if (item.kind >= 8) item.kind -= 16;
    item.identifier = w & kIdentifierMask;
    // An identifier that does not fit 24 bits fills a word of its own, which replaces the low
    // bits. Items are thus 4 or 8 bytes long, and the list can only be read in order.
    if (w & kConditionLong) {
      if (const int32_t r = cursor.value(&item.identifier); r < 1) return r;
    }
    if (written < max) out[written++] = item;
  }
  return static_cast<int32_t>(written);
}

}  // namespace pathwerk
