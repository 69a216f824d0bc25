// Menus from tables, their enable and check state, and pop-ups tracked on the device screen:
// the owner's WM_INITMENUPOPUP with the update handlers, taps, keys and what gets through.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "internal.h"
#include "test_app.h"
#include "testhost/host.h"

using testhost::Host;

namespace {

constexpr UINT kMenuId = 50;
constexpr UINT kNestedMenuId = 52;
const AfxMenuItemTemplate kFile[] = {{300, u"Shared"}, {400, u"Zoom"}, {500, u"Frame command"}};
const AfxMenuItemTemplate kTools[] = {{600, u"Application command"}, {700, u"Nobody's"}};
const AfxMenuItemTemplate kBar[] = {{800, u"Exit"}};
const AfxMenuPopupTemplate kPopups[] = {{u"File", kFile, 3}, {u"Tools", kTools, 2}, {nullptr, kBar, 1}};
// File and Tools as sub-menus of one pop-up, then Exit.
const AfxMenuItemTemplate kNestedItems[] = {AfxSubMenu(kPopups[0]), AfxSubMenu(kPopups[1]), {800, u"Exit"}};
const AfxMenuPopupTemplate kNested[] = {{u"All", kNestedItems, 3}};
const AfxMenuTemplate kMenus[] = {{kMenuId, kPopups, 3}, {kNestedMenuId, kNested, 1}};
const AfxStringResource kStrings[] = {{1, u"Test\n\nTest"}};
const AfxResourceSet kResources = {kStrings, 1, nullptr, 0, nullptr, 0, kMenus, 2};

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

// Rows put in and taken out where a command stands, in the sub-menu that holds it, or at a
// position; a sub-menu is never inserted.
TEST(Menu, InsertAndDeleteByCommandAndByPosition) {
  AfxSetResources(&kResources);
  CMenu bar;
  ASSERT_TRUE(bar.LoadMenu(kMenuId));
  CMenu* file = bar.GetSubMenu(0);
  EXPECT_TRUE(bar.InsertMenu(400, MF_BYCOMMAND | MF_GRAYED, 350, u"Inserted"));
  EXPECT_TRUE(file->InsertMenu(4, MF_BYPOSITION, 550, u"Last"));
  EXPECT_FALSE(file->InsertMenu(6, MF_BYPOSITION, 560, u"Beyond"));
  EXPECT_FALSE(bar.InsertMenu(999, MF_BYCOMMAND, 560, u"Nowhere"));
  EXPECT_FALSE(file->InsertMenu(0, MF_BYPOSITION | MF_POPUP, 0, u"Sub"));
  std::vector<UINT> ids;
  for (int i = 0; i < file->GetMenuItemCount(); ++i) ids.push_back(file->GetMenuItemID(i));
  EXPECT_EQ(ids, (std::vector<UINT>{300, 350, 400, 500, 550}));
  EXPECT_EQ(file->GetMenuState(350, MF_BYCOMMAND), MF_GRAYED);

  EXPECT_TRUE(bar.DeleteMenu(300, MF_BYCOMMAND));
  EXPECT_TRUE(file->DeleteMenu(3, MF_BYPOSITION));
  EXPECT_FALSE(file->DeleteMenu(3, MF_BYPOSITION));
  EXPECT_FALSE(bar.DeleteMenu(300, MF_BYCOMMAND));
  ids.clear();
  for (int i = 0; i < file->GetMenuItemCount(); ++i) ids.push_back(file->GetMenuItemID(i));
  EXPECT_EQ(ids, (std::vector<UINT>{350, 400, 500}));
  EXPECT_TRUE(bar.DeleteMenu(1, MF_BYPOSITION));  // Tools with its rows
  EXPECT_EQ(bar.GetMenuState(700, MF_BYCOMMAND), kMenuItemNotFound);
}

CFrameWnd* Frame() { return dynamic_cast<CFrameWnd*>(AfxGetMainWnd()); }

// The first pop-up of a table (File, or the nested menu) tracked at (x, y); the bar lives
// as long as the test.
struct Popup {
  CMenu bar;
  int result = -1;
  void Track(Host& h, UINT flags, int x, int y, UINT menu = kMenuId) {
    h.Do([this, flags, x, y, menu] {
      AfxSetResources(&kResources);
      bar.LoadMenu(menu);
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

std::vector<ui::MenuRowInfo> RowsOfLevel(const std::vector<ui::MenuRowInfo>& rows, int level) {
  std::vector<ui::MenuRowInfo> out;
  std::copy_if(rows.begin(), rows.end(), std::back_inserter(out),
               [&](const ui::MenuRowInfo& r) { return r.level == level; });
  return out;
}

const ui::MenuRowInfo* RowNamed(const std::vector<ui::MenuRowInfo>& rows, const char16_t* text) {
  auto it = std::find_if(rows.begin(), rows.end(), [&](const ui::MenuRowInfo& r) { return r.text == CString(text); });
  return it == rows.end() ? nullptr : &*it;
}

int Levels(const std::vector<ui::MenuRowInfo>& rows) { return rows.empty() ? 0 : rows.back().level + 1; }

TEST(Menu, KeysOpenAndCloseSubMenus) {
  struct Case {
    std::vector<UINT> keys;
    int levels;  // still open after the keys; 0 when the menu was left
    int result;
  } cases[] = {
      {{VK_DOWN, VK_RIGHT}, 2, 0},
      {{VK_DOWN, VK_RIGHT, VK_RETURN}, 0, 300},                     // the sub-menu's first row is highlighted
      {{VK_DOWN, VK_RETURN, VK_DOWN, VK_DOWN, VK_RETURN}, 0, 500},  // Enter opens it too
      {{VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}, 2, 0},              // Zoom, greyed as the sub-menu opened
      {{VK_DOWN, VK_RIGHT, VK_ESCAPE}, 1, 0},
      {{VK_DOWN, VK_RIGHT, VK_LEFT}, 1, 0},
      {{VK_DOWN, VK_RIGHT, VK_ESCAPE, VK_ESCAPE}, 0, 0},
      {{VK_DOWN, VK_DOWN, VK_RIGHT, VK_LEFT, VK_DOWN, VK_RETURN}, 0, 800},
      {{VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}, 0, 700},
      {{VK_UP, VK_RIGHT}, 1, 0},  // Exit opens nothing
  };
  for (const Case& c : cases) {
    Popup popup;
    Host::Run([](Host&) { testApp.InitInstance(); },
              [&](Host& h) {
                h.Do([] { ActiveTestView()->zoomEnabled = false; });
                popup.Track(h, TPM_RETURNCMD, 10, 40, kNestedMenuId);
                h.Do([] { CallLog().clear(); });
                for (UINT key : c.keys) h.Key(key);
                const std::vector<ui::MenuRowInfo> rows = h.MenuRows();
                EXPECT_EQ(Levels(rows), c.levels);
                for (int level = c.levels; level > 0; --level) h.Key(VK_ESCAPE);
                EXPECT_TRUE(h.MenuRows().empty());
                EXPECT_EQ(popup.result, c.result);
                EXPECT_TRUE(h.Query<std::vector<std::string>>([] { return CallLog(); }).empty());
              });
  }
}

// A tap on a row with a sub-menu opens it beside the row, kept on the screen, after the
// owner's update handlers have set its rows; a tap on another such row swaps it.
TEST(Menu, TapsOpenSubMenusBesideTheirRowsAndChooseInThem) {
  const struct {
    testhost::HostOptions screen;
    CPoint at;
  } cases[] = {{{240, 320}, {1, 27}}, {{240, 320}, {150, 250}}, {{320, 240}, {1, 27}}, {{320, 240}, {250, 150}}};
  for (const auto& c : cases) {
    Popup popup;
    Host::Run([](Host&) { testApp.InitInstance(); },
              [&](Host& h) {
                h.Do([] { ActiveTestView()->zoomEnabled = false; });
                popup.Track(h, TPM_LEFTALIGN, c.at.x, c.at.y, kNestedMenuId);
                std::vector<ui::MenuRowInfo> rows = h.MenuRows();
                ASSERT_EQ(rows.size(), 3u);
                const CRect outer(rows[0].rect.left - 1, rows[0].rect.top - 1, rows[2].rect.right + 1,
                                  rows[2].rect.bottom + 1);
                h.Tap(RowNamed(rows, u"File")->rect.CenterPoint());
                rows = h.MenuRows();
                const std::vector<ui::MenuRowInfo> file = RowsOfLevel(rows, 1);
                ASSERT_EQ(file.size(), 3u);
                EXPECT_EQ(file[0].id, 300u);
                EXPECT_FALSE(file[1].enabled);  // the view's update handler greyed Zoom
                EXPECT_TRUE(file[2].enabled);
                EXPECT_EQ(file[0].rect.top, RowNamed(rows, u"File")->rect.top);
                const bool beside = file[0].rect.left - 1 == outer.right || file[0].rect.right + 1 == outer.left;
                EXPECT_TRUE(beside || file[0].rect.right + 1 == c.screen.width);
                EXPECT_GE(file[0].rect.left, 1);
                EXPECT_LE(file[0].rect.right, c.screen.width - 1);
                EXPECT_LE(file[2].rect.bottom, c.screen.height - 1);

                h.Tap(file[1].rect.CenterPoint());  // greyed: stays
                EXPECT_EQ(Levels(h.MenuRows()), 2);
                h.Tap(RowNamed(rows, u"Tools")->rect.CenterPoint());
                const std::vector<ui::MenuRowInfo> tools = RowsOfLevel(h.MenuRows(), 1);
                ASSERT_EQ(tools.size(), 2u) << c.screen.width << " " << c.at.x;
                h.Do([] { CallLog().clear(); });
                h.Tap(tools[0].rect.CenterPoint());
                EXPECT_TRUE(h.MenuRows().empty());
                EXPECT_EQ(popup.result, TRUE);
                EXPECT_EQ(h.Query<std::vector<std::string>>([] { return CallLog(); }),
                          (std::vector<std::string>{"app:600"}));
              },
              {}, c.screen);
  }
}

// A tap outside every open level leaves the whole menu; nothing of it reaches the view.
TEST(Menu, TapOutsideAnOpenSubMenuLeavesTheWholeMenu) {
  Popup popup;
  Host::Run([](Host&) { testApp.InitInstance(); },
            [&](Host& h) {
              popup.Track(h, TPM_RETURNCMD, 1, 27, kNestedMenuId);
              h.Tap(RowNamed(h.MenuRows(), u"Tools")->rect.CenterPoint());
              ASSERT_EQ(Levels(h.MenuRows()), 2);
              h.Do([] { CallLog().clear(); });
              h.Tap(120, 300);
              EXPECT_TRUE(h.MenuRows().empty());
              EXPECT_EQ(popup.result, 0);
              EXPECT_TRUE(h.Query<std::vector<std::string>>([] { return CallLog(); }).empty());
            });
}

// Pressed on a row, the stylus drags along it into the sub-menu beside it and chooses where
// lifted.
TEST(Menu, DragIntoASubMenuChoosesWhereLifted) {
  Popup popup;
  Host::Run([](Host&) { testApp.InitInstance(); },
            [&](Host& h) {
              popup.Track(h, TPM_RETURNCMD, 1, 27, kNestedMenuId);
              const CPoint file = RowNamed(h.MenuRows(), u"File")->rect.CenterPoint();
              h.Tap(file);
              const CPoint shared = RowsOfLevel(h.MenuRows(), 1).at(0).rect.CenterPoint();
              h.Drag(file.x, file.y, shared.x, shared.y);
              EXPECT_TRUE(h.MenuRows().empty());
              EXPECT_EQ(popup.result, 300);
            });
}

// A menu that ends while the stylus pressed on it is still down (here by Esc) keeps the
// stylus: its lift does not reach the view under it.
TEST(Menu, LiftAfterTheMenuEndedReachesNothing) {
  Popup popup;
  Host::Run([](Host&) { testApp.InitInstance(); },
            [&](Host& h) {
              popup.Track(h, TPM_RETURNCMD, 1, 27);
              const CPoint shared = Row(h.MenuRows(), 300)->rect.CenterPoint();
              h.Do([] { CallLog().clear(); });
              h.StylusDown(shared.x, shared.y);
              h.Key(VK_ESCAPE);
              EXPECT_TRUE(h.MenuRows().empty());
              h.StylusUp(shared.x, shared.y);
              EXPECT_EQ(popup.result, 0);
              EXPECT_TRUE(h.Query<std::vector<std::string>>([] { return CallLog(); }).empty());
              h.Tap(shared);  // the next tap is the view's again
              EXPECT_EQ(h.Query<std::vector<std::string>>([] { return CallLog(); }).size(), 2u);
            });
}

}  // namespace
