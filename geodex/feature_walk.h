// Reading one feature of a held record the way route records name it:
// positions in its entry list, the point entries among them, and the
// whole-feature record.
#pragma once

#include <cstdint>
#include <vector>

#include "geodex.h"
#include "held_record.h"

namespace geodex {

inline constexpr uint16_t kWholeRunFlags = ROUTE_FLAG_WHOLE;
inline constexpr uint16_t kOneSegmentFlags = ROUTE_FLAG_ONE_SEGMENT;
inline constexpr uint32_t kFullShare = 1024;

// Holds a record for the span of one operation and releases it on every
// path. Running out of memory while getting it throws std::bad_alloc, for
// the guard of the export on the way.
class RecordHold {
 public:
  RecordHold(Geodexer* handle, const RecordRef& ref);
  ~RecordHold();
  RecordHold(const RecordHold&) = delete;
  RecordHold& operator=(const RecordHold&) = delete;

  bool held() const { return record_ != nullptr; }
  HeldRecord* get() const { return record_; }
  bool morePartsFollow() const { return more_ != 0; }
  // What TgxRdrGetRecord returned.
  int32_t result() const { return result_; }

 private:
  HeldRecord* record_ = nullptr;
  int32_t more_ = 0;
  int32_t result_ = 0;
};

// Makes feature the record's current feature: false when there is none.
bool selectFeature(HeldRecord* record, uint32_t feature);
// The record of the whole current feature (first unbroken position to the
// last position, flags 0x0400): false for a feature without point entries.
bool wholeFeatureRecord(const HeldRecord* record, RouteRecord* out);
// The position of the next point entry after position in the direction of
// step (1 or -1), or -1 when there is none.
int32_t nextPointPosition(HeldRecord* record, uint32_t feature, int32_t position, int32_t step);
// The last point entry of the current feature, or -1 when it has none.
int32_t lastPointPosition(const HeldRecord* record);
// True when position lies in the current feature and holds a point.
bool isPointAt(const HeldRecord* record, int32_t position);
// The map position of the point entry at position (checked by isPointAt).
BinPoint pointAt(const HeldRecord* record, int32_t position);

// Appends the points of rec's run (rec's feature current), from its first
// position towards its last one point entry at a time; a first position that
// is a text switch adds no point. True when the walk reached the last
// position, false when it ran out of points or passed it.
bool runPoints(HeldRecord* record, const RouteRecord& rec, std::vector<BinPoint>* points);

// The route record as the four words of its by-value form.
RouteRecord recordFromWords(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);

}  // namespace geodex
