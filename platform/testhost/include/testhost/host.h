// The test host: the program runs on the UI (main) thread, the test's scenario on a driver
// thread. Every driver call runs on the UI thread and returns once the program is idle
// again (nothing of ours pending, no timer due up to the target time), also when the call
// opened a modal dialog whose loop now waits for input.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/sound.h"
#include "ui/afxwin.h"
#include "ui/host.h"

namespace testhost {

// A fresh, empty data root for one test ($KAVIO_ROOT and the device folders), removed at
// the end.
class FreshDataRoot {
 public:
  FreshDataRoot();
  ~FreshDataRoot();
  const std::filesystem::path& Path() const { return path_; }
  // Host path of a device path under this root.
  std::filesystem::path Host(const std::string& relative) const { return path_ / relative; }

 private:
  std::filesystem::path path_;
};

struct HostOptions {
  int width = 240;
  int height = 320;
};

class Host {
 public:
  // Runs `start` on the UI thread, then the scenario on the driver thread; at the end
  // every modal dialog is cancelled and `stop` runs.
  static void Run(const std::function<void(Host&)>& start, const std::function<void(Host&)>& scenario,
                  const std::function<void()>& stop = {}, HostOptions options = {});
  // The program: the application object's InitInstance with these arguments; at the end
  // the main window is closed (ID_APP_EXIT) and ExitInstance runs. Returns what ExitInstance
  // returned, the program's exit status.
  static int RunProgram(CWinApp& app, const std::vector<std::string>& args, const std::function<void(Host&)>& scenario,
                        HostOptions options = {});

  void Do(const std::function<void()>& fn);
  template <class T>
  T Query(const std::function<T()>& fn) {
    T value{};
    Do([&] { value = fn(); });
    return value;
  }

  // Program time moves on by ms; due timers fire in due order on the way.
  void Advance(uint64_t ms);
  uint64_t Now();
  platform::ManualClock& Clock() { return *clock_; }

  // Stylus actions at device-screen coordinates. Taps, keys and drags reach the program as
  // the window system delivers them: to the top-level window, where Qt decides the
  // receiving widget, grabs, pop-ups and focus.
  void Tap(int x, int y);
  void Tap(CPoint p) { Tap(p.x, p.y); }
  void DoubleTap(int x, int y);
  void Hold(int x, int y, uint64_t ms);
  // The two halves of a tap, for what happens while the stylus is down.
  void StylusDown(int x, int y);
  void StylusUp(int x, int y);
  void Drag(int x1, int y1, int x2, int y2);
  // A key press and release as the keyboard sends them (through the layer's table from
  // device key codes to keyboard keys), with the modifiers held by KeyDown; soft key n
  // (0..5) is 0xFFFA + n.
  void Key(UINT vk);
  // One half of a key stroke: Ctrl held with KeyDown(VK_CONTROL) goes with every later key
  // until KeyUp(VK_CONTROL).
  void KeyDown(UINT vk);
  void KeyUp(UINT vk);
  void SoftKey(int n) { Key(VK_SOFTKEY_FIRST + static_cast<UINT>(n)); }
  // The desktop's close button on the program's window, as the window system reports it.
  void CloseWindow();

  // The innermost modal dialog's template id, 0 without one; the depth of the stack.
  UINT TopDialogId();
  size_t ModalDepth();
  // Controls by id in the innermost modal dialog, else anywhere.
  CString ControlText(int id);
  bool ControlEnabled(int id);
  // A button shown pressed (held down by the stylus or by the program).
  bool ControlPressed(int id);
  bool ControlVisible(int id);
  CRect ControlRect(int id);  // device-screen coordinates
  CPoint ControlCentre(int id);
  int FocusId();
  // The rows of a list box or report list, and how far its lines scroll sideways.
  struct ListRow {
    CString text;
    bool selected = false;
    int image = -1;  // the row's index in the report list's image list
    CRect rect;      // device-screen coordinates, empty when scrolled out of view
  };
  struct ListState {
    std::vector<ListRow> rows;
    int scrollWidth = 0;  // 0 when the lines do not scroll sideways
    int scrollPos = 0;
  };
  ListState List(int id);
  // The top bar's title.
  CString Title();
  // The rows of the pop-up menu being tracked; empty while none is up.
  std::vector<ui::MenuRowInfo> MenuRows();

  bool Screenshot(const std::string& path);
  // The device screen against a golden picture, pixel for pixel. With KAVIO_UPDATE_GOLDENS
  // set in the environment the screen is written as the golden instead (and matches). On a
  // difference the screen and a diff picture (differing pixels red over a faded copy) go to
  // `failDir` as <golden's name>-actual.png and -diff.png.
  struct GoldenResult {
    bool matched = false;
    int differing = 0;  // pixels; all of them when the golden is missing or sized otherwise
    std::string message;
  };
  GoldenResult CompareWithGolden(const std::string& goldenPath, const std::string& failDir);
  COLORREF Pixel(int x, int y);
  // The whole device screen at once, for checks over many pixels.
  using Capture = ui::ShownPixels;
  Capture CaptureScreen();

  bool InitResult() const { return initResult_; }
  // What the program played since the last call, oldest first: the host records every
  // sound call instead of playing it.
  std::vector<platform::SoundEvent> TakeSounds();
  // WM_COMMAND messages posted to the main window since the last call.
  std::vector<UINT> TakeCommandsPostedToMain();
  bool QuitPosted() const { return quitPosted_; }

 private:
  void OnIdle();
  void EndEveryModal();

  std::mutex mutex_;
  std::condition_variable idle_;
  uint64_t requested_ = 0;
  uint64_t started_ = 0;
  uint64_t idleSeen_ = 0;
  platform::ManualClock* clock_ = nullptr;
  bool initResult_ = false;
  HWND mainWindow_;
  bool quitPosted_ = false;
  platform::RecordingSoundDevice sound_;
};

}  // namespace testhost
