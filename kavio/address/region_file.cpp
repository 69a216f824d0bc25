#include "address/region_file.h"

#include <algorithm>
#include <utility>

namespace kavio {

namespace {

constexpr char kMapEnd = '|';
constexpr char kNameEnd = '!';
constexpr std::string_view kFolderSeparators = "\\/";
constexpr std::string_view kForbiddenInFileName = "*?:";
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < kFirstPrintable || byte == kDelete;
}

// The map file name becomes a file name to look up and open: nothing in it may
// climb out of the folder searched or widen the search.
bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return IsControl(c) || kForbiddenInFileName.find(c) != std::string_view::npos; });
}

}  // namespace

bool ParseRegionLine(std::string_view text, RegionLine* out) {
  const std::size_t bar = text.find(kMapEnd);
  if (bar == std::string_view::npos) return false;
  std::string_view mapFile = text.substr(0, bar);
  const std::size_t folderEnd = mapFile.find_last_of(kFolderSeparators);
  if (folderEnd != std::string_view::npos) mapFile.remove_prefix(folderEnd + 1);
  if (!IsPlainFileName(mapFile)) return false;
  const std::string_view regionName = mapFile.substr(0, mapFile.rfind('.'));
  if (regionName.empty()) return false;

  out->mapFile.assign(mapFile);
  out->regionName.assign(regionName);
  out->names.clear();
  std::string_view rest = text.substr(bar + 1);
  // A last name without its '!' is never taken.
  for (std::size_t end = rest.find(kNameEnd); end != std::string_view::npos; end = rest.find(kNameEnd)) {
    out->names.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  return true;
}

RegionLineReader::RegionLineReader(RegionLineSink sink, std::size_t lineLimit)
    : sink_(std::move(sink)), lineLimit_(lineLimit) {}

void RegionLineReader::Feed(std::string_view piece) {
  while (!piece.empty()) {
    const std::size_t newline = piece.find('\n');
    if (newline == std::string_view::npos) {
      Append(piece);
      return;
    }
    Append(piece.substr(0, newline));
    if (endsWithCr_) {
      EndLine();
    } else {
      Append(piece.substr(newline, 1));  // a bare "\n" belongs to the line
    }
    piece.remove_prefix(newline + 1);
  }
}

void RegionLineReader::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  endsWithCr_ = bytes.back() == '\r';
  if (overlong_) return;
  // One byte over the limit may be the '\r' of the line's end.
  if (line_.size() + bytes.size() > lineLimit_ + 1) {
    overlong_ = true;
    std::string().swap(line_);
    return;
  }
  line_.append(bytes);
}

void RegionLineReader::EndLine() {
  RegionLine parsed;
  if (!overlong_) {
    line_.pop_back();  // the '\r'
    if (line_.size() <= lineLimit_ && ParseRegionLine(line_, &parsed)) sink_(parsed);
  }
  line_.clear();
  overlong_ = false;
  endsWithCr_ = false;
}

void ReadRegionLines(std::string_view bytes, std::size_t pieceSize, const RegionLineSink& sink, std::size_t lineLimit) {
  RegionLineReader reader(sink, lineLimit);
  const std::size_t step = std::max<std::size_t>(pieceSize, 1);
  for (std::size_t at = 0; at < bytes.size(); at += step) reader.Feed(bytes.substr(at, step));
}

}  // namespace kavio
