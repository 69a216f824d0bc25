// CWnd over the window table.
#include "controls.h"

IMPLEMENT_DYNAMIC(CWnd, CObject)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

using ui::FindWindow;
using ui::WindowRecord;

CWnd::CWnd() : m_hWnd(nullptr) {}

CWnd::~CWnd() {
  // The record must still name this object, as another CWnd may have taken the window over. Any
  // derived part is already gone here, so overrides in a derived class no longer see this
  // teardown; a class that relies on them has to destroy its window earlier.
  if (m_hWnd && FindWindow(m_hWnd) && FindWindow(m_hWnd)->object == this) CWnd::DestroyWindow();
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  WindowRecord* rec = FindWindow(hwnd);
  return rec ? rec->object : nullptr;
}

BOOL CWnd::Create(LPCTSTR, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  LPVOID createParams) {
  // Without WS_CHILD or a live parent window the widget goes on the desktop. The parent's handle
  // is still recorded below, so GetParent and WalkPreTranslateTree can reach a pop-up's parent.
  const bool child = (style & WS_CHILD) && parent && parent->m_hWnd;
  QWidget* parentWidget = child ? FindWindow(parent->m_hWnd)->widget : ui::DesktopWidget();
  QWidget* widget = ui::NewSurfaceWidget(parentWidget);
  widget->setGeometry(ui::ToQRect(rect));
  // Registered before WM_CREATE is sent, because messages are addressed by handle and the handler
  // may already use the window.
  m_hWnd = ui::RegisterWindow(this, widget, parent ? parent->m_hWnd : HWND(), id, style, false);
  FindWindow(m_hWnd)->text = windowName ? windowName : u"";
  CREATESTRUCT cs{createParams, parent ? parent->m_hWnd : HWND(), id, rect, style, windowName};
  if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow();
    return FALSE;
  }
  // The WM_CREATE handler may have destroyed the window without returning -1; DestroyWindow then
  // cleared the handle, and the widget is waiting to be deleted.
  if (!m_hWnd) return FALSE;
  const CRect r(rect);
  // The surface widget's resize event only renews the surface, so the first WM_SIZE is sent by
  // hand, before the window is shown. A rect of 10,20,110,70 sends width 100 and height 50.
  SendMessage(WM_SIZE, 0, MAKELPARAM(r.Width(), r.Height()));
  if (style & WS_VISIBLE) widget->show();
  if (!child) {
    widget->raise();
    ui::KeepBarsOnTop();
  }
  Invalidate();
  return TRUE;
}

// The order matters to handlers: WM_DESTROY arrives while the window and its children still exist,
// then the children go, then this window's timers and record, and PostNcDestroy runs when the
// handle is already null.
BOOL CWnd::DestroyWindow() {
  WindowRecord* rec = FindWindow(m_hWnd);
  if (!rec || rec->object != this) {
    // The handle is stale or now belongs to another object. It is dropped without touching the
    // window, so a second call does no harm and returns FALSE.
    m_hWnd = nullptr;
    return FALSE;
  }
  const HWND hwnd = m_hWnd;
  SendMessage(WM_DESTROY);
  for (WindowRecord* childRec : ui::ChildWindows(hwnd)) {
    if (childRec->object) childRec->object->DestroyWindow();
  }
  // Looked up again, because a handler run by WM_DESTROY or by a child's teardown may have
  // destroyed this window, and the earlier pointer would then dangle.
  rec = FindWindow(hwnd);
  if (rec) {
    QWidget* widget = rec->widget;
    ui::ForgetTimers(hwnd);
    ui::ForgetWindow(hwnd);
    widget->hide();
    // This call may come from inside one of the widget's own events, so Qt deletes it later, from
    // the event loop.
    widget->deleteLater();
  }
  m_hWnd = nullptr;
  // An override may delete the object, as MFC classes commonly do here, so no member may be used
  // after this call.
  PostNcDestroy();
  return TRUE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) return OnCommand(wParam, lParam) ? 0 : DefWindowProc(message, wParam, lParam);
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // The notification code and the sending control's id together select the entry. lParam must
    // point to a valid NMHDR, as it is read without a check.
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom));
    return e ? e->thunk(this, wParam, lParam, nullptr) : DefWindowProc(message, wParam, lParam);
  }
  if (const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, 0, 0)) return e->thunk(this, wParam, lParam, nullptr);
  return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    case WM_CLOSE: OnClose(); return 0;
    default: return 0;
  }
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  int code = HIWORD(wParam);
  // No control handle means a menu item or an accelerator. The update handler is asked first, and
  // a command it disables is swallowed as handled. The high word is then replaced: wParam
  // 0x00010064 gives id 100 and code 1, but the handler is looked up under CN_COMMAND.
  if (lParam == 0) {
    CCmdUI state;
    state.m_nID = id;
    OnCmdMsg(id, static_cast<int>(CN_UPDATE_COMMAND_UI), &state);
    if (!state.m_bEnabled) return TRUE;
    code = CN_COMMAND;
  }
  return OnCmdMsg(id, code, nullptr);
}

