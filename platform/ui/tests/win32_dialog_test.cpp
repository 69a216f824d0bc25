// Dialogs of a procedure, GDI by handles and the shell calls, driven as a user would: taps
// and keys on the device screen, pixels and the procedure's own record checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell.h"
#include "test_app.h"
#include "testhost/host.h"
#include "ui/device.h"
#include "ui/win32.h"

using testhost::Host;

namespace {

constexpr UINT kTemplate = 600;
constexpr int kTitle = 101;
constexpr int kSmall = 103;
constexpr int kMedium = 104;
constexpr int kLarge = 105;
constexpr int kAlone = 106;  // a group of its own
// Added to the id of the checked size when OK closes the dialog, so the result tells both facts:
// Medium gives 1000 + 104 = 1104, well apart from IDCANCEL.
constexpr int kChosenBase = 1000;
constexpr RECT kDialogRect = {20, 60, 220, 260};
// In the dialog's client coordinates, in the gap between the last radio button, which ends at 113,
// and the buttons, which start at 165.
constexpr int kLineY = 150;  // below every control
constexpr LONG kTitlePixels = 20;
constexpr COLORREF kTitleColour = RGB(0x00, 0x00, 0x9C);

// Small, Medium and Large form one radio group; WS_GROUP on Alone starts the next one.
const AfxControlTemplate kControls[] = {
    {AfxControlKind::Static, kTitle, u"Options", 0, {0, 0, 200, 24}},
    {AfxControlKind::RadioButton, kSmall, u"Small", 0, {10, 30, 190, 48}},
    {AfxControlKind::RadioButton, kMedium, u"Medium", 0, {10, 50, 190, 68}},
    {AfxControlKind::RadioButton, kLarge, u"Large", 0, {10, 70, 190, 88}},
    {AfxControlKind::RadioButton, kAlone, u"Alone", WS_GROUP, {10, 95, 190, 113}},
    {AfxControlKind::Button, IDOK, u"OK", 0, {10, 165, 90, 190}},
    {AfxControlKind::Button, IDCANCEL, u"Cancel", 0, {110, 165, 190, 190}},
};
const AfxDialogTemplate kDialogs[] = {
    {kTemplate, u"Settings", 0, kDialogRect, kControls, std::size(kControls)},
};
const AfxResourceSet kResources = {nullptr, 0, kDialogs, 1, nullptr, 0};

// What the procedure does and what it saw.
struct Procedure {
  // Zero leaves SHInitDialog out, and the dialog keeps the template's rectangle.
  DWORD shellFlags = 0;
  // Also decides the background colour behind the title's text, see WM_CTLCOLORSTATIC.
  int titleBrush = WHITE_BRUSH;
  COLORREF titleColour = kTitleColour;
  LPARAM initParam = 0;
  WPARAM initFocus = 0;
  HFONT font = nullptr;
  BOOL fontDeleted = FALSE;
  std::vector<std::string> log;
};
// The procedure is a plain function and finds its record here. Open sets the pointer before the
// dialog exists, and the record must live until WM_DESTROY has been handled, as that still writes
// to it.
Procedure* current = nullptr;

// Looks at the size group only, not at Alone. With nothing checked it returns 0, and OK would then
// end the dialog with the bare 1000.
int CheckedSize(HWND dlg) {
  for (int id : {kSmall, kMedium, kLarge}) {
    if (IsDlgButtonChecked(dlg, id) == BST_CHECKED) return id;
  }
  return 0;
}

void PaintLine(HWND dlg) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dlg, &ps);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  MoveToEx(dc, 0, kLineY, nullptr);
  // The line goes as far as the right edge of the area being repainted, so a full repaint draws it
  // across the whole client area.
  LineTo(dc, ps.rcPaint.right, kLineY);
  EndPaint(dlg, &ps);
}

INT_PTR OnInit(HWND dlg, WPARAM focus, LPARAM param) {
  Procedure& p = *current;
  p.initParam = param;
  p.initFocus = focus;
  if (p.shellFlags) {
    SHINITDLGINFO info{SHIDIM_FLAGS, dlg, p.shellFlags};
    SHInitDialog(&info);
  }
  LOGFONT lf{};
  // A negative height asks for the height of the characters themselves; a positive one would
  // include the leading of the cell.
  lf.lfHeight = -kTitlePixels;
  lf.lfWeight = 600;
  std::u16string_view face = u"Tahoma";
  // The structure was zeroed above, so the copied name is already followed by its terminating
  // zero.
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  p.font = CreateFontIndirect(&lf);
  // Clears the range from Small to Large and checks Large, which is why the tests expect 1000 +
  // 105 = 1105 when OK comes without another choice.
  CheckRadioButton(dlg, kSmall, kLarge, kLarge);
  CheckRadioButton(dlg, kAlone, kAlone, kAlone);
  return TRUE;
}

