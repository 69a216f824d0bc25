// The writer's small test maps, built from their descriptions for the fuzz targets.
#ifndef KAVIO_FUZZ_TEST_MAPS_H
#define KAVIO_FUZZ_TEST_MAPS_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tgx_writer.h"

// The map that tools/tests/data/<name>.txt describes; a fuzz run cannot go on without
// it, so a map that cannot be built ends the process.
inline std::vector<uint8_t> BuildTestMap(const std::string& name) {
  const std::filesystem::path here(__FILE__);
  std::ifstream in(here.parent_path() / ".." / "tools" / "tests" / "data" / (name + ".txt"));
  std::vector<uint8_t> bytes;
  std::string error;
  if (!in || !tgxwrite::buildTgxFromDescription(in, &bytes, &error)) {
    std::fprintf(stderr, "cannot build the map %s: %s\n", name.c_str(), error.c_str());
    std::abort();
  }
  return bytes;
}

#endif  // KAVIO_FUZZ_TEST_MAPS_H
