// The general text entry dialog: its three ways out, the text it gives back, its title,
// and screenshots of its pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "address/tests/keypad_typing.h"
#include "address/text_entry_dlg.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/message_box.h"
#include "testhost/host.h"
#include "ui/drawlog.h"

using testhost::Host;

namespace {

// The initial 9 is neither flag value and 0 is neither IDOK nor IDCANCEL, so a result left unset
// fails the comparison.
struct Outcome {
  INT_PTR result = 0;
  UINT backFlag = 9;
  CString text;
};

// Runs the frame's own dialog and returns while it is still open. The texts are captured by copy
// for that reason, while `result` is written when DoModal returns and must live until then. A
// failed ASSERT here leaves only this helper, not the calling test.
void Open(Host& h, const CString& title, const CString& text, UINT page, UINT kind, INT_PTR& result) {
  h.Do([=, &result] {
    CTextEntryDlg& dlg = GetMainFrame()->textEntry;
    dlg.title = title;
    dlg.text = text;
    dlg.initialPage = page;
    dlg.entryKind = kind;
    dlg.backAllowed = 1;
    result = dlg.DoModal();
  });
  ASSERT_EQ(h.TopDialogId(), IDD_TEXT_ENTRY);
}

TEST(TextEntry, BackMapAndOkGiveThreeOutcomes) {
  // The outer blanks and the mixed case would show up any trimming or case change on the way
  // through.
  const CString initial = u" mixed Case ";
  const struct {
    const char* what;
    std::function<void(Host&)> leave;
    Outcome expected;
  } cases[] = {
      {"back", [](Host& h) { h.Tap(h.ControlCentre(IDC_KEYPAD_BACK)); }, {IDCANCEL, 1, initial}},
      {"map", [](Host& h) { h.Tap(h.ControlCentre(IDCANCEL)); }, {IDCANCEL, 0, initial}},
      {"ok, the text exactly as typed",
       [](Host& h) {
         // The initial text ends with a blank and the typed one starts with one, so two blanks
         // stand before the X.
         keypad::TypeOnKeys(h, u" X ");
         h.Tap(h.ControlCentre(IDOK));
       },
       {IDOK, 0, u" mixed Case  X "}},
      {"ok, typed and deleted to empty",
       [](Host& h) {
         // Twelve deletions use up the twelve characters of the initial text; then one letter is
         // typed and deleted, so the field is emptied a second time.
         for (int i = 0; i < 12; ++i) keypad::TapKey(h, 28);
         keypad::TapKey(h, 0);
         keypad::TapKey(h, 28);
         h.Tap(h.ControlCentre(IDOK));
       },
       {IDOK, 0, u""}},
  };
  for (const auto& c : cases) {
    testhost::FreshDataRoot root;
    Outcome got;
    Host::RunProgram(theApp, {}, [&](Host& h) {
      Open(h, u"Keyword", initial, 0, 0, got.result);
      EXPECT_EQ(h.ControlText(IDC_KEYPAD_EDIT), initial) << c.what;
      EXPECT_TRUE(h.ControlEnabled(IDC_KEYPAD_KEY_FIRST + 28)) << c.what;
      c.leave(h);
      EXPECT_EQ(h.ModalDepth(), 0u) << c.what;
      EXPECT_EQ(h.Title(), CString(u"Kavio")) << c.what;
      // The flag and the text live in the frame's dialog, so they are fetched while the program
      // still runs.
      got.backFlag = h.Query<UINT>([] { return GetMainFrame()->textEntry.backFlag; });
      got.text = h.Query<CString>([] { return GetMainFrame()->textEntry.text; });
    });
    EXPECT_EQ(got.result, c.expected.result) << c.what;
    EXPECT_EQ(got.backFlag, c.expected.backFlag) << c.what;
    EXPECT_EQ(got.text, c.expected.text) << c.what;
  }
}

size_t TitlesDrawn(const ui::DrawRecorder& recorder, const CString& title) {
  size_t n = 0;
  for (const ui::DrawCall& call : recorder.Of(ui::DrawKind::Text)) n += call.text == title ? 1 : 0;
  return n;
}

// Each opening paints the title once and then on five ticks of 500 ms, also when the last
// opening was closed before its fifth tick.
TEST(TextEntry, TitleTimerCountsFromEachOpening) {
  testhost::FreshDataRoot root;
  INT_PTR result = 0;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    // Recording starts before the dialog opens, so that the opening paint is counted.
    ui::DrawRecorder recorder;
    Open(h, u"Twice", u"", 0, 0, result);
    h.Advance(1000);
    // One paint at opening and the ticks at 500 and 1000 ms.
    EXPECT_EQ(TitlesDrawn(recorder, u"Twice"), 3u);
    h.Tap(h.ControlCentre(IDCANCEL));
    recorder.Clear();
    Open(h, u"Twice", u"", 0, 0, result);
    h.Advance(5000);
    // One paint and five ticks, though 5000 ms has room for ten. A count carried over from the
    // first opening would leave three ticks and give 4.
    EXPECT_EQ(TitlesDrawn(recorder, u"Twice"), 6u);
  });
}

