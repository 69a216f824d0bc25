// The on-screen keyboard in the text entry dialog: layout on the three screens, typing on
// every page, the hardware keys and the focus as keys come and go.
#include <gtest/gtest.h>

#include <vector>

#include "address/tests/keypad_typing.h"
#include "address/text_entry_dlg.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "testhost/host.h"
#include "ui/drawlog.h"

using testhost::Host;

namespace {

constexpr UINT kCancelDeviceKey = 0xFFFF;
// Both values lie above the one-byte range of virtual-key codes, so they cannot clash with a VK_
// constant in the same list of steps.
constexpr UINT kTabDeviceKey = 0xFFFE;

// Key ids are consecutive, and a key's number is its position, not its character: key 0 is "A",
// "a" or "1" depending on the page. Letter pages use keys 0 to 29, digit pages 0 to 15.
int KeyId(int key) { return IDC_KEYPAD_KEY_FIRST + key; }

// What the dialog is opened with; the defaults give an empty capital-letter page with Back
// allowed. The cases name members with designated initializers, which must follow the order of
// declaration.
struct Entry {
  CString title = u"Name";
  UINT page = 0;
  UINT kind = 0;
  UINT back = 1;
  CString text = CString();
};

// Opens the frame's text entry; `result` is written when the dialog ends, so it lives
// outside the scenario.
void Open(Host& h, const Entry& e, INT_PTR& result) {
  // The entry is captured by copy because DoModal is still running when this function returns, and
  // callers pass temporaries. The result is captured by reference and is set only when the dialog
  // closes.
  h.Do([e, &result] {
    CTextEntryDlg& dlg = GetMainFrame()->textEntry;
    dlg.title = e.title;
    dlg.initialPage = e.page;
    dlg.entryKind = e.kind;
    dlg.backAllowed = e.back;
    dlg.text = e.text;
    result = dlg.DoModal();
  });
  // A fatal failure here leaves only this helper, and the calling scenario continues.
  ASSERT_EQ(h.TopDialogId(), IDD_TEXT_ENTRY);
}

CString Edit(Host& h) { return h.ControlText(IDC_KEYPAD_EDIT); }

// A control's place in the dialog's client area (the background covers it from 0, 0).
CRect ClientRect(Host& h, int id) {
  CRect r = h.ControlRect(id);
  // Moving by the background's corner makes the expected boxes independent of where the dialog
  // stands on the screen and of whether it has a caption.
  r.OffsetRect(-h.ControlRect(IDC_KEYPAD_BACKGROUND).TopLeft());
  return r;
}

struct Box {
  int id;
  CRect rect;
  // When null, only the place is compared and not the text.
  const char16_t* label = nullptr;
};

// Takes a size and gives edges, with right and bottom exclusive: At(0, 88, 39, 29) ends at 39 and
// 117, leaving a gap of one pixel before the neighbours at 40 and 118.
CRect At(int x, int y, int w, int h) { return CRect(x, y, x + w, y + h); }

void ExpectBoxes(Host& h, const std::vector<Box>& boxes, const char* what) {
  for (const Box& b : boxes) {
    EXPECT_EQ(ClientRect(h, b.id), b.rect) << what << " control " << b.id;
    if (b.label) {
      EXPECT_EQ(h.ControlText(b.id), CString(b.label)) << what << " control " << b.id;
    }
  }
}

TEST(Keyboard, LayoutOnTheThreeScreens) {
  const struct {
    testhost::HostOptions screen;
    const char* what;
    int titleLineY;  // -1: the title is the caption
    // Keys stand in a grid 40 pixels apart, six to a row on the 240-wide screens and eight on
    // 320x240. At 240x320 key 26 is in row 4, column 2: x 80, y 88 + 4 * 30 = 208. At 320x240 it
    // is in row 3, and there keys 26 and 27 each span two columns, which makes room for "Space" in
    // full.
    std::vector<Box> letters;
    // Keys 0 to 11 fill three columns, and 12 to 15 form a fourth on the right. At 240x320 key 11
    // is in row 3, column 2: x 1 + 2 * 59 = 119, y 90 + 3 * 37 = 201.
    std::vector<Box> digits;
  } cases[] = {
      {{240, 320},
       "240x320",
       11,
       {{IDC_KEYPAD_EDIT, At(2, 42, 236, 31)},
        {KeyId(0), At(0, 88, 39, 29), u"A"},
        {KeyId(7), At(40, 118, 39, 29), u"H"},
        {KeyId(26), At(80, 208, 39, 29), u"-"},
        {KeyId(27), At(120, 208, 39, 29), u"SP"},
        {KeyId(29), At(200, 208, 39, 29), u"123"},
        {IDC_KEYPAD_BACK, At(1, 238, 89, 29)},
        {IDCANCEL, At(91, 238, 58, 29)},
        {IDOK, At(150, 238, 89, 29)}},
       {{KeyId(0), At(1, 90, 58, 36), u"1"},
        {KeyId(11), At(119, 201, 58, 36), u"Space"},
        {KeyId(12), At(181, 90, 58, 36), u"Done"},
        {KeyId(13), At(181, 127, 58, 36), u"Del"},
        {KeyId(15), At(181, 201, 58, 36), u"ABC"}}},
      {{320, 240},
       "320x240",
       -1,
       {{IDC_KEYPAD_EDIT, At(2, 4, 316, 31)},
        {KeyId(0), At(0, 38, 39, 29), u"A"},
        {KeyId(9), At(40, 68, 39, 29), u"J"},
        {KeyId(26), At(80, 128, 79, 29), u"-"},
        {KeyId(27), At(160, 128, 79, 29), u"Space"},
        {KeyId(28), At(240, 128, 39, 29), u"Del"},
        {KeyId(29), At(280, 128, 39, 29), u"123"},
        {IDCANCEL, At(91, 158, 138, 29)},
        {IDOK, At(230, 158, 89, 29)}},
       {{KeyId(0), At(1, 38, 78, 29), u"1"},
        {KeyId(12), At(241, 38, 78, 29), u"Done"},
        {KeyId(13), At(241, 68, 78, 29), u"Delete"},
        {KeyId(14), At(241, 98, 78, 29), u"*%#"}}},
      {{240, 240},
       "240x240",
       -1,
       {{IDC_KEYPAD_EDIT, At(2, 2, 236, 34)},
        {KeyId(0), At(0, 38, 39, 23), u"A"},
        {KeyId(27), At(120, 134, 39, 23), u"SP"},
        {IDC_KEYPAD_BACK, At(1, 158, 89, 29)}},
       {{KeyId(0), At(1, 42, 58, 28), u"1"}, {KeyId(12), At(181, 42, 58, 28), u"Done"}}},
  };
  for (const auto& c : cases) {
    testhost::FreshDataRoot root;
    INT_PTR result = 0;
    Host::RunProgram(
        theApp, {},
        [&](Host& h) {
          // Created before the dialog opens, so that the first painting of the title is recorded.
          ui::DrawRecorder recorder;
          Open(h, {u"City"}, result);
          // Must come before the page key is tapped, because the digit page puts the same ids
          // elsewhere with other labels.
          ExpectBoxes(h, c.letters, c.what);
          const auto title = recorder.FindText(u"City");
          // The title appears in one place only: painted above the edit on the tall screen, or in
          // the caption on the two low ones, where it must not be painted as well.
          if (c.titleLineY >= 0) {
            ASSERT_TRUE(title) << c.what;
            EXPECT_EQ(title->points.at(0).x, 3) << c.what;
            EXPECT_EQ(title->points.at(0).y, c.titleLineY) << c.what;
            EXPECT_NE(h.Title(), CString(u"City")) << c.what;
          } else {
            EXPECT_FALSE(title) << c.what;
            EXPECT_EQ(h.Title(), CString(u"City")) << c.what;
          }
          EXPECT_TRUE(h.ControlVisible(KeyId(16))) << c.what;
          keypad::TapKey(h, 29);
          ExpectBoxes(h, c.digits, c.what);
          // Keys from 16 on have no use on the digit page and are hidden, the page key 29 just
          // tapped among them.
          EXPECT_FALSE(h.ControlVisible(KeyId(16))) << c.what;
          EXPECT_FALSE(h.ControlVisible(KeyId(29))) << c.what;
        },
        c.screen);
  }
}

TEST(Keyboard, TypingOnEveryPage) {
  const struct {
    const char* what;
    Entry entry;
    // What a number types depends on the page shown at that moment. In "page keys both ways", 29
    // goes to the digits, 0 types "1", 14 goes to the symbols and back, 1 types "2", 15 returns to
    // the letters and 25 types "Z", giving "12Z".
    std::vector<int> keys;
    // For kinds 8 and 9, keys 14 and 15 set the sign instead of changing the page, and key 11
    // types a point. South twice leaves a single dash, and north turns "--12" into "12", after
    // which 11 and 4 make it "12.5".
    const char16_t* text;
    const char16_t* key0;             // the page left shown
    const char16_t* title = nullptr;  // the title painted afterwards
  } cases[] = {
      {"letters, dash and space", {}, {0, 1, 26, 27, 2}, u"AB- C", u"A"},
      {"lower-case page of kind 7", {.kind = 7}, {0, 29, 0, 1, 2}, u"Aabc", u"a"},
      {"lower case on to the digits", {.kind = 7}, {29, 29, 0}, u"1", u"1"},
      {"digits", {.page = 1}, {0, 1, 2, 10, 9, 11}, u"1230- ", u"1"},
      {"symbols and back to capitals", {.page = 1}, {14, 0, 4, 11, 15, 0}, u".@#A", u"A"},
      {"page keys both ways", {}, {29, 0, 14, 14, 1, 15, 25}, u"12Z", u"A"},
      {"delete to empty", {.text = u"X"}, {0, 28, 28}, u"", u"A"},
      {"tap on the disabled delete", {}, {28, 28}, u"", u"A"},
      {"a page out of range reads as letters", {.page = 7}, {0}, u"A", u"A"},
      {"latitude: south twice", {.title = u"Lat", .page = 1, .kind = 8}, {15, 15}, u"-", u"1", u"Lat - South"},
      {"latitude: north removes every dash",
       {.title = u"Lat", .page = 1, .kind = 8, .text = u"--12"},
       {14, 11, 4},
       u"12.5",
       u"1",
       u"Lat - North"},
      {"longitude: east", {.title = u"Lon", .page = 1, .kind = 9}, {14, 0, 11, 1}, u"1.2", u"1", u"Lon - East"},
      {"longitude: west", {.title = u"Lon", .page = 1, .kind = 9, .text = u"5"}, {15, 11}, u"-5.", u"1", u"Lon - West"},
  };
  for (const auto& c : cases) {
    testhost::FreshDataRoot root;
    INT_PTR result = 0;
    Host::RunProgram(theApp, {}, [&](Host& h) {
      ui::DrawRecorder recorder;
      Open(h, c.entry, result);
      for (int key : c.keys) keypad::TapKey(h, key);
      EXPECT_EQ(Edit(h), CString(c.text)) << c.what;
      EXPECT_EQ(h.ControlText(KeyId(0)), CString(c.key0)) << c.what;
      // Delete is key 28 on letter pages and 13 on the others. It must be enabled exactly when
      // there is text to delete.
      const int deleteKey = keypad::IsLetterPage(keypad::ShownPage(h)) ? 28 : 13;
      EXPECT_EQ(h.ControlEnabled(KeyId(deleteKey)), !CString(c.text).IsEmpty()) << c.what;
      if (c.title) {
        EXPECT_TRUE(recorder.FindText(c.title)) << c.what;
      }
      // OK stores the edit's text in the dialog object. That object belongs to the frame, so its
      // text can still be read once the dialog has closed.
      h.Tap(h.ControlCentre(IDOK));
      EXPECT_EQ(result, IDOK) << c.what;
      EXPECT_EQ(h.Query<CString>([] { return GetMainFrame()->textEntry.text; }), CString(c.text)) << c.what;
    });
  }
}

TEST(Keyboard, HardwareKeysWalkTheKeysAndSkipDisabledOnes) {
  const struct {
    const char* what;
    testhost::HostOptions screen;
    Entry entry;
    int startFocus;
    // Each step starts from the focus the last one left, so steps cannot be reordered or dropped
    // alone. Down adds a row, 6 keys on 240x320 and 8 on 320x240, and the soft keys' row joins
    // bottom to top. From 22 the next key down is the disabled delete, 28, so the focus goes on to
    // IDCANCEL. Up from a wide key goes to its left column: 19 leads down to 26, but 26 leads up
    // to 18.
    std::vector<std::pair<UINT, int>> steps;  // key, focus after it
  } cases[] = {
      {"letters 240x320",
       {240, 320},
       {},
       KeyId(0),
       {{kTabDeviceKey, KeyId(1)},
        {VK_DOWN, KeyId(7)},
        {VK_DOWN, KeyId(13)},
        {VK_DOWN, KeyId(19)},
        {VK_DOWN, KeyId(25)},
        {VK_DOWN, IDC_KEYPAD_BACK},
        {VK_DOWN, KeyId(5)},
        {VK_UP, IDC_KEYPAD_BACK},
        {VK_UP, KeyId(29)},
        {VK_UP, KeyId(23)}}},
      {"letters 240x320, past the disabled delete to the map key",
       {240, 320},
       {.back = 0},
       KeyId(0),
       {{kTabDeviceKey, KeyId(1)},
        {kTabDeviceKey, KeyId(2)},
        {kTabDeviceKey, KeyId(3)},
        {kTabDeviceKey, KeyId(4)},
        {VK_DOWN, KeyId(10)},
        {VK_DOWN, KeyId(16)},
        {VK_DOWN, KeyId(22)},
        {VK_DOWN, IDCANCEL},
        {VK_UP, KeyId(29)}}},
      {"letters 320x240",
       {320, 240},
       {},
       KeyId(0),
       {{kTabDeviceKey, KeyId(1)},
        {kTabDeviceKey, KeyId(2)},
        {kTabDeviceKey, KeyId(3)},
        {VK_DOWN, KeyId(11)},
        {VK_DOWN, KeyId(19)},
        {VK_DOWN, KeyId(26)},
        {VK_UP, KeyId(18)},
        {VK_DOWN, KeyId(26)},
        {kTabDeviceKey, KeyId(27)},
        {VK_UP, KeyId(20)},
        {VK_DOWN, KeyId(27)},
        {VK_DOWN, IDC_KEYPAD_BACK},
        {VK_UP, KeyId(29)},
        {VK_UP, KeyId(23)},
        {VK_UP, KeyId(15)},
        {VK_UP, KeyId(7)},
        {VK_UP, IDC_KEYPAD_BACK}}},
  };
  for (const auto& c : cases) {
    testhost::FreshDataRoot root;
    INT_PTR result = 0;
    Host::RunProgram(
        theApp, {},
        [&](Host& h) {
          Open(h, c.entry, result);
          EXPECT_EQ(h.FocusId(), c.startFocus) << c.what;
          for (size_t i = 0; i < c.steps.size(); ++i) {
            h.Key(c.steps[i].first);
            EXPECT_EQ(h.FocusId(), c.steps[i].second) << c.what << " step " << i;
          }
          // Moving the focus must not type anything.
          EXPECT_EQ(Edit(h), CString()) << c.what;
        },
        c.screen);
  }
}

TEST(Keyboard, HardwareKeysOnTheDigitPages) {
  // The digit block wraps within itself: from 10 down goes to 1, and up returns to 10. The right
  // column instead runs through the soft keys' row, and down from 12 lands on 14 because delete,
  // 13, is disabled while the text is empty.
  const std::vector<std::pair<UINT, int>> steps = {
      {VK_DOWN, KeyId(7)},        {VK_DOWN, KeyId(10)},       {VK_DOWN, KeyId(1)},  {VK_UP, KeyId(10)},
      {kTabDeviceKey, KeyId(11)}, {kTabDeviceKey, KeyId(12)}, {VK_DOWN, KeyId(14)}, {VK_DOWN, KeyId(15)},
      {VK_DOWN, IDC_KEYPAD_BACK}, {VK_UP, KeyId(15)},         {VK_UP, KeyId(14)},   {VK_UP, KeyId(12)},
      {VK_UP, IDC_KEYPAD_BACK},   {VK_DOWN, KeyId(12)},
  };
  // The same steps hold on both screens, because the digit page keeps its four columns and only
  // the sizes change.
  for (const testhost::HostOptions screen : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    testhost::FreshDataRoot root;
    INT_PTR result = 0;
    Host::RunProgram(
        theApp, {},
        [&](Host& h) {
          Open(h, {.page = 1}, result);
          // The digit page starts on key 4, the "5" in the middle of the digits, where a letter
          // page starts on key 0.
          EXPECT_EQ(h.FocusId(), KeyId(4));
          for (size_t i = 0; i < steps.size(); ++i) {
            h.Key(steps[i].first);
            EXPECT_EQ(h.FocusId(), steps[i].second) << screen.width << " step " << i;
          }
        },
        screen);
  }
}

TEST(Keyboard, EnterPressesTheFocusedKeyAndTheCancelKeyLeaves) {
  testhost::FreshDataRoot root;
  INT_PTR result = 0;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    Open(h, {}, result);
    // The focus starts on key 0, so Enter types "A". One row down is key 6, "G".
    h.Key(VK_RETURN);
    h.Key(VK_DOWN);
    h.Key(VK_RETURN);
    EXPECT_EQ(Edit(h), CString(u"AG"));
    EXPECT_EQ(h.FocusId(), KeyId(6));
    h.Key(kCancelDeviceKey);
    // The cancel key closes the dialog whichever key has the focus, and it leaves backFlag at 0.
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(h.Query<UINT>([] { return GetMainFrame()->textEntry.backFlag; }), 0u);

    // Opens the same dialog object again. Open resets its text, so the "A" typed now does not
    // follow the earlier "AG".
    Open(h, {}, result);
    h.Key(VK_RETURN);
    h.Key(VK_UP);  // from the top row to the soft keys' row: Back
    h.Key(VK_DOWN);
    h.Key(VK_UP);
    EXPECT_EQ(h.FocusId(), IDC_KEYPAD_BACK);
    h.Key(kTabDeviceKey);
    h.Key(kTabDeviceKey);
    // Fatal, because Enter on another soft key would end the dialog with a different result or not
    // at all.
    ASSERT_EQ(h.FocusId(), IDOK);
    h.Key(VK_RETURN);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(h.Query<CString>([] { return GetMainFrame()->textEntry.text; }), CString(u"A"));
  });
}

