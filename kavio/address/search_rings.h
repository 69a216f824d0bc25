// The growing rings the nearest-street search tries around a point that no road is near:
// five radii a ring, each ring five times wider than the one before, up to the last radius.
// Plain, so that the map view and the benchmark run the same loop.
#pragma once

namespace kavio {

// Radii of the rings, in map units.
inline constexpr int kFirstRing = 168;
inline constexpr int kLastRadius = 20973;
inline constexpr int kTriesPerRing = 5;
inline constexpr int kRingGrowth = 5;
// More hits than this try a narrower ring.
inline constexpr int kEnoughHits = 5;

// `nearest(radius)` gives the number of roads found within the radius; the result is the
// count of the last try (0 when every ring came back empty).
template <class Nearest>
int SearchGrowingRings(Nearest&& nearest) {
  int step = kFirstRing, radius = kFirstRing, found = 0;
  while (radius >= 1 && step >= kFirstRing && radius <= kLastRadius) {
    int tries = 0;
    for (; tries < kTriesPerRing; ++tries) {
      found = nearest(radius);
      if (found > 0) break;
      radius += step;
    }
    if (tries == kTriesPerRing) {
      step *= kRingGrowth;
      radius = step;
      continue;
    }
    if (found <= kEnoughHits) break;
    // Too many: a narrower ring, which ends the search at the first ring size.
    radius = radius - step + step / kRingGrowth;
    step /= kRingGrowth;
  }
  return found;
}

}  // namespace kavio
