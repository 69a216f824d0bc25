// The favorites' texts outside the book: the lines of the export file and a coordinate typed
// in degrees. Plain functions; the callers ask and write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavio {

// "NAME, latitude, longitude\r\n" of an entry, the degrees with six decimals in the C
// notation. Nothing for an entry without a point in the world (a hand-edited book).
std::optional<std::string> FavoriteExportLine(std::string_view entry);

// The export file: one line per entry that has a point, in the book's order.
std::string FavoritesExportText(const std::vector<std::string>& entries);

// Degrees typed by the user in map units, truncated toward zero: nothing for a text that is
// not a decimal number or lies past +-limitDegrees.
std::optional<int32_t> TypedMapUnits(std::string_view text, double limitDegrees);

}  // namespace kavio
