// inxcountry FOLDER [CITIES]: writes the generated country's index as one
// file (FOLDER/country.inx) and as ten files of one area
// (FOLDER/country-part0.inx ... country-part9.inx), and prints the names the
// benchmark looks up.
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "inx_fixtures.h"

namespace {

constexpr int kParts = 10;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: inxcountry FOLDER [CITIES]\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const int cities = argc > 2 ? std::atoi(argv[2]) : 30000;
  std::filesystem::create_directories(folder);
  std::string error;
  std::vector<std::filesystem::path> paths;
  const inxfixtures::Country whole = inxfixtures::generateCountry(inxfixtures::countryOfSize(cities, 1));
  const inxfixtures::Country parts = inxfixtures::generateCountry(inxfixtures::countryOfSize(cities, kParts));
  const std::string stem = "country" + std::to_string(cities);
  if (!inxfixtures::writeIndexFiles(whole.files, folder, stem + "-whole", &paths, &error) ||
      !inxfixtures::writeIndexFiles(parts.files, folder, stem + "-part", &paths, &error)) {
    std::cerr << "inxcountry: " << error << "\n";
    return 1;
  }
  std::cout << "once " << whole.onceCity << "\nshared " << parts.sharedCity << "\ncounty " << whole.bigCounty
            << "\ncode " << whole.code << "\n";
  return 0;
}
