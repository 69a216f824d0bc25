// Which way a feature may be travelled (from the installed route-attribute
// interpretation) and whether a segment's direction fits a heading.
#pragma once

#include <cstdint>

#include "geodex.h"

namespace geodex {

// The directions the feature may be travelled in: 0 both, 1 only along its
// point order, -1 only against it. False when the feature is closed both
// ways or the interpretation cannot be run.
bool travelDirections(Geodexer* handle, HeldRecord* record, uint32_t feature, int32_t* direction);

// True when angle lies within tolerance of heading, a full turn being 2^28.
bool angleWithin(BinAngle angle, BinAngle heading, int32_t tolerance);
// 1 when the heading from `from` to `to` lies within tolerance of heading,
// -1 when the opposite heading does, else 0.
int32_t segmentDirection(const BinPoint& from, const BinPoint& to, BinAngle heading, int32_t tolerance);

}  // namespace geodex
