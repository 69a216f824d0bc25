// A person finding a point of interest in the maps on the sample town: the area menu, the quick
// category files beside the map with their menu and keyword, the list nearest first and a POI
// driven to; the index search where the quick path cannot go on, the highway maps passed over,
// the region chosen, the way back to the main menu, and the index search's failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "address/tests/city_dialogs.h"
#include "address/tests/keypad_typing.h"
#include "address/tests/region_profile.h"
#include "frame/button_menu_dlg.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_units.h"
#include "frame/map_view.h"
#include "full_menu.h"
#include "poi_writer.h"
#include "resources/resource.h"
#include "stand_in_files.h"
#include "temp_root.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "town_layout.h"
#include "ui/drawlog.h"

using testhost::Host;

namespace {

namespace fs = std::filesystem;

using addresstest::kFinland;
using addresstest::kFinlandSouth;
using kavio::kDegreesPerMapUnit;
constexpr int kPointOfInterestItem = IDC_MENU_ITEM_FIRST + 1;  // the main menu's second item
enum AreaItem { kNearMe, kNearDestination, kCountry, kOtherState };
enum QuickItem { kCash, kFood, kFuel, kHotel };
constexpr char kFoodCode[] = "581208";

CMapView* View() { return GetMainFrame()->MapView(); }

const std::vector<poiwrite::CategoryRow> kCategories = {
    {"602101", "Cash"}, {"581208", "Food"}, {"554101", "Fuel"}, {"701101", "Hotel"}, {"", "(All Categories)"}};

// A POI of the town `east` and `north` metres from its centre.
poiwrite::QuickRecord TownPoi(double east, double north, const std::string& name) {
  const BinPoint p = townmap::at(east, north);
  poiwrite::QuickRecord r;
  r.latitude = p.y * kDegreesPerMapUnit;
  r.longitude = p.x * kDegreesPerMapUnit;
  r.dropped = "dropped";
  r.name1 = name;
  r.name2 = "Lehtola";
  r.address1 = "Kirkkokatu 3";
  r.address3 = "Lehtola";
  r.address4 = "FI";
  r.phone = "(03) 555-1234";
  r.extra = "Open 8-16";
  return r;
}

// The records of a stored POI file, without their "*".
std::vector<std::string> PoiRecords(const fs::path& path) {
  std::string plain = ReadFile(path);
  for (char& c : plain) c = static_cast<char>(c ^ 0x7F);
  std::vector<std::string> records;
  std::istringstream in(plain);
  for (std::string record; std::getline(in, record, '*');) records.push_back(record);
  return records;
}

struct PoiSearchTown {
  PoiSearchTown() { WriteFile(Documents() / "mPOI_Cat.lst", poiwrite::CategoryListFile(kCategories)); }
  fs::path Documents() const { return town.root.Path() / "My Documents"; }
  void WriteQuickFile(const char* extension, const std::vector<poiwrite::QuickRecord>& records) const {
    WriteFile(Documents() / (std::string("lehtola") + extension), poiwrite::QuickCategoryFile(records));
  }
  addresstest::TownInItsRegion town;
};

std::vector<std::string> MenuTexts(Host& h) {
  std::vector<std::string> texts;
  for (int i = 0; i < CButtonMenuDlg::kPageItems; ++i)
    if (h.ControlVisible(IDC_MENU_ITEM_FIRST + i)) texts.push_back(h.ControlText(IDC_MENU_ITEM_FIRST + i).ToUtf8());
  return texts;
}

// Taps the row of the pick list on top that reads `text`, then OK.
void ChooseRow(Host& h, const CString& text) {
  ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
  const std::vector<CString> rows = citytest::Rows(h);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] != text) continue;
    citytest::TapRow(h, static_cast<int>(i));
    h.Tap(h.ControlCentre(IDOK));
    return;
  }
  ADD_FAILURE() << "no row " << text.ToUtf8();
}

void TapMenuItem(Host& h, int item) { h.Tap(h.ControlCentre(IDC_MENU_ITEM_FIRST + item)); }

// The main menu's "Point of Interest": the area menu.
void OpenFromMainMenu(Host& h) {
  h.Do([] { View()->PostMessage(WM_COMMAND, ID_MAP_BUTTON_MENU); });
  ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
  ASSERT_EQ(h.ControlText(kPointOfInterestItem), CString(u"Point of Interest"));
  h.Tap(h.ControlCentre(kPointOfInterestItem));
  ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
}

// Find > "Point of Interest" from the full menu: the area menu.
void OpenFromFindMenu(Host& h) {
  ASSERT_TRUE(fullmenu::Choose(h, u"Find", ID_FIND_POI));
  ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
}

}  // namespace

