// The route attributes of features and stretches, asked of the reader's
// route-attribute interpretation and packed the way node tables keep them.
#pragma once

#include <cstdint>

#include "route_context.h"

namespace pathwerk {

// Scratch records of one interpretation call. The attribute list is large,
// so callers keep one for a whole build or expansion.
struct AttributeScratch {
  AttributeList list;
  FeatureTravelInfo travel;
  SegmentRestrictions restrictions;
};

// Both directions of a feature of a held record: 0 or a negative code (the
// reader's -31 when no interpretation is installed).
int32_t readFeatureTravel(RouteContext* ctx, HeldRecord* record, uint32_t feature, AttributeScratch* scratch);
// As readFeatureTravel, asking only for the directions marked wanted; the
// other half keeps level -1 unless the interpretation fills it anyway.
int32_t readFeatureTravelWanted(RouteContext* ctx, HeldRecord* record, uint32_t feature, bool wantAgainst,
                                bool wantAlong, AttributeScratch* scratch);
// As readFeatureTravelWanted, for the texts already in scratch->list.
int32_t interpretFeatureTravel(RouteContext* ctx, bool wantAgainst, bool wantAlong, AttributeScratch* scratch);
// The restrictions of the stretch from position to the next point entry in
// step direction: 0 or a negative code. An empty stretch list reads as none.
int32_t readStretchRestrictions(RouteContext* ctx, HeldRecord* record, uint32_t feature, int32_t position, int32_t step,
                                AttributeScratch* scratch);

// The direction word of a feature entry for one half.
uint32_t packDirectionWord(const TravelHalf& half);
// The half's level, or the higher of the two for a feature.
inline int32_t featureLevel(const FeatureTravelInfo& t) {
  return t.along.level > t.against.level ? t.along.level : t.against.level;
}

}  // namespace pathwerk