INT_PTR OnCommand(HWND dlg, WPARAM w) {
  // The low word is the control's id, the high word its notification code. Commands from the radio
  // buttons are logged too but close nothing.
  current->log.push_back("command " + std::to_string(LOWORD(w)) + " " + std::to_string(HIWORD(w)));
  if (LOWORD(w) == IDOK) EndDialog(dlg, kChosenBase + CheckedSize(dlg));
  if (LOWORD(w) == IDCANCEL) EndDialog(dlg, IDCANCEL);
  return TRUE;
}

INT_PTR SettingsProc(HWND dlg, UINT message, WPARAM w, LPARAM l) {
  Procedure& p = *current;
  switch (message) {
    case WM_INITDIALOG: return OnInit(dlg, w, l);
    case WM_CTLCOLORSTATIC: {
      // The message carries the static's window handle in l. FALSE leaves any static other than
      // the title with its default look.
      if (HWND(static_cast<uintptr_t>(l)) != GetDlgItem(dlg, kTitle)) return FALSE;
      HDC dc = reinterpret_cast<HDC>(w);
      SelectObject(dc, p.font);
      SetTextColor(dc, p.titleColour);
      // Text is drawn over this colour, so it has to match the brush, or the letters would stand
      // in boxes of another colour.
      SetBkColor(dc, p.titleBrush == BLACK_BRUSH ? RGB(0, 0, 0) : RGB(255, 255, 255));
      // The returned brush fills the rest of the static. It is a stock object, so nobody has to
      // delete it.
      return reinterpret_cast<INT_PTR>(GetStockObject(p.titleBrush));
    }
    case WM_PAINT: PaintLine(dlg); return TRUE;
    case WM_COMMAND: return OnCommand(dlg, w);
    case WM_DESTROY:
      // The font made in OnInit is needed for as long as the title can be painted, so it is
      // released only here. The result is kept for the test to check.
      p.fontDeleted = DeleteObject(p.font);
      p.log.push_back("destroy");
      return TRUE;
    default: return FALSE;
  }
}

// Opens the dialog over the main window; the result lands in *result once it closes.
void Open(Host& h, Procedure& p, INT_PTR* result, LPARAM param = 0) {
  // The program's own resource set has no dialogs, so this file's set goes in before the dialog
  // opens. The second Do comes back to the test while DialogBoxParam is still in its modal loop.
  // Both p and *result must therefore outlive the dialog.
  current = &p;
  h.Do([] { AfxSetResources(&kResources); });
  h.Do([=] {
    *result = DialogBoxParam(nullptr, MAKEINTRESOURCE(kTemplate), AfxGetMainWnd()->m_hWnd, SettingsProc, param);
  });
}

// The last entry of the stack is the innermost dialog. With none open the handle is null.
HWND OpenDialog() { return AfxModalStack().empty() ? HWND() : AfxModalStack().back()->m_hWnd; }

bool Has(const std::vector<std::string>& log, const std::string& entry) {
  return std::find(log.begin(), log.end(), entry) != log.end();
}

TEST(ProcedureDialog, InitRadioGroupsAndEndDialogValue) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [](Host& h) {
    Procedure p;
    INT_PTR result = 0;
    Open(h, p, &result, 0x5EED);
    ASSERT_EQ(h.TopDialogId(), kTemplate);
    EXPECT_EQ(p.initParam, 0x5EED);
    EXPECT_NE(p.initFocus, 0u);
    auto checked = [&](int id) { return h.Query<UINT>([id] { return IsDlgButtonChecked(OpenDialog(), id); }); };
    EXPECT_EQ(checked(kLarge), BST_CHECKED);
    EXPECT_EQ(checked(kSmall), BST_UNCHECKED);
    h.Tap(h.ControlCentre(kMedium));
    EXPECT_TRUE(Has(p.log, "command " + std::to_string(kMedium) + " " + std::to_string(BN_CLICKED)));
    EXPECT_EQ(checked(kMedium), BST_CHECKED);
    EXPECT_EQ(checked(kLarge), BST_UNCHECKED);
    EXPECT_EQ(checked(kAlone), BST_CHECKED);  // another group keeps its check
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.ModalDepth(), 0u);
    // Medium was tapped last, so the value is 1000 + 104.
    EXPECT_EQ(result, kChosenBase + kMedium);
    // IDOK is 1 and BN_CLICKED is 0.
    EXPECT_TRUE(Has(p.log, "command 1 0"));
    EXPECT_EQ(p.log.back(), "destroy");
    EXPECT_TRUE(p.fontDeleted);
  });
}

