// A new user's first drive, with the stylus and the keys only: the program as started from
// the home screen on the sample town, every step reached through what the screen shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "frame/kavio_app.h"
#include "frame/startup_splash.h"
#include "resources/resource.h"
#include "sample_town_root.h"
#include "testhost/host.h"

using testhost::Host;

namespace {

constexpr UINT kSetAsTemplate = 279;
constexpr int kSetAsList = 1541;
constexpr int kPreviousPage = 1038;
// Streets of the town as the map first shows it: Lehmuspolku at its west end, Kuusipolku.
const CPoint kOriginStreet(30, 229);
const CPoint kDestinationStreet(200, 72);
// The bottom bar's right label, "Done" in the text directions.
const CPoint kDoneLabel(215, 307);
constexpr int kLongestDriveSeconds = 900;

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

// A double tap on a street, then the "Set as:" row.
void SetStreetAs(Host& h, CPoint street, const char16_t* row) {
  h.DoubleTap(street.x, street.y);
  ASSERT_EQ(h.TopDialogId(), kSetAsTemplate);
  for (const Host::ListRow& r : h.List(kSetAsList).rows) {
    if (r.text == CString(row)) {
      TapCentre(h, r.rect);
      if (h.TopDialogId() == kSetAsTemplate) TapCentre(h, h.ControlRect(IDOK));
      EXPECT_EQ(h.ModalDepth(), 0u);
      return;
    }
  }
  FAIL() << "no row " << CString(row).ToUtf8();
}

bool Heard(Host& h, const char16_t* name) {
  for (const platform::SoundEvent& e : h.TakeSounds()) {
    if (e.name.str().ends_with(name)) return true;
  }
  return false;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(Walkthrough, FirstDriveWithTheStylusAndKeysOnly) {
  kaviotest::SampleTown town;
  // The user's port map: the port picker lists its ports.
  std::ofstream(town.root.Path() / ".ports") << "COM1:=/dev/null\nCOM2:=/dev/null\nCOM3:=/dev/null\n";
  CStartupSplash::SetShownAtStart(TRUE);  // as the program's entry point does
  const int status = Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    Shoot(h, "0-start");
    h.Advance(3000);
    Shoot(h, "1-warning");
    TapCentre(h, h.ControlRect(IDOK));
    h.Advance(1000);
    Shoot(h, "2-map");
    const CPoint menuButton(30, 270);

    // Both ends by double taps on streets, then Find > New Route.
    SetStreetAs(h, kDestinationStreet, u"Destination");
    SetStreetAs(h, kOriginStreet, u"Origin");
    Choose(h, menuButton, {u"Find", u"New Route"});
    h.Advance(1000);
    Shoot(h, "3-route");
    EXPECT_TRUE(Heard(h, u"Alarm2.wav"));

    // Tools > Simulation drives it to the end.
    Choose(h, menuButton, {u"Tools", u"Simulation"});
    bool arrived = false;
    for (int s = 0; s < kLongestDriveSeconds && !arrived; ++s) {
      h.Advance(1000);
      arrived = Heard(h, u"dest.wav");
    }
    EXPECT_TRUE(arrived);
    Shoot(h, "4-arrived");

    // View > Text Directions, left by a tap on its "Done" label.
    Choose(h, menuButton, {u"View", u"Text Directions"});
    ASSERT_EQ(h.ModalDepth(), 1u);
    Shoot(h, "5-directions");
    h.Tap(kDoneLabel);
    EXPECT_EQ(h.ModalDepth(), 0u);

    // Tools > Select Comm Port: "Auto Select" and the map's ports; the choice is kept.
    Choose(h, menuButton, {u"Tools", u"Select Comm Port"});
    const Host::ListState ports = h.List(kSetAsList);
    ASSERT_EQ(ports.rows.size(), 4u);
    Shoot(h, "6-ports");
    TapCentre(h, ports.rows[3].rect);
    TapCentre(h, h.ControlRect(IDOK));
    EXPECT_EQ(h.ModalDepth(), 0u);

    // Exit through the menu asks first.
    Choose(h, menuButton, {u"Exit"});
    ASSERT_EQ(h.ModalDepth(), 1u);
    Shoot(h, "7-exit");
    TapCentre(h, h.ControlRect(IDOK));
    EXPECT_TRUE(h.QuitPosted());
  });
  CStartupSplash::SetShownAtStart(FALSE);
  EXPECT_EQ(status, 0);
  EXPECT_NE(ReadFile(town.root.Path() / "registry.ini").find("ComPort=sz:\"COM3:\""), std::string::npos);
}
