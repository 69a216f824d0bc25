/*
 * Decodes the two live-traffic files from bytes already in memory. The city list is unscrambled in
 * a copy and consumed row by row from the front; the traffic file is walked in fixed-size records
 * after its city byte. Where input stops early, both readers return what they had gathered by
 * then.
 */
#include "places/traffic_files.h"

#include <cstdlib>

#include "frame/latin1.h"
#include "frame/scramble.h"

namespace kavio {

namespace {

constexpr std::string_view kMarkerLine = "$BRISEL\r\n";
constexpr std::string_view kEndRecordTag = "Dat";
constexpr std::size_t kEndTagOffset = 8;
constexpr std::size_t kSpeedOffset = 8;
constexpr std::size_t kDirectionOffset = 10;
// 0.00001 degree units of the poles and of the date line.
constexpr int64_t kMaxLatUnits = 9'000'000;
constexpr int64_t kMaxLonUnits = 18'000'000;

// Indexing is unchecked: four bytes must exist from `at`, which ReadTrafficFile ensures by cutting
// a whole record first. Going through unsigned char stops a byte such as 0xFF from sign-extending
// over the higher ones.
int32_t Int32At(std::string_view bytes, std::size_t at) {
  uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return static_cast<int32_t>(value);
}

int16_t Int16At(std::string_view bytes, std::size_t at) {
  const auto low = static_cast<unsigned char>(bytes[at]);
  const auto high = static_cast<unsigned char>(bytes[at + 1]);
  return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}

// llabs works on the widened value, so even the lowest int32_t has a magnitude that fits and is
// rejected.
bool IsInWorld(const TrafficSegment& s) {
  return std::llabs(s.lat) <= kMaxLatUnits && std::llabs(s.lon) <= kMaxLonUnits;
}

}  // namespace

TrafficCityList ReadTrafficCityList(std::string_view storedBytes) {
  std::string text(storedBytes);
  ScrambleXor7F(text);
  std::string_view rest = text;
  if (rest.starts_with(kMarkerLine)) rest.remove_prefix(kMarkerLine.size());
  TrafficCityList list;
  while (static_cast<int>(list.names.size()) < kMaxTrafficCities) {
    const std::size_t bang = rest.find('!');
    const std::size_t cr = rest.find('\r');
    if (bang == std::string_view::npos) break;
    // Without any CR, cr is npos, the largest value, so this test fails and the nameEnd check ends
    // the loop.
    if (cr < bang) {  // a row without "!": its text is no market code
      rest.remove_prefix(std::min(cr + 2, rest.size()));
      continue;
    }
    const std::size_t nameEnd = rest.find('\r', bang + 1);
    if (nameEnd == std::string_view::npos) break;
    list.codes.push_back(WidenLatin1(rest.substr(0, bang)));
    list.names.push_back(WidenLatin1(rest.substr(bang + 1, nameEnd - bang - 1)));
    rest.remove_prefix(std::min(nameEnd + 2, rest.size()));
  }
  return list;
}

TrafficFile ReadTrafficFile(std::string_view bytes) {
  TrafficFile file;
  if (bytes.size() < 2) return file;
  file.status = TrafficFileStatus::kRead;
  file.city = static_cast<unsigned char>(bytes[0]);
  std::size_t at = 1;
  int recordsRead = 0;
  while (at + kTrafficRecordSize <= bytes.size()) {
    const std::string_view record = bytes.substr(at, kTrafficRecordSize);
    at += kTrafficRecordSize;
    // The tag lies over the speed and direction bytes, so a segment of speed 24900 (0x6144) and
    // direction 116 would read as the end record.
    if (record.substr(kEndTagOffset) == kEndRecordTag) {
      file.hasEndRecord = true;
      file.incidentText = std::string(bytes.substr(at));
      // Only the status changes: the segments and the overlong text stay in the result, so callers
      // must look at status first.
      if (file.incidentText.size() > kTrafficIncidentTextMaxBytes) file.status = TrafficFileStatus::kDamaged;
      break;
    }
    // After the last segment there is room for the end record only.
    if (recordsRead == kMaxTrafficSegments) break;
    // Counted before the world test, so left-out records use up the limit too.
    ++recordsRead;
    const TrafficSegment segment{Int32At(record, 0), Int32At(record, 4), Int16At(record, kSpeedOffset),
                                 static_cast<uint8_t>(record[kDirectionOffset])};
    if (IsInWorld(segment)) file.segments.push_back(segment);
  }
  return file;
}

}  // namespace kavio
