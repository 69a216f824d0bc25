// The pick list and the check list through the test host: layouts, keys, results, icons.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "frame/check_list_dlg.h"
#include "frame/kavio_app.h"
#include "frame/pick_list_dlg.h"
#include "resources/resource.h"
#include "testhost/host.h"

using testhost::Host;

namespace {

// Control rectangles from the host are in screen coordinates, while the tables below give client
// coordinates; this is the vertical distance between them.
constexpr int kBar = 26;  // the top bar above the dialogs
constexpr COLORREF kNavy = RGB(0x1c, 0x3f, 0x6e);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Runs the program once from start to end with the scenario inside it. The data root is declared
// first, so it outlasts the run. The screen size is fixed by `options` at the start, which is why
// the layout tests make one run for each size.
void RunDialogs(const std::function<void(Host&)>& scenario, testhost::HostOptions options = {}) {
  testhost::FreshDataRoot root;
  Host::RunProgram(theApp, {}, scenario, options);
}

void Shoot(Host& h, const std::string& name) {
  std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
  EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/" + name + ".png"));
}

// A rectangle of the dialog's client area on the screen, below the top bar.
CRect OnScreen(CRect r) {
  // Moves the function's own copy: a client rectangle (0, 0, 240, 237) comes back as (0, 26, 240,
  // 263).
  r.OffsetRect(0, kBar);
  return r;
}

// White pixels (a face's label) inside a control.
int WhitePixels(Host& h, int id) {
  const CRect r = h.ControlRect(id);
  // One capture serves the whole count, so all pixels come from the same moment. The right and
  // bottom edges are exclusive, as in any CRect.
  const Host::Capture screen = h.CaptureScreen();
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) n += screen.Pixel(x, y) == kWhite;
  }
  return n;
}

// ---------------------------------------------------------------- pick list

struct Pick {
  // The first group is copied into the dialog before it opens; the second is filled when it has
  // closed. The starting values -100 and 99 are ones the tests never expect, so a field that was
  // not written back cannot pass for a result.
  std::vector<CString> items;
  CString title = u"Which Region";
  int initialSel = 0;
  int extraButton = 0;
  int okEnabled = 1;
  UINT extraUp = 0, extraDown = 0;
  // Out.
  int result = -100;
  int selected = -100;
  int extraPressed = -100;
  UINT extraUpAfter = 99;
};

// Opens the dialog and returns while it is still up, so the test can press keys and read controls.
// DoModal itself returns only when the dialog ends, and the output fields are written after that:
// read them once the dialog has been closed. The lambda holds its own shared_ptr, which keeps the
// strings and the outputs alive even if the test drops its pointer with the dialog open.
std::shared_ptr<Pick> OpenPick(Host& h, Pick setup) {
  auto shared = std::make_shared<Pick>(std::move(setup));
  h.Do([shared] {
    Pick& p = *shared;
    // The list is passed as a bare pointer, with its length set separately in `count`. The strings
    // belong to the Pick and are left alone while the dialog is open.
    CPickListDlg dlg(nullptr, p.items.data());
    dlg.title = p.title;
    dlg.count = static_cast<int>(p.items.size());
    dlg.initialSel = p.initialSel;
    dlg.extraButton = p.extraButton;
    dlg.okEnabled = p.okEnabled;
    dlg.extraBitmapUp = p.extraUp;
    dlg.extraBitmapDown = p.extraDown;
    p.result = static_cast<int>(dlg.DoModal());
    p.selected = dlg.selected;
    p.extraPressed = dlg.extraPressed;
    // Read back because the dialog changes it: the test of the caller's bitmaps expects 0 here
    // after closing.
    p.extraUpAfter = dlg.extraBitmapUp;
  });
  return shared;
}

const std::vector<CString> kRegions = {u"Lehtola", u"Harju", u"Koski", u"Vaara"};

