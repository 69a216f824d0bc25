// Accessors of a held record: points, features, entry lists, texts, and the
// raw route-attribute calls that hand a feature's texts to the installed
// interpretation.
#include <algorithm>
#include <cstring>

#include "decoded_record.h"
#include "handle.h"
#include "held_record.h"
#include "le_bytes.h"
#include "map_source.h"

namespace geodex {

namespace {

// Passed as a position to fTgxRecFeaturePoint, this asks for the feature's own descriptor text
// instead of an entry of its list.
constexpr uint32_t kDescriptorTextEntry = 0xffffffffu;
constexpr uint32_t kMaxFeatureAccesses = 0x7fffffff;
constexpr uint16_t kWholeFeatureFlags = 0x0400;
constexpr uint16_t kSegmentFlags = 0x4000;

// The route engine's records that the raw calls check: the travel record's
// two direction flag words, and the restriction record's flags and counts.
constexpr size_t kTravelAgainstFlagsWord = 1;
constexpr size_t kTravelAlongFlagsWord = 6;
constexpr uint32_t kTravelReaderBit = 0x80;
constexpr size_t kRestrictionEntryBytes = 12;
constexpr size_t kRestrictionListEntries = 80;
// The restriction record is a 4-byte flags word, room for two lists of 80 entries of 12 bytes,
// then the two counts: 4 + 2 * 80 * 12 puts the against count at byte 1924 and the along count at
// 1928.
constexpr size_t kAgainstCountAt = 4 + 2 * kRestrictionListEntries * kRestrictionEntryBytes;
constexpr size_t kAlongCountAt = kAgainstCountAt + 4;
constexpr uint32_t kWantsAgainst = 0x04;
constexpr uint32_t kWantsAlong = 0x08;

DecodedPart partOf(const HeldRecord* r) { return DecodedPart(r->body, r->descriptorSize); }

// A released slot's body may already be evicted from the cache: the
// accessors refuse it like a null record.
bool isHeld(const HeldRecord* r) { return r && r->useCount > 0; }

// Makes feature the current one: false when the record has no such feature.
bool selectFeature(HeldRecord* r, uint32_t feature) {
  if (feature >= r->featureCount) return false;
  // Asking again for the current feature costs nothing and is not counted as an access, so callers
  // can select before each read.
  if (feature == r->feature) return true;
  const FeatureDescriptor d = partOf(r).descriptor(feature);
  r->bitSet = d.bitSet;
  r->text = r->body + r->textArea + d.textOffset;
  // Entries are 16-bit words, so the descriptor's entry index is doubled to get a byte offset.
  r->entries = r->body + r->entryArea + 2u * d.entryStart;
  r->entryCount = d.entryCount;
  // The counter stops at its maximum instead of wrapping round.
  if (r->source->featureAccesses < kMaxFeatureAccesses) ++r->source->featureAccesses;
  // Counts the text switches ahead of the first point entry: switch, switch, point gives 2. The
  // bound on entryCount ends the count for a feature that holds nothing but switches.
  uint16_t leading = 0;
  while (leading < d.entryCount && (readU16(r->entries + 2 * leading) & kTextSwitchBit)) ++leading;
  r->leadingSwitches = leading;
  r->lastPosition = static_cast<uint16_t>(d.entryCount - 1);
  r->feature = static_cast<uint16_t>(feature);
  return true;
}

uint16_t entryAt(const HeldRecord* r, uint32_t position) { return readU16(r->entries + 2 * position); }

void addItem(AttributeList* out, const TextTriple& t) {
  // Triples beyond the list's capacity are dropped silently; the caller gets the first
  // GEODEX_MAX_ATTRIBUTES and no error.
  if (out->count >= GEODEX_MAX_ATTRIBUTES) return;
  AttributeItem& item = out->items[out->count++];
  item.codeLength = static_cast<uint32_t>(copyCut(item.code, t.code, kCodeChars));
  item.nameLength = static_cast<uint32_t>(copyCut(item.name, t.name, kNameChars));
  item.valueLength = static_cast<uint32_t>(copyCut(item.value, t.value, kValueChars));
}

// The current feature's texts, and those of the run between two entries.
void addFeatureTexts(const HeldRecord* r, AttributeList* out, int32_t runLo = 0, int32_t runHi = 0) {
  forEachFeatureText(r, runLo, runHi, [out](const TextTriple& t) {
    addItem(out, t);
    return true;
  });
}

// Names the current feature, so selectFeature must have run first. The list's count is left alone;
// callers reset it themselves.
void setHead(const HeldRecord* r, AttributeList* out, uint16_t first, uint16_t last, uint16_t flags) {
  out->head = RouteRecord{r->ref, r->feature, first, last, flags};
}

// Counts occurrences, not features: a feature that lists the point twice appears twice in out. The
// result can exceed max, as only the first max indices are written, and a null out just counts.
int32_t countContaining(HeldRecord* r, uint32_t pointIndex, int32_t* out, int32_t max, const uint32_t* masks) {
  int32_t found = 0;
  const DecodedPart part = partOf(r);
  for (uint32_t f = 0; f < r->featureCount; ++f) {
    const FeatureDescriptor d = part.descriptor(f);
    if (masks) {
      // Filtering makes each feature current in turn, so a filtered call leaves the record's last
      // feature selected. Without masks the selection stays as it was.
      selectFeature(r, f);
      // The feature must share a bit with both masks, so a mask of 0 rejects every feature.
      if (!(d.bitSet & masks[0]) || !(d.bitSet & masks[1])) continue;
    }
    for (uint32_t p = 0; p < d.entryCount; ++p) {
      if (part.entry(d, p) != pointIndex) continue;
      if (out && found < max) out[found] = static_cast<int32_t>(f);
      ++found;
    }
  }
  return found;
}

}  // namespace

}  // namespace geodex

