// Which maps of a region hold a place: the region search over region files, on bytes only,
// so that the program, its tests, the fuzz target and the benchmark share one rule.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "address/region_file.h"
#include "frame/latin1.h"
#include "platform/cstring.h"

namespace kavio {

// A name holds the place when its upper case, with accented vowels folded to their plain
// vowel, contains the place text folded the same way ("MALAGA" is in "Málaga", "9073" in
// "90731"). Names are 8-bit Latin-1, a byte per character.
class RegionPlaceMatcher {
 public:
  explicit RegionPlaceMatcher(std::u16string_view placeText);
  bool Holds(std::string_view name) const;

 private:
  std::string place_;
  // A place character beyond Latin-1 is in no 8-bit name.
  bool possible_ = true;
  mutable std::string folded_;
};

// Fed the pieces of one region file, collects in line order the region name of every line
// with a name that holds the place.
class RegionPlaceSearch {
 public:
  explicit RegionPlaceSearch(std::u16string_view placeText);
  RegionPlaceSearch(const RegionPlaceSearch&) = delete;
  RegionPlaceSearch& operator=(const RegionPlaceSearch&) = delete;

  void Feed(std::string_view piece) { reader_.Feed(piece); }
  const std::vector<std::string>& Matches() const { return matches_; }

 private:
  void TakeLine(const RegionLine& line);

  RegionPlaceMatcher matcher_;
  std::vector<std::string> matches_;
  RegionLineReader reader_;
};

// The matches of a whole region file held in memory, read in pieces of pieceSize bytes.
std::vector<std::string> MatchRegionBytes(std::string_view bytes, std::u16string_view placeText,
                                          std::size_t pieceSize = kRegionFilePieceSize);

// Streams a region file of the device's storage to `feed` in pieces of the program's size,
// so that memory stays bounded however large the file; false when it cannot be opened.
bool ReadRegionFile(const CString& path, const std::function<void(std::string_view)>& feed);

// The matches of the first file of the list that holds the place; files that cannot be
// opened are skipped, and no file after the first with a match is read.
std::vector<std::string> SearchRegionFileList(std::span<const CString> paths, std::u16string_view placeText);

// Appends the city names of a region file (a postal code begins with a character up to '9'),
// in file order and as written, a byte to a character; false when it cannot be opened.
bool ReadRegionCityNames(const CString& path, std::vector<CString>& names);

}  // namespace kavio