// The list fills the width, with a row of 29-pixel buttons one pixel below it. On the wide screen
// Cancel takes up the extra space, 138 pixels instead of 58, while the outer two stay 89 wide.
// Without the extra key the others keep their places and its space stays free.
TEST(PickList, LayoutOfBothOrientations) {
  struct Case {
    int width, height;
    int extra;
    CRect list, back, cancel, ok;  // in the dialog's client area
  } const cases[] = {
      {240, 320, 1, {0, 0, 240, 237}, {1, 238, 90, 267}, {91, 238, 149, 267}, {150, 238, 239, 267}},
      {320, 240, 1, {0, 0, 320, 157}, {1, 158, 90, 187}, {91, 158, 229, 187}, {230, 158, 319, 187}},
      {240, 320, 0, {0, 0, 240, 237}, {}, {91, 238, 149, 267}, {150, 238, 239, 267}},
  };
  for (const Case& c : cases) {
    RunDialogs(
        [&](Host& h) {
          SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " extra " << c.extra);
          auto pick = OpenPick(h, {.items = kRegions, .extraButton = c.extra});
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          EXPECT_EQ(h.ControlRect(IDC_PICK_LIST), OnScreen(c.list));
          EXPECT_EQ(h.ControlVisible(IDC_PICK_EXTRA), c.extra == 1);
          // A hidden key's rectangle is not compared; the empty one in the table is just a filler.
          if (c.extra) {
            EXPECT_EQ(h.ControlRect(IDC_PICK_EXTRA), OnScreen(c.back));
          }
          EXPECT_EQ(h.ControlRect(IDCANCEL), OnScreen(c.cancel));
          EXPECT_EQ(h.ControlRect(IDOK), OnScreen(c.ok));
          // Cancel's label shows whole on both screens: the narrow faces below 241 pixels.
          EXPECT_GT(WhitePixels(h, IDCANCEL), 20);
          EXPECT_EQ(h.Title(), CString(u"Which Region"));
          Shoot(h, "pick-list-" + std::to_string(c.width) + "x" + std::to_string(c.height) + "-extra" +
                       std::to_string(c.extra));
        },
        {c.width, c.height});
  }
}

TEST(PickList, NarrowScreenTakesTheNarrowCancelFaces) {
  RunDialogs([](Host& h) {
    auto pick = OpenPick(h, {.items = kRegions});
    // The wide face's label would sit at x 69, outside the 58-pixel button.
    const CRect cancel = h.ControlRect(IDCANCEL);
    EXPECT_EQ(cancel.Width(), 58);
    // This point lies left of the label, so it shows the face's background; the count below then
    // shows that a label is there too.
    EXPECT_EQ(h.Pixel(cancel.left + 10, cancel.top + 14), kNavy);
    EXPECT_GT(WhitePixels(h, IDCANCEL), 20);
  });
}

TEST(PickList, FocusAndEnter) {
  RunDialogs([](Host& h) {
    // One line: OK has the focus and Enter accepts the line.
    auto one = OpenPick(h, {.items = {u"Lehtola"}});
    EXPECT_EQ(h.FocusId(), IDOK);
    h.Key(VK_RETURN);
    // No modal dialog is left, so DoModal has returned and the result fields are filled.
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(one->result, IDOK);
    EXPECT_EQ(one->selected, 0);
    EXPECT_EQ(h.Title(), CString(u"Kavio"));

    // Several: the list has the focus, Enter is OK with the selected line.
    auto several = OpenPick(h, {.items = kRegions, .initialSel = 2});
    EXPECT_EQ(h.FocusId(), IDC_PICK_LIST);
    EXPECT_TRUE(h.List(IDC_PICK_LIST).rows[2].selected);
    h.Key(VK_DOWN);
    h.Key(VK_RETURN);
    EXPECT_EQ(several->result, IDOK);
    EXPECT_EQ(several->selected, 3);
    // Zero, not the starting -100: the dialog reports this field on an ordinary OK too.
    EXPECT_EQ(several->extraPressed, 0);
  });
}