// Every way out reaches the procedure as a command; the procedure's EndDialog decides.
TEST(ProcedureDialog, ClosedByButtonsAndKeysThroughTheProcedure) {
  struct Way {
    const char* name;
    std::function<void(Host&)> act;
    INT_PTR result;
  };
  // The template names no default button, yet Enter on a radio button is expected to end as a tap
  // on OK does. Large is checked from the start, so both give 1105.
  const std::vector<Way> ways = {
      {"OK tapped", [](Host& h) { h.Tap(h.ControlCentre(IDOK)); }, kChosenBase + kLarge},
      {"Cancel tapped", [](Host& h) { h.Tap(h.ControlCentre(IDCANCEL)); }, IDCANCEL},
      {"Enter on a radio button", [](Host& h) { h.Key(VK_RETURN); }, kChosenBase + kLarge},
      {"Escape", [](Host& h) { h.Key(VK_ESCAPE); }, IDCANCEL},
  };
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [&](Host& h) {
    for (const Way& way : ways) {
      SCOPED_TRACE(way.name);
      Procedure p;
      INT_PTR result = 0;
      Open(h, p, &result);
      way.act(h);
      // The dialog has to be gone before this pass ends, because its record and result are locals
      // of the pass.
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(result, way.result);
    }
  });
}

// The rows of the static's rectangle that hold pixels of the colour.
int InkRows(const Host::Capture& screen, const CRect& r, COLORREF colour) {
  int rows = 0;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      if (screen.Pixel(x, y) == colour) {
        ++rows;
        // One matching pixel is enough, so a row counts once however much of the text crosses it.
        // Only the exact colour matches; blended edge pixels do not count.
        break;
      }
    }
  }
  return rows;
}

TEST(ProcedureDialog, StaticLooksAsTheProcedureSaysAndPaintedLinesShow) {
  struct Look {
    int brush;
    COLORREF text;
    COLORREF fill;
  };
  const Look looks[] = {
      {WHITE_BRUSH, kTitleColour, RGB(255, 255, 255)},
      {BLACK_BRUSH, RGB(255, 255, 255), RGB(0, 0, 0)},
  };
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [&](Host& h) {
    for (const Look& look : looks) {
      Procedure p;
      p.titleBrush = look.brush;
      p.titleColour = look.text;
      INT_PTR result = 0;
      Open(h, p, &result);
      const CRect title = h.ControlRect(kTitle);
      const Host::Capture screen = h.CaptureScreen();
      // The text in the selected font: taller than the default 11-pixel face could draw.
      EXPECT_GT(InkRows(screen, title, look.text), 11);
      // Close to the bottom right corner, beyond the short text, so it shows the brush that the
      // procedure returned.
      EXPECT_EQ(screen.Pixel(title.right - 2, title.bottom - 2), look.fill);
      // The procedure's line, from one side of the dialog to the other.
      EXPECT_EQ(screen.Pixel(kDialogRect.left + 2, kDialogRect.top + kLineY), RGB(0, 0, 0));
      EXPECT_EQ(screen.Pixel(kDialogRect.right - 5, kDialogRect.top + kLineY), RGB(0, 0, 0));
      h.Key(VK_ESCAPE);
      EXPECT_EQ(h.ModalDepth(), 0u);
    }
  });
}

TEST(ProcedureDialog, ShellSetUpSizesToTheDesktopAndGivesADoneKey) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [](Host& h) {
    h.Do([] { ui::SetSoftKeyLabels(u"Menu", u"Map"); });
    Procedure p;
    p.shellFlags = SHIDIF_SIZEDLG | SHIDIF_DONEBUTTON;
    INT_PTR result = 0;
    // Empties the record of device calls, so that the check below sees only what opening the
    // dialog added.
    h.Do([] { platform::TakeDeviceCalls(); });
    Open(h, p, &result);
    EXPECT_EQ(h.Query<std::vector<std::string>>([] { return platform::TakeDeviceCalls(); }),
              std::vector<std::string>{"SHInitDialog 3"});
    const CRect desktop = h.Query<CRect>([] { return ui::VisibleDesktop(); });
    const CRect client = h.Query<CRect>([] {
      RECT r{};
      GetClientRect(OpenDialog(), &r);
      return CRect(r);
    });
    EXPECT_EQ(client.Size(), desktop.Size());
    // The controls keep their template offsets, here 10 and 30, but now count from the corner of
    // the desktop.
    EXPECT_EQ(h.ControlRect(kSmall).TopLeft(), CPoint(desktop.left + 10, desktop.top + 30));
    const CSize screen = h.Query<CSize>([] { return ui::ScreenSize(); });
    // Halfway up the bottom bar near its left end, where the first soft key is. While the dialog
    // is up it acts as OK, hence the 1105 below.
    h.Tap(20, screen.cy - ui::kBottomBarHeight / 2);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(result, kChosenBase + kLarge);
    // The label set before the dialog opened is back once it has closed.
    EXPECT_EQ(h.Query<CString>([] { return ui::SoftKeyLabels().first; }), CString(u"Menu"));
  });
}

