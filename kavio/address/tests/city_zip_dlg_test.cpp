// The keypad that narrows a street to one city along it, on the running program over the
// sample town: the cities of the street's roads, the choice and the roads it leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "address/city_zip_dlg.h"
#include "address/tests/city_dialogs.h"
#include "address/tests/map_roads.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/pick_list_dlg.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"

using testhost::Host;
using namespace citytest;

namespace {

using addresstest::FeatureId;
using Road = addresstest::MapRoad;

// The roads of a street in the sample map as the map itself holds them.
std::vector<Road> RoadsNamed(const std::string& map, const char* street) {
  std::vector<Road> roads;
  for (const Road& road : addresstest::MapRoads(map))
    if (road.street == street) roads.push_back(road);
  return roads;
}

// A map's street string as the street index hands it on: "BASEKEY!SECOND!BASEWORD#FIRST!k!w...",
// each key taken from the one before, each word added to it, in 32-bit arithmetic that wraps
// (keys use all 32 bits); the word is part << 24 | feature.
CString StreetString(const std::vector<FeatureId>& ids) {
  constexpr uint32_t kBaseKey = 1000000, kBaseWord = 5;
  auto number = [](uint32_t bits) { return std::to_string(static_cast<int32_t>(bits)); };
  std::string pairs;
  uint32_t key = kBaseKey, word = kBaseWord;
  for (const auto& [k, part, feature] : ids) {
    const uint32_t w = part << 24 | feature;
    pairs += "!" + number(key - k) + "!" + number(w - word);
    key = k;
    word = w;
  }
  const std::string count = std::to_string(ids.size());
  return CString::FromUtf8(number(kBaseKey) + "!" + count + "!" + number(kBaseWord) + "#" + count + pairs);
}

std::vector<FeatureId> Ids(const std::vector<Road>& roads, const char* place = nullptr) {
  std::vector<FeatureId> ids;
  for (const Road& road : roads)
    if (!place || road.place == place) ids.push_back(road.id);
  return ids;
}

struct CityZip {
  INT_PTR result = 0;
  UINT status = 9;
  UINT otherCity = 9;
  CString city = u"unset";
  std::vector<FeatureId> records;
};

std::shared_ptr<CityZip> OpenCityZip(Host& h, std::vector<CString> mapStrings, CString typed, UINT byPostalCode) {
  auto outcome = std::make_shared<CityZip>();
  h.Do([=] {
    CMapView* view = GetMainFrame()->MapView();
    StreetSegmentList records;
    CCityZipDlg dlg(view, view->reader, mapStrings, records, outcome->city, byPostalCode, &outcome->status);
    dlg.typedText = typed;
    outcome->result = dlg.DoModal();
    outcome->otherCity = dlg.otherCity;
    for (int i = 0; i < records.Count(); ++i) {
      uint32_t source = 0, key = 0, part = 0, feature = 0;
      TgxFeatureIDExport(view->reader, records[i], &source, &key, &part, &feature);
      outcome->records.emplace_back(key, part, feature);
    }
  });
  return outcome;
}

// The row's city, the text before the first comma (a postal code in front when listed by it).
std::vector<std::string> RowCities(Host& h) {
  std::vector<std::string> cities;
  for (const CString& row : Rows(h)) {
    const std::string text = row.ToUtf8();
    cities.push_back(text.substr(0, text.find(',')));
  }
  return cities;
}

class CityZipDlgTest : public ::testing::Test {
 protected:
  kaviotest::SampleTown town;
  // US-23 runs through Koskela, the town and Niemi.
  std::vector<Road> roads = RoadsNamed(town.Map(), "US-23");
  // A road of another street whose feature index is pushed out of the 16-bit range: it names
  // no road of this street and must not be listed.
  std::vector<Road> elsewhere = RoadsNamed(town.Map(), "SR 58");

