// Login: the user ID and the password through the text entry, with its Back and Map keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "address/tests/keypad_typing.h"
#include "address/text_entry_dlg.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "resources/resource.h"
#include "testhost/host.h"

using testhost::Host;

namespace {

// A profile that was never written reads as an empty string, the same as one with nothing stored.
// The tests call this after RunProgram has returned, so it shows what the program left behind.
std::string Profile(const testhost::FreshDataRoot& root) {
  std::ifstream in(root.Path() / "registry.ini");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// OnLogin keeps running while its dialog is up, and the test goes on typing meanwhile. `result` is
// written through the reference when OnLogin returns, so it has to be declared outside the
// RunProgram callback.
void StartLogin(Host& h, int& result) {
  h.Do([&result] { result = GetMainFrame()->OnLogin(); });
}

// The fields' titles are read where the layout shows them.
const ui::DrawRecorder* titles = nullptr;
// The steps in the case table receive only the host, so the recorder reaches them through
// `titles`, which has to be set before this is called.
CString Title(Host& h) { return keypad::ShownTitle(h, *titles); }

// Back on the first field and a completed login both return 1, while the Map key returns 0 from
// either field. The profile tells the two 1 results apart.
TEST(Login, BackAndMapOnEitherField) {
  const struct {
    const char* what;
    std::function<void(Host&)> steps;
    int result;
    const char* stored;  // what the profile holds afterwards, in order
  } cases[] = {
      {"back on the user ID", [](Host& h) { h.Tap(h.ControlCentre(IDC_TEXT_ENTRY_BACK)); }, 1, ""},
      {"map on the user ID", [](Host& h) { h.Tap(h.ControlCentre(IDCANCEL)); }, 0, ""},
      {"map on the password",
       [](Host& h) {
         // OK on the user ID stores it at once, so leaving from the password still keeps Email_ID.
         keypad::TypeOnKeys(h, u"anna");
         h.Tap(h.ControlCentre(IDOK));
         EXPECT_EQ(Title(h), CString(u"Password (case sensitive)"));
         h.Tap(h.ControlCentre(IDCANCEL));
       },
       0, "Email_ID=sz:\"anna\"\n"},
      {"back on the password, then both",
       [](Host& h) {
         keypad::TypeOnKeys(h, u"anna");
         h.Tap(h.ControlCentre(IDOK));
         h.Tap(h.ControlCentre(IDC_TEXT_ENTRY_BACK));
         EXPECT_EQ(Title(h), CString(u"User ID"));
         // Back brings the typed user ID into the edit again, so the next OK takes "anna" without
         // retyping.
         EXPECT_EQ(h.ControlText(IDC_TEXT_ENTRY_EDIT), CString(u"anna"));
         h.Tap(h.ControlCentre(IDOK));
         keypad::TypeOnKeys(h, u"Se cret");
         h.Tap(h.ControlCentre(IDOK));
       },
       1, "Email_ID=sz:\"anna\"\nPassword=sz:\"Se cret\"\n"},
  };
  for (const auto& c : cases) {
    testhost::FreshDataRoot root;
    // OnLogin is expected to give 0 or 1, so -1 shows a login that did not return.
    int result = -1;
    Host::RunProgram(theApp, {}, [&](Host& h) {
      // The recorder has to exist before the login opens, or the first title would be drawn
      // unrecorded. It dies with this callback, so `titles` is cleared at the end.
      ui::DrawRecorder recorder;
      titles = &recorder;
      StartLogin(h, result);
      ASSERT_EQ(h.TopDialogId(), IDD_TEXT_ENTRY) << c.what;
      EXPECT_EQ(Title(h), CString(u"User ID"));
      c.steps(h);
      EXPECT_EQ(h.ModalDepth(), 0u) << c.what;
      EXPECT_EQ(h.Query<UINT>([] { return GetMainFrame()->textEntry.entryKind; }), 0u);
      titles = nullptr;
    });
    EXPECT_EQ(result, c.result) << c.what;
    const std::string profile = Profile(root);
    const std::string section = "[Software\\Brisel\\Kavio\\Settings]\n";
    const size_t settings = profile.find(section);
    const std::string values = settings == std::string::npos ? "" : profile.substr(settings + section.size());
    // Only the lines between the Settings header and the next '[' are compared, so other sections
    // do not matter. With no further section, find gives npos and substr runs to the end.
    EXPECT_EQ(values.substr(0, values.find('[')), c.stored) << c.what;
  }
}

// Pixels are taken row by row, without the right and bottom edges, so two captures of an edit of
// the same size compare position by position.
std::vector<COLORREF> EditPixels(Host& h) {
  const CRect edit = h.ControlRect(IDC_TEXT_ENTRY_EDIT);
  const Host::Capture screen = h.CaptureScreen();
  std::vector<COLORREF> pixels;
  for (int y = edit.top; y < edit.bottom; ++y)
    for (int x = edit.left; x < edit.right; ++x) pixels.push_back(screen.Pixel(x, y));
  return pixels;
}

// The same text typed as the user ID and as the password: the user ID's edit shows it, the
// password's shows something else (the mask) that is not an empty edit either, and both are
// stored as typed.
TEST(Login, ThePasswordIsShownMasked) {
  for (const testhost::HostOptions screen : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    testhost::FreshDataRoot root;
    int result = -1;
    Host::RunProgram(
        theApp, {},
        [&](Host& h) {
          StartLogin(h, result);
          keypad::TypeOnKeys(h, u"anna");
          const std::vector<COLORREF> shownAsUser = EditPixels(h);
          h.Tap(h.ControlCentre(IDOK));
          // Taken after OK has opened the password and before anything is typed, this is the
          // picture of an empty password edit.
          const std::vector<COLORREF> empty = EditPixels(h);
          keypad::TypeOnKeys(h, u"anna");
          // The mask affects the drawing alone: the control's text is still what was typed.
          EXPECT_EQ(h.ControlText(IDC_TEXT_ENTRY_EDIT), CString(u"anna"));
          const std::vector<COLORREF> shownAsPassword = EditPixels(h);
          EXPECT_NE(shownAsPassword, shownAsUser);
          EXPECT_NE(shownAsPassword, empty);
          std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
          EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/login-password-" +
                                   std::to_string(screen.width) + "x" + std::to_string(screen.height) + ".png"));
          h.Tap(h.ControlCentre(IDOK));
        },
        screen);
    EXPECT_EQ(result, 1);
    EXPECT_NE(Profile(root).find("Password=sz:\"anna\"\n"), std::string::npos);
  }
}

