/*
 * Answers queries about the sample town for places, traffic and friends, all from the map that
 * townmap::lehtola() gives. The constructor turns names into Latin-1 and points into degrees and
 * keeps the markets, the named roads and the POIs; the queries are const and only read them.
 * PathOf joins the pieces of a street, and the incidents, the camera and the friends get their
 * positions through it. SegmentsOf walks the roads of one city instead. Pois and Traffic leave the
 * reply format to the replies functions.
 */
#include "standin_town.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <set>
#include <utility>

#include "frame/map_units.h"
#include "town_layout.h"

namespace standin {

namespace {

constexpr double kSegmentUnitsPerDegree = 100000.0;
constexpr int kMaxSegments = 2048;  // what a traffic file holds at most
// Main roads and collector streets carry traffic; the minor streets would only crowd the map.
constexpr int kTrafficPriority = 3;
// Speeds in mph cycled along the roads, so that every speed class shows.
constexpr int16_t kSpeeds[] = {8, 12, 22, 28, 36, 42, 50, 62};
constexpr size_t kSpeedCount = std::size(kSpeeds);
constexpr int kOctants = 8;
constexpr double kEarthRadiusMiles = 3958.8;

struct Walker {
  const char* id;
  const char* name;
  const char* street;
  bool roundTrip;  // back and forth along the street, else round and round
};
constexpr Walker kWalkers[] = {{"anna@lehtola.fi", "Anna", "Keskuskatu", true},
                               {"ville@lehtola.fi", "Ville", "Torikierto", false}};
constexpr char kCameraStreet[] = "Torikierto";

struct IncidentAt {
  const char* street;
  replies::Incident text;
};
// The positions are left out here; Traffic fills in lat and lon from the street.
const IncidentAt kIncidents[] = {
    {"Keskuskatu", {"Roadworks", "Keskuskatu", "One lane closed", "Expect delays", "2", "Mon 07:00", "Fri 18:00"}},
    {"Asemakatu", {"Accident", "Asemakatu", "Both lanes blocked", "Police on site", "4", "Today 08:10", "09:30"}},
};

// Latitude comes first in Degrees, so y goes before x.
Degrees ToDegrees(const BinPoint& p) { return {kavio::DegreesFromMapUnits(p.y), kavio::DegreesFromMapUnits(p.x)}; }

// Rounds to the nearest hundred-thousandth of a degree: 25.5 becomes 2550000. Even 180 degrees
// stays far inside 32 bits.
int32_t SegmentUnits(double degrees) { return static_cast<int32_t>(std::lround(degrees * kSegmentUnitsPerDegree)); }

// Tells UTF-8 queries from Latin-1 ones by the pattern of lead and following bytes. Latin-1
// "Mänty" fails: its 0xE4 announces two more bytes, but 'n' is no continuation byte. Plain ASCII
// passes and reads the same either way.
bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) continue;
    const int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : -1;
    if (more < 0 || i + more >= text.size()) return false;
    for (int k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += more;
  }
  return true;
}

// Latin-1 letters upper-cased, so that a name the program sends upper-cased finds its street.
std::string UpperLatin1(std::string text) {
  for (char& c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Lower and upper case lie 0x20 apart. 0xF7 is the division sign, not a letter, and 0xDF and
    // 0xFF stay because Latin-1 has no upper case for them.
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) c = static_cast<char>(u - 0x20);
  }
  return text;
}

// The road attribute reads "<p>21|country\zip\hours|city\\\\region".
std::string CityOf(const townmap::Feature& road) {
  if (road.attributes.empty()) return {};
  const std::string& place = road.attributes.front();
  // Without a '|', rfind gives npos and adding 1 wraps to 0, so the text is read from its start.
  // Without a backslash, substr runs to the end.
  const size_t start = place.rfind('|') + 1;
  return place.substr(start, place.find('\\', start) - start);
}

// The digit before "71" is the road's priority, which the constructor reads from the same code.
bool IsRoad(const townmap::Feature& f) { return f.code.size() >= 3 && f.code.compare(1, 2, "71") == 0; }

