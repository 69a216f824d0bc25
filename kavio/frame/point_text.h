// A map point's text, "y, x" in map units (latitude first), as found places, labels and
// contacts keep it. Plain functions, so that every reader of the text agrees on it.
#pragma once

#include <fixcalc.h>

#include "platform/cstring.h"

namespace kavio {

// The point of "y, x": two decimal numbers with blanks around them, a sign allowed. FALSE,
// the point untouched, for any other text or a point outside the world (numbers far outside
// it saturate rather than wrap).
bool ReadPointText(const CString& text, BinPoint& point);

}  // namespace kavio
