// The place and description of roads read from a small map: which side and which of its
// cities a road's place text comes from.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "navigation/road_info.h"
#include "tgx_writer.h"

namespace {

// Roads one kilometre apart, each with its own place attributes ("321-" left side, any
// other fourth character the right) and house numbers, and a river that has a place but is
// no road. Below them, lines known by a first attribute that is no name, whose name
// attributes ("371") carry the road's kind and a text that may be empty or coded.
constexpr const char* kMap =
    "tgx version=1.0\n"
    "meta FILENAME: places.tgx\n"
    "record key=0xc17679f6\n"
    "feature 0x00000404 341|W|Joki\n"
    "sw 321|FIN\\17100\\2|Joki\\\\\\\\Uusimaa\n"
    "pt 18566000 44880000 18578000 44880000\n"
    "feature 0x00000404 371|3|Kaksipuolinen\n"
    "sw 321-|FIN\\17110\\2|Vasen\\\\\\\\Etel\xE4-Suomi\n"
    "sw 321+|FIN\\17120\\2|oikea\\Toinen\\\\\\Uusimaa\n"
    "sw 32B-+|A|0\\0\\11\\21\n"
    "pt 18566000 44881000 18578000 44881000\n"
    "feature 0x00000404 371|3|Vasentie\n"
    "sw 321-|FIN\\17130\\2|Lahti\\\\\\\\Uusimaa\n"
    "sw 32B-+|A|120\\101\\0\\0\n"
    "pt 18566000 44882000 18578000 44882000\n"
    "feature 0x00000404 371|3|Lyhyt\n"
    "sw 321|FIN\\17140\\2|X\\Koski\\\\\\Uusimaa\n"
    "sw 32B-+|A|7\\7\\8\\8\n"
    "pt 18566000 44883000 18578000 44883000\n"
    "feature 0x00000404 371|3|Tyhjatie\n"
    "pt 18566000 44884000 18578000 44884000\n"
    "feature 0x00000404 371|3|Sekava\n"
    "sw 32B-+|A|0\\0\\0\\0\n"
    "sw 32B-+|A|x\\9\\2\\8\n"
    "sw 32B??|A|1\\9\\2\\8\n"
    "sw 32B-+|A|5\\3\\2\\8\n"
    "pt 18566000 44885000 18578000 44885000\n"
    "feature 0x00000404 341|W|Moottoritie\n"
    "sw 371|1|\n"
    "pt 18566000 44886000 18578000 44886000\n"
    "feature 0x00000404 341|W|Ramppi\n"
    "sw 371|2|\n"
    "pt 18566000 44887000 18578000 44887000\n"
    "feature 0x00000404 341|W|Katu\n"
    "sw 371|3|\n"
    "pt 18566000 44888000 18578000 44888000\n"
    "feature 0x00000404 341|W|Liittyma\n"
    "sw 371|9|\n"
    "pt 18566000 44889000 18578000 44889000\n"
    "feature 0x00000404 341|W|Kiertoliittyma\n"
    "sw 371|8|Kiertotie\n"
    "sw 371|Z|\n"
    "pt 18566000 44890000 18578000 44890000\n"
    "feature 0x00000404 341|W|Tuntematon\n"
    "sw 371|Z|\n"
    "pt 18566000 44891000 18578000 44891000\n"
    "feature 0x00000404 341|W|Vaihtotie\n"
    "sw 371|3|:EX/Keh\xE4 I\n"
    "pt 18566000 44892000 18578000 44892000\n"
    "feature 0x00000404 341|W|Kaksoisnimi\n"
    "sw 371|3|:EX/:CN/12\\:CN/Turuntie\\Lahdentie\n"
    "pt 18566000 44893000 18578000 44893000\n"
    "feature 0x00000404 341|W|Koodi\n"
    "sw 371|3|:EX\n"
    "pt 18566000 44894000 18578000 44894000\n";

class RoadPlaces : public ::testing::Test {
 protected:
  void SetUp() override {
    std::istringstream text(kMap);
    std::string error;
    ASSERT_TRUE(tgxwrite::buildTgxFromDescription(text, &bytes_, &error)) << error;
    reader_ = GeodexerCreate(nullptr, nullptr);
    ASSERT_EQ(1, GeodexerOpenIndirect(reader_, &bytes_, tgxwrite::readFromBytes, kArenaBytes));
    ReadFeatures();
  }
  void TearDown() override { GeodexerDestroy(reader_); }

  // Every line of the map, by its name.
  void ReadFeatures() {
    TgxBinReaderRectLimit(reader_, 18500000, 44800000, 18600000, 44900000);
    for (uint32_t c : {0u, 1u, 2u, uint32_t('B')}) GeodexerCatFilter(reader_, c, nullptr);
    GeodexerCatFilter(reader_, 1, "1234567");
    GeodexerReset(reader_);
    char code[6], value[51], text[251];
    RouteRecord record;
    BinPoint* points;
    for (int32_t n; (n = TgxBinReaderNextFeature(reader_, code, value, text, nullptr, &record, &points)) != 0;)
      if (n > 0) features_[text] = record;
  }

