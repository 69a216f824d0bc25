#include "navigation/nmea_parse.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <optional>

#include "frame/geo_constants.h"

namespace {

constexpr double kMinutesToDegrees = 0.016666666666666666;
constexpr double kMinutesPerDegree = 60;
// hhmmss and ddmmyy: shorter fields read as empty.
constexpr size_t kTimeDigits = 6;
constexpr size_t kDateDigits = 6;
constexpr int kYearBase = 2000;
constexpr int kHoursPerDay = 24;
constexpr int kMinutesPerHour = 60;
constexpr int kMaxSecond = 60;  // a leap second
constexpr int kMonthsPerYear = 12;
constexpr int kMaxDay = 31;
constexpr int kGsaFirstPrnField = 2;
constexpr int kGsaPrnFields = 12;
constexpr int kGsvSlots = 4;
constexpr int kGsvMessages = kMaxSatellites / kGsvSlots;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) { return std::all_of(text.begin(), text.end(), IsDigit); }

// Digits only, saturating at INT_MAX instead of overflowing; nothing for an empty field or
// one holding any other character.
std::optional<int> ReadCount(std::string_view text) {
  if (text.empty() || !AllDigits(text)) return std::nullopt;
  long long value = 0;
  for (char c : text) value = std::min<long long>(value * 10 + (c - '0'), INT_MAX);
  return static_cast<int>(value);
}

int CountOrZero(std::string_view text) { return ReadCount(text).value_or(0); }

