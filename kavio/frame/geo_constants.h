// The bounds of a position in degrees and the full turn in radians, for every reader of a
// position and every bearing the program computes.
#pragma once

inline constexpr double kMaxLatitude = 90.0;
inline constexpr double kMaxLongitude = 180.0;
// Rounded as the bearings have always been computed with.
inline constexpr double kTwoPi = 6.28318530718;
