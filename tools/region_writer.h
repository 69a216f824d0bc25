// Writes region files (".src"): one line per map, the map reference, '|', each name
// followed by '!', and "\r\n". Switches put in the damage that readers must survive.
#pragma once

#include <string>
#include <vector>

namespace regionwrite {

enum class LineEnd { CrLf, None, BareLf };

struct RegionLine {
  std::string mapReference;
  std::vector<std::string> names;    // 8-bit text, written as given
  bool withoutBar = false;           // the '|' after the map reference left out
  bool lastNameWithoutBang = false;  // the last name's '!' left out
  LineEnd end = LineEnd::CrLf;
};

std::string regionFileBytes(const std::vector<RegionLine>& lines);

// Writes the file, its folders made; false with a message on failure.
bool writeRegionFile(const std::string& path, const std::vector<RegionLine>& lines, std::string* error);

}  // namespace regionwrite
