// Thin lines as GDI draws them: Bresenham from the start, the end point left out, an
// optional dash pattern. Qt's one-pixel lines leave out the right or bottom end whatever
// the direction, so they are not used.
#include "raster.h"

#include <cstdlib>

namespace ui {

void RasterLine(QImage& image, QPoint from, QPoint to, QRgb colour, DashState* dash, bool invert) {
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

bool DashState::NextOn() {
  const bool on = position < kDashOn;
  position = (position + 1) % (kDashOn + kDashOff);
  return on;
}

}  // namespace ui
