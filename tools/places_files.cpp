/*
 * Builds the contents of the favourites book, recent destinations, home position and trip files as
 * byte strings, leaving the writing to the caller. Each layout stands alone, and coordinates go in
 * with y or latitude first.
 */
#include "places_files.h"

#include <charconv>

namespace placesfiles {
namespace {

constexpr char kBookHeader[] = "$$$BRISEL KAVIO WAYPOINT BOOK$$$";
constexpr char kEntryMark = '*';
constexpr unsigned char kOldBookBit = 0x80;
constexpr int kRecentSlots = 11;

// Lowest byte first: 258 becomes 02 01 00 00.
void PutU32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// ASCII as UTF-16LE: each character and a zero byte.
void PutUtf16(std::string& out, const std::string& ascii) {
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
}

}  // namespace

std::string Book(const std::vector<Favorite>& favorites, bool oldForm) {
  std::string out = kBookHeader;
  for (const Favorite& f : favorites)
    out += kEntryMark + f.name + "!" + std::to_string(f.y) + "!" + std::to_string(f.x);
  if (oldForm)
    for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) | kOldBookBit);
  return out;
}

std::string RecentDestinations(const std::vector<std::string>& texts, const std::string& staleTail, int64_t count) {
  std::string out;
  // Writes a fixed table of 11 lengths, 0 for unused slots. With the count after it, the texts
  // start at byte 48; texts past the eleventh are still appended but get no length.
  for (int slot = 0; slot < kRecentSlots; ++slot)
    PutU32(out,
           slot < static_cast<int>(texts.size()) ? static_cast<uint32_t>(texts[static_cast<size_t>(slot)].size()) : 0);
  // A negative count means the real number of texts; other values are written as given, even if
  // they disagree with the texts.
  PutU32(out, static_cast<uint32_t>(count >= 0 ? count : static_cast<int64_t>(texts.size())));
  for (const std::string& text : texts) out += text;
  return out + staleTail;
}

// "%f" in the C notation, whatever the process locale.
std::string Fixed6(double value) {
  // Large enough for the longest double: a sign, 309 digits, the point and 6 decimals make 317
  // characters.
  char text[400];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6).ptr;
  return std::string(text, end);
}

std::string Home(double latitude, double longitude) { return Fixed6(latitude) + "," + Fixed6(longitude); }

std::string Trip(const std::vector<TripPoint>& points, bool crlf) {
  std::string out;
  // No header or count comes first. A point with y 5 and x 7 gives "5!7\n", 8 bytes in UTF-16.
  for (const TripPoint& p : points)
    PutUtf16(out, std::to_string(p.y) + "!" + std::to_string(p.x) + (crlf ? "\r\n" : "\n"));
  return out;
}

}  // namespace placesfiles
