// Writers of the user's place files, made from their formats alone so that tests and fuzz
// seeds do not lean on the program's own readers: the waypoint book, the recent destinations,
// the home file and a trip. Each returns the file's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace placesfiles {

// One favorite: its name (8-bit text as stored) and its point in map units.
struct Favorite {
  std::string name;
  int64_t y = 0, x = 0;
};

// The waypoint book: the header, then '*' and "NAME!y!x" per favorite, in the order given
// (a hand-edited book may be unsorted or hold one name twice). An old book has bit 7 set on
// every byte.
std::string Book(const std::vector<Favorite>& favorites, bool oldForm = false);

// Recent.Dst: eleven little-endian u32 lengths (unused ones 0), the u32 count, the texts back
// to back; `staleTail` follows, as an older, longer file leaves it behind. `count` overrides
// the number of texts when set (for damaged headers).
std::string RecentDestinations(const std::vector<std::string>& texts, const std::string& staleTail = {},
                               int64_t count = -1);

// The home file: "%f,%f" of latitude and longitude in degrees, C notation.
std::string Home(double latitude, double longitude);

// A trip: "y!x\n" per point in UTF-16LE without a byte-order mark; `crlf` ends lines with
// CR LF as a hand-edited file may.
struct TripPoint {
  int64_t y = 0, x = 0;
};
std::string Trip(const std::vector<TripPoint>& points, bool crlf = false);

}  // namespace placesfiles
