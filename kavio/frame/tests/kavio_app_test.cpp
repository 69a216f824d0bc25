// The application object: one running copy, the command line, the recent-file list.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <QImage>

#include "frame/kavio_app.h"
#include "frame/kavio_doc.h"
#include "platform/single_instance.h"
#include "resources/resource.h"
#include "temp_root.h"
#include "testhost/host.h"

using testhost::Host;

namespace {

// Places the sample map with its index file in the data root's "\My Documents\"
// and returns the map's host path.
std::string PlaceSampleMap(const testhost::FreshDataRoot& root) {
  const auto folder = root.Path() / "My Documents";
  std::filesystem::create_directories(folder);
  const std::filesystem::path map = KAVIO_SAMPLE_MAP;
  std::filesystem::copy_file(map, folder / "lehtola.tgx");
  std::filesystem::copy_file(std::filesystem::path(map).replace_extension(".inx"), folder / "lehtola.inx");
  return (folder / "lehtola.tgx").string();
}

CString DocumentPath() {
  auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
  CDocument* doc = frame ? frame->GetActiveDocument() : nullptr;
  return doc ? doc->GetPathName() : CString(u"(none)");
}

// Starts the program as its own process on the same data root, headless.
pid_t StartProgram(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<char*> argv{const_cast<char*>(KAVIO_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    freopen("/dev/null", "w", stderr);
    execv(KAVIO_PROGRAM, argv.data());
    _exit(127);
  }
  return pid;
}

// Waits (real time: another process) until `done` holds, at most a few seconds.
bool WaitFor(const std::function<bool()>& done, int tries = 500) {
  for (int i = 0; i < tries; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// The wait status of a headless run that ends within a minute (its own bound is shorter);
// nothing, and the run killed, when it hangs.
std::optional<int> WaitForEnd(pid_t pid) {
  constexpr int kHangTries = 6000;
  int status = -1;
  if (WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, kHangTries)) return status;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return std::nullopt;
}

TEST(KavioApp, MapOnTheCommandLineReachesTheDocumentAndTheRecentList) {
  testhost::FreshDataRoot root;
  const std::string map = PlaceSampleMap(root);
  Host::RunProgram(theApp, {map}, [](Host& h) {
    EXPECT_TRUE(h.InitResult());
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Query<CString>(DocumentPath), CString(u"\\My Documents\\lehtola.tgx"));
    EXPECT_EQ(h.Query<CString>([] { return CString(theApp.m_pszAppName); }), CString(u"Kavio"));
    EXPECT_EQ(h.Query<CString>([] { return theApp.ProfileKey(); }), CString(u"Software\\Brisel\\Kavio"));
    // The start picture: the portrait one in a portrait view.
    EXPECT_EQ(h.Pixel(120, 60) != RGB(255, 255, 255), true);
  });
}

TEST(KavioApp, UnreadableMapIsReportedAndTheProgramGoesOn) {
  testhost::FreshDataRoot root;
  std::filesystem::create_directories(root.Path() / "My Documents" / "folder.tgx");
  const std::string unreadable[] = {
      (root.Path() / "My Documents" / "missing.tgx").string(),
      (root.Path() / "My Documents" / "folder.tgx").string(),
      "/tmp/outside-the-data-root.tgx",
  };
  for (const std::string& path : unreadable) {
    Host::RunProgram(theApp, {path}, [&](Host& h) {
      ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE) << path;
      EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT), CString(u"Map file open failed."));
      h.Tap(h.ControlCentre(IDOK));
      EXPECT_TRUE(h.InitResult());
      EXPECT_EQ(h.Query<CString>(DocumentPath), CString());
      EXPECT_TRUE(h.Query<bool>([] { return theApp.RecentFiles().empty(); }));
    });
  }
}

TEST(KavioApp, CommandThatDoesNothingChangesNothing) {
  testhost::FreshDataRoot root;
  const std::string map = PlaceSampleMap(root);
  Host::RunProgram(theApp, {map}, [&](Host& h) {
    const std::string before = ReadFile(root.Path() / "registry.ini");
    h.Do([] { AfxGetMainWnd()->PostMessage(WM_COMMAND, 36005, 0); });
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Query<CString>(DocumentPath), CString(u"\\My Documents\\lehtola.tgx"));
    EXPECT_EQ(ReadFile(root.Path() / "registry.ini"), before);
  });
}

