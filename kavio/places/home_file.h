// The home file: one 8-bit text "latitude,longitude" in decimal degrees with six decimals,
// in the C notation whatever the process locale, no line end. Plain functions; the callers
// do the file work.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <fixcalc.h>

namespace kavio {

// Readers look at no more than this many bytes of the file.
inline constexpr size_t kHomeReadBytes = 31;

// "%f" of a number: six decimals, the C notation whatever the process locale.
std::string FormatDegrees(double degrees);

// Degrees as the user types or the file keeps them: blanks around, a sign, digits with one
// optional point, at least one digit; nothing else (from_chars alone would also take
// exponents, "inf" and "nan"). The C notation whatever the process locale.
std::optional<double> ReadDegrees(std::string_view text);

// "%f,%f" of the position: "12.500000,-45.250000".
std::string FormatHomeText(double latitude, double longitude);

// The home's point in map units (each coordinate truncated toward zero), read from the
// file's first kHomeReadBytes bytes; nothing when those are not two decimal numbers
// (blanks around them, a sign, digits with one optional point) separated by a ',', or
// name a point outside the world.
std::optional<BinPoint> ReadHomeText(std::string_view bytes);

}  // namespace kavio
