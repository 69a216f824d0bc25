// What can stand in a data file's place and is no file: a named pipe, a folder, a device and a
// dangling link. Tests put each where the program reads a file and check that it is refused at
// once, as a file that cannot be read.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace standin {

enum class Kind { kPipe, kFolder, kDevice, kDanglingLink };

struct StandIn {
  Kind kind;
  const char* what;
};

inline constexpr StandIn kStandIns[] = {
    {Kind::kPipe, "named pipe"},
    {Kind::kFolder, "folder"},
    {Kind::kDevice, "device"},
    {Kind::kDanglingLink, "dangling link"},
};

// Replaces whatever is at `at` (a file or nothing) with the stand-in; false when it cannot.
inline bool Put(const std::filesystem::path& at, Kind kind) {
  std::error_code ec;
  std::filesystem::remove(at, ec);
  switch (kind) {
    case Kind::kPipe: return ::mkfifo(at.c_str(), 0600) == 0;
    case Kind::kFolder: return std::filesystem::create_directory(at, ec);
    case Kind::kDevice: std::filesystem::create_symlink("/dev/null", at, ec); return !ec;
    case Kind::kDanglingLink: std::filesystem::create_symlink(at.string() + ".gone", at, ec); return !ec;
  }
  return false;
}

}  // namespace standin
