// The home screen with the product's own item: its height from "Flags", the watermark, a
// tap starting the program, the options dialog, the screenshots, and the home screen and
// kavio sharing the registry as two processes.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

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

// The options dialog: one of its heights, then Done.
void ChooseHeight(Host& h, int radio) {
  TapLeftSoftKey(h);
  ASSERT_EQ(h.TopDialogId(), static_cast<UINT>(kOptionsTemplate));
  h.Tap(h.ControlCentre(radio));
  TapLeftSoftKey(h);
}

// Anything but the background where the item's icon goes (the ribbon of a thin item),
// within the item's rows.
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

// The item's height from its flags, the product shown at every height, and the home
// screen's background under it and under the probe below it, whatever their offset.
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
      EXPECT_TRUE(IconShown(screen, c.height));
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
    ChooseHeight(h, kRadio16);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(ReadItemDword(u"Kavio", u"Flags"), 16u);
    Host::Capture screen = h.CaptureScreen();
    EXPECT_EQ(BlackRowFrom(screen, 200, kDesktopTop), kDesktopTop + 16);
    EXPECT_TRUE(IconShown(screen, 16));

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

// Ctrl+Q closes the home screen, as it quits the program; Q alone or Ctrl released first
// does nothing.
TEST_F(HomeScreenTest, ControlQClosesTheHomeScreen) {
  WriteGlimtile(20);
  RunHome([&](Host& h) {
    h.Key('Q');
    h.Key(VK_CONTROL);
    h.Key('Q');
    EXPECT_FALSE(h.QuitPosted());
    h.KeyDown(VK_CONTROL);
    h.Key('Q');
    h.KeyUp(VK_CONTROL);
    EXPECT_TRUE(h.QuitPosted());
  });
}

// Screenshots for the developer's eye: both screen shapes, the item at each of its three
// heights, and the options dialog.
TEST_F(HomeScreenTest, Screenshots) {
  const std::filesystem::path dir = HOMESCREEN_SCREENSHOT_DIR;
  std::filesystem::create_directories(dir);
  for (CSize size : {CSize(240, 320), CSize(320, 240)}) {
    for (DWORD flags : {20u, 16u, 5u}) {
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

// kavio started on a map of the same data root, headless as the test (its environment
// holds the offscreen platform and the data root); it records the map among its recent
// files when it ends.
pid_t StartKavio(const std::filesystem::path& map) {
  std::string program = KAVIO_PROGRAM, quitAfter = "--quit-after", ms = "4000", mapArg = map.string();
  char* argv[] = {program.data(), quitAfter.data(), ms.data(), mapArg.data(), nullptr};
  pid_t child = 0;
  EXPECT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);
  return child;
}

void ExpectExited(pid_t child) {
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The home screen and kavio each write the one registry file while the other runs from
// what it read at its start: neither undoes the other's values.
TEST_F(HomeScreenTest, HomeScreenAndKavioBothKeepTheirValues) {
  WriteGlimtile(20);
  const std::filesystem::path map = root_.Host("My Documents/small.tgx");
  std::filesystem::create_directories(map.parent_path());
  std::filesystem::copy_file(KAVIO_TEST_MAP, map);
  const std::filesystem::path registry = root_.Path() / "registry.ini";
  const std::string kavioValue = "File1=sz:\"\\\\My Documents\\\\small.tgx\"";
  RunHome([&](Host& h) {
    // kavio has read the file at its start when the home screen writes, and writes its
    // own value when it ends.
    const pid_t kavio = StartKavio(map);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ChooseHeight(h, kRadio16);
    ExpectExited(kavio);
    const std::string afterKavio = ReadFile(registry);
    EXPECT_NE(afterKavio.find(kavioValue), std::string::npos) << afterKavio;
    EXPECT_NE(afterKavio.find("Flags=dword:16"), std::string::npos) << afterKavio;

    // The home screen read the file before kavio wrote it.
    ChooseHeight(h, kRadio5);
    const std::string afterHome = ReadFile(registry);
    EXPECT_NE(afterHome.find(kavioValue), std::string::npos) << afterHome;
    EXPECT_NE(afterHome.find("Flags=dword:5"), std::string::npos) << afterHome;
  });
}

}  // namespace
