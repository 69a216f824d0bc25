#include "navigation/nmea_parse.h"

#include <algorithm>
#include <climits>
#include <string>

#include "frame/utility.h"

namespace {

constexpr double kMinutesToDegrees = 0.016666666666666666;
constexpr int kLatitudeDegreeDigits = 2;
constexpr int kLongitudeDegreeDigits = 3;
// hhmmss and ddmmyy: shorter fields read as empty.
constexpr size_t kTimeDigits = 6;
constexpr size_t kDateDigits = 6;
constexpr int kYearBase = 2000;
constexpr int kGsaFirstPrnField = 2;
constexpr int kGsaPrnFields = 12;
constexpr int kGsvSlots = 4;
constexpr int kGsvMessages = kMaxSatellites / kGsvSlots;

// Leading digits as a number, saturating instead of overflowing; 0 without digits.
int NmeaInt(std::string_view text) {
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min<long long>(value * 10 + (c - '0'), INT_MAX);
  }
  return static_cast<int>(value);
}

double Decimal(std::string_view text) {
  std::string copy(text);
  return ParseDecimal(copy.data());
}

// ddmm.mmmm (or dddmm.mmmm) with its hemisphere; false for a field too short to hold
// the degrees and some minutes.
bool ParseCoordinate(std::string_view value, std::string_view hemisphere, int degreeDigits, char negative,
                     double& degrees) {
  if (value.size() <= static_cast<size_t>(degreeDigits)) return false;
  degrees = Decimal(value.substr(0, degreeDigits)) + Decimal(value.substr(degreeDigits)) * kMinutesToDegrees;
  if (hemisphere.size() == 1 && hemisphere[0] == negative) degrees = -degrees;
  return true;
}

// Fields from `first` on: latitude, its hemisphere, longitude, its hemisphere. Both are
// set to 0 first; a position left empty withdraws a valid status, so that 'A' never
// stands beside a position that was not read.
void ParsePosition(GpsFix& fix, std::string_view data, int first) {
  fix.latitude = 0;
  fix.longitude = 0;
  const bool hasLatitude = ParseCoordinate(NmeaField(data, first), NmeaField(data, first + 1),
                                           kLatitudeDegreeDigits, 'S', fix.latitude);
  const bool hasLongitude = ParseCoordinate(NmeaField(data, first + 2), NmeaField(data, first + 3),
                                            kLongitudeDegreeDigits, 'W', fix.longitude);
  if (!(hasLatitude && hasLongitude) && fix.status == 'A') fix.status = 'V';
}

void ParseTime(GpsFix& fix, std::string_view field) {
  if (field.size() < kTimeDigits) return;
  fix.second = static_cast<WORD>(NmeaInt(field.substr(4)));
  fix.minute = static_cast<WORD>(NmeaInt(field.substr(2, 2)));
  fix.hour = static_cast<WORD>(NmeaInt(field.substr(0, 2)));
}

int UsedFlagOf(const GpsFix& fix, int prn) { return prn >= 1 && prn < kMaxSatellites ? fix.usedFlags[prn] : 0; }

}  // namespace

std::string_view NmeaField(std::string_view data, int n) {
  size_t start = 0;
  for (int i = 0; i < n; ++i) {
    const size_t comma = data.find(',', start);
    if (comma == std::string_view::npos) return {};
    start = comma + 1;
  }
  const size_t end = data.find(',', start);
  return data.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

void ParseGga(GpsFix& fix, std::string_view data) {
  ParseTime(fix, NmeaField(data, 0));
  fix.fixQuality = 0;
  ParsePosition(fix, data, 1);
  if (const auto quality = NmeaField(data, 5); !quality.empty()) fix.fixQuality = NmeaInt(quality);
  if (const auto altitude = NmeaField(data, 8); !altitude.empty()) fix.altitude = Decimal(altitude) * kFeetPerMetre;
}

void ParseGsa(GpsFix& fix, std::string_view data) {
  if (const auto mode = NmeaField(data, 1); !mode.empty()) fix.fixMode = NmeaInt(mode);
  std::fill(std::begin(fix.usedFlags), std::end(fix.usedFlags), 0);
  fix.satellitesInUse = 0;
  for (int i = 0; i < kGsaPrnFields; ++i) {
    const auto field = NmeaField(data, kGsaFirstPrnField + i);
    if (field.empty()) break;
    const int prn = NmeaInt(field);
    if ((prn & 0xFFFF) == 0) continue;
    ++fix.satellitesInUse;
    if (prn < kMaxSatellites) fix.usedFlags[prn] = 1;
  }
  if (const auto pdop = NmeaField(data, 14); !pdop.empty()) fix.pdop = Decimal(pdop);
  if (const auto hdop = NmeaField(data, 15); !hdop.empty()) fix.hdop = Decimal(hdop);
  if (const auto vdop = NmeaField(data, 16); !vdop.empty()) fix.vdop = Decimal(vdop);
}

void ParseGsv(GpsFix& fix, std::string_view data) {
  const auto number = NmeaField(data, 1);
  if (number.empty()) return;
  const int message = number[0] - '1';
  if (message < 0 || message >= kGsvMessages) return;
  if (const auto inView = NmeaField(data, 2); !inView.empty())
    fix.satellitesInView = std::min(NmeaInt(inView), kMaxSatellites);
  for (int k = 0; k < kGsvSlots; ++k) {
    const int first = 3 + kGsvSlots * k;
    const int prn = NmeaInt(NmeaField(data, first));
    const int elevation = NmeaInt(NmeaField(data, first + 1));
    const int azimuth = NmeaInt(NmeaField(data, first + 2));
    const int snr = NmeaInt(NmeaField(data, first + 3));
    const int used = UsedFlagOf(fix, prn);
    const int entry = kGsvSlots * message + k;
    fix.satellites[entry] = GpsSatellite{prn, azimuth, elevation, used, snr};
    fix.channels[entry] = GpsChannel{prn, snr, used};
  }
}

void ParseRmc(GpsFix& fix, std::string_view data) {
  if (const auto knots = NmeaField(data, 6); !knots.empty()) fix.speed = Decimal(knots) * kMphPerKnot;
  if (const auto course = NmeaField(data, 7); !course.empty() && fix.speed > kCourseMinSpeedMph)
    fix.course = Decimal(course);
  const auto status = NmeaField(data, 1);
  fix.status = status.empty() ? 'Z' : status[0];
  ParseTime(fix, NmeaField(data, 0));
  ParsePosition(fix, data, 2);
  if (const auto date = NmeaField(data, 8); date.size() >= kDateDigits) {
    fix.year = static_cast<WORD>(kYearBase + NmeaInt(date.substr(4, 2)));
    fix.month = static_cast<WORD>(NmeaInt(date.substr(2, 2)));
    fix.day = static_cast<WORD>(NmeaInt(date.substr(0, 2)));
  }
}

bool ParseNmeaSentence(GpsFix& fix, std::string_view address, std::string_view data) {
  if (address.size() < 2) return false;
  const std::string_view kind = address.substr(2);
  if (kind == "GGA") {
    ParseGga(fix, data);
  } else if (kind == "GSA") {
    ParseGsa(fix, data);
  } else if (kind == "GSV") {
    ParseGsv(fix, data);
  } else if (kind == "RMC") {
    ParseRmc(fix, data);
  } else {
    return false;
  }
  return true;
}
