/*
 * Builds export lines from waypoint book entries and turns typed degrees into map units, leaving
 * the parsing and formatting of numbers to the home file's helpers. An entry without a point is
 * skipped.
 */
#include "places/favorite_texts.h"

#include <cmath>

#include "frame/utility.h"
#include "places/home_file.h"
#include "places/waypoint_book_file.h"

namespace kavio {

std::optional<std::string> FavoriteExportLine(std::string_view entry) {
  const std::optional<BookPoint> point = ParseWaypointPoint(entry);
  if (!point) return std::nullopt;
  return std::string(WaypointEntryName(entry)) + ", " + FormatDegrees(DegreesFromMapUnits(point->y)) + ", " +
         FormatDegrees(DegreesFromMapUnits(point->x)) + "\r\n";
}

std::string FavoritesExportText(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& entry : entries) {
    if (const std::optional<std::string> line = FavoriteExportLine(entry)) text += *line;
  }
  return text;
}

std::optional<int32_t> TypedMapUnits(std::string_view text, double limitDegrees) {
  const std::optional<double> degrees = ReadDegrees(text);
  if (!degrees || std::fabs(*degrees) > limitDegrees) return std::nullopt;
  // The limit was checked in degrees, before the scaling, so the cast gets a bounded value;
  // exactly the limit still passes.
  return static_cast<int32_t>(std::trunc(MapUnitsFromDegrees(*degrees)));
}

}  // namespace kavio
