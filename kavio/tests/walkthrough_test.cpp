// A new user's first drive, with the stylus and the keys only: the program as started from
// the home screen on the sample town, every step reached through what the screen shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frame/kavio_app.h"
#include "frame/startup_splash.h"
#include "resources/resource.h"
#include "sample_town_root.h"
#include "testhost/host.h"
#include "map_description.h"

using testhost::Host;

namespace {

constexpr UINT kSetAsTemplate = 279;
constexpr int kSetAsList = 1541;
constexpr int kPreviousPage = 1038;

void Shoot(Host& h, const std::string& name) {
  std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
  EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/walkthrough-" + name + ".png"));
}

void TapCentre(Host& h, const CRect& r) { h.Tap(r.CenterPoint()); }

// Taps the row of the innermost open pop-up menu that shows `text`.
void TapMenuRow(Host& h, const char16_t* text) {
  const std::vector<ui::MenuRowInfo> rows = h.MenuRows();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (it->text == CString(text)) {
      ASSERT_TRUE(it->enabled) << CString(text).ToUtf8();
      TapCentre(h, it->rect);
      return;
    }
  }
  FAIL() << "no menu row " << CString(text).ToUtf8();
}

// The frame's full menu, from the touch menu's first page: its "back" soft key.
void OpenFullMenu(Host& h, const CPoint& menuButton) {
  h.Tap(menuButton);
  ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
  TapCentre(h, h.ControlRect(kPreviousPage));
  ASSERT_FALSE(h.MenuRows().empty());
}

void Choose(Host& h, const CPoint& menuButton, std::initializer_list<const char16_t*> path) {
  OpenFullMenu(h, menuButton);
  for (const char16_t* text : path) TapMenuRow(h, text);
}

}  // namespace

TEST(Walkthrough, FirstDriveWithTheStylusAndKeysOnly) {
  kaviotest::SampleTown town;
  CStartupSplash::SetShownAtStart(TRUE);  // as the program's entry point does
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    Shoot(h, "0-start");
    h.Advance(3000);
    Shoot(h, "1-warning");
    TapCentre(h, h.ControlRect(IDOK));
    h.Advance(1000);
    Shoot(h, "2-map");
    const CPoint menuButton(20, 280);
    Choose(h, menuButton, {u"Tools", u"Select Comm Port"});
    Shoot(h, "3-ports");
  });
  CStartupSplash::SetShownAtStart(FALSE);
}
