// The user's place files (kavio/places): the waypoint book with its conversion of older
// books, the recent destinations, the home file and a trip. The first byte picks the
// reader (its value mod 4: book, recent destinations, home, trip), the rest is the file.
// Whatever a reader accepts, the program's writer writes back to bytes that read the same
// (the home within one map unit), and what it hands out is what the format allows.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/point_text.h"
#include "frame/utility.h"
#include "places/home_file.h"
#include "places/recent_destinations_file.h"
#include "places/trip_file.h"
#include "places/waypoint_book_file.h"

namespace {

enum Reader { kBook, kRecent, kHome, kTrip, kReaders };

// Each entry's point and name checks cost a search of the whole book; a few are enough.
constexpr size_t kEntriesChecked = 32;
constexpr unsigned char kHighBit = 0x80;
constexpr char kNewDestination[] = "NEW!!!1, 1";

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken invariant: %s\n", what);
  std::abort();
}

// The book's entries as the format defines them: the pieces after the header between
// '*' separators, empty ones holding nothing.
std::vector<std::string> ModelEntries(std::string_view body) {
  std::vector<std::string> entries;
  std::string piece;
  for (char c : body) {
    if (c != kavio::kBookEntrySeparator) {
      piece += c;
    } else if (!piece.empty()) {
      entries.push_back(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) entries.push_back(piece);
  return entries;
}

std::string WithoutHighBits(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) & ~kHighBit);
  return out;
}

void CheckReadsBack(const std::vector<std::string>& entries, const char* what) {
  const kavio::WaypointBookContent again = kavio::ReadWaypointBook(kavio::SerializeWaypointBook(entries));
  Check(again.outcome == kavio::BookReadOutcome::kRead, what);
  Check(again.entries == entries, what);
}

// A favorite's point written again under its name is the same favorite, and a save over
// it (the name found, the entry replaced) gives a book that reads back as saved.
void CheckEntry(const std::vector<std::string>& entries, size_t index) {
  const std::string& entry = entries[index];
  Check(!entry.empty() && entry.find('\0') == std::string::npos &&
            entry.find(kavio::kBookEntrySeparator) == std::string::npos,
        "an entry is a non-empty piece without '*' or NUL");
  const std::string name(kavio::WaypointEntryName(entry));
  const kavio::BookPosition position = kavio::FindName(name, entries);
  Check(position.found && position.index <= index && kavio::WaypointEntryName(entries[position.index]) == name,
        "a stored name is found at its first entry");
  const std::optional<kavio::BookPoint> point = kavio::ParseWaypointPoint(entry);
  if (!point) return;
  Check(kavio::IsInsideWorld(point->y, point->x), "a favorite's point lies inside the world");
  const std::string written = kavio::WaypointEntryText(name, point->y, point->x);
  const std::optional<kavio::BookPoint> again = kavio::ParseWaypointPoint(written);
  Check(again && again->y == point->y && again->x == point->x, "a written favorite reads back to its point");
  Check(kavio::WaypointEntryName(written) == name, "a written favorite keeps its name");
  std::vector<std::string> saved = entries;
  kavio::WriteBookEntry(saved, kavio::kBookReplaceMode, position.index, written);
  Check(saved.size() == entries.size(), "a save over a stored name keeps the count");
  CheckReadsBack(saved, "a book saved over a favorite reads back as saved");
}

void CheckBook(std::string_view bytes) {
  const kavio::WaypointBookContent content = kavio::ReadWaypointBook(bytes);
  if (content.outcome == kavio::BookReadOutcome::kDamaged) {
    Check(content.entries.empty(), "a damaged book hands out no entries");
    return;
  }
  Check(bytes.size() <= kavio::kWaypointBookMaxBytes, "a book over the bound is refused");
  if (bytes.empty()) {
    Check(content.outcome == kavio::BookReadOutcome::kRead && content.entries.empty(),
          "an empty file is an empty book");
    return;
  }
  const size_t header = kavio::kWaypointBookHeader.size();
  const bool converted = content.outcome == kavio::BookReadOutcome::kConverted;
  const std::string plain = converted ? WithoutHighBits(bytes) : std::string(bytes);
  Check(plain.compare(0, header, kavio::kWaypointBookHeader) == 0, "an accepted book starts with the header");
  // An old book's header is the current one with bit 7 set on some of its bytes, in any
  // pattern; a header already current is never converted.
  Check(converted == (bytes.compare(0, header, kavio::kWaypointBookHeader) != 0),
        "only a header with marked bytes is an old book");
  Check(content.entries == ModelEntries(std::string_view(plain).substr(header)), "the entries are the pieces");
  // Written back, a converted book is a current one: the next load neither converts it
  // again nor refuses it.
  CheckReadsBack(content.entries, "a read book written back reads the same");
  if (!converted && bytes.find("**") == std::string_view::npos && bytes.back() != kavio::kBookEntrySeparator &&
      (bytes.size() == header || bytes[header] == kavio::kBookEntrySeparator))
    Check(kavio::SerializeWaypointBook(content.entries) == bytes,
          "a book without empty pieces is written byte for byte");
  for (size_t i = 0; i < content.entries.size() && i < kEntriesChecked; ++i) CheckEntry(content.entries, i);
}

