// The live-traffic files (kavio/places/traffic_files.cpp) and the incident text's parser
// (kavio/frame/traffic_parse.cpp). The first byte picks the reader (even: the city list,
// odd: the traffic file), the rest is the stored file. Checks: the list keeps at most 98
// rows, a code and a name each, no name holding a CR and no code a CR or "!"; the traffic
// file keeps at most 2048 segments, all inside the world, an incident text within its
// bound, and its incidents and cameras within their limits, inside the world.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "frame/utility.h"
#include "places/traffic_files.h"

namespace {

constexpr LONG kWorldX = 180 * 745655;
constexpr LONG kWorldY = 90 * 745655;
constexpr int32_t kWorldLon = 18'000'000;
constexpr int32_t kWorldLat = 9'000'000;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken invariant: %s\n", what);
  std::abort();
}

bool InWorld(const POINT& p) { return p.x >= -kWorldX && p.x <= kWorldX && p.y >= -kWorldY && p.y <= kWorldY; }

void CityList(std::string_view bytes) {
  const kavio::TrafficCityList list = kavio::ReadTrafficCityList(bytes);
  Check(list.names.size() == list.codes.size(), "a code per name");
  Check(list.names.size() <= static_cast<size_t>(kavio::kMaxTrafficCities), "at most 98 cities");
  for (size_t i = 0; i < list.names.size(); ++i) {
    Check(list.names[i].Find(u'\r') < 0, "a name ends at its CR");
    Check(list.codes[i].Find(u'\r') < 0 && list.codes[i].Find(u'!') < 0, "a code ends at its '!'");
  }
}

void TrafficFile(std::string_view bytes) {
  const kavio::TrafficFile file = kavio::ReadTrafficFile(bytes.substr(0, kavio::kTrafficFileReadLimit));
  Check(file.segments.size() <= static_cast<size_t>(kavio::kMaxTrafficSegments), "at most 2048 segments");
  for (const kavio::TrafficSegment& s : file.segments)
    Check(s.lat >= -kWorldLat && s.lat <= kWorldLat && s.lon >= -kWorldLon && s.lon <= kWorldLon,
          "segments inside the world");
  if (file.status != kavio::TrafficFileStatus::kRead) return;
  Check(file.incidentText.size() <= kavio::kTrafficIncidentTextMaxBytes, "the incident text within its bound");
  std::vector<CString> texts;
  std::vector<POINT> points;
  std::vector<TrafficExtra> cameras;
  const int count = ParseTrafficIncidents(file.incidentText, texts, points, cameras);
  Check(count == static_cast<int>(texts.size()) && texts.size() == points.size(), "a text and point per incident");
  Check(count <= kMaxTrafficIncidents && cameras.size() <= static_cast<size_t>(kMaxTrafficExtras), "the limits");
  for (const POINT& p : points) Check(InWorld(p), "incidents inside the world");
  for (const TrafficExtra& c : cameras) Check(InWorld(c.point), "cameras inside the world");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0)
    CityList(bytes);
  else
    TrafficFile(bytes);
  return 0;
}