TEST(ProcedureDialog, UnknownTemplateOrProcedureGivesMinusOne) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [](Host& h) {
    h.Do([] { AfxSetResources(&kResources); });
    // Id 601 is not in the installed set. The second call has a valid template but no procedure.
    // Both must fail without leaving a modal loop behind.
    EXPECT_EQ(h.Query<INT_PTR>(
                  [] { return DialogBoxParam(nullptr, MAKEINTRESOURCE(kTemplate + 1), HWND(), SettingsProc, 0); }),
              -1);
    EXPECT_EQ(h.Query<INT_PTR>([] { return DialogBoxParam(nullptr, MAKEINTRESOURCE(kTemplate), HWND(), nullptr, 0); }),
              -1);
    EXPECT_EQ(h.ModalDepth(), 0u);
  });
}

// Handles the layer gave out work; anything else is refused, never looked into.
TEST(GdiHandles, StockMadeAndForeignObjects) {
  testhost::FreshDataRoot root;
  Host::RunProgram(testApp, {}, [](Host& h) {
    h.Do([] {
      HWND main = AfxGetMainWnd()->m_hWnd;
      HDC dc = GetDC(main);
      EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
      // A fresh DC draws with the stock pen that GetStockObject names.
      EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_PEN)), GetStockObject(BLACK_PEN));
      EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_BRUSH)), GetStockObject(WHITE_BRUSH));
      LOGFONT lf{};
      lf.lfHeight = -kTitlePixels;
      HFONT big = CreateFontIndirect(&lf);
      const HGDIOBJ before = SelectObject(dc, big);
      ASSERT_NE(before, nullptr);
      TEXTMETRIC tm{};
      ASSERT_TRUE(GetTextMetrics(dc, &tm));
      EXPECT_GE(tm.tmHeight, kTitlePixels);
      // Getting the big font back proves that it had been selected, and takes it out of the DC
      // before it is deleted below.
      EXPECT_EQ(SelectObject(dc, before), big);
      ASSERT_TRUE(GetTextMetrics(dc, &tm));
      EXPECT_LT(tm.tmHeight, kTitlePixels);
      EXPECT_TRUE(DeleteObject(big));
      // The first call ended the handle's life, so a second one is refused.
      EXPECT_FALSE(DeleteObject(big));
      // Deleting a stock object leaves it working.
      EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
      // The white pen selected at the start is still in the DC and comes back here.
      EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), GetStockObject(WHITE_PEN));
      // A window class's system-colour brush value is no object of ours.
      const auto foreign = reinterpret_cast<HGDIOBJ>(uintptr_t{0x40000006});
      EXPECT_EQ(SelectObject(dc, foreign), nullptr);
      EXPECT_FALSE(DeleteObject(foreign));
      ReleaseDC(main, dc);
    });
  });
}

TEST(ShellExecute, StartsTheMappedProgramInTheHostFolderOfItsDirectory) {
  testhost::FreshDataRoot root;
  const std::filesystem::path folder = root.Host("Program Files/Kavio");
  std::filesystem::create_directories(folder);
  const std::filesystem::path script = root.Host("starter.sh");
  // The script leaves its working folder and argument count in a file of that folder.
  { std::ofstream(script) << "#!/bin/sh\necho \"$# $(pwd -P)\" > where.tmp && mv where.tmp where\n"; }
  // The file was written as plain text and needs the execute right before it can be started.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  platform::SetProgramPath(u"\\Program Files\\Kavio\\Kavio.exe", script);
  platform::TakeDeviceCalls();
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof info;
  info.lpFile = u"\\Program Files\\Kavio\\Kavio.exe";
  // Spelled in other case than the folder made above, so the start succeeds only if device paths
  // are matched without regard to case.
  info.lpDirectory = u"\\program files\\KAVIO";
  EXPECT_TRUE(ShellExecuteEx(&info));
  platform::SetProgramPath(u"\\Program Files\\Kavio\\Kavio.exe", {});
  // The record keeps the caller's spelling of the directory, not that of the host folder.
  EXPECT_EQ(platform::TakeDeviceCalls(),
            std::vector<std::string>{"StartProcess \\Program Files\\Kavio\\Kavio.exe in \\program files\\KAVIO"});
  const std::filesystem::path where = folder / "where";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The script writes to another name and then renames, so once this file exists its line is
  // complete. After ten seconds the wait gives up, the line stays empty and the check fails.
  while (!std::filesystem::exists(where) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::string line;
  std::getline(std::ifstream(where), line);
  // The 0 says that the script got no arguments. Both sides have symbolic links resolved, by pwd
  // -P there and by canonical here, so a linked temporary folder makes no difference.
  EXPECT_EQ(line, "0 " + std::filesystem::canonical(folder).string());
}

}  // namespace
