// What the stand-in service says about the sample town: its traffic markets and their traffic,
// the friends who move about it, and the points of its streets. Texts are 8-bit (Latin-1), as
// the service sends them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "online_replies.h"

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

 private:
  struct Road {
    std::string name, city;  // Latin-1
    int priority = 0;
    std::vector<Degrees> points;
  };
  std::vector<replies::Segment> SegmentsOf(const std::string& city) const;
  std::vector<Degrees> PathOf(const std::string& street) const;

  std::vector<Road> roads_;
  std::vector<Market> markets_;
  Degrees centre_;
  std::string cameraLink_;
};

// UTF-8 to Latin-1; characters beyond Latin-1 become '?'.
std::string Latin1(const std::string& utf8);

}  // namespace standin