TEST(KavioApp, RecentListSurvivesARestartAndExitWritesNoSetting) {
  testhost::FreshDataRoot root;
  const std::string map = PlaceSampleMap(root);
  Host::RunProgram(theApp, {map}, [](Host&) {});
  const std::string saved = ReadFile(root.Path() / "registry.ini");
  EXPECT_NE(saved.find("Recent File List"), std::string::npos);
  EXPECT_EQ(saved.find("Settings"), std::string::npos);
  Host::RunProgram(theApp, {}, [](Host& h) {
    EXPECT_EQ(h.Query<std::vector<CString>>([] { return theApp.RecentFiles(); }),
              std::vector<CString>{CString(u"\\My Documents\\lehtola.tgx")});
    // The first entry opens through its command.
    h.Do([] { AfxGetMainWnd()->PostMessage(WM_COMMAND, ID_FILE_MRU_FILE1, 0); });
    EXPECT_EQ(h.Query<CString>(DocumentPath), CString(u"\\My Documents\\lehtola.tgx"));
  });
  EXPECT_EQ(ReadFile(root.Path() / "registry.ini"), saved);
}

TEST(KavioApp, SecondCopyRaisesTheFirstAndEnds) {
  testhost::FreshDataRoot root;
  Host::RunProgram(theApp, {}, [&](Host& h) {
    const int raisedBefore = h.Query<int>([] { return ui::RaisedCount(); });
    const pid_t second = StartProgram({});
    int status = -1;
    ASSERT_EQ(waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(WaitFor([&] { return h.Query<int>([] { return ui::RaisedCount(); }) > raisedBefore; }));
  });
}

// A headless run whose first map shows a message box as it opens (here: no index file)
// still ends when its time is up, and its screenshot is written.
TEST(KavioApp, HeadlessRunEndsWhileTheFirstMapsMessageIsUp) {
  testhost::FreshDataRoot root;
  const std::filesystem::path map = PlaceSampleMap(root);
  std::filesystem::remove(std::filesystem::path(map).replace_extension(".inx"));
  const std::filesystem::path shot = root.Path() / "shot.png";
  const pid_t pid = StartProgram({"--screenshot", shot.string(), "--quit-after", "300", map.string()});
  const std::optional<int> status = WaitForEnd(pid);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_TRUE(std::filesystem::exists(shot));
}

// A developer's headless run (run.sh without a display) ends once the start has settled on
// the first map, whatever the machine's speed, and its screenshot shows that map: the Menu
// button's dark face where the start picture or the warning would be.
TEST(KavioApp, HeadlessRunEndsOnTheSettledMap) {
  testhost::FreshDataRoot root;
  const std::string map = PlaceSampleMap(root);
  const std::filesystem::path shot = root.Path() / "shot.png";
  const pid_t pid =
      StartProgram({"--screenshot", shot.string(), "--quit-when-settled", "600000", "--accept-warning", map});
  const std::optional<int> status = WaitForEnd(pid);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  const QImage picture(QString::fromStdString(shot.string()));
  ASSERT_FALSE(picture.isNull());
  // The Menu button in the bottom-left corner: most of the corner is its dark blue face.
  const QRect corner(0, picture.height() - 56, 60, 56);
  int dark = 0;
  for (int y = corner.top(); y <= corner.bottom(); ++y) {
    for (int x = corner.left(); x <= corner.right(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      if (c.red() < 80 && c.blue() > c.red() + 40) ++dark;
    }
  }
  EXPECT_GT(dark, corner.width() * corner.height() / 3);
  // As in the window: the map reaches the top and the bottom, no title bar above it and no
  // empty soft-key bar below.
  const QColor bar(0x1c, 0x3f, 0x6e);
  for (int y : {0, picture.height() - 1}) {
    int barPixels = 0;
    for (int x = 0; x < picture.width(); ++x) barPixels += picture.pixelColor(x, y) == bar ? 1 : 0;
    EXPECT_LT(barPixels, picture.width() / 2) << "row " << y;
  }
}

// --help prints the options and ends without starting the program (which would end after
// the time given instead).
TEST(KavioApp, HelpPrintsTheOptionsAndEnds) {
  testhost::FreshDataRoot root;
  const std::string command =
      std::string("QT_QPA_PLATFORM=offscreen '") + KAVIO_PROGRAM + "' --quit-after 3000 --help 2>/dev/null";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
  const int status = pclose(out);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (const char* option : {"--screen WxH", "--zoom N", "--screenshot FILE --quit-after MS",
                             "--screenshot FILE --quit-when-settled MS", "--accept-warning"})
    EXPECT_NE(text.find(option), std::string::npos) << option;
}

TEST(KavioApp, StartsAgainAfterTheRunningCopyWasKilled) {
  testhost::FreshDataRoot root;
  const pid_t first = StartProgram({"--quit-after", "600000"});
  const auto socket = platform::SingleInstance::SocketPath("Kavio_running");
  ASSERT_TRUE(socket);
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(*socket); }));
  kill(first, SIGKILL);
  waitpid(first, nullptr, 0);
  Host::RunProgram(theApp, {}, [](Host& h) { EXPECT_TRUE(h.InitResult()); });
}

}  // namespace