// The extra key ends the dialog with IDCANCEL, just as Cancel does, and `extraPressed` is what
// tells the two apart. Soft key 5 does the same as a tap on it. Soft key 4 moves the focus one
// step: to the extra key where there is one, otherwise to Cancel, so the same two presses give
// extraPressed 1 or 0.
TEST(PickList, SoftKeysAndButtonsEndItAsTheTableSays) {
  struct Case {
    int extra;
    std::function<void(Host&)> act;
    int result, extraPressed;
  } const cases[] = {
      {1, [](Host& h) { h.Tap(h.ControlCentre(IDCANCEL)); }, IDCANCEL, 0},
      {1, [](Host& h) { h.Tap(h.ControlCentre(IDC_PICK_EXTRA)); }, IDCANCEL, 1},
      {1, [](Host& h) { h.SoftKey(5); }, IDCANCEL, 1},
      {1, [](Host& h) { h.Tap(h.ControlCentre(IDOK)); }, IDOK, 0},
      // Key 0xFFFE moves the focus as Tab: from the list to the extra key, which Enter presses.
      {1, [](Host& h) { h.SoftKey(4), h.Key(VK_RETURN); }, IDCANCEL, 1},
      {0, [](Host& h) { h.SoftKey(4), h.Key(VK_RETURN); }, IDCANCEL, 0},
  };
  RunDialogs([&](Host& h) {
    for (const Case& c : cases) {
      auto pick = OpenPick(h, {.items = kRegions, .initialSel = 1, .extraButton = c.extra});
      c.act(h);
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(pick->result, c.result);
      EXPECT_EQ(pick->extraPressed, c.extraPressed);
      // The selected line is reported on the cancelling ways out as well, so a caller has to look
      // at the result before using it.
      EXPECT_EQ(pick->selected, 1);
      EXPECT_EQ(h.Title(), CString(u"Kavio"));
    }
    // Without the extra key 0xFFFF does nothing.
    auto plain = OpenPick(h, {.items = kRegions});
    h.SoftKey(5);
    EXPECT_EQ(h.TopDialogId(), IDD_PICK_LIST);
  });
}

TEST(PickList, DoubleTapAcceptsOnlyWithOkEnabled) {
  RunDialogs([](Host& h) {
    auto pick = OpenPick(h, {.items = kRegions});
    // The rectangle is used again for the second dialog, which has the same lines in the same
    // place.
    const CRect row = h.List(IDC_PICK_LIST).rows[2].rect;
    h.DoubleTap(row.CenterPoint().x, row.CenterPoint().y);
    EXPECT_EQ(pick->result, IDOK);
    EXPECT_EQ(pick->selected, 2);

    auto noOk = OpenPick(h, {.items = kRegions, .okEnabled = 0});
    EXPECT_FALSE(h.ControlVisible(IDOK));
    h.DoubleTap(row.CenterPoint().x, row.CenterPoint().y);
    EXPECT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    // The tap still selects its line; it is just the closing that needs OK.
    EXPECT_TRUE(h.List(IDC_PICK_LIST).rows[2].selected);
  });
}

// OK without a selected line reports no choice, never an index.
TEST(PickList, OkWithoutASelectedLineIsNoChoice) {
  RunDialogs([](Host& h) {
    // Three ways to have no selection: no lines at all, an index past the end (7 of 4 lines) and
    // -1. The result is IDOK each time, so a caller must test `selected` before using it as an
    // index.
    for (auto [items, initial] :
         {std::pair(std::vector<CString>{}, 0), std::pair(kRegions, 7), std::pair(kRegions, -1)}) {
      auto pick = OpenPick(h, {.items = items, .initialSel = initial});
      h.Tap(h.ControlCentre(IDOK));
      EXPECT_EQ(pick->result, IDOK);
      EXPECT_EQ(pick->selected, CPickListDlg::kNoChoice);
    }
  });
}

TEST(PickList, LongLinesScrollSideways) {
  RunDialogs([](Host& h) {
    auto shortLines = OpenPick(h, {.items = kRegions});
    // Lines that fit leave the scroll width at zero, which is the contrast for the long line
    // below.
    EXPECT_EQ(h.List(IDC_PICK_LIST).scrollWidth, 0);
    h.Tap(h.ControlCentre(IDCANCEL));
    const CString wide = u"Lehtola, Harju, Koski, Vaara and every village along the river road to the coast";
    auto longLine = OpenPick(h, {.items = {u"Lehtola", wide}});
    EXPECT_GT(h.List(IDC_PICK_LIST).scrollWidth, 100);
    Shoot(h, "pick-list-long-line");
  });
}

TEST(PickList, ThousandsOfLines) {
  RunDialogs([](Host& h) {
    std::vector<CString> many;
    for (int i = 0; i < 5000; ++i) many.push_back(CString::FromUtf8("Street " + std::to_string(i)));
    // Opens on the last line, the case where the list has to scroll furthest before its selection
    // can be seen.
    auto pick = OpenPick(h, {.items = many, .initialSel = 4999});
    EXPECT_FALSE(h.List(IDC_PICK_LIST).rows[4999].rect.IsRectEmpty());  // scrolled into view
    h.Key(VK_RETURN);
    EXPECT_EQ(pick->selected, 4999);
  });
}