// Codes run counterclockwise from 1 for east: 3 is north, 5 west, 7 south. Due south gives octant
// -2, which wraps to 6 and becomes 7. Longitude is scaled by the cosine of the latitude first, or
// directions would lean east-west this far north.
uint8_t DirectionCode(const Degrees& from, const Degrees& to) {
  const double east = (to.lon - from.lon) * std::cos(from.lat * std::numbers::pi / 180);
  const double north = to.lat - from.lat;
  const long octant = std::lround(std::atan2(north, east) / (std::numbers::pi / 4));
  return static_cast<uint8_t>((octant % kOctants + kOctants) % kOctants + 1);
}

// Short distances on the sphere: east-west differences shrink with the latitude.
double MilesBetween(const Degrees& a, const Degrees& b) {
  // One degree of latitude comes to about 69 miles; at 61 degrees north a degree of longitude is
  // only about 33.5.
  constexpr double kRadians = std::numbers::pi / 180;
  const double east = (b.lon - a.lon) * std::cos((a.lat + b.lat) / 2 * kRadians);
  return std::hypot(east, b.lat - a.lat) * kRadians * kEarthRadiusMiles;
}

std::string MilesText(double miles) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", miles);
  return text;
}

}  // namespace

std::string Latin1(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
      // The two low bits of the lead byte go above the six of the next: 0xC3 0xA4 gives 0xC0 |
      // 0x24 = 0xE4, "ä".
      out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else if (c >= 0xC0) {
      // A character outside Latin-1 becomes a single '?', its remaining bytes skipped. A
      // continuation byte with no lead is dropped.
      out += '?';
      while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) ++i;
    }
  }
  return out;
}

SampleTown::SampleTown(std::string cameraLink) : cameraLink_(std::move(cameraLink)) {
  const townmap::GeneratedMap map = townmap::lehtola();
  centre_ = ToDegrees(map.startCentre);
  // The order matters: Traffic treats the first market as the town itself.
  for (const townmap::Place& place : map.places) markets_.push_back({place.zip, Latin1(place.city)});
  for (const townmap::Feature& f : map.features) {
    // Roads without a name, or whose value starts with ':', are left out, so no query finds them.
    if (!IsRoad(f) || f.value.empty() || f.value.front() == ':') continue;
    Road road{Latin1(f.value), Latin1(CityOf(f)), f.code.front() - '0', {}};
    for (const BinPoint& p : f.points) road.points.push_back(ToDegrees(p));
    roads_.push_back(std::move(road));
  }
  pois_ = townmap::townPois(map);
}

std::string SampleTown::Pois(const PoiQuery& query) const {
  // Keyword and names are compared as upper-case Latin-1, whichever encoding the query came in. An
  // empty keyword matches every POI, as an empty code matches every category.
  const std::string wanted = UpperLatin1(IsUtf8(query.keyword) ? Latin1(query.keyword) : query.keyword);
  std::vector<std::pair<double, const townmap::TownPoi*>> found;
  for (const townmap::TownPoi& poi : pois_) {
    const double miles = MilesBetween(query.from, {townmap::latitudeOf(poi), townmap::longitudeOf(poi)});
    if (miles > query.radius || (!query.code.empty() && poi.code != query.code)) continue;
    if (UpperLatin1(poi.name).find(wanted) == std::string::npos) continue;
    found.emplace_back(miles, &poi);
  }
  // Sorted before the cut, so that the limit keeps the nearest. Only the distance is compared;
  // comparing whole pairs would order ties by pointer.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (found.size() > static_cast<size_t>(std::max(query.limit, 0)))
    found.resize(static_cast<size_t>(std::max(query.limit, 0)));
  std::vector<poiwrite::PoiRecord> records;
  for (const auto& [miles, poi] : found) records.push_back(townmap::poiRecord(*poi, MilesText(miles)));
  return replies::PoiReply(records);
}

