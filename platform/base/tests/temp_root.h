// A fresh data root for one test, removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/device_paths.h"

// The whole of a host file; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Writes a host file whole (its folder must exist).
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class TempDataRoot {
 public:
  TempDataRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kavio-root-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    platform::SetDataRoot(path_);
  }
  ~TempDataRoot() {
    platform::SetDataRoot({});
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

  // Creates a host file (and its folders) under the root with the given bytes.
  void Put(const std::filesystem::path& relative, const std::string& content = "") const {
    std::filesystem::create_directories((path_ / relative).parent_path());
    std::ofstream(path_ / relative, std::ios::binary) << content;
  }

 private:
  std::filesystem::path path_;
};
