// The touch menu: pages of the two label tables, layouts by screen, results and keys.
#include <gtest/gtest.h>

#include "frame/button_menu_dlg.h"
#include "frame/kavio_app.h"
#include "frame/key_state.h"
#include "frame/main_frame.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"

using testhost::Host;

namespace {

struct Menu {
  int kind = 1;
  int first = 0;
  int count = 0;
  INT_PTR modal = 0;
  int result = 0;
};

// Opens the menu with every item enabled; `menu` gets the outcome when it closes.
void Open(Host& h, Menu& menu) {
  h.Do([&menu] {
    CButtonMenuDlg dlg(AfxGetMainWnd());
    dlg.mainMenuKind = menu.kind;
    dlg.firstItem = menu.first;
    dlg.itemCount = menu.count;
    for (int& e : dlg.enabled) e = 1;
    menu.modal = dlg.DoModal();
    menu.result = dlg.result;
  });
}

std::vector<CString> ShownLabels(Host& h) {
  std::vector<CString> labels;
  for (int id = IDC_MENU_ITEM_FIRST; id < IDC_MENU_ITEM_FIRST + 6; ++id) {
    if (h.ControlRect(id).Width() > 1) labels.push_back(h.ControlText(id));
  }
  return labels;
}

void Shoot(Host& h, const std::string& name) {
  std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
  EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/" + name + ".png"));
}

void RunOn(testhost::HostOptions screen, const std::function<void(Host&)>& scenario) {
  Host::Run([](Host&) {}, scenario, {}, screen);
}

TEST(ButtonMenu, PagesOfBothTablesAndTheirResults) {
  const struct {
    int kind, first, count;
    std::vector<CString> labels;
    int topResult;
  } cases[] = {
      {1, 12, 0, {u"Flowwatch", u"Placeseek", u"Mapfetch", u"Trailcast"}, 36210},
      {1, 0, 0, {u"Address", u"Point of Interest", u"Saved Place", u"Home"}, 36232},
      {1, 14, 0, {u"Mapfetch", u"Trailcast"}, 36222},
      {0, 0, 6, {u"Cash", u"Food", u"Fuel", u"Hotel"}, 1500},
      {0, 14, 3, {u"Save as Favorite", u"Save as Home", u"Save to Contact"}, 1500},
      // Nothing outside the tables: a page at a table's end, or past it, shows what is left.
      {0, 24, 4, {u"Corridor Map", u"Area Map"}, 1500},
      {1, 16, 0, {}, 0},
  };
  for (const auto& c : cases) {
    Menu menu{c.kind, c.first, c.count};
    RunOn({}, [&](Host& h) {
      Open(h, menu);
      ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
      EXPECT_EQ(ShownLabels(h), c.labels) << c.kind << " " << c.first;
      // The next-page key of a find menu only on its first page.
      EXPECT_EQ(h.ControlEnabled(IDOK), c.kind == 1 || c.first == 0);
      if (c.labels.empty()) return;
      h.Tap(h.ControlCentre(IDC_MENU_ITEM_FIRST));
      EXPECT_EQ(menu.modal, 1);
      EXPECT_EQ(menu.result, c.topResult);
    });
  }
}

// Fewer than four items stand in the middle; the unused buttons are 1 x 1, empty and off.
TEST(ButtonMenu, LayoutMarginsCentringAndUnusedButtons) {
  const struct {
    testhost::HostOptions screen;
    int margin;
    int mode;
    int top, height, gap;  // of two items: the first's top, the height and the gap
  } cases[] = {{{240, 320}, 4, 0, 60, 51, 6}, {{320, 240}, 6, 1, 39, 35, 3}, {{240, 240}, 2, 2, 39, 35, 3}};
  for (const auto& c : cases) {
    Menu menu{1, 14};
    RunOn(c.screen, [&](Host& h) {
      Open(h, menu);
      const CRect dialog = h.Query<CRect>([] {
        CRect r;
        AfxModalStack().back()->GetWindowRect(r);
        return r;
      });
      const CRect top = h.ControlRect(IDC_MENU_ITEM_FIRST);
      const CRect second = h.ControlRect(IDC_MENU_ITEM_FIRST + 1);
      EXPECT_EQ(top.left - dialog.left, c.margin) << c.screen.width;
      EXPECT_EQ(dialog.right - top.right, c.margin);
      EXPECT_EQ(h.Query<int>([] { return static_cast<CButtonMenuDlg*>(AfxModalStack().back())->layoutMode; }), c.mode);
      EXPECT_EQ(top.top - dialog.top, c.top);
      EXPECT_EQ(top.Height(), c.height);
      EXPECT_EQ(second.top - top.bottom, c.gap);
      for (int id = IDC_MENU_ITEM_FIRST + 2; id < IDC_MENU_ITEM_FIRST + 6; ++id) {
        EXPECT_EQ(h.ControlRect(id).Size(), CSize(1, 1));
        EXPECT_FALSE(h.ControlEnabled(id));
        EXPECT_EQ(h.ControlText(id), CString());
      }
      EXPECT_EQ(h.ControlRect(IDOK).bottom, dialog.bottom - 1);
    });
  }
}

TEST(ButtonMenu, SoftKeysAndKeys) {
  Menu menu{1, 4};
  RunOn({}, [&](Host& h) {
    Open(h, menu);
    h.Tap(h.ControlCentre(IDC_MENU_PREVIOUS));
    EXPECT_EQ(menu.modal, 1);
    EXPECT_EQ(menu.result, CButtonMenuDlg::kPreviousPage);
    Open(h, menu);
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(menu.result, CButtonMenuDlg::kNextPage);
    Open(h, menu);
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(menu.modal, 2);
    for (UINT key : {VK_SOFTKEY_LAST, VK_SOFTKEY_LAST - 1}) {
      Open(h, menu);
      h.Key(key);
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(menu.modal, 2);
    }
    // Enter takes the focused item.
    Open(h, menu);
    h.Key(VK_RETURN);
    EXPECT_EQ(menu.result, 36116);
  });
}

// Ctrl held, then P: the full menu is asked for and the menu ends.
TEST(ButtonMenu, ControlWithPOpensTheFullMenu) {
  Menu menu{1, 0};
  Host::RunProgram(theApp, {}, [&](Host& h) {
    h.TakeCommandsPostedToMain();
    Open(h, menu);
    h.Key('P');
    EXPECT_EQ(h.ModalDepth(), 1u);  // P alone does nothing
    h.KeyDown(VK_CONTROL);
    h.Key('P');
    h.KeyUp(VK_CONTROL);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(menu.modal, 2);
    EXPECT_EQ(h.TakeCommandsPostedToMain(), std::vector<UINT>{ID_MAPS_MENU});
    EXPECT_FALSE(h.MenuRows().empty());
    // Ctrl was let go while the menu showed: the word follows it all the same.
    EXPECT_EQ(h.Query<int>([] { return keyModifiers; }), 0);
  });
}

// The arrows move the focus among the items and press nothing.
TEST(ButtonMenu, ArrowsMoveTheFocusOnly) {
  Menu menu{0, 0, 3};
  RunOn({}, [&](Host& h) {
    Open(h, menu);
    EXPECT_EQ(h.FocusId(), IDC_MENU_ITEM_FIRST);
    h.Key(VK_DOWN);
    EXPECT_EQ(h.FocusId(), IDC_MENU_ITEM_FIRST + 1);
    h.Key(VK_RIGHT);
    h.Key(VK_DOWN);
    EXPECT_EQ(h.FocusId(), IDC_MENU_ITEM_FIRST);  // round the page
    h.Key(VK_UP);
    EXPECT_EQ(h.FocusId(), IDC_MENU_ITEM_FIRST + 2);
    EXPECT_EQ(h.ModalDepth(), 1u);
    EXPECT_EQ(menu.modal, 0);
    h.Key(VK_RETURN);
    EXPECT_EQ(menu.result, IDC_MENU_ITEM_FIRST + 2);
  });
}

TEST(ButtonMenu, ScreenshotsOfBothOrientations) {
  const struct {
    testhost::HostOptions screen;
    const char* name;
  } cases[] = {{{240, 320}, "button-menu-240x320"}, {{320, 240}, "button-menu-320x240"}};
  for (const auto& c : cases) {
    Menu menu{1, 0};
    Menu find{0, 4, 3};
    RunOn(c.screen, [&](Host& h) {
      Open(h, menu);
      Shoot(h, c.name);
      h.Key(VK_SOFTKEY_LAST);
      Open(h, find);
      Shoot(h, std::string(c.name) + "-find");
    });
  }
}

// Pixels of the colour inside a control's rectangle on the screen.
int PixelsOf(const Host::Capture& screen, const CRect& rect, COLORREF colour) {
  int count = 0;
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) count += screen.Pixel(x, y) == colour;
  return count;
}

