/*
 * Stacks the items, each starting where the one above ends: heights 20 and 16 give tops 0 and 20.
 */
#include "homescreen/item_layout.h"

#include <algorithm>

namespace homescreen {

std::vector<CRect> StackItems(const std::vector<DWORD>& heights, CSize screen) {
  std::vector<CRect> rects;
  rects.reserve(heights.size());
  int top = 0;
  for (DWORD height : heights) {
    // Limited while still unsigned: 0xFFFFFFFF cast first would become -1.
    const int cy = static_cast<int>(std::min<DWORD>(height, static_cast<DWORD>(std::max(screen.cy, 0))));
    rects.emplace_back(0, top, screen.cx, top + cy);
    top += cy;
  }
  return rects;
}

}  // namespace homescreen
