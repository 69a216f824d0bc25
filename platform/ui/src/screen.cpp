// The device screen: one fixed-size top-level window that holds every program window,
// with the handheld's top bar (title) and bottom bar (soft-key labels). Full-screen mode
// belongs to the window that asked for it, as the shell's does: the bars hide while that
// window is in front (the innermost modal dialog, else the main window), and a dialog that
// did not ask has them drawn over whatever lies under it.
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>

#include <unordered_set>

#include "internal.h"

namespace ui {
namespace {

CSize screenSize(240, 320);
std::unordered_set<HWND> fullScreenWindows;
CString title;

// Set before any window exists, perhaps while other globals are still being made.
CString& ScreenTitle() {
  static CString text;
  return text;
}

CString leftLabel, rightLabel;
int raisedCount = 0;

const QColor kBarColour(0x1c, 0x3f, 0x6e);
const QColor kBarText(Qt::white);
constexpr int kBarTextPixels = 12;
constexpr int kLabelMargin = 6;

// The title as it fits the bar: whole where it fits, else cut with "..." after it, as the
// layer's texts with an ellipsis are.
QString FittedTitle(const QFontMetrics& metrics, int width) {
  const QString whole = ToQ(title);
  if (metrics.horizontalAdvance(whole) <= width) return whole;
  const QString dots = QStringLiteral("...");
  QString kept = whole;
  while (!kept.isEmpty() && metrics.horizontalAdvance(kept + dots) > width) kept.chop(1);
  return kept + dots;
}

void PaintBar(QPainter& p, const QRect& bar, bool top) {
  QFont f = p.font();
  f.setPixelSize(kBarTextPixels);
  f.setBold(true);
  p.setFont(f);
  p.fillRect(bar, kBarColour);
  p.setPen(kBarText);
  const QRect text = bar.adjusted(kLabelMargin, 0, -kLabelMargin, 0);
  if (top) {
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, FittedTitle(p.fontMetrics(), text.width()));
  } else {
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, ToQ(leftLabel));
    p.drawText(text, Qt::AlignVCenter | Qt::AlignRight, ToQ(rightLabel));
  }
}

// A bar drawn over the windows while a dialog that keeps the bars is in front of a window
// that may reach under them; stylus events pass through it, as they pass the bars drawn
// under the windows.
class Bar : public QWidget {
 public:
  Bar(QWidget* parent, bool top) : QWidget(parent), top_(top) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    PaintBar(p, rect(), top_);
  }

 private:
  bool top_;
};

class DeviceScreen : public QWidget {
 public:
  DeviceScreen() : topBar(this, true), bottomBar(this, false) {
    setWindowTitle(ToQ(title));
    setFixedSize(screenSize.cx, screenSize.cy);
    setAttribute(Qt::WA_OpaquePaintEvent);
    topBar.setGeometry(0, 0, screenSize.cx, kTopBarHeight);
    bottomBar.setGeometry(0, screenSize.cy - kBottomBarHeight, screenSize.cx, kBottomBarHeight);
  }

  Bar topBar;
  Bar bottomBar;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (IsFullScreen()) return;
    PaintBar(p, QRect(0, 0, width(), kTopBarHeight), true);
    PaintBar(p, QRect(0, height() - kBottomBarHeight, width(), kBottomBarHeight), false);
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

// The window whose full-screen state counts for a window: a child's top-level window.
HWND TopLevelOf(HWND hwnd) {
  WindowRecord* rec = FindWindow(hwnd);
  while (rec && (rec->style & WS_CHILD) && rec->parent) {
    WindowRecord* parent = FindWindow(rec->parent);
    if (!parent) break;
    rec = parent;
  }
  return rec ? rec->hwnd : hwnd;
}

HWND FrontWindow() {
  const auto& stack = AfxModalStack();
  if (!stack.empty()) return stack.back()->m_hWnd;
  CWnd* main = AfxGetMainWnd();
  return main ? main->m_hWnd : HWND();
}

CRect DesktopFor(bool full) {
  if (full) return CRect(0, 0, screenSize.cx, screenSize.cy);
  return CRect(0, kTopBarHeight, screenSize.cx, screenSize.cy - kBottomBarHeight);
}

void SetWindowFullScreen(HWND hwnd, bool on) {
  const HWND window = TopLevelOf(hwnd);
  if (on) {
    fullScreenWindows.insert(window);
  } else {
    fullScreenWindows.erase(window);
  }
  // A full-screen dialog covers what its mode leaves visible.
  WindowRecord* rec = FindWindow(window);
  if (auto* dialog = rec ? dynamic_cast<CDialog*>(rec->object) : nullptr; dialog && (rec->style & DS_FULLSCREEN))
    rec->widget->setGeometry(ToQRect(DesktopFor(on)));
  FrontWindowChanged();
}

}  // namespace

