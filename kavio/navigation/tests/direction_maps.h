// Small road maps in the program's road conventions (name attribute "<p>71" with a class
// string and a street name), read through the reader with a plain interpretation that
// opens every road (one-way roads one way), and a route handle on them.
#pragma once

#include <string>
#include <vector>

#include "geodex.h"
#include "pathwerk.h"
#include "tgx_writer.h"

namespace directions_test {

inline constexpr int32_t kBlock = 1024;  // about 152 m near the equator
inline tgxwrite::Point At(int32_t i, int32_t j) { return {i * kBlock, j * kBlock}; }

struct Road {
  std::vector<tgxwrite::Point> points;
  std::string classString = "3 D    2";
  std::string name;
  char oneWay = 0;                         // '+' along the point order, '-' against it
  std::string code;                        // default "271" with the one-way mark
  std::vector<tgxwrite::Text> extraTexts;  // triples ahead of the first point
};

inline Road R(std::vector<tgxwrite::Point> points, std::string classString, std::string name, char oneWay = 0) {
  Road road;
  road.points = std::move(points);
  road.classString = std::move(classString);
  road.name = std::move(name);
  road.oneWay = oneWay;
  return road;
}

class TestMap {
 public:
  explicit TestMap(const std::vector<Road>& roads);
  // A map file, such as the sample town.
  explicit TestMap(const std::string& path);
  ~TestMap();
  TestMap(const TestMap&) = delete;
  TestMap& operator=(const TestMap&) = delete;

  // Why the map could not be written; empty when it was.
  const std::string& error() const { return error_; }
  Geodexer* reader() const { return reader_; }
  RouteContext* route() const { return route_; }
  // Road `index` (in the order given; none for a map file) as a whole record, travelled
  // along its points or against them.
  RouteRecord Whole(size_t index, bool along = true) const;
  // The engine's route from the first records to the last, empty when none is found.
  std::vector<RouteRecord> Find(const RouteRecord& from, const RouteRecord& to) const;
  // Replaces the plain interpretation with the given callbacks, context word and cost figure.
  void Interpret(GeodexFeatAttrFn feature, GeodexSegAttrFn segment, uintptr_t context, int32_t costFigure) const;
  // The engine's route between the roads near two points of the sample town (metres east
  // and north of its centre), empty when none is found.
  std::vector<RouteRecord> FindInTown(double fromEast, double fromNorth, double toEast, double toNorth) const;

 private:
  void Open();

  std::string error_;
  std::vector<uint8_t> bytes_;
  std::vector<RouteRecord> roads_;
  Geodexer* reader_ = nullptr;
  RouteContext* route_ = nullptr;
};

}  // namespace directions_test
