// Two small maps with their address indexes for the address search's tests,
// each written as a map description, built by the map writer and indexed from
// the built map (docs/tgx-tools.md, "Address test maps").
#pragma once

#include <filesystem>
#include <string>

namespace addressmaps {

// sanpedro.tgx and sanpedro.inx (area CA): streets of LOS ANGELES under the
// postal code 90731 (N MAIN ST, W 9TH ST, PACIFIC AVE twice, one whose name
// begins with a code page 936 character) and OCEAN BLVD of LONG BEACH, 90802.
bool writeUsMap(const std::filesystem::path& folder, std::string* error);

// koskela.tgx and koskela.inx (area Etelä-Suomi): a second map holding a
// village named like the sample town's Koskela, with its street names.
bool writeTwinMap(const std::filesystem::path& folder, std::string* error);

// The code page 936 street's name as stored: U+4E2D U+5C71 and " ST".
inline constexpr const char* kChineseStreet = "\xD6\xD0\xC9\xBD ST";

}  // namespace addressmaps