  std::vector<CString> MapStrings() {
    // A bit the 16-bit import would drop, leaving the real road's index.
    constexpr uint32_t kBeyondImport = 0x10000;
    std::vector<FeatureId> ids = Ids(roads);
    for (const Road& road : elsewhere) {
      if (road.place != "Rantala") continue;
      auto [key, part, feature] = road.id;
      ids.emplace_back(key, part, feature + kBeyondImport);
      break;
    }
    return {StreetString(ids), CString()};
  }
};

TEST_F(CityZipDlgTest, ChoosingACityFillsItsRoads) {
  ASSERT_FALSE(Ids(roads, "Lehtola").empty());
  ASSERT_FALSE(Ids(roads, "Koskela").empty());
  ASSERT_FALSE(Ids(elsewhere, "Rantala").empty());
  for (const testhost::HostOptions& screen : kScreens) {
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          auto chosen = OpenCityZip(h, MapStrings(), CString(), 0);
          // Three cities: the list is up at once, "Other City..." last.
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          EXPECT_EQ(h.Title(), CString(u"City Name"));
          EXPECT_EQ(RowCities(h), (std::vector<std::string>{"KOSKELA", "LEHTOLA", "NIEMI", "Other City..."}));
          Shoot(h, "city-zip-list-" + ScreenName(screen));
          const CString lehtola = Rows(h).at(1);
          TapRow(h, 1);
          h.Tap(h.ControlCentre(IDOK));
          EXPECT_EQ(h.ModalDepth(), 0u);
          EXPECT_EQ(chosen->result, IDOK);
          EXPECT_EQ(chosen->city, lehtola);
          EXPECT_EQ(chosen->otherCity, 0u);
          const std::vector<FeatureId> inTown = Ids(roads, "Lehtola");
          EXPECT_EQ(std::set<FeatureId>(chosen->records.begin(), chosen->records.end()),
                    std::set<FeatureId>(inTown.begin(), inTown.end()));
          EXPECT_EQ(chosen->records.size(), inTown.size());
        },
        screen);
  }
}

TEST_F(CityZipDlgTest, OtherCityCancelAndTheCallersText) {
  enum class Act { kOtherCity, kCancel, kBack, kNone };
  const struct {
    const char* what;
    const char16_t* typed;
    UINT byPostalCode;
    Act act;
    INT_PTR result;
    UINT status;
    UINT otherCity;
    const char* city;  // the chosen text's beginning; nullptr: nothing written
  } cases[] = {
      {"Other City...", u"", 0, Act::kOtherCity, IDOK, 1, 1, nullptr},
      {"the list cancelled", u"", 0, Act::kCancel, IDCANCEL, 0, 0, nullptr},
      {"the list's Back", u"", 0, Act::kBack, IDCANCEL, 1, 0, nullptr},
      {"one city for the caller's text is taken unasked", u"nie", 0, Act::kNone, IDOK, 1, 0, "NIEMI"},
      {"by postal code", u"1711", 1, Act::kNone, IDOK, 1, 0, "17110 KOSKELA"},
      {"a text matching nothing is dropped", u"ZZ", 0, Act::kOtherCity, IDOK, 1, 1, nullptr},
  };
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    for (const auto& c : cases) {
      auto chosen = OpenCityZip(h, MapStrings(), c.typed, c.byPostalCode);
      if (c.act != Act::kNone) {
        ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST) << c.what;
        EXPECT_EQ(Rows(h).size(), 4u) << c.what;
      }
      switch (c.act) {
        case Act::kOtherCity:
          TapRow(h, 3);
          h.Tap(h.ControlCentre(IDOK));
          break;
        case Act::kCancel: h.Tap(h.ControlCentre(IDCANCEL)); break;
        case Act::kBack: h.Tap(h.ControlCentre(IDC_PICK_EXTRA)); break;
        case Act::kNone: break;
      }
      EXPECT_EQ(h.ModalDepth(), 0u) << c.what;
      EXPECT_EQ(chosen->result, c.result) << c.what;
      EXPECT_EQ(chosen->status, c.status) << c.what;
      EXPECT_EQ(chosen->otherCity, c.otherCity) << c.what;
      if (c.city) {
        EXPECT_EQ(chosen->city.ToUtf8().rfind(c.city, 0), 0u) << c.what << ": " << chosen->city.ToUtf8();
        EXPECT_FALSE(chosen->records.empty()) << c.what;
      } else {
        EXPECT_EQ(chosen->city, CString(u"unset")) << c.what;
        EXPECT_TRUE(chosen->records.empty()) << c.what;
      }
    }
  });
}

}  // namespace
