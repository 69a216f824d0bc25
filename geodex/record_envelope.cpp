#include "record_envelope.h"

#include <algorithm>

#include "block_buffer.h"
#include "decoded_record.h"
#include "handle.h"
#include "index_pages.h"
#include "le_bytes.h"
#include "map_source.h"
#include "offset_pages.h"
#include "quadix.h"

namespace geodex {

namespace {

// Steps from the wanted key to its neighbours in key order, nearer side
// first (the lower on a tie), the lower side only within the wanted key's
// level, calling visit(key, start, end) for each record the index locates,
// until their spans (at least one byte each) use up the budget.
template <typename Visit>
void forEachNeighbour(Geodexer* handle, TgxSource* source, uint32_t key, uint32_t budget, Visit&& visit) {
  uint32_t spent = 0;
  auto take = [&](uint32_t k) {
    uint32_t record, start, end;
    if (!findRecordNumber(handle, source, k, &record) || !recordSpan(handle, source, record, &start, &end)) return;
    spent += std::clamp<uint32_t>(end - start, 1, budget);  // empty records cost a visit
    visit(k, start, end);
  };
  take(key);
  const int32_t level = QuadixF1(key);
  uint32_t lower = key > 0 ? nearestHeldKey(handle, source, key - 1, -1) : kNoKey;
  uint32_t upper = key < kNoKey - 1 ? nearestHeldKey(handle, source, key + 1, 1) : kNoKey;
  while (spent < budget) {
    if (lower != kNoKey && QuadixF1(lower) != level) lower = kNoKey;
    if (lower == kNoKey && upper == kNoKey) return;
    const bool takeLower = lower != kNoKey && (upper == kNoKey || key - lower <= upper - key);
    if (takeLower) {
      take(lower);
      lower = lower > 0 ? nearestHeldKey(handle, source, lower - 1, -1) : kNoKey;
    } else {
      take(upper);
      upper = upper < kNoKey - 1 ? nearestHeldKey(handle, source, upper + 1, 1) : kNoKey;
    }
  }
}

// A record whose span [start, end) holds something, fits the block buffer
// and is not cached yet.
bool needsReading(TgxSource* source, uint32_t key, uint32_t start, uint32_t end) {
  PartRead cached;
  const uint32_t span = end - start;
  return span >= kEmptySpanBelow && span <= kBlockBytes && !findPart(source->caches, key, 0, &cached);
}

// Decodes every part of a record that is not cached yet; neighbours are a
// prefetch, so a damaged one is left for its own read to report.
void loadRecord(Geodexer* handle, TgxSource* source, uint32_t key, uint32_t start, uint32_t end) {
  if (!needsReading(source, key, start, end)) return;
  const uint32_t span = end - start;
  const uint8_t* bytes = nullptr;
  if (readThroughBlock(handle, source, start, span, &bytes) < span) return;
  uint32_t at = 0;
  for (uint16_t part = 0; at < span; ++part) {
    PartRead read;
    if (storePart(source, key, part, bytes + at, span - at, &read) != StoreResult::kStored) return;
    if (!DecodedPart(read.body, source->descriptorSize).moreFollows()) return;
    at += read.storedLength;
  }
}

// Loads the wanted record and its neighbours until the budget is spent.
// When one block holds every record to read, they come with one read of
// just their bytes, whichever side of the wanted record they lie on.
void loadWithin(Geodexer* handle, TgxSource* source, uint32_t key, int32_t blockReadKb) {
  const uint32_t budget = static_cast<uint32_t>(std::min<int64_t>(int64_t{blockReadKb} * 1024, 0xffffffffu));
  uint32_t lo = 0xffffffffu, hi = 0;
  forEachNeighbour(handle, source, key, budget, [&](uint32_t k, uint32_t start, uint32_t end) {
    if (!needsReading(source, k, start, end)) return;
    lo = std::min(lo, start);
    hi = std::max(hi, end);
  });
  if (lo < hi && hi - lo <= kBlockBytes) {
    const uint8_t* bytes = nullptr;
    readThroughBlock(handle, source, lo, hi - lo, &bytes, hi - lo);
  }
  forEachNeighbour(handle, source, key, budget,
                   [&](uint32_t k, uint32_t start, uint32_t end) { loadRecord(handle, source, k, start, end); });
}

// A prefetch: whatever it meets, only the wanted record's own read reports.
void loadNeighbours(Geodexer* handle, TgxSource* source, uint32_t key, int32_t blockReadKb) {
  const bool failedBefore = source->failed;
  loadWithin(handle, source, key, blockReadKb);
  source->failed = failedBefore;
}

}  // namespace

StoreResult storePart(TgxSource* source, uint32_t key, uint16_t part, const uint8_t* bytes, uint32_t available,
                      PartRead* out) {
  if (available < kEmptySpanBelow) return StoreResult::kDamaged;
  uint32_t stored, length;
  if (source->header.compressed()) {
    if (available < 4) return StoreResult::kDamaged;
    stored = readU16(bytes);
    length = readU16(bytes + 2);
    if (stored < kMinCompressedPart || stored > available) return StoreResult::kDamaged;
  } else {
    stored = length = readU16(bytes);
    if (stored > available) return StoreResult::kDamaged;
  }
  if (length < kPartHeaderBytes) return StoreResult::kDamaged;
  bool noRoom = false;
  if (!addPart(source->caches, key, part, bytes, source->header.compressed(), stored, length, out, &noRoom))
    return noRoom ? StoreResult::kNoRoom : StoreResult::kDamaged;
  if (!checkPart(out->body, out->length, source->descriptorSize)) {
    dropPart(source->caches, *out);
    return StoreResult::kDamaged;
  }
  return StoreResult::kStored;
}

PartResult readPart(Geodexer* handle, TgxSource* source, uint32_t key, uint16_t part, uint32_t offset, uint32_t end,
                    int32_t blockReadKb, PartRead* out) {
  ++handle->cacheAccesses;
  if (findPart(source->caches, key, part, out)) return PartResult::kRead;
  const uint32_t span = end - offset;
  if (span < kEmptySpanBelow) {
    if (part == 0) return PartResult::kMissing;
    source->failed = true;
    return PartResult::kFailed;
  }
  const uint32_t want = std::min(span, kBlockBytes);
  uint32_t fill = kBlockBytes;
  if (!handle->block.holds(source->number, offset, want)) {
    if (blockReadKb >= 2 && part == 0 && span <= kBlockBytes) {
      loadNeighbours(handle, source, key, blockReadKb);
      if (findPart(source->caches, key, part, out)) return PartResult::kRead;
    } else if (blockReadKb == 0) {
      fill = want;
    }
  }
  const uint8_t* bytes = nullptr;
  if (readThroughBlock(handle, source, offset, want, &bytes, fill) < want ||
      storePart(source, key, part, bytes, want, out) != StoreResult::kStored) {
    source->failed = true;
    return PartResult::kFailed;
  }
  return PartResult::kRead;
}

PartResult readRecordPart(Geodexer* handle, TgxSource* source, uint32_t key, uint16_t part, int32_t blockReadKb,
                          PartRead* out, uint32_t* offset, uint32_t* end) {
  uint32_t record, start;
  if (!findRecordNumber(handle, source, key, &record) || !recordSpan(handle, source, record, &start, end))
    return source->failed ? PartResult::kFailed : PartResult::kMissing;
  uint32_t at = start;
  for (uint16_t p = 0;; ++p) {
    const PartResult r = readPart(handle, source, key, p, at, *end, blockReadKb, out);
    if (r != PartResult::kRead || p == part) {
      *offset = at;
      return r;
    }
    if (!DecodedPart(out->body, source->descriptorSize).moreFollows()) return PartResult::kMissing;
    at += out->storedLength;
    if (at > *end) {
      source->failed = true;
      return PartResult::kFailed;
    }
  }
}

}  // namespace geodex
