// make_index_seeds DIR [MAP]: the seed corpus of the address index fuzz target. Index files
// from the writer (the sample town's, with the street records and street directory of its
// built map MAP when given, the three-map fixtures, a small generated country, one with
// blank-padded lengths, a street directory of two cities) and the text form of some of
// them, which the target writes and reads back.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "inx_fixtures.h"
#include "map_streets.h"
#include "town_index.h"

namespace {

void describeRecords(std::ostream& out, const char* kind, const std::vector<inxwrite::CityRecord>& records) {
  for (const inxwrite::CityRecord& r : records) {
    out << kind << ' ' << r.number << ' ' << r.name;
    for (const std::string& s : r.streets) out << " | " << s;
    out << '\n';
  }
}

// The text form of an index (docs/tgx-tools.md, "The index file").
std::string describe(const inxwrite::Index& index) {
  std::ostringstream out;
  out << "area " << index.header.areaName << "\nversion " << index.header.version << "\ncentre " << index.header.centreY
      << ' ' << index.header.centreX << '\n';
  if (index.blankPadded) out << "pad blank\n";
  for (const inxwrite::CityEntry& e : index.entries) {
    out << "entry " << e.name << '\n';
    describeRecords(out, "city", e.cities);
    describeRecords(out, "blank", e.blanks);
    for (const inxwrite::CountyRecord& c : e.counties) {
      out << "county " << c.name << " |";
      for (int32_t n : c.cities) out << ' ' << n;
      out << '\n';
    }
  }
  for (const inxwrite::PostalCode& p : index.codes)
    out << "zip " << p.code << ' ' << p.west << ' ' << p.south << ' ' << p.east << ' ' << p.north << '\n';
  return out.str();
}

// MAIN ST in two cities and ELM: the street records of one city and of the directory differ.
inxwrite::Index twoMainStreets() {
  inxwrite::Index index;
  index.header = {"1.00", 0, 0, "CA"};
  index.entries = {{"SPRINGFIELD", {{1, "SPRINGFIELD", {"MAIN ST", "ELM"}}}, {}, {}},
                   {"RIVERSIDE", {{2, "RIVERSIDE", {"MAIN ST"}}}, {}, {}}};
  index.streets = {
      {1, "MAIN ST", 0x20, 7}, {1, "MAIN ST", 0x18, 0x01000003}, {2, "MAIN ST", 0x30, 2}, {1, "ELM", 5, 2}};
  return index;
}

bool save(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: make_index_seeds DIR [MAP]\n";
    return 2;
  }
  const std::string dir = argv[1];
  std::string error;
  std::vector<std::pair<std::string, inxwrite::Index>> indexes;
  std::vector<townmap::MapRoad> roads;
  if ((argc == 3 && !townmap::readMapRoads(argv[2], &roads, &error)) ||
      !townmap::townIndex(townmap::lehtola(), &indexes.emplace_back("lehtola", inxwrite::Index()).second, &error,
                          argc == 3 ? &roads : nullptr)) {
    std::cerr << "make_index_seeds: " << error << "\n";
    return 1;
  }
  const std::vector<inxwrite::Index> three = inxfixtures::threeMaps();
  for (size_t i = 0; i < three.size(); ++i) indexes.emplace_back("three-map" + std::to_string(i), three[i]);
  inxfixtures::CountryPlan plan;
  plan.cities = 12;
  plan.counties = 2;
  plan.bigCounty = 4;
  plan.postalCodes = 8;
  plan.streets = 30;
  indexes.emplace_back("country12", inxfixtures::generateCountry(plan).files.at(0));
  inxwrite::Index padded = three[1];
  padded.blankPadded = true;
  indexes.emplace_back("blank-padded", padded);
  indexes.emplace_back("two-main-streets", twoMainStreets());

  for (const auto& [name, index] : indexes) {
    std::vector<uint8_t> bytes;
    if (!inxwrite::buildIndexFile(index, &bytes, &error) ||
        !save(dir + "/" + name + ".inx", std::string(bytes.begin(), bytes.end())) ||
        !save(dir + "/" + name + ".txt", describe(index))) {
      std::cerr << "make_index_seeds: " << name << ": " << (error.empty() ? "cannot write" : error) << "\n";
      return 1;
    }
  }
  return 0;
}
