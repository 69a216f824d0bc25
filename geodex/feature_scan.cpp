// The scan over every feature of the open maps, one whole-feature record per
// call: source by source, record by record in key order, part by part.
#include "feature_walk.h"
#include "guard.h"
#include "handle.h"
#include "index_pages.h"
#include "map_source.h"
#include "query.h"

namespace geodex {

namespace {

constexpr uint32_t kAllKeys = 0xffffffffu;

// The caller's abort byte, shared with the query walk (GeodexerSetAbort).
bool abortRequested(Geodexer* handle) {
  const QueryState* query = queryOf(handle);
  return query && query->abortFlag && *query->abortFlag;
}

// Starts the next source; false when every source has been scanned.
bool startNextSource(Geodexer* handle, FeatureScan& scan) {
  ++scan.source;
  if (scan.source >= handle->sourceCount) {
    scan.state = ScanState::kIdle;
    return false;
  }
  scan.next = scan.rangeMode ? scan.lo : 0;
  if (!scan.rangeMode) scan.hi = kAllKeys;
  scan.state = ScanState::kNextRecord;
  return true;
}

// Moves to the next held key of the current source within the scan's range;
// false when the source has no more. The walk goes through the record index
// rather than the source's query walk, so a scan leaves a query's state
// alone; a record that cannot be read is skipped like one without features.
bool takeNextRecord(Geodexer* handle, FeatureScan& scan) {
  TgxSource* source = handle->sources[scan.source];
  if (scan.next == kNoKey) return false;
  const uint32_t key = TgxSrcF6(source, scan.next, 1);
  if (key == kNoKey || key > scan.hi) return false;
  scan.current = RecordRef{key, static_cast<uint16_t>(scan.source), 0};
  scan.feature = 0;
  scan.next = key + 1;
  scan.state = ScanState::kNextFeature;
  return true;
}

// Emits the next feature of the current record part into out: true, or
// false when the part is exhausted (the scan then moves to the next part or
// record).
bool emitNextFeature(Geodexer* handle, FeatureScan& scan, RouteRecord* out) {
  RecordHold hold(handle, scan.current);
  if (!hold.held()) {
    scan.state = ScanState::kNextRecord;
    return false;
  }
  HeldRecord* record = hold.get();
  while (scan.feature < record->featureCount) {
    const uint16_t feature = scan.feature++;
    if (selectFeature(record, feature) && wholeFeatureRecord(record, out)) return true;
  }
  if (hold.morePartsFollow()) {
    ++scan.current.part;
    scan.feature = 0;
  } else {
    scan.state = ScanState::kNextRecord;
  }
  return false;
}

int32_t nextFeature(Geodexer* handle, RouteRecord* out) {
  FeatureScan& scan = handle->scan;
  for (;;) {
    switch (scan.state) {
      case ScanState::kIdle: return 0;
      case ScanState::kNextSource:
        if (!startNextSource(handle, scan)) return 0;
        break;
      case ScanState::kNextRecord:
        if (abortRequested(handle)) return fail(handle, GEODEX_ERR_ABORTED);
        if (!takeNextRecord(handle, scan)) scan.state = ScanState::kNextSource;
        break;
      case ScanState::kNextFeature:
        if (emitNextFeature(handle, scan, out)) return 1;
        break;
    }
  }
}

}  // namespace

}  // namespace geodex

using namespace geodex;

extern "C" {

void GeodexerScanAllIDs(Geodexer* handle) {
  if (!handleIsValid(handle)) return;
  handle->scan = FeatureScan{};
  handle->scan.state = ScanState::kNextSource;
}

void GeodexerScanAllInRange(Geodexer* handle, uint32_t lo, uint32_t hi) {
  if (!handleIsValid(handle) || hi == kAllKeys) return;
  handle->scan = FeatureScan{};
  handle->scan.state = ScanState::kNextSource;
  handle->scan.rangeMode = true;
  handle->scan.lo = lo;
  handle->scan.hi = hi;
}

int32_t GeodexerNextID(Geodexer* handle, RouteRecord* out) {
  return guarded(handle, [&]() -> int32_t {
    if (!handleIsValid(handle) || !out) return 0;
    handle->lastError = 0;
    return nextFeature(handle, out);
  });
}

}  // extern "C"
