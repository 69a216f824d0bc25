// Activation, the input panel's information, screen metrics and the wait cursor.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>
#include <QScreen>

#include <functional>
#include <vector>

#include "internal.h"
#include "ui/afxshell.h"
#include "ui/host.h"

namespace {

int waitDepth = 0;
int waitCount = 0;
// Wait cursors per running loop, the innermost last: a dialog or menu that opens during a
// wait asks the user something, so it shows the ordinary cursor until it ends.
std::vector<int> waitsPerLoop{0};
std::function<void(uint32_t)> sleepObserver;

}  // namespace

HWND SHFindMenuBar(HWND frame) {
  platform::RecordDeviceCall("SHFindMenuBar " + std::to_string(frame.id));
  return HWND();
}

BOOL SHSetNavBarText(HWND, LPCTSTR text) {
  ui::SetTitleText(text ? text : u"");
  return TRUE;
}

namespace {
constexpr int kSysColorIndexFlag = 0x40000000;

QPalette::ColorRole RoleOf(int element) {
  return (element & ~kSysColorIndexFlag) == COLOR_BTNTEXT ? QPalette::ButtonText : QPalette::Button;
}

// A disabled button keeps the face and writes its text half-way between text and face, so
// that it looks greyed in every scheme: the system colours name the enabled look only.
void GreyDisabledButtons(QPalette& palette) {
  const QColor face = palette.color(QPalette::Active, QPalette::Button);
  const QColor text = palette.color(QPalette::Active, QPalette::ButtonText);
  const auto half = [](int a, int b) { return (a + b) / 2; };
  palette.setColor(QPalette::Disabled, QPalette::Button, face);
  palette.setColor(
      QPalette::Disabled, QPalette::ButtonText,
      QColor(half(face.red(), text.red()), half(face.green(), text.green()), half(face.blue(), text.blue())));
}
}  // namespace

BOOL SetSysColors(int count, const int* elements, const COLORREF* values) {
  QPalette palette = QApplication::palette();
  for (int i = 0; i < count; ++i) {
    const int element = elements[i] & ~kSysColorIndexFlag;
    if (element != COLOR_BTNFACE && element != COLOR_BTNTEXT) return FALSE;
    const COLORREF c = values[i];
    const QColor colour(GetRValue(c), GetGValue(c), GetBValue(c));
    palette.setColor(QPalette::Active, RoleOf(element), colour);
    palette.setColor(QPalette::Inactive, RoleOf(element), colour);
  }
  GreyDisabledButtons(palette);
  QApplication::setPalette(palette);
  return TRUE;
}

COLORREF GetSysColor(int index) {
  const QColor c = QApplication::palette().color(QPalette::Active, RoleOf(index));
  return RGB(c.red(), c.green(), c.blue());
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
    case SM_CXSCREEN: return screen.cx;
    case SM_CYSCREEN: return screen.cy;
    default: return 0;
  }
}

// Whatever follows may keep the thread from the event loop for a long time: the screen is
// brought up to date while the cursor changes. Without a window system (the program's
// window-free tests) there is no cursor to change; the count is kept all the same.
CWaitCursor::CWaitCursor() {
  ++waitCount;
  ++waitDepth;
  if (waitsPerLoop.back()++ == 0 && qGuiApp) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ui::ShowScreenNow();
  }
}

CWaitCursor::~CWaitCursor() {
  --waitDepth;
  if (--waitsPerLoop.back() == 0 && qGuiApp) QGuiApplication::restoreOverrideCursor();
}

namespace ui {

int WaitCursorDepth() { return waitDepth; }
int WaitCursorCount() { return waitCount; }

bool WaitCursorShown() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor && cursor->shape() == Qt::WaitCursor;
}

void LoopStarting() {
  if (waitsPerLoop.back() > 0) QGuiApplication::restoreOverrideCursor();
  waitsPerLoop.push_back(0);
}

void LoopEnded() {
  waitsPerLoop.pop_back();
  if (waitsPerLoop.back() > 0) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

// Hidden windows and changed surfaces otherwise reach the window system only at the next
// paint request, which waits behind every message the loop still has to deliver. A
// synchronous repaint paints from the surfaces as they are: no program code runs.
void ShowScreenNow() {
  QWidget* screen = DeviceScreenWidget();
  if (screen && screen->isVisible()) screen->repaint();
}

void BeforeUiSleep(uint32_t ms) {
  ShowScreenNow();
  if (sleepObserver) sleepObserver(ms);
}

bool SavePicture(const ShownPixels& picture, const std::string& path) {
  QImage image(picture.width, picture.height, QImage::Format_RGB32);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) image.setPixel(x, y, ToRgb(picture.Pixel(x, y)));
  }
  return image.save(QString::fromStdString(path), "PNG");
}

void SetUiSleepObserver(std::function<void(uint32_t)> observer) { sleepObserver = std::move(observer); }

ShownPixels ShownScreen() {
  ShownPixels shown;
  QWidget* screen = DeviceScreenWidget();
  if (!screen || !screen->screen()) return shown;
  const QImage image = screen->screen()->grabWindow(screen->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  shown.width = image.width();
  shown.height = image.height();
  shown.pixels.reserve(static_cast<size_t>(shown.width) * static_cast<size_t>(shown.height));
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) shown.pixels.push_back(FromRgb(image.pixel(x, y)));
  }
  return shown;
}

// The desktop's window manager moved the focus to or from the device screen: the main
// window hears it as its own activation.
void DeviceScreenActivated(bool active) {
  if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
}

}  // namespace ui
