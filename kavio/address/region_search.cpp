/*
 * Looks for a place in region files and gives back the names of the matching regions. Bytes go in
 * pieces from ReadRegionFile to RegionPlaceSearch, whose line reader passes each parsed line to
 * TakeLine, where the matcher tests the names. ReadRegionCityNames takes the same reading path but
 * collects names instead.
 */
#include "address/region_search.h"

#include <array>

#include "address/letter_candidates.h"
#include "platform/file.h"

namespace kavio {

namespace {

constexpr char16_t kLatin1End = 0x100;
constexpr unsigned char kLastDigit = '9';

}  // namespace

RegionPlaceMatcher::RegionPlaceMatcher(std::u16string_view placeText) {
  place_.reserve(placeText.size());
  for (char16_t ch : placeText) {
    const char16_t folded = FoldAccent(ch);
    // The cast below keeps only the low byte: a folded value of 0x141 would become 0x41, 'A', and
    // match wrongly. Clearing possible_ makes Holds refuse every name instead.
    if (folded >= kLatin1End) possible_ = false;
    place_ += static_cast<char>(folded);
  }
}

// An empty place is found in every name. The buffer folded_ is reused between calls, so one
// matcher cannot serve two threads at once.
bool RegionPlaceMatcher::Holds(std::string_view name) const {
  if (!possible_ || name.size() < place_.size()) return false;
  folded_.resize(name.size());
  for (std::size_t i = 0; i < name.size(); ++i)
    folded_[i] = static_cast<char>(UpperFolded(static_cast<unsigned char>(name[i])));
  return folded_.find(place_) != std::string::npos;
}

// The reader's callback holds this, so a copied search would still report to the old object.
RegionPlaceSearch::RegionPlaceSearch(std::u16string_view placeText)
    : matcher_(placeText), reader_([this](const RegionLine& line) { TakeLine(line); }) {}

void RegionPlaceSearch::TakeLine(const RegionLine& line) {
  for (const std::string& name : line.names) {
    if (matcher_.Holds(name)) {
      matches_.push_back(line.regionName);
      return;
    }
  }
}

std::vector<std::string> MatchRegionBytes(std::string_view bytes, std::u16string_view placeText,
                                          std::size_t pieceSize) {
  RegionPlaceSearch search(placeText);
  const std::size_t step = pieceSize == 0 ? 1 : pieceSize;
  for (std::size_t at = 0; at < bytes.size(); at += step) search.Feed(bytes.substr(at, step));
  return search.Matches();
}

bool ReadRegionFile(const CString& path, const std::function<void(std::string_view)>& feed) {
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return false;
  std::vector<char> piece(kRegionFilePieceSize);
  for (UINT got; (got = file.Read(piece.data(), static_cast<UINT>(piece.size()))) > 0;)
    feed(std::string_view(piece.data(), got));
  return true;
}

std::vector<std::string> SearchRegionFileList(std::span<const CString> paths, std::u16string_view placeText) {
  for (const CString& path : paths) {
    RegionPlaceSearch search(placeText);
    if (ReadRegionFile(path, [&](std::string_view piece) { search.Feed(piece); }) && !search.Matches().empty())
      return search.Matches();
  }
  return {};
}

bool ReadRegionCityNames(const CString& path, std::vector<CString>& names) {
  RegionLineReader reader([&](const RegionLine& line) {
    // The comparison is unsigned because a name such as "Évora" begins with byte 0xC9, which is
    // negative as a signed char and would be dropped like a postal code.
    for (const std::string& name : line.names)
      if (!name.empty() && static_cast<unsigned char>(name[0]) > kLastDigit) names.push_back(WidenLatin1(name));
  });
  return ReadRegionFile(path, [&](std::string_view piece) { reader.Feed(piece); });
}

}  // namespace kavio
