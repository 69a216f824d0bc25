// Starting and stopping the window system outside AfxWinMain (the test host does).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/afxgdi.h"
#include "ui/afxmsg.h"

namespace ui {

// Creates the Qt application (once per process), the device screen and the idle watch.
void StartWindowSystem(int& argc, char** argv);
// Destroys every program window, the timers, the device screen and the queue's content,
// and returns the application object's framework state to before InitInstance.
void StopWindowSystem();
// The device screen as a PNG file.
bool SaveScreenshot(const std::string& path);
// The program's start (its first screens) is done and waits for the user: a run given
// --quit-when-settled writes its --screenshot now and ends.
void StartSettled();
// The end of the program's run loop (WM_QUIT) calls this in place of ending the loops.
void SetQuitHook(std::function<void()> hook);
// Every WM_COMMAND posted since the last call, from any thread.
std::vector<MSG> TakePostedCommands();

// The rows of the pop-up menu being tracked (none when no menu is up), every open level's
// in turn, outermost first: command (0 for a separator or a sub-menu), text, state, the row's
// rectangle on the device screen and its level (0 the outermost pop-up).
struct MenuRowInfo {
  UINT id;
  CString text;
  bool enabled;
  bool checked;
  CRect rect;
  int level = 0;
};
std::vector<MenuRowInfo> TrackedMenuRows();

// Pixels of the device screen, row by row.
struct ShownPixels {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;
  COLORREF Pixel(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};
// What the window system shows of the device screen: the window's own pixels, not a fresh
// rendering of the widgets.
ShownPixels ShownScreen();
bool SavePicture(const ShownPixels& picture, const std::string& path);
// Runs on the UI thread as it starts each Sleep, once the screen has been brought up to
// date (tests look at the screen and the cursor there); an empty function removes it.
void SetUiSleepObserver(std::function<void(uint32_t ms)> observer);

}  // namespace ui
