// The message box through the test host: layouts, closing, keys, time-out.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "frame/kavio_app.h"
#include "frame/message_dlg.h"
#include "resources/resource.h"
#include "testhost/host.h"

using testhost::Host;

namespace {

// Runs CMessageDlg inside the test host and checks what reaches the screen and the caller: control
// rectangles, pixels, focus, and the result and choice after closing. Open starts the box and
// returns while it is still showing, so a test first looks at or taps the open dialog and reads
// the shared Box once it has closed. RunBox gives a scenario its own data root and program run, at
// the screen size in its options. The layout table is in client coordinates, so kBar is added
// before comparing with the host's rectangles.
constexpr int kBar = 26;  // the top bar above the box
constexpr COLORREF kNavy = RGB(0x1c, 0x3f, 0x6e);
constexpr COLORREF kOrange = RGB(0xf0, 0x8a, 0x24);

struct Box {
  // -100 is a result no test expects, so a box that has not closed cannot pass for a cancelled one
  // (2, -1).
  int result = -100;
  int choice = -100;
};

// Opens a message box on the running program; the result arrives when it closes (the
// host cancels a box still open at the end of the scenario, so the box is shared).
std::shared_ptr<Box> Open(Host& h, int buttons, int timeoutMs = 0, int noMargin = 1) {
  auto shared = std::make_shared<Box>();
  // Captured by value because Open returns while DoModal is still running; references to its
  // locals would dangle.
  h.Do([shared, buttons, timeoutMs, noMargin] {
    Box& box = *shared;
    CMessageDlg dlg;
    dlg.text = u"Route calculation failed.\r\nTry another destination.";
    dlg.buttonCount = buttons;
    dlg.timeoutMs = timeoutMs;
    dlg.noMargin = noMargin;
    box.result = static_cast<int>(dlg.DoModal());
    box.choice = dlg.choice;
  });
  return shared;
}

void RunBox(const std::function<void(Host&)>& scenario, testhost::HostOptions options = {}) {
  // Declared before the run so that the data root outlives the program using it.
  testhost::FreshDataRoot root;
  Host::RunProgram(theApp, {}, scenario, options);
}

using Layout = std::map<int, CPoint>;  // button id -> top-left in the dialog's client area

struct LayoutCase {
  int width, height, buttons;
  Layout shown;
};

// Buttons are 69 x 31. Upright, one is centred at (240 - 69) / 2 = 85, two leave equal gaps of
// (240 - 138) / 3 = 34, and a second row stands 34 pixels higher. On the wide screen they form one
// column at x 245, closing up until six stand 31 apart and touch. A count of 5 shows the same four
// buttons as 4. With six, OK moves to third place upright but stays first on the wide screen.
const LayoutCase kLayouts[] = {
    {240, 320, 1, {{IDOK, {85, 234}}}},
    {240, 320, 2, {{IDOK, {34, 234}}, {IDCANCEL, {137, 234}}}},
    {240, 320, 3, {{IDOK, {8, 234}}, {1525, {85, 234}}, {IDCANCEL, {162, 234}}}},
    {240, 320, 4, {{IDOK, {34, 200}}, {1525, {137, 200}}, {1526, {34, 234}}, {IDCANCEL, {137, 234}}}},
    {240, 320, 5, {{IDOK, {34, 200}}, {1525, {137, 200}}, {1526, {34, 234}}, {IDCANCEL, {137, 234}}}},
    {240,
     320,
     6,
     {{1525, {8, 200}},
      {1526, {85, 200}},
      {IDOK, {162, 200}},
      {1527, {8, 234}},
      {1528, {85, 234}},
      {IDCANCEL, {162, 234}}}},
    {320, 240, 1, {{IDOK, {245, 78}}}},
    {320, 240, 2, {{IDOK, {245, 42}}, {IDCANCEL, {245, 115}}}},
    {320, 240, 3, {{IDOK, {245, 23}}, {1525, {245, 77}}, {IDCANCEL, {245, 131}}}},
    {320, 240, 4, {{IDOK, {245, 12}}, {1525, {245, 55}}, {1526, {245, 98}}, {IDCANCEL, {245, 141}}}},
    {320, 240, 5, {{IDOK, {245, 5}}, {1525, {245, 41}}, {1526, {245, 77}}, {IDCANCEL, {245, 113}}}},
    {320,
     240,
     6,
     {{IDOK, {245, 1}},
      {1525, {245, 32}},
      {1526, {245, 63}},
      {1527, {245, 94}},
      {1528, {245, 125}},
      {IDCANCEL, {245, 156}}}},
    // Counts outside 1..6 are clamped.
    {240, 320, 0, {{IDOK, {85, 234}}}},
    {240,
     320,
     9,
     {{1525, {8, 200}},
      {1526, {85, 200}},
      {IDOK, {162, 200}},
      {1527, {8, 234}},
      {1528, {85, 234}},
      {IDCANCEL, {162, 234}}}},
};

TEST(MessageBox, ButtonsStandWhereTheLayoutRulesSay) {
  for (const LayoutCase& c : kLayouts) {
    RunBox(
        [&](Host& h) {
          auto box = Open(h, c.buttons);
          // A failed ASSERT leaves only this lambda; the loop still goes on to the next layout.
          ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
          // Goes through all six ids, not just those in the table, so that a button that should be
          // hidden is checked too.
          for (int id : {IDOK, IDCANCEL, 1525, 1526, 1527, 1528}) {
            const auto it = c.shown.find(id);
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " n=" << c.buttons << " id=" << id);
            ASSERT_EQ(h.ControlVisible(id), it != c.shown.end());
            if (it == c.shown.end()) continue;
            const CPoint at = it->second + CSize(0, kBar);
            EXPECT_EQ(h.ControlRect(id), CRect(at, CSize(69, 31)));
          }
          // The text fills the space above the buttons, or the left 240 pixels.
          const CRect text = h.ControlRect(IDC_MESSAGE_TEXT);
          // Depends on the buttons shown, not the count asked for. One row gives 268 - 34 - 3 =
          // 231, two rows 268 - 68 - 3 = 197, each three pixels above the buttons at 234 or 200.
          if (c.width == 240)
            EXPECT_EQ(text, CRect(0, kBar, 240, kBar + 268 - (c.shown.size() > 3 ? 68 : 34) - 3));
          else
            EXPECT_EQ(text, CRect(0, kBar, 240, kBar + 188));
        },
        {c.width, c.height});
  }
}

