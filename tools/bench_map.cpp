// The benchmark map: a square of cells 5 km wide, each with a small town (a
// street grid, its built-up land, a forest, a lake, places of interest and
// its name), main roads along the cell edges and a motorway on every fourth.
#include <cmath>
#include <numbers>

#include "town_layout.h"

namespace townmap {

namespace {

constexpr double kCell = 5000;
constexpr int kTownLines = 9;
constexpr double kTownSpacing = 100;
constexpr double kRoadPiece = 1000;
constexpr int kMotorwayEvery = 4;
constexpr int kInterestPerCell = 8;
// Features of one cell, to size the square.
constexpr size_t kCellFeatures = kTownLines * (kTownLines - 1) * 2 + 2 * 5 + 3 + kInterestPerCell + 1;

const char* const kFirst[] = {"Koivu", "Haapa", "Kuusi", "Mänty", "Leppä", "Pihlaja", "Tammi", "Saarni"};
const char* const kSecond[] = {"la", "niemi", "mäki", "järvi", "koski", "salo"};

// A straight edge road from (x0, y0) in pieces of kRoadPiece metres.
void addEdgeRoad(double x0, double y0, bool northSouth, int priority, const RoadClass& cls, const std::string& name,
                 const Place& place, std::vector<Feature>& out) {
  // Five pieces make one cell edge. Each has a start, a middle and an end point, and one piece's
  // end is the next one's start, so the road is unbroken.
  for (double t = 0; t < kCell; t += kRoadPiece) {
    std::vector<BinPoint> points;
    for (double s : {t, t + kRoadPiece / 2, t + kRoadPiece})
      points.push_back(northSouth ? at(x0, y0 + s) : at(x0 + s, y0));
    out.push_back(road(priority, cls, OneWay::kNo, name, place, std::move(points)));
  }
}

void addCell(int column, int row, int side, GeneratedMap& map) {
  std::vector<Feature>& out = map.features;
  // Shifts the square around the origin by whole cells: with a side of 3 the columns lie at -5000,
  // 0 and 5000, with a side of 4 they run from -10000 to 5000.
  const double cx = (column - side / 2) * kCell, cy = (row - side / 2) * kCell;
  // Eight beginnings and six endings give 48 different names, after which a number is added: cell
  // 50 takes "Kuusi" and "la" and becomes "Kuusila 2".
  const int n = row * side + column;
  const std::string name =
      std::string(kFirst[n % 8]) + kSecond[(n / 8) % 6] + (n >= 48 ? " " + std::to_string(n / 48 + 1) : "");
  const Place place{name, std::to_string(20000 + n)};
  map.places.push_back(place);
  StreetGrid grid{cx, cy, kTownLines, kTownSpacing, place, n % 7, {}, {}};
  addStreetGrid(grid, out);
  const RoadClass mainRoad{'2', ' ', 'H', '3'}, motorway{'1', '1', 'L', '4'};
  // A cell draws only its west and south edges; the other two come from its neighbours, so no
  // shared edge is drawn twice.
  const double west = cx - kCell / 2, south = cy - kCell / 2;
  // Column 0 gets I-5, column 4 gets I-15, and the columns between them get a main road.
  if (column % kMotorwayEvery == 0)
    addEdgeRoad(west, south, true, 5, motorway, "I-" + std::to_string(5 + 10 * (column / kMotorwayEvery)), place, out);
  else
    addEdgeRoad(west, south, true, 4, mainRoad, "SR " + std::to_string(100 + column), place, out);
  addEdgeRoad(west, south, false, 4, mainRoad, "US-" + std::to_string(1 + row), place, out);
  // Four spacings of 100 and a margin of 50 put the built-up edge 450 from the centre.
  const double half = kTownSpacing * (kTownLines / 2) + 50;
  out.push_back(
      area(4, AreaRow::kBuiltUp, "built-up", name,
           {at(cx - half, cy - half), at(cx - half, cy + half), at(cx + half, cy + half), at(cx + half, cy - half)}));
  std::vector<BinPoint> forest, lake;
  for (int k = 0; k < 12; ++k) {
    // The negative angle makes the rings run clockwise, like the built-up square above. Twelve
    // steps stop short of a full turn, so the first point is not repeated.
    const double a = -2 * std::numbers::pi * k / 12;
    forest.push_back(at(cx + 1500 + 600 * std::cos(a), cy + 1200 + 400 * std::sin(a)));
    lake.push_back(at(cx - 1400 + 700 * std::cos(a), cy - 1300 + 450 * std::sin(a)));
  }
  out.push_back(area(3, AreaRow::kGreen, "forest", name + "n metsä", forest));
  out.push_back(area(4, AreaRow::kWater, "lake", name + "njärvi", lake));
  for (int k = 0; k < kInterestPerCell; ++k) {
    // Places 3 and 7 are fuel stations, the other six cafes; the priority alternates between 1 and
    // 2.
    const bool driver = k % 4 == 3;
    out.push_back(point(1 + k % 2, driver ? PointRow::kDriver : PointRow::kInterest, driver ? "fuel" : "cafe",
                        std::string(driver ? "Huoltoasema " : "Kahvila ") + std::to_string(k + 1),
                        at(cx - 350 + 100 * k + 35, cy + 35 - 100 * (k % 3))));
  }
  out.push_back(point(4, PointRow::kSettlement, "town", name, at(cx + 60, cy + 60)));
}

}  // namespace

GeneratedMap benchmarkMap(size_t featureCount) {
  GeneratedMap map;
  // The estimate is 166 features a cell: for 1000 features that is about 6.02 cells, whose root
  // rounds up to a side of 3.
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(featureCount) / kCellFeatures)));
  // Runs until the count is reached whatever the estimate said, going on to further rows if cells
  // hold less. With a count of 0 the side is 0, but the body, and so the division by it, does not
  // run.
  for (int n = 0; map.features.size() < featureCount; ++n) addCell(n % side, n / side, side, map);
  // Cuts the last cell short to give exactly the count asked for; the list of places keeps that
  // cell's town.
  map.features.resize(featureCount);
  map.startCentre = at(0, 0);
  map.areaName = "Etelä-Suomi";
  return map;
}

}  // namespace townmap
