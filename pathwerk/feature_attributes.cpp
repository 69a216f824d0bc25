// The route attributes of a feature in the direction of a record.
#include <memory>
#include <utility>

#include "export_guard.h"
#include "held_record_guard.h"
#include "route_attributes.h"

using namespace pathwerk;

// Reads both direction halves of a record's feature while the map record is held, then swaps them
// for a record that does not run forward, so the caller sees against and along relative to the
// record's own direction.
extern "C" int32_t PathwerkFeatAttributes(RouteContext* handle, const RouteRecord* record, FeatureTravelInfo* out) {
  return guardHandle(handle, [&]() -> int32_t {
    if (!record) return PATHWERK_ERR_ARGUMENT;
    const uint32_t feature = record->feature & ROUTE_FEATURE_MASK;
    auto scratch = std::make_unique<AttributeScratch>();
    {
      HeldRecordGuard held(handle->reader, record->ref);
      if (held.result() < 0) return held.result();
      if (!held || static_cast<int32_t>(feature) >= fTgxRecNFeatures(held.get())) return PATHWERK_ERR_DIRECTION;
      const int32_t read = readFeatureTravel(handle, held.get(), feature, scratch.get());
      if (read < 0) return read;
    }
    FeatureTravelInfo& t = scratch->travel;
    if (!RouteRecordIsForward(record)) std::swap(t.against, t.along);
    if (out) *out = t;
    // A negative level means closed: levels -1 and 3 give 1, -1 and -1 give 0.
    return t.against.level >= 0 || t.along.level >= 0 ? 1 : 0;
  });
}
