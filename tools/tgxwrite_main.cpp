// tgxwrite DESCRIPTION OUTPUT: builds a Tgx map or a Tgm container from a
// plain-text description (docs/tgx-tools.md). Container members are read
// relative to the output's folder.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "tgx_writer.h"

namespace {

// False means the file could not be opened; an empty file succeeds and leaves bytes empty.
bool readFile(const std::filesystem::path& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tgxwrite DESCRIPTION OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "tgxwrite: cannot read " << argv[1] << "\n";
    return 1;
  }
  tgxwrite::Description d;
  std::string error;
  std::vector<uint8_t> bytes;
  const std::filesystem::path output(argv[2]);
  bool ok = tgxwrite::parseDescription(in, &d, &error);
  if (ok && d.isContainer) {
    // A bare output name has an empty parent path, so folder / p is then p itself, looked up in
    // the current directory.
    const auto folder = output.parent_path();
    ok = tgxwrite::buildTgm(
        d.container, [&](const std::string& p, std::vector<uint8_t>* b) { return readFile(folder / p, b); }, &bytes,
        &error);
  } else if (ok) {
    ok = tgxwrite::buildTgx(d.map, &bytes, &error);
  }
  // Parse and build failures meet here, before the output is opened, so a bad description leaves
  // an existing output file as it was.
  if (!ok) {
    std::cerr << "tgxwrite: " << argv[1] << ": " << error << "\n";
    return 1;
  }
  std::ofstream out(output, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state and makes write do nothing, so this test
  // reports it as well.
  if (!out) {
    std::cerr << "tgxwrite: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
