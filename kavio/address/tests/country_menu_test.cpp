// The country-and-state menu on the running program: what it shows, what each way out of it
// returns, and what it leaves in the view and in the profile file.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "address/tests/region_profile.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"

using testhost::Host;

using addresstest::WriteRegion;

namespace {

constexpr int kFinland = 8;
constexpr int kCountries = 19;

// The value as the profile file holds it ("dword:8"), empty when the file has none.
std::string StoredValue(const testhost::FreshDataRoot& root, const std::string& name) {
  std::ifstream in(root.Path() / "registry.ini");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
  }
  return {};
}

void OpenMenu(Host& h, int& result) {
  result = -1;
  h.Do([&] { result = GetMainFrame()->MapView()->SelectCountryAndState(); });
  ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
}

// The label of the menu's first item, the current region as the view holds it; the menu is
// left with cancel.
CString CurrentRegion(Host& h) {
  int result = 0;
  OpenMenu(h, result);
  const CString label = h.ControlText(IDC_MENU_ITEM_FIRST);
  h.Tap(h.ControlCentre(IDCANCEL));
  EXPECT_EQ(result, 2);
  return label;
}

int SelectedRow(Host& h) {
  const auto rows = h.List(IDC_PICK_LIST).rows;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].selected) return static_cast<int>(i);
  return -1;
}

void TapRow(Host& h, int row) {
  const CRect rect = h.List(IDC_PICK_LIST).rows.at(static_cast<size_t>(row)).rect;
  ASSERT_FALSE(rect.IsRectEmpty()) << "row " << row << " is scrolled out of view";
  h.Tap(rect.CenterPoint());
}

void Shoot(Host& h, const std::string& name, int width) {
  std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
  EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/" + name + "-" + std::to_string(width) + ".png"));
}

// From South Carolina to the sample town's region, by taps only. The state's row (40) is
// past Finland's six rows, so the state list opens on the first.
TEST(CountryMenu, ChoosesTheSampleTownsRegionFromAnotherCountry) {
  for (const testhost::HostOptions screen : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    SCOPED_TRACE(screen.width);
    kaviotest::SampleTown town;
    WriteRegion(town.root, "dword:0", "dword:40");
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          int result = 0;
          OpenMenu(h, result);
          EXPECT_EQ(h.ControlText(IDC_MENU_ITEM_FIRST), CString(u"USA, SC"));
          EXPECT_EQ(h.ControlText(IDC_MENU_ITEM_FIRST + 1), CString(u"Other State"));
          Shoot(h, "country-menu", screen.width);

          h.Tap(h.ControlCentre(IDC_MENU_ITEM_FIRST + 1));
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          EXPECT_EQ(h.Title(), CString(u"Select a Country"));
          const auto countries = h.List(IDC_PICK_LIST).rows;
          ASSERT_EQ(countries.size(), size_t{kCountries});
          EXPECT_EQ(countries[0].text, CString(u"USA"));
          EXPECT_EQ(countries[12].text, CString(u"Republic of Ireland"));
          EXPECT_EQ(countries[18].text, CString(u"Sweden"));
          EXPECT_EQ(SelectedRow(h), 0);
          Shoot(h, "select-country", screen.width);

          TapRow(h, kFinland);
          h.Tap(h.ControlCentre(IDOK));
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          EXPECT_EQ(h.Title(), CString(u"State/Province"));
          const auto states = h.List(IDC_PICK_LIST).rows;
          ASSERT_EQ(states.size(), 6u);
          EXPECT_EQ(states[0].text, CString(u"FIN_\u00C5land"));
          EXPECT_EQ(states[5].text, CString(u"FIN_Oulu"));
          EXPECT_EQ(SelectedRow(h), 0);
          Shoot(h, "select-state", screen.width);

          TapRow(h, 1);
          h.Tap(h.ControlCentre(IDOK));
          EXPECT_EQ(h.ModalDepth(), 0u);
          EXPECT_EQ(result, 1);
          EXPECT_EQ(h.Title(), CString(u"Kavio"));
          EXPECT_EQ(CurrentRegion(h), CString(u"Finland, Etel\u00E4-Suomi"));
        },
        screen);
    EXPECT_EQ(StoredValue(town.root, "CountryIndex"), "dword:8");
    EXPECT_EQ(StoredValue(town.root, "StateIndex"), "dword:1");
  }
}

