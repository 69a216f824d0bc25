// Writes generated features as a tgxwrite description (docs/tgx-tools.md):
// records by spatial key, key levels by priority, parts that stay within the
// format's 16-bit limits, texts in code page 1252.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "map_features.h"

namespace townmap {

struct MapInfo {
  std::string title;     // the description's comment line
  std::string fileName;  // metadata FILENAME
  std::string region;    // metadata REGION
};

// The smallest key level a feature of this priority is stored at; the
// header's resolution level p walks only key levels from here up, so a query
// of the upper priorities never reads the records of minor streets.
int minKeyLevel(int priority);

// The text in code page 1252; false when a character has no place there.
bool toCodePage1252(const std::string& utf8, std::string* out);

// Writes the description; false with a message when a feature fits no key
// or a text has no code page 1252 form.
bool writeDescription(std::ostream& out, const MapInfo& info, const std::vector<Feature>& features, std::string* error);

}  // namespace townmap
