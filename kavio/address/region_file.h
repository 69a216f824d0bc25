// Region files: 8-bit text lines, each ended by "\r\n", of a map reference, '|' and a
// list of names each followed by '!'. The reader works on bytes only, so that the
// region search, its tests and the fuzz target share it without the toolkit.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kavio {

// The program reads region files in pieces of this size.
inline constexpr std::size_t kRegionFilePieceSize = 16384;
// A line longer than this (a region's line lists thousands of names, well below it) is
// taken as damage and skipped; the reader never holds more than this of one line.
inline constexpr std::size_t kRegionLineLimit = std::size_t{4} << 20;

struct RegionLine {
  std::string mapFile;             // the map reference without its folders
  std::string regionName;          // the map file without its extension
  std::vector<std::string> names;  // each name that a '!' ends, in line order
};

using RegionLineSink = std::function<void(const RegionLine&)>;

// Splits pieces of a region file into lines. A line may run over any number of pieces,
// its "\r\n" included; whatever follows the last "\r\n" when the file ends is dropped.
class RegionLineReader {
 public:
  explicit RegionLineReader(RegionLineSink sink, std::size_t lineLimit = kRegionLineLimit);
  void Feed(std::string_view piece);

 private:
  void Append(std::string_view bytes);
  void EndLine();

  RegionLineSink sink_;
  std::size_t lineLimit_;
  std::string line_;
  bool endsWithCr_ = false;
  bool overlong_ = false;
};

// The line of one "\r\n"-less text, or false when the line is to be skipped: no '|', or a
// map file name that could not name a file in a folder (empty, "." or "..", a wildcard,
// a drive colon or a control character).
bool ParseRegionLine(std::string_view text, RegionLine* out);

// Reads a whole region file held in memory, in pieces of pieceSize bytes (at least 1).
void ReadRegionLines(std::string_view bytes, std::size_t pieceSize, const RegionLineSink& sink,
                     std::size_t lineLimit = kRegionLineLimit);

}  // namespace kavio
