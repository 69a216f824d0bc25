/*
 * Builds NMEA text from plain values, so that tests can state what a receiver sent and then damage
 * it. Sentence frames the fields and adds the checksum, and the receiver model calls it for each
 * sentence of a second, drawing satellites from one fixed table. The model's only changing state
 * is its clock, which moves on after a second has been written, so the order of calls decides the
 * timestamps. The damage helpers work on finished sentences and leave the checksum as it was,
 * apart from the one that changes its letter case.
 */
#include "nmea_support.h"

#include <cmath>
#include <cstdio>

namespace nmea_test {
namespace {

constexpr double kMinutesPerDegree = 60.0;
// A fixed sky: PRN, elevation, azimuth, SNR.
constexpr int kSky[][4] = {{2, 75, 120, 45}, {5, 60, 40, 42},   {7, 48, 300, 40},  {9, 35, 210, 38},
                           {12, 30, 90, 36}, {15, 22, 160, 33}, {18, 15, 250, 30}, {21, 10, 330, 28},
                           {24, 8, 20, 25},  {26, 5, 270, 0},   {29, 3, 180, 0},   {31, 2, 60, 0}};
constexpr int kSkySize = sizeof kSky / sizeof kSky[0];
constexpr int kSatellitesUsed = 6;

// Text beyond 63 characters is cut off by snprintf, so this suits single fields and not whole
// sentences.
std::string Format(const char* format, auto... args) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` runs from 1 to 12 and is not checked before it indexes the table.
int DaysIn(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Each early return means there is no carry into the next unit. The day is compared with the
// length of the month it belongs to, so the month may change only afterwards: 2024-12-31 23:59:59
// runs through every step and becomes 2025-01-01 00:00:00.
void Tick(UtcTime& t) {
  if (++t.second < 60) return;
  t.second = 0;
  if (++t.minute < 60) return;
  t.minute = 0;
  if (++t.hour < 24) return;
  t.hour = 0;
  if (++t.day <= DaysIn(t.year, t.month)) return;
  t.day = 1;
  if (++t.month <= 12) return;
  t.month = 1;
  ++t.year;
}

}  // namespace

unsigned Checksum(std::string_view body) {
  unsigned sum = 0;
  // The unsigned char matters for bytes above 0x7F: a signed one would extend its sign into the
  // upper bits, and the sum would print as more than two hex digits.
  for (unsigned char c : body) sum ^= c;
  return sum;
}

// Fields go in unescaped and with their full length, so NULs and odd bytes survive. An empty field
// leaves just its comma. Address GPVTG with the field "1" gives $GPVTG,1*4F and the line end.
std::string Sentence(std::string_view address, const std::vector<std::string>& fields) {
  std::string body(address);
  for (const auto& field : fields) body += "," + field;
  return "$" + body + Format("*%02X\r\n", Checksum(body));
}

// The sign is dropped here; the caller writes the hemisphere letter. For -33.903 with two degree
// digits, whole is 33 and the minutes are 0.903 * 60 = 54.18, giving "3354.1800". The width of 7
// pads the minutes to two digits before the point.
std::string Coordinate(double degrees, int degreeDigits) {
  const double magnitude = std::fabs(degrees);
  const int whole = static_cast<int>(magnitude);
  const double minutes = (magnitude - whole) * kMinutesPerDegree;
  return Format(degreeDigits == 2 ? "%02d%07.4f" : "%03d%07.4f", whole, minutes);
}

// The count is capped at the size of the sky table, because Second uses it as the limit when
// indexing that table.
ReceiverModel::ReceiverModel(std::string talker, UtcTime start, int satellitesInView)
    : talker_(std::move(talker)), now_(start), inView_(std::min(satellitesInView, kSkySize)) {}

std::string ReceiverModel::Second(const DrivePoint& p) {
  const std::string time = Format("%02d%02d%02d.000", now_.hour, now_.minute, now_.second);
  const std::string date = Format("%02d%02d%02d", now_.day, now_.month, now_.year % 100);
  const std::string lat = Coordinate(p.latitude, 2), ns = p.latitude < 0 ? "S" : "N";
  const std::string lon = Coordinate(p.longitude, 3), ew = p.longitude < 0 ? "W" : "E";

  std::string out =
      Sentence(talker_ + "GGA", {time, lat, ns, lon, ew, "1", "06", "1.1", "52.5", "M", "47.0", "M", "", ""});
  std::vector<std::string> gsa = {"A", "3"};
  // GSA has twelve satellite slots. Unused ones are sent empty, not left out, so that the three
  // values after them keep their field positions.
  for (int i = 0; i < 12; ++i) gsa.push_back(i < std::min(kSatellitesUsed, inView_) ? Format("%02d", kSky[i][0]) : "");
  gsa.insert(gsa.end(), {"2.1", "1.1", "1.8"});
  out += Sentence(talker_ + "GSA", gsa);
  // Rounds up to four satellites a message: 11 gives 14 / 4 = 3. With none in view one message is
  // still sent.
  const int messages = std::max(1, (inView_ + 3) / 4);
  for (int m = 0; m < messages; ++m) {
    std::vector<std::string> gsv = {std::to_string(messages), std::to_string(m + 1), Format("%02d", inView_)};
    // The last message stops at the satellite count and is not padded: with 11 in view the third
    // one covers entries 8 to 10. A signal of 0 is written as an empty field.
    for (int k = 4 * m; k < std::min(4 * m + 4, inView_); ++k) {
      gsv.insert(gsv.end(), {Format("%02d", kSky[k][0]), Format("%02d", kSky[k][1]), Format("%03d", kSky[k][2]),
                             kSky[k][3] ? Format("%02d", kSky[k][3]) : ""});
    }
    out += Sentence(talker_ + "GSV", gsv);
  }
  out += Sentence(talker_ + "RMC",
                  {time, "A", lat, ns, lon, ew, Format("%.2f", p.knots), Format("%.2f", p.course), date, "", "", "A"});
  // The clock moves only after all sentences are built, so GGA and RMC of one second carry the
  // same time.
  Tick(now_);
  return out;
}

std::string ReceiverModel::Drive(const std::vector<DrivePoint>& points) {
  std::string out;
  for (const auto& p : points) out += Second(p);
  return out;
}

std::string FlipBit(std::string sentence, size_t position, int bit) {
  sentence[position] = static_cast<char>(sentence[position] ^ (1 << bit));
  return sentence;
}

// The sum is done in signed arithmetic so that a negative `keep` can cut before the star. The
// sentence must contain a '*'.
std::string CutAtStar(const std::string& sentence, int keep) {
  const size_t star = sentence.find('*');
  return sentence.substr(0, static_cast<size_t>(static_cast<long>(star) + keep));
}

std::string LowerCaseChecksum(std::string sentence) {
  const size_t star = sentence.find('*');
  for (size_t i = star + 1; i < star + 3; ++i) sentence[i] = static_cast<char>(std::tolower(sentence[i]));
  return sentence;
}

}  // namespace nmea_test
