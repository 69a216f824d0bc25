/*
 * Finds the records near a place and builds the stored bytes of the result file. MakePoiSearchBox
 * turns place and radius into limits in degrees plus a centre in map units. PoiQuickScan
 * unscrambles the chunks and keeps the records inside those limits, the keyword filter thins them,
 * and WritePoiResults measures, orders, trims and scrambles the rest. The box is a rectangle and
 * distance serves only for ordering, so a record in a corner can lie farther away than the radius.
 */
#include "places/poi_search.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <numeric>
#include <optional>

#include "frame/geo_constants.h"
#include "frame/latin1.h"
#include "frame/scramble.h"

namespace kavio {

namespace {

constexpr double kMilesPerKilometre = 0.621371192237334;
constexpr double kMapUnitsPerKilometre = 6710.8864;               // 2^28 / 40000
constexpr double kKilometresPerMapUnit = 0.00014901161193847656;  // 40000 / 2^28
// Field numbers count from 0, so the keyword is looked for in the fourth field and the third is
// dropped on output.
constexpr std::size_t kKeywordField = 3;
constexpr std::size_t kDroppedField = 2;
constexpr int kDistanceDecimals = 2;
constexpr std::string_view kSpaces = " \t\r\n\v\f";

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kSpaces);
  // Blank text must leave here, since substr throws when given npos as its start.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
}

int32_t ToMapUnits(double degrees) { return static_cast<int32_t>(std::round(MapUnitsFromDegrees(degrees))); }

double DistanceOf(const PoiSearchBox& box, std::string_view record) {
  // A coordinate that does not parse counts as 0 here instead of failing the record.
  const double latitude = ParsePoiCoordinate(PoiRecordField(record, 0)).value_or(0);
  const double longitude = ParsePoiCoordinate(PoiRecordField(record, 1)).value_or(0);
  return PoiDistance(box, latitude, longitude);
}

std::string DistanceText(double distance) {
  char text[64];
  // to_chars ignores the locale, so the decimal sign in the file is always a point.
  const auto result = std::to_chars(text, text + sizeof text, distance, std::chars_format::fixed, kDistanceDecimals);
  return std::string(text, result.ptr);
}

}  // namespace

PoiSearchBox MakePoiSearchBox(double latitude, double longitude, double radius, bool miles) {
  // Clamped first, because the scale, the edges and the centre below are all derived from these
  // two values.
  latitude = std::clamp(latitude, -kMaxLatitude, kMaxLatitude);
  longitude = std::clamp(longitude, -kMaxLongitude, kMaxLongitude);
  const double kilometres = miles ? radius * kKilometresPerMile : radius;
  // The radius is rounded to whole map units before it becomes degrees: 10 km is 67108.864 units
  // and counts as 67109.
  const double halfDegrees = DegreesFromMapUnits(std::round(kilometres * kMapUnitsPerKilometre));
  PoiSearchBox box;
  box.miles = miles;
  // At latitude 60 the scale is 0.5, so the box reaches twice as many degrees east and west as it
  // does north and south.
  box.eastWestScale = std::cos(latitude * std::numbers::pi / 180.0);
  // Near a pole a degree of longitude shrinks to nothing: the box then spans every longitude.
  const double halfLongitude =
      box.eastWestScale * kMaxLongitude > halfDegrees ? halfDegrees / box.eastWestScale : kMaxLongitude;
  box.latitudeMin = latitude - halfDegrees;
  box.latitudeMax = latitude + halfDegrees;
  box.longitudeMin = longitude - halfLongitude;
  box.longitudeMax = longitude + halfLongitude;
  box.centreLatitude = ToMapUnits(latitude);
  box.centreLongitude = ToMapUnits(longitude);
  return box;
}

double PoiDistance(const PoiSearchBox& box, double latitude, double longitude) {
  const double north = std::round(MapUnitsFromDegrees(latitude)) - box.centreLatitude;
  const double east = (std::round(MapUnitsFromDegrees(longitude)) - box.centreLongitude) * box.eastWestScale;
  // Distance on a flat plane, cut to whole units before scaling. With 30000 units north and 80000
  // east at scale 0.5, the sides are 30000 and 40000, the result 50000 units, or about 7.45 km.
  const double kilometres = std::trunc(std::sqrt(north * north + east * east)) * kKilometresPerMapUnit;
  return box.miles ? kilometres * kMilesPerKilometre : kilometres;
}

bool PoiQuickScan::Feed(std::string_view storedChunk) {
  plain_.assign(storedChunk);
  // XOR with the same value undoes itself, so this call unscrambles here and scrambles in
  // WritePoiResults. It must come before the splitter, which looks for the plain "*".
  ScrambleXor7F(plain_);
  splitter_.Feed(plain_, [this](std::string_view record) { Take(record); });
  return !done_;
}

