// The NMEA framer and the four sentence parsers on receiver bytes. The first byte picks
// how the stream is cut into reads; every checksummed sentence is parsed, and the fixes
// published after each sentence must be the same whether the stream comes whole, byte by
// byte or in the chosen pieces. Each parser also takes the raw bytes as one sentence's data.
// Every fix left behind holds values in their ranges, and a position only where the input
// holds one.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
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
  Published p{fix.status,
              std::bit_cast<uint64_t>(fix.latitude),
              std::bit_cast<uint64_t>(fix.longitude),
              std::bit_cast<uint64_t>(fix.altitude),
              std::bit_cast<uint64_t>(fix.course),
              std::bit_cast<uint64_t>(fix.speed),
              fix.satellitesInView,
              fix.satellitesInUse,
              {}};
  for (int i = 0; i < kMaxSatellites; ++i) p.satellites[i] = fix.satellites[i];
  return p;
}

constexpr double kMinutesToDegrees = 0.016666666666666666;
// Far below any difference between two readings of a coordinate field.
constexpr double kSameCoordinate = 1e-9;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The coordinates the input holds, read apart from the parser: a field of exactly
// `degreeDigits` digits, two minute digits and an optional fraction, minutes below 60,
// followed by a field that is exactly one of the two hemisphere letters.
std::vector<double> CoordinatesIn(std::string_view input, size_t degreeDigits, char positive, char negative) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (size_t i = 0; i <= input.size(); ++i) {
    if (i == input.size() || input[i] == ',' || input[i] == '*' || input[i] == '$') {
      fields.push_back(input.substr(start, i - start));
      start = i + 1;
    }
  }
  std::vector<double> found{0};
  for (size_t i = 0; i + 1 < fields.size(); ++i) {
    const std::string_view value = fields[i];
    const std::string_view hemisphere = fields[i + 1];
    if (hemisphere.size() != 1 || (hemisphere[0] != positive && hemisphere[0] != negative)) continue;
    const size_t wholeDigits = degreeDigits + 2;
    if (value.size() < wholeDigits || !std::all_of(value.begin(), value.begin() + wholeDigits, IsDigit)) continue;
    const std::string_view fraction = value.substr(wholeDigits);
    if (!fraction.empty() && (fraction[0] != '.' || !std::all_of(fraction.begin() + 1, fraction.end(), IsDigit)))
      continue;
    const double minutes = std::strtod(std::string(value.substr(degreeDigits)).c_str(), nullptr);
    if (!(minutes < 60)) continue;
    const double degrees = std::atoi(std::string(value.substr(0, degreeDigits)).c_str()) + minutes * kMinutesToDegrees;
    found.push_back(hemisphere[0] == negative ? -degrees : degrees);
  }
  std::sort(found.begin(), found.end());
  return found;
}

struct InputPositions {
  std::vector<double> latitudes, longitudes;
  explicit InputPositions(std::string_view input)
      : latitudes(CoordinatesIn(input, 2, 'N', 'S')), longitudes(CoordinatesIn(input, 3, 'E', 'W')) {}
};

bool Holds(const std::vector<double>& sorted, double value) {
  const auto at = std::lower_bound(sorted.begin(), sorted.end(), value - kSameCoordinate);
  return at != sorted.end() && *at <= value + kSameCoordinate;
}

void CheckFix(const GpsFix& fix, const InputPositions& input) {
  if (fix.satellitesInView < 0 || fix.satellitesInView > kMaxSatellites) abort();
  if (fix.usedFlags[0] != 0) abort();
  if (!LatitudeInRange(fix.latitude) || !LongitudeInRange(fix.longitude)) abort();
  if ((fix.latitude != 0 || fix.longitude != 0) &&
      !(Holds(input.latitudes, fix.latitude) && Holds(input.longitudes, fix.longitude)))
    abort();
  if (!CourseInRange(fix.course) || !SpeedInRange(fix.speed) || !AltitudeInRange(fix.altitude)) abort();
  if (!(fix.pdop >= 0 && fix.hdop >= 0 && fix.vdop >= 0)) abort();
  if (!TimeInRange(fix.hour, fix.minute, fix.second)) abort();
  const bool noDate = fix.year == 0 && fix.month == 0 && fix.day == 0;
  if (!noDate && !DateInRange(fix.year, fix.month, fix.day)) abort();
  for (int i = 0; i < kMaxSatellites; ++i) {
    const GpsSatellite& s = fix.satellites[i];
    if (!SatelliteInRange(s) || !SatelliteInRange(fix.cycleSatellites[i])) abort();
    if (fix.channels[i] != GpsChannel{s.prn, s.snr, s.used}) abort();
  }
}

std::vector<Published> Run(std::string_view stream, size_t piece, const InputPositions& input) {
  NmeaStream framer;
  framer.Fix().status = 'X';
  std::vector<Published> fixes;
  const auto hook = [&](const GpsFix& fix) {
    CheckFix(fix, input);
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

  const InputPositions input(stream);

  const std::vector<Published> whole = Run(stream, stream.size() + 1, input);
  if (Run(stream, 1, input) != whole) abort();
  if (Run(stream, piece, input) != whole) abort();

  using Parser = bool (*)(GpsFix&, std::string_view);
  for (Parser parse : {Parser(ParseGga), Parser(ParseGsa), Parser(ParseGsv), Parser(ParseRmc)}) {
    GpsFix fix{};
    fix.status = 'A';
    parse(fix, stream);
    CheckFix(fix, input);
  }
  return 0;
}