  std::vector<RouteRecord> Features(std::initializer_list<const char*> names) {
    std::vector<RouteRecord> list;
    for (const char* name : names) {
      EXPECT_EQ(features_.count(name), 1u) << name;
      list.push_back(features_[name]);
    }
    return list;
  }

  static constexpr int32_t kArenaBytes = 1 << 20;
  std::vector<uint8_t> bytes_;
  Geodexer* reader_ = nullptr;
  std::map<std::string, RouteRecord> features_;
};

TEST_F(RoadPlaces, FirstMatchingCityOverTheRoadsAndTheirSides) {
  struct Case {
    std::initializer_list<const char*> roads;
    const char16_t* match;
    const char* place;
  } cases[] = {
      {{"Kaksipuolinen"}, u"", "OIKEA, UUSIMAA 17120"},
      {{"Kaksipuolinen"}, u"TOINEN", "TOINEN, UUSIMAA 17120"},
      {{"Kaksipuolinen"}, u"vasen", "VASEN, ETELÄ-SUOMI 17110"},
      {{"Kaksipuolinen"}, u"17110", "VASEN, ETELÄ-SUOMI 17110"},
      {{"Kaksipuolinen"}, u"LAHTI", ""},
      {{"Vasentie"}, u"", "LAHTI, UUSIMAA 17130"},
      {{"Lyhyt"}, u"", "KOSKI, UUSIMAA 17140"},
      {{"Joki", "Vasentie"}, u"", "LAHTI, UUSIMAA 17130"},
      {{"Joki"}, u"JOKI", ""},
      {{"Tyhjatie", "Kaksipuolinen", "Vasentie"}, u"LAHTI", "LAHTI, UUSIMAA 17130"},
      {{"Vasentie", "Tyhjatie"}, u"OIKEA", ""},
  };
  const CRoadInfo info(reader_);
  for (const Case& c : cases) {
    const std::vector<RouteRecord> roads = Features(c.roads);
    const CString place = info.FindPlaceText(roads.data(), static_cast<int>(roads.size()), c.match);
    EXPECT_EQ(place.ToUtf8(), c.place) << *c.roads.begin() << " " << CString(c.match).ToUtf8();
  }
}

TEST_F(RoadPlaces, HouseRangeOfTheFirstNumberedSide) {
  struct Case {
    const char* road;
    const char* range;
  } cases[] = {
      {"Kaksipuolinen", "11-21"},  // side 1 without houses
      {"Vasentie", "101-120"},    {"Lyhyt", "7"},
      {"Tyhjatie", ""},           {"Sekava", "3-5"},  // past a range of none, a malformed one and an unknown side code
  };
  const CRoadInfo info(reader_);
  for (const Case& c : cases) {
    CString range = u"OLD";
    EXPECT_EQ(info.GetHouseRange(features_[c.road], range), *c.range ? 1 : 0) << c.road;
    EXPECT_EQ(info.GetHouseRangeText(features_[c.road]).ToUtf8(), c.range) << c.road;
  }
}

TEST_F(RoadPlaces, NameOfTheLastNameAttribute) {
  struct Case {
    const char* road;
    const char* name;
  } cases[] = {
      {"Kaksipuolinen", "Kaksipuolinen"},
      {"Joki", ""},  // no name attribute
      {"Moottoritie", "Highway"},
      {"Ramppi", "Ramp"},
      {"Katu", "Ramp"},
      {"Liittyma", "Ramp"},
      {"Kiertoliittyma", "Roundabout"},  // an unknown kind keeps the one before
      {"Tuntematon", "Unknown"},
      {"Vaihtotie", "Kehä I"},
      {"Kaksoisnimi", "12\\Turuntie\\Lahdentie"},  // each part loses its codes
      {"Koodi", ""},                               // a code without its '/'
  };
  const CRoadInfo info(reader_);
  for (const Case& c : cases) {
    ASSERT_EQ(features_.count(c.road), 1u) << c.road;
    EXPECT_EQ(info.GetRoadName(features_[c.road]).ToUtf8(), c.name) << c.road;
  }
}

TEST_F(RoadPlaces, DescriptionKeepsItsSeparators) {
  const CRoadInfo info(reader_);
  EXPECT_EQ(info.DescribeRoad(features_["Tyhjatie"]).ToUtf8(), "Tyhjatie!!");
  EXPECT_EQ(info.DescribeRoad(features_["Kaksipuolinen"]).ToUtf8(), "Kaksipuolinen!OIKEA, UUSIMAA 17120!11-21");
}

}  // namespace
