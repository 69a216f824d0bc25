/*
 * Turns a server's reply line into checked fields, then into a map point. The parse settles the
 * file name and size but keeps both coordinates as text; they are converted only when the
 * destination is asked for, so a parsed reply can still have no valid destination.
 */
#include "places/area_reply.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "frame/geo_constants.h"
#include "frame/utility.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kFieldSeparator = '|';
constexpr char kFirstPrintable = 0x20;
constexpr char kDelete = 0x7F;

// A name that can only ever be one file in the chosen folder.
bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name.size() > kMaxMapNameLength) return false;
  if (name.find("..") != std::string_view::npos) return false;
  // Where char is signed, bytes above 0x7F are negative; the c >= 0 test keeps them from counting
  // as control characters.
  return std::none_of(name.begin(), name.end(), [](char c) {
    return c == '/' || c == '\\' || c == ':' || (c >= 0 && c < kFirstPrintable) || c == kDelete;
  });
}

std::optional<int64_t> PositiveDecimal(std::string_view text) {
  // The digit check refuses signs and blanks, so "-5" and "+5" fail here; a number too large for
  // 64 bits fails in from_chars.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

// Decimal degrees in the C notation whatever the locale.
std::optional<double> Degrees(const std::string& text) {
  double value = 0;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value, std::chars_format::fixed);
  if (text.empty() || error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<AreaReply> ParseAreaReply(std::string_view reply) {
  // Both characters of the line end must lie within the bound.
  const size_t end = reply.substr(0, kMaxAreaReplyLine).find(kLineEnd);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view line = reply.substr(0, end);
  std::string_view fields[3];
  // Three fields are cut off at their bars and the rest is the longitude. A fifth field stays in
  // it: "a|5|1|2|3" leaves "2|3", which Degrees later refuses.
  for (std::string_view& field : fields) {
    const size_t bar = line.find(kFieldSeparator);
    if (bar == std::string_view::npos) return std::nullopt;
    field = line.substr(0, bar);
    line.remove_prefix(bar + 1);
  }
  if (!IsPlainFileName(fields[0])) return std::nullopt;
  const std::optional<int64_t> size = PositiveDecimal(fields[1]);
  if (!size) return std::nullopt;
  return AreaReply{std::string(fields[0]), *size, std::string(fields[2]), std::string(line)};
}

BOOL AreaReplyDestination(const AreaReply& reply, POINT& point) {
  const std::optional<double> lat = Degrees(reply.latitude);
  const std::optional<double> lon = Degrees(reply.longitude);
  // The point is written only after every check, so FALSE leaves it untouched.
  if (!lat || !lon || std::fabs(*lat) > kMaxLatitude || std::fabs(*lon) > kMaxLongitude) return FALSE;
  point.x = static_cast<LONG>(MapUnitsFromDegrees(*lon));
  point.y = static_cast<LONG>(MapUnitsFromDegrees(*lat));
  return TRUE;
}
