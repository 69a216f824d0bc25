// One entry point for input: every key and mouse event becomes a message that passes the
// application's PreTranslateMessage; input outside the top modal dialog is dropped.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "internal.h"

namespace ui {
namespace {

struct KeyPair {
  int qt;
  UINT vk;
};

// Desktop keys: arrows and Enter are the hardware keys, F1..F6 the soft keys 0xFFFA..0xFFFF,
// F7..F10 the device's further keys 0xFFF6..0xFFF9.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Tab, VK_TAB},         {Qt::Key_Backtab, VK_TAB},     {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Space, VK_SPACE},     {Qt::Key_PageUp, VK_PRIOR},    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},         {Qt::Key_Home, VK_HOME},       {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},           {Qt::Key_Right, VK_RIGHT},     {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Delete, VK_DELETE},   {Qt::Key_F1, 0xFFFA},          {Qt::Key_F2, 0xFFFB},
    {Qt::Key_F3, 0xFFFC},          {Qt::Key_F4, 0xFFFD},          {Qt::Key_F5, 0xFFFE},
    {Qt::Key_F6, 0xFFFF},          {Qt::Key_F7, 0xFFF6},          {Qt::Key_F8, 0xFFF7},
    {Qt::Key_F9, 0xFFF8},          {Qt::Key_F10, 0xFFF9},         {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Minus, VK_OEM_MINUS}, {Qt::Key_Control, VK_CONTROL},
};

// The window that the stylus last went down on.
HWND lastPressWindow{};

// A stylus on the bottom bar's soft-key labels works the soft key: the key goes to the
// window with the focus once the stylus is lifted over the label it went down on.
int softKeyDown = -1;

// The device reports its left soft key as 0xFFFA (F1) and its right one as 0xFFFF (F6).
void PressSoftKey(int index) {
  const int key = index == 0 ? Qt::Key_F1 : Qt::Key_F6;
  PostClosure([key] {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = DeviceScreenWidget();
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent e(type, key, Qt::NoModifier);
      QApplication::sendEvent(target, &e);
    }
  });
}

// TRUE when the stylus event belongs to a soft-key label.
bool SoftKeyInput(QEvent::Type type, QPoint at) {
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
    softKeyDown = SoftKeyAt(at);
    return softKeyDown >= 0;
  }
  if (softKeyDown < 0) return false;
  if (type == QEvent::MouseButtonRelease) {
    if (SoftKeyAt(at) == softKeyDown) PressSoftKey(softKeyDown);
    softKeyDown = -1;
  }
  return true;
}

bool IsInsideTopModal(const QWidget* w) {
  const auto& stack = AfxModalStack();
  if (stack.empty()) return true;
  WindowRecord* top = FindWindow(stack.back()->m_hWnd);
  return top && (top->widget == w || top->widget->isAncestorOf(w));
}

// Qt gives a widget the second press of a double tap as the double click itself, the
// device's order (down, up, double click, up).
bool MouseMessage(QEvent::Type type, const QMouseEvent& me, UINT& message) {
  if (me.button() != Qt::LeftButton && type != QEvent::MouseMove) return false;
  switch (type) {
    case QEvent::MouseButtonPress: message = WM_LBUTTONDOWN; return true;
    case QEvent::MouseButtonDblClick: message = WM_LBUTTONDBLCLK; return true;
    case QEvent::MouseButtonRelease: message = WM_LBUTTONUP; return true;
    case QEvent::MouseMove: message = WM_MOUSEMOVE; return (me.buttons() & Qt::LeftButton) != 0;
    default: return false;
  }
}

}  // namespace

UINT VirtualKeyOf(int qtKey) {
  for (const KeyPair& k : kKeys) {
    if (k.qt == qtKey) return k.vk;
  }
  if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
    return static_cast<UINT>(qtKey);
  return 0;
}

int QtKeyOf(UINT vk) {
  for (const KeyPair& k : kKeys) {
    if (k.vk == vk) return k.qt;
  }
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return static_cast<int>(vk);
  return 0;
}

bool PreTranslateInput(QObject* receiver, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                     type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
  const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease;
  if (!mouse && !key) return false;
  // The program follows Ctrl up and down even while a menu is up: the Ctrl held to open the
  // menu is let go while the menu shows.
  const bool controlUp = type == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Control;
  if (MenuTracking() && !controlUp) return MenuInput(receiver, event);
  if (mouse && MenuHoldsStylus(type)) return true;
  // Qt hands a stylus or key event to the top-level window first and then to the widget it
  // picks; the widget's turn is the one that counts.
  auto* w = qobject_cast<QWidget*>(receiver);
  if (!w) return false;
  const auto* me = mouse ? static_cast<const QMouseEvent*>(event) : nullptr;
  if (mouse && SoftKeyInput(type, w->mapTo(w->window(), me->position().toPoint()))) return true;
  if (!IsInsideTopModal(w)) return true;
  WindowRecord* rec = WindowOfWidget(w);
  if (!rec) return false;

  MSG msg{rec->hwnd, 0, 0, 0};
  if (mouse) {
    if (!MouseMessage(type, *me, msg.message)) return false;
    // A double tap is two taps on one window. Qt counts the taps across windows, so a quick
    // tap on the map just after a tap that closed a dialog would reach the map as its
    // double tap.
    if (msg.message == WM_LBUTTONDOWN) lastPressWindow = rec->hwnd;
    if (msg.message == WM_LBUTTONDBLCLK && lastPressWindow != rec->hwnd) {
      msg.message = WM_LBUTTONDOWN;
      lastPressWindow = rec->hwnd;
    }
    const QPoint p = w->mapTo(rec->widget, me->position().toPoint());
    msg.wParam = (me->buttons() & Qt::LeftButton) ? MK_LBUTTON : 0;
    msg.lParam = MAKELPARAM(p.x(), p.y());
  } else {
    const auto& ke = static_cast<const QKeyEvent&>(*event);
    const UINT vk = VirtualKeyOf(ke.key());
    if (!vk) return false;
    msg.message = type == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP;
    msg.wParam = vk;
    msg.lParam = MAKELPARAM(1, 0);
  }
  if (AfxGetApp() && AfxGetApp()->PreTranslateMessage(&msg)) return true;
  rec = FindWindow(msg.hwnd);
  if (!rec) return true;
  if (rec->control) return false;
  rec->object->WindowProc(msg.message, msg.wParam, msg.lParam);
  return true;
}

}  // namespace ui