TEST(Keyboard, ArrowKeyUpShowsTheFocusedKeyPressedUntilTheNextKey) {
  testhost::FreshDataRoot root;
  INT_PTR result = 0;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    Open(h, {}, result);
    // Key sends both the press and the release, and the release is what draws the newly focused
    // key as pressed.
    h.Key(VK_DOWN);
    EXPECT_TRUE(h.ControlPressed(KeyId(6)));
    EXPECT_FALSE(h.ControlPressed(KeyId(0)));
    // The press alone already clears the look of key 6. Key 12 must wait for the release, so
    // between the two neither is drawn pressed.
    h.KeyDown(VK_DOWN);
    EXPECT_FALSE(h.ControlPressed(KeyId(6)));
    EXPECT_FALSE(h.ControlPressed(KeyId(12)));
    h.KeyUp(VK_DOWN);
    EXPECT_TRUE(h.ControlPressed(KeyId(12)));
    h.Key(VK_RIGHT);
    // The focus is read back rather than assumed, as this test is about the pressed look and not
    // about where the right arrow leads.
    const int focus = h.FocusId();
    EXPECT_TRUE(h.ControlPressed(focus));
    EXPECT_FALSE(h.ControlPressed(KeyId(12)));
    // Nothing was clicked on the way: no key typed.
    EXPECT_EQ(Edit(h), CString());
    // A tap on another key also ends the pressed look, and the tapped key does not keep it either.
    keypad::TapKey(h, 1);
    EXPECT_FALSE(h.ControlPressed(focus));
    EXPECT_FALSE(h.ControlPressed(KeyId(1)));
    EXPECT_EQ(Edit(h), CString(u"B"));
  });
}

