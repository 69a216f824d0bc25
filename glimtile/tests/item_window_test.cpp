// The item window as the home screen drives it: its height and drawing, the refresh
// query, a tap, and the module loaded a second time.
#include <algorithm>
#include <vector>

#include "item_fixture.h"
#include "platform/shell.h"
#include "ui/drawlog.h"

namespace glimtile_test {
namespace {

using testhost::Host;

constexpr UINT kIconId = 100;
// Right of the widest picture of any height.
constexpr int kPicturesRight = 28 + 110;

struct HeightCase {
  DWORD flags;
  LONG height;
  // Where each picture of icon 100 is drawn, in the item's coordinates.
  std::vector<CRect> pictures;
};

// The height comes from the option flags (5..23, else 20). Every height shows the product:
// the small picture and the logo, smaller from 16 to 18 pixels, and below 16 a ribbon in the
// logo's colours; around them is the home screen's watermark.
TEST_F(ItemTest, EveryHeightShowsTheProductOverTheWatermark) {
  const std::vector<CRect> large = {CRect(2, 2, 18, 18), CRect(28, 1, 138, 19)};
  const std::vector<CRect> medium = {CRect(1, 1, 15, 15), CRect(22, 1, 108, 15)};
  const HeightCase cases[] = {
      {5, 5, {CRect(2, 1, 112, 5)}},
      {16, 16, medium},
      {20, 20, large},
      {30, 20, large},
      {4, 20, large},
      {18, 18, medium},
      {19, 19, large},
      {23, 23, large},
      {0xFFFFFFFF, 20, large},
      {10, 10, {CRect(2, 3, 112, 7)}},
  };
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
      EXPECT_TRUE(ShowsOnly(screen, CRect(kPicturesRight, home.top, home.right, home.top + c.height), kWatermark));

      const std::vector<ui::DrawCall> icons = recorder.Icons(kIconId);
      ASSERT_EQ(icons.size(), c.pictures.size());
      for (size_t i = 0; i < icons.size(); ++i) {
        CRect picture = c.pictures[i];
        EXPECT_EQ(icons[i].points[0].x, picture.left) << i;
        EXPECT_EQ(icons[i].points[0].y, picture.top) << i;
        EXPECT_LE(picture.bottom, c.height) << "picture " << i << " is cut";
        // Drawn where it was placed: the picture's middle row is no longer watermark.
        picture.OffsetRect(home.TopLeft());
        const int middle = (picture.top + picture.bottom) / 2;
        EXPECT_FALSE(ShowsOnly(screen, CRect(picture.left, middle, picture.right, middle + 1), kWatermark)) << i;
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
    CRect picture(2, 2, 18, 18);
    picture.OffsetRect(item.HomeRect().TopLeft());
    EXPECT_FALSE(ShowsOnly(h.CaptureScreen(), picture, kWatermark));
  });
}

}  // namespace
}  // namespace glimtile_test