std::vector<replies::Segment> SampleTown::SegmentsOf(const std::string& city) const {
  std::vector<replies::Segment> segments;
  // Positions already used, in rounded units: where roads meet, the first one gives the segment.
  std::set<std::pair<int32_t, int32_t>> seen;
  for (size_t r = 0; r < roads_.size(); ++r) {
    const Road& road = roads_[r];
    // At least two points, because the last one takes its direction from the point before it.
    if (road.city != city || road.priority < kTrafficPriority || road.points.size() < 2) continue;
    for (size_t i = 0; i < road.points.size(); ++i) {
      const Degrees& p = road.points[i];
      const replies::Segment s{
          SegmentUnits(p.lat), SegmentUnits(p.lon), kSpeeds[(r * 3 + i) % kSpeedCount],
          i + 1 < road.points.size() ? DirectionCode(p, road.points[i + 1]) : DirectionCode(road.points[i - 1], p)};
      if (!seen.insert({s.lat, s.lon}).second) continue;
      segments.push_back(s);
      // Stops exactly at the limit, so roads later in the list go without traffic.
      if (static_cast<int>(segments.size()) == kMaxSegments) return segments;
    }
  }
  return segments;
}

// An unknown market code gives nullopt, which differs from a known market that has no segments.
std::optional<std::string> SampleTown::Traffic(const std::string& marketCode) const {
  const auto market =
      std::find_if(markets_.begin(), markets_.end(), [&](const Market& m) { return m.code == marketCode; });
  if (market == markets_.end()) return std::nullopt;
  std::vector<replies::Incident> incidents;
  std::vector<replies::MarkedPoint> cameras;
  // The town itself has the incidents and the camera; its villages have traffic alone.
  if (market == markets_.begin()) {
    for (const IncidentAt& at : kIncidents) {
      // An incident whose street is not on the map is left out rather than placed at 0, 0.
      if (const auto point = StreetPoint(at.street)) {
        replies::Incident incident = at.text;
        incident.lat = point->lat;
        incident.lon = point->lon;
        incidents.push_back(incident);
      }
    }
    if (const auto point = StreetPoint(kCameraStreet))
      cameras.push_back({std::string(kCameraStreet) + " camera", cameraLink_, point->lat, point->lon});
  }
  return replies::TrafficReply(SegmentsOf(market->city), incidents, cameras);
}

// Joins the pieces in map order and drops a point equal to the one before it, where two pieces
// meet. A closed street still ends on its starting point. An unknown street gives an empty path.
std::vector<Degrees> SampleTown::PathOf(const std::string& street) const {
  const std::string wanted = UpperLatin1(IsUtf8(street) ? Latin1(street) : street);
  std::vector<Degrees> path;
  for (const Road& road : roads_) {
    if (UpperLatin1(road.name) != wanted) continue;
    for (const Degrees& p : road.points)
      if (path.empty() || p.lat != path.back().lat || p.lon != path.back().lon) path.push_back(p);
  }
  return path;
}

std::optional<Degrees> SampleTown::StreetPoint(const std::string& name) const {
  const std::vector<Degrees> path = PathOf(name);
  if (path.empty()) return std::nullopt;
  // The middle by count of points, not by distance: index 2 of five.
  return path[path.size() / 2];
}

std::vector<replies::Friend> SampleTown::Friends(long updates) const {
  std::vector<replies::Friend> friends;
  for (const Walker& w : kWalkers) {
    const std::vector<Degrees> path = PathOf(w.street);
    replies::Friend f{w.id, w.name, 0, 0};
    if (!path.empty()) {
      const long n = static_cast<long>(path.size());
      // With 5 points the cycle is 8: steps 0 to 4 go out, and 5, 6 and 7 come back over points 3,
      // 2 and 1. A single point needs the other branch, as 2 * 1 - 2 would be a zero divisor.
      const long cycle = w.roundTrip && n > 1 ? 2 * n - 2 : n;
      // `updates` must not be negative, or the remainder could be a negative index. The position
      // depends on this count alone, so the same count gives the same places.
      const long step = updates % cycle;
      const Degrees& p = path[step < n ? step : cycle - step];
      f.lat = p.lat;
      f.lon = p.lon;
    }
    friends.push_back(f);
  }
  return friends;
}

}  // namespace standin
