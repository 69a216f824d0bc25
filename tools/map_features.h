// The features of the generated maps and the codes the map display, the tap
// picker and the route rules read from them (docs/tgx-tools.md, "Conventions
// of the generated maps"). Texts are kept in UTF-8 here and turned into code
// page 1252 when the description is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quadix.h"

namespace townmap {

struct Feature {
  std::string code, name, value;        // the first text triple
  std::vector<std::string> attributes;  // further triples "CODE|NAME|VALUE", ahead of the first point
  std::vector<BinPoint> points;
  // Triples of one stretch: each is placed just ahead of point `before` (at least 1), so that
  // only the segments from point `before` - 1 on carry it.
  struct Switch {
    size_t before;
    std::string triple;
  };
  std::vector<Switch> switches = {};
};

// A road's class string: road class, sub-class, speed class and the width
// digit at position 7; positions 3 to 6 stay blank.
struct RoadClass {
  char roadClass;  // '1' motorway, '2' main road, '3' street, '4' minor street, '8' roundabout, '9' link
  char subClass;   // ' ' ordinary, 'E' ramp that may not be a route end
  char speed;      // 'A' + n: 10 n + 5 km/h
  char width;      // '1'..'4' pixels
  std::string text() const;
};

enum class OneWay { kNo, kAlong, kAgainst };

// Where a road lies: the city of its place attribute and its postal code.
struct Place {
  std::string city;
  std::string zip;
};

// The road feature "<p>71[+-]|class|name" with its place attribute
// "<p>21|FIN\zip\2|city\\\\Etelä-Suomi" (country, postal code, hours from UTC; the
// city as the first of four fields, then the region).
Feature road(int priority, const RoadClass& cls, OneWay oneWay, const std::string& name, const Place& place,
             std::vector<BinPoint> points);

// The restriction and condition triples that the route rules read ("<p>7B", "<p>4B",
// "<p>5B"; docs/tgx-tools.md).
//
// A manoeuvre from one road onto another barred for travel along both roads' point order:
// the ban's begin (" PB", number n) and end (" PE", number n + 1), given to both roads, since
// the route engine matches a ban by one number in both stretches' lists. `condition` (empty:
// barred to everyone) is a rule text such as "A V(10)"; each of the two restrictions gets its
// own copy ("<n>\<rule>").
std::vector<std::string> manoeuvreBan(int priority, int number, const std::string& condition);
// A block or gate on a road ("<p>4B| B0|<n>"), for every vehicle.
std::string gate(int priority, int number);
// A direction sign of a road ("<p>7B<mark>| S<where>|<text>"): where 'B' on the highway piece
// leading into an exit, 'E' at a ramp's end.
std::string sign(int priority, char mark, char where, const std::string& text);

// Line subcategories drawn besides roads: '4' water and railways, '5' boundaries.
enum class LineKind { kRiver, kBrook, kRailway, kBoundary };
Feature line(int priority, LineKind kind, const std::string& name, std::vector<BinPoint> points);

// The six area rows of the display.
enum class AreaRow : char {
  kBuiltUp = '2',
  kIndustrial = '4',
  kAirfield = '6',
  kGreen = '3',  // parks and forests
  kWater = '5',
  kInstitution = '7',
};
// A clockwise ring holds its area ('+'); a clockwise hole ring of the same
// area carries '-'. The ring is closed here.
Feature area(int priority, AreaRow row, const std::string& kind, const std::string& name, std::vector<BinPoint> ring,
             bool hole = false);

// The point rows: '2' settlements, '3' points of interest, '4' services for drivers.
enum class PointRow : char { kSettlement = '2', kInterest = '3', kDriver = '4' };
Feature point(int priority, PointRow row, const std::string& kind, const std::string& name, BinPoint at);

// The descriptor bit set: the priority bit and the subcategory bits of the
// feature's class.
uint32_t bitSetOf(const std::string& code);

int priorityOf(const Feature& f);
bool isArea(const Feature& f);

}  // namespace townmap
