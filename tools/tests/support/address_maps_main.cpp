// tgxaddress FOLDER: writes the address search's two test maps and their
// indexes into FOLDER (tools/tests/support/address_maps.h).
#include <iostream>

#include "address_maps.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tgxaddress FOLDER\n";
    return 2;
  }
  std::string error;
  if (!addressmaps::writeUsMap(argv[1], &error) || !addressmaps::writeTwinMap(argv[1], &error)) {
    std::cerr << "tgxaddress: " << error << "\n";
    return 1;
  }
  return 0;
}