// "Near Me" with the map's quick files: the two menus, the keyword, the category's file written
// nearest first within the radius, its list, and the chosen POI's details making it the
// destination of a route.
TEST(PoiSearchWalk, NearMeListsTheQuickFileNearestFirstAndDrivesThere) {
  for (const testhost::HostOptions screen : citytest::kScreens) {
    SCOPED_TRACE(citytest::ScreenName(screen));
    const std::string name = citytest::ScreenName(screen);
    PoiSearchTown t;
    // Latitude order: the far one 30 km south, beyond the 12 miles.
    t.WriteQuickFile(".food", {TownPoi(0, -30000, "Kahvila Kaukana"), TownPoi(300, 0, "Kahvila Kulma"),
                               TownPoi(60, 40, "Pizzeria Roma"), TownPoi(-100, 50, "Kahvila Kukka")});
    t.WriteQuickFile(".cash", {TownPoi(-90, 60, "Otto"), TownPoi(0, 30000, "Kaukana")});
    Host::RunProgram(
        theApp, {t.town.Map()},
        [&](Host& h) {
          OpenFromMainMenu(h);
          // "Country" names the current region.
          EXPECT_EQ(MenuTexts(h), (std::vector<std::string>{"Near Me", "Near Destination",
                                                            "Finland, Etel\xC3\xA4-Suomi", "Other State"}));
          EXPECT_FALSE(h.ControlEnabled(IDC_MENU_ITEM_FIRST + kNearDestination));  // no destination yet
          citytest::Shoot(h, "poi-search-area-" + name);
          TapMenuItem(h, kNearMe);
          ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
          EXPECT_EQ(MenuTexts(h), (std::vector<std::string>{"Cash", "Food", "Fuel", "Hotel"}));
          citytest::Shoot(h, "poi-search-quick-" + name);
          ui::DrawRecorder recorder;
          TapMenuItem(h, kFood);
          ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
          EXPECT_EQ(keypad::ShownTitle(h, recorder), CString(u"Keyword of POI Name"));
          keypad::TypeOnKeys(h, u"KAHV");
          citytest::Shoot(h, "poi-search-keyword-" + name);
          h.Tap(h.ControlCentre(IDOK));

          const std::vector<std::string> records = PoiRecords(t.Documents() / (std::string(kFoodCode) + ".POI"));
          // Name 1 follows the longitude: the third field is dropped. The distances, from the road
          // picked at the map's centre, grow.
          ASSERT_EQ(records.size(), 2u);
          const std::string tail = "|Lehtola|Kirkkokatu 3||Lehtola|FI|(03) 555-1234|Open 8-16|";
          std::vector<double> distances;
          for (const auto& [record, poiName] :
               {std::pair{records[0], "Kahvila Kukka"}, std::pair{records[1], "Kahvila Kulma"}}) {
            const size_t name1 = record.find('|', record.find('|') + 1) + 1;
            ASSERT_EQ(record.substr(name1, record.rfind('|') + 1 - name1), poiName + tail) << record;
            const std::string distance = record.substr(record.rfind('|') + 1);
            EXPECT_EQ(distance.size() - distance.find('.'), 3u) << record;
            distances.push_back(std::stod(distance));
          }
          EXPECT_LT(distances[0], distances[1]);

          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          const std::vector<CString> lines = citytest::Rows(h);
          ASSERT_EQ(lines.size(), 2u);
          EXPECT_EQ(lines[0].Find(u"km Kahvila Kukka/Lehtola"), 4) << lines[0].ToUtf8();
          citytest::TapRow(h, 0);
          h.Tap(h.ControlCentre(IDOK));
          ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
          h.Tap(h.ControlCentre(IDOK));
          while (h.ModalDepth() > 0) h.Tap(h.ControlCentre(IDOK));
          const CString destination = h.Query<CString>([] { return View()->address.destinationText; });
          EXPECT_EQ(destination.Find(u"Lehtola!Kirkkokatu 3, Lehtola FI!!"), 0) << destination.ToUtf8();
          EXPECT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);

          // Near the destination now: the cash machine by it, with an empty keyword.
          OpenFromMainMenu(h);
          ASSERT_TRUE(h.ControlEnabled(IDC_MENU_ITEM_FIRST + kNearDestination));
          TapMenuItem(h, kNearDestination);
          ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
          TapMenuItem(h, kCash);
          ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
          h.Tap(h.ControlCentre(IDOK));
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          EXPECT_EQ(h.Title(), CString(u"Cash"));
          ASSERT_EQ(citytest::Rows(h).size(), 1u);
          EXPECT_GE(citytest::Rows(h)[0].Find(u"Otto/Lehtola"), 0);
          h.Tap(h.ControlCentre(IDCANCEL));
          EXPECT_EQ(h.ModalDepth(), 0u);
        },
        screen);
  }
}

