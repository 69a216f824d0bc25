/*
 * Converts between degrees as text and numbers, and reads the home position as a point in map
 * units. Both directions use the charconv functions, which ignore the locale, and ReadDegrees
 * checks the characters itself before converting.
 */
#include "places/home_file.h"

#include <charconv>
#include <cmath>

#include "frame/geo_constants.h"
#include "frame/utility.h"

namespace kavio {
namespace {

constexpr char kSeparator = ',';
constexpr int kDecimals = 6;
constexpr std::string_view kBlanks = " \t\r\n\v\f";

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // A first non-blank was found, so the search from the end finds one too.
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string FormatDegrees(double degrees) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, degrees, std::chars_format::fixed, kDecimals);
  return std::string(buffer, result.ptr);
}

std::optional<double> ReadDegrees(std::string_view text) {
  text = TrimBlanks(text);
  const bool negative = !text.empty() && text.front() == '-';
  // from_chars takes no leading '+', so the sign is removed here and applied to the result; a
  // second sign fails the loop below.
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  size_t digits = 0, points = 0;
  for (char c : text) {
    if (IsDigit(c))
      ++digits;
    else if (c == '.')
      ++points;
    else
      return std::nullopt;
  }
  // "5." and ".5" pass, while "." alone, an empty text and "1.2.3" do not.
  if (digits == 0 || points > 1) return std::nullopt;
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return negative ? -value : value;
}

std::string FormatHomeText(double latitude, double longitude) {
  return FormatDegrees(latitude) + kSeparator + FormatDegrees(longitude);
}

std::optional<BinPoint> ReadHomeText(std::string_view bytes) {
  bytes = bytes.substr(0, kHomeReadBytes);
  const size_t separator = bytes.find(kSeparator);
  if (separator == std::string_view::npos) return std::nullopt;
  const std::optional<double> latitude = ReadDegrees(bytes.substr(0, separator));
  // A second comma falls into this part and fails the number check, so "1,2,3" gives nothing.
  const std::optional<double> longitude = ReadDegrees(bytes.substr(separator + 1));
  if (!latitude || !longitude) return std::nullopt;
  if (std::fabs(*latitude) > kMaxLatitude || std::fabs(*longitude) > kMaxLongitude) return std::nullopt;
  // The text has latitude first, but the point takes longitude first.
  return BinPoint{static_cast<int32_t>(std::trunc(MapUnitsFromDegrees(*longitude))),
                  static_cast<int32_t>(std::trunc(MapUnitsFromDegrees(*latitude)))};
}

}  // namespace kavio