TEST(PickList, CallersBitmapsForTheExtraKey) {
  RunDialogs([](Host& h) {
    auto pick = OpenPick(h, {.items = kRegions, .extraButton = 1, .extraUp = IDB_YES_UP, .extraDown = IDB_YES_DOWN});
    // The caller's face is 69 pixels wide; the key's own would cover the whole 89.
    const CRect key = h.ControlRect(IDC_PICK_EXTRA);
    EXPECT_EQ(h.Pixel(key.left + 30, key.top + 4), kNavy);
    // Offset 80 is beyond the 69-pixel face but still inside the 89-pixel key, so navy here would
    // mean that the key's own face was drawn. Offset 30, above, shows that the caller's face is
    // there.
    EXPECT_NE(h.Pixel(key.left + 80, key.top + 14), kNavy);
    h.Tap(h.ControlCentre(IDCANCEL));
    // The bitmap ids are good for one showing: the dialog has cleared this one by the time it
    // closes.
    EXPECT_EQ(pick->extraUpAfter, 0u);
  });
}

// ---------------------------------------------------------------- check list

struct Check {
  // The three lists run in parallel, one entry for each line, and must have the same length: the
  // dialog gets a single count, taken from `texts`.
  std::vector<CString> texts;
  std::vector<int> selectable;
  std::vector<int> ticked;
  int iconMode = 0;
  CString title = u"Select One or More POI";
  // Points to a local variable of OpenCheck's lambda. The helpers below go through it, so they may
  // be called only while the dialog is open.
  CCheckListDlg* dlg = nullptr;  // while open
  int result = -100;
  int countAtClose = -100;
};

// Works as OpenPick does: it returns with the dialog up, and the results are filled in after it
// closes. The dialog gets pointers to the Check's own flag lists, so `ticked` also shows what a
// caller would find in its array afterwards.
std::shared_ptr<Check> OpenCheck(Host& h, Check setup) {
  auto shared = std::make_shared<Check>(std::move(setup));
  h.Do([shared] {
    Check& c = *shared;
    CCheckListDlg dlg(nullptr, c.selectable.data(), c.ticked.data(), static_cast<int>(c.texts.size()), c.texts.data());
    dlg.title = c.title;
    dlg.iconMode = c.iconMode;
    // Has to be set before DoModal, which does not return until the dialog has ended.
    c.dlg = &dlg;
    c.result = static_cast<int>(dlg.DoModal());
    c.countAtClose = dlg.tickedCount;
    // Cleared before `dlg` goes out of scope, so no pointer to a dead dialog is left behind.
    c.dlg = nullptr;
  });
  return shared;
}

const std::vector<CString> kPlaces = {u"Fuel", u"Food", u"Cash", u"Hotel", u"Parking", u"Museum"};

Check SixPlaces(int mode = 0) {
  return {.texts = kPlaces, .selectable = {1, 1, 0, 1, 1, 1}, .ticked = {0, 1, 0, 0, 0, 0}, .iconMode = mode};
}

// The icon each line shows, by resource id (0 for an empty image).
std::vector<UINT> Icons(Host& h, const Check& c) {
  return h.Query<std::vector<UINT>>([&] {
    std::vector<UINT> ids;
    for (size_t i = 0; i < c.texts.size(); ++i) {
      // Image i belongs to line i; the layout test checks that link.
      const HICON icon = c.dlg->images.ExtractIcon(static_cast<int>(i));
      UINT id = 0;
      for (UINT candidate = IDI_TICKED; candidate <= IDI_TICKED_OTHER_COLOUR; ++candidate) {
        // Finds the id by comparing handles, which needs one handle for each resource and the tick
        // icons to have consecutive ids. An empty image gives no handle and keeps the 0.
        if (icon && icon == AfxLoadIcon(candidate)) id = candidate;
      }
      ids.push_back(id);
    }
    return ids;
  });
}

int TickedCount(Host& h, const Check& c) {
  // Read on the UI thread through Query, as the dialog changes the count there.
  return h.Query<int>([&] { return c.dlg->tickedCount; });
}