// Any white pixel on the title line: the title is white on the light background.
bool TitleShown(Host& h) {
  // The scanned strip of 77 by 19 pixels is placed relative to the background control, so it
  // follows the control wherever the screen layout puts it.
  const CRect background = h.ControlRect(IDC_KEYPAD_BACKGROUND);
  const Host::Capture screen = h.CaptureScreen();
  for (int y = background.top + 11; y < background.top + 30; ++y) {
    for (int x = background.left + 3; x < background.left + 80; ++x) {
      if (screen.Pixel(x, y) == RGB(255, 255, 255)) return true;
    }
  }
  return false;
}

TEST(TextEntry, TitleStaysOnItsLineAfterTheTimerAndAMessageBox) {
  testhost::FreshDataRoot root;
  INT_PTR result = 0;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    Open(h, u"User ID", u"", 0, 0, result);
    EXPECT_TRUE(TitleShown(h)) << "at opening";
    // Five ticks of 500 ms are over at 2500, so at 3000 the timer no longer repaints the title.
    h.Advance(3000);
    EXPECT_TRUE(TitleShown(h)) << "after the timer stopped";
    h.Do([] { ShowMessageBox(u"A note over the keypad", 1, 0, 0); });
    ASSERT_EQ(h.ModalDepth(), 2u);
    h.Tap(h.ControlCentre(IDOK));
    ASSERT_EQ(h.ModalDepth(), 1u);
    // No tick is left to bring the title back here, so the repaint after the box closes has to
    // draw it.
    EXPECT_TRUE(TitleShown(h)) << "after a message box closed over it";
  });
}

TEST(TextEntry, ScreensOfEachPage) {
  const struct {
    const char* name;
    UINT page;
    UINT kind;
    std::vector<int> keys;
    const char16_t* text;
  } pages[] = {
      {"letters", 0, 0, {}, u"KOSKELA"}, {"lower-case", 0, 7, {29}, u"Anna"},
      {"digits", 1, 0, {}, u"17100"},    {"symbols", 1, 0, {14}, u"anna@example.org"},
      {"latitude", 1, 8, {15}, u"60.5"},
  };
  const struct {
    testhost::HostOptions screen;
    const char* size;
  } screens[] = {{{240, 320}, "240x320"}, {{320, 240}, "320x240"}, {{240, 240}, "240x240"}};
  std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
  for (const auto& s : screens) {
    for (const auto& p : pages) {
      // The square screen is shot with the letters page only, which makes 5 + 5 + 1 = 11 pictures.
      if (std::string(s.size) == "240x240" && std::string(p.name) != "letters") continue;
      testhost::FreshDataRoot root;
      INT_PTR result = 0;
      Host::RunProgram(
          theApp, {},
          [&](Host& h) {
            Open(h, p.kind == 8 ? u"Latitude" : u"City Name", p.text, p.page, p.kind, result);
            for (int key : p.keys) keypad::TapKey(h, key);
            const std::string path =
                std::string(KAVIO_SCREENSHOT_DIR) + "/text-entry-" + p.name + "-" + s.size + ".png";
            EXPECT_TRUE(h.Screenshot(path));
          },
          s.screen);
    }
  }
}

}  // namespace
