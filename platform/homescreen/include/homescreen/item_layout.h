// Where the items stand on the home screen.
#pragma once

#include <vector>

#include "platform/geometry.h"
#include "platform/types.h"

namespace homescreen {

// The items stacked from the top, each as wide as the screen and as high as it asks,
// within the screen's height (a module's height is not trusted to be sane).
std::vector<CRect> StackItems(const std::vector<DWORD>& heights, CSize screen);

}  // namespace homescreen
