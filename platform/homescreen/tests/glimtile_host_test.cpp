// The home screen with the product's own item: its height from "Flags", the watermark, a
// tap starting the program, the options dialog, the screenshots, and the home screen and
// kavio sharing the registry as two processes.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "home_fixture.h"
#include "platform/shell.h"

namespace {

using testhost::Host;

constexpr int kOptionsTemplate = 500;
constexpr int kRadio5 = 103;
constexpr int kRadio16 = 104;
constexpr int kIconSide = 16;
constexpr int kIconAt = 2;

void WriteGlimtile(std::optional<DWORD> flags) {
  std::vector<RegValue> values = {Text(u"DLL", u"Glimtile.dll"), Dword(u"Enabled", 1)};
  if (flags) values.push_back(Dword(u"Flags", *flags));
  WriteItem(u"Kavio", values);
}

// The probe below the product's item shows where the item ends.
void WriteProbeBelow() { WriteItem(u"Probe", {Text(u"DLL", u"Probe.dll"), Dword(u"Enabled", 1)}); }

// The bottom bar's left label, tapped as a user does: "Options" on the home screen, "Done"
// in the item's dialog.
void TapLeftSoftKey(Host& h) {
  const CSize screen = ui::ScreenSize();
  h.Tap(screen.cx / 4, screen.cy - ui::kBottomBarHeight / 2);
}

// Anything but the background where the item's icon goes, within the item's rows.
bool IconShown(const Host::Capture& screen, int itemHeight) {
  const int bottom = kDesktopTop + std::min(kIconAt + kIconSide, itemHeight);
  for (int y = kDesktopTop + kIconAt; y < bottom; ++y) {
    for (int x = kIconAt; x < kIconAt + kIconSide; ++x) {
      if (screen.Pixel(x, y) != Background(y)) return true;
    }
  }
  return false;
}

struct HeightCase {
  std::optional<DWORD> flags;
  int height;
};

// The item's height from its flags, its icons only above 18 pixels, and the home screen's
// background under it and under the probe below it, whatever their offset.
TEST_F(HomeScreenTest, TheItemTakesItsHeightFromItsFlags) {
  const HeightCase cases[] = {{16, 16}, {30, 20}, {5, 5}, {20, 20}, {std::nullopt, 20}, {0xFFFFFFFF, 20}};
  for (const HeightCase& c : cases) {
    SCOPED_TRACE(c.flags ? std::to_string(*c.flags) : "no flags");
    testhost::FreshDataRoot root;
    WriteGlimtile(c.flags);
    WriteProbeBelow();
    RunHome([&](Host& h) {
      const Host::Capture screen = h.CaptureScreen();
      const int probeTop = kDesktopTop + c.height;
      EXPECT_EQ(BlackRowFrom(screen, 200, kDesktopTop), probeTop);
      EXPECT_EQ(IconShown(screen, c.height), c.height > 18);
      ExpectBackground(screen, 200, kDesktopTop, probeTop);
      ExpectBackground(screen, 200, probeTop + 1, probeTop + 19);
    });
  }
}

TEST_F(HomeScreenTest, ATapAnywhereInTheItemStartsTheProgram) {
  WriteGlimtile(20);
  platform::SetProgramPath(u"\\Program Files\\Kavio\\Kavio.exe", "/bin/true");
  RunHome([&](Host& h) {
    for (CPoint at : {CPoint(60, kDesktopTop + 10), CPoint(239, kDesktopTop + 19), CPoint(0, kDesktopTop)}) {
      platform::TakeDeviceCalls();
      h.Tap(at);
      const std::vector<std::string> calls = platform::TakeDeviceCalls();
      EXPECT_NE(std::find(calls.begin(), calls.end(),
                          "StartProcess \\Program Files\\Kavio\\Kavio.exe in \\Program Files\\Kavio"),
                calls.end())
          << "tap at " << at.x << "," << at.y;
    }
    // Below the item is the home screen's own background: nothing starts.
    platform::TakeDeviceCalls();
    h.Tap(120, kDesktopTop + 100);
    EXPECT_TRUE(platform::TakeDeviceCalls().empty());
  });
  platform::SetProgramPath(u"\\Program Files\\Kavio\\Kavio.exe", {});
}

// Options: the item's dialog on its template; OK stores the height and the items are laid
// out again at once; Cancel changes nothing.
TEST_F(HomeScreenTest, OptionsOkLaysTheItemsOutAgain) {
  WriteGlimtile(20);
  WriteProbeBelow();
  RunHome([&](Host& h) {
    TapLeftSoftKey(h);
    ASSERT_EQ(h.TopDialogId(), static_cast<UINT>(kOptionsTemplate));
    h.Tap(h.ControlCentre(kRadio16));
    TapLeftSoftKey(h);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(ReadItemDword(u"Kavio", u"Flags"), 16u);
    Host::Capture screen = h.CaptureScreen();
    EXPECT_EQ(BlackRowFrom(screen, 200, kDesktopTop), kDesktopTop + 16);
    EXPECT_FALSE(IconShown(screen, 16));

    TapLeftSoftKey(h);
    ASSERT_EQ(h.TopDialogId(), static_cast<UINT>(kOptionsTemplate));
    h.Tap(h.ControlCentre(kRadio5));
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(ReadItemDword(u"Kavio", u"Flags"), 16u);
    h.Advance(2000);
    EXPECT_EQ(BlackRowFrom(h.CaptureScreen(), 200, kDesktopTop), kDesktopTop + 16);
  });
}

// Screenshots for the developer's eye: both screen shapes, the item at 20 and at 16
// pixels, and the options dialog.
TEST_F(HomeScreenTest, Screenshots) {
  const std::filesystem::path dir = HOMESCREEN_SCREENSHOT_DIR;
  std::filesystem::create_directories(dir);
  for (CSize size : {CSize(240, 320), CSize(320, 240)}) {
    for (DWORD flags : {20u, 16u}) {
      testhost::FreshDataRoot root;
      WriteGlimtile(flags);
      const std::string name = std::to_string(size.cx) + "x" + std::to_string(size.cy);
      RunHome(
          [&](Host& h) {
            EXPECT_TRUE(h.Screenshot((dir / ("home-" + name + "-item" + std::to_string(flags) + ".png")).string()));
            if (flags != 20) return;
            TapLeftSoftKey(h);
            EXPECT_EQ(h.TopDialogId(), static_cast<UINT>(kOptionsTemplate));
            EXPECT_TRUE(h.Screenshot((dir / ("home-" + name + "-options.png")).string()));
          },
          {size.cx, size.cy});
    }
  }
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// kavio run headless to its end, on the same data root.
void RunKavio() {
  const pid_t child = fork();
  if (child == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execl(KAVIO_PROGRAM, KAVIO_PROGRAM, "--quit-after", "300", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
}

// The home screen and kavio each write the one registry file while the other runs from
// what it read at its start: neither undoes the other's values.
TEST_F(HomeScreenTest, HomeScreenAndKavioBothKeepTheirValues) {
  WriteGlimtile(20);
  const std::filesystem::path registry = root_.Path() / "registry.ini";
  RunHome([&](Host& h) {
    TapLeftSoftKey(h);
    h.Tap(h.ControlCentre(kRadio16));
    TapLeftSoftKey(h);
    RunKavio();
    const std::string afterKavio = ReadFile(registry);
    EXPECT_NE(afterKavio.find("Software\\Brisel\\Kavio"), std::string::npos) << afterKavio;
    EXPECT_EQ(ReadItemDword(u"Kavio", u"Flags"), 16u);

    TapLeftSoftKey(h);
    h.Tap(h.ControlCentre(kRadio5));
    TapLeftSoftKey(h);
    EXPECT_EQ(ReadItemDword(u"Kavio", u"Flags"), 5u);
    const std::string afterHome = ReadFile(registry);
    const size_t kavioSection = afterKavio.find("[Software\\Brisel\\Kavio");
    ASSERT_NE(kavioSection, std::string::npos);
    EXPECT_NE(afterHome.find(afterKavio.substr(kavioSection, afterKavio.find('\n', kavioSection) - kavioSection)),
              std::string::npos)
        << afterHome;
  });
}

}  // namespace
