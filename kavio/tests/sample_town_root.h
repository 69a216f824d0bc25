// The sample town's map, index and region file in a fresh data root's "My Documents", where
// the program looks for maps and region files. Tests that include it define KAVIO_SAMPLE_MAP
// as the built map's path.
#pragma once

#include <filesystem>
#include <string>

#include "testhost/host.h"

namespace kaviotest {

struct SampleTown {
  SampleTown() {
    const std::filesystem::path folder = root.Path() / "My Documents";
    std::filesystem::create_directories(folder);
    std::filesystem::path map(KAVIO_SAMPLE_MAP);
    std::filesystem::copy_file(map, folder / "lehtola.tgx");
    std::filesystem::copy_file(map.replace_extension(".inx"), folder / "lehtola.inx");
    std::filesystem::copy(map.parent_path() / "EUR", folder / "EUR", std::filesystem::copy_options::recursive);
  }
  std::string Map() const { return (root.Path() / "My Documents" / "lehtola.tgx").string(); }
  testhost::FreshDataRoot root;
};

}  // namespace kaviotest