// The sample data as the build leaves it: with its category list and quick files "Near Me"
// asks nothing of the online service and lists the town's cafés, nearest first, in the
// map's kilometres.
TEST(PoiSearchWalk, TheSampleDataServesNearMeWithoutTheService) {
  PoiSearchTown t;
  const fs::path data = fs::path(KAVIO_SAMPLE_MAP).parent_path();
  fs::copy_file(data / "mPOI_Cat.lst", t.Documents() / "mPOI_Cat.lst", fs::copy_options::overwrite_existing);
  for (const char* extension : {".cash", ".food", ".fuel", ".hotel"})
    fs::copy_file(data / (std::string("lehtola") + extension), t.Documents() / (std::string("lehtola") + extension));
  Host::RunProgram(theApp, {t.town.Map()}, [&](Host& h) {
    OpenFromMainMenu(h);
    TapMenuItem(h, kNearMe);
    ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
    EXPECT_EQ(MenuTexts(h), (std::vector<std::string>{"Cash", "Food", "Fuel", "Hotel"}));
    TapMenuItem(h, kFood);
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
    h.Tap(h.ControlCentre(IDOK));
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(h.Title(), CString(u"Food"));
    const std::vector<CString> rows = citytest::Rows(h);
    ASSERT_GE(rows.size(), 2u);
    double previous = 0;
    for (const CString& row : rows) {
      ASSERT_GT(row.Find(u"km "), 0) << row.ToUtf8();
      const double distance = std::stod(row.Left(row.Find(u"km ")).ToUtf8());
      EXPECT_GE(distance, previous) << row.ToUtf8();
      previous = distance;
    }
    citytest::Shoot(h, "poi-search-sample-data");
  });
}

// Without quick files beside the map "Near Me" goes on in the index search, whose category
// dialog comes up; leaving it changes nothing.
TEST(PoiSearchWalk, AMapWithoutQuickFilesGoesToTheIndexSearch) {
  PoiSearchTown t;
  Host::RunProgram(theApp, {t.town.Map()}, [&](Host& h) {
    h.Do([] { View()->foundPlaceText = u"kept"; });
    OpenFromFindMenu(h);
    TapMenuItem(h, kNearMe);
    // The categories of the index listed at once.
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(citytest::Rows(h).front(), CString(u"Cash"));
    EXPECT_EQ(addresstest::OpenIndexFiles(), 1);
    while (h.ModalDepth() > 0) h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(addresstest::OpenIndexFiles(), 0);
    EXPECT_EQ(h.Query<CString>([] { return View()->foundPlaceText; }), CString(u"kept"));
    EXPECT_FALSE(fs::exists(t.Documents() / (std::string(kFoodCode) + ".POI")));
  });
}

// The first picked roads lie on a highway overview map opened before the town's map (the same
// roads): they are passed over and the town's quick files are offered.
TEST(PoiSearchWalk, ARoadOnAHighwayMapIsPassedOver) {
  PoiSearchTown t;
  t.WriteQuickFile(".hotel", {TownPoi(10, 10, "Hotelli")});
  const fs::path highway = t.Documents() / "Hwy_Lehtola.tgx";
  fs::copy_file(t.town.Map(), highway);
  fs::copy_file(t.Documents() / "lehtola.inx", t.Documents() / "Hwy_Lehtola.inx");
  Host::RunProgram(theApp, {highway.string()}, [&](Host& h) {
    ASSERT_EQ(h.Query<int>([] { return View()->RequestMapOpen(u"lehtola.tgx"); }), 1);
    ASSERT_EQ(h.Query<int>([] { return View()->mapCount; }), 2);
    OpenFromMainMenu(h);
    TapMenuItem(h, kNearMe);
    ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
    EXPECT_EQ(MenuTexts(h), (std::vector<std::string>{"Cash", "Food", "Fuel", "Hotel"}));
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(h.ModalDepth(), 0u);
  });
}

