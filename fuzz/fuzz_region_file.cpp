// Region files: the input is a whole file. It is read in pieces of the program's size and
// of a few small sizes, with the program's line bound and with a small one; every reading
// must give the lines of a plain model that splits the whole file at "\r\n".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "address/region_file.h"

namespace {

constexpr std::size_t kSmallLineLimit = 40;
constexpr std::size_t kPieceSizes[] = {kavio::kRegionFilePieceSize, 1, 2, 3, 7, 64};

struct Line {
  std::string mapFile, regionName;
  std::vector<std::string> names;
  bool operator==(const Line&) const = default;
};

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Acceptable(const std::string& file) {
  if (file.empty() || file == "." || file == "..") return false;
  for (char c : file) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '*' || c == '?' || c == ':') return false;
  }
  return true;
}

// The whole file split at "\r\n"; what follows the last one is no line.
std::vector<Line> Model(const std::string& bytes, std::size_t lineLimit) {
  std::vector<Line> lines;
  std::size_t start = 0;
  for (std::size_t end = bytes.find("\r\n"); end != std::string::npos; end = bytes.find("\r\n", start)) {
    const std::string text = bytes.substr(start, end - start);
    start = end + 2;
    const std::size_t bar = text.find('|');
    if (text.size() > lineLimit || bar == std::string::npos) continue;
    Line line;
    const std::string reference = text.substr(0, bar);
    const std::size_t slash = reference.find_last_of("\\/");
    line.mapFile = slash == std::string::npos ? reference : reference.substr(slash + 1);
    const std::size_t dot = line.mapFile.rfind('.');
    line.regionName = dot == std::string::npos ? line.mapFile : line.mapFile.substr(0, dot);
    if (!Acceptable(line.mapFile) || line.regionName.empty()) continue;
    std::string name;
    for (char c : text.substr(bar + 1)) {
      if (c == '!') {
        line.names.push_back(name);
        name.clear();
      } else {
        name += c;
      }
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<Line> Read(const std::string& bytes, std::size_t pieceSize, std::size_t lineLimit) {
  std::vector<Line> lines;
  kavio::ReadRegionLines(
      bytes, pieceSize,
      [&](const kavio::RegionLine& read) {
        Check(Acceptable(read.mapFile) && read.mapFile.find_first_of("\\/") == std::string::npos);
        for (const std::string& name : read.names) Check(name.find('!') == std::string::npos);
        lines.push_back({read.mapFile, read.regionName, read.names});
      },
      lineLimit);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (std::size_t lineLimit : {kavio::kRegionLineLimit, kSmallLineLimit}) {
    const std::vector<Line> expected = Model(bytes, lineLimit);
    for (std::size_t pieceSize : kPieceSizes) Check(Read(bytes, pieceSize, lineLimit) == expected);
  }
  return 0;
}
