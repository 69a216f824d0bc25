// Preloading the records of key ranges into the decoded-record cache: the
// records that are not cached yet are collected, put in file order, cut into
// reads by the read plan, and each read is loaded through the block buffer.
#include <algorithm>
#include <vector>

#include "block_buffer.h"
#include "decoded_record.h"
#include "guard.h"
#include "handle.h"
#include "key_range_walk.h"
#include "le_bytes.h"
#include "map_source.h"
#include "offset_pages.h"
#include "read_plan.h"
#include "record_envelope.h"

namespace geodex {

namespace {

static_assert(kReadCostParameters == kReadCostWords);

// A read goes through the block buffer, so no read is planned longer.
constexpr int32_t kLongestReadLimit = static_cast<int32_t>(kBlockBytes);
// Enough of a part to know its stored length: u16 S and u16 U, or u16 N.
constexpr uint32_t kPartEnvelopeBytes = 4;
constexpr uint32_t kLastPart = 0xffff;

struct CollectedRecord {
  uint32_t key;
  RecordSpan span;
};

// Parts locked for the length of one call, so that loading the later
// records of the ranges cannot evict the parts already there; unlocked when
// the call ends, however it ends.
class PinnedParts {
 public:
  explicit PinnedParts(TgxArena* arena) : arena_(arena) {}
  PinnedParts(const PinnedParts&) = delete;
  PinnedParts& operator=(const PinnedParts&) = delete;
  ~PinnedParts() {
    for (void* block : blocks_) TgxTagT8(arena_, block);
  }

  void pin(void* block) {
    blocks_.push_back(block);  // first, so that a lock is never left behind
    if (TgxTagT6(arena_, block) < 0) blocks_.pop_back();
  }