bool SetScreenSize(int width, int height) {
  const bool known =
      (width == 240 && height == 320) || (width == 320 && height == 240) || (width == 240 && height == 240);
  if (!known) return false;
  screenSize = CSize(width, height);
  return true;
}

CSize ScreenSize() { return screenSize; }

CRect VisibleDesktop() { return DesktopFor(IsFullScreen()); }

CRect WindowedDesktop() { return DesktopFor(false); }

void FrontWindowChanged() {
  if (!screen) return;
  const bool over = !AfxModalStack().empty() && !IsFullScreen();
  screen->topBar.setVisible(over);
  screen->bottomBar.setVisible(over);
  KeepBarsOnTop();
  screen->update();
}

void KeepBarsOnTop() {
  if (!screen) return;
  screen->topBar.raise();
  screen->bottomBar.raise();
}

void SetScreenTitle(const CString& text) { ScreenTitle() = text; }

void SetTitleText(const CString& text) {
  title = text;
  if (!screen) return;
  screen->update();
  screen->topBar.update();
}

CString TitleText() { return title; }

void SetSoftKeyLabels(const CString& left, const CString& right) {
  leftLabel = left;
  rightLabel = right;
  if (!screen) return;
  screen->update();
  screen->bottomBar.update();
}

std::pair<CString, CString> SoftKeyLabels() { return {leftLabel, rightLabel}; }

int RaisedCount() { return raisedCount; }
void CountRaise() { ++raisedCount; }
bool IsFullScreen() { return fullScreenWindows.count(FrontWindow()) > 0; }

void DeviceScreenClose() {
  if (screen) screen->close();
}

QWidget* CreateDeviceScreen() {
  if (!screen) {
    const CWinApp* app = AfxGetApp();
    title = !ScreenTitle().IsEmpty() ? ScreenTitle() : CString(app ? app->m_pszAppName : u"");
    screen = new DeviceScreen;
  }
  platform::SetFullScreenSink([](HWND hwnd, DWORD flags) {
    if (flags & SHFS_HIDETASKBAR) SetWindowFullScreen(hwnd, true);
    if (flags & SHFS_SHOWTASKBAR) SetWindowFullScreen(hwnd, false);
    return TRUE;
  });
  return screen;
}

QWidget* DeviceScreenWidget() { return screen; }

int SoftKeyAt(QPoint at) {
  if (!screen || IsFullScreen() || at.y() < screenSize.cy - kBottomBarHeight || at.y() >= screenSize.cy) return -1;
  const bool left = at.x() < screenSize.cx / 2;
  if (left ? leftLabel.IsEmpty() : rightLabel.IsEmpty()) return -1;
  return left ? 0 : 1;
}
QWidget* DesktopWidget() { return screen; }

void DestroyDeviceScreen() {
  platform::SetFullScreenSink({});
  delete screen;
  screen = nullptr;
  fullScreenWindows.clear();
  title.Empty();
  leftLabel.Empty();
  rightLabel.Empty();
  raisedCount = 0;
}

QImage GrabScreen() {
  QImage image(screenSize.cx, screenSize.cy, QImage::Format_RGB32);
  image.fill(Qt::white);
  if (screen) screen->render(&image);
  return image;
}

}  // namespace ui