// The keyboard hands the focus on by its own rules before a key goes off, where the
// toolkit would take the next control in the tab order.
TEST(Keyboard, FocusLeavesAKeyThatGoesOffByTheKeyboardsRules) {
  const struct {
    const char* what;
    Entry entry;
    // Both texts are two characters long, so the first delete leaves one and the second empties
    // the edit, which disables the delete key while it has the focus.
    int deleteKey;
    int focusAfter;
  } cases[] = {
      {"letter page: delete to the page key", {.text = u"AB"}, 28, KeyId(29)},
      {"digit page: delete to the letters key", {.page = 1, .text = u"12"}, 13, KeyId(15)},
  };
  for (const auto& c : cases) {
    testhost::FreshDataRoot root;
    INT_PTR result = 0;
    Host::RunProgram(theApp, {}, [&](Host& h) {
      Open(h, c.entry, result);
      keypad::TapKey(h, c.deleteKey);
      // With one character left the key is still enabled and keeps the focus, so the move below
      // comes from the key going off and not from the tap.
      EXPECT_EQ(h.FocusId(), KeyId(c.deleteKey)) << c.what;
      keypad::TapKey(h, c.deleteKey);
      EXPECT_EQ(Edit(h), CString()) << c.what;
      EXPECT_FALSE(h.ControlEnabled(KeyId(c.deleteKey))) << c.what;
      EXPECT_EQ(h.FocusId(), c.focusAfter) << c.what;
    });
  }
}