TEST(MessageBox, MarginKeepsTheTextOffTheEdges) {
  RunBox([](Host& h) {
    // The last argument is noMargin, so 0 turns the margin on.
    auto box = Open(h, 2, 0, 0);
    // The text is inset by 12 on each side, its bottom going from 231 to 219, and the buttons move
    // up from 234 to 228.
    EXPECT_EQ(h.ControlRect(IDC_MESSAGE_TEXT), CRect(12, kBar + 12, 228, kBar + 219));
    EXPECT_EQ(h.ControlRect(IDOK).TopLeft(), CPoint(34, kBar + 228));
  });
}

TEST(MessageBox, ScreenshotsOfBothOrientations) {
  // The lambda below copies w and hgt into captures of its own, since structured bindings cannot
  // be captured directly before C++20.
  for (auto [w, hgt] : {std::pair(240, 320), std::pair(320, 240)}) {
    RunBox(
        [&, w = w, hgt = hgt](Host& h) {
          auto box = Open(h, 3);
          std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
          const std::string file = std::string(KAVIO_SCREENSHOT_DIR) + "/message-box-" + std::to_string(w) + "x" +
                                   std::to_string(hgt) + ".png";
          EXPECT_TRUE(h.Screenshot(file));
          // Cancel shows its up face, OK (with the focus) its focus face; the text is on white.
          const CPoint cancel = h.ControlRect(IDCANCEL).TopLeft();
          EXPECT_EQ(h.Pixel(cancel.x + 10, cancel.y + 4), kNavy);
          const CPoint ok = h.ControlRect(IDOK).TopLeft();
          EXPECT_EQ(h.Pixel(ok.x + 10, ok.y + 4), kOrange);
          EXPECT_EQ(h.Pixel(100, kBar + 50), RGB(255, 255, 255));
        },
        {w, hgt});
  }
}

