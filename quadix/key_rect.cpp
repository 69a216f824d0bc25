#include "hilbert_curve.h"
#include "key_layout.h"

namespace quadix {

BinRect keyRect(QuadKey key, int32_t level) {
  if (level == kWorldLevel) return {kWorldWest, kWorldSouth, kWorldEast, kWorldNorth};
  // The cleared low digits decode to the cell's first finest cell along the
  // curve, which lies in whichever corner the curve enters the cell by; the
  // lower-left corner needs the grid bits below the level cleared.
  const GridPoint grid = decodeCurve(codeOfKey(key, level));
  const uint32_t cellMask = ~0u << (16 + level);
  // Undo the grid shift and the latitude lift; the arithmetic shifts bring
  // back the sign of west longitudes and south latitudes.
  const int32_t x0 = static_cast<int32_t>(grid.x & cellMask) >> kGridShift;
  const int32_t y0 = static_cast<int32_t>((grid.y & cellMask) - (kLatitudeLift << kGridShift)) >> kGridShift;
  const int32_t side = keySide(level);
  return {x0, y0, x0 + side - 1, y0 + side - 1};
}

}  // namespace quadix

extern "C" int32_t QuadixF3(QuadKey key, BinRect* out) {
  const int32_t level = quadix::keyLevel(key);
  if (level < 0 || out == nullptr) return -2;
  *out = quadix::keyRect(key, level);
  return 1;
}
