// Which open map a search near a place reads: highway maps passed over by the picked roads'
// source numbers and by the catalogues' names, names compared without case or folder.
#include "places/poi_map_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

const std::vector<CString> kMaps = {u"\\Storage Card\\Hwy_Europe.tgx", u"\\My Documents\\lehtola.tgx",
                                    u"/data/root/My Documents/Hwy_Nordic.tgx", u"/data/root/My Documents/koskela.tgx"};

TEST(PoiMapChoice, MapOfPickedRoads) {
  const struct {
    std::vector<uint32_t> sources;
    std::optional<int> map;
  } cases[] = {
      {{2}, 1},
      {{1, 1, 2}, 1},  // the roads of the highway map passed over
      {{3, 4}, 3},     // a host path's highway map too
      {{0, 5, 4}, 3},  // unnamed roads and sources beyond the open maps
      {{1, 3}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(kavio::MapOfPickedRoads(c.sources, kMaps), c.map) << c.sources.size();
}

TEST(PoiMapChoice, MapOfNamesAtPoint) {
  const struct {
    std::vector<CString> names;
    std::optional<int> map;
  } cases[] = {
      {{u"LEHTOLA.TGX"}, 1},
      {{u"Hwy_Europe.tgx", u"koskela.tgx", u"lehtola.tgx"}, 3},
      // Only the first name that is no highway map counts, open or not.
      {{u"tervo.tgx", u"lehtola.tgx"}, std::nullopt},
      {{u"Hwy_Europe.tgx"}, std::nullopt},
      {{u"lehtola"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(kavio::MapOfNamesAtPoint(c.names, kMaps), c.map) << c.names.size();
}

TEST(PoiMapChoice, QuickFileBaseCutsAtTheLastDot) {
  EXPECT_EQ(kavio::QuickFileBase(u"\\My Documents\\lehtola.tgx"), CString(u"\\My Documents\\lehtola"));
  EXPECT_EQ(kavio::QuickFileBase(u"\\My.Maps\\a.b.tgx"), CString(u"\\My.Maps\\a.b"));
  EXPECT_EQ(kavio::QuickFileBase(u"plain"), CString(u"plain"));
}

}  // namespace
