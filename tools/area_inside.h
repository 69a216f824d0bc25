// Inside-area features: the reader tells a window that lies wholly inside an
// area from one in open land by the area features of the records it reads,
// a feature whose text is followed by the same text lying inside that area.
// The generated maps store areas whole, so records whose cell lies inside
// areas carry such a feature (docs/tgx-tools.md, "Inside an area").
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "map_features.h"

namespace townmap {

struct AreaRing {
  const Feature* feature;
  BinRect box;
};

// The inside-area feature of a record whose key cell is `cell`: one point at
// the cell's middle and a pair of texts for each area (of `outers`) that
// holds the whole cell clear of its holes; none when no area does.
std::optional<Feature> insideMarker(const BinRect& cell, const std::vector<AreaRing>& outers,
                                    const std::vector<AreaRing>& holes);

// Its bit set: every priority, and the rows of all its areas.
uint32_t markerBitSet(const Feature& marker);

// Adds empty records for the cells that lie inside an area, so that a window
// inside a lake or forest with nothing else around it has a record that
// tells it so: cells of level 1, or of level 0 for an area too small to hold
// one. Marks the key levels it uses.
void addInsideCells(const std::vector<AreaRing>& outers, const std::vector<AreaRing>& holes,
                    std::map<uint32_t, std::vector<const Feature*>>* records, uint32_t* usedLevels);

}  // namespace townmap
