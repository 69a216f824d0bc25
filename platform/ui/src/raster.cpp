// Thin lines as GDI draws them: Bresenham from the start, the end point left out, an
// optional dash pattern. Qt's one-pixel lines leave out the right or bottom end whatever
// the direction, so they are not used.
#include "raster.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace ui {

void RasterLine(QImage& image, QPoint from, QPoint to, QRgb colour, DashState* dash, bool invert) {
  // A line wholly beside the image touches none of its pixels (they stay inside the ends'
  // box); only its dash pattern moves on, one place per pixel. Roads far off the screen
  // would otherwise cost a step per pixel of their length.
  const bool beside = (from.x() < 0 && to.x() < 0) || (from.y() < 0 && to.y() < 0) ||
                      (from.x() >= image.width() && to.x() >= image.width()) ||
                      (from.y() >= image.height() && to.y() >= image.height());
  if (beside) {
    if (dash) dash->Skip(std::max(std::abs(int64_t(to.x()) - from.x()), std::abs(int64_t(to.y()) - from.y())));
    return;
  }
  int x = from.x(), y = from.y();
  const int dx = std::abs(to.x() - x), dy = -std::abs(to.y() - y);
  const int sx = x < to.x() ? 1 : -1, sy = y < to.y() ? 1 : -1;
  int err = dx + dy;
  while (x != to.x() || y != to.y()) {
    const bool on = !dash || dash->NextOn();
    if (on && x >= 0 && y >= 0 && x < image.width() && y < image.height()) {
      QRgb& pixel = reinterpret_cast<QRgb*>(image.scanLine(y))[x];
      pixel = invert ? ~pixel | 0xFF000000u : colour;
    }
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void DashState::Skip(int64_t pixels) { position = static_cast<int>((position + pixels) % (kDashOn + kDashOff)); }

bool DashState::NextOn() {
  const bool on = position < kDashOn;
  position = (position + 1) % (kDashOn + kDashOff);
  return on;
}

}  // namespace ui
