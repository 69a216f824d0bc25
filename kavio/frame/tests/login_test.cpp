// Login: the user ID and the password through the text entry, with its Back and Map keys.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "address/text_entry_dlg.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "resources/resource.h"
#include "testhost/host.h"

using testhost::Host;

namespace {

std::string Profile(const testhost::FreshDataRoot& root) {
  std::ifstream in(root.Path() / "registry.ini");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Type(Host& h, const char16_t* text) {
  h.Do([text] { AfxModalStack().back()->GetDlgItem(IDC_TEXT_ENTRY_EDIT)->SetWindowText(text); });
}

void StartLogin(Host& h, int& result) {
  h.Do([&result] { result = GetMainFrame()->OnLogin(); });
}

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
         Type(h, u"anna");
         h.Tap(h.ControlCentre(IDOK));
         EXPECT_EQ(h.Title(), CString(u"Password (case sensitive)"));
         h.Tap(h.ControlCentre(IDCANCEL));
       },
       0, "Email_ID=sz:\"anna\"\n"},
      {"back on the password, then both",
       [](Host& h) {
         Type(h, u"anna");
         h.Tap(h.ControlCentre(IDOK));
         h.Tap(h.ControlCentre(IDC_TEXT_ENTRY_BACK));
         EXPECT_EQ(h.Title(), CString(u"User ID"));
         EXPECT_EQ(h.ControlText(IDC_TEXT_ENTRY_EDIT), CString(u"anna"));
         h.Tap(h.ControlCentre(IDOK));
         Type(h, u"Se cret");
         h.Tap(h.ControlCentre(IDOK));
       },
       1, "Email_ID=sz:\"anna\"\nPassword=sz:\"Se cret\"\n"},
  };
  for (const auto& c : cases) {
    testhost::FreshDataRoot root;
    int result = -1;
    Host::RunProgram(theApp, {}, [&](Host& h) {
      StartLogin(h, result);
      ASSERT_EQ(h.TopDialogId(), IDD_TEXT_ENTRY) << c.what;
      EXPECT_EQ(h.Title(), CString(u"User ID"));
      c.steps(h);
      EXPECT_EQ(h.ModalDepth(), 0u) << c.what;
      EXPECT_EQ(h.Query<UINT>([] { return GetMainFrame()->textEntry.entryKind; }), 0u);
    });
    EXPECT_EQ(result, c.result) << c.what;
    const std::string profile = Profile(root);
    const std::string section = "[Software\\Brisel\\Kavio\\Settings]\n";
    const size_t settings = profile.find(section);
    const std::string values = settings == std::string::npos ? "" : profile.substr(settings + section.size());
    EXPECT_EQ(values.substr(0, values.find('[')), c.stored) << c.what;
  }
}

TEST(Login, ScreensOfBothOrientations) {
  const struct {
    testhost::HostOptions screen;
    const char* name;
  } cases[] = {{{240, 320}, "login-240x320"}, {{320, 240}, "login-320x240"}};
  for (const auto& c : cases) {
    testhost::FreshDataRoot root;
    int result = -1;
    Host::RunProgram(
        theApp, {},
        [&](Host& h) {
          StartLogin(h, result);
          Type(h, u"anna@example.org");
          std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
          EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/" + c.name + ".png"));
        },
        c.screen);
  }
}

}  // namespace
