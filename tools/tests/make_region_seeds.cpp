// make_region_seeds DIR: the seed corpus of the region-file fuzz target, small region
// files from the writer, whole and damaged.
#include <iostream>
#include <string>
#include <vector>

#include "region_writer.h"

using regionwrite::LineEnd;
using regionwrite::RegionLine;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_region_seeds DIR\n";
    return 2;
  }
  RegionLine noBar{"EUR\\b.tgx", {"B"}};
  noBar.withoutBar = true;
  RegionLine bareEnd{"maps/c", {"C", "17100"}};
  bareEnd.end = LineEnd::BareLf;
  RegionLine open{"d.tgx", {"D", "E"}};
  open.lastNameWithoutBang = true;
  open.end = LineEnd::None;
  const std::vector<std::vector<RegionLine>> files = {
      {{"lehtola.tgx", {"LEHTOLA", "M\xC4KEL\xC4", "17100", "17140"}}},
      {{"a.tgx", {"", "A"}}, noBar, bareEnd, {"e.tgx", {"T2P", "X0A"}}},
      {{"a.tgx", {"A"}}, open},
  };
  std::string error;
  for (size_t i = 0; i < files.size(); ++i) {
    if (!regionwrite::writeRegionFile(std::string(argv[1]) + "/seed-" + std::to_string(i), files[i], &error)) {
      std::cerr << "make_region_seeds: " << error << "\n";
      return 1;
    }
  }
  return 0;
}
