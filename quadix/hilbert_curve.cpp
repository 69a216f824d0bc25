#include "hilbert_curve.h"

#include <array>

namespace quadix {
namespace {

// A curve orientation is a symmetry of the square applied to the starting
// orientation: bit 0 swaps x and y, bit 1 mirrors both. These four form a
// group in which composing two orientations is the XOR of their bits.
constexpr uint8_t kStart = 0;
constexpr uint8_t kSwap = 1;
constexpr uint8_t kMirrorSwap = 3;
constexpr int kStateCount = 4;

// Starting orientation: up from the lower-left corner, across, down to the
// lower-right corner. Quadrant (x bit, y bit) of each digit, and the
// orientation of the sub-curve inside it relative to its parent.
constexpr uint8_t kDigitX[4] = {0, 0, 1, 1};
constexpr uint8_t kDigitY[4] = {0, 1, 1, 0};
constexpr uint8_t kDigitTurn[4] = {kSwap, kStart, kStart, kMirrorSwap};

struct DecodeEntry {
  uint8_t xNibble;
  uint8_t yNibble;
  uint8_t nextState;
};

// Per orientation: the code byte (four digits) of each 4 x 4-bit cell, indexed
// by x nibble * 16 + y nibble, and for each code byte its cell and the
// orientation that follows. Encoding takes its next state from the decode
// part too.
struct CurveTables {
  std::array<std::array<uint8_t, 256>, kStateCount> encode{};
  std::array<std::array<DecodeEntry, 256>, kStateCount> decode{};
};

constexpr CurveTables buildTables() {
  CurveTables tables;
  for (int state = 0; state < kStateCount; ++state) {
    for (int codeByte = 0; codeByte < 256; ++codeByte) {
      int orientation = state;
      int x = 0;
      int y = 0;
      for (int shift = 6; shift >= 0; shift -= 2) {
        const int digit = (codeByte >> shift) & 3;
        int qx = kDigitX[digit];
        int qy = kDigitY[digit];
        if (orientation & 1) {
          const int t = qx;
          qx = qy;
          qy = t;
        }
        if (orientation & 2) {
          qx ^= 1;
          qy ^= 1;
        }
        x = (x << 1) | qx;
        y = (y << 1) | qy;
        orientation ^= kDigitTurn[digit];
      }
      tables.decode[state][codeByte] = {static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                                        static_cast<uint8_t>(orientation)};
      tables.encode[state][x * 16 + y] = static_cast<uint8_t>(codeByte);
    }
  }
  return tables;
}

constexpr CurveTables kTables = buildTables();

// Keeps the top 2 * (16 - level) bits of a code.
constexpr uint32_t digitMask(int32_t level) {
  if (level <= 0) return ~0u;
  if (level >= kLevelCount) return 0u;
  return ~0u << (2 * level);
}

}  // namespace

uint32_t encodeCurve(uint32_t gridX, uint32_t gridY, int32_t level) {
  uint32_t code = 0;
  uint8_t state = kStart;
  for (int step = 0; step < 4; ++step) {
    const unsigned nibbleShift = 28 - 4 * step;
    const unsigned cell = ((gridX >> nibbleShift) & 0xfu) * 16 + ((gridY >> nibbleShift) & 0xfu);
    const uint8_t codeByte = kTables.encode[state][cell];
    code |= static_cast<uint32_t>(codeByte) << (24 - 8 * step);
    state = kTables.decode[state][codeByte].nextState;
  }
  return code & digitMask(level);
}

GridPoint decodeCurve(uint32_t code) {
  GridPoint grid{0, 0};
  uint8_t state = kStart;
  for (int step = 0; step < 4; ++step) {
    const DecodeEntry& entry = kTables.decode[state][(code >> (24 - 8 * step)) & 0xffu];
    grid.x |= static_cast<uint32_t>(entry.xNibble) << (28 - 4 * step);
    grid.y |= static_cast<uint32_t>(entry.yNibble) << (28 - 4 * step);
    state = entry.nextState;
  }
  return grid;
}

}  // namespace quadix

extern "C" {

uint32_t QuadixCurveEncode(uint32_t gridX, uint32_t gridY, int32_t level) {
  return quadix::encodeCurve(gridX, gridY, level);
}

void QuadixCurveDecode(uint32_t code, uint32_t* gridX, uint32_t* gridY) {
  const quadix::GridPoint grid = quadix::decodeCurve(code);
  if (gridX) *gridX = grid.x;
  if (gridY) *gridY = grid.y;
}
}