using namespace geodex;

extern "C" {

int32_t fTgxRecNPoints(HeldRecord* record) { return isHeld(record) ? record->pointCount : -1; }

int32_t fTgxRecNFeatures(HeldRecord* record) { return isHeld(record) ? record->featureCount : -1; }

int32_t fTgxRecPoint(HeldRecord* record, int32_t i, BinPoint* out) {
  if (!isHeld(record) || !out || i < 0 || i >= record->pointCount) return -1;
  *out = partOf(record).point(static_cast<uint32_t>(i));
  return 1;
}

// Returns the record's full point count even when max is smaller, so a call with a null out tells
// how large the buffer must be.
int32_t fTgxRecPointList(HeldRecord* record, BinPoint* out, uint32_t max) {
  if (!isHeld(record)) return -1;
  const DecodedPart part = partOf(record);
  const uint32_t n = out ? std::min<uint32_t>(max, record->pointCount) : 0;
  for (uint32_t i = 0; i < n; ++i) out[i] = part.point(i);
  return record->pointCount;
}

// Linear search for an exact match on both coordinates; the lowest index wins when points
// coincide.
int32_t fTgxRecFindPoint(HeldRecord* record, const BinPoint* position) {
  if (!isHeld(record) || !position) return -1;
  const DecodedPart part = partOf(record);
  for (uint32_t i = 0; i < record->pointCount; ++i) {
    const BinPoint p = part.point(i);
    if (p.x == position->x && p.y == position->y) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t fTgxRecFeatureDesc(HeldRecord* record, uint32_t feature, int32_t, AttributeList* out) {
  if (!isHeld(record) || !selectFeature(record, feature)) return GEODEX_ERR_ARGUMENT;
  if (!out) return 0;
  // Sources of this reader carry no edit identifier: the file's own texts
  // are the feature's texts.
  out->count = 0;
  // The range starts at the first entry after the leading switches: with 2 of them in 10 entries
  // it is 2 to 9.
  setHead(record, out, record->leadingSwitches, record->lastPosition, kWholeFeatureFlags);
  addFeatureTexts(record, out);
  return 0;
}

// Counts all entries, text switches included, so callers sort out the points with
// fTgxRecFeaturePointIsPoint. The call also makes the feature current, which the ray walk relies
// on when it gathers the texts afterwards.
int32_t fTgxRecFeatureNPointsUnf(HeldRecord* record, uint32_t feature) {
  if (!isHeld(record) || !selectFeature(record, feature)) return GEODEX_ERR_ARGUMENT;
  return record->entryCount;
}

int32_t fTgxRecFeaturePoint(HeldRecord* record, uint32_t feature, uint32_t position) {
  if (!isHeld(record) || !selectFeature(record, feature)) return -1;
  // Must come before the range check, which would refuse this value. The result has the form of a
  // switch entry: the text's offset in the text area with the switch bit set.
  if (position == kDescriptorTextEntry)
    return static_cast<uint16_t>((record->text - (record->body + record->textArea)) | kTextSwitchBit);
  if (position >= record->entryCount) return -1;
  return entryAt(record, position);
}

// A failed lookup's -1, cast to unsigned, is far above the switch bit and so counts as no point.
int32_t fTgxRecFeaturePointIsPoint(uint32_t entry) { return entry < kTextSwitchBit ? 1 : 0; }

int32_t TgxRecAttr(HeldRecord* record, uint32_t offset, uint8_t** out) {
  if (!isHeld(record) || !out) return -1;
  // The sum is taken in 64 bits so that a huge offset cannot wrap round and pass the check.
  if (uint64_t{record->textArea} + offset >= partOf(record).length()) return -1;
  *out = const_cast<uint8_t*>(record->body) + record->textArea + offset;
  // The pointer leads into the record's body, not to a copy, so it must not be used after the
  // record is released.
  return 1;
}

int32_t fTgxRecFeaturesContainingPoint(HeldRecord* record, uint32_t pointIndex, int32_t* out, int32_t max) {
  if (!isHeld(record)) return -1;
  return countContaining(record, pointIndex, out, max, nullptr);
}

int32_t fTgxRecFeaturesContainingPointWithFiltering(HeldRecord* record, uint32_t pointIndex, uint32_t maskA,
                                                    uint32_t maskB, int32_t* out, int32_t max) {
  if (!isHeld(record)) return -1;
  const uint32_t masks[2] = {maskA, maskB};
  return countContaining(record, pointIndex, out, max, masks);
}

// As in countContaining, the result is the full number of matches even when out is null or takes
// fewer.
int32_t fTgxRecFindPointInFeature(HeldRecord* record, uint32_t feature, uint32_t pointIndex, int32_t* out,
                                  int32_t max) {
  if (!isHeld(record) || !selectFeature(record, feature)) return GEODEX_ERR_ARGUMENT;
  int32_t found = 0;
  for (uint32_t p = 0; p < record->entryCount; ++p) {
    if (entryAt(record, p) != pointIndex) continue;
    if (out && found < max) out[found] = static_cast<int32_t>(p);
    ++found;
  }
  return found;
}

int32_t fTgxRecFindPointInFeatureNext(HeldRecord* record, uint32_t feature, uint32_t pointIndex, int32_t from,
                                      int32_t direction) {
  if (!isHeld(record) || !selectFeature(record, feature)) return -1;
  const int32_t count = record->entryCount;
  // The search leaves out from itself. Downwards, any from at or above the entry count starts at
  // the last entry; upwards, -1 or less starts at entry 0.
  if (direction < 0) {
    // Nothing lies below entry 0, and leaving here also keeps the subtraction below from
    // overflowing for the lowest from.
    if (from < 1) return -1;
    for (int32_t p = std::min(count, from) - 1; p >= 0; --p)
      if (entryAt(record, static_cast<uint32_t>(p)) == pointIndex) return p;
    return -1;
  }
  for (int32_t p = std::max(from, -1) + 1; p < count; ++p)
    if (entryAt(record, static_cast<uint32_t>(p)) == pointIndex) return p;
  return -1;
}

int32_t fTgxRecFeatureNextPointSegDesc(HeldRecord* record, uint32_t feature, int32_t position, int32_t step,
                                       int32_t* foundPosition, AttributeList* out) {
  if (!isHeld(record) || !selectFeature(record, feature)) return -1;
  const int64_t count = record->entryCount;
  int64_t found = -1;
  if (step != 0) {
    // The stride is kept while switches are passed over: from 3 with step 2 the entries tried are
    // 5, 7, 9. 64-bit positions keep the sum from overflowing.
    for (int64_t p = int64_t{position} + step; p >= 0 && p < count; p += step) {
      if (!(entryAt(record, static_cast<uint32_t>(p)) & kTextSwitchBit)) {
        found = p;
        break;
      }
    }
  }
  if (found >= 0 && foundPosition) *foundPosition = static_cast<int32_t>(found);
  if (out) {
    out->count = 0;
    out->head = RouteRecord{};
    // A start outside the feature's range, such as -1 to find the first point, still yields a
    // point, but the list stays empty with a blank head.
    if (found >= 0 && position >= record->leadingSwitches && position <= record->lastPosition) {
      // The head keeps the direction of the step while the text run needs its lower end first:
      // from 7 back to 5 gives a head of 7, 5 and a run of 5 to 7.
      setHead(record, out, static_cast<uint16_t>(position), static_cast<uint16_t>(found), kSegmentFlags);
      addFeatureTexts(record, out, static_cast<int32_t>(std::min<int64_t>(position, found)),
                      static_cast<int32_t>(std::max<int64_t>(position, found)));
    }
  }
  if (found < 0) return -1;
  return entryAt(record, static_cast<uint32_t>(found));
}

int32_t TgxRouteFeatAttrRaw(Geodexer* handle, AttributeList* in, uintptr_t request, void* out) {
  if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
  if (!in || !out || in->count < 0 || in->count > GEODEX_MAX_ATTRIBUTES) return GEODEX_ERR_ARGUMENT;
  if (!handle->featAttrFn) return GEODEX_ERR_NO_INTERP;
  auto* words = static_cast<uint32_t*>(out);
  // Both directions' reader bits are cleared before the call, so a bit found set afterwards was
  // set by the interpretation. out must hold at least seven words.
  words[kTravelAgainstFlagsWord] &= ~kTravelReaderBit;
  words[kTravelAlongFlagsWord] &= ~kTravelReaderBit;
  handle->featAttrFn(in, request, out, handle->attrContext);
  return 0;
}

int32_t TgxRouteSegAttrRaw(Geodexer* handle, AttributeList* in, uintptr_t timing, void* out) {
  if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
  if (!in || !out || in->count < 0 || in->count > GEODEX_MAX_ATTRIBUTES) return GEODEX_ERR_ARGUMENT;
  if (!handle->segAttrFn) return GEODEX_ERR_NO_INTERP;
  handle->segAttrFn(in, timing, out, handle->attrContext);
  const auto* bytes = static_cast<const uint8_t*>(out);
  uint32_t flags;
  int32_t against, along;
  // Read only after the interpretation has run, since it may fill in the flags and counts. Copying
  // bytes avoids assuming any alignment of out.
  std::memcpy(&flags, bytes, 4);
  std::memcpy(&against, bytes + kAgainstCountAt, 4);
  std::memcpy(&along, bytes + kAlongCountAt, 4);
  const auto outside = [](int32_t n) { return n < 0 || n > static_cast<int32_t>(kRestrictionListEntries); };
  // A count matters only when its direction's flag is set; 0 to 80 pass, 81 or a negative one is
  // refused. The error is the same as for no installed interpretation, but out has already been
  // handed over by then.
  if (((flags & kWantsAgainst) && outside(against)) || ((flags & kWantsAlong) && outside(along)))
    return GEODEX_ERR_NO_INTERP;
  return 0;
}

}  // extern "C"
