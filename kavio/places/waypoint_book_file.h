// The waypoint book's bytes: the header, then '*' and "NAME!y!x" per favorite, names in
// ascending order. Plain functions over the file's whole content and the list of entry
// texts; reading and replacing the file itself is the caller's.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <platform/cstring.h>
#include <platform/types.h>

namespace kavio {

inline constexpr std::string_view kWaypointBookHeader = "$$$BRISEL KAVIO WAYPOINT BOOK$$$";
// Far above any book a user keeps (20,000 favorites take under 1 MiB); a larger file is
// not a book this program wrote and is refused rather than read in part.
inline constexpr std::size_t kWaypointBookMaxBytes = 4u << 20;
inline constexpr char kBookEntrySeparator = '*';
inline constexpr char kBookFieldSeparator = '!';
// Write mode that replaces the entry at the index; every other mode inserts before it.
inline constexpr int kBookReplaceMode = 6;

enum class BookReadOutcome {
  kRead,
  // An older book, bit 7 on some or all of its header bytes: read with bit 7 cleared on
  // every byte; the caller replaces the file whole with the converted entries.
  kConverted,
  // Wrong header, a NUL byte or over the size bound: nothing is read and the file must be
  // kept as it is.
  kDamaged,
};

struct WaypointBookContent {
  BookReadOutcome outcome = BookReadOutcome::kRead;
  std::vector<std::string> entries;  // entry texts without their '*'
};

// Reads a whole book. An empty file reads as an empty book (nothing in it to keep).
// Empty pieces between separators are dropped: they hold no favorite.
WaypointBookContent ReadWaypointBook(std::string_view bytes);

// The header, then '*' + entry for each entry.
std::string SerializeWaypointBook(const std::vector<std::string>& entries);

// "NAME!y!x" with y and x in decimal map units.
std::string WaypointEntryText(std::string_view name, long y, long x);

// The part of an entry before its first '!' (the whole entry without one).
std::string_view WaypointEntryName(std::string_view entry);

struct BookPosition {
  bool found = false;     // an entry of exactly this name exists, at index
  std::size_t index = 0;  // otherwise where the name is inserted to keep the order
};

// Names are compared byte for byte in their stored 8-bit form, so a name that the stored
// form cannot widen back (characters above U+00FF) is still found again. The first exact
// match wins, also in a hand-edited book out of order; a new name goes before the first
// greater name, at the end when there is none.
BookPosition FindName(std::string_view name, const std::vector<std::string>& entries);

// Mode kBookReplaceMode replaces entries[index]; any other mode inserts before it. An
// index at or past the end appends. An empty entry changes nothing.
void WriteBookEntry(std::vector<std::string>& entries, int mode, std::size_t index, std::string entry);

// A point of the map world: |y| <= 2^26 and |x| <= 2^27 map units.
struct BookPoint {
  LONG y = 0;
  LONG x = 0;
};

// The numbers after the entry's first and second '!' (optional sign and decimal digits,
// anything after the digits ignored; numbers of any length saturate). No point when a field
// is missing, holds no digits or lies outside the world.
std::optional<BookPoint> ParseWaypointPoint(std::string_view entry);

// A name the book can hold: not empty and no '*', '!' or NUL byte, which would split or cut
// the entry when read back.
bool IsStorableBookName(std::string_view name);

// The stored 8-bit form of a typed name, and an entry's name widened back for display.
std::string BookNameBytes(const CString& name);
CString BookEntryNameText(std::string_view entry);

}  // namespace kavio
