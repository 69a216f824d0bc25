// Generated road maps for the route engine's tests and benchmarks, and a
// small route-attribute interpretation that reads the roads' value texts.
// Free of any test framework, so that benchmarks can share it.
//
// A road's value text holds words: "L<level>" (default 1), "A<factor A>"
// (default 1024), "K<kind>", "O+" / "O-" open only along / against the point
// order, "X" restricted, "R<id>" its stretch carries a manoeuvre ban with that
// identifier (kinds 2 and 4 in the list of travel along the point order).
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pathwerk.h"
#include "tgx_writer.h"

namespace pathwerk_test {

inline constexpr int32_t kBlock = 1024;  // grid spacing in map units
// A 1024-unit axis-aligned stretch near the equator measures 983 (the
// distance coefficients weigh the major axis by 0.9604).
inline constexpr int32_t kBlockLength = 983;
inline constexpr int32_t kDefaultFactor = 1024;
inline constexpr int32_t kMinCost = 1024;

// Latitudes in map units (a quarter turn, 2^26, is 90 degrees).
inline constexpr int32_t kSixtyNorth = 44739243;
inline constexpr int32_t kSeventySouth = -52196297;

// A feature of the map: its points in point order.
struct Road {
  std::vector<tgxwrite::Point> points;
  std::string value = "L1";
  int32_t keyLevel = 1;
};

inline tgxwrite::Point At(int32_t i, int32_t j) { return {i * kBlock, j * kBlock}; }

// Block-long streets of a cols x rows grid of nodes (i, j) * kBlock; each
// street runs west to east or south to north.
std::vector<Road> Grid(int32_t cols, int32_t rows, const std::string& value = "L1");

// Streets that run through a grid of (n + 1) x (n + 1) nodes (i, j) * kBlock,
// each one feature of n blocks crossed at every inner point: first the
// streets west to east (j = 0 .. n), then south to north (i = 0 .. n). Grid(n, n)
// has the same links.
std::vector<Road> ThroughStreets(int32_t n);

// The roads scaled by factor, then moved by (dx, dy).
std::vector<Road> Placed(std::vector<Road> roads, int32_t factor, int32_t dx, int32_t dy);

// Every stretch of every road cut into pieces equal but for rounding, on a
// straight line: the new points join no other road, so they are no nodes.
std::vector<Road> Split(std::vector<Road> roads, int32_t pieces);

// Deterministic pseudo-random numbers that do not depend on the standard
// library's distributions.
class Dice {
 public:
  explicit Dice(uint32_t seed) : engine_(seed) {}
  int32_t Below(int32_t n) { return static_cast<int32_t>(engine_() % static_cast<uint32_t>(n)); }
  bool Chance(int32_t percent) { return Below(100) < percent; }

 private:
  std::mt19937 engine_;
};

// A planar road network on a jittered grid of cols x rows nodes: streets
// between neighbours, a diagonal in some cells, some streets missing, some
// one-way, varied cost factors and turn bans between pairs of streets.
std::vector<Road> RandomPlanarNetwork(int32_t cols, int32_t rows, uint32_t seed, int32_t bans);

// A grid of nodes x nodes nodes whose streets run from node (i, j) east,
// then north, with cost factors drawn from 1024 to 2047 in that order; every
// line whose index is a multiple of arterialEvery is an arterial of level 3
// kept in level-3 records, the others are of level 1.
std::vector<Road> ArterialGrid(int32_t nodes, int32_t arterialEvery, uint32_t seed);

// Where the map of MapOf holds a road.
struct RoadPlace {
  RecordRef ref{};
  uint32_t feature = 0;
};

// Each road goes into the record of its key level holding its lower-left
// corner, as one feature in the road's point order. places (when given)
// receives each road's record and feature.
tgxwrite::MapSpec MapOf(const std::vector<Road>& roads, std::vector<RoadPlace>* places = nullptr);

struct RoadWords {
  int32_t level = 1, factor = kDefaultFactor, kind = 0;
  char oneWay = 0;
  bool restricted = false;
  uint32_t ban = 0;
};

RoadWords ParseWords(const std::string& value);

// The interpretation to install with PathwerkAttrInterp.
void FeatureInterpretation(const AttributeList* in, uintptr_t request, void* out, uintptr_t context);
void SegmentInterpretation(const AttributeList* in, uintptr_t request, void* out, uintptr_t context);

}  // namespace pathwerk_test
