// GeodexerGetData: the decoded records covering an area, copied out of the
// open maps, without the sources and key ranges the caller already holds.
// Request and answer layout: docs/geodex-extraction.md.
#include <algorithm>
#include <cstring>

#include "decoded_record.h"
#include "guard.h"
#include "handle.h"
#include "index_pages.h"
#include "le_bytes.h"
#include "map_source.h"
#include "offset_pages.h"
#include "query.h"
#include "record_envelope.h"

namespace geodex {

namespace {

constexpr uint32_t kHeadBytes = 16;
constexpr uint32_t kDescriptorBytes = 36;
constexpr uint32_t kEntryHeadBytes = 8;     // key, permanent identifier, part
constexpr uint32_t kAbsentEntryBytes = 10;  // the entry head and a decoded length of 0
constexpr int32_t kAreaMargin = 16;
constexpr size_t kFirstRangeCapacity = 100;
// The byte form of a range list: a 0 byte, a big-endian count, 8 bytes a range.
constexpr uint32_t kRangeFormHead = 5;
constexpr uint32_t kRangeFormBytes = 8;

uint32_t readBigU32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

void writeU32(uint8_t* p, uint32_t v) {
  writeU16(p, static_cast<uint16_t>(v));
  writeU16(p + 2, static_cast<uint16_t>(v >> 16));
}

// The request's sections, each checked to lie after the head and inside the
// request before anything is read from it.
struct Request {
  const uint8_t* bytes = nullptr;
  uint32_t length = 0;
  uint32_t excluded = 0;  // offset of the excluded-source list, 0 for none
  uint32_t area = 0;      // offset of the area
  uint32_t held = 0;      // offset of the held-key section, 0 for none

  bool holds(uint64_t offset, uint64_t bytesNeeded) const {
    return offset >= kHeadBytes && offset + bytesNeeded <= length;
  }
  uint16_t u16(uint64_t offset) const { return readU16(bytes + offset); }
  uint32_t areaPoints() const { return u16(area + 2); }

  bool isExcluded(uint16_t permanentId) const {
    if (excluded == 0) return false;
    for (uint32_t i = 0, n = u16(excluded); i < n; ++i)
      if (u16(excluded + 2 + 2 * i) == permanentId) return true;
    return false;
  }

