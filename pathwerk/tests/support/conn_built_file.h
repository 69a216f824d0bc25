// A connectivity file built by PathwerkBuildConnectivity for the maps of a
// route handle, in a folder of its own that goes with it, kept both on disk
// and as bytes. Shared by the tests, the benchmark and the fuzz target.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pathwerk.h"

namespace pathwerk_test {

class BuiltFile {
 public:
  enum How { kImage, kFromDisk };

  BuiltFile(RouteContext* ctx, int32_t baseLevel, const std::vector<uint8_t>& parameters = {}) {
    char folder[] = "/tmp/conn_built_XXXXXX";
    if (mkdtemp(folder)) folder_ = folder;
    path_ = folder_ + "/network.conn";
    const ConnBuildParams params{baseLevel, parameters.empty() ? nullptr : parameters.data(),
                                 static_cast<int32_t>(parameters.size())};
    result_ = PathwerkBuildConnectivity(ctx, path_.c_str(), &params);
    std::ifstream in(path_, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ~BuiltFile() {
    if (DIR* d = opendir(folder_.c_str())) {
      while (const dirent* e = readdir(d))
        if (e->d_name[0] != '.') unlink((folder_ + "/" + e->d_name).c_str());
      closedir(d);
    }
    rmdir(folder_.c_str());
  }
  BuiltFile(const BuiltFile&) = delete;
  BuiltFile& operator=(const BuiltFile&) = delete;

  int32_t result() const { return result_; }
  const std::string& path() const { return path_; }
  const std::string& folder() const { return folder_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  // Attaches the file to ctx as an image or from disk through a page cache
  // of cacheBytes: the attach's result.
  int32_t AttachTo(RouteContext* ctx, How how, int32_t cacheBytes = 64 << 20) const {
    return how == kImage ? PathwerkSetConnectivity(ctx, bytes_.data(), bytes_.size())
                         : PathwerkOpenConnectivity(ctx, path_.c_str(), cacheBytes, 0);
  }

 private:
  std::string folder_;
  std::string path_;
  int32_t result_ = 0;
  std::vector<uint8_t> bytes_;
};

}  // namespace pathwerk_test
