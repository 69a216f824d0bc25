// The recent-destinations file: eleven 32-bit little-endian lengths, a 32-bit count
// (1 to 11), then the texts back to back, most recent first, each at most 127 bytes of
// 8-bit text. Bytes after the last text may be left from an older, longer file; readers
// ignore them. Plain functions over bytes and lists; the callers do the file work.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cstring.h"

namespace kavio {

inline constexpr size_t kRecentDestinationSlots = 11;
inline constexpr size_t kRecentTextMaxBytes = 127;
inline constexpr size_t kRecentHeaderBytes = (kRecentDestinationSlots + 1) * 4;
// No readable file needs more bytes than this; a reader reads at most this many.
inline constexpr size_t kRecentFileMaxBytes = kRecentHeaderBytes + kRecentDestinationSlots * kRecentTextMaxBytes;

// The stored 8-bit texts, most recent first.
using RecentDestinations = std::vector<std::string>;

// The texts of a file's bytes, or nothing for a damaged file: shorter than its header, a
// count of 0 or above 11, a length above 127, texts running past the end, or a NUL byte in
// a text (the writer never writes one).
std::optional<RecentDestinations> ParseRecentDestinations(std::string_view bytes);

// The file's bytes for 1 to 11 texts of at most 127 bytes each; unused lengths are 0.
std::string SerializeRecentDestinations(const RecentDestinations& texts);

// Records `text` (8-bit, already fitted) in front of the list: a stored copy moves to the
// front, a new text pushes the oldest of eleven out. False when the text is already the
// most recent and the list is unchanged, so that nothing needs writing.
bool RecordRecentDestination(RecentDestinations& texts, const std::string& text);

// The 8-bit form of a destination text ("first!second!third!y, x"), made to fit a slot by
// shortening its first field; the point, the last field, is always kept whole. Nothing
// when even an empty first field leaves the text too long.
std::optional<std::string> FitRecentDestination(const CString& text);

// The chooser's row for a stored text: third field + " " (when not empty), then the first
// and second fields joined by ", " (an empty one left out with its comma).
CString RecentDestinationRow(const CString& text);

}  // namespace kavio
