// The home screen's own background, which it also paints under each item as the item's
// watermark: a quiet vertical gradient, pale at the top, with faint bands.
#pragma once

#include "ui/afxgdi.h"

namespace homescreen {

// The colour of row `y` of a home screen `height` pixels high.
COLORREF BackgroundColour(int y, int height);
// Paints the background into `rect` of `dc`, whose point (0, 0) lies at `origin` of a
// home screen `height` pixels high.
void PaintBackground(CDC& dc, const CRect& rect, CPoint origin, int height);

}  // namespace homescreen
