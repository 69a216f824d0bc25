// Working lists of GeodexerGetData, kept in the handle between calls so that
// repeated calls reuse their room; freed with the handle.
#pragma once

#include <vector>

#include "fixcalc.h"
#include "quadix.h"

namespace geodex {

struct ExtractionLists {
  std::vector<BinPoint> area;     // the request's area, counter-clockwise
  std::vector<BinPoint> clipped;  // the area clipped to one source's rectangle
  std::vector<KeyRange> held;     // the caller's ranges for one source, sorted and merged
  std::vector<KeyRange> cover;    // the keys covering the clipped area
  std::vector<KeyRange> wanted;   // the cover without the held ranges
};

}  // namespace geodex
