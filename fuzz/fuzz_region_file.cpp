// Region files: the input is a place text and a whole file (its first byte gives the place
// text's length, the place follows, the rest is the file). The file is read in pieces of the
// program's size and of a few small sizes, with the program's line bound and with a small
// one; every reading must give the lines of a plain model that splits the whole file at
// "\r\n", and the search for the place the matches of that model.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "address/letter_candidates.h"
#include "address/region_file.h"
#include "address/region_search.h"
#include "platform/cstring.h"

namespace {

constexpr std::size_t kSmallLineLimit = 40;
constexpr std::size_t kPlaceLengthMask = 0x1F;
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

std::u16string Folded(std::u16string text) {
  for (char16_t& ch : text) ch = kavio::FoldAccent(ch);
  return text;
}

// Each line's region name when one of its names, upper-cased and folded, holds the folded place.
std::vector<std::string> ModelMatches(const std::vector<Line>& lines, const std::u16string& place) {
  const std::u16string wanted = Folded(place);
  std::vector<std::string> matches;
  for (const Line& line : lines) {
    for (const std::string& name : line.names) {
      std::u16string wide;
      for (char c : name) wide += UpperCase(static_cast<unsigned char>(c));
      if (Folded(wide).find(wanted) != std::u16string::npos) {
        matches.push_back(line.regionName);
        break;
      }
    }
  }
  return matches;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t placeLength = std::min<std::size_t>(data[0] & kPlaceLengthMask, size - 1);
  const std::u16string place(data + 1, data + 1 + placeLength);
  const std::string bytes(reinterpret_cast<const char*>(data) + 1 + placeLength, size - 1 - placeLength);
  for (std::size_t lineLimit : {kavio::kRegionLineLimit, kSmallLineLimit}) {
    const std::vector<Line> expected = Model(bytes, lineLimit);
    for (std::size_t pieceSize : kPieceSizes) Check(Read(bytes, pieceSize, lineLimit) == expected);
  }
  const std::vector<std::string> matches = ModelMatches(Model(bytes, kavio::kRegionLineLimit), place);
  for (std::size_t pieceSize : kPieceSizes) Check(kavio::MatchRegionBytes(bytes, place, pieceSize) == matches);
  return 0;
}