// Every way out but the two OKs: what it returns, the region the view is left with, and the
// profile, written only for a list left with OK.
TEST(CountryMenu, BackAndCancelReturnTheirCodesAndStoreOnlyWhatWasChosen) {
  enum Exit { kMenuBack, kMenuCancel, kCountryBack, kCountryCancel, kStateBack, kStateCancel, kKeep };
  const struct {
    Exit exit;
    int result;
    const char16_t* region;
    const char* storedCountry;
  } cases[] = {
      {kMenuBack, 80, u"USA, SC", "dword:0"},
      {kMenuCancel, 2, u"USA, SC", "dword:0"},
      {kKeep, 1, u"USA, SC", "dword:0"},
      {kCountryBack, 80, u"USA, SC", "dword:0"},
      {kCountryCancel, 2, u"USA, SC", "dword:0"},
      // The country was chosen with OK: it stays, and row 40 is past Finland's rows.
      {kStateBack, 80, u"Finland, \u00C5land", "dword:8"},
      {kStateCancel, 2, u"Finland, \u00C5land", "dword:8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.exit));
    kaviotest::SampleTown town;
    WriteRegion(town.root, "dword:0", "dword:40");
    Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
      int result = 0;
      OpenMenu(h, result);
      switch (c.exit) {
        case kMenuBack: h.Tap(h.ControlCentre(IDC_MENU_PREVIOUS)); break;
        case kMenuCancel: h.Tap(h.ControlCentre(IDCANCEL)); break;
        case kKeep: h.Tap(h.ControlCentre(IDC_MENU_ITEM_FIRST)); break;
        default:
          h.Tap(h.ControlCentre(IDC_MENU_ITEM_FIRST + 1));
          if (c.exit == kStateBack || c.exit == kStateCancel) {
            TapRow(h, kFinland);
            h.Tap(h.ControlCentre(IDOK));
            EXPECT_EQ(h.Title(), CString(u"State/Province"));
          }
          ASSERT_TRUE(h.ControlVisible(IDC_PICK_EXTRA));
          h.Tap(h.ControlCentre(c.exit == kCountryBack || c.exit == kStateBack ? IDC_PICK_EXTRA : IDCANCEL));
      }
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(result, c.result);
      EXPECT_EQ(CurrentRegion(h), CString(c.region));
    });
    EXPECT_EQ(StoredValue(town.root, "CountryIndex"), c.storedCountry);
    EXPECT_EQ(StoredValue(town.root, "StateIndex"), "dword:40");
  }
}

// A profile value the tables do not hold reads as the first country and selects it in the
// country list; the file keeps it until a country is chosen.
TEST(CountryMenu, OutOfRangeCountryReadsAsTheFirstAndStaysStoredUntilChosen) {
  for (const char* stored : {"dword:99", "dword:4294967293", "sz:\"abc\""}) {
    SCOPED_TRACE(stored);
    kaviotest::SampleTown town;
    WriteRegion(town.root, stored, "dword:4");
    Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
      int result = 0;
      OpenMenu(h, result);
      EXPECT_EQ(h.ControlText(IDC_MENU_ITEM_FIRST), CString(u"USA, CA"));
      h.Tap(h.ControlCentre(IDC_MENU_ITEM_FIRST + 1));
      EXPECT_EQ(SelectedRow(h), 0);
      h.Tap(h.ControlCentre(IDCANCEL));
      EXPECT_EQ(result, 2);
    });
    EXPECT_EQ(StoredValue(town.root, "CountryIndex"), stored);

    Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
      int result = 0;
      OpenMenu(h, result);
      h.Tap(h.ControlCentre(IDC_MENU_ITEM_FIRST + 1));
      h.Tap(h.ControlCentre(IDOK));  // the first country, as selected
      EXPECT_EQ(SelectedRow(h), 4);
      h.Tap(h.ControlCentre(IDOK));
      EXPECT_EQ(result, 1);
    });
    EXPECT_EQ(StoredValue(town.root, "CountryIndex"), "dword:0");
  }
}

}  // namespace
