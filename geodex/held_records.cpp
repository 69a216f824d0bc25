// Getting and releasing held records: decoded record parts locked in the
// record cache for the duration of a client's use.
#include "arena.h"
#include "decoded_record.h"
#include "guard.h"
#include "handle.h"
#include "held_record.h"
#include "map_source.h"
#include "record_envelope.h"

namespace geodex {

namespace {

void decodeHeader(HeldRecord& slot, const PartRead& read, const TgxSource* source) {
  const DecodedPart part(read.body, source->descriptorSize);
  slot.body = read.body;
  slot.block = read.block;
  slot.source = const_cast<TgxSource*>(source);
  slot.descriptorSize = source->descriptorSize;
  slot.baseX = part.baseX();
  slot.baseY = part.baseY();
  slot.pointSize = static_cast<uint16_t>(part.pointSize());
  slot.pointCount = part.pointCount();
  slot.points = part.pointArray();
  slot.featureCount = part.featureCount();
  slot.textArea = part.textAreaOffset();
  slot.entryArea = part.entryAreaOffset();
  slot.descriptors = part.descriptorTable();
  slot.feature = kNoFeature;
}

// Finds the body of the wanted part: after a held previous part whose next
// offset is known, or from part 0 (cache first, then the file).
PartResult findBody(Geodexer* handle, TgxSource* source, const RecordRef& ref, const HeldRecord* previous,
                    HeldRecord& slot, PartRead* read) {
  const uint32_t key = ref.key;
  if (previous && previous->nextPart > kNextPartFromCache) {
    const PartResult r =
        readPart(handle, source, key, ref.part, previous->nextPart, previous->recordEnd, handle->blockReadKb, read);
    if (r == PartResult::kRead) {
      const bool more = DecodedPart(read->body, source->descriptorSize).moreFollows();
      slot.nextPart = more ? previous->nextPart + read->storedLength : 0;
      slot.recordEnd = previous->recordEnd;
    }
    return r;
  }
  if (ref.part == 0) {
    ++handle->cacheAccesses;
    if (findPart(source->caches, key, 0, read)) {
      slot.nextPart = DecodedPart(read->body, source->descriptorSize).moreFollows() ? kNextPartFromCache : 0;
      return PartResult::kRead;
    }
  }
  uint32_t offset = 0, end = 0;
  const PartResult r = readRecordPart(handle, source, key, ref.part, handle->blockReadKb, read, &offset, &end);
  if (r == PartResult::kRead) {
    const bool more = DecodedPart(read->body, source->descriptorSize).moreFollows();
    slot.nextPart = more ? offset + read->storedLength : 0;
    slot.recordEnd = end;
  }
  return r;
}

// A released slot that still names part 0 of the wanted record, and whose
// block no eviction can have freed since it was filled, is taken again
// directly: the same lock and use as a lookup in the part cache would give,
// without descending the cache's tree.
bool takeReleasedSlot(Geodexer* handle, Arena& arena, HeldRecord& slot) {
  if (slot.block == nullptr || slot.freedAtFill != arena.blocksFreed()) return false;
  ++handle->cacheAccesses;
  arena.touchKnown(slot.block);
  arena.lockKnown(slot.block);
  const HeldRecord blank;
  slot.useCount = 1;
  if (slot.nextPart != 0) slot.nextPart = kNextPartFromCache;
  slot.entries = blank.entries;
  slot.entryCount = blank.entryCount;
  slot.text = blank.text;
  slot.feature = blank.feature;
  slot.leadingSwitches = blank.leadingSwitches;
  slot.lastPosition = blank.lastPosition;
  slot.bitSet = blank.bitSet;
  return true;
}

// A slot whose read was cut short names a record it does not hold: the next
// part of that record must not take it for its previous part.
void releaseUnusedSlots(Geodexer* handle) {
  for (HeldRecord& slot : handle->slots)
    if (slot.useCount == 0) slot.owner = nullptr;
}

}  // namespace

}  // namespace geodex

using namespace geodex;

extern "C" {

int32_t TgxRdrGetRecord(Geodexer* handle, const RecordRef* ref, HeldRecord** out, int32_t* more) {
  return guarded(
      handle,
      [&]() -> int32_t {
        if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
        if (!ref || !out || ref->source >= handle->sourceCount) return fail(handle, GEODEX_ERR_ARGUMENT);
        handle->lastError = 0;
        Arena* arena = Arena::fromHandle(handle->arena);
        if (!arena) return fail(handle, GEODEX_ERR_ARGUMENT);
        HeldRecord* previous = nullptr;
        HeldRecord* free = nullptr;
        HeldRecord* released = nullptr;
        for (HeldRecord& slot : handle->slots) {
          const bool sameRecord = slot.owner == handle && slot.ref.key == ref->key && slot.ref.source == ref->source;
          if (sameRecord && slot.ref.part == ref->part && slot.useCount > 0) {
            arena->lockKnown(slot.block);
            ++slot.useCount;
            if (more) *more = slot.nextPart != 0;
            *out = &slot;
            return 1;
          }
          if (sameRecord && ref->part > 0 && slot.ref.part == ref->part - 1) previous = &slot;
          if (sameRecord && ref->part == 0 && slot.ref.part == 0 && slot.useCount == 0) released = &slot;
          if (slot.useCount == 0) free = &slot;
        }
        if (released && takeReleasedSlot(handle, *arena, *released)) {
          if (more) *more = released->nextPart != 0;
          *out = released;
          return 1;
        }
        if (!free) return fail(handle, GEODEX_ERR_NO_SLOT);
        // The previous part's slot may be the one about to be reused.
        HeldRecord previousCopy;
        if (previous) {
          previousCopy = *previous;
          previous = &previousCopy;
        }
        TgxSource* source = handle->sources[ref->source];
        HeldRecord& slot = *free;
        slot = HeldRecord{};
        slot.owner = handle;
        slot.ref = *ref;
        PartRead read;
        if (findBody(handle, source, *ref, previous, slot, &read) != PartResult::kRead) {
          slot.owner = nullptr;
          return 0;
        }
        arena->lockKnown(read.block);
        slot.useCount = 1;
        slot.freedAtFill = arena->blocksFreed();
        decodeHeader(slot, read, source);
        if (more) *more = slot.nextPart != 0;
        *out = &slot;
        return 1;
      },
      [&] { releaseUnusedSlots(handle); });
}

int32_t TgxRdrReleaseRecord(HeldRecord* record) {
  if (!record || record->useCount < 1) return -1;
  --record->useCount;
  // The block is the reader's own, locked since the get; a slot whose source
  // has gone has no block left to unlock.
  Arena* arena = Arena::fromHandle(record->owner->arena);
  if (arena && record->block) arena->unlockKnown(record->block);
  return 1;
}

}  // extern "C"

namespace geodex {

void forgetSourceRecords(Geodexer* handle, const TgxSource* source) {
  for (HeldRecord& slot : handle->slots)
    if (slot.source == source) slot.block = nullptr;
}

}  // namespace geodex
