#include "town_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace townmap {

namespace {

constexpr BinPoint kCentre{19014177, 45484900};  // 25.50 E, 61.00 N
// Map units per metre at 61 N (2^27 units per 180 degrees, 111,319.5 m per
// degree of latitude, cos 61 degrees for the east axis).
constexpr double kUnitsPerMetreNorth = 6.69828;
constexpr double kUnitsPerMetreEast = 13.8164;

const char* const kStems[] = {"Koivu", "Vaahtera", "Kuusi",  "Mänty",  "Leppä", "Haapa",  "Pihlaja",
                              "Tammi", "Saarni",   "Jalava", "Kataja", "Paju",  "Lehmus", "Tuomi"};
constexpr int kStemCount = 14;
const char* const kEndingsEastWest[] = {"katu", "tie", "polku"};
const char* const kEndingsNorthSouth[] = {"kuja", "väylä", "rinne"};

std::string streetName(int seed, int line, bool eastWest) {
  constexpr int kCycle = kStemCount * 3;  // every stem with every ending
  const int index = ((line + 10 + seed) % kCycle + kCycle) % kCycle;
  const char* const* endings = eastWest ? kEndingsEastWest : kEndingsNorthSouth;
  return std::string(kStems[(index * 5 + (eastWest ? 0 : 3)) % kStemCount]) + endings[index % 3];
}

// Street classes by the line's distance from the grid's centre line.
struct StreetKind {
  int priority;
  RoadClass cls;
};
StreetKind streetKind(int line) {
  const int k = std::abs(line);
  if (k % 5 == 0) return {3, {'3', ' ', 'E', '2'}};  // collector street
  if (k % 2 == 0) return {2, {'3', ' ', 'D', '2'}};
  return {1, {'4', ' ', 'C', '1'}};  // minor street
}

const Place kLehtola{"Lehtola", "17100"};
constexpr double kRegionHalf = 20000;  // metres from the centre to the region's edges
constexpr double kOpenPiece = 1000;    // length of a main road's features in open country

bool listed(const std::vector<int>& lines, int line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The road feature from a to b; the layout names only roads it laid out itself.
Feature& roadBetween(std::vector<Feature>& out, BinPoint a, BinPoint b) {
  auto same = [](BinPoint p, BinPoint q) { return p.x == q.x && p.y == q.y; };
  for (Feature& f : out)
    if (f.code.substr(1, 2) == "71" && same(f.points.front(), a) && same(f.points.back(), b)) return f;
  throw std::logic_error("no road between the given points");
}

// A road along one axis, cut into features at junctions and every `step`
// metres in open country, with gentle bends there; straight in its zones.
struct Zone {
  double lo, hi;
  std::string name;
  Place place;
  RoadClass cls;
};

struct AxisRoad {
  bool northSouth = false;
  double fixed = 0;  // the road's x (north-south) or y (east-west)
  double from = 0, to = 0;
  int priority = 4;
  RoadClass cls{};
  std::string name;
  Place place;
  double bend = 0;     // metres of sideways bend in open country
  double step = 1000;  // feature length in open country
  std::vector<Zone> zones;
  std::vector<double> cuts;             // junctions
  std::pair<double, double> gap{0, 0};  // a stretch left out (a roundabout)
};

constexpr double kPointStep = 250;

// A road across the whole region through its centre line `fixed`.
AxisRoad axisRoad(bool northSouth, double fixed, int priority, const RoadClass& cls, const std::string& name,
                  double bend, double step) {
  AxisRoad r;
  r.northSouth = northSouth;
  r.fixed = fixed;
  r.from = -kRegionHalf;
  r.to = kRegionHalf;
  r.priority = priority;
  r.cls = cls;
  r.name = name;
  r.place = kLehtola;
  r.bend = bend;
  r.step = step;
  return r;
}

const Zone* zoneAt(const AxisRoad& r, double t) {
  for (const Zone& z : r.zones)
    if (t >= z.lo && t <= z.hi) return &z;
  return nullptr;
}

double sideways(const AxisRoad& r, double t) {
  if (zoneAt(r, t)) return 0;
  double a = r.from, b = r.to;
  int index = 0;
  for (const Zone& z : r.zones) {
    if (z.hi <= t) a = std::max(a, z.hi), ++index;
    if (z.lo >= t) b = std::min(b, z.lo);
  }
  return (index % 2 ? -r.bend : r.bend) * std::sin(std::numbers::pi * (t - a) / (b - a));
}

void addAxisRoad(const AxisRoad& r, std::vector<Feature>& out) {
  std::vector<double> stops{r.from, r.to};
  for (const Zone& z : r.zones) stops.insert(stops.end(), {z.lo, z.hi});
  stops.insert(stops.end(), r.cuts.begin(), r.cuts.end());
  if (r.gap.first < r.gap.second) stops.insert(stops.end(), {r.gap.first, r.gap.second});
  for (double t = std::ceil(r.from / r.step) * r.step; t < r.to; t += r.step)
    if (!zoneAt(r, t)) stops.push_back(t);
  std::sort(stops.begin(), stops.end());
  stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
  auto place = [&](double t) {
    const double side = r.fixed + sideways(r, t);
    return r.northSouth ? at(side, t) : at(t, side);
  };
  for (size_t i = 0; i + 1 < stops.size(); ++i) {
    const double a = stops[i], b = stops[i + 1], middle = (a + b) / 2;
    if (middle > r.gap.first && middle < r.gap.second) continue;
    std::vector<BinPoint> points{place(a)};
    for (double t = a + kPointStep; t < b - kPointStep / 2; t += kPointStep) points.push_back(place(t));
    points.push_back(place(b));
    const Zone* z = zoneAt(r, middle);
    out.push_back(road(r.priority, z ? z->cls : r.cls, OneWay::kNo, z ? z->name : r.name, z ? z->place : r.place,
                       std::move(points)));
  }
}

// A ring of n points around (cx, cy), clockwise, its radius varied by a
// few waves so that shores and forest edges are not plain ellipses.
std::vector<BinPoint> blob(double cx, double cy, double rx, double ry, int n, int seed) {
  std::vector<BinPoint> ring;
  for (int k = 0; k < n; ++k) {
    const double a = -2 * std::numbers::pi * k / n;
    const double wave = 1 + 0.12 * std::sin(3 * a + seed) + 0.07 * std::cos(5 * a + 2 * seed);
    ring.push_back(at(cx + rx * wave * std::cos(a), cy + ry * wave * std::sin(a)));
  }
  return ring;
}

std::vector<BinPoint> box(double x0, double y0, double x1, double y1) {
  return {at(x0, y0), at(x0, y1), at(x1, y1), at(x1, y0)};  // clockwise
}

// ---- Lehtola ---------------------------------------------------------------

struct Village {
  const char* name;
  Place place;
  double cx, cy;
  bool onNorthSouthRoad;
};
const Village kVillages[] = {{"Koskela", {"Koskela", "17110"}, -9500, 0, false},
                             {"Niemi", {"Niemi", "17140"}, 9500, 0, false},
                             {"Mäkelä", {"Mäkelä", "17120"}, 0, 13000, true},
                             {"Rantala", {"Rantala", "17130"}, 0, -10000, true}};
constexpr double kVillageSpacing = 150;
constexpr double kCashMachineEast = 100, kCashMachineNorth = 50;
constexpr int kVillageLines = 5;
constexpr double kVillageHalf = kVillageSpacing * (kVillageLines / 2);
constexpr double kTownHalf = 1000;
constexpr double kTownSpacing = 100;
constexpr double kRoundaboutRadius = 30;
constexpr double kMotorwayX = 4000;
constexpr double kRampJoin = 600;  // metres from the crossing where ramps leave the motorway
constexpr double kRampFoot = 300;  // metres from the bridge where ramps meet the main road

// The town's streets that write their house numbers in a compact form, one
// form each.
const StreetStyle kTownStreetStyles[] = {
    {true, 2, HouseForm::kHundredBlock}, {true, 4, HouseForm::kHalfBlock}, {false, 4, HouseForm::kHundredSpan},
    {false, 6, HouseForm::kSpan},        {true, -4, HouseForm::kOffsets},  {false, -6, HouseForm::kCrossedOffsets},
};
// Niemi's street whose points run from its east end (a village street: the
// direction of a street's points moves its name's label on the display).
constexpr const char* kReversedVillage = "Niemi";
const StreetStyle kReversedStreet{true, 1, HouseForm::kFull, true};

void addTown(std::vector<Feature>& out, std::vector<HouseBlock>& houses) {
  StreetGrid town;
  town.houseStyles.assign(std::begin(kTownStreetStyles), std::end(kTownStreetStyles));
  town.lines = 21;
  town.spacing = kTownSpacing;
  town.place = kLehtola;
  town.skipEastWest = {0};
  town.skipNorthSouth = {0};
  addStreetGrid(town, out, &houses);
  // The park takes the two blocks crossed by lines 3 between 200 and 400 m.
  auto inPark = [](const std::vector<BinPoint>& points) {
    const BinPoint lo = at(200, 200), hi = at(400, 400), mid = points[points.size() / 2];
    return mid.x > lo.x && mid.x < hi.x && mid.y > lo.y && mid.y < hi.y;
  };
  std::erase_if(out, [&](const Feature& f) { return f.code.substr(1, 2) == "71" && inPark(f.points); });
  std::erase_if(houses, [&](const HouseBlock& b) { return inPark(b.points); });
  // The market square's roundabout, driven counter-clockwise, one arc
  // between each two of its four entries.
  for (int quarter = 0; quarter < 4; ++quarter) {
    std::vector<BinPoint> arc;
    for (int step = 0; step <= 6; ++step) {
      const double a = std::numbers::pi / 2 * (quarter + step / 6.0);
      arc.push_back(at(kRoundaboutRadius * std::cos(a), kRoundaboutRadius * std::sin(a)));
    }
    out.push_back(road(4, {'8', ' ', 'D', '2'}, OneWay::kAlong, "Torikierto", kLehtola, std::move(arc)));
  }
}

void addMainRoads(std::vector<Feature>& out) {
  const RoadClass mainRoad{'2', ' ', 'H', '3'}, mainStreet{'2', ' ', 'E', '3'};
  AxisRoad us23 = axisRoad(false, 0, 4, mainRoad, "US-23", 200, kOpenPiece);
  AxisRoad sr58 = axisRoad(true, 0, 4, mainRoad, "SR 58", 250, kOpenPiece);
  us23.zones.push_back({-kTownHalf, kTownHalf, "Keskuskatu", kLehtola, mainStreet});
  sr58.zones.push_back({-kTownHalf, kTownHalf, "Asemakatu", kLehtola, mainStreet});
  for (AxisRoad* r : {&us23, &sr58}) {
    for (int k = -10; k <= 10; ++k)
      if (k != 0) r->cuts.push_back(k * kTownSpacing);
    r->gap = {-kRoundaboutRadius, kRoundaboutRadius};
  }
  for (const Village& v : kVillages) {
    AxisRoad& r = v.onNorthSouthRoad ? sr58 : us23;
    const double centre = v.onNorthSouthRoad ? v.cy : v.cx;
    r.zones.push_back({centre - kVillageHalf, centre + kVillageHalf, r.name, v.place, mainRoad});
    for (int k = -kVillageLines / 2; k <= kVillageLines / 2; ++k) r.cuts.push_back(centre + k * kVillageSpacing);
  }
  us23.zones.push_back({kMotorwayX - 2 * kRampFoot, kMotorwayX + 2 * kRampFoot, "US-23", kLehtola, mainRoad});
  us23.cuts.insert(us23.cuts.end(), {kMotorwayX - kRampFoot, kMotorwayX + kRampFoot});
  addAxisRoad(us23, out);
  addAxisRoad(sr58, out);

  AxisRoad i75 = axisRoad(true, kMotorwayX, 5, {'1', '1', 'L', '4'}, "I-75", 300, 2 * kOpenPiece);
  i75.zones.push_back({-kRampJoin - 200, kRampJoin + 200, "I-75", kLehtola, i75.cls});
  i75.cuts = {-kRampJoin, kRampJoin};
  addAxisRoad(i75, out);
  // A diamond interchange: four one-way ramps between the motorway and US-23.
  const RoadClass ramp{'9', 'E', 'F', '2'};
  const double x = kMotorwayX, j = kRampJoin, f = kRampFoot;
  const struct {
    const char* name;
    std::vector<BinPoint> points;
    const char* endSign;
  } ramps[] = {
      {":EX/Lehtola", {at(x, -j), at(x + 120, -j + 200), at(x + 250, -j / 4), at(x + f, 0)}, ":CN/Niemi"},
      {"Ramp", {at(x + f, 0), at(x + 250, j / 4), at(x + 120, j - 200), at(x, j)}, ""},
      {":EX/Lehtola", {at(x, j), at(x - 120, j - 200), at(x - 250, j / 4), at(x - f, 0)}, ":CN/Lehtola"},
      {"Ramp", {at(x - f, 0), at(x - 250, -j / 4), at(x - 120, -j + 200), at(x, -j)}, ""},
  };
  for (const auto& r : ramps) {
    out.push_back(road(4, ramp, OneWay::kAlong, r.name, kLehtola, r.points));
    // An exit ramp's sign stands at its end: only its last segment carries it.
    if (*r.endSign) out.back().switches.push_back({r.points.size() - 1, sign(4, '+', 'E', r.endSign)});
  }
  // The signs ahead of the exits, on the motorway pieces that lead into them (northbound
  // travel runs along the motorway's point order).
  const std::string exitSign = "US-23\\Lehtola\\Niemi";
  roadBetween(out, at(x, -j - 200), at(x, -j)).attributes.push_back(sign(5, '+', 'B', exitSign));
  roadBetween(out, at(x, j), at(x, j + 200)).attributes.push_back(sign(5, '-', 'B', exitSign));
}

// What the route rules read in the town: a left turn barred to vehicles of type 10, a left
// turn barred at night and a gate on a minor street.
void addRoutingRules(std::vector<Feature>& out) {
  constexpr int kTruckBan = 21, kNightBan = 23, kGate = 31;
  const struct {
    double x0, y0, x1, y1;
  } truckTurn[] = {{100, -500, 200, -500}, {200, -500, 200, -400}},
    nightTurn[] = {{-200, 600, -100, 600}, {-100, 600, -100, 700}};
  for (const auto& b : truckTurn) {
    Feature& f = roadBetween(out, at(b.x0, b.y0), at(b.x1, b.y1));
    for (const std::string& t : manoeuvreBan(priorityOf(f), kTruckBan, "A V(10)")) f.attributes.push_back(t);
  }
  for (const auto& b : nightTurn) {
    Feature& f = roadBetween(out, at(b.x0, b.y0), at(b.x1, b.y1));
    for (const std::string& t : manoeuvreBan(priorityOf(f), kNightBan, "A T([(h22){h8}])")) f.attributes.push_back(t);
  }
  Feature& gated = roadBetween(out, at(700, -800), at(700, -700));
  gated.attributes.push_back(gate(priorityOf(gated), kGate));
}

void addVillages(std::vector<Feature>& out, std::vector<HouseBlock>& houses) {
  int seed = 3;
  for (const Village& v : kVillages) {
    StreetGrid g{v.cx, v.cy, kVillageLines, kVillageSpacing, v.place, seed += 4, {}, {}};
    (v.onNorthSouthRoad ? g.skipNorthSouth : g.skipEastWest).push_back(0);
    if (v.place.city == kReversedVillage) g.houseStyles = {kReversedStreet};
    addStreetGrid(g, out, &houses);
    out.push_back(point(4, PointRow::kSettlement, "village", v.name, at(v.cx + 60, v.cy + 60)));
    out.push_back(area(
        3, AreaRow::kBuiltUp, "built-up", v.name,
        box(v.cx - kVillageHalf - 50, v.cy - kVillageHalf - 50, v.cx + kVillageHalf + 50, v.cy + kVillageHalf + 50)));
  }
  const struct {
    const char* name;
    double x, y;
  } hamlets[] = {{"Myllykylä", -7000, -2000}, {"Harjula", 9000, 6000}, {"Peltola", 7000, 15000}};
  for (const auto& h : hamlets) out.push_back(point(3, PointRow::kSettlement, "hamlet", h.name, at(h.x, h.y)));
  out.push_back(point(5, PointRow::kSettlement, "town", "Lehtola", at(60, 60)));
}

void addPlacesOfInterest(std::vector<Feature>& out) {
  const struct {
    PointRow row;
    int priority;
    const char* kind;
    const char* names[4];
  } kinds[] = {{PointRow::kInterest, 1, "cafe", {"Kahvila", "Ravintola", "Pizzeria", "Leipomo"}},
               {PointRow::kInterest, 2, "health", {"Apteekki", "Terveysasema", "Hammaslääkäri", "Optikko"}},
               {PointRow::kDriver, 2, "car service", {"Huoltoasema", "Latausasema", "Korjaamo", "Autopesu"}},
               {PointRow::kInterest, 2, "lodging", {"Hotelli", "Hostelli", "Leirintäalue", "Motelli"}}};
  int n = 0;
  for (int gx = -9; gx <= 9; gx += 3) {
    for (int gy = -9; gy <= 9; gy += 4) {
      const auto& k = kinds[n % 4];
      const std::string name = std::string(k.names[(n / 4) % 4]) + " " + kStems[n % kStemCount];
      out.push_back(point(k.priority, k.row, k.kind, name, at(gx * kTownSpacing + 35, gy * kTownSpacing + 35)));
      ++n;
    }
  }
  out.push_back(point(2, PointRow::kInterest, "station", "Lehtolan asema", at(30, 1530)));
  out.push_back(point(2, PointRow::kDriver, "fuel", "Moottoritien huoltoasema", at(kMotorwayX + 450, 120)));
  // A cash machine in a block of each village, away from the town whose pictures the map
  // tests compare.
  for (const Village& v : kVillages)
    out.push_back(point(2, PointRow::kInterest, "cash machine", std::string("Pankkiautomaatti ") + v.name,
                        at(v.cx + kCashMachineEast, v.cy + kCashMachineNorth)));
}

void addLand(std::vector<Feature>& out) {
  out.push_back(area(4, AreaRow::kBuiltUp, "built-up", "Lehtola", box(-1050, -1050, 1050, 1050)));
  out.push_back(area(1, AreaRow::kGreen, "park", "Lehtolan puisto", box(205, 205, 395, 395)));
  out.push_back(area(1, AreaRow::kWater, "pond", "Puistolampi", blob(300, 320, 35, 30, 12, 1)));
  out.push_back(area(1, AreaRow::kInstitution, "hospital", "Sairaala", box(-395, 305, -305, 395)));
  out.push_back(area(2, AreaRow::kIndustrial, "industrial", "Teollisuusalue", box(2200, -900, 3400, -300)));
  out.push_back(area(3, AreaRow::kAirfield, "airfield", "Lehtolan lentokenttä", box(6000, -3500, 7800, -2900)));
  out.push_back(area(3, AreaRow::kGreen, "forest", "Kuusimetsä", blob(-5000, 4000, 1500, 1000, 20, 2)));
  out.push_back(area(3, AreaRow::kGreen, "forest", "Harju", blob(8000, -7000, 2000, 1500, 20, 3)));
  out.push_back(area(4, AreaRow::kGreen, "forest", "Korpi", blob(-9000, 12000, 2500, 1500, 24, 4)));
  out.push_back(area(3, AreaRow::kWater, "lake", "Pikkulampi", blob(7000, 8000, 800, 500, 16, 5)));
  out.push_back(area(3, AreaRow::kWater, "lake", "Ahvenlampi", blob(-6000, 9000, 600, 400, 16, 6)));
  // The large lake with an island: the island's ring is a hole of the lake
  // and a forest of its own.
  const std::vector<BinPoint> lake = blob(-9000, -8000, 5500, 2800, 48, 7);
  const std::vector<BinPoint> island = blob(-11000, -8200, 1000, 700, 16, 8);
  out.push_back(area(4, AreaRow::kWater, "lake", "Lehtojärvi", lake));
  out.push_back(area(4, AreaRow::kWater, "lake", "Lehtojärvi", island, true));
  out.push_back(area(3, AreaRow::kGreen, "forest", "Saari", island));

  // The river leaves the lake at its north-eastern shore.
  const BinPoint mouth = *std::max_element(lake.begin(), lake.end(), [](const BinPoint& a, const BinPoint& b) {
    return a.x / kUnitsPerMetreEast + a.y / kUnitsPerMetreNorth < b.x / kUnitsPerMetreEast + b.y / kUnitsPerMetreNorth;
  });
  out.push_back(line(3, LineKind::kRiver, "Lehtojoki",
                     {mouth, at(-1500, -2500), at(0, -1400), at(1500, -1300), at(3000, -1300), at(6000, -2000),
                      at(9000, -1500), at(12000, -2500), at(kRegionHalf, -3000)}));
  out.push_back(
      line(2, LineKind::kBrook, "Myllyoja", {at(300, 290), at(330, 150), at(350, 0), at(380, -600), at(400, -1300)}));
  std::vector<BinPoint> rail;
  for (double x = -kRegionHalf; x <= kRegionHalf; x += 2000) rail.push_back(at(x, 1500 + 150 * std::sin(x / 5000)));
  out.push_back(line(3, LineKind::kRailway, "Päärata", rail));
  // The municipal boundary, in four pieces.
  const std::vector<BinPoint> border = blob(500, -1000, 12500, 12000, 24, 9);
  for (int piece = 0; piece < 4; ++piece) {
    std::vector<BinPoint> points;
    for (int k = piece * 6; k <= piece * 6 + 6; ++k) points.push_back(border[k % 24]);
    out.push_back(line(3, LineKind::kBoundary, "Lehtolan kunnanraja", std::move(points)));
  }
}

}  // namespace

BinPoint at(double eastMetres, double northMetres) {
  return BinPoint{kCentre.x + static_cast<int32_t>(std::lround(eastMetres * kUnitsPerMetreEast)),
                  kCentre.y + static_cast<int32_t>(std::lround(northMetres * kUnitsPerMetreNorth))};
}

const StreetStyle* styleOf(const StreetGrid& g, bool eastWest, int line) {
  for (const StreetStyle& s : g.houseStyles)
    if (s.eastWest == eastWest && s.line == line) return &s;
  return nullptr;
}

void addStreetGrid(const StreetGrid& g, std::vector<Feature>& out, std::vector<HouseBlock>* houses) {
  const int half = g.lines / 2;
  for (int line = -half; line <= half; ++line) {
    for (bool eastWest : {true, false}) {
      if (listed(eastWest ? g.skipEastWest : g.skipNorthSouth, line)) continue;
      const StreetKind kind = streetKind(line);
      // Line 3 runs one way eastward, line -3 one way southward.
      const OneWay oneWay = eastWest && line == 3     ? OneWay::kAlong
                            : !eastWest && line == -3 ? OneWay::kAgainst
                                                      : OneWay::kNo;
      const std::string name = streetName(g.nameSeed, line, eastWest);
      const StreetStyle* style = styleOf(g, eastWest, line);
      const HouseForm form = style ? style->form : HouseForm::kFull;
      const bool reversed = style && style->reversed;
      const double fixed = line * g.spacing;
      for (int block = -half; block < half; ++block) {
        const double from = block * g.spacing, to = from + g.spacing, mid = from + g.spacing / 2;
        std::vector<BinPoint> points;
        for (double t : {from, mid, to})
          points.push_back(eastWest ? at(g.cx + t, g.cy + fixed) : at(g.cx + fixed, g.cy + t));
        if (reversed) std::reverse(points.begin(), points.end());
        const int fromStart = block + half;
        out.push_back(road(kind.priority, kind.cls, oneWay, name, g.place, points));
        out.back().attributes.push_back(houseTriple(kind.priority, form, fromStart, reversed, sideCodeOfLine(line)));
        if (houses) houses->push_back({g.place.city, name, std::move(points), blockRange(form, fromStart, reversed)});
      }
    }
  }
}

GeneratedMap lehtola() {
  GeneratedMap map;
  addTown(map.features, map.houses);
  addMainRoads(map.features);
  addRoutingRules(map.features);
  addVillages(map.features, map.houses);
  addPlacesOfInterest(map.features);
  addLand(map.features);
  map.startCentre = at(0, 0);
  map.areaName = "Etelä-Suomi";
  map.places.push_back(kLehtola);
  for (const Village& v : kVillages) map.places.push_back(v.place);
  return map;
}

}  // namespace townmap
