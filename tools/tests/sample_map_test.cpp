// The generated maps as the display, the tap picker and the address search
// read them: the built sample map through the reader, its index file, and
// the writer's limits on the benchmark map's crowded records.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <set>
#include <sstream>

#include "address_maps.h"
#include "geodex.h"
#include "index_writer.h"
#include "map_companions.h"
#include "map_description.h"
#include "map_streets.h"
#include "tgx_writer.h"
#include "town_index.h"
#include "town_layout.h"

namespace {

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The '!'-separated fields of an index header as the program reads them:
// every byte plus 0x80, the offset fields 5 to 8 XORed with 0x9D after that.
std::vector<std::string> indexFields(const std::vector<uint8_t>& stored) {
  std::string text;
  for (uint8_t b : stored) text.push_back(static_cast<char>(b + 0x80));
  std::vector<std::string> fields;
  std::stringstream s(text);
  for (std::string f; std::getline(s, f, '!');) fields.push_back(f);
  for (size_t i = 5; i <= 8 && i < fields.size(); ++i)
    for (char& c : fields[i]) c = static_cast<char>(c ^ 0x9D);
  return fields;
}

class SampleMap : public ::testing::Test {
 protected:
  void SetUp() override {
    reader_ = GeodexerCreate(nullptr, nullptr);
    ASSERT_EQ(1, GeodexerOpen(reader_, KAVIO_SAMPLE_MAP, 4 << 20));
  }
  void TearDown() override { GeodexerDestroy(reader_); }

  struct Piece {
    std::string code, name, value;
    RouteRecord record;
  };
  // Every piece of one class in the rectangle at priorities lo..5.
  std::vector<Piece> query(const BinRect& r, int lo, int classIndex, const char* subcategories) {
    TgxBinReaderRectLimit(reader_, r.x0, r.y0, r.x1, r.y1);
    GeodexerPriBarLimit(reader_, lo, 5);
    for (uint32_t c : {0u, 1u, 2u, uint32_t('B')}) GeodexerCatFilter(reader_, c, nullptr);
    GeodexerCatFilter(reader_, static_cast<uint32_t>(classIndex), subcategories);
    GeodexerReset(reader_);
    std::vector<Piece> pieces;
    char code[6], name[51], value[251];
    RouteRecord rec;
    BinPoint* points;
    for (int32_t n; (n = TgxBinReaderNextFeature(reader_, code, name, value, nullptr, &rec, &points)) != 0;)
      if (n > 0) pieces.push_back({code, name, value, rec});
    return pieces;
  }

  // The route rules' texts of a record, counted by kind.
  std::map<std::string, int> textsOf(const RouteRecord& record) {
    std::map<std::string, int> seen;
    const uint32_t* w = reinterpret_cast<const uint32_t*>(&record);
    char code[6], name[51], value[251];
    for (int index = 0;; ++index) {
      const int left = TgxFeatureOneAttr(reader_, w[0], w[1], w[2], w[3], index, code, name, value);
      if (left < 1) break;
      const std::string type = std::string(code).substr(1, 2), n = name, v = value;
      if (type == "21" && n == "FIN\\17100\\2") ++seen["two hours from UTC"];
      if (type == "7B" && (n == " PB1" || n == " PE1")) ++seen["conditional manoeuvre"];
      if (type == "5B" && v.find("\\A V(10)") != std::string::npos) ++seen["vehicle condition"];
      if (type == "5B" && v.find("\\A T(") != std::string::npos) ++seen["night condition"];
      if (type == "4B" && n == " B0") ++seen["gate"];
      if (type == "7B" && n == " SB") ++seen["exit sign"];
      if (type == "7B" && n == " SE") ++seen["ramp end sign"];
      if (left == 1) break;
    }
    return seen;
  }

