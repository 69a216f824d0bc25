// The item window as the home screen drives it: its height and drawing, the refresh
// query, a tap, and the module loaded a second time.
#include <algorithm>

#include "item_fixture.h"
#include "platform/shell.h"
#include "ui/drawlog.h"

namespace glimtile_test {
namespace {

using testhost::Host;

constexpr UINT kIconId = 100;
// Left of the small picture, under the logo and right of it.
constexpr CRect kSmallPicture(2, 2, 18, 18);
constexpr int kLogoRight = 28 + 110;

struct HeightCase {
  DWORD flags;
  LONG height;
  bool drawn;
};

// The height comes from the option flags (5..23, else 20); only an item taller than 18
// pixels shows its icon and logo, and under them is the home screen's watermark.
TEST_F(ItemTest, HeightFromTheFlagsAndIconsOnlyWhenTallEnough) {
  const HeightCase cases[] = {{16, 16, false}, {30, 20, true}, {5, 5, false},  {4, 20, true},
                              {18, 18, false}, {19, 19, true}, {23, 23, true}, {0xFFFFFFFF, 20, true}};
  for (const HeightCase& c : cases) {
    SCOPED_TRACE(c.flags);
    Run([&](Host& h, ItemHost& item) {
      ui::DrawRecorder recorder;
      h.Do([&] {
        item.CreateItem(c.flags);
        item.Refresh();
      });
      EXPECT_EQ(item.Record().cyp, static_cast<DWORD>(c.height));
      const CRect home = item.HomeRect();
      const Host::Capture screen = h.CaptureScreen();
      // The right end of the item is watermark for its whole height, then the home screen.
      const int x = home.right - 1;
      EXPECT_EQ(RowsOf(screen, x, home.top, kWatermark), c.height);
      EXPECT_EQ(screen.Pixel(x, home.top + c.height), kHomeColour);
      EXPECT_TRUE(ShowsOnly(screen, CRect(kLogoRight, home.top, home.right, home.top + c.height), kWatermark));

      // The small picture's place, as much of it as lies in the item.
      CRect picture = kSmallPicture;
      picture.bottom = std::min(picture.bottom, c.height);
      picture.OffsetRect(home.TopLeft());
      EXPECT_EQ(!ShowsOnly(screen, picture, kWatermark), c.drawn);
      const std::vector<ui::DrawCall> icons = recorder.Icons(kIconId);
      if (c.drawn) {
        ASSERT_EQ(icons.size(), 2u);
        EXPECT_EQ(icons[0].points[0].x, 2);
        EXPECT_EQ(icons[0].points[0].y, 2);
        EXPECT_EQ(icons[1].points[0].x, 28);
        EXPECT_EQ(icons[1].points[0].y, 1);
      } else {
        EXPECT_TRUE(icons.empty());
      }
    });
  }
}

// The first query after the window is made asks for a redraw; later ones only when the
// battery percentage changed.
TEST_F(ItemTest, RefreshAsksForOneRedrawPerBatteryChange) {
  struct Step {
    BYTE percent;
    LRESULT answer;
  };
  const Step steps[] = {{50, 1}, {50, 0}, {60, 1}, {60, 0}, {60, 0}, {50, 1}};
  Run([&](Host& h, ItemHost& item) {
    h.Do([&] { item.CreateItem(20); });
    for (const Step& s : steps) {
      platform::SetPowerStatus(AC_LINE_ONLINE, 0, s.percent);
      EXPECT_EQ(h.Query<LRESULT>([&] { return item.Refresh(); }), s.answer) << int(s.percent);
    }
    // A new window starts over.
    h.Do([&] {
      item.DestroyItem();
      item.CreateItem(20);
    });
    EXPECT_EQ(h.Query<LRESULT>([&] { return item.Refresh(); }), 1);
  });
}

TEST_F(ItemTest, ATapAnywhereStartsTheProgramInItsFolder) {
  Run([&](Host& h, ItemHost& item) {
    h.Do([&] {
      item.CreateItem(20);
      item.Refresh();
    });
    const CRect home = item.HomeRect();
    for (CPoint at : {home.TopLeft(), CPoint(home.left + 120, home.top + 10), CPoint(home.right - 1, home.top + 19)}) {
      platform::TakeDeviceCalls();
      h.Tap(at);
      const std::vector<std::string> calls = platform::TakeDeviceCalls();
      EXPECT_EQ(std::count(calls.begin(), calls.end(), kProgramStart), 1) << at.x << "," << at.y;
    }
  });
}

TEST_F(ItemTest, ADisabledItemHasNoWindow) {
  Run([&](Host& h, ItemHost& item) { EXPECT_FALSE(h.Query<HWND>([&] { return item.CreateItem(20, FALSE); })); });
}

// Unloading takes the window class with it: the class of a second load has that load's
// procedure, not one left behind in unloaded code.
TEST_F(ItemTest, ASecondLoadRegistersTheClassAgain) {
  Run([&](Host& h, ItemHost& item) {
    h.Do([&] {
      item.CreateItem(20);
      item.Refresh();
      item.DestroyItem();
      item.Free();
    });
    WNDCLASS probe{};
    probe.lpfnWndProc = DefWindowProc;
    probe.lpszClassName = u"MyGlimtileWnd";
    EXPECT_NE(h.Query<WORD>([&] { return RegisterClass(&probe); }), 0) << "the class outlived its module";
    h.Do([&] {
      UnregisterClass(u"MyGlimtileWnd", nullptr);
      item.Load();
      item.CreateItem(20);
    });
    ASSERT_TRUE(item.Item());
    EXPECT_EQ(h.Query<LRESULT>([&] { return item.Refresh(); }), 1);
    CRect picture = kSmallPicture;
    picture.OffsetRect(item.HomeRect().TopLeft());
    EXPECT_FALSE(ShowsOnly(h.CaptureScreen(), picture, kWatermark));
  });
}

}  // namespace
}  // namespace glimtile_test