void CheckRecentReadsBack(const kavio::RecentDestinations& texts, const char* what) {
  const std::string bytes = kavio::SerializeRecentDestinations(texts);
  const std::optional<kavio::RecentDestinations> again = kavio::ParseRecentDestinations(bytes);
  Check(again && *again == texts, what);
}

void CheckRecent(std::string_view bytes) {
  const std::optional<kavio::RecentDestinations> texts = kavio::ParseRecentDestinations(bytes);
  if (!texts) return;
  Check(!texts->empty() && texts->size() <= kavio::kRecentDestinationSlots, "one to eleven destinations");
  size_t offset = kavio::kRecentHeaderBytes;
  for (const std::string& text : *texts) {
    Check(text.size() <= kavio::kRecentTextMaxBytes, "a destination fits its slot");
    Check(text.find('\0') == std::string::npos, "a destination holds no NUL");
    Check(bytes.substr(offset, text.size()) == text, "the destinations are the file's texts back to back");
    offset += text.size();
  }
  CheckRecentReadsBack(*texts, "read destinations written back read the same");
  // The recorder's two changes: the oldest moved to the front, a new text added.
  kavio::RecentDestinations moved = *texts;
  kavio::RecordRecentDestination(moved, texts->back());
  Check(moved.size() == texts->size() && moved.front() == texts->back(), "a stored destination moves to the front");
  CheckRecentReadsBack(moved, "a moved destination is written back whole");
  kavio::RecentDestinations added = *texts;
  kavio::RecordRecentDestination(added, kNewDestination);
  CheckRecentReadsBack(added, "an added destination is written back whole");
}

// The home is written in degrees with six decimals, a millionth of a degree being about
// 0.75 map units; the reader truncates toward zero, so a point written and read again may
// move by one unit on each axis, never more.
void CheckHome(std::string_view bytes) {
  const std::optional<BinPoint> point = kavio::ReadHomeText(bytes);
  if (!point) return;
  Check(kavio::IsInsideWorld(point->y, point->x), "a home lies inside the world");
  const std::string written = kavio::FormatHomeText(point->y / kMapUnitsPerDegree, point->x / kMapUnitsPerDegree);
  Check(written.size() <= kavio::kHomeReadBytes, "a written home is read whole");
  const std::optional<BinPoint> again = kavio::ReadHomeText(written);
  Check(again.has_value(), "a written home reads");
  Check(std::abs(int64_t{again->y} - point->y) <= 1 && std::abs(int64_t{again->x} - point->x) <= 1,
        "a written home reads back within a map unit");
}

void CheckTrip(std::string_view bytes) {
  const std::vector<BinPoint> points = kavio::ReadTripFileBytes(bytes);
  size_t lineFeeds = 0;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) lineFeeds += bytes[i] == '\n' && bytes[i + 1] == '\0';
  Check(points.size() <= lineFeeds + 1, "a trip holds at most a point a line");
  for (const BinPoint& p : points) Check(kavio::IsInsideWorld(p.y, p.x), "a trip point lies inside the world");
  const std::vector<BinPoint> again = kavio::ReadTripFileBytes(kavio::TripFileBytes(points));
  Check(again.size() == points.size(), "a written trip keeps its points");
  for (size_t i = 0; i < points.size(); ++i)
    Check(again[i].x == points[i].x && again[i].y == points[i].y, "a written trip reads back to its points");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % kReaders) {
    case kBook: CheckBook(file); break;
    case kRecent: CheckRecent(file); break;
    case kHome: CheckHome(file); break;
    case kTrip: CheckTrip(file); break;
    default: break;
  }
  return 0;
}
