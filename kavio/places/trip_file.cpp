/*
 * Holds the rules of trip recording as functions without state: the tick counter and the last
 * point belong to the caller and come in as arguments. Points leave through TripFileBytes and
 * return through ReadTripFileBytes, which drops bad lines one by one instead of refusing the file.
 * Log header and log lines are formatted separately and share their column widths. The name
 * helpers compare extensions without regard to case.
 */
#include "places/trip_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "frame/point_text.h"
#include "frame/utility.h"
#include "navigation/nmea_parse.h"

namespace kavio {
namespace {

// The longest line the writer produces: two 32-bit numbers of eleven characters and '!'.
constexpr size_t kLongestTripLine = 23;
// A point closer than this to the last taken one on both axes is the vehicle standing.
constexpr int64_t kTripStandingUnits = 101;

constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kCarriageReturn = u'\r';
constexpr char16_t kSeparator = u'!';
constexpr const char16_t* kTripExtension = u".trp";
constexpr const char16_t* kLogExtension = u".txt";

// Splits each unit by value, low byte first, so the file is the same whatever the host's byte
// order.
void AppendUtf16Le(std::string& bytes, std::u16string_view text) {
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
}

std::u16string DecodeUtf16Le(std::string_view bytes) {
  std::u16string text(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    const auto low = static_cast<unsigned char>(bytes[2 * i]);
    const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
    text[i] = static_cast<char16_t>(low | (high << 8));
  }
  return text;
}

// The line holds y before x while BinPoint takes x first, hence the swap below. `point` is written
// only on success.
bool ReadTripLine(std::u16string_view line, BinPoint& point) {
  // The CR goes before the length test, so a longest line such as "-2147483648!-2147483648" (23
  // characters) still passes when it ended in CR LF.
  if (!line.empty() && line.back() == kCarriageReturn) line.remove_suffix(1);
  if (line.size() > kLongestTripLine) return false;
  const size_t separator = line.find(kSeparator);
  if (separator == std::u16string_view::npos) return false;
  int64_t y = 0, x = 0;
  if (!ReadMapUnits(line.substr(0, separator), y) || !ReadMapUnits(line.substr(separator + 1), x)) return false;
  if (!IsInsideWorld(y, x)) return false;
  point = BinPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)};
  return true;
}

bool EndsWithNoCase(const CString& text, const char16_t* ending) {
  const int length = static_cast<int>(std::char_traits<char16_t>::length(ending));
  return text.GetLength() >= length && text.Right(length).CompareNoCase(ending) == 0;
}

bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string TripFileBytes(const std::vector<BinPoint>& points) {
  std::string bytes;
  CString line;
  for (const BinPoint& point : points) {
    line.Format(u"%ld!%ld\n", point.y, point.x);
    AppendUtf16Le(bytes, line.str());
  }
  return bytes;
}

std::vector<BinPoint> ReadTripFileBytes(std::string_view bytes) {
  const std::u16string text = DecodeUtf16Le(bytes);
  std::vector<BinPoint> points;
  size_t start = 0;
  while (start < text.size()) {
    // The writer ends every line with its line feed: a last line without one is what a cut
    // write left, and its number may have lost digits.
    const size_t end = text.find(kLineFeed, start);
    if (end == std::u16string::npos) break;
    BinPoint point{};
    if (ReadTripLine(std::u16string_view(text).substr(start, end - start), point)) points.push_back(point);
    start = end + 1;
  }
  return points;
}

// Widths must follow TripLogLine: "Heading" takes seven columns there, six for the course and one
// for its comma.
std::string TripLogHeader() {
  CString header;
  header.Format(u"%10s %11s %5s %6s %-7s  %-10s %-8s\r\n", u"Latitude", u"Longitude", u" Alt.", u"Speed", u"Heading",
                u"Date", u"Time");
  return WideToNarrowString(header.str());
}

std::string TripLogLine(const GpsFix& fix, bool simulating, const SYSTEMTIME& localTime) {
  // The simulation reports twice the speed it drives at.
  const double speed = simulating ? fix.speed / 2 : fix.speed;
  CString line;
  line.Format(u"%10.06f,%11.06f,%5.0f,%6.02f,%6.02f,  %02d/%02d/%04d %02d:%02d:%02d\r\n", fix.latitude, fix.longitude,
              fix.altitude, speed, fix.course, localTime.wMonth, localTime.wDay, localTime.wYear, localTime.wHour,
              localTime.wMinute, localTime.wSecond);
  return WideToNarrowString(line.str());
}

// The counter is raised on each call and tested with its old value: from 0 with period 30, calls 1
// to 31 see 0 to 30 and return false, and call 32 sees 31.
bool IsTripPointDue(int& tickCounter, int period, const std::optional<BinPoint>& last, BinPoint current) {
  const int waited = tickCounter++;
  if (waited <= period) return false;
  // Both axes must be under 101 units to count as standing: a move of 100 is refused, 101 on one
  // axis is taken. Returning here leaves the counter running, so once the period has passed, the
  // first tick after the vehicle moves takes a point without a new wait. The 64-bit subtraction
  // cannot overflow.
  if (last && std::abs(int64_t{current.x} - last->x) < kTripStandingUnits &&
      std::abs(int64_t{current.y} - last->y) < kTripStandingUnits)
    return false;
  tickCounter = 0;
  return true;
}

// Distance is measured from the last drawn point, not the previous one, so small steps add up:
// with gap 2 and x at 0, 1, 2, 3 on one row, 0 and 3 are drawn. The final point is dropped when it
// lies within the gap.
std::vector<POINT> ThinTracePoints(const std::vector<POINT>& screen, int gap) {
  std::vector<POINT> drawn;
  for (const POINT& p : screen) {
    if (!drawn.empty() && std::abs(int64_t{p.x} - drawn.back().x) <= gap &&
        std::abs(int64_t{p.y} - drawn.back().y) <= gap)
      continue;
    drawn.push_back(p);
  }
  return drawn;
}

bool IsSingleFileName(const CString& name) {
  if (name.IsEmpty() || name == u"." || name == u"..") return false;
  for (char16_t c : name.str())
    if (c == u'\\' || c == u'/' || c == u':' || IsControl(c)) return false;
  return true;
}

// Only the given extension counts: "a.TRP" stays as it is for ".trp", while "a.txt" becomes
// "a.txt.trp".
CString WithExtension(const CString& name, const char16_t* extension) {
  return EndsWithNoCase(name, extension) ? name : name + extension;
}

CString TripLogPath(const CString& tripPath) {
  const CString trip(kTripExtension);
  const bool isTrip = EndsWithNoCase(tripPath, kTripExtension);
  return (isTrip ? tripPath.Left(tripPath.GetLength() - trip.GetLength()) : tripPath) + kLogExtension;
}

}  // namespace kavio