int CWnd::OnCreate(LPCREATESTRUCT) { return 0; }

void CWnd::OnPaint() { CPaintDC dc(this); }

void CWnd::OnClose() { DestroyWindow(); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::ShowWindow(int cmd) {
  WindowRecord* rec = FindWindow(m_hWnd);
  if (!rec) return FALSE;
  // The result is the former visibility, not success. isVisible is also false while a parent is
  // hidden, whereas WS_VISIBLE below follows only this window's own show and hide calls.
  const bool wasVisible = rec->widget->isVisible();
  rec->widget->setVisible(cmd != SW_HIDE);
  if (cmd != SW_HIDE)
    rec->style |= WS_VISIBLE;
  else
    rec->style &= ~WS_VISIBLE;
  return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
  WindowRecord* rec = FindWindow(m_hWnd);
  return rec && rec->widget->isVisible();
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL) {
  if (WindowRecord* rec = FindWindow(m_hWnd)) {
    // Compared before setGeometry overwrites the old size. A pure move sends no WM_SIZE: 100 x 50
    // moved from 0,0 to 10,10 stays silent.
    const bool resized = rec->widget->width() != width || rec->widget->height() != height;
    rec->widget->setGeometry(x, y, width, height);
    if (resized) SendMessage(WM_SIZE, 0, MAKELPARAM(width, height));
  }
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
  MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
  WindowRecord* rec = FindWindow(m_hWnd);
  if (!rec) return FALSE;
  const QRect g = rec->widget->geometry();
  if (flags & SWP_NOMOVE) x = g.x(), y = g.y();
  if (flags & SWP_NOSIZE) cx = g.width(), cy = g.height();
  MoveWindow(x, y, cx, cy);
  // Only a null insertAfter, meaning the top, changes the stacking. A request to go behind a given
  // window moves and sizes it but leaves the order alone.
  if (!(flags & SWP_NOZORDER) && !insertAfter) {
    rec->widget->raise();
    ui::KeepBarsOnTop();
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
  return TRUE;
}

void CWnd::GetClientRect(LPRECT rect) const {
  WindowRecord* rec = FindWindow(m_hWnd);
  *rect = rec ? RECT{0, 0, rec->widget->width(), rec->widget->height()} : RECT{0, 0, 0, 0};
}

void CWnd::GetWindowRect(LPRECT rect) const {
  // Windows here have no frame of their own, so the window rectangle is the client rectangle
  // shifted to the screen: 100 x 50 at 30,40 gives 30,40,130,90.
  GetClientRect(rect);
  ClientToScreen(rect);
}

namespace {
QPoint ScreenOrigin(HWND hwnd) {
  WindowRecord* rec = FindWindow(hwnd);
  // A dead window gives the origin 0,0, so the four conversions below leave their input unchanged.
  if (!rec) return {};
  return rec->widget->mapTo(ui::DeviceScreenWidget(), QPoint(0, 0));
}
}  // namespace

void CWnd::ClientToScreen(LPPOINT point) const {
  const QPoint o = ScreenOrigin(m_hWnd);
  point->x += o.x();
  point->y += o.y();
}

void CWnd::ClientToScreen(LPRECT rect) const {
  const QPoint o = ScreenOrigin(m_hWnd);
  rect->left += o.x(), rect->right += o.x(), rect->top += o.y(), rect->bottom += o.y();
}

void CWnd::ScreenToClient(LPPOINT point) const {
  const QPoint o = ScreenOrigin(m_hWnd);
  point->x -= o.x();
  point->y -= o.y();
}

void CWnd::ScreenToClient(LPRECT rect) const {
  const QPoint o = ScreenOrigin(m_hWnd);
  rect->left -= o.x(), rect->right -= o.x(), rect->top -= o.y(), rect->bottom -= o.y();
}

void CWnd::Invalidate(BOOL) {
  WindowRecord* rec = FindWindow(m_hWnd);
  if (!rec) return;
  if (rec->control) {
    rec->widget->update();
    return;
  }
  // Requests are merged: three calls in a row queue one WM_PAINT, and the rest return here while
  // the flag is set. Controls took the branch above, since Qt paints them directly.
  if (rec->paintPending) return;
  rec->paintPending = true;
  ui::PostLow(MSG{m_hWnd, WM_PAINT, 0, 0});
}

void CWnd::InvalidateRect(LPCRECT, BOOL erase) { Invalidate(erase); }

void CWnd::UpdateWindow() {
  WindowRecord* rec = FindWindow(m_hWnd);
  if (!rec || !rec->paintPending) return;
  // The queued message is removed before painting at once; otherwise the same request would paint
  // the window a second time.
  ui::DropQueued(m_hWnd, WM_PAINT, 0);
  SendMessage(WM_PAINT);
}

namespace {

// Qt moves the focus off a disabled widget along its window's focus chain, which runs
// through every dialog on the screen, the ones underneath included. The layer moves it
// first, as the dialog manager would: to the next control of the same parent in Tab order,
// else to the parent itself, so that the parent's keys still work.
void HandFocusOn(const WindowRecord& rec) {
  // If the control does not hold its window's focus there is nothing to hand on. This also keeps a
  // choice the program made just before disabling the control.
  if (rec.widget->window()->focusWidget() != rec.widget) return;
  WindowRecord* next = ui::NextInTabOrder(rec.parent, rec.hwnd, false);
  // Getting the same control back means the search went round without finding another one to take
  // the focus.
  if (next && next != &rec) {
    next->widget->setFocus(Qt::TabFocusReason);
  } else if (WindowRecord* parent = FindWindow(rec.parent)) {
    parent->widget->setFocus(Qt::OtherFocusReason);
  }
}

}  // namespace

BOOL CWnd::EnableWindow(BOOL enable) {
  WindowRecord* rec = FindWindow(m_hWnd);
  if (!rec) return FALSE;
  // As in Win32, the result tells whether the window was disabled before: disabling an enabled
  // window returns FALSE although it worked.
  const bool wasDisabled = !rec->widget->isEnabled();
  // Has to run before setEnabled, because Qt moves the focus during that call.
  if (!enable) HandFocusOn(*rec);
  rec->widget->setEnabled(enable);
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
  WindowRecord* rec = FindWindow(m_hWnd);
  return rec && rec->widget->isEnabled();
}

CWnd* CWnd::SetFocus() {
  CWnd* previous = GetFocus();
  if (WindowRecord* rec = FindWindow(m_hWnd)) rec->widget->setFocus(Qt::OtherFocusReason);
  return previous;
}

CWnd* CWnd::GetFocus() {
  // Qt may have the focus on a widget inside a control, and WindowOfWidget climbs from there to
  // the control's record. With no focus widget the result is null.
  WindowRecord* rec = ui::WindowOfWidget(QApplication::focusWidget());
  return rec ? rec->object : nullptr;
}

CWnd* CWnd::GetParent() const {
  WindowRecord* rec = FindWindow(m_hWnd);
  return rec ? FromHandle(rec->parent) : nullptr;
}

CWnd* CWnd::GetDlgItem(int id) const {
  for (WindowRecord* rec : ui::ChildWindows(m_hWnd)) {
    if (static_cast<int>(rec->id) == id) return rec->object;
  }
  return nullptr;
}

int CWnd::GetDlgCtrlID() const {
  WindowRecord* rec = FindWindow(m_hWnd);
  return rec ? static_cast<int>(rec->id) : 0;
}

int CWnd::SetDlgCtrlID(int id) {
  WindowRecord* rec = FindWindow(m_hWnd);
  if (!rec) return 0;
  const int old = static_cast<int>(rec->id);
  rec->id = static_cast<UINT>(id);
  return old;
}

DWORD CWnd::GetStyle() const {
  WindowRecord* rec = FindWindow(m_hWnd);
  return rec ? rec->style : 0;
}

void CWnd::BringWindowToTop() {
  WindowRecord* rec = FindWindow(m_hWnd);
  if (!rec) return;
  rec->widget->raise();
  ui::KeepBarsOnTop();
}

BOOL CWnd::SetForegroundWindow() {
  BringWindowToTop();
  ui::CountRaise();
  QWidget* screen = ui::DeviceScreenWidget();
  // Qt's offscreen platform has no desktop to come to the front of, so only the layer's own
  // stacking changes there.
  if (screen && QGuiApplication::platformName() != QLatin1String("offscreen")) {
    screen->raise();
    screen->activateWindow();
  }
  return TRUE;
}

// The callback argument is ignored. The id is returned as given, so a timer with id 0 cannot be
// told from the failure result 0.
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, void*) {
  if (!m_hWnd) return 0;
  ui::SetTimerEntry(m_hWnd, id, elapseMs);
  return id;
}

BOOL CWnd::KillTimer(UINT_PTR id) { return ui::KillTimerEntry(m_hWnd, id); }

CDC* CWnd::GetDC() {
  // The window owns the DC and keeps one at a time: a second GetDC destroys the first, whose
  // pointer must not be used again.
  clientDc_ = std::make_unique<CClientDC>(this);
  return clientDc_.get();
}

int CWnd::ReleaseDC(CDC* dc) {
  if (dc != clientDc_.get()) return 0;
  clientDc_.reset();
  return 1;
}

void CWnd::SetFont(CFont* font, BOOL) {
  // Only the pointer is kept, so the font must outlive its use here. The Qt widget is changed just
  // for controls; a null font leaves the widget's font as it was.
  font_ = font;
  WindowRecord* rec = FindWindow(m_hWnd);
  if (rec && font && rec->control) rec->widget->setFont(ui::FontFromLog(font->logFont));
}

CFont* CWnd::GetFont() const { return font_; }

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  CWnd* existing = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
  return existing ? SubclassWindow(existing->m_hWnd) : FALSE;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  WindowRecord* rec = FindWindow(hwnd);
  // This object must not have a window yet, since overwriting m_hWnd would leave the old window
  // registered to an object that no longer knows its handle.
  if (!rec || m_hWnd) return FALSE;
  // The former object lets go of the handle, so its destructor will not destroy the window. From
  // here on FromHandle returns the new object.
  if (rec->object) rec->object->m_hWnd = nullptr;
  rec->object = this;
  m_hWnd = hwnd;
  return TRUE;
}

