// Menus from tables, their enable and check state, and pop-ups tracked on the device screen:
// the owner's WM_INITMENUPOPUP with the update handlers, taps, keys and what gets through.
#include <gtest/gtest.h>

#include <algorithm>

#include "test_app.h"
#include "testhost/host.h"

using testhost::Host;

namespace {

constexpr UINT kMenuId = 50;
const AfxMenuItemTemplate kFile[] = {{300, u"Shared"}, {400, u"Zoom"}, {500, u"Frame command"}};
const AfxMenuItemTemplate kTools[] = {{600, u"Application command"}, {700, u"Nobody's"}};
const AfxMenuItemTemplate kBar[] = {{800, u"Exit"}};
const AfxMenuPopupTemplate kPopups[] = {{u"File", kFile, 3}, {u"Tools", kTools, 2}, {nullptr, kBar, 1}};
const AfxMenuTemplate kMenus[] = {{kMenuId, kPopups, 3}};
const AfxStringResource kStrings[] = {{1, u"Test\n\nTest"}};
const AfxResourceSet kResources = {kStrings, 1, nullptr, 0, nullptr, 0, kMenus, 1};

TEST(Menu, StateByCommandAndByPosition) {
  AfxSetResources(&kResources);
  CMenu bar;
  ASSERT_TRUE(bar.LoadMenu(kMenuId));
  EXPECT_FALSE(CMenu().LoadMenu(kMenuId + 1));
  ASSERT_EQ(bar.GetMenuItemCount(), 3);
  EXPECT_EQ(bar.GetMenuItemID(0), kMenuItemNotFound);  // a sub-menu
  EXPECT_EQ(bar.GetMenuItemID(2), 800u);
  CMenu* tools = bar.GetSubMenu(1);
  ASSERT_NE(tools, nullptr);
  EXPECT_EQ(bar.GetSubMenu(2), nullptr);
  EXPECT_EQ(CMenu::FromHandle(tools->m_hMenu), tools);

  // By command the search reaches into the sub-menus; a menu without the command is left.
  EXPECT_EQ(bar.EnableMenuItem(700, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(tools->GetMenuState(700, MF_BYCOMMAND), MF_GRAYED);
  EXPECT_EQ(tools->EnableMenuItem(700, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(tools->EnableMenuItem(300, MF_BYCOMMAND | MF_GRAYED), kMenuItemNotFound);
  EXPECT_EQ(bar.CheckMenuItem(600, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(tools->GetMenuState(0, MF_BYPOSITION), MF_CHECKED);
  EXPECT_EQ(bar.GetMenuState(1, MF_BYPOSITION), MF_POPUP);
  EXPECT_EQ(bar.GetMenuState(3, MF_BYPOSITION), kMenuItemNotFound);
  CString text;
  bar.GetMenuString(500, text, MF_BYCOMMAND);
  EXPECT_EQ(text, CString(u"Frame command"));
  EXPECT_TRUE(bar.DestroyMenu());
  EXPECT_FALSE(bar.DestroyMenu());
  EXPECT_EQ(bar.GetMenuItemCount(), -1);
}

CFrameWnd* Frame() { return dynamic_cast<CFrameWnd*>(AfxGetMainWnd()); }

// A pop-up of the table's File menu tracked at (x, y); the bar lives as long as the test.
struct Popup {
  CMenu bar;
  int result = -1;
  void Track(Host& h, UINT flags, int x, int y) {
    h.Do([this, flags, x, y] {
      AfxSetResources(&kResources);
      bar.LoadMenu(kMenuId);
      result = bar.GetSubMenu(0)->TrackPopupMenu(flags, x, y, Frame());
    });
  }
};

const ui::MenuRowInfo* Row(const std::vector<ui::MenuRowInfo>& rows, UINT id) {
  auto it = std::find_if(rows.begin(), rows.end(), [&](const ui::MenuRowInfo& r) { return r.id == id; });
  return it == rows.end() ? nullptr : &*it;
}

TEST(Menu, PopupRunsTheUpdateHandlersAndPostsTheCommandTapped) {
  Popup popup;
  Host::Run([](Host&) { testApp.InitInstance(); },
            [&](Host& h) {
              h.Do([] {
                CallLog().clear();
                ActiveTestView()->zoomEnabled = false;
              });
              popup.Track(h, TPM_LEFTALIGN, 1, 27);
              const std::vector<ui::MenuRowInfo> rows = h.MenuRows();
              ASSERT_EQ(rows.size(), 3u);
              EXPECT_EQ(rows[0].text, CString(u"Shared"));
              EXPECT_TRUE(rows[0].enabled);
              EXPECT_FALSE(Row(rows, 400)->enabled);  // the view's update handler greyed it
              EXPECT_EQ(rows[0].rect.TopLeft(), CPoint(2, 28));
              // Drawn over the view: the frame's corner, a greyed text, the white ground.
              const Host::Capture screen = h.CaptureScreen();
              EXPECT_EQ(screen.Pixel(1, 27), RGB(0x40, 0x40, 0x40));
              bool grey = false;
              const CRect zoom = Row(rows, 400)->rect;
              for (int y = zoom.top; y < zoom.bottom; ++y)
                for (int x = zoom.left; x < zoom.right; ++x) grey |= screen.Pixel(x, y) == RGB(0x80, 0x80, 0x80);
              EXPECT_TRUE(grey);

              // A greyed row takes the tap and stays; an enabled one is posted to the owner.
              h.Tap(zoom.CenterPoint());
              EXPECT_EQ(h.MenuRows().size(), 3u);
              h.Tap(Row(rows, 500)->rect.CenterPoint());
              EXPECT_TRUE(h.MenuRows().empty());
              EXPECT_EQ(popup.result, TRUE);
              EXPECT_EQ(h.Query<std::vector<std::string>>([] { return CallLog(); }),
                        (std::vector<std::string>{"frame:500"}));
            });
}

TEST(Menu, TapOutsideLeavesTheMenuAndReachesNothing) {
  Popup popup;
  Host::Run([](Host&) { testApp.InitInstance(); },
            [&](Host& h) {
              popup.Track(h, TPM_LEFTALIGN, 300, 400);  // moved in from beyond the screen
              const std::vector<ui::MenuRowInfo> rows = h.MenuRows();
              ASSERT_FALSE(rows.empty());
              EXPECT_LE(rows.back().rect.bottom, 320);
              EXPECT_LE(rows.back().rect.right, 240);
              h.Do([] { CallLog().clear(); });
              h.Tap(10, 100);
              EXPECT_TRUE(h.MenuRows().empty());
              EXPECT_EQ(popup.result, FALSE);
              EXPECT_TRUE(h.Query<std::vector<std::string>>([] { return CallLog(); }).empty());
            });
}

TEST(Menu, KeysMoveOverTheEnabledRowsAndNeverReachTheView) {
  struct Case {
    std::vector<UINT> keys;
    int result;
  } cases[] = {
      {{VK_DOWN, VK_RETURN}, 300},
      {{VK_DOWN, VK_DOWN, VK_RETURN}, 0},  // Enter on the greyed row does nothing
      {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 500},
      {{VK_UP, VK_RETURN}, 500},  // round from the top
      {{VK_ESCAPE}, 0},
  };
  for (const Case& c : cases) {
    Popup popup;
    Host::Run([](Host&) { testApp.InitInstance(); },
              [&](Host& h) {
                h.Do([] { ActiveTestView()->zoomEnabled = false; });
                popup.Track(h, TPM_RETURNCMD, 10, 40);
                h.Do([] { CallLog().clear(); });
                for (UINT key : c.keys) h.Key(key);
                if (c.result == 0 && c.keys.back() == VK_RETURN) {
                  EXPECT_FALSE(h.MenuRows().empty());
                  h.Key(VK_ESCAPE);
                }
                EXPECT_TRUE(h.MenuRows().empty());
                EXPECT_EQ(popup.result, c.result);
                EXPECT_TRUE(h.Query<std::vector<std::string>>([] { return CallLog(); }).empty());
                EXPECT_TRUE(h.TakeCommandsPostedToMain().empty());  // returned, not posted
              });
  }
}

}  // namespace