TEST(MessageBox, ClosingGivesTheResultAndChoiceOfTheTable) {
  // Cancel gives result 2 and every other button 1, so the choice tells those apart: 9 for OK, and
  // the id less 1525 for the extra buttons, as in 1527 giving 2.
  struct Case {
    int buttons;
    int press;  // the button tapped
    int result;
    int choice;
  } const cases[] = {
      {2, IDOK, 1, 9}, {2, IDCANCEL, 2, -1}, {3, 1525, 1, 0}, {4, 1526, 1, 1}, {6, 1527, 1, 2}, {6, 1528, 1, 3},
  };
  RunBox([&](Host& h) {
    for (const Case& c : cases) {
      auto box = Open(h, c.buttons);
      h.Tap(h.ControlCentre(c.press));
      // Checked first because result and choice are filled in only after DoModal has returned.
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(box->result, c.result) << c.press;
      EXPECT_EQ(box->choice, c.choice) << c.press;
    }
  });
}

TEST(MessageBox, TimeOutAndTapOnATimedBox) {
  RunBox([](Host& h) {
    auto box = Open(h, 1, 3000);
    // One millisecond short of the limit the box must still stand; the next one closes it with the
    // same values as Cancel.
    h.Advance(2999);
    EXPECT_EQ(h.TopDialogId(), IDD_MESSAGE);
    h.Advance(1);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(box->result, 2);
    EXPECT_EQ(box->choice, -1);

    auto tapped = Open(h, 1, 3000);
    // On a timed box a tap on the text closes it. Without a time-out the same tap only moves the
    // focus, as the key test below relies on.
    h.Tap(120, kBar + 100);  // on the text
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(tapped->result, 1);
    EXPECT_EQ(tapped->choice, -1);  // a tap, not a button
  });
}

TEST(MessageBox, KeysEnterSoftKeysAndFocus) {
  RunBox([](Host& h) {
    auto fromText = Open(h, 2);
    h.Tap(120, kBar + 100);  // the focus into the text
    EXPECT_EQ(h.FocusId(), IDC_MESSAGE_TEXT);
    h.Key(VK_RETURN);
    EXPECT_EQ(fromText->result, 1);
    EXPECT_EQ(fromText->choice, 9);

    auto focusMoves = Open(h, 3);
    EXPECT_EQ(h.FocusId(), IDOK);
    // The focus goes straight from OK to Cancel, although 1525 stands between them on the screen.
    h.SoftKey(4);  // 0xFFFE: like Tab
    EXPECT_EQ(h.FocusId(), IDCANCEL);
    h.Key(VK_RETURN);  // presses the focused button
    EXPECT_EQ(focusMoves->result, 2);

    auto cancelled = Open(h, 2);
    h.SoftKey(5);  // 0xFFFF
    EXPECT_EQ(cancelled->result, 2);
    EXPECT_EQ(cancelled->choice, -1);
  });
}

TEST(MessageBox, ShowMessageBoxAndAskYesNo) {
  RunBox([](Host& h) {
    // The faces of a button's rectangle, as pixels.
    auto face = [&](int id) {
      const CRect r = h.ControlRect(id);
      const Host::Capture screen = h.CaptureScreen();
      std::vector<COLORREF> pixels;
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) pixels.push_back(screen.Pixel(x, y));
      return pixels;
    };
    // Both stay 0 while their box is open, since Do returns before the call inside it does.
    int shown = 0, asked = 0;
    h.Do([&] { shown = ShowMessageBox(u"Saved.", 2, 1, 0); });
    EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT), CString(u"Saved."));
    // Taken before Enter closes the box, while the buttons still have rectangles and pixels to
    // compare.
    const auto okFace = face(IDOK), cancelFace = face(IDCANCEL);
    h.Key(VK_RETURN);
    EXPECT_EQ(shown, 1);

    h.Do([&] { asked = AskYesNo(u"Exit Kavio?", 1); });
    std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
    h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/ask-yes-no.png");
    // The image pairs replace the faces named by the captions.
    EXPECT_NE(face(IDOK), okFace);
    EXPECT_NE(face(IDCANCEL), cancelFace);
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(asked, 2);
  });
}

}  // namespace
