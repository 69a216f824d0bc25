// Activation, the input panel's information, screen metrics and the wait cursor.
#include <QGuiApplication>

#include "internal.h"
#include "ui/afxshell.h"

namespace {

int waitDepth = 0;
int waitCount = 0;

}  // namespace

HWND SHFindMenuBar(HWND frame) {
  platform::RecordDeviceCall("SHFindMenuBar " + std::to_string(frame.id));
  return HWND();
}

BOOL SHSetNavBarText(HWND, LPCTSTR text) {
  ui::SetTitleText(text ? text : u"");
  return TRUE;
}

BOOL SystemParametersInfo(UINT action, UINT, void* data, UINT) {
  if (action != SPI_GETSIPINFO || !data) return FALSE;
  auto* info = static_cast<SIPINFO*>(data);
  if (info->cbSize != sizeof(SIPINFO)) return FALSE;
  const CRect desktop = ui::VisibleDesktop();
  info->fdwFlags = 0;
  info->rcVisibleDesktop = desktop;
  info->rcSipRect = CRect(desktop.left, desktop.bottom, desktop.right, desktop.bottom);
  info->dwImDataSize = 0;
  info->pvImData = nullptr;
  return TRUE;
}

int GetSystemMetrics(int index) {
  const CSize screen = ui::ScreenSize();
  switch (index) {
    case SM_CXSCREEN:
      return screen.cx;
    case SM_CYSCREEN:
      return screen.cy;
    default:
      return 0;
  }
}

CWaitCursor::CWaitCursor() {
  ++waitCount;
  if (waitDepth++ == 0) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

CWaitCursor::~CWaitCursor() {
  if (--waitDepth == 0) QGuiApplication::restoreOverrideCursor();
}

namespace ui {

int WaitCursorDepth() { return waitDepth; }
int WaitCursorCount() { return waitCount; }

// The desktop's window manager moved the focus to or from the device screen: the main
// window hears it as its own activation.
void DeviceScreenActivated(bool active) {
  if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
}

}  // namespace ui
