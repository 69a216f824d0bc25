#include "feature_walk.h"

#include <new>

#include "decoded_record.h"
#include "le_bytes.h"

namespace geodex {

RecordHold::RecordHold(Geodexer* handle, const RecordRef& ref) {
  HeldRecord* record = nullptr;
  result_ = TgxRdrGetRecord(handle, &ref, &record, &more_);
  if (result_ == 1) record_ = record;
  // The export has put its slots back in order; the shortage goes on to the
  // export that wanted the record, rather than read as a missing record.
  if (result_ == GEODEX_ERR_MEMORY) throw std::bad_alloc();
}

RecordHold::~RecordHold() {
  if (record_) TgxRdrReleaseRecord(record_);
}

bool selectFeature(HeldRecord* record, uint32_t feature) {
  return fTgxRecFeatureDesc(record, feature, 0, nullptr) == 0;
}

bool wholeFeatureRecord(const HeldRecord* record, RouteRecord* out) {
  // Without a point entry the first unbroken position lies past the last
  // one, and the record would read as running backwards.
  if (record->leadingSwitches >= record->entryCount) return false;
  *out = RouteRecord{record->ref, record->feature, record->leadingSwitches, record->lastPosition, kWholeRunFlags};
  return true;
}

int32_t nextPointPosition(HeldRecord* record, uint32_t feature, int32_t position, int32_t step) {
  int32_t found = -1;
  if (fTgxRecFeatureNextPointSegDesc(record, feature, position, step, &found, nullptr) < 0) return -1;
  return found;
}

int32_t lastPointPosition(const HeldRecord* record) {
  for (int32_t p = record->entryCount - 1; p >= 0; --p)
    if (isPointAt(record, p)) return p;
  return -1;
}

bool isPointAt(const HeldRecord* record, int32_t position) {
  return position >= 0 && position < record->entryCount && !(readU16(record->entries + 2 * position) & kTextSwitchBit);
}

BinPoint pointAt(const HeldRecord* record, int32_t position) {
  return DecodedPart(record->body, record->descriptorSize).point(readU16(record->entries + 2 * position));
}

bool runPoints(HeldRecord* record, const RouteRecord& rec, std::vector<BinPoint>* points) {
  const int32_t step = rec.firstPoint <= rec.lastPoint ? 1 : -1;
  const int32_t last = rec.lastPoint;
  int32_t p = rec.firstPoint;
  if (isPointAt(record, p)) points->push_back(pointAt(record, p));
  while (p != last) {
    p = nextPointPosition(record, rec.feature, p, step);
    if (p < 0 || (step > 0 ? p > last : p < last)) return false;
    points->push_back(pointAt(record, p));
  }
  return true;
}

RouteRecord recordFromWords(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
  return RouteRecord{RecordRef{w0, static_cast<uint16_t>(w1), static_cast<uint16_t>(w1 >> 16)},
                     static_cast<uint16_t>(w2), static_cast<uint16_t>(w2 >> 16), static_cast<uint16_t>(w3),
                     static_cast<uint16_t>(w3 >> 16)};
}

}  // namespace geodex
