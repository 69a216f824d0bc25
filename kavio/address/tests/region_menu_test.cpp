// The region menu on the running program: its title and its "Country" item show the
// country and state stored in the profile, whatever the profile holds. The title is whole:
// the top bar cuts only what does not fit it.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "address/tests/region_profile.h"
#include "frame/button_menu_dlg.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"

using testhost::Host;

using addresstest::WriteRegion;

namespace {

constexpr int kCountryItem = 22;
constexpr int kCountryItems = 2;  // "Country" and "Other State"

TEST(RegionMenu, TitleAndCountryItemShowTheStoredRegion) {
  const struct {
    testhost::HostOptions screen;
    const char* country;
    const char* state;
    int storedCountry;
    const char16_t* title;
    const char16_t* label;
    const char* shot;
  } cases[] = {
      {{240, 320},
       "dword:8",
       "dword:1",
       8,
       u"FIN_Etel\u00E4-Suomi",
       u"Finland, Etel\u00E4-Suomi",
       "region-menu-240x320"},
      {{320, 240},
       "dword:8",
       "dword:1",
       8,
       u"FIN_Etel\u00E4-Suomi",
       u"Finland, Etel\u00E4-Suomi",
       "region-menu-320x240"},
      {{320, 240}, "dword:0", "dword:8", 0, u"USA_District of Columbia", u"USA, DC", nullptr},
      {{240, 320},
       "dword:1",
       "dword:4",
       1,
       u"CAN_Newfoundland and Labrador",
       u"Canada, NL",
       "region-menu-long-240x320"},
      // Values the tables do not hold read as the first country or row; the profile keeps them.
      {{240, 320}, "dword:99", "dword:4", 99, u"USA_California", u"USA, CA", nullptr},
      {{240, 320}, "dword:1", "dword:13", 1, u"CAN_Alberta", u"Canada, AB", nullptr},
      {{240, 320}, "dword:4294967293", "sz:\"x\"", -3, u"USA_California", u"USA, CA", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.country << "/" << c.state << " " << c.screen.width);
    kaviotest::SampleTown town;
    WriteRegion(town.root, c.country, c.state);
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          h.Do([] { GetMainFrame()->MapView()->RunPagedButtonMenu(kCountryItem, kCountryItems); });
          ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
          EXPECT_EQ(h.Title(), CString(c.title)) << h.Title().ToUtf8();
          EXPECT_EQ(h.ControlText(IDC_MENU_ITEM_FIRST), CString(c.label));
          if (c.shot) {
            std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
            EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/" + c.shot + ".png"));
          }
          h.Tap(h.ControlCentre(IDCANCEL));
          EXPECT_EQ(h.ModalDepth(), 0u);
          EXPECT_EQ(h.Title(), CString(u"Kavio"));
          EXPECT_EQ(h.Query<int>(
                        [] { return static_cast<int>(AfxGetApp()->GetProfileInt(u"Settings", u"CountryIndex", 0)); }),
                    c.storedCountry);
        },
        c.screen);
  }
}

}  // namespace
