// The four held-record slots of a handle: decoded records kept locked in the
// record cache while a client (the route engine) reads them.
#pragma once

#include <algorithm>
#include <cstdint>

#include "decoded_record.h"
#include "geodex.h"
#include "le_bytes.h"

namespace geodex {

inline constexpr int kHeldSlots = 4;
inline constexpr uint16_t kNoFeature = 65535;
// Next-part position of a body that came from the cache with a part after it.
inline constexpr uint32_t kNextPartFromCache = 1;

}  // namespace geodex

struct HeldRecord {
  Geodexer* owner = nullptr;
  RecordRef ref{};
  const uint8_t* body = nullptr;
  void* block = nullptr;     // the cache entry locked while held
  uint32_t nextPart = 0;     // file offset of the next part, kNextPartFromCache, or 0
  uint32_t recordEnd = 0;    // end of the record's bytes when nextPart is an offset
  int32_t useCount = 0;      // 0: the slot is free
  uint32_t freedAtFill = 0;  // the arena's count of freed blocks when the slot was filled
  TgxSource* source = nullptr;
  uint32_t descriptorSize = 10;

  // Header fields for the accessors.
  int32_t baseX = 0;
  int32_t baseY = 0;
  uint16_t pointSize = 4;
  uint16_t pointCount = 0;
  const uint8_t* points = nullptr;
  uint16_t featureCount = 0;
  uint16_t textArea = 0;
  uint16_t entryArea = 0;
  const uint8_t* descriptors = nullptr;

  // The feature last selected by an accessor.
  const uint8_t* entries = nullptr;
  uint16_t entryCount = 0;
  const uint8_t* text = nullptr;
  uint16_t feature = geodex::kNoFeature;
  uint16_t leadingSwitches = 0;
  uint16_t lastPosition = 0;
  uint32_t bitSet = 0;
};

namespace geodex {

// Lets the held-record slots of handle drop their blocks of a source whose
// caches are going away, so that no later release unlocks freed memory.
void forgetSourceRecords(Geodexer* handle, const TgxSource* source);

// Visits the text triples of the record's current feature in order: its
// descriptor's triple, the text switches before its first point, then the
// text switches strictly between the entry numbers runLo and runHi (none
// when runLo + 1 >= runHi). visit returns false to stop. This is the one
// reader of a feature's texts for the accessors, the attribute exports and
// the identifier operations.
template <typename Visit>
void forEachFeatureText(const HeldRecord* record, int32_t runLo, int32_t runHi, Visit visit) {
  const auto switchAt = [record](int32_t position) { return readU16(record->entries + 2 * position); };
  const auto textOf = [record](uint16_t entry) {
    return tripleAt(record->body + record->textArea + (entry & kEntryValueMask));
  };
  if (!visit(tripleAt(record->text))) return;
  for (int32_t p = 0; p < record->leadingSwitches; ++p)
    if (!visit(textOf(switchAt(p)))) return;
  const int32_t end = std::min<int32_t>(runHi, record->entryCount);
  for (int32_t p = std::max(runLo + 1, 0); p < end; ++p) {
    const uint16_t e = switchAt(p);
    if ((e & kTextSwitchBit) && !visit(textOf(e))) return;
  }
}

}  // namespace geodex
