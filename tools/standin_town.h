// What the stand-in service says about the sample town: its traffic markets and their traffic,
// the friends who move about it, and the points of its streets. Texts are 8-bit (Latin-1), as
// the service sends them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "online_replies.h"
#include "town_pois.h"

namespace standin {

struct Degrees {
  double lat = 0, lon = 0;
};

struct Market {
  std::string code;  // the place's postal code
  std::string city;
};

class SampleTown {
 public:
  // `cameraLink` is the stream link of the town's one traffic camera.
  explicit SampleTown(std::string cameraLink);

  const std::vector<Market>& Markets() const { return markets_; }
  // The traffic reply of a market; none for a code the list does not hold.
  std::optional<std::string> Traffic(const std::string& marketCode) const;

  // The friends of every user, and where they are after `updates` position updates.
  std::vector<replies::Friend> Friends(long updates) const;

  // The middle of a street of the town, its name compared without letter case (8-bit or
  // UTF-8); none for a street the town does not have.
  std::optional<Degrees> StreetPoint(const std::string& name) const;
  Degrees Centre() const { return centre_; }

  // The POI reply: the town's POIs within `radius` miles of `from`, of category `code` (empty:
  // every category), whose name holds `keyword` (letter case ignored, 8-bit or UTF-8), nearest
  // first, at most `limit`; each with its distance in miles ("%.2f") after the tenth "|".
  struct PoiQuery {
    Degrees from;
    double radius = 0;
    int limit = 0;
    std::string code, keyword;
  };
  std::string Pois(const PoiQuery& query) const;

 private:
  struct Road {
    std::string name, city;  // Latin-1
    int priority = 0;
    std::vector<Degrees> points;
  };
  std::vector<replies::Segment> SegmentsOf(const std::string& city) const;
  std::vector<Degrees> PathOf(const std::string& street) const;

  std::vector<Road> roads_;
  std::vector<townmap::TownPoi> pois_;
  std::vector<Market> markets_;
  Degrees centre_;
  std::string cameraLink_;
};

// UTF-8 to Latin-1; characters beyond Latin-1 become '?'.
std::string Latin1(const std::string& utf8);

}  // namespace standin