// A plain decimal in the C notation whatever the process locale: an optional '-', digits
// and at most one '.'. Nothing for any other text or a value that is not finite.
std::optional<double> ReadDecimal(std::string_view text) {
  const std::string_view body = text.starts_with('-') ? text.substr(1) : text;
  const size_t dot = body.find('.');
  const std::string_view whole = body.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : body.substr(dot + 1);
  if (whole.size() + fraction.size() == 0 || !AllDigits(whole) || !AllDigits(fraction)) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

template <typename Check>
std::optional<double> ReadDecimalIn(std::string_view text, Check inRange) {
  const auto value = ReadDecimal(text);
  return value && inRange(*value) ? value : std::nullopt;
}

struct CoordinateFormat {
  size_t degreeDigits;
  char positive;
  char negative;
  bool (*inRange)(double);
};
constexpr CoordinateFormat kLatitudeFormat{2, 'N', 'S', LatitudeInRange};
constexpr CoordinateFormat kLongitudeFormat{3, 'E', 'W', LongitudeInRange};

enum class Reading { Empty, Damaged, Read };

// ddmm.mmmm (dddmm.mmmm) with its hemisphere. A field too short to hold the degrees and
// some minutes, or one that does not read as a finite number, is empty; any other shape,
// minutes of 60 or more, another hemisphere letter or degrees out of range are damage.
Reading ReadCoordinate(std::string_view value, std::string_view hemisphere, const CoordinateFormat& format,
                       double& degrees) {
  if (value.size() <= format.degreeDigits) return Reading::Empty;
  const std::string_view wholeDegrees = value.substr(0, format.degreeDigits);
  const std::string_view minutesText = value.substr(format.degreeDigits);
  const size_t dot = minutesText.find('.');
  const std::string_view wholeMinutes = minutesText.substr(0, dot);
  if (!AllDigits(wholeDegrees) || wholeMinutes.size() != 2 || !AllDigits(wholeMinutes)) return Reading::Damaged;
  if (dot != std::string_view::npos && !AllDigits(minutesText.substr(dot + 1))) return Reading::Damaged;
  if (hemisphere.size() != 1 || (hemisphere[0] != format.positive && hemisphere[0] != format.negative))
    return Reading::Damaged;
  const auto minutes = ReadDecimal(minutesText);
  if (!minutes) return Reading::Empty;
  if (*minutes >= kMinutesPerDegree) return Reading::Damaged;
  double result = *ReadCount(wholeDegrees) + *minutes * kMinutesToDegrees;
  if (hemisphere[0] == format.negative) result = -result;
  if (!std::isfinite(result)) return Reading::Empty;
  if (!format.inRange(result)) return Reading::Damaged;
  degrees = result;
  return Reading::Read;
}

struct Position {
  double latitude = 0;
  double longitude = 0;
  bool complete = false;
};

// Fields from `first` on: latitude, its hemisphere, longitude, its hemisphere. Nothing when
// either coordinate is damaged; a coordinate left empty gives an incomplete position at
// (0, 0).
std::optional<Position> ReadPosition(std::string_view data, int first) {
  Position position;
  const Reading latitude =
      ReadCoordinate(NmeaField(data, first), NmeaField(data, first + 1), kLatitudeFormat, position.latitude);
  const Reading longitude =
      ReadCoordinate(NmeaField(data, first + 2), NmeaField(data, first + 3), kLongitudeFormat, position.longitude);
  if (latitude == Reading::Damaged || longitude == Reading::Damaged) return std::nullopt;
  position.complete = latitude == Reading::Read && longitude == Reading::Read;
  if (!position.complete) position = Position{};
  return position;
}

// An incomplete position withdraws a valid status, so that 'A' never stands beside a
// position that was not read.
void ApplyPosition(GpsFix& fix, const Position& position) {
  fix.latitude = position.latitude;
  fix.longitude = position.longitude;
  if (!position.complete && fix.status == 'A') fix.status = 'V';
}

// Two digits from `at`, or -1.
int TwoDigits(std::string_view field, size_t at) {
  const auto value = ReadCount(field.substr(at, 2));
  return value ? *value : -1;
}

// hhmmss with an optional fraction; any other shape or a time out of range is not used.
void ParseTime(GpsFix& fix, std::string_view field) {
  if (field.size() < kTimeDigits) return;
  const std::string_view rest = field.substr(kTimeDigits);
  if (!rest.empty() && (rest[0] != '.' || !AllDigits(rest.substr(1)))) return;
  const int hour = TwoDigits(field, 0);
  const int minute = TwoDigits(field, 2);
  const int second = TwoDigits(field, 4);
  if (!TimeInRange(hour, minute, second)) return;
  fix.hour = static_cast<WORD>(hour);
  fix.minute = static_cast<WORD>(minute);
  fix.second = static_cast<WORD>(second);
}

void ParseDate(GpsFix& fix, std::string_view field) {
  if (field.size() != kDateDigits) return;
  const int day = TwoDigits(field, 0);
  const int month = TwoDigits(field, 2);
  const int year = TwoDigits(field, 4);
  if (year < 0 || !DateInRange(kYearBase + year, month, day)) return;
  fix.year = static_cast<WORD>(kYearBase + year);
  fix.month = static_cast<WORD>(month);
  fix.day = static_cast<WORD>(day);
}

int UsedFlagOf(const GpsFix& fix, int prn) { return prn >= 1 && prn < kMaxSatellites ? fix.usedFlags[prn] : 0; }

int CountIn(std::string_view text, int high) {
  const int value = CountOrZero(text);
  return value <= high ? value : 0;
}

// The cycle's table becomes the published one; the channels follow it.
void PublishCycle(GpsFix& fix) {
  std::copy(std::begin(fix.cycleSatellites), std::end(fix.cycleSatellites), fix.satellites);
  for (int i = 0; i < kMaxSatellites; ++i) {
    const GpsSatellite& s = fix.satellites[i];
    fix.channels[i] = GpsChannel{s.prn, s.snr, s.used};
  }
  fix.cycleNextMessage = 0;
}

}  // namespace

bool LatitudeInRange(double degrees) { return std::fabs(degrees) <= kMaxLatitude; }
bool LongitudeInRange(double degrees) { return std::fabs(degrees) <= kMaxLongitude; }
bool CourseInRange(double degrees) { return degrees >= 0 && degrees <= kMaxCourse; }
bool SpeedInRange(double mph) { return mph >= 0 && std::isfinite(mph); }
bool AltitudeInRange(double feet) { return feet >= kMinAltitudeFeet && feet <= kMaxAltitudeFeet; }

bool TimeInRange(int hour, int minute, int second) {
  return hour >= 0 && hour < kHoursPerDay && minute >= 0 && minute < kMinutesPerHour && second >= 0 &&
         second <= kMaxSecond;
}

bool DateInRange(int year, int month, int day) {
  return year >= kYearBase && month >= 1 && month <= kMonthsPerYear && day >= 1 && day <= kMaxDay;
}

bool SatelliteInRange(const GpsSatellite& s) {
  return s.prn >= 0 && s.azimuth >= 0 && s.azimuth <= kMaxAzimuth && s.elevation >= 0 && s.elevation <= kMaxElevation &&
         s.snr >= 0 && s.snr <= kMaxSnr && (s.used == 0 || s.used == 1);
}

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

