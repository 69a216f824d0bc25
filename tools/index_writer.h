// Writer of the address index file (".inx") that accompanies a map. For now
// it writes the header alone (docs/tgx-tools.md, "The index file"): the map
// version, the start centre, the area name and empty city and postal-code
// tables, which is what opening a map reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace inxwrite {

struct IndexHeader {
  std::string version = "1.00";
  int32_t centreX = 0, centreY = 0;  // map units
  std::string areaName;              // region code, 8-bit text, not empty
};

// The stored bytes of the index file: every text byte plus 0x80, the offset
// fields also XORed with 0x9D before that. False with a message when the
// header cannot be written (an empty area name, a byte that would store as 0,
// or a '!' or '#' inside a field).
bool buildIndex(const IndexHeader& header, std::vector<uint8_t>* out, std::string* error);

}  // namespace inxwrite
