/*
 * Turns region lines into the bytes of a ".src" file, damage switches applied, and writes them to
 * disk.
 */
#include "region_writer.h"

#include <filesystem>
#include <fstream>

namespace regionwrite {

namespace {

std::string lineEnd(LineEnd end) {
  switch (end) {
    case LineEnd::CrLf: return "\r\n";
    case LineEnd::BareLf: return "\n";
    case LineEnd::None: break;
  }
  return {};
}

}  // namespace

std::string regionFileBytes(const std::vector<RegionLine>& lines) {
  std::string bytes;
  for (const RegionLine& line : lines) {
    bytes += line.mapReference;
    if (!line.withoutBar) bytes += '|';
    for (size_t i = 0; i < line.names.size(); ++i) {
      bytes += line.names[i];
      const bool last = i + 1 == line.names.size();
      // Names "A" and "B" with lastNameWithoutBang give "A!B"; the switch does nothing on a line
      // without names.
      if (!(last && line.lastNameWithoutBang)) bytes += '!';
    }
    bytes += lineEnd(line.end);
  }
  return bytes;
}

bool writeRegionFile(const std::string& path, const std::vector<RegionLine>& lines, std::string* error) {
  const std::filesystem::path file(path);
  std::error_code ec;
  // The error code only keeps this from throwing: if the folders cannot be made, the open below
  // fails and is reported there.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  const std::string bytes = regionFileBytes(lines);
  // Binary mode, so that no platform turns a bare "\n" into "\r\n".
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) return *error = "cannot write " + path, false;
  return true;
}

}  // namespace regionwrite
