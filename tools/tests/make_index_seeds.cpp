// make_index_seeds DIR: the seed corpus of the address index fuzz target. Index files from
// the writer (the sample town's, the three-map fixtures, a small generated country, one
// with blank-padded lengths) and the text form of some of them, which the target writes
// and reads back.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "inx_fixtures.h"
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
  out << "area " << index.header.areaName << "\nversion " << index.header.version << "\ncentre "
      << index.header.centreY << ' ' << index.header.centreX << '\n';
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

bool save(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_index_seeds DIR\n";
    return 2;
  }
  const std::string dir = argv[1];
  std::string error;
  std::vector<std::pair<std::string, inxwrite::Index>> indexes;
  if (!townmap::townIndex(townmap::lehtola(), &indexes.emplace_back("lehtola", inxwrite::Index()).second, &error)) {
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
