#include "frame/startup_splash.h"

#include "frame/main_frame.h"
#include "frame/profile_settings.h"
#include "resources/resource.h"
#include "ui/host.h"

namespace {

BOOL enabled = FALSE;
BOOL shownAtStart = FALSE;
BOOL warningAccepted = FALSE;
CStartupSplash* current = nullptr;

// The landscape picture only when the frame is clearly wider than high: a portrait frame
// without its bars is still taller by less than this.
constexpr int kLandscapeMargin = 52;
constexpr int kWarningAccepted = 1;

}  // namespace

BEGIN_MESSAGE_MAP(CStartupSplash, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

void CStartupSplash::Enable(BOOL enable) { enabled = enable; }
BOOL CStartupSplash::IsEnabled() { return enabled; }
CStartupSplash* CStartupSplash::Current() { return current; }
void CStartupSplash::SetShownAtStart(BOOL shown) { shownAtStart = shown; }
void CStartupSplash::SetWarningAccepted(BOOL accepted) { warningAccepted = accepted; }

// The window is owned by the frame and so belongs in front of it for its three seconds.
void CStartupSplash::KeepInFront() {
  if (current) current->BringWindowToTop();
}

void CStartupSplash::Show(CWnd* frame) {
  if (!enabled || !shownAtStart || current) return;
  current = new CStartupSplash;
  if (!current->Create(frame)) {
    delete current;
    current = nullptr;
    return;
  }
  current->UpdateWindow();
}

BOOL CStartupSplash::Create(CWnd* frame) {
  CRect frameRect;
  frame->GetWindowRect(frameRect);
  const UINT id = frameRect.Width() > frameRect.Height() + kLandscapeMargin ? IDB_START_LANDSCAPE : IDB_START_PORTRAIT;
  if (!picture_.LoadBitmap(id)) return FALSE;
  const CSize size = picture_.GetSize();
  return CWnd::Create(nullptr, nullptr, WS_POPUP | WS_VISIBLE, CRect(0, 0, size.cx, size.cy), frame, 0);
}

// Centred on the device screen, which is where the handheld centres a popup.
int CStartupSplash::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  const CSize size = picture_.GetSize();
  const int x = (GetSystemMetrics(SM_CXSCREEN) - size.cx) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - size.cy) / 2;
  SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SetTimer(kTimer, kShowMs);
  return 0;
}

void CStartupSplash::OnPaint() {
  CPaintDC dc(this);
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  CBitmap* old = memory.SelectObject(&picture_);
  const CSize size = picture_.GetSize();
  dc.BitBlt(0, 0, size.cx, size.cy, &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
}

void CStartupSplash::OnTimer(UINT_PTR id) {
  if (id == kTimer) Finish();
}

void CStartupSplash::OnDestroy() {
  if (current == this) current = nullptr;
}

BOOL CStartupSplash::FilterMessage(MSG* msg) {
  if (!current) return FALSE;
  // The layer has no system keys: every key arrives as WM_KEYDOWN.
  if (msg->message != WM_KEYDOWN && msg->message != WM_LBUTTONDOWN) return FALSE;
  current->Finish();
  return TRUE;
}

void CStartupSplash::Finish() {
  KillTimer(kTimer);
  DestroyWindow();  // deletes this object
  CMainFrame* frame = GetMainFrame();
  if (!frame) return;
  const INT_PTR answer = warningAccepted ? kWarningAccepted : frame->RunWarningDialog();
  // The program may have been closed while the warning was up: the frame is gone then.
  frame = GetMainFrame();
  if (!frame) return;
  // After a refusal nothing more may run: the first map would open, or "Which Region"
  // show, before the exit is handled.
  if (answer != kWarningAccepted) {
    frame->PostMessage(WM_COMMAND, ID_APP_EXIT);
    return;
  }
  const UINT first = ReadSetting(kOpenDialogSetting) == 0 ? ID_FILE_OPEN : ID_FILE_MRU_FILE1;
  frame->SendMessage(WM_COMMAND, first);
  ui::StartSettled();
}
