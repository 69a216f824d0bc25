// Whole-feature records and the portable forms of a feature's identity: the
// four-number feature key and the detail form that also keeps the run's
// positions.
#include <utility>

#include "feature_walk.h"
#include "guard.h"
#include "handle.h"

namespace geodex {

namespace {

// Numbers count from 1 and indexes from 0. One number higher, 0x10001, would be cut to index 0 by
// the 16-bit cast.
constexpr int32_t kMaxSourceNumber = 0x10000;  // source index 0xffff

// The whole-feature record of ref's feature: 1, or -13 when the record
// cannot be held or has no such feature.
int32_t readWholeFeature(Geodexer* handle, const RecordRef& ref, uint32_t feature, RouteRecord* out) {
  RecordHold hold(handle, ref);
  // The order matters: the record must be held before a feature can be selected, and the
  // whole-feature record is built from the selected feature. The error is only returned here; the
  // callers store it through fail.
  if (!hold.held() || !selectFeature(hold.get(), feature) || !wholeFeatureRecord(hold.get(), out))
    return GEODEX_ERR_UNRESOLVED;
  return 1;
}

}  // namespace

}  // namespace geodex

using namespace geodex;

extern "C" {

int32_t TgxFeatureIDImport(Geodexer* handle, int32_t sourceNumber, uint32_t key, uint16_t part, uint16_t feature,
                           RouteRecord* out) {
  return guarded(handle, [&]() -> int32_t {
    if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
    handle->lastError = 0;
    if (sourceNumber < 1 || !out) return fail(handle, GEODEX_ERR_ARGUMENT);
    // The number is checked against the open sources before it is cut to a 16-bit index. One that
    // is too high counts as unresolved, not as a bad argument.
    if (sourceNumber > handle->sourceCount) return fail(handle, GEODEX_ERR_UNRESOLVED);
    const RecordRef ref{key, static_cast<uint16_t>(sourceNumber - 1), part};
    // The result is built in a local, so the caller's record keeps its contents when the lookup
    // fails.
    RouteRecord whole;
    const int32_t r = readWholeFeature(handle, ref, feature, &whole);
    if (r < 0) return fail(handle, r);
    *out = whole;
    return 1;
  });
}

int32_t TgxFeatureIDExport(Geodexer* handle, RouteRecord rec, uint32_t* sourceNumber, uint32_t* key, uint32_t* part,
                           uint32_t* feature) {
  if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
  handle->lastError = 0;
  if (!sourceNumber || !key || !part || !feature) return fail(handle, GEODEX_ERR_ARGUMENT);
  // Nothing is read from the source, so success does not show that the feature exists. The run's
  // positions and flags are dropped, which is why importing the four numbers gives the whole
  // feature.
  if (rec.ref.key == 0) return fail(handle, GEODEX_ERR_UNRESOLVED);
  *sourceNumber = rec.ref.source + 1u;
  *key = rec.ref.key;
  *part = rec.ref.part;
  *feature = rec.feature;
  return 1;
}

int32_t TgxFeatureIDImportDetail(Geodexer* handle, int32_t sourceNumber, uint32_t key, uint32_t featureWord,
                                 uint32_t lastWord, RouteRecord* out) {
  // Each word packs two 16-bit fields. A featureWord of 0x00030007 is feature 7 with first point
  // 3, and a lastWord of 0x00010009 is last point 9 in part 1. Flags are not part of the form, so
  // the record always gets kWholeRunFlags.
  if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
  handle->lastError = 0;
  // The record is not read, but a number beyond the record's 16-bit source
  // field would name another source.
  if (sourceNumber < 1 || sourceNumber > kMaxSourceNumber || !out) return fail(handle, GEODEX_ERR_ARGUMENT);
  *out = RouteRecord{RecordRef{key, static_cast<uint16_t>(sourceNumber - 1), static_cast<uint16_t>(lastWord >> 16)},
                     static_cast<uint16_t>(featureWord), static_cast<uint16_t>(featureWord >> 16),
                     static_cast<uint16_t>(lastWord), kWholeRunFlags};
  return 1;
}

int32_t TgxFeatureIDExportDetail(Geodexer* handle, RouteRecord rec, uint32_t* sourceNumber, uint32_t* key,
                                 uint32_t* featureWord, uint32_t* lastWord) {
  // Packs the fields in the layout that TgxFeatureIDImportDetail unpacks, so both must change
  // together. A fraction or mirror flag in rec is lost on the way.
  if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
  handle->lastError = 0;
  if (!sourceNumber || !key || !featureWord || !lastWord) return fail(handle, GEODEX_ERR_ARGUMENT);
  if (rec.ref.key == 0) return fail(handle, GEODEX_ERR_UNRESOLVED);
  *sourceNumber = rec.ref.source + 1u;
  *key = rec.ref.key;
  *featureWord = rec.feature | uint32_t{rec.firstPoint} << 16;
  *lastWord = rec.lastPoint | uint32_t{rec.ref.part} << 16;
  return 1;
}

int32_t TgxFeatureID(Geodexer* handle, RouteRecord rec, RouteRecord* out) {
  return guarded(handle, [&]() -> int32_t {
    if (!handleIsValid(handle)) return GEODEX_ERR_ARGUMENT;
    handle->lastError = 0;
    if (!out) return fail(handle, GEODEX_ERR_ARGUMENT);
    if (rec.ref.key == 0) return fail(handle, GEODEX_ERR_UNRESOLVED);
    RouteRecord whole;
    const int32_t r = readWholeFeature(handle, rec.ref, rec.feature, &whole);
    if (r < 0) return fail(handle, r);
    // The whole feature keeps the direction of the given record: for a run from 9 to 4 in a
    // feature spanning 0 to 12, the result runs from 12 to 0. Equal positions count as forward.
    if (rec.firstPoint > rec.lastPoint) std::swap(whole.firstPoint, whole.lastPoint);
    *out = whole;
    return 1;
  });
}

}  // extern "C"
