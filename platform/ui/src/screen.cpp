// The device screen: one fixed-size top-level window that holds every program window,
// with the handheld's top bar (title) and bottom bar (soft-key labels).
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>

#include "internal.h"

namespace ui {
namespace {

CSize screenSize(240, 320);
bool fullScreen = false;
CString title = u"Kavio";
CString leftLabel, rightLabel;
int raisedCount = 0;

const QColor kBarColour(0x1c, 0x3f, 0x6e);
const QColor kBarText(Qt::white);
constexpr int kBarTextPixels = 12;
constexpr int kLabelMargin = 6;

class DeviceScreen : public QWidget {
 public:
  DeviceScreen() {
    setWindowTitle(ToQ(title));
    setFixedSize(screenSize.cx, screenSize.cy);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (fullScreen) return;
    QFont f = p.font();
    f.setPixelSize(kBarTextPixels);
    f.setBold(true);
    p.setFont(f);
    const QRect top(0, 0, width(), kTopBarHeight);
    const QRect bottom(0, height() - kBottomBarHeight, width(), kBottomBarHeight);
    p.fillRect(top, kBarColour);
    p.fillRect(bottom, kBarColour);
    p.setPen(kBarText);
    p.drawText(top.adjusted(kLabelMargin, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, ToQ(title));
    p.drawText(bottom.adjusted(kLabelMargin, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, ToQ(leftLabel));
    p.drawText(bottom.adjusted(0, 0, -kLabelMargin, 0), Qt::AlignVCenter | Qt::AlignRight, ToQ(rightLabel));
  }
  // Only a real window manager moves the focus; the offscreen platform's activation is
  // not the user's doing.
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::ActivationChange && QGuiApplication::platformName() != QLatin1String("offscreen")) {
      DeviceScreenActivated(isActiveWindow());
    }
    QWidget::changeEvent(e);
  }
  // The desktop's close button asks the program to exit; the program decides.
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
  }
};

DeviceScreen* screen = nullptr;

}  // namespace

bool SetScreenSize(int width, int height) {
  const bool known = (width == 240 && height == 320) || (width == 320 && height == 240) || (width == 240 && height == 240);
  if (!known) return false;
  screenSize = CSize(width, height);
  return true;
}

CSize ScreenSize() { return screenSize; }

CRect VisibleDesktop() {
  if (fullScreen) return CRect(0, 0, screenSize.cx, screenSize.cy);
  return CRect(0, kTopBarHeight, screenSize.cx, screenSize.cy - kBottomBarHeight);
}

void SetTitleText(const CString& text) {
  title = text;
  if (screen) screen->update();
}

CString TitleText() { return title; }

void SetSoftKeyLabels(const CString& left, const CString& right) {
  leftLabel = left;
  rightLabel = right;
  if (screen) screen->update();
}

int RaisedCount() { return raisedCount; }
void CountRaise() { ++raisedCount; }
bool IsFullScreen() { return fullScreen; }

void DeviceScreenClose() {
  if (screen) screen->close();
}

QWidget* CreateDeviceScreen() {
  if (!screen) screen = new DeviceScreen;
  platform::SetFullScreenSink([](HWND, DWORD flags) {
    if (flags & SHFS_HIDETASKBAR) SetFullScreen(true);
    if (flags & SHFS_SHOWTASKBAR) SetFullScreen(false);
    return TRUE;
  });
  return screen;
}

QWidget* DeviceScreenWidget() { return screen; }
QWidget* DesktopWidget() { return screen; }

void DestroyDeviceScreen() {
  platform::SetFullScreenSink({});
  delete screen;
  screen = nullptr;
  fullScreen = false;
  title = u"Kavio";
  leftLabel.Empty();
  rightLabel.Empty();
  raisedCount = 0;
}

void SetFullScreen(bool on) {
  fullScreen = on;
  if (screen) screen->update();
}

QImage GrabScreen() {
  QImage image(screenSize.cx, screenSize.cy, QImage::Format_RGB32);
  image.fill(Qt::white);
  if (screen) screen->render(&image);
  return image;
}

}  // namespace ui