  Geodexer* reader_ = nullptr;
};

// The index beside the map names the start centre; around it every scale
// band of the display up to 600 finds roads and the town's built-up land,
// and the widest bands the large lake and the villages, which only
// priorities 4 and 5 reach there.
TEST_F(SampleMap, EveryScaleBandAroundTheStartCentreShowsTheMap) {
  std::string inx = KAVIO_SAMPLE_MAP;
  inx.replace(inx.size() - 3, 3, "inx");
  const std::vector<std::string> header = indexFields(readBytes(inx));
  ASSERT_GE(header.size(), 9u);
  int32_t y = 0, x = 0;
  ASSERT_EQ(2, std::sscanf(header[2].c_str(), "%d %d", &y, &x));
  EXPECT_EQ(townmap::lehtola().startCentre.x, x);

  const double cosLat = std::cos(y * std::numbers::pi / (1 << 27));
  const struct { int scale, minPriority; } bands[] = {{8, 1}, {50, 1}, {150, 2}, {270, 4}, {400, 4}, {600, 4}};
  for (const auto& band : bands) {
    SCOPED_TRACE(band.scale);
    const int32_t halfWidth = static_cast<int32_t>(120 * band.scale / cosLat), halfHeight = 160 * band.scale;
    const BinRect window{x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight};
    const std::vector<Piece> lines = query(window, band.minPriority, 1, "457");
    EXPECT_FALSE(lines.empty());
    for (const Piece& p : lines) EXPECT_GE(p.code[0] - '0', band.minPriority) << p.code;
    std::set<std::string> areas, places;
    for (const Piece& p : query(window, band.minPriority, 2, "246357")) areas.insert(p.value);
    // At scale 8 the window lies wholly inside the town's built-up land.
    EXPECT_TRUE(areas.count("Lehtola"));
    if (band.scale < 600) continue;
    for (const Piece& p : query(window, band.minPriority, 0, "234")) places.insert(p.value);
    EXPECT_TRUE(areas.count("Lehtoj\xE4rvi"));
    for (const char* place : {"Lehtola", "Koskela", "Niemi", "M\xE4kel\xE4", "Rantala"})
      EXPECT_TRUE(places.count(place)) << place;
  }
}

// Roads are subcategory-7 lines "<p>71[+-]" with the class string, the street
// name and the place attribute whose name starts with the country, in code
// page 1252; the pieces the display's shields, roundabout label, one-way
// arrows and the picker's ramp rule need are there.
TEST_F(SampleMap, RoadsCarryTheCodesTheDisplayAndTheRouteRulesRead) {
  BinPoint lo, hi;
  TgxBinReaderRect(reader_, &lo, &hi);
  std::map<std::string, int> seen;
  for (const Piece& p : query({lo.x, lo.y, hi.x, hi.y}, 1, 1, "7")) {
    SCOPED_TRACE(p.code + "|" + p.name + "|" + p.value);
    ASSERT_TRUE(p.code.size() == 3 || p.code[3] == '+' || p.code[3] == '-');
    ASSERT_TRUE(p.code[0] >= '1' && p.code[0] <= '5' && p.code.substr(1, 2) == "71");
    ASSERT_EQ(8u, p.name.size());
    ASSERT_NE(std::string::npos, std::string("123489").find(p.name[0]));
    ASSERT_TRUE(p.name[7] >= '1' && p.name[7] <= '4');
    EXPECT_EQ(p.name[1] == 'E', p.name[0] == '9');       // only links are ramps
    EXPECT_EQ(std::string::npos, p.value.find('\xC3'));  // no UTF-8 left
    char code[6], name[51], value[251];
    const uint32_t* w = reinterpret_cast<const uint32_t*>(&p.record);
    ASSERT_GE(TgxFeatureOneAttr(reader_, w[0], w[1], w[2], w[3], 1, code, name, value), 1);
    EXPECT_EQ("21", std::string(code).substr(1, 2));
    EXPECT_EQ(0, std::string(name).rfind("FIN\\", 0));
    if (p.code.size() == 4) ++seen["one-way"];
    if (p.name[0] == '8') ++seen["roundabout"];
    if (p.name[1] == 'E') ++seen["ramp"];
    if (p.value.find('\xE4') != std::string::npos) ++seen["a with diaeresis"];
    for (const char* shield : {"I-75", "US-23", "SR 58"})
      if (p.value == shield) ++seen[shield];
  }
  for (const char* kind : {"one-way", "roundabout", "ramp", "a with diaeresis", "I-75", "US-23", "SR 58"})
    EXPECT_GT(seen[kind], 0) << kind;
}

// What the route rules and the directions read beyond the roads' classes: a turn barred to
// vehicle type 10 and one barred at night (each restriction on both roads with its own
// condition), a gate, the place attribute's hours from UTC, entry ramps named "Ramp", exit
// ramps ":EX/" with the sign at their end, and the signs ahead of the exits.
TEST_F(SampleMap, RoadsCarryTheRestrictionsGatesAndSignsTheRouteRulesRead) {
  BinPoint lo, hi;
  TgxBinReaderRect(reader_, &lo, &hi);
  std::map<std::string, int> seen;
  for (const Piece& p : query({lo.x, lo.y, hi.x, hi.y}, 1, 1, "7")) {
    if (p.value == "Ramp") ++seen["entry ramp"];
    if (p.value.rfind(":EX/", 0) == 0) ++seen["exit ramp"];
    for (const auto& [kind, count] : textsOf(p.record)) seen[kind] += count;
    if (p.value.rfind(":EX/", 0) != 0) continue;
    // The ramp's end sign belongs to its last segment alone.
    RouteRecord* table = nullptr;
    const int32_t segments = TgxFeatureSegmentIDs(reader_, p.record, &table);
    ASSERT_GT(segments, 1);
    const std::vector<RouteRecord> copies(table, table + segments);
    for (int32_t k = 0; k < segments; ++k)
      EXPECT_EQ(textsOf(copies[k])["ramp end sign"], k + 1 == segments ? 1 : 0) << p.value << " segment " << k;
  }
  const std::map<std::string, int> expected = {
      {"entry ramp", 2},        {"exit ramp", 2},       {"conditional manoeuvre", 8},
      {"vehicle condition", 4}, {"night condition", 4}, {"gate", 1},
      {"exit sign", 2}};
  for (const auto& [kind, count] : expected) EXPECT_EQ(seen[kind], count) << kind;
  EXPECT_GT(seen["two hours from UTC"], 0);
}

// Windows at scale 8 wholly inside an area, queried row by row as the
// display's area pass does: each finds its own area in its row and nothing
// in the other row. Windows inside the large lake, a forest and the
// island (a hole of the lake and a forest of its own) have no other records
// around them; the town's middle is full of streets.
TEST_F(SampleMap, WindowsInsideAreasFindTheirAreaRowByRow) {
  const struct {
    double east, north;
    const char* row;
    const char* area;
    const char* otherRow;
  } cases[] = {{-7000, -8000, "5", "Lehtoj\xE4rvi", "3"},
               {-5000, 4000, "3", "Kuusimets\xE4", "5"},
               {-11000, -8200, "3", "Saari", "5"},
               {0, 0, "2", "Lehtola", "3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.area);
    const BinPoint m = townmap::at(c.east, c.north);
    const BinRect window{m.x - 2000, m.y - 1280, m.x + 2000, m.y + 1280};
    const std::vector<Piece> own = query(window, 1, 2, c.row);
    ASSERT_EQ(1u, own.size());
    EXPECT_EQ(c.area, own[0].value);
    EXPECT_TRUE(query(window, 1, 2, c.otherRow).empty());
  }
}

// Each street block carries its house numbers once on the whole feature, so
// both of its segments read the same "2B" triple; one block of each form and
// side code, the street running against its points and a village street whose
// name the town also uses.
TEST_F(SampleMap, StreetBlocksCarryTheirHouseNumbersOnBothSegments) {
  const struct {
    const char* street;
    double east, north;  // the block's middle
    const char* triple;
  } cases[] = {
      {"Lepp\xE4katu", 150, 200, "22B-+|C|12"},
      {"Koivupolku", -950, 400, "22B-+|K|2"},
      {"M\xE4ntyrinne", 400, 950, "22B-+|G|20\\98\\2001\\2099"},
      {"Tuomiv\xE4yl\xE4", 600, -50, "22B-+|I|1000\\98"},
      {"Kuusikatu", 50, -400, "22B-+|D|1100\\98\\1\\99"},
      {"Jalavav\xE4yl\xE4", -600, -950, "22B-+|V|101\\48\\48\\0"},
      {"Lehmustie", 9500 - 225, 150, "12B++|A|100\\198\\101\\199"},
      {"Tammikuja", 200, -950, "22B--|A|101\\199\\100\\198"},
      {"Tuomipolku", -950, 100, "12B++|A|198\\100\\199\\101"},
      {"Katajapolku", 950, -800, "22B-+|A|2000\\2098\\2001\\2099"},
      {"Haapakatu", -9500 - 225, -300, "22B--|A|101\\199\\100\\198"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.street);
    const BinPoint m = townmap::at(c.east, c.north);
    std::vector<Piece> blocks;
    for (const Piece& p : query({m.x - 50, m.y - 50, m.x + 50, m.y + 50}, 1, 1, "7"))
      if (p.value == c.street) blocks.push_back(p);
    ASSERT_EQ(1u, blocks.size());
    RouteRecord* table = nullptr;
    const int32_t count = TgxFeatureSegmentIDs(reader_, blocks[0].record, &table);
    ASSERT_EQ(2, count);
    const std::vector<RouteRecord> segments(table, table + count);
    for (const RouteRecord& segment : segments) {
      std::vector<std::string> found;
      char code[6], name[51], value[251];
      const uint32_t* w = reinterpret_cast<const uint32_t*>(&segment);
      for (int index = 0;; ++index) {
        const int left = TgxFeatureOneAttr(reader_, w[0], w[1], w[2], w[3], index, code, name, value);
        if (left < 1) break;
        if (std::string(code).substr(1, 2) == "2B") found.push_back(std::string(code) + "|" + name + "|" + value);
        if (left == 1) break;
      }
      EXPECT_EQ(std::vector<std::string>{c.triple}, found);
    }
  }
}

// Where the layout says the locator places a house: the block by the
// numbering, the segment by the number's share of the side's range, the
// middle of that segment; a number of the wrong parity only when no side of
// the street has it; none outside every range.
TEST(HouseNumbers, TheLayoutPlacesHousesAsTheLocatorChooses) {
  const townmap::GeneratedMap map = townmap::lehtola();
  auto middle = [](BinPoint a, BinPoint b) { return BinPoint{(a.x + b.x) >> 1, (a.y + b.y) >> 1}; };
  const struct {
    const char* city;
    const char* street;
    int32_t number;
    double east0, north0, east1, north1;  // the chosen segment
  } placed[] = {
      {"Lehtola", "Lepp\xC3\xA4katu", 1250, 150, 200, 200, 200},      // even side 1200..1298: second half
      {"Lehtola", "Lepp\xC3\xA4katu", 1201, 100, 200, 150, 200},      // odd side, its first number
      {"Niemi", "Lehmustie", 101, 9500 - 225, 150, 9500 - 300, 150},  // points from the east: 101 at the west end
      {"Lehtola", "Koivupolku", 101, -1000, 400, -950, 400},          // one even side: odd numbers in the second pass
      {"Koskela", "Haapakatu", 399, -9500 + 75, -300, -9500 + 150, -300},
  };
  for (const auto& c : placed) {
    SCOPED_TRACE(std::string(c.street) + " " + std::to_string(c.number));
    const auto spot = townmap::houseAt(map.houses, c.city, c.street, c.number);
    ASSERT_TRUE(spot.has_value());
    const BinPoint a = townmap::at(c.east0, c.north0), b = townmap::at(c.east1, c.north1);
    EXPECT_EQ(a.x, spot->block->points[static_cast<size_t>(spot->segment)].x);
    EXPECT_EQ(b.y, spot->block->points[static_cast<size_t>(spot->segment) + 1].y);
    EXPECT_EQ(middle(a, b).x, spot->point.x);
    EXPECT_EQ(middle(a, b).y, spot->point.y);
  }
  for (int32_t number : {0, 99, 2100})
    EXPECT_FALSE(townmap::houseAt(map.houses, "Lehtola", "Lepp\xC3\xA4katu", number));
  EXPECT_FALSE(townmap::houseAt(map.houses, "Lehtola", "Tuomiv\xC3\xA4yl\xC3\xA4", 1099));  // past side 2's 1097
}

// The sample index is written from the built map: rebuilt here it equals the
// file beside the map, and each street record's pairs, decoded as the
// pickers do (key = base key less the running sum, word = running sum plus
// base word), import the map's own features of that street: a city's record
// those of the city, the directory's those of every city.
TEST_F(SampleMap, StreetRecordsNameTheMapsOwnFeatures) {
  inxwrite::Index index;
  inxwrite::Layout layout;
  std::vector<uint8_t> bytes;
  std::string error;
  std::vector<townmap::TownPoi> pois;
  const townmap::GeneratedMap map = townmap::lehtola();
  ASSERT_TRUE(townmap::mapPois(map, false, KAVIO_SAMPLE_MAP, &pois, &error)) << error;
  ASSERT_TRUE(townmap::mapIndex(map, KAVIO_SAMPLE_MAP, pois, &index, &error)) << error;
  ASSERT_TRUE(inxwrite::buildIndexFile(index, &bytes, &error, &layout)) << error;
  std::string inx = KAVIO_SAMPLE_MAP;
  inx.replace(inx.size() - 3, 3, "inx");
  EXPECT_EQ(readBytes(inx), bytes);

  const struct {
    int32_t city;
    const char* name;
    std::map<std::string, int> cities;  // features by their place's city
  } cases[] = {{1, "LEPP\xC4KATU", {{"Lehtola", 20}}},
               {2, "HAAPAKATU", {{"Koskela", 4}}},
               {0, "HAAPAKATU", {{"Lehtola", 20}, {"Koskela", 4}}},
               {0, "KESKUSKATU", {{"Lehtola", 20}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.city));
    const auto at =
        std::find_if(layout.streets.begin(), layout.streets.end(),
                     [&](const inxwrite::StreetRecordLayout& r) { return r.city == c.city && r.name == c.name; });
    ASSERT_NE(layout.streets.end(), at);
    const std::string record(bytes.begin() + long(at->record.offset),
                             bytes.begin() + long(at->record.offset + at->record.length - 1));
    std::vector<std::string> f;
    std::stringstream split(record.substr(record.find('!') + 1));
    for (std::string field; std::getline(split, field, '!');) {
      const size_t hash = field.find('#');
      f.push_back(field.substr(0, hash));
      if (hash != std::string::npos) f.push_back(field.substr(hash + 1));
    }
    ASSERT_GE(f.size(), 4u);
    const size_t pairs = std::stoul(f[3]);
    ASSERT_EQ(4 + 2 * pairs, f.size());
    uint32_t key = static_cast<uint32_t>(std::stol(f[0])), word = static_cast<uint32_t>(std::stol(f[2]));
    std::map<std::string, int> cities;
    for (size_t i = 0; i < pairs; ++i) {
      key -= static_cast<uint32_t>(std::stol(f[4 + 2 * i]));
      word += static_cast<uint32_t>(std::stol(f[5 + 2 * i]));
      RouteRecord rec;
      ASSERT_EQ(1, TgxFeatureIDImport(reader_, 1, key, static_cast<uint16_t>(word >> 24),
                                      static_cast<uint16_t>(word & 0xFFFFFF), &rec));
      char code[6], name[51], value[251];
      const uint32_t* w = reinterpret_cast<const uint32_t*>(&rec);
      ASSERT_GT(TgxFeatureOneAttr(reader_, w[0], w[1], w[2], w[3], 0, code, name, value), 0);
      EXPECT_EQ(c.name, inxwrite::upperLatin1(value));
      ASSERT_GT(TgxFeatureOneAttr(reader_, w[0], w[1], w[2], w[3], 1, code, name, value), 0);
      const std::string place = value;
      ++cities[place.substr(0, place.find('\\'))];
    }
    EXPECT_EQ(c.cities, cities);
  }
}

// The index's POI records, as a reader decodes them (key B + K, part P >> 24, feature P's low
// 24 bits), import the map's own point of that name; the quick category files beside the map
// hold the same POIs by latitude.
TEST_F(SampleMap, PoiCompanionsNameTheMapsOwnPoints) {
  std::vector<townmap::TownPoi> pois;
  inxwrite::Index index;
  inxwrite::Layout layout;
  std::vector<uint8_t> bytes;
  std::string error;
  const townmap::GeneratedMap map = townmap::lehtola();
  ASSERT_TRUE(townmap::mapPois(map, false, KAVIO_SAMPLE_MAP, &pois, &error)) << error;
  ASSERT_TRUE(townmap::mapIndex(map, KAVIO_SAMPLE_MAP, pois, &index, &error)) << error;
  ASSERT_TRUE(inxwrite::buildIndexFile(index, &bytes, &error, &layout)) << error;
  ASSERT_EQ(4u, index.poiCategories.size());
  std::map<std::string, size_t> counts;
  for (const auto& c : index.poiCategories) counts[c.name] = c.pois.size();
  EXPECT_EQ((std::map<std::string, size_t>{{"Cash", 4}, {"Food", 9}, {"Fuel", 10}, {"Hotel", 8}}), counts);

  for (size_t c = 0; c < layout.poiBlocks.size(); ++c) {
    const std::string block(bytes.begin() + long(layout.poiBlocks[c].offset),
                            bytes.begin() + long(layout.poiBlocks[c].offset + layout.poiBlocks[c].length));
    std::vector<std::string> records;
    std::stringstream split(block);
    for (std::string r; std::getline(split, r, '#');) records.push_back(r);
    const uint32_t base = static_cast<uint32_t>(std::stol(records[0].substr(records[0].find('!') + 1)));
    ASSERT_EQ(index.poiCategories[c].pois.size() + 1, records.size());
    for (size_t i = 1; i < records.size(); ++i) {
      const std::string& r = records[i];
      const size_t a = r.find('!'), b = r.rfind('!');
      const uint32_t key = base + static_cast<uint32_t>(std::stoul(r.substr(a + 1, b - a - 1)));
      const int32_t p = std::stoi(r.substr(b + 1));
      RouteRecord rec;
      ASSERT_EQ(1, TgxFeatureIDImport(reader_, 1, key, static_cast<uint16_t>(p >> 24),
                                      static_cast<uint16_t>(p & 0xFFFFFF), &rec))
          << r;
      char code[6], name[51], value[251];
      const uint32_t* w = reinterpret_cast<const uint32_t*>(&rec);
      ASSERT_GT(TgxFeatureOneAttr(reader_, w[0], w[1], w[2], w[3], 0, code, name, value), 0);
      EXPECT_EQ(r.substr(0, a), value);
    }
  }

  std::string quick = KAVIO_SAMPLE_MAP;
  quick.replace(quick.size() - 3, 3, "food");
  const std::vector<uint8_t> stored = readBytes(quick);
  std::string text(stored.begin(), stored.end());
  for (char& ch : text) ch = static_cast<char>(ch ^ 0x7F);
  std::vector<double> latitudes;
  std::stringstream records(text);
  for (std::string r; std::getline(records, r, '*');) {
    EXPECT_EQ(10, std::count(r.begin(), r.end(), '|')) << r;
    latitudes.push_back(std::stod(r));
  }
  EXPECT_EQ(9u, latitudes.size());
  EXPECT_TRUE(std::is_sorted(latitudes.begin(), latitudes.end()));
}

// The US test map's index: the directory names the code page 936 street under
// its first byte, and PACIFIC AVE's two streets of one name share one record
// of four features (two blocks each).
TEST(AddressTestMaps, UsIndexHoldsTheStreetsTheSearchesNeed) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kavio-address-maps-test";
  std::string error;
  ASSERT_TRUE(addressmaps::writeUsMap(folder, &error)) << error;
  const std::vector<uint8_t> bytes = readBytes((folder / "sanpedro.inx").string());
  const std::string file(bytes.begin(), bytes.end());
  EXPECT_NE(std::string::npos, file.find(std::string(addressmaps::kChineseStreet) + "!"));
  const size_t pacific = file.find("PACIFIC AVE!");
  ASSERT_NE(std::string::npos, pacific);
  std::vector<std::string> head;  // NAME, BASEKEY, n, BASEWORD
  std::stringstream fields(file.substr(pacific, file.find('#', pacific) - pacific));
  for (std::string f; std::getline(fields, f, '!');) head.push_back(f);
  ASSERT_EQ(4u, head.size());
  EXPECT_EQ("4", head[2]);
  const std::vector<std::string> header = indexFields(bytes);
  ASSERT_GE(header.size(), 10u);
  EXPECT_EQ("CA", header[3]);
  std::filesystem::remove_all(folder);
}

TEST(IndexWriter, WritesTheHeaderWithEmptyTables) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(inxwrite::buildIndex({"1.00", 19014177, 45484900, "Etel\xE4-Suomi"}, &bytes, &error)) << error;
  const std::vector<std::string> f = indexFields(bytes);
  ASSERT_GE(f.size(), 9u);
  ASSERT_EQ(20u, f[0].size());
  EXPECT_EQ(bytes.size(), std::stoul(f[0]));
  EXPECT_EQ("1.00", f[1]);
  EXPECT_EQ("45484900 19014177", f[2]);
  EXPECT_EQ("Etel\xE4-Suomi", f[3]);
  // Empty city and postal-code tables: each starts where it ends, above 0.
  EXPECT_EQ(f[5], f[6]);
  EXPECT_EQ(f[7], f[8]);
  EXPECT_GT(std::stol(f[7]), 0);