TEST(Login, TypedOnTheKeysInEachLayout) {
  const struct {
    testhost::HostOptions screen;
    const char* name;
  } cases[] = {{{240, 320}, "login-240x320"}, {{320, 240}, "login-320x240"}, {{240, 240}, "login-240x240"}};
  for (const auto& c : cases) {
    testhost::FreshDataRoot root;
    int result = -1;
    Host::RunProgram(
        theApp, {},
        [&](Host& h) {
          StartLogin(h, result);
          // Starting the recorder after the login opened is enough here, as the title it must
          // catch is drawn later, when OK leads to the password.
          ui::DrawRecorder recorder;
          keypad::TypeOnKeys(h, u"anna@example.org");
          EXPECT_EQ(h.ControlText(IDC_TEXT_ENTRY_EDIT), CString(u"anna@example.org")) << c.name;
          h.Tap(h.ControlCentre(IDOK));
          EXPECT_EQ(keypad::ShownTitle(h, recorder), CString(u"Password (case sensitive)")) << c.name;
          // Upper and lower case, a hyphen, a space and a digit make the typing change between
          // kinds of keys in each layout.
          keypad::TypeOnKeys(h, u"Se-cret 7");
          std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
          EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/" + c.name + ".png"));
          h.Tap(h.ControlCentre(IDOK));
        },
        c.screen);
    EXPECT_EQ(result, 1) << c.name;
    const std::string profile = Profile(root);
    EXPECT_NE(profile.find("Email_ID=sz:\"anna@example.org\"\n"), std::string::npos) << c.name;
    EXPECT_NE(profile.find("Password=sz:\"Se-cret 7\"\n"), std::string::npos) << c.name;
  }
}

}  // namespace
