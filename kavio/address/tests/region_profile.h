// What the address search's tests share around the program: the region the profile starts
// with, the sample town in its own region, and the index files the process holds open.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "testhost/host.h"
#include "tests/sample_town_root.h"

namespace addresstest {

// The two values as the profile file holds them: "dword:8", or a text.
inline void WriteRegion(const testhost::FreshDataRoot& root, const std::string& country, const std::string& state) {
  std::ofstream(root.Path() / "registry.ini") << "[Software\\Brisel\\Kavio\\Settings]\n"
                                              << "CountryIndex=" << country << "\nStateIndex=" << state << "\n";
}

inline void WriteRegion(const testhost::FreshDataRoot& root, int country, int state) {
  WriteRegion(root, "dword:" + std::to_string(country), "dword:" + std::to_string(state));
}

// The sample town's country and region in the profile: Finland, Etelä-Suomi.
inline constexpr int kFinland = 8;
inline constexpr int kFinlandSouth = 1;

// The sample town with its region chosen, as a user of the town starts the program.
struct TownInItsRegion : kaviotest::SampleTown {
  TownInItsRegion() { WriteRegion(root, kFinland, kFinlandSouth); }
};

// How many ".inx" files this process holds open.
inline int OpenIndexFiles() {
  int open = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error && target.ends_with(".inx")) ++open;
  }
  return open;
}

}  // namespace addresstest
