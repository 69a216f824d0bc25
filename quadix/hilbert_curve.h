// The Hilbert order of the 65536 x 65536 grid, a byte of code at a time.
#ifndef QUADIX_HILBERT_CURVE_H
#define QUADIX_HILBERT_CURVE_H

#include <cstdint>

#include "key_layout.h"

namespace quadix {

// Hilbert code of the grid cell holding (X, Y) (top 16 bits of each), keeping
// the 16 - level most significant digits; level <= 0 keeps all 16, level >= 16
// none.
uint32_t encodeCurve(uint32_t gridX, uint32_t gridY, int32_t level);

// Grid coordinates (top 16 bits) of the lower-left corner of a code's cell.
GridPoint decodeCurve(uint32_t code);

}  // namespace quadix

#endif  // QUADIX_HILBERT_CURVE_H