  // Calls visit(permanentId, byteForm, formLength) for each held-key entry.
  template <typename Visit>
  void forEachHeldEntry(Visit visit) const {
    if (held == 0) return;
    uint64_t at = held + 2;
    for (uint32_t i = 0, n = u16(held); i < n; ++i) {
      const uint64_t form = kRangeFormHead + kRangeFormBytes * uint64_t{readBigU32(bytes + at + 3)};
      visit(u16(at), bytes + at + 2, static_cast<int32_t>(form));
      at += 2 + form;
    }
  }
};

// Every held entry lies inside the request and holds valid ranges (scratch
// takes each list in turn).
bool heldEntriesAreSound(const Request& r, std::vector<KeyRange>* scratch) {
  if (r.held == 0) return true;
  if (!r.holds(r.held, 2)) return false;
  uint64_t at = r.held + 2;
  for (uint32_t i = 0, n = r.u16(r.held); i < n; ++i) {
    if (!r.holds(at, 2 + kRangeFormHead) || r.bytes[at + 2] != 0) return false;
    const uint64_t form = kRangeFormHead + kRangeFormBytes * uint64_t{readBigU32(r.bytes + at + 3)};
    if (!r.holds(at + 2, form)) return false;
    scratch->resize(static_cast<size_t>(form / kRangeFormBytes));
    const int32_t count =
        QuadixF9(scratch->data(), static_cast<int32_t>(scratch->size()), r.bytes + at + 2, static_cast<int32_t>(form));
    if (count < 0 || QuadixF10(scratch->data(), count) < 0) return false;
    at += 2 + form;
  }
  return true;
}

bool readRequest(const uint8_t* bytes, uint32_t length, std::vector<KeyRange>* scratch, Request* r) {
  r->bytes = bytes;
  r->length = length;
  if (readU32(bytes) != length) return false;
  r->excluded = readU32(bytes + 4);
  r->area = readU32(bytes + 8);
  r->held = readU32(bytes + 12);
  if (r->excluded != 0 && !(r->holds(r->excluded, 2) && r->holds(r->excluded, 2 + 2 * uint64_t{r->u16(r->excluded)})))
    return false;
  if (!r->holds(r->area, 4) || r->areaPoints() == 0 || !r->holds(r->area, 4 + 8 * uint64_t{r->areaPoints()}))
    return false;
  return heldEntriesAreSound(*r, scratch);
}

// The area's points, counter-clockwise (the cover takes a convex ring in
// that orientation).
void readArea(const Request& r, std::vector<BinPoint>* area) {
  const uint32_t n = r.areaPoints();
  area->resize(n);
  __int128 twiceArea = 0;
  const uint8_t* points = r.bytes + r.area + 4;
  for (uint32_t i = 0; i < n; ++i) (*area)[i] = {readI32(points + 8 * i), readI32(points + 8 * i + 4)};
  for (uint32_t i = 0; i < n; ++i) {
    const BinPoint& a = (*area)[i];
    const BinPoint& b = (*area)[(i + 1) % n];
    twiceArea += static_cast<__int128>(int64_t{a.x}) * b.y - static_cast<__int128>(int64_t{b.x}) * a.y;
  }
  if (twiceArea < 0) std::reverse(area->begin(), area->end());
}

uint32_t levelMaskOf(const Request& r) {
  const uint8_t lowest = r.bytes[r.area], highest = r.bytes[r.area + 1];
  uint32_t mask = 0;
  for (uint32_t level = lowest; level <= highest && level < QUADIX_LEVEL_COUNT; ++level) mask |= 1u << level;
  return mask;
}

struct Box {
  int64_t x0, y0, x1, y1;
};

Box boxAround(const std::vector<BinPoint>& points) {
  Box b{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const BinPoint& p : points) {
    b.x0 = std::min<int64_t>(b.x0, p.x);
    b.y0 = std::min<int64_t>(b.y0, p.y);
    b.x1 = std::max<int64_t>(b.x1, p.x);
    b.y1 = std::max<int64_t>(b.y1, p.y);
  }
  return Box{b.x0 - kAreaMargin, b.y0 - kAreaMargin, b.x1 + kAreaMargin, b.y1 + kAreaMargin};
}

bool overlaps(const Box& box, const BinRect& r) {
  return box.x0 <= r.x1 && r.x0 <= box.x1 && box.y0 <= r.y1 && r.y0 <= box.y1;
}

bool inside(const BinRect& r, const BinPoint& p) { return r.x0 <= p.x && p.x <= r.x1 && r.y0 <= p.y && p.y <= r.y1; }

// The answer being written.
struct Answer {
  uint8_t* bytes;
  uint32_t length;
  uint32_t used = kHeadBytes;