// Without a route or a destination the map's touch menu greys Text Directions and Show
// Destination: their labels are written in no pixel of the scheme's button text, while the
// enabled items beside them are, whichever scheme is chosen.
TEST(ButtonMenu, DisabledItemsLookDisabledInEveryScheme) {
  const struct {
    int scheme;
    COLORREF text;
  } schemes[] = {{0, 0x000000}, {1, 0xEEEEEE}, {2, 0xADDFAD}, {3, 0x000000}, {4, 0x000000}};
  const testhost::HostOptions screens[] = {{240, 320}, {320, 240}};
  for (const testhost::HostOptions& screen : screens) {
    kaviotest::SampleTown town;
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          for (const auto& s : schemes) {
            h.Do([scheme = s.scheme] {
              CMainFrame::ApplyColorScheme(scheme);
              AfxGetMainWnd()->PostMessage(WM_COMMAND, ID_MAP_BUTTON_MENU);
            });
            ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
            h.Tap(h.ControlCentre(IDOK));  // the second page: 2D/3D View .. Show Destination
            ASSERT_EQ(h.ControlText(IDC_MENU_ITEM_FIRST + 1), CString(u"Text Directions"));
            const Host::Capture shown = h.CaptureScreen();
            for (int n = 0; n < 4; ++n) {
              const int id = IDC_MENU_ITEM_FIRST + n;
              const bool enabled = n == 0 || n == 2;
              EXPECT_EQ(h.ControlEnabled(id), enabled) << n;
              const int textPixels = PixelsOf(shown, h.ControlRect(id), s.text);
              if (enabled)
                EXPECT_GT(textPixels, 0) << "scheme " << s.scheme << " item " << n;
              else
                EXPECT_EQ(textPixels, 0) << "scheme " << s.scheme << " item " << n;
            }
            if (s.scheme == 1 || s.scheme == 2)
              Shoot(h, "button-menu-disabled-scheme" + std::to_string(s.scheme) + "-" + std::to_string(screen.width) +
                           "x" + std::to_string(screen.height));
            h.Tap(h.ControlCentre(IDCANCEL));
            ASSERT_EQ(h.ModalDepth(), 0u);
          }
        },
        screen);
  }
}

}  // namespace