void CWnd::SetWindowText(LPCTSTR text) {
  WindowRecord* rec = FindWindow(m_hWnd);
  if (!rec) return;
  rec->text = text ? text : u"";
  ui::ApplyWindowText(*rec);
  // The top bar shows the title of the window in front, as the shell does: the innermost
  // dialog, else the main window (pop-ups and views have no say).
  const std::vector<CDialog*>& dialogs = AfxModalStack();
  const CWnd* front = dialogs.empty() ? AfxGetMainWnd() : dialogs.back();
  if (front == this) ui::SetTitleText(rec->text);
}

void CWnd::GetWindowText(CString& text) const {
  WindowRecord* rec = FindWindow(m_hWnd);
  text = rec ? ui::CurrentWindowText(*rec) : CString();
}

int CWnd::GetWindowTextLength() const {
  CString text;
  GetWindowText(text);
  return text.GetLength();
}

// Offers the message to its target first and then up the parents, as far as and including top,
// until one returns TRUE. If top is not among the ancestors, the walk ends at a window without a
// parent.
BOOL CWnd::WalkPreTranslateTree(HWND top, MSG* msg) {
  for (HWND h = msg->hwnd; h;) {
    WindowRecord* rec = FindWindow(h);
    if (!rec) break;
    if (rec->object && rec->object->PreTranslateMessage(msg)) return TRUE;
    if (h == top) break;
    h = rec->parent;
  }
  return FALSE;
}

CWnd* AfxGetMainWnd() { return AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr; }
