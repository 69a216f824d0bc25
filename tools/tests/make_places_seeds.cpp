// make_places_seeds DIR: the seed corpus of the place-file fuzz target, files of the four
// formats from the writer, whole and damaged, each behind the byte that picks its reader
// (0 the waypoint book, 1 the recent destinations, 2 the home, 3 a trip).
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "places_files.h"

namespace {

using placesfiles::Favorite;

// Being char, each constant prepends one raw byte, value 0 to 3 and not a digit character, when
// added to a std::string.
constexpr char kBook = 0, kRecent = 1, kHome = 2, kTrip = 3;

// Each pair is a file name and the file's whole content. main appends the name to DIR unchanged,
// so names must be unique and hold no path separator, or one seed would overwrite another.
std::vector<std::pair<std::string, std::string>> Seeds() {
  // Hard cases in one book: ZED occurs twice with different points, one name is 300 characters,
  // 123456789012 does not fit 32 bits, and -67108864 and 134217728 are -2^26 and 2^27.
  const std::vector<Favorite> hand = {{"ZED", 1, 2},
                                      {"A\xC9", -67108864, 134217728},
                                      {"ZED", 3, 4},
                                      {"NOPOINT", 5, 6},
                                      {std::string(300, 'L'), 123456789012, -7}};
  // Starts with one well-formed entry from the writer, so the fragments appended next are met
  // after valid data.
  std::string noPoint = placesfiles::Book({{"B", 1, 2}});
  noPoint += "*ONLYNAME*!5*X!!9*";
  const std::string destination = "MAIN STREET 5!LEHTOLA!FINLAND!9320675, -33740845";
  // The garbage in trip-crlf-garbage holds NUL bytes, so its length 6 is explicit; without it the
  // string would end after "x".
  return {
      {"book-home", kBook + placesfiles::Book({{"HOME", 9320675, -33740845}})},
      {"book-hand-edited", kBook + placesfiles::Book(hand)},
      {"book-old", kBook + placesfiles::Book({{"\xC5S", 10, -20}, {"HOME", 7, 8}}, true)},
      {"book-header-only", kBook + placesfiles::Book({})},
      {"book-fields-missing", kBook + noPoint},
      {"recent-one-with-stale-tail", kRecent + placesfiles::RecentDestinations({destination}, "OLD TEXT!!!1, 2")},
      {"recent-eleven", kRecent + placesfiles::RecentDestinations(std::vector<std::string>(11, destination))},
      {"recent-count-12", kRecent + placesfiles::RecentDestinations({"A!B!!1, 2"}, {}, 12)},
      {"home", kHome + placesfiles::Home(12.5, -45.25)},
      {"home-corner", kHome + placesfiles::Home(-90, 180)},
      {"trip", kTrip + placesfiles::Trip({{9320675, -33740845}, {-67108864, 134217728}})},
      {"trip-crlf-garbage", kTrip + placesfiles::Trip({{1, 2}}, true) + std::string("x\0!\0\n\0", 6) +
                                placesfiles::Trip({{-3, 4}}).substr(0, 7)},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_places_seeds DIR\n";
    return 2;
  }
  for (const auto& [name, bytes] : Seeds()) {
    std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary);
    // The count comes from size(), so embedded NULs are written too. A file that could not be
    // opened also fails here, which ends the run with status 1.
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
      std::cerr << "make_places_seeds: cannot write into " << argv[1] << "\n";
      return 1;
    }
  }
  return 0;
}