void TapRow(Host& h, int row) { h.Tap(h.List(IDC_CHECK_LIST).rows[static_cast<size_t>(row)].rect.CenterPoint()); }

// Four buttons of 69 x 31 pixels: two by two below the list on the tall screen, and in a column
// beside it, 43 pixels apart, on the wide one. Both icon modes must give the same layout.
TEST(CheckList, LayoutOfBothOrientations) {
  struct Case {
    int width, height;
    CRect list;
    std::map<int, CPoint> buttons;  // top-left in the client area
  } const cases[] = {
      {240,
       320,
       {0, 0, 240, 197},
       {{IDOK, {34, 200}}, {IDC_CHECK_ALL, {137, 200}}, {IDC_CHECK_NONE, {34, 234}}, {IDCANCEL, {137, 234}}}},
      {320,
       240,
       {0, 0, 240, 188},
       {{IDOK, {245, 12}}, {IDC_CHECK_ALL, {245, 55}}, {IDC_CHECK_NONE, {245, 98}}, {IDCANCEL, {245, 141}}}},
  };
  for (const Case& c : cases) {
    for (int mode : {0, 1}) {
      RunDialogs(
          [&](Host& h) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " mode " << mode);
            auto check = OpenCheck(h, SixPlaces(mode));
            ASSERT_EQ(h.TopDialogId(), IDD_CHECK_LIST);
            EXPECT_EQ(h.ControlRect(IDC_CHECK_LIST), OnScreen(c.list));
            // For example, OK at client (34, 200) is expected on the screen from (34, 226) to
            // (103, 257).
            for (const auto& [id, at] : c.buttons)
              EXPECT_EQ(h.ControlRect(id), CRect(at + CSize(0, kBar), CSize(69, 31))) << id;
            EXPECT_EQ(h.Title(), CString(u"Select One or More POI"));
            EXPECT_EQ(h.FocusId(), IDC_CHECK_LIST);
            const Host::ListState list = h.List(IDC_CHECK_LIST);
            ASSERT_EQ(list.rows.size(), 6u);
            for (int i = 0; i < 6; ++i) {
              EXPECT_EQ(list.rows[static_cast<size_t>(i)].text, kPlaces[static_cast<size_t>(i)]);
              EXPECT_EQ(list.rows[static_cast<size_t>(i)].image, i);
              EXPECT_EQ(list.rows[static_cast<size_t>(i)].selected, i == 0);
            }
            Shoot(h, "check-list-" + std::to_string(c.width) + "x" + std::to_string(c.height) + "-mode" +
                         std::to_string(mode));
          },
          {c.width, c.height});
    }
  }
}

// In these rows 262 is a ticked line, 263 an unticked one and 264 one that cannot be ticked.
TEST(CheckList, ClicksTickAndUntickSelectableLinesOnly) {
  RunDialogs([](Host& h) {
    auto check = OpenCheck(h, SixPlaces());
    EXPECT_EQ(TickedCount(h, *check), 1);
    EXPECT_EQ(Icons(h, *check), (std::vector<UINT>{263, 262, 264, 263, 263, 263}));
    TapRow(h, 3);
    TapRow(h, 1);
    EXPECT_EQ(TickedCount(h, *check), 1);
    EXPECT_EQ(Icons(h, *check), (std::vector<UINT>{263, 263, 264, 262, 263, 263}));
    // Every tap leaves its line unselected, so the next tap on it toggles again.
    for (const Host::ListRow& row : h.List(IDC_CHECK_LIST).rows) EXPECT_FALSE(row.selected);
    TapRow(h, 3);
    EXPECT_EQ(TickedCount(h, *check), 0);
    // A line that cannot be ticked only loses its selection.
    TapRow(h, 2);
    EXPECT_EQ(TickedCount(h, *check), 0);
    EXPECT_EQ(Icons(h, *check)[2], 264u);
    EXPECT_FALSE(h.List(IDC_CHECK_LIST).rows[2].selected);
  });
}

