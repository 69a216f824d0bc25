#pragma once

#include <QImage>

#include <QPoint>
#include <cstdint>

namespace ui {

// The dash pattern of a one-pixel dashed pen, carried from segment to segment.
struct DashState {
  static constexpr int kDashOn = 6;
  static constexpr int kDashOff = 3;
  int position = 0;
  bool NextOn();
  void Skip(int64_t pixels);
};

// Writes the pixels of a line from `from` up to, not including, `to`; with `invert` each
// pixel is inverted instead (R2_NOT).
void RasterLine(QImage& image, QPoint from, QPoint to, QRgb colour, DashState* dash, bool invert = false);

}  // namespace ui