  uint32_t room() const { return length - used; }
  void entryHead(uint32_t key, uint16_t permanentId, uint16_t part) {
    writeU32(bytes + used, key);
    writeU16(bytes + used + 4, permanentId);
    writeU16(bytes + used + 6, part);
    used += kEntryHeadBytes;
  }
};

void writeDescriptor(const TgxSource& s, uint8_t* at) {
  writeU16(at, s.permanentId);
  const BinRect& r = s.header.rect;
  writeU32(at + 2, static_cast<uint32_t>(r.x0));
  writeU32(at + 6, static_cast<uint32_t>(r.y0));
  writeU32(at + 10, static_cast<uint32_t>(r.x1));
  writeU32(at + 14, static_cast<uint32_t>(r.y1));
  at[18] = s.header.flags;
  at[19] = s.header.byte6;
  for (int level = 0; level < kResolutionLevels; ++level) writeU16(at + 20 + 2 * level, s.header.levelMasks[level]);
}

// Appends an absent-record entry: false when it does not fit.
bool writeAbsent(Answer& a, uint32_t key, uint16_t permanentId, uint16_t part) {
  if (a.room() <= kAbsentEntryBytes) return false;
  a.entryHead(key, permanentId, part);
  writeU16(a.bytes + a.used, 0);
  a.used += kAbsentEntryBytes - kEntryHeadBytes;
  return true;
}

// Writes every part of the key's record, or its parts up to the one that
// cannot be read and an absent-record entry for that one. A record is
// written whole or not at all: false (nothing written) when it does not fit.
bool writeRecord(Geodexer* handle, TgxSource* source, uint32_t key, Answer& a) {
  const uint32_t start = a.used;
  auto tookBack = [&] {
    a.used = start;
    return false;
  };
  uint32_t record = 0, at = 0, end = 0;
  if (!findRecordNumber(handle, source, key, &record) || !recordSpan(handle, source, record, &at, &end))
    return writeAbsent(a, key, source->permanentId, 0);
  for (uint16_t part = 0;; ++part) {
    PartRead read;
    const PartResult r =
        at <= end ? readPart(handle, source, key, part, at, end, handle->blockReadKb, &read) : PartResult::kFailed;
    if (r == PartResult::kMissing) return true;  // an empty record holds nothing to copy
    if (r == PartResult::kFailed) return writeAbsent(a, key, source->permanentId, part) || tookBack();
    if (a.room() <= read.length + kEntryHeadBytes) return tookBack();
    a.entryHead(key, source->permanentId, part);
    std::memcpy(a.bytes + a.used, read.body, read.length);
    a.used += read.length;
    if (!DecodedPart(read.body, source->descriptorSize).moreFollows()) return true;
    at += read.storedLength;
  }
}

// The caller's held ranges for the source, sorted and merged (the request's
// check found them valid): false when they cannot be merged.
bool readHeld(const Request& r, uint16_t permanentId, std::vector<KeyRange>* held) {
  held->clear();
  r.forEachHeldEntry([&](uint16_t id, const uint8_t* form, int32_t formLength) {
    if (id != permanentId) return;
    const size_t before = held->size();
    held->resize(before + static_cast<size_t>(formLength - kRangeFormHead) / kRangeFormBytes);
    QuadixF9(held->data() + before, static_cast<int32_t>(held->size() - before), form, formLength);
  });
  const int32_t merged = QuadixF12(held->data(), static_cast<int32_t>(held->size()));
  if (merged < 0) return false;
  held->resize(static_cast<size_t>(merged));
  return true;
}

// Keys of levelMask covering the ring into cover: the range count, or -128.
int32_t coverArea(const std::vector<BinPoint>& ring, uint32_t levelMask, std::vector<KeyRange>* cover) {
  if (cover->size() < kFirstRangeCapacity) cover->resize(kFirstRangeCapacity);
  for (int attempt = 0; attempt < 2; ++attempt) {
    int32_t runs = 0;
    const int32_t capacity = static_cast<int32_t>(cover->size());
    const int32_t needed =
        QuadixF7(ring.data(), static_cast<int32_t>(ring.size()), levelMask, cover->data(), capacity, &runs);
    if (needed < 0) return GEODEX_ERR_INCONSISTENT;
    if (needed <= capacity) return needed;
    cover->resize(static_cast<size_t>(needed));
  }
  return GEODEX_ERR_INCONSISTENT;
}

enum class Outcome { kDone, kFull };

// The wanted keys of one source: its cover of the area without the held
// ranges, each held key's record written in key order. kFull when the
// answer filled; a negative code in *error.
Outcome extractSource(Geodexer* handle, TgxSource* source, const Request& r, uint32_t levelMask, Answer& a,
                      int32_t* error) {
  ExtractionLists& lists = handle->extraction;
  if (!readHeld(r, source->permanentId, &lists.held)) {
    *error = GEODEX_ERR_INCONSISTENT;
    return Outcome::kDone;
  }
  const BinRect& rect = source->header.rect;
  const std::vector<BinPoint>* ring = &lists.area;
  if (!std::all_of(lists.area.begin(), lists.area.end(), [&](const BinPoint& p) { return inside(rect, p); })) {
    clipRingToRect(rect, lists.area.data(), static_cast<int32_t>(lists.area.size()), &lists.clipped);
    ring = &lists.clipped;
  }
  if (ring->empty() || levelMask == 0) return Outcome::kDone;
  const int32_t covered = coverArea(*ring, levelMask, &lists.cover);
  if (covered < 0) {
    *error = covered;
    return Outcome::kDone;
  }
  const int32_t heldCount = static_cast<int32_t>(lists.held.size());
  lists.wanted.resize(static_cast<size_t>(covered + heldCount + 1));
  const int32_t wanted = QuadixF13(lists.wanted.data(), static_cast<int32_t>(lists.wanted.size()), lists.cover.data(),
                                   covered, lists.held.data(), heldCount);
  if (wanted < 0 || wanted > static_cast<int32_t>(lists.wanted.size())) {
    *error = GEODEX_ERR_INCONSISTENT;
    return Outcome::kDone;
  }
  for (int32_t i = 0; i < wanted; ++i) {
    const KeyRange range = lists.wanted[static_cast<size_t>(i)];
    for (uint32_t key = nearestHeldKey(handle, source, range.lo, 1); key != kNoKey && key <= range.hi;
         key = key < range.hi ? nearestHeldKey(handle, source, key + 1, 1) : kNoKey) {
      if (!writeRecord(handle, source, key, a)) return Outcome::kFull;
    }
  }
  return Outcome::kDone;
}

int32_t getData(Geodexer* handle, const uint8_t* request, int32_t requestLength, uint8_t* buffer, int32_t bufferLength,
                uint32_t* progress) {
  handle->lastError = 0;
  Request r;
  if (!request || !buffer || requestLength < static_cast<int32_t>(kHeadBytes) ||
      bufferLength < static_cast<int32_t>(kHeadBytes) ||
      !readRequest(request, static_cast<uint32_t>(requestLength), &handle->extraction.held, &r))
    return fail(handle, GEODEX_ERR_ARGUMENT);
  ExtractionLists& lists = handle->extraction;
  readArea(r, &lists.area);
  const Box box = boxAround(lists.area);

  std::vector<TgxSource*> selected;
  for (int32_t s = 0; s < handle->sourceCount; ++s) {
    TgxSource* source = handle->sources[s];
    if (overlaps(box, source->header.rect) && !r.isExcluded(source->permanentId)) selected.push_back(source);
  }
  Answer a{buffer, static_cast<uint32_t>(bufferLength)};
  if (!selected.empty()) {
    const uint64_t section = 2 + uint64_t{kDescriptorBytes} * selected.size();
    if (section > a.room()) return fail(handle, GEODEX_ERR_ARGUMENT);
    writeU16(buffer + a.used, static_cast<uint16_t>(selected.size()));
    for (size_t i = 0; i < selected.size(); ++i)
      writeDescriptor(*selected[i], buffer + a.used + 2 + kDescriptorBytes * i);
    a.used += static_cast<uint32_t>(section);
  }
  const uint32_t recordsStart = a.used;

  const uint32_t levelMask = levelMaskOf(r);
  Outcome outcome = Outcome::kDone;
  for (TgxSource* source : selected) {
    int32_t error = 0;
    outcome = extractSource(handle, source, r, levelMask, a, &error);
    if (error < 0) return fail(handle, error);
    if (outcome == Outcome::kFull) break;
  }
  writeU32(buffer, a.used);
  writeU32(buffer + 4, 0);
  writeU32(buffer + 8, selected.empty() ? 0 : kHeadBytes);
  writeU32(buffer + 12, recordsStart);
  if (progress) *progress = outcome == Outcome::kFull ? 1 : 0;
  return static_cast<int32_t>(a.used);
}

}  // namespace

}  // namespace geodex

using namespace geodex;

extern "C" {

int32_t GeodexerGetData(Geodexer* handle, const uint8_t* request, int32_t requestLength, uint8_t* buffer,
                        int32_t bufferLength, uint32_t* progress) {
  if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
  return guarded(handle, [&] { return getData(handle, request, requestLength, buffer, bufferLength, progress); });
}

}  // extern "C"
