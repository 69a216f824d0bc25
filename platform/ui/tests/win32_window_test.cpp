// Windows of registered classes, painting by handle, and a module loaded the way the home
// screen loads its items, bound to this program's layer.
#include <gtest/gtest.h>

#include <vector>

#include "test_app.h"
#include "test_module.h"
#include "testhost/host.h"
#include "win32_handles.h"

using testhost::Host;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 160, 0);
// The view's client area starts under the top bar.
constexpr int kTop = 26;
constexpr const char16_t* kProbeClass = u"Probe";
constexpr UINT WM_PROBE_ASK = WM_USER + 7;
constexpr LRESULT kProbeAnswer = 42;
// Passed as the creation parameter, it makes WM_CREATE refuse the window.
int refuseMarker;

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Messages of all probe windows land here together, in order of arrival, so searches cover the
// whole run and not one window.
std::vector<Seen> seen;
CREATESTRUCT created;
HDC paintDc;

void Fill(HDC dc, HWND hwnd, COLORREF colour) {
  RECT client;
  GetClientRect(hwnd, &client);
  ui::DcOf(dc)->FillSolidRect(&client, colour);
}

LRESULT ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Logged before the switch, so messages left to DefWindowProc, such as WM_ERASEBKGND, are found
  // too.
  seen.push_back({message, wParam, lParam});
  switch (message) {
    case WM_CREATE:
      created = *reinterpret_cast<const CREATESTRUCT*>(lParam);
      // A result of -1 from WM_CREATE makes CreateWindow destroy the window and return null.
      return created.lpCreateParams == &refuseMarker ? -1 : 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      paintDc = BeginPaint(hwnd, &paint);
      Fill(paint.hdc, hwnd, kRed);
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_PROBE_ASK: return kProbeAnswer;
    // The handle in wParam is the child's, but the filled size is this window's, 240 by 60 in the
    // module test. TRUE tells the sender that the background was drawn.
    case WM_PROBE_BACKGROUND: Fill(reinterpret_cast<HDC>(wParam), hwnd, kGreen); return TRUE;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// Returns 0 when the name is already taken, which the tests also use to ask whether a class
// exists. The instance stays null.
WORD RegisterProbe(LPCTSTR name = kProbeClass) {
  WNDCLASS probe{};
  probe.lpfnWndProc = ProbeProc;
  probe.lpszClassName = name;
  return RegisterClass(&probe);
}

HWND ViewWindow() { return ActiveTestView()->m_hWnd; }

// For a child window the menu argument carries the control id, which GetDlgItem later looks up.
HWND CreateProbe(int x, int y, int width, int height, int id = 0, LPVOID param = nullptr) {
  return CreateWindow(kProbeClass, u"", WS_CHILD | WS_VISIBLE, x, y, width, height, ViewWindow(),
                      reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, param);
}

bool SeenMessage(UINT message) {
  for (const Seen& s : seen) {
    if (s.message == message) return true;
  }
  return false;
}

void RunWithProgram(const std::function<void(Host&)>& scenario) {
  testhost::FreshDataRoot root;
  // The log is global and outlives a test, so it is emptied here; otherwise seen.front() could
  // belong to an earlier run.
  seen.clear();
  Host::RunProgram(testApp, {}, scenario);
}

TEST(Win32Windows, AClassRegistersOnceAndStaysWhileAWindowOfItLives) {
  RunWithProgram([](Host& h) {
    h.Do([] {
      ASSERT_NE(RegisterProbe(), 0);
      EXPECT_EQ(RegisterProbe(), 0);
      // Class names are compared without regard to case.
      EXPECT_EQ(RegisterProbe(u"PROBE"), 0);
      EXPECT_EQ(CreateWindow(u"Unknown", u"", WS_CHILD, 0, 0, 10, 10, ViewWindow(), nullptr, nullptr, nullptr), HWND());
      EXPECT_EQ(CreateProbe(0, 0, 10, 10, 0, &refuseMarker), HWND());

      const HWND window = CreateProbe(0, 0, 10, 10);
      ASSERT_NE(window, HWND());
      EXPECT_FALSE(UnregisterClass(kProbeClass, nullptr));
      DestroyWindow(window);
      // The window is gone by now, so only the instance, which differs from the one registered,
      // can cause this refusal.
      EXPECT_FALSE(UnregisterClass(kProbeClass, reinterpret_cast<HINSTANCE>(&refuseMarker)));
      EXPECT_TRUE(UnregisterClass(u"probe", nullptr));
      EXPECT_NE(RegisterProbe(), 0);
      EXPECT_TRUE(UnregisterClass(kProbeClass, nullptr));
    });
  });
}

TEST(Win32Windows, MessagesReachTheProcedureAndPaintingDrawsIntoTheWindow) {
  RunWithProgram([](Host& h) {
    constexpr int kId = 7;
    int param = 0;
    HWND window;
    h.Do([&] {
      RegisterProbe();
      window = CreateProbe(10, 40, 100, 50, kId, &param);
    });
    ASSERT_NE(window, HWND());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().message, static_cast<UINT>(WM_CREATE));
    EXPECT_EQ(created.lpCreateParams, &param);
    EXPECT_EQ(created.hwndParent, h.Query<HWND>(ViewWindow));

    h.Do([&] {
      EXPECT_EQ(GetParent(window), ViewWindow());
      EXPECT_EQ(GetDlgItem(ViewWindow(), kId), window);
      EXPECT_EQ(SendMessage(window, WM_PROBE_ASK, 0, 0), kProbeAnswer);
      RECT client;
      ASSERT_TRUE(GetClientRect(window, &client));
      EXPECT_EQ(CRect(client), CRect(0, 0, 100, 50));
    });
    // The window starts at (10, 40) in the view, so this is its client point (50, 25), the middle.
    EXPECT_EQ(h.Pixel(60, kTop + 65), kRed);
    // Columns 10 to 109 belong to the window; 110 is the first one past its right edge.
    EXPECT_EQ(h.Pixel(110, kTop + 65), kWhite);
    const auto erase = std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.message == WM_ERASEBKGND; });
    ASSERT_NE(erase, seen.end());
    // The erase message must carry the same handle that BeginPaint returned.
    EXPECT_EQ(reinterpret_cast<HDC>(erase->wParam), paintDc);

    h.Do([&] {
      const HDC dc = GetDC(window);
      ui::DcOf(dc)->FillSolidRect(0, 0, 5, 5, kBlue);
      EXPECT_EQ(ReleaseDC(window, dc), 1);
      EXPECT_EQ(ReleaseDC(window, dc), 0);
    });
    // The handle's origin is the window's corner, so the 5 by 5 square covers view columns 10 to
    // 14 and rows 40 to 44.
    EXPECT_EQ(h.Pixel(12, kTop + 42), kBlue);

    h.Do([&] {
      EXPECT_TRUE(DestroyWindow(window));
      EXPECT_TRUE(SeenMessage(WM_DESTROY));
      RECT client;
      EXPECT_FALSE(GetClientRect(window, &client));
      UnregisterClass(kProbeClass, nullptr);
    });
  });
}