TEST(Keyboard, LongTextKeepsItsEndInView) {
  testhost::FreshDataRoot root;
  INT_PTR result = 0;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    // Spaces leave no ink, so dark pixels in the edit can come from the letters typed after them
    // only if the end of the text is in view.
    Open(h, {.text = CString(u' ', 300)}, result);
    for (int i = 0; i < 3; ++i) keypad::TapKey(h, 22);  // W
    const CRect edit = h.ControlRect(IDC_KEYPAD_EDIT);
    const Host::Capture screen = h.CaptureScreen();
    int dark = 0;
    // The margin of 4 pixels keeps the edit's border out of the count.
    for (int y = edit.top + 4; y < edit.bottom - 4; ++y) {
      for (int x = edit.left + 4; x < edit.right - 4; ++x) {
        const COLORREF c = screen.Pixel(x, y);
        // Counts a pixel only if all three colours are below 96, which leaves out light
        // backgrounds and the paler edges of smoothed letters.
        if (GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96) ++dark;
      }
    }
    EXPECT_GT(dark, 20) << "the typed end of the text is not in view";
  });
}

TEST(Keyboard, DeviceKeysInTheEditKeepTheKeyboardInStep) {
  testhost::FreshDataRoot root;
  INT_PTR result = 0;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    Open(h, {}, result);
    EXPECT_FALSE(h.ControlEnabled(KeyId(28)));
    // Gives the edit the focus, so that the device key goes to it and not to a key of the
    // keyboard.
    h.Tap(h.ControlCentre(IDC_KEYPAD_EDIT));
    h.Key('Q');
    const CString typed = Edit(h);
    // Only the length is fixed, as the case of the typed letter is not what is tested. The later
    // checks build on the character read back.
    ASSERT_EQ(typed.GetLength(), 1);
    // The delete key follows the edit's content however it was typed, not just taps on the
    // keyboard.
    EXPECT_TRUE(h.ControlEnabled(KeyId(28)));
    // The tapped letter goes after the one from the device key, so both ways of typing work on the
    // same text.
    keypad::TapKey(h, 0);
    EXPECT_EQ(Edit(h), typed + u"A");
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.Query<CString>([] { return GetMainFrame()->textEntry.text; }), typed + u"A");
  });
}

}  // namespace