TEST(CheckList, SelectAllAndClearAll) {
  RunDialogs([](Host& h) {
    auto check = OpenCheck(h, SixPlaces());
    h.Tap(h.ControlCentre(IDC_CHECK_ALL));
    EXPECT_EQ(TickedCount(h, *check), 5);
    EXPECT_EQ(Icons(h, *check), (std::vector<UINT>{262, 262, 264, 262, 262, 262}));
    h.Tap(h.ControlCentre(IDC_CHECK_NONE));
    EXPECT_EQ(TickedCount(h, *check), 0);
    EXPECT_EQ(Icons(h, *check), (std::vector<UINT>{263, 263, 264, 263, 263, 263}));
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(check->ticked, (std::vector<int>{0, 0, 0, 0, 0, 0}));

    // No lines: the keys and buttons find nothing to tick.
    auto empty = OpenCheck(h, {});
    h.Key(VK_RETURN);
    h.Tap(h.ControlCentre(IDC_CHECK_ALL));
    h.Tap(h.ControlCentre(IDC_CHECK_NONE));
    EXPECT_EQ(TickedCount(h, *empty), 0);
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(empty->result, IDOK);

    // Nothing selectable: select all ticks nothing.
    auto none = OpenCheck(h, {.texts = {u"Fuel", u"Food"}, .selectable = {0, 0}, .ticked = {0, 0}});
    h.Tap(h.ControlCentre(IDC_CHECK_ALL));
    EXPECT_EQ(TickedCount(h, *none), 0);
  });
}

TEST(CheckList, ColourModeGivesTheFirstFourTheirOwnTick) {
  RunDialogs([](Host& h) {
    const std::vector<CString> friends = {u"Anna", u"Bo", u"Cai", u"Dan", u"Eve", u"Fia", u"Gus"};
    auto check = OpenCheck(h, {.texts = friends,
                               .selectable = {1, 1, 1, 1, 1, 1, 0},
                               .ticked = {0, 0, 0, 0, 0, 1, 0},
                               .iconMode = CCheckListDlg::kColourMode,
                               .title = u"Select Friends"});
    EXPECT_EQ(Icons(h, *check), (std::vector<UINT>{263, 263, 263, 263, 263, 269, 0}));
    h.Tap(h.ControlCentre(IDC_CHECK_ALL));
    EXPECT_EQ(Icons(h, *check), (std::vector<UINT>{265, 266, 267, 268, 269, 269, 0}));
    EXPECT_EQ(TickedCount(h, *check), 6);
    EXPECT_EQ(h.Title(), CString(u"Select Friends"));
    Shoot(h, "check-list-colours");
  });
}

TEST(CheckList, KeysToggleMoveAndClose) {
  RunDialogs([](Host& h) {
    auto check = OpenCheck(h, SixPlaces());
    // Enter toggles the selected line; the list selects its focused line again afterwards.
    h.Key(VK_RETURN);
    EXPECT_EQ(TickedCount(h, *check), 2);
    h.Key(VK_RETURN);
    EXPECT_EQ(TickedCount(h, *check), 1);
    h.Key(VK_DOWN);
    h.Key(VK_RETURN);  // line 1 was ticked
    EXPECT_EQ(TickedCount(h, *check), 0);
    // Enter on OK closes as OK and hands back the ticks.
    h.Do([&] { check->dlg->GetDlgItem(IDOK)->SetFocus(); });
    h.Key(VK_RETURN);
    EXPECT_EQ(check->result, IDOK);
    EXPECT_EQ(check->ticked, (std::vector<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(h.Title(), CString(u"Kavio"));
  });
}

// The caller's flags change only on OK: a cancelled choice leaves them as they were.
TEST(CheckList, CancelLeavesTheCallersFlags) {
  RunDialogs([](Host& h) {
    for (int close : {IDCANCEL, IDOK}) {
      auto check = OpenCheck(h, SixPlaces());
      h.Tap(h.ControlCentre(IDC_CHECK_ALL));
      h.Tap(h.ControlCentre(close));
      EXPECT_EQ(check->result, close);
      // The dialog's own count is 5 on both ways out, even when the caller's flags stay untouched;
      // it says nothing about whether the choice was accepted.
      EXPECT_EQ(check->countAtClose, 5);
      EXPECT_EQ(check->ticked, close == IDOK ? (std::vector<int>{1, 1, 0, 1, 1, 1}) : SixPlaces().ticked);
      EXPECT_EQ(h.Title(), CString(u"Kavio"));
    }
  });
}

}  // namespace
