// The NMEA framer and the four sentence parsers on receiver bytes. The first byte picks
// how the stream is cut into reads; every checksummed sentence is parsed, and the fixes
// published after each sentence must be the same whether the stream comes whole, byte by
// byte or in the chosen pieces. Each parser also takes the raw bytes as one sentence's data.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "navigation/nmea_parse.h"
#include "navigation/nmea_stream.h"

namespace {

// The fields a consumer acts on, doubles by their bits (a NaN equals itself). The status
// alone may differ: unknown sentences count as empty reads, and a read with bytes starts
// that count again, so nine of them in one read give 'X' where smaller reads do not.
struct Published {
  char status;
  uint64_t latitude, longitude, altitude, course, speed;
  int satellitesInView, satellitesInUse;
  GpsSatellite satellites[kMaxSatellites];
  bool operator==(const Published& o) const {
    const bool sameStatus = status == o.status || status == 'X' || o.status == 'X';
    return sameStatus && latitude == o.latitude && longitude == o.longitude && altitude == o.altitude &&
           course == o.course && speed == o.speed && satellitesInView == o.satellitesInView &&
           satellitesInUse == o.satellitesInUse && std::equal(satellites, satellites + kMaxSatellites, o.satellites);
  }
};

Published Take(const GpsFix& fix) {
  Published p{fix.status, std::bit_cast<uint64_t>(fix.latitude), std::bit_cast<uint64_t>(fix.longitude),
              std::bit_cast<uint64_t>(fix.altitude), std::bit_cast<uint64_t>(fix.course),
              std::bit_cast<uint64_t>(fix.speed), fix.satellitesInView, fix.satellitesInUse, {}};
  for (int i = 0; i < kMaxSatellites; ++i) p.satellites[i] = fix.satellites[i];
  return p;
}

void CheckFix(const GpsFix& fix) {
  if (fix.satellitesInView < 0 || fix.satellitesInView > kMaxSatellites) abort();
  if (fix.usedFlags[0] != 0) abort();
}

std::vector<Published> Run(std::string_view stream, size_t piece) {
  NmeaStream framer;
  framer.Fix().status = 'X';
  std::vector<Published> fixes;
  const auto hook = [&](const GpsFix& fix) {
    CheckFix(fix);
    fixes.push_back(Take(fix));
  };
  for (size_t at = 0; at < stream.size(); at += piece) framer.Feed(stream.substr(at, piece), hook);
  return fixes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 64;
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::vector<Published> whole = Run(stream, stream.size() + 1);
  if (Run(stream, 1) != whole) abort();
  if (Run(stream, piece) != whole) abort();

  using Parser = void (*)(GpsFix&, std::string_view);
  for (Parser parse : {Parser(ParseGga), Parser(ParseGsa), Parser(ParseGsv), Parser(ParseRmc)}) {
    GpsFix fix{};
    fix.status = 'A';
    parse(fix, stream);
    CheckFix(fix);
  }
  return 0;
}
