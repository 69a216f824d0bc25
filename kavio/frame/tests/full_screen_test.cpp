// Full-screen mode as the activated frame asks for it: the map takes the whole screen, a
// list opened over it has the bars back with its title, the warning (which asks too) covers
// the whole screen, and closing a dialog returns to the full-screen map.
#include <gtest/gtest.h>

#include <filesystem>

#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/pick_list_dlg.h"
#include "resources/resource.h"
#include "testhost/host.h"

using testhost::Host;

namespace {

constexpr COLORREF kBarColour = RGB(0x1c, 0x3f, 0x6e);
// Right end of the top bar and left end of the bottom bar: bar colour without any text.
constexpr CPoint kTopBarPoint(236, 3);
constexpr CPoint kBottomBarPoint(2, 317);

CMainFrame* Frame() { return GetMainFrame(); }

// Both bars in their colour; hidden, at least the bottom one shows what lies under it (the
// warning's heading band is of the bars' colour).
bool BarsShown(Host& h) {
  const Host::Capture screen = h.CaptureScreen();
  return screen.Pixel(kTopBarPoint.x, kTopBarPoint.y) == kBarColour &&
         screen.Pixel(kBottomBarPoint.x, kBottomBarPoint.y) == kBarColour;
}
bool BarsHidden(Host& h) { return h.CaptureScreen().Pixel(kBottomBarPoint.x, kBottomBarPoint.y) != kBarColour; }

TEST(FullScreen, BelongsToTheWindowThatAskedForIt) {
  testhost::FreshDataRoot root;
  std::filesystem::create_directories(root.Path() / "My Documents");
  std::filesystem::path map(KAVIO_SAMPLE_MAP);
  std::filesystem::copy_file(map, root.Path() / "My Documents" / "lehtola.tgx");
  std::filesystem::copy_file(map.replace_extension(".inx"), root.Path() / "My Documents" / "lehtola.inx");
  Host::RunProgram(theApp, {"\\My Documents\\lehtola.tgx"}, [&](Host& h) {
    EXPECT_TRUE(BarsShown(h));
    h.Do([] { Frame()->SendMessage(WM_ACTIVATE, WA_ACTIVE); });
    EXPECT_TRUE(BarsHidden(h));
    EXPECT_EQ(h.Query<CRect>([] {
      CRect r;
      Frame()->GetWindowRect(r);
      return r;
    }),
              CRect(0, 0, 240, 320));

    // A list over the full-screen map: the bars come back with its title, over the map.
    h.Do([] { Frame()->PostMessage(WM_COMMAND, ID_FILE_OPEN); });
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_TRUE(BarsShown(h));
    EXPECT_EQ(h.Title(), CString(u"Which Region"));
    EXPECT_EQ(h.ControlRect(IDC_PICK_LIST).top, 26);
    h.Screenshot(KAVIO_SCREENSHOT_DIR "/which-region-over-full-screen-map.png");
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_TRUE(BarsHidden(h));

    // The warning asks for the whole screen itself.
    h.Do([] { Frame()->RunWarningDialog(); });
    ASSERT_EQ(h.TopDialogId(), IDD_WARNING);
    EXPECT_TRUE(BarsHidden(h));
    EXPECT_EQ(h.Query<CRect>([] {
      CRect r;
      AfxModalStack().back()->GetWindowRect(r);
      return r;
    }),
              CRect(0, 0, 240, 320));
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_TRUE(BarsHidden(h));

    // Leaving full-screen mode brings the bars back for the map too, once the frame has
    // followed the desktop's change.
    h.Do([] {
      SHFullScreen(Frame()->m_hWnd, SHFS_SHOWTASKBAR);
      Frame()->PostMessage(WM_SETTINGCHANGE);
    });
    EXPECT_TRUE(BarsShown(h));
  });
}

}  // namespace