// The module's window is made 0 pixels high and sized later, as the home screen does with
// its items; it takes its background from its parent and draws the module's icon.
TEST(Win32Module, LoadsWithItsEntryAndDrawsItsIconInTheHostsLayer) {
  platform::SetLibraryPath(u"Probe.dll", TEST_MODULE_PATH);
  RunWithProgram([](Host& h) {
    HMODULE module;
    HWND item;
    h.Do([&] {
      module = LoadLibrary(u"Probe.dll");
      ASSERT_NE(module, nullptr);
      // The entry registered its class in this program's table.
      EXPECT_EQ(RegisterProbe(kProbeItemClass), 0);
      RegisterProbe();
      const HWND parent = CreateProbe(0, 40, 240, 60);
      item = CreateWindow(kProbeItemClass, u"", WS_CHILD | WS_VISIBLE, 0, 0, 240, 0, parent, nullptr, module, nullptr);
      ASSERT_NE(item, HWND());
      // The parent sits at row 40 of the view, so the item now covers view rows 50 to 79.
      MoveWindow(item, 0, 10, 240, 30, TRUE);
    });
    constexpr int kItemTop = kTop + 40 + 10;
    EXPECT_EQ(h.Pixel(2 + 8, kItemTop + 2 + 8), kRed);
    // The icon's corner shows the parent's green, so its transparent pixels must leave the
    // background alone.
    EXPECT_EQ(h.Pixel(2, kItemTop + 2), kGreen);
    EXPECT_EQ(h.Pixel(30 + 8, kItemTop + 2 + 4), kBlue);
    EXPECT_EQ(h.Pixel(30 + 24, kItemTop + 2 + 4), kGreen);
    EXPECT_EQ(h.Pixel(70 + 12, kItemTop + 2 + 12), kRed);
    EXPECT_EQ(h.Pixel(70 + 1, kItemTop + 2 + 1), kGreen);
    EXPECT_EQ(h.Pixel(150, kItemTop + 20), kGreen);
    // Row 5 of the parent lies above the item, so the green fill must not spill out of the child's
    // area.
    EXPECT_EQ(h.Pixel(150, kTop + 40 + 5), kRed);

    h.Do([&] {
      TCHAR name[64];
      // The length leaves out the terminating zero: 8 characters for \Windows and 10 for
      // \Probe.dll.
      EXPECT_EQ(GetModuleFileName(module, name, 64), 18u);
      EXPECT_EQ(CString(name), CString(u"\\Windows\\Probe.dll"));
      // Room for 5 characters holds 4 and the terminating zero.
      EXPECT_EQ(GetModuleFileName(module, name, 5), 4u);
      EXPECT_EQ(CString(name), CString(u"\\Win"));
      EXPECT_GT(GetModuleFileName(nullptr, name, 64), 0u);
      EXPECT_EQ(CString(name).Right(4), CString(u".exe"));

      // Icons that are not there, and handles that LoadLibrary did not give, find nothing.
      const auto load = [](HINSTANCE instance, LPCTSTR id) { return LoadImage(instance, id, IMAGE_ICON, 16, 16, 0); };
      EXPECT_EQ(load(module, MAKEINTRESOURCE(kProbeIconId + 1)), nullptr);
      // A string of digits is a name, not a numeric id.
      EXPECT_EQ(load(module, u"100"), nullptr);
      EXPECT_EQ(load(reinterpret_cast<HINSTANCE>(&refuseMarker), MAKEINTRESOURCE(kProbeIconId)), nullptr);

      // A second load is counted: the module hears of the last free only.
      EXPECT_EQ(LoadLibrary(u"Probe.dll"), module);
      // The item must go first, since a class cannot be unregistered while a window of it lives.
      DestroyWindow(item);
      FreeLibrary(module);
      // One load is still held, so the module's class remains and the name is taken.
      EXPECT_EQ(RegisterProbe(kProbeItemClass), 0);
      FreeLibrary(module);
      // The last free removed the module's class, so the name can be registered again, now with
      // ProbeProc.
      EXPECT_NE(RegisterProbe(kProbeItemClass), 0);
      EXPECT_EQ(GetModuleFileName(module, name, 64), 0u);
      EXPECT_EQ(load(module, MAKEINTRESOURCE(kProbeIconId)), nullptr);
      UnregisterClass(kProbeItemClass, nullptr);
    });
  });
  // The mapping is set outside the program run, so it is cleared here to keep it from later tests.
  platform::SetLibraryPath(u"Probe.dll", {});
}

}  // namespace