// A quick file that is no file (a pipe, a folder, a device, a dangling link) cannot be opened:
// choosing its category says so at once and the search goes on in the index, which writes no
// POI file.
TEST(PoiSearchWalk, AQuickFileThatIsNoFileCannotBeOpened) {
  for (const standin::StandIn& standIn : standin::kStandIns) {
    SCOPED_TRACE(standIn.what);
    PoiSearchTown t;
    t.WriteQuickFile(".cash", {TownPoi(-90, 60, "Otto")});
    ASSERT_TRUE(standin::Put(t.Documents() / "lehtola.food", standIn.kind));
    Host::RunProgram(theApp, {t.town.Map()}, [&](Host& h) {
      OpenFromFindMenu(h);
      TapMenuItem(h, kNearMe);
      ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
      TapMenuItem(h, kFood);
      ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
      h.Tap(h.ControlCentre(IDOK));
      ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
      CString shown = h.ControlText(IDC_MESSAGE_TEXT);
      shown.Replace(u"\r\n", u"\n");
      EXPECT_EQ(shown, CString(u"Error to open:\n\n\\My Documents\\lehtola.food"));
      h.Tap(h.ControlCentre(IDOK));
      ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);  // the index search's categories
      while (h.ModalDepth() > 0) h.Tap(h.ControlCentre(IDCANCEL));
      EXPECT_FALSE(fs::exists(t.Documents() / (std::string(kFoodCode) + ".POI")));
    });
  }
}

// "Other State" with a stored country index past the table starts the country list at the
// first country; its back key returns to the area menu, whose back key returns to the main
// menu. A country and state chosen are stored and lead to the city's name.
TEST(PoiSearchWalk, OtherStateAndTheWaysBack) {
  PoiSearchTown t;
  addresstest::WriteRegion(t.town.root, 25, 0);
  Host::RunProgram(theApp, {t.town.Map()}, [&](Host& h) {
    OpenFromMainMenu(h);
    TapMenuItem(h, kOtherState);
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(h.Title(), CString(u"Select a Country"));
    const Host::ListState countries = h.List(IDC_PICK_LIST);
    ASSERT_EQ(countries.rows.size(), 19u);
    EXPECT_TRUE(countries.rows[0].selected);
    citytest::Shoot(h, "poi-search-country");
    h.Tap(h.ControlCentre(IDC_PICK_EXTRA));
    ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
    EXPECT_EQ(MenuTexts(h).front(), "Near Me");
    h.Tap(h.ControlCentre(IDC_MENU_PREVIOUS));
    ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
    EXPECT_EQ(MenuTexts(h).front(), "Address");  // the main menu again
    h.Tap(h.ControlCentre(kPointOfInterestItem));

    TapMenuItem(h, kOtherState);
    citytest::TapRow(h, kFinland);
    h.Tap(h.ControlCentre(IDOK));
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(h.Title(), CString(u"State/Province"));
    citytest::TapRow(h, kFinlandSouth);
    h.Tap(h.ControlCentre(IDOK));
    // The city's name, straight away: the region's places listed at once.
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    const std::vector<CString> cities = citytest::Rows(h);
    const auto lehtola =
        std::find_if(cities.begin(), cities.end(), [](const CString& c) { return c.Find(u"LEHTOLA") == 0; });
    ASSERT_NE(lehtola, cities.end());
    citytest::TapRow(h, static_cast<int>(lehtola - cities.begin()));
    h.Tap(h.ControlCentre(IDOK));
    // The map is open: the index search's categories.
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(citytest::Rows(h).front(), CString(u"Cash"));
    while (h.ModalDepth() > 0) h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(h.Query<int>([] { return AfxGetApp()->GetProfileInt(u"Settings", u"CountryIndex", -1); }), kFinland);
    EXPECT_EQ(h.Query<int>([] { return AfxGetApp()->GetProfileInt(u"Settings", u"StateIndex", -1); }), kFinlandSouth);
  });
}