bool ParseGga(GpsFix& fix, std::string_view data) {
  const auto position = ReadPosition(data, 1);
  if (!position) return false;
  ParseTime(fix, NmeaField(data, 0));
  ApplyPosition(fix, *position);
  fix.fixQuality = CountOrZero(NmeaField(data, 5));
  if (const auto metres = ReadDecimal(NmeaField(data, 8)); metres && AltitudeInRange(*metres * kFeetPerMetre))
    fix.altitude = *metres * kFeetPerMetre;
  return true;
}

bool ParseGsa(GpsFix& fix, std::string_view data) {
  if (const auto mode = ReadCount(NmeaField(data, 1))) fix.fixMode = *mode;
  std::fill(std::begin(fix.usedFlags), std::end(fix.usedFlags), 0);
  fix.satellitesInUse = 0;
  for (int i = 0; i < kGsaPrnFields; ++i) {
    const auto field = NmeaField(data, kGsaFirstPrnField + i);
    if (field.empty()) break;
    const int prn = CountOrZero(field);
    if ((prn & 0xFFFF) == 0) continue;
    ++fix.satellitesInUse;
    if (prn < kMaxSatellites) fix.usedFlags[prn] = 1;
  }
  const auto notNegative = [](double value) { return value >= 0; };
  if (const auto pdop = ReadDecimalIn(NmeaField(data, 14), notNegative)) fix.pdop = *pdop;
  if (const auto hdop = ReadDecimalIn(NmeaField(data, 15), notNegative)) fix.hdop = *hdop;
  if (const auto vdop = ReadDecimalIn(NmeaField(data, 16), notNegative)) fix.vdop = *vdop;
  return true;
}

// Message m of a cycle fills entries 4(m-1) to 4(m-1)+3 of the cycle's table; the first
// message, or one that does not follow the message before it, starts the table afresh.
// The last message (of at most eight) publishes the table with its count in view.
bool ParseGsv(GpsFix& fix, std::string_view data) {
  const auto total = ReadCount(NmeaField(data, 0));
  const auto number = ReadCount(NmeaField(data, 1));
  if (!number || *number < 1 || *number > kGsvMessages) return false;
  const int last = total ? std::clamp(*total, *number, kGsvMessages) : *number;
  if (*number != fix.cycleNextMessage)
    std::fill(std::begin(fix.cycleSatellites), std::end(fix.cycleSatellites), GpsSatellite{});
  const int message = *number - 1;
  for (int k = 0; k < kGsvSlots; ++k) {
    const int first = 3 + kGsvSlots * k;
    const int prn = CountOrZero(NmeaField(data, first));
    const int elevation = CountIn(NmeaField(data, first + 1), kMaxElevation);
    const int azimuth = CountIn(NmeaField(data, first + 2), kMaxAzimuth);
    const int snr = CountIn(NmeaField(data, first + 3), kMaxSnr);
    fix.cycleSatellites[kGsvSlots * message + k] = GpsSatellite{prn, azimuth, elevation, UsedFlagOf(fix, prn), snr};
  }
  fix.cycleNextMessage = *number + 1;
  if (*number == last) {
    if (const auto inView = ReadCount(NmeaField(data, 2))) fix.satellitesInView = std::min(*inView, kMaxSatellites);
    PublishCycle(fix);
  }
  return true;
}

bool ParseRmc(GpsFix& fix, std::string_view data) {
  const auto position = ReadPosition(data, 2);
  if (!position) return false;
  if (const auto knots = ReadDecimal(NmeaField(data, 6)); knots && SpeedInRange(*knots * kMphPerKnot))
    fix.speed = *knots * kMphPerKnot;
  if (const auto course = ReadDecimalIn(NmeaField(data, 7), CourseInRange); course && fix.speed > kCourseMinSpeedMph)
    fix.course = *course;
  const auto status = NmeaField(data, 1);
  fix.status = status.empty() ? 'Z' : status[0];
  ParseTime(fix, NmeaField(data, 0));
  ApplyPosition(fix, *position);
  ParseDate(fix, NmeaField(data, 8));
  return true;
}

bool ParseNmeaSentence(GpsFix& fix, std::string_view address, std::string_view data) {
  if (address.size() < 2) return false;
  const std::string_view kind = address.substr(2);
  if (kind == "GGA") return ParseGga(fix, data);
  if (kind == "GSA") return ParseGsa(fix, data);
  if (kind == "GSV") return ParseGsv(fix, data);
  if (kind == "RMC") return ParseRmc(fix, data);
  return false;
}
