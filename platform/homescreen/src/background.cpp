#include "homescreen/background.h"

#include <algorithm>

namespace homescreen {
namespace {

// From a pale sky at the top, where the items stand, to a quiet blue at the bottom; every
// fourth row a little lighter, so that a watermark out of place would show.
constexpr int kTop[3] = {0xE4, 0xEE, 0xF8};
constexpr int kBottom[3] = {0x5A, 0x82, 0xB4};
constexpr int kBandPeriod = 4;
constexpr int kBandLift = 10;

int Blend(int top, int bottom, int y, int height) { return top + (bottom - top) * y / std::max(height - 1, 1); }

}  // namespace

COLORREF BackgroundColour(int y, int height) {
  const int row = std::clamp(y, 0, std::max(height - 1, 0));
  const int lift = row % kBandPeriod == 0 ? kBandLift : 0;
  int c[3];
  for (int i = 0; i < 3; ++i) c[i] = std::min(Blend(kTop[i], kBottom[i], row, height) + lift, 0xFF);
  return RGB(c[0], c[1], c[2]);
}

void PaintBackground(CDC& dc, const CRect& rect, CPoint origin, int height) {
  for (int y = rect.top; y < rect.bottom; ++y) {
    dc.FillSolidRect(rect.left, y, rect.Width(), 1, BackgroundColour(y + origin.y, height));
  }
}

}  // namespace homescreen