// The index search's failures, each reached by "Near Me" without quick files: the message, no
// found place, no destination and no index file left open.
TEST(PoiSearchWalk, IndexSearchFailuresEndWithTheirMessage) {
  const struct {
    const char* name;
    bool withMap;
    int country;
    bool removeIndex;
    const char16_t* message;
    // The program's message box, or the framework's plain one (no template, its text a static).
    UINT dialog;
    int textId;
  } cases[] = {
      {"no map open", false, kFinland, false, u"Please open a map first!", IDD_MESSAGE, IDC_MESSAGE_TEXT},
      {"index missing", true, kFinland, true, u"Error to open index file", IDD_MESSAGE, IDC_MESSAGE_TEXT},
      {"no map of the region", true, 0, false, u"Map Version or country name is wrong.", 0, IDC_STATIC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PoiSearchTown t;
    addresstest::WriteRegion(t.town.root, c.country, c.country == kFinland ? kFinlandSouth : 4);
    const std::vector<std::string> maps =
        c.withMap ? std::vector<std::string>{t.town.Map()} : std::vector<std::string>{};
    Host::RunProgram(theApp, maps, [&](Host& h) {
      // Removed after the start, which reads the index's centre.
      if (c.removeIndex) fs::remove(t.Documents() / "lehtola.inx");
      h.Do([] { View()->foundPlaceText = u"kept"; });
      // With no map the menus do not offer the command; its message still reaches the view.
      h.Do([] { View()->PostMessage(WM_COMMAND, ID_FIND_POI); });
      ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
      TapMenuItem(h, kNearMe);
      ASSERT_EQ(h.ModalDepth(), 1u) << c.name;
      ASSERT_EQ(h.TopDialogId(), c.dialog);
      EXPECT_EQ(h.ControlText(c.textId), CString(c.message));
      h.Tap(h.ControlCentre(IDOK));
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(h.Query<CString>([] { return View()->foundPlaceText; }), CString(u"kept"));
      EXPECT_EQ(h.Query<int>([] { return View()->routeState.destination.count; }), 0);
      EXPECT_EQ(addresstest::OpenIndexFiles(), 0);
    });
  }
}

// Without quick files the index search runs: the category and then the POI from the lists that
// open at once (the town has four cash machines), "Set as:" for the Find menu's command, and
// the POI's feature made the destination under its name.
TEST(PoiSearchWalk, TheIndexSearchEndsOnThePoisFeature) {
  PoiSearchTown t;
  Host::RunProgram(theApp, {t.town.Map()}, [&](Host& h) {
    OpenFromFindMenu(h);
    TapMenuItem(h, kNearMe);
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(citytest::Rows(h), (std::vector<CString>{u"Cash", u"Food", u"Fuel", u"Hotel"}));
    ChooseRow(h, u"Cash");
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(citytest::Rows(h).size(), 4u);
    ChooseRow(h, u"Pankkiautomaatti Koskela");
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    ASSERT_EQ(h.Title(), CString(u"Set as:"));
    const BinPoint cashMachine = townmap::at(-9400, 50);  // Koskela's, in a block of the village
    EXPECT_EQ(h.Query<CString>([] { return View()->foundPlaceText; }),
              u"Pankkiautomaatti Koskela!!!" + CMapView::FormatPointText(cashMachine));
    EXPECT_EQ(h.Query<CString>([] { return View()->address.searchText; }), CString(u"Pankkiautomaatti Koskela"));
    h.Tap(h.ControlCentre(IDOK));  // the destination, the first row
    while (h.ModalDepth() > 0) h.Tap(h.ControlCentre(IDOK));
    EXPECT_GT(h.Query<int>([] { return View()->routeState.destination.count; }), 0);
    EXPECT_EQ(h.Query<CString>([] { return View()->address.destinationText; }),
              u"Pankkiautomaatti Koskela!!!" + CMapView::FormatPointText(cashMachine));
    EXPECT_EQ(h.Query<int>([] { return View()->address.streetSegments.Count(); }), 0);
    EXPECT_EQ(addresstest::OpenIndexFiles(), 0);
  });
}

// A POI naming a feature its map does not hold (feature 99 of its record's part 0) gives
// no place: the search ends as if cancelled, nothing set and the index closed.
TEST(PoiSearchWalk, APoiWhoseFeatureTheMapLacksEndsTheSearch) {
  PoiSearchTown t;
  const fs::path index = t.Documents() / "lehtola.inx";
  std::string bytes = ReadFile(index);
  // The record's last field holds the part and the feature index; 99 lies beyond the features
  // of the record's part.
  const std::string name = "Pankkiautomaatti Koskela!";
  const size_t at = bytes.find(name);
  ASSERT_NE(at, std::string::npos);
  const size_t word = bytes.find('!', at + name.size()) + 1;
  const size_t end = bytes.find('#', word);
  ASSERT_NE(end, std::string::npos);
  bytes.replace(word, end - word, "99");
  WriteFile(index, bytes);
  Host::RunProgram(theApp, {t.town.Map()}, [&](Host& h) {
    h.Do([] { View()->foundPlaceText = u"kept"; });
    OpenFromFindMenu(h);
    TapMenuItem(h, kNearMe);
    ChooseRow(h, u"Cash");
    ChooseRow(h, u"Pankkiautomaatti Koskela");
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Query<CString>([] { return View()->foundPlaceText; }), CString(u"kept"));
    EXPECT_EQ(h.Query<int>([] { return View()->pickCount; }), 0);
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.destination.count; }), 0);
    EXPECT_EQ(addresstest::OpenIndexFiles(), 0);
  });
}
