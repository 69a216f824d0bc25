// The window table: handles are numbers that are never reused, so a message for a
// destroyed window finds nothing and is dropped.
#include <QPainter>
#include <QResizeEvent>

#include <map>
#include <memory>

#include "controls.h"

namespace ui {
namespace {

constexpr uintptr_t kFirstHandle = 0x10000;
constexpr uintptr_t kHandleStep = 4;
constexpr const char* kHandleProperty = "platformHwnd";

// Ordered by handle, which is also creation order because nextHandle only grows; ChildWindows and
// AllWindows pass that order on. The table owns the records, but erasing one deletes neither its
// CWnd nor its widget.
std::map<uintptr_t, std::unique_ptr<WindowRecord>> windows;
uintptr_t nextHandle = kFirstHandle;

// A window the program draws: Qt's paint event only copies the surface.
class SurfaceWidget : public QWidget {
 public:
  explicit SurfaceWidget(QWidget* parent) : QWidget(parent) {
    // The surface covers the whole widget, so Qt need not clear the background before paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    WindowRecord* rec = WindowOfWidget(this);
    // WindowOfWidget climbs to the ancestors. Once this widget's handle is forgotten but its
    // deletion is still pending, the lookup can return the parent's record, and without the second
    // test the parent's surface would be painted here.
    if (!rec || rec->widget != this) return;
    QPainter p(this);
    p.drawImage(0, 0, rec->surface);
  }
  void resizeEvent(QResizeEvent* e) override {
    WindowRecord* rec = WindowOfWidget(this);
    if (!rec || rec->widget != this) return;
    // A QImage with a zero side is a null image that cannot be painted on, so a 0 x 50 widget
    // still gets a 1 x 50 surface.
    QImage next(e->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    next.fill(Qt::white);
    rec->surface = next;
    // The old pixels are not carried over, so the program has to draw the blank surface again.
    rec->object->Invalidate();
  }
};

}  // namespace

HWND RegisterWindow(CWnd* object, QWidget* widget, HWND parent, UINT id, DWORD style, bool control) {
  const HWND hwnd(nextHandle);
  nextHandle += kHandleStep;
  auto rec = std::make_unique<WindowRecord>();
  *rec = WindowRecord{hwnd, object, widget, parent, id, style, control, false, QImage(), CString()};
  if (!control) {
    rec->surface = QImage(widget->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    rec->surface.fill(Qt::white);
  }
  widget->setProperty(kHandleProperty, QVariant::fromValue<qulonglong>(hwnd.id));
  windows[hwnd.id] = std::move(rec);
  return hwnd;
}

WindowRecord* FindWindow(HWND hwnd) {
  auto it = windows.find(hwnd.id);
  return it == windows.end() ? nullptr : it->second.get();
}

void ForgetWindow(HWND hwnd) {
  auto it = windows.find(hwnd.id);
  if (it == windows.end()) return;
  // The widget can outlive its record until Qt deletes it. An invalid QVariant removes the
  // property, so no dead handle stays behind on it.
  it->second->widget->setProperty(kHandleProperty, QVariant());
  windows.erase(it);
}

WindowRecord* WindowOfWidget(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QVariant v = w->property(kHandleProperty);
    // The nearest marked ancestor decides, so a helper widget inside a control resolves to that
    // control.
    if (v.isValid()) return FindWindow(HWND(static_cast<uintptr_t>(v.toULongLong())));
  }
  return nullptr;
}

// Returns a snapshot, so the caller may destroy windows while looping over it. A pointer in it is
// good only until its own record is erased.
std::vector<WindowRecord*> ChildWindows(HWND parent) {
  std::vector<WindowRecord*> out;
  for (auto& [id, rec] : windows) {
    if (rec->parent == parent) out.push_back(rec.get());
  }
  return out;
}

std::vector<HWND> AllWindows() {
  std::vector<HWND> out;
  for (auto& [id, rec] : windows) out.push_back(rec->hwnd);
  return out;
}

QWidget* NewSurfaceWidget(QWidget* parent) { return new SurfaceWidget(parent); }

QImage* SurfaceOf(HWND hwnd) {
  WindowRecord* rec = FindWindow(hwnd);
  if (!rec) return nullptr;
  return rec->control ? PictureLayer(*rec) : &rec->surface;
}

void SurfaceChanged(HWND hwnd) {
  if (WindowRecord* rec = FindWindow(hwnd)) rec->widget->update();
}

}  // namespace ui
