// Shared helpers of the reader's tests.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "geodex.h"

namespace geodex_test {

// The macro must expand to a string literal, because it is joined to "/tgx/" at compile time.
inline std::string fixturePath(const std::string& name) { return KAVIO_TEST_DATA "/tgx/" + name; }

// A file that cannot be opened gives an empty string, not an error; readBytes passes this on as an
// empty vector.
inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
  const std::string t = readText(path);
  return std::vector<uint8_t>(t.begin(), t.end());
}

// A folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X's in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/geodex-test-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // The stream closes on return, so the bytes are flushed before a caller opens the returned path.
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string p = file(name);
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p;
  }

 private:
  std::string path_;
};

// A heap handle destroyed with the object.
struct Handle {
  Geodexer* h = GeodexerCreate(nullptr, nullptr);
  ~Handle() { GeodexerDestroy(h); }
  // Lets a Handle be passed straight to the reader's functions; ownership stays here.
  operator Geodexer*() const { return h; }
};

inline constexpr int32_t kArenaBytes = 1 << 20;

}  // namespace geodex_test
