#include "places/waypoint_book_file.h"

#include <algorithm>
#include <cstdint>

#include "frame/point_text.h"
#include "frame/utility.h"

namespace kavio {
namespace {

constexpr unsigned char kHighBit = 0x80;
// Any magnitude past this is outside the world; accumulating stops there.
constexpr std::int64_t kSaturatedMagnitude = std::int64_t{1} << 40;

std::string StripHighBits(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) & ~kHighBit);
  return out;
}

// The header is followed by the first entry's separator or by nothing.
bool HasBookHeader(std::string_view bytes) {
  if (bytes.substr(0, kWaypointBookHeader.size()) != kWaypointBookHeader) return false;
  return bytes.size() == kWaypointBookHeader.size() || bytes[kWaypointBookHeader.size()] == kBookEntrySeparator;
}

// An older book: its header, with bit 7 on any of its bytes (older writers did not mark
// every one), matches once bit 7 is cleared. The program never marks a header byte, so a
// current header with a marked byte after it is neither kind: converting it would clear
// bit 7 of names that need it.
bool HasOldBookHeader(std::string_view bytes) {
  const std::string_view header = bytes.substr(0, kWaypointBookHeader.size());
  const bool anyMarked =
      std::any_of(header.begin(), header.end(), [](char c) { return (static_cast<unsigned char>(c) & kHighBit) != 0; });
  return anyMarked && HasBookHeader(StripHighBits(bytes.substr(0, kWaypointBookHeader.size() + 1)));
}

std::vector<std::string> SplitEntries(std::string_view body) {
  std::vector<std::string> entries;
  while (!body.empty()) {
    const std::size_t end = std::min(body.find(kBookEntrySeparator), body.size());
    if (end > 0) entries.emplace_back(body.substr(0, end));
    body.remove_prefix(std::min(end + 1, body.size()));
  }
  return entries;
}

// Optional sign and at least one digit at the start of the field.
std::optional<std::int64_t> ParseSaturated(std::string_view field) {
  std::size_t at = 0;
  const bool negative = !field.empty() && field[0] == '-';
  if (!field.empty() && (field[0] == '-' || field[0] == '+')) ++at;
  const std::size_t firstDigit = at;
  std::int64_t magnitude = 0;
  for (; at < field.size() && field[at] >= '0' && field[at] <= '9'; ++at)
    magnitude = std::min(magnitude * 10 + (field[at] - '0'), kSaturatedMagnitude);
  if (at == firstDigit) return std::nullopt;
  return negative ? -magnitude : magnitude;
}

}  // namespace

WaypointBookContent ReadWaypointBook(std::string_view bytes) {
  const WaypointBookContent damaged{BookReadOutcome::kDamaged, {}};
  WaypointBookContent content;
  if (bytes.empty()) return content;
  if (bytes.size() > kWaypointBookMaxBytes) return damaged;
  std::string converted;
  if (HasOldBookHeader(bytes)) {
    converted = StripHighBits(bytes);
    content.outcome = BookReadOutcome::kConverted;
    bytes = converted;
  } else if (!HasBookHeader(bytes)) {
    return damaged;
  }
  // Looked for after the conversion: 0x80 in an older book clears to a NUL, and the
  // converted book would then be refused by the next load.
  if (bytes.find('\0') != std::string_view::npos) return damaged;
  content.entries = SplitEntries(bytes.substr(kWaypointBookHeader.size()));
  return content;
}

std::string SerializeWaypointBook(const std::vector<std::string>& entries) {
  std::string out(kWaypointBookHeader);
  for (const std::string& entry : entries) {
    out += kBookEntrySeparator;
    out += entry;
  }
  return out;
}

std::string WaypointEntryText(std::string_view name, long y, long x) {
  std::string out(name);
  out += kBookFieldSeparator;
  out += std::to_string(y);
  out += kBookFieldSeparator;
  out += std::to_string(x);
  return out;
}

std::string_view WaypointEntryName(std::string_view entry) {
  return entry.substr(0, std::min(entry.find(kBookFieldSeparator), entry.size()));
}

BookPosition FindName(std::string_view name, const std::vector<std::string>& entries) {
  const auto same = std::find_if(entries.begin(), entries.end(),
                                 [name](const std::string& e) { return WaypointEntryName(e) == name; });
  if (same != entries.end()) return {true, static_cast<std::size_t>(same - entries.begin())};
  // string_view compares bytes as unsigned, so Latin-1 names keep their code-unit order.
  const auto greater = std::find_if(entries.begin(), entries.end(),
                                    [name](const std::string& e) { return WaypointEntryName(e) > name; });
  return {false, static_cast<std::size_t>(greater - entries.begin())};
}

void WriteBookEntry(std::vector<std::string>& entries, int mode, std::size_t index, std::string entry) {
  if (entry.empty()) return;
  if (index >= entries.size()) {
    entries.push_back(std::move(entry));
  } else if (mode == kBookReplaceMode) {
    entries[index] = std::move(entry);
  } else {
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(index), std::move(entry));
  }
}

std::optional<BookPoint> ParseWaypointPoint(std::string_view entry) {
  const std::size_t first = entry.find(kBookFieldSeparator);
  if (first == std::string_view::npos) return std::nullopt;
  const std::string_view fields = entry.substr(first + 1);
  const std::size_t second = fields.find(kBookFieldSeparator);
  if (second == std::string_view::npos) return std::nullopt;
  const std::optional<std::int64_t> y = ParseSaturated(fields.substr(0, second));
  const std::optional<std::int64_t> x = ParseSaturated(fields.substr(second + 1));
  if (!y || !x) return std::nullopt;
  if (!IsInsideWorld(*y, *x)) return std::nullopt;
  return BookPoint{static_cast<LONG>(*y), static_cast<LONG>(*x)};
}

bool IsStorableBookName(std::string_view name) {
  return !name.empty() && name.find_first_of(std::string_view("*!\0", 3)) == std::string_view::npos;
}

std::string BookNameBytes(const CString& name) { return WideToNarrowString(name.str()); }

CString BookEntryNameText(std::string_view entry) {
  CString text;
  NarrowToCString(std::string(WaypointEntryName(entry)).c_str(), text);
  return text;
}

}  // namespace kavio