  EXPECT_FALSE(inxwrite::buildIndex({"1.00", 0, 0, ""}, &bytes, &error));
  EXPECT_FALSE(inxwrite::buildIndex({"1.00", 0, 0, "A!B"}, &bytes, &error));
}

// A cell as crowded as the benchmark's towns, in one record: the
// description splits it into parts that the writer accepts.
TEST(MapDescription, CrowdedRecordsAreSplitIntoPartsTheWriterTakes) {
  std::vector<townmap::Feature> features;
  townmap::StreetGrid grid;
  grid.lines = 25;
  grid.spacing = 10;  // 250 m square: one small key cell
  grid.place = {"Lehtola", "17100"};
  for (int copy = 0; copy < 4; ++copy) townmap::addStreetGrid(grid, features);
  std::stringstream description;
  std::string error;
  ASSERT_TRUE(townmap::writeDescription(description, {"crowded", "crowded.tgx", "test"}, features, &error)) << error;
  EXPECT_NE(std::string::npos, description.str().find("\npart\n"));
  tgxwrite::Description d;
  ASSERT_TRUE(tgxwrite::parseDescription(description, &d, &error)) << error;
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(tgxwrite::buildTgx(d.map, &bytes, &error)) << error;
}

TEST(BenchmarkMap, HoldsExactlyTheFeaturesAskedFor) {
  EXPECT_EQ(100000u, townmap::benchmarkMap(100000).features.size());
}

}  // namespace
