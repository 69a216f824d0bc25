// Decimal parsing and the number and coordinate texts shown to the user.
#include <cctype>
#include <cmath>
#include <cstring>
#include <utility>

#include "utility.h"

namespace {

// Minutes are shown to 1/10000, so a degree has this many steps.
constexpr double kMinuteStepsPerDegree = 600000.0;
constexpr double kMinuteStep = 0.0001;
// Whole degrees are printed as a 32-bit unsigned value.
constexpr double kMaxWholeDegrees = 4294967295.0;

// atoi's reading (leading space, sign, digits) accumulated in a double, so that a long
// run of digits cannot overflow.
double WholeValue(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (std::isspace(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  double value = 0;
  for (; std::isdigit(*p); ++p) value = value * 10 + (*p - '0');
  return negative ? -value : value;
}

// Degrees split into whole degrees and minutes rounded to the shown step; a rounding
// that reaches 60 minutes carries into the degrees.
std::pair<DWORD, double> DegreesAndMinutes(double degrees) {
  if (!(degrees < kMaxWholeDegrees)) degrees = 0;
  double whole = std::floor(degrees);
  double steps = std::floor((degrees - whole) * kMinuteStepsPerDegree + 0.5);
  if (steps >= kMinuteStepsPerDegree) {
    whole += 1;
    steps -= kMinuteStepsPerDegree;
  }
  return {static_cast<DWORD>(whole), steps * kMinuteStep};
}

CString FormatCoordinate(const char16_t* format, const char16_t* positive, const char16_t* negative, double degrees) {
  const char16_t* hemisphere = degrees < 0 ? negative : positive;
  const auto [whole, minutes] = DegreesAndMinutes(std::fabs(degrees));
  CString text;
  text.Format(format, hemisphere, whole, minutes);
  return text;
}

}  // namespace

double ParseDecimal(char* text) {
  char* dot = std::strchr(text, '.');
  if (!dot) return WholeValue(text);
  *dot = 0;
  char* digits = dot + 1;
  char* end = digits;
  double fraction = 0;
  for (; std::isdigit(static_cast<unsigned char>(*end)); ++end) fraction = fraction * 10 + (*end - '0');
  *end = 0;
  fraction *= std::pow(0.1, static_cast<double>(end - digits));
  const double whole = WholeValue(text);
  return text[0] == '-' ? whole - fraction : whole + fraction;
}

CString FormatDistance(double value) {
  const char16_t* sign = u"";
  if (value < 0) {
    sign = u"-";
    value = -value;
  }
  CString text;
  if (value >= 100)
    text.Format(u"%s%.0f", sign, value);
  else if (value >= 10)
    text.Format(u"%s%.1f", sign, value);
  else if (value >= 0.01)
    text.Format(u"%s%.2f", sign, value);
  else
    text = u"<.01";
  return text;
}

CString FormatLatitude(double degrees) { return FormatCoordinate(u"%s %02lu\u00b0 %07.04f", u"N", u"S", degrees); }

CString FormatLongitude(double degrees) { return FormatCoordinate(u"%s %03lu\u00b0 %07.04f", u"E", u"W", degrees); }

CString FormatOrderedPairKey(int a, int b, LONG value) {
  if (b < a) std::swap(a, b);
  CString text;
  text.Format(u"%5d %5d!%ld", a, b, value);
  return text;
}
