// make_region_seeds DIR: the seed corpus of the region-file fuzz target, small region
// files from the writer, whole and damaged, each behind a place text to search for (a
// length byte, then the text).
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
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
  const std::vector<std::pair<std::string, std::vector<RegionLine>>> files = {
      {"MAKELA", {{"lehtola.tgx", {"LEHTOLA", "M\xC4KEL\xC4", "17100", "17140"}}}},
      {"A", {{"a.tgx", {"", "A"}}, noBar, bareEnd, {"e.tgx", {"T2P", "X0A"}}}},
      {"E", {{"a.tgx", {"A"}}, open}},
      {"9073", {{"z\xFCrich.tgx", {"Z\xDCRICH", "90731"}}, {"m.tgx", {"M\xE1laga", "ANDR\xC9", "\xC6R\xD8"}}}},
  };
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& [place, lines] = files[i];
    const std::string bytes = static_cast<char>(place.size()) + place + regionwrite::regionFileBytes(lines);
    std::ofstream out(std::string(argv[1]) + "/seed-" + std::to_string(i), std::ios::binary);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
      std::cerr << "make_region_seeds: cannot write into " << argv[1] << "\n";
      return 1;
    }
  }
  return 0;
}