// The file is sorted by latitude: the first record north of the box ends the search.
void PoiQuickScan::Take(std::string_view record) {
  // The chunk that ended the search may hold further records; they still arrive here and are
  // dropped.
  if (done_) return;
  const std::size_t bar = record.find('|');
  if (bar == std::string_view::npos) return;
  const std::optional<double> latitude = ParsePoiCoordinate(record.substr(0, bar));
  // A latitude out of range is skipped before the northern test. Otherwise one damaged record
  // reading 95 would look like the end of the box and cut off everything after it.
  if (!latitude || std::fabs(*latitude) > kMaxLatitude || *latitude < box_.latitudeMin) return;
  if (*latitude > box_.latitudeMax) {
    done_ = true;
    return;
  }
  const std::optional<double> longitude = ParsePoiCoordinate(PoiRecordField(record, 1));
  if (!longitude || *longitude < box_.longitudeMin || *longitude > box_.longitudeMax) return;
  // Copied, because the view points into data that lasts only for the current Feed.
  records_.emplace_back(record);
}

std::string_view PoiRecordField(std::string_view record, int n) {
  for (int i = 0; i < n; ++i) {
    const std::size_t bar = record.find('|');
    if (bar == std::string_view::npos) return {};
    record.remove_prefix(bar + 1);
  }
  // The result is a view into the caller's record and lives no longer than it. From "1|2||Cafe",
  // field 2 is empty, field 3 is "Cafe" and field 4 is empty again.
  return Trimmed(record.substr(0, record.find('|')));
}

void FilterPoiRecordsByKeyword(std::vector<std::string>& records, const CString& keyword) {
  if (keyword.IsEmpty()) return;
  CString wanted = keyword;
  wanted.MakeUpper();
  std::erase_if(records, [&wanted](const std::string& record) {
    CString name = WidenLatin1(PoiRecordField(record, kKeywordField));
    // Both sides are upper-cased, so case does not matter, and the keyword may stand anywhere in
    // the name.
    return name.MakeUpper().Find(wanted.GetString()) < 0;
  });
}

std::vector<std::size_t> PoiDistanceOrder(const std::vector<double>& distances, std::size_t limit) {
  std::vector<std::size_t> order(distances.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Each pass settles one position, so only as many passes run as results are wanted. Distances 3,
  // 1, 2 with limit 1 give the order 1, 0, 2: the first entry is final, the rest is not sorted.
  // Equal distances need not keep their file order, since an exchange can carry an earlier record
  // behind a later one.
  const std::size_t passes = std::min(limit, order.size());
  for (std::size_t i = 0; i < passes; ++i)
    for (std::size_t j = i + 1; j < order.size(); ++j)
      if (distances[order[j]] < distances[order[i]]) std::swap(order[i], order[j]);
  return order;
}

std::string DropPoiThirdField(std::string_view record) {
  std::string out;
  // One byte more than the input, because the last field also gets a "|": "a|b" becomes "a|b|",
  // while "a|b|c|d" becomes "a|b|d|".
  out.reserve(record.size() + 1);
  std::size_t field = 0;
  while (true) {
    const std::size_t bar = record.find('|');
    if (field != kDroppedField) {
      out.append(record.substr(0, bar));
      out += '|';
    }
    if (bar == std::string_view::npos) break;
    record.remove_prefix(bar + 1);
    ++field;
  }
  return out;
}

std::string WritePoiResults(const std::vector<std::string>& records, const PoiSearchBox& box, int limit) {
  std::vector<double> distances;
  distances.reserve(records.size());
  for (const std::string& record : records) distances.push_back(DistanceOf(box, record));
  // A negative limit counts as 0, which would otherwise turn into a huge unsigned number.
  const std::size_t count = std::min(records.size(), static_cast<std::size_t>(std::max(limit, 0)));
  const std::vector<std::size_t> order = PoiDistanceOrder(distances, count);
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out += DropPoiThirdField(records[order[i]]);
    // The distance directly follows the "|" that closes the last field, so it becomes a field of
    // its own: "a|b|c|d" at 1.234 is written as "a|b|d|1.23*".
    out += DistanceText(distances[order[i]]);
    out += '*';
  }
  ScrambleXor7F(out);
  return out;
}

std::string SearchQuickCategoryBytes(std::string_view storedBytes, const PoiSearchBox& box, int limit,
                                     const CString& keyword) {
  PoiQuickScan scan(box);
  // All the bytes go in as one chunk, so the result of Feed is not needed; the cut keeps the same
  // size limit as reading from a file.
  scan.Feed(storedBytes.substr(0, kQuickCategoryFileMaxBytes));
  FilterPoiRecordsByKeyword(scan.Records(), keyword);
  if (scan.Records().empty()) return {};
  return WritePoiResults(scan.Records(), box, limit);
}

}  // namespace kavio
