// The recorded trip's files and rules without windows or files: the bytes of a trip file,
// the lines of its log, when the recorder takes a point, and the names a user may type.
#pragma once

#include <fixcalc.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/cstring.h"
#include "platform/geometry.h"

struct GpsFix;

namespace kavio {

// The trip file: UTF-16LE without byte-order mark, one "y!x\n" line per point in map units.
std::string TripFileBytes(const std::vector<BinPoint>& points);

// The largest trip file shown again: a trip of 100,000 points takes about 4.4 MB, so this
// holds trips of well over 150,000 points; a larger file is refused whole.
inline constexpr std::size_t kTripFileMaxBytes = std::size_t{8} << 20;

// The points of a trip file's bytes, in file order. A line may end in CR LF; a last line
// without its line feed is the rest of a cut write and is dropped. Lines that are not two decimal numbers joined by
// '!', lines longer than the writer ever writes and points outside the world are skipped; an odd last byte is ignored.
std::vector<BinPoint> ReadTripFileBytes(std::string_view bytes);

// The trip log's first line, 8-bit, ended by CR LF.
std::string TripLogHeader();

// One log line for a taken point: the fix's position, altitude, speed (halved while the
// simulation drives) and course, then the local date and time. Numbers of any size fit.
std::string TripLogLine(const GpsFix& fix, bool simulating, const SYSTEMTIME& localTime);

// The ticks a recording waits between points, unless the setting gives another.
constexpr int kDefaultTripPeriod = 30;

// One tick of the recorder: TRUE when a point is to be taken at `current`. The counter
// counts ticks since the last point; a point is due once it passes `period` and the
// position has moved more than 100 map units on either axis since `last`. Without a last
// point (a recording just started) only the period counts.
bool IsTripPointDue(int& tickCounter, int period, const std::optional<BinPoint>& last, BinPoint current);

// The screen points a trace draws, in order: the first always, each later one only when it
// lies more than `gap` pixels from the last drawn point on the x or the y axis.
std::vector<POINT> ThinTracePoints(const std::vector<POINT>& screen, int gap);

// A typed name as the one file name it must be: no folder separator, no drive colon, no
// control character, not empty, "." or "..". FALSE for any other name.
bool IsSingleFileName(const CString& name);

// The name with `extension` (".trp", ".txt") added unless it already ends with it, letter
// case ignored.
CString WithExtension(const CString& name, const char16_t* extension);

// The log beside a trip: the trip path with its ".trp" replaced by ".txt" (added when the
// path has no such extension).
CString TripLogPath(const CString& tripPath);

}  // namespace kavio
