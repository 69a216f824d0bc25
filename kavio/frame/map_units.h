// Map units and degrees: 2^27 map units span 180 degrees on either axis. Every conversion
// between the two goes through here, so that no copy of the scale can drift; each caller
// rounds the result the way its own store has always rounded it.
#pragma once

namespace kavio {

inline constexpr double kMapUnitsPerDegree = 134217728.0 / 180.0;
inline constexpr double kDegreesPerMapUnit = 180.0 / 134217728.0;

// Degrees (or a heading in degrees) in map units, unrounded.
constexpr double MapUnitsFromDegrees(double degrees) { return degrees * kMapUnitsPerDegree; }
// Map units in degrees.
constexpr double DegreesFromMapUnits(double units) { return units * kDegreesPerMapUnit; }

}  // namespace kavio
