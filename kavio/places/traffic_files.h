// The live-traffic files as stored in "\My Documents\": the city list (market codes and city
// names) and the traffic file (city byte, segment records, end record, incident text). Pure
// readers over the files' bytes, without windows or files, so that tests and the fuzz target
// call them directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cstring.h"

namespace kavio {

inline constexpr char16_t kTrafficCityListPath[] = u"\\My Documents\\mTraffic.lst";
inline constexpr char16_t kTrafficFilePath[] = u"\\My Documents\\mTraffic.dat";

// The list offers at most this many cities; the pick list adds "Refresh This List...".
inline constexpr int kMaxTrafficCities = 98;
// 98 rows of a market code and a city name take a few kilobytes; a larger list file is
// damaged and is not read.
inline constexpr std::size_t kTrafficCityListMaxBytes = std::size_t{64} << 10;

struct TrafficCityList {
  std::vector<CString> codes;
  std::vector<CString> names;
};

// The rows of a stored city list (every byte XOR 0x7F): "code!name\r\n" each. A first line
// that is exactly "$BRISEL" is the reply's marker and no row. A row without "!" before its CR
// is skipped; a name without a CR after it ends the list; at most kMaxTrafficCities rows.
TrafficCityList ReadTrafficCityList(std::string_view storedBytes);

inline constexpr int kMaxTrafficSegments = 2048;
inline constexpr std::size_t kTrafficRecordSize = 11;
// 99 incidents and 32 cameras of a few hundred characters each fit many times over.
inline constexpr std::size_t kTrafficIncidentTextMaxBytes = std::size_t{256} << 10;
// The most of a traffic file that is ever read: the city byte, the segments, the end record
// and the longest incident text, plus one byte that tells a longer text apart.
inline constexpr std::size_t kTrafficFileReadLimit =
    1 + kTrafficRecordSize * (kMaxTrafficSegments + 1) + kTrafficIncidentTextMaxBytes + 1;

// One reported road point: 0.00001 degree units, miles per hour, direction 0 (none) or 1 to
// 8 in eighths of a turn.
struct TrafficSegment {
  int32_t lat = 0;
  int32_t lon = 0;
  int16_t speed = 0;
  uint8_t direction = 0;
};

enum class TrafficFileStatus {
  kRead,
  kTooShort,  // fewer than 2 bytes: no traffic file
  kDamaged,   // an incident text beyond its bound
};

struct TrafficFile {
  TrafficFileStatus status = TrafficFileStatus::kTooShort;
  int city = 0;
  // The records before the end record (all whole records without one), at most
  // kMaxTrafficSegments read; those outside the world are left out.
  std::vector<TrafficSegment> segments;
  bool hasEndRecord = false;
  std::string incidentText;
};

// The traffic file from its first kTrafficFileReadLimit bytes (all of a shorter file).
TrafficFile ReadTrafficFile(std::string_view bytes);

}  // namespace kavio