 private:
  TgxArena* arena_;
  std::vector<void*> blocks_;
};

// Pins every part of the record when all of them are cached: true then.
bool pinWhenWhollyCached(TgxSource* source, uint32_t key, PinnedParts& pins) {
  uint32_t parts = 0;
  for (PartRead read;; ++parts) {
    if (parts > kLastPart || !findPart(source->caches, key, static_cast<uint16_t>(parts), &read)) return false;
    if (!DecodedPart(read.body, source->descriptorSize).moreFollows()) break;
  }
  for (uint32_t part = 0; part <= parts; ++part) {
    PartRead read;
    findPart(source->caches, key, static_cast<uint16_t>(part), &read);
    pins.pin(read.block);
  }
  return true;
}

// The records of the ranges that are not wholly cached, with their spans;
// empty records hold nothing to load. 0, or the error that ended it.
int32_t collect(Geodexer* handle, TgxSource* source, const std::vector<KeyRange>& ranges, PinnedParts& pins,
                std::vector<CollectedRecord>* out) {
  return forEachHeldKey(handle, source, ranges, [&](uint32_t key) -> int32_t {
    if (pinWhenWhollyCached(source, key, pins)) return 0;
    uint32_t record, start, end;
    if (!findRecordNumber(handle, source, key, &record)) return GEODEX_ERR_INCONSISTENT;
    switch (locateRecordSpan(handle, source, record, &start, &end)) {
      case SpanResult::kFound: break;
      case SpanResult::kNoRoom: return GEODEX_ERR_MEMORY;
      case SpanResult::kDamaged: return GEODEX_ERR_INCONSISTENT;
    }
    if (end - start >= kEmptySpanBelow) out->push_back(CollectedRecord{key, RecordSpan{start, end - start}});
    return 0;
  });
}

// The bytes [at, at + length) of a planned read that ends at readEnd: from
// the block buffer, or read into it from at with as much of the read as it
// holds. Null when they cannot be read.
const uint8_t* bytesOfRead(Geodexer* handle, TgxSource* source, uint32_t at, uint32_t length, uint32_t readEnd) {
  const uint8_t* bytes = nullptr;
  const uint32_t fill = std::min(readEnd - at, kBlockBytes);
  return readThroughBlock(handle, source, at, length, &bytes, fill) == length ? bytes : nullptr;
}

// Decodes the record's parts that are not cached into the cache and pins
// every part of it: 0, or the error that stopped it.
int32_t loadRecord(Geodexer* handle, TgxSource* source, const CollectedRecord& record, uint32_t readEnd,
                   PinnedParts& pins) {
  const uint32_t end = record.span.offset + record.span.length;
  uint32_t at = record.span.offset;
  for (uint32_t part = 0; part <= kLastPart; ++part) {
    PartRead read;
    if (!findPart(source->caches, record.key, static_cast<uint16_t>(part), &read)) {
      const uint32_t rest = end - at;
      const uint8_t* head = bytesOfRead(handle, source, at, std::min(rest, kPartEnvelopeBytes), readEnd);
      if (head == nullptr) {
        source->failed = true;
        return GEODEX_ERR_OPEN;
      }
      // A part claiming more than its record holds is left to storePart.
      const uint32_t stored = rest < 2 ? rest : readU16(head);
      const uint32_t want = std::min({rest, kBlockBytes, std::max(stored, kPartEnvelopeBytes)});
      const uint8_t* bytes = bytesOfRead(handle, source, at, want, readEnd);
      if (bytes == nullptr) {
        source->failed = true;
        return GEODEX_ERR_OPEN;
      }
      switch (storePart(source, record.key, static_cast<uint16_t>(part), bytes, want, &read)) {
        case StoreResult::kStored: break;
        case StoreResult::kNoRoom: return GEODEX_ERR_MEMORY;
        case StoreResult::kDamaged: source->failed = true; return GEODEX_ERR_INCONSISTENT;
      }
    }
    pins.pin(read.block);
    if (!DecodedPart(read.body, source->descriptorSize).moreFollows()) return 0;
    if (uint64_t{at} + read.storedLength >= end) {
      source->failed = true;
      return GEODEX_ERR_INCONSISTENT;
    }
    at += read.storedLength;
  }
  source->failed = true;
  return GEODEX_ERR_INCONSISTENT;
}

// Collects, plans and loads the ranges' records of one source: 0, or the
// error that stopped it.
int32_t preloadSource(Geodexer* handle, TgxSource* source, const std::vector<KeyRange>& ranges, PinnedParts& pins) {
  std::vector<CollectedRecord> records;
  if (const int32_t code = collect(handle, source, ranges, pins, &records); code < 0) return code;
  std::sort(records.begin(), records.end(),
            [](const CollectedRecord& a, const CollectedRecord& b) { return a.span.offset < b.span.offset; });
  std::vector<RecordSpan> spans(records.size());
  std::transform(records.begin(), records.end(), spans.begin(), [](const CollectedRecord& r) { return r.span; });
  ReadPlan plan;
  if (const int32_t reads = planReads(spans, handle->readCost, &plan); reads < 0) return reads;
  for (const PlannedRead& read : plan.reads) {
    const RecordSpan& last = spans[read.first + read.count - 1];
    for (uint32_t r = read.first; r < read.first + read.count; ++r) {
      if (const int32_t code = loadRecord(handle, source, records[r], last.offset + last.length, pins); code < 0)
        return code;
    }
  }
  return 0;
}

}  // namespace

}  // namespace geodex

using namespace geodex;

extern "C" {

void GeodexerSetReadCostModel(Geodexer* handle, int32_t p0, int32_t p1, int32_t p2, int32_t p3, int32_t p4, int32_t p5,
                              int32_t p6) {
  if (!handleIsValid(handle)) return;
  const int32_t words[kReadCostWords] = {p0, p1, p2, p3, p4, p5, std::min(p6, kLongestReadLimit)};
  std::copy(std::begin(words), std::end(words), handle->readCost);
}

int32_t GeodexerLoadCache(Geodexer* handle, const KeyRange* ranges, int32_t n) {
  if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
  handle->lastError = 0;
  return guarded(handle, [&]() -> int32_t {
    std::vector<KeyRange> merged;
    if (const int32_t bad = mergedRanges(ranges, n, &merged); bad < 0) return fail(handle, bad);
    PinnedParts pins(handle->arena);
    for (int32_t s = 0; s < handle->sourceCount; ++s) {
      if (const int32_t code = preloadSource(handle, handle->sources[s], merged, pins); code < 0)
        return fail(handle, code);
    }
    return 1;
  });
}

}  // extern "C"
