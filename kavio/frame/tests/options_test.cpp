// Options: the rows, their changes, the colour schemes and the values written.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "address/tests/keypad_typing.h"
#include "address/text_entry_dlg.h"
#include "frame/button_menu_dlg.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "resources/resource.h"
#include "testhost/host.h"

using testhost::Host;

namespace {

// Runs the program on a registry.ini in a fresh data root and checks the options list from two
// sides: the row texts on the screen and the values left in the file. A test may seed the file
// first, then opens the list, changes rows by highlighting them and pressing the extra key, and
// leaves the list before the file is read back. Where a stored value must be seen to take effect,
// the program is started again on the same root. The file is read only between or after runs.
std::string Profile(const testhost::FreshDataRoot& root) {
  std::ifstream in(root.Path() / "registry.ini");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteSettings(const testhost::FreshDataRoot& root, const std::string& values) {
  // Opening the stream this way replaces the whole file, and the temporary closes at the end of
  // the statement, so the contents are complete before the program starts.
  std::ofstream(root.Path() / "registry.ini") << "[Software\\Brisel\\Kavio\\Settings]\n" << values;
}

void OpenOptions(Host& h) {
  // Posted, not called, so that the list opens from the program's own message loop.
  h.Do([] { GetMainFrame()->PostMessage(WM_COMMAND, ID_OPTIONS); });
  ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
  EXPECT_EQ(h.Title(), CString(u"Kavio Options"));
  EXPECT_FALSE(h.ControlVisible(IDOK));
}

// at() throws for a missing row instead of reading past the end.
CString Row(Host& h, size_t row) { return h.List(IDC_PICK_LIST).rows.at(row).text; }

// Highlights the row and presses the key that changes it.
void Change(Host& h, size_t row) {
  // The list is queried anew on each call, so the tap uses the row's present position.
  h.Tap(h.List(IDC_PICK_LIST).rows.at(row).rect.CenterPoint());
  h.Tap(h.ControlCentre(IDC_PICK_EXTRA));
}

void LeaveWithMap(Host& h) { h.Tap(h.ControlCentre(IDCANCEL)); }

TEST(Options, RouteRowCyclesAndAvoidTollsIsNeverStored) {
  testhost::FreshDataRoot root;
  Host::RunProgram(theApp, {}, [](Host& h) {
    OpenOptions(h);
    std::vector<CString> seen;
    // Four presses go once round the values, from Fastest back to Fastest.
    for (int i = 0; i < 4; ++i) {
      Change(h, 3);
      seen.push_back(Row(h, 3));
    }
    EXPECT_EQ(seen, (std::vector<CString>{u"Route options - Shortest", u"Route options - No Hwy",
                                          u"Route options - Avoid toll road", u"Route options - Fastest"}));
    // Three more presses stop on the toll value, so the next run can show that it was not kept:
    // that run starts on Fastest.
    for (int i = 0; i < 3; ++i) Change(h, 3);
    EXPECT_EQ(Row(h, 3), CString(u"Route options - Avoid toll road"));
    EXPECT_TRUE(h.List(IDC_PICK_LIST).rows[3].selected);
    std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
    EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/options.png"));
    LeaveWithMap(h);
  });
  Host::RunProgram(theApp, {}, [](Host& h) {
    OpenOptions(h);
    EXPECT_EQ(Row(h, 3), CString(u"Route options - Fastest"));
  });
}

// The eight values in their order, also when nothing changed; a period out of the row's
// values shows and stores 30 seconds.
TEST(Options, WritesItsEightValuesAndNormalisesThePeriod) {
  testhost::FreshDataRoot root;
  WriteSettings(root, "mTracking_Period=dword:45\n");
  Host::RunProgram(theApp, {}, [](Host& h) {
    OpenOptions(h);
    EXPECT_EQ(Row(h, 6), CString(u"Tracking Interval - 30 Sec."));
    EXPECT_EQ(Row(h, 9), CString(u"Color Scheme - Windows Default"));
    h.Key(VK_RETURN);
    EXPECT_EQ(h.ModalDepth(), 0u);
  });
  const std::string profile = Profile(root);
  // Skips whatever stands before the first section. The comparison then runs to the end of the
  // file, so an added value, ColorScheme included, would fail it.
  EXPECT_EQ(profile.substr(profile.find('[')),
            "[Software\\Brisel\\Kavio\\Settings]\nmTracking_Period=dword:30\nmTracking_ID=sz:\"0000\"\n"
            "mServer=dword:0\nAutoRoute=dword:0\nHeadingUp=dword:0\nVoiceStyle=dword:1\nRouteOption=dword:0\n"
            "SysColor=dword:0\n");
}

TEST(Options, ColourSchemeAppliesOnlyWhenItChanged) {
  testhost::FreshDataRoot root;
  WriteSettings(root, "ColorScheme=dword:2\n");
  Host::RunProgram(theApp, {}, [](Host& h) {
    const COLORREF face = h.Query<COLORREF>([] { return GetSysColor(COLOR_BTNFACE); });
    // A COLORREF keeps blue in the high byte: this is red 0x53, green 0x4B, blue 0x4F.
    EXPECT_EQ(face, 0x4F4B53u);  // the stored scheme, applied at the start
    OpenOptions(h);
    // Five presses bring the row round to the scheme it began with, so on leaving there is nothing
    // to apply or store.
    for (int i = 0; i < 5; ++i) Change(h, 9);
    EXPECT_EQ(Row(h, 9), CString(u"Color Scheme - Dark Gray"));
    LeaveWithMap(h);
    EXPECT_EQ(h.Query<COLORREF>([] { return GetSysColor(COLOR_BTNFACE); }), face);
  });
  // The first entry with value 2 is also the last mention of the key, so no second entry was
  // added.
  EXPECT_EQ(Profile(root).find("ColorScheme=dword:2\n"), Profile(root).rfind("ColorScheme"));
  Host::RunProgram(theApp, {}, [](Host& h) {
    OpenOptions(h);
    // Two steps on from the stored scheme 2 reach scheme 4, the number looked for in the file
    // afterwards.
    Change(h, 9);
    Change(h, 9);
    EXPECT_EQ(Row(h, 9), CString(u"Color Scheme - Moss Green"));
    LeaveWithMap(h);
    EXPECT_EQ(h.Query<COLORREF>([] { return GetSysColor(COLOR_BTNFACE); }), 0xADDFADu);
    EXPECT_EQ(h.Query<COLORREF>([] { return GetSysColor(COLOR_BTNTEXT); }), 0x000000u);
    // A dialog with plain buttons shows the scheme.
    h.Do([] {
      CButtonMenuDlg menu(AfxGetMainWnd());
      menu.DoModal();
    });
    std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
    EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/button-menu-moss-green.png"));
    // The style shades the face from the colour: green above red and blue.
    const CPoint item = h.ControlRect(IDC_MENU_ITEM_FIRST).TopLeft() + CSize(10, 10);
    const COLORREF shade = h.Pixel(item.x, item.y);
    // The plain colour has green 223 against 173 for red and blue, a lead of 50; asking for more
    // than 16 leaves room for the shading.
    EXPECT_GT(GetGValue(shade), GetRValue(shade) + 16);
    EXPECT_GT(GetGValue(shade), GetBValue(shade) + 16);
  });
  EXPECT_NE(Profile(root).find("ColorScheme=dword:4\n"), std::string::npos);
  Host::RunProgram(theApp, {}, [](Host&) {});
  // Back to the default for the other tests of this program.
  CMainFrame::ApplyColorScheme(0);
}

TEST(Options, TrackingIdRowWithOkBackAndMap) {
  testhost::FreshDataRoot root;
  Host::RunProgram(theApp, {}, [](Host& h) {
    OpenOptions(h);
    ui::DrawRecorder recorder;
    Change(h, 7);
    ASSERT_EQ(h.TopDialogId(), IDD_TEXT_ENTRY);
    EXPECT_EQ(keypad::ShownTitle(h, recorder), CString(u"Trailcast ID"));
    EXPECT_EQ(h.ControlText(IDC_TEXT_ENTRY_EDIT), CString(u"0000"));
    // One press for each character of "0000", so that the typed digits stand alone in the field.
    for (int i = 0; i < 4; ++i) keypad::TapKey(h, 28);
    keypad::TypeOnKeys(h, u"4711");
    EXPECT_EQ(h.ControlText(IDC_TEXT_ENTRY_EDIT), CString(u"4711"));
    h.Tap(h.ControlCentre(IDOK));
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);  // the list again
    Change(h, 7);
    h.Tap(h.ControlCentre(IDC_TEXT_ENTRY_BACK));
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    Change(h, 7);
    // Unlike the back key, which returns to the list, this closes the entry and the list together.
    h.Tap(h.ControlCentre(IDCANCEL));  // the map key ends the list
    EXPECT_EQ(h.ModalDepth(), 0u);
    // The ID confirmed with OK survives the two later visits that ended without it.
    EXPECT_EQ(h.Query<CString>([] { return GetMainFrame()->trackingId; }), CString(u"4711"));
  });
  EXPECT_NE(Profile(root).find("mTracking_ID=sz:\"4711\"\n"), std::string::npos);
}

}  // namespace
