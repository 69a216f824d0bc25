// Test material for the receiver: sentences with their own checksum, a receiver model
// that drives along points, and streams damaged on purpose.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nmea_test {

// XOR of the bytes between '$' and '*', computed here and never by the code under test.
unsigned Checksum(std::string_view body);
// "$" address "," fields joined by "," "*" two upper-case hex digits CR LF.
std::string Sentence(std::string_view address, const std::vector<std::string>& fields);

// One second of a drive.
struct DrivePoint {
  double latitude;   // degrees, south negative
  double longitude;  // degrees, west negative
  double knots;
  double course;  // degrees true
};

struct UtcTime {
  int year, month, day, hour, minute, second;
};

// A receiver that reports once a second: GGA, GSA, GSV in one to three messages and RMC,
// with a talker prefix ("GP", "GN", "GL") and UTC time that rolls over midnight into the
// next date.
class ReceiverModel {
 public:
  ReceiverModel(std::string talker, UtcTime start, int satellitesInView = 9);
  // The sentences of one second at `point`; the clock moves on by a second.
  std::string Second(const DrivePoint& point);
  std::string Drive(const std::vector<DrivePoint>& points);
  const UtcTime& Now() const { return now_; }

 private:
  std::string talker_;
  UtcTime now_;
  int inView_;
};

// Field text of a coordinate: ddmm.mmmm / dddmm.mmmm, and its hemisphere letter.
std::string Coordinate(double degrees, int degreeDigits);

// Damage made on purpose.
std::string FlipBit(std::string sentence, size_t position, int bit = 0);
// The sentence without its line end, cut `keep` bytes after its '*' (0: just before it,
// -1 ... cut earlier).
std::string CutAtStar(const std::string& sentence, int keep);
std::string LowerCaseChecksum(std::string sentence);

// Literal sentences: the NMEA standard's published GGA and RMC examples.
inline constexpr char kStandardGga[] = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
inline constexpr char kStandardRmc[] = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";

}  // namespace nmea_test
