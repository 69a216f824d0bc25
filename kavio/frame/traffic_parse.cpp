// The text part of downloaded traffic data: incident records, then extra records.
#include <cmath>
#include <string>
#include <string_view>

#include "frame/geo_constants.h"
#include "latin1.h"
#include "utility.h"

using kavio::WidenLatin1;

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr size_t kIncidentFields = 8;
constexpr size_t kExtraFields = 4;

// Splits at `separator` into at most `count` fields (the last one keeps the rest); fewer
// fields than asked means a separator is missing.
std::vector<std::string_view> Split(std::string_view record, char separator, size_t count) {
  std::vector<std::string_view> fields;
  while (fields.size() + 1 < count) {
    const size_t at = record.find(separator);
    if (at == std::string_view::npos) break;
    fields.push_back(record.substr(0, at));
    record.remove_prefix(at + 1);
  }
  fields.push_back(record);
  return fields;
}

double Decimal(std::string_view field) {
  std::string text(field);
  return ParseDecimal(text.data());
}

// The traffic service's conversion (x units per degree, plus 0.5, truncated); a point
// outside the world is refused, as its units would not fit.
bool ToMapUnits(std::string_view latField, std::string_view lonField, POINT& point) {
  const double lat = Decimal(latField);
  const double lon = Decimal(lonField);
  if (!(std::fabs(lat) <= kMaxLatitude && std::fabs(lon) <= kMaxLongitude)) return false;
  point = {static_cast<LONG>(MapUnitsFromDegrees(lon) + 0.5), static_cast<LONG>(MapUnitsFromDegrees(lat) + 0.5)};
  return true;
}

// The next "\r\n"-ended record, or nothing.
bool NextRecord(std::string_view& rest, std::string_view& record) {
  const size_t end = rest.find(kLineEnd);
  if (end == std::string_view::npos) return false;
  record = rest.substr(0, end);
  rest.remove_prefix(end + kLineEnd.size());
  return true;
}

}  // namespace

int ParseTrafficIncidents(std::string_view text, std::vector<CString>& incidentTexts,
                          std::vector<POINT>& incidentPoints, std::vector<TrafficExtra>& extras) {
  incidentTexts.clear();
  incidentPoints.clear();
  extras.clear();
  std::string_view rest = text;
  std::string_view record;
  while (static_cast<int>(incidentTexts.size()) < kMaxTrafficIncidents) {
    std::string_view remaining = rest;
    if (!NextRecord(remaining, record)) break;
    // A record without "|" is no incident: the extra records begin with it.
    if (record.find('|') == std::string_view::npos) break;
    rest = remaining;
    const auto f = Split(record, '|', kIncidentFields);
    const size_t comma = f.size() == kIncidentFields ? f[5].find(',') : std::string_view::npos;
    // A short incident is left out and ends the incidents: the extra records follow it.
    if (comma == std::string_view::npos) break;
    POINT point;
    if (!ToMapUnits(f[6], f[7], point)) continue;
    incidentTexts.push_back(WidenLatin1(f[0]) + u" -\r\n" + WidenLatin1(f[1]) + u"\r\n" + WidenLatin1(f[2]) + u"\r\n" +
                            WidenLatin1(f[3]) + u"\r\n" + WidenLatin1(f[5].substr(0, comma)) + u"\r\n" +
                            WidenLatin1(f[5].substr(comma + 1)));
    incidentPoints.push_back(point);
  }
  while (static_cast<int>(extras.size()) < kMaxTrafficExtras && NextRecord(rest, record)) {
    const auto f = Split(record, '!', kExtraFields);
    POINT point;
    if (f.size() == kExtraFields && ToMapUnits(f[2], f[3], point))
      extras.push_back({WidenLatin1(f[0]), WidenLatin1(f[1]), point});
  }
  return static_cast<int>(incidentTexts.size());
}
