// Menus and tracked pop-ups. A tracked pop-up is a widget of the device screen that the
// layer paints itself, so that screenshots show it and the test host's taps reach it like
// any other window; while it is up it takes every key and stylus event.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <memory>
#include <vector>

#include "internal.h"
#include "ui/host.h"

struct AfxMenuItem {
  UINT id = 0;
  CString text;
  UINT state = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED
  bool separator = false;
  std::unique_ptr<AfxMenuData> popup;
};

struct AfxMenuData {
  std::vector<AfxMenuItem> items;
  // The object FromHandle gives; it owns nothing.
  CMenu object;
};

namespace {

AfxMenuItem* ItemAt(HMENU menu, UINT item, UINT flags) {
  if (!menu) return nullptr;
  if (flags & MF_BYPOSITION) return item < menu->items.size() ? &menu->items[item] : nullptr;
  for (AfxMenuItem& it : menu->items) {
    if (it.popup) {
      if (AfxMenuItem* inner = ItemAt(it.popup.get(), item, flags)) return inner;
    } else if (!it.separator && it.id == item) {
      return &it;
    }
  }
  return nullptr;
}

HMENU NewMenu() {
  auto* data = new AfxMenuData;
  data->object.m_hMenu = data;
  return data;
}

}  // namespace

namespace ui {
namespace {

constexpr int kRowHeight = 20;
constexpr int kTextLeft = 18;  // room for the check mark
constexpr int kTextRight = 10;
constexpr int kSeparatorHeight = 7;
constexpr int kBorder = 1;
const QColor kHighlight(0x1c, 0x3f, 0x6e);
const QColor kGreyText(0x80, 0x80, 0x80);
const QColor kFrameColour(0x40, 0x40, 0x40);

// The stylus that left a menu by a tap outside it stays the menu's until it is lifted, so
// that the window under it sees no half of that tap.
bool stylusHeld = false;

// One tracking of a pop-up: the user's choice and the loop that waits for it.
struct Tracking {
  HMENU menu = nullptr;
  bool done = false;
  UINT chosen = 0;
  void* loop = nullptr;

  void Finish(UINT command) {
    chosen = command;
    done = true;
    ExitLoop(loop);
  }
};

class MenuPopup : public QWidget {
 public:
  MenuPopup(HMENU menu, Tracking& tracking) : QWidget(DeviceScreenWidget()), menu_(menu), tracking_(tracking) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    int width = 0, height = 2 * kBorder;
    const QFontMetrics metrics(font());
    for (const AfxMenuItem& it : menu_->items) {
      height += it.separator ? kSeparatorHeight : kRowHeight;
      width = std::max(width, metrics.horizontalAdvance(ToQ(it.text)));
    }
    resize(width + kTextLeft + kTextRight + 2 * kBorder, height);
  }

  // The row's rectangle in the widget.
  QRect RowRect(size_t index) const {
    int top = kBorder;
    for (size_t i = 0; i < index; ++i) top += menu_->items[i].separator ? kSeparatorHeight : kRowHeight;
    const int h = menu_->items[index].separator ? kSeparatorHeight : kRowHeight;
    return QRect(kBorder, top, width() - 2 * kBorder, h);
  }

  int RowAt(QPoint p) const {
    for (size_t i = 0; i < menu_->items.size(); ++i) {
      if (RowRect(i).contains(p)) return static_cast<int>(i);
    }
    return -1;
  }

  bool Choosable(int row) const {
    if (row < 0) return false;
    const AfxMenuItem& it = menu_->items[static_cast<size_t>(row)];
    return !it.separator && !it.popup && !(it.state & (MF_GRAYED | MF_DISABLED));
  }

  // The next row that can be highlighted from `row` in direction `step`, round the menu.
  void MoveHighlight(int step) {
    const int n = static_cast<int>(menu_->items.size());
    int row = highlight_;
    for (int k = 0; k < n; ++k) {
      row = ((row < 0 ? (step > 0 ? -1 : 0) : row) + step + n) % n;
      if (!menu_->items[static_cast<size_t>(row)].separator) break;
    }
    highlight_ = row;
    update();
  }

  // Keys and stylus events anywhere while the menu is up; TRUE when taken.
  bool Input(QObject* receiver, QEvent* event) {
    switch (event->type()) {
      case QEvent::KeyPress:
        Key(static_cast<QKeyEvent*>(event)->key());
        return true;
      case QEvent::KeyRelease:
        return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
        if (receiver == this) return false;
        if (event->type() == QEvent::MouseButtonPress) {
          stylusHeld = true;
          tracking_.Finish(0);
        }
        return true;
      default:
        return false;
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(kFrameColour);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    for (size_t i = 0; i < menu_->items.size(); ++i) {
      const AfxMenuItem& it = menu_->items[i];
      const QRect r = RowRect(i);
      if (it.separator) {
        p.setPen(kGreyText);
        p.drawLine(r.left() + 2, r.center().y(), r.right() - 2, r.center().y());
        continue;
      }
      const bool lit = static_cast<int>(i) == highlight_;
      if (lit) p.fillRect(r, kHighlight);
      const bool grey = (it.state & (MF_GRAYED | MF_DISABLED)) != 0;
      p.setPen(grey ? kGreyText : lit ? QColor(Qt::white) : QColor(Qt::black));
      if (it.state & MF_CHECKED) {
        const int x = r.left() + 4, y = r.center().y();
        p.drawLine(x, y, x + 3, y + 3);
        p.drawLine(x + 3, y + 3, x + 9, y - 3);
        p.drawLine(x, y + 1, x + 3, y + 4);
        p.drawLine(x + 3, y + 4, x + 9, y - 2);
      }
      p.drawText(r.adjusted(kTextLeft - kBorder, 0, -kTextRight, 0), Qt::AlignVCenter | Qt::AlignLeft, ToQ(it.text));
      if (it.popup) p.drawText(r.adjusted(0, 0, -3, 0), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral(">"));
    }
  }

  void mousePressEvent(QMouseEvent* e) override {
    highlight_ = RowAt(e->position().toPoint());
    update();
  }
  void mouseMoveEvent(QMouseEvent* e) override { mousePressEvent(e); }
  // A choice is made where the stylus is lifted, as on the device.
  void mouseReleaseEvent(QMouseEvent* e) override {
    const int row = RowAt(e->position().toPoint());
    if (Choosable(row)) tracking_.Finish(menu_->items[static_cast<size_t>(row)].id);
  }

 private:
  void Key(int key) {
    switch (key) {
      case Qt::Key_Up:
        MoveHighlight(-1);
        break;
      case Qt::Key_Down:
        MoveHighlight(1);
        break;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (Choosable(highlight_)) tracking_.Finish(menu_->items[static_cast<size_t>(highlight_)].id);
        break;
      case Qt::Key_Escape:
      case Qt::Key_Left:
        tracking_.Finish(0);
        break;
      default:
        break;
    }
  }

  HMENU menu_;
  Tracking& tracking_;
  int highlight_ = -1;
};

Tracking* tracking = nullptr;
QPointer<MenuPopup> tracked;

}  // namespace

bool MenuTracking() { return tracking && !tracking->done && tracked; }

bool MenuInput(QObject* receiver, QEvent* event) { return tracked->Input(receiver, event); }

bool MenuHoldsStylus(QEvent::Type type) {
  if (!stylusHeld) return false;
  if (type == QEvent::MouseButtonRelease) stylusHeld = false;
  return true;
}

std::vector<MenuRowInfo> TrackedMenuRows() {
  std::vector<MenuRowInfo> rows;
  if (!MenuTracking()) return rows;
  for (size_t i = 0; i < tracking->menu->items.size(); ++i) {
    const AfxMenuItem& it = tracking->menu->items[i];
    QRect r = tracked->RowRect(i);
    r.moveTopLeft(tracked->mapTo(DeviceScreenWidget(), r.topLeft()));
    rows.push_back({it.separator ? 0u : it.id, it.text, !(it.state & (MF_GRAYED | MF_DISABLED)),
                    (it.state & MF_CHECKED) != 0, CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height())});
  }
  return rows;
}

}  // namespace ui

CMenu::~CMenu() {
  if (owns_) DestroyMenu();
}

CMenu* CMenu::FromHandle(HMENU menu) { return menu ? &menu->object : nullptr; }

BOOL CMenu::LoadMenu(UINT id) {
  const AfxMenuTemplate* table = AfxFindMenuTemplate(id);
  if (!table || m_hMenu) return FALSE;
  m_hMenu = NewMenu();
  owns_ = true;
  for (size_t p = 0; p < table->count; ++p) {
    const AfxMenuPopupTemplate& popup = table->popups[p];
    HMENU target = m_hMenu;
    if (popup.title) {
      m_hMenu->items.push_back(AfxMenuItem{0, popup.title, 0, false, std::unique_ptr<AfxMenuData>(NewMenu())});
      target = m_hMenu->items.back().popup.get();
    }
    for (size_t i = 0; i < popup.count; ++i) target->items.push_back(AfxMenuItem{popup.items[i].id, popup.items[i].text, 0, false, nullptr});
  }
  return TRUE;
}

BOOL CMenu::CreatePopupMenu() {
  if (m_hMenu) return FALSE;
  m_hMenu = NewMenu();
  owns_ = true;
  return TRUE;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCTSTR text) {
  if (!m_hMenu) return FALSE;
  AfxMenuItem item;
  item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
  item.separator = (flags & MF_SEPARATOR) != 0;
  if (text) item.text = text;
  // Sub-menus come from menu tables only.
  if (flags & MF_POPUP) return FALSE;
  item.id = static_cast<UINT>(id);
  m_hMenu->items.push_back(std::move(item));
  return TRUE;
}

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu || !owns_) return FALSE;
  if (ui::tracking && ui::tracking->menu == m_hMenu) AfxEndMenuTracking();
  delete m_hMenu;
  m_hMenu = nullptr;
  owns_ = false;
  return TRUE;
}

int CMenu::GetMenuItemCount() const { return m_hMenu ? static_cast<int>(m_hMenu->items.size()) : -1; }

UINT CMenu::GetMenuItemID(int position) const {
  const AfxMenuItem* it = position < 0 ? nullptr : ItemAt(m_hMenu, static_cast<UINT>(position), MF_BYPOSITION);
  if (!it || it->popup) return kMenuItemNotFound;
  return it->separator ? 0 : it->id;
}

CMenu* CMenu::GetSubMenu(int position) const {
  const AfxMenuItem* it = position < 0 ? nullptr : ItemAt(m_hMenu, static_cast<UINT>(position), MF_BYPOSITION);
  return it && it->popup ? &it->popup->object : nullptr;
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const {
  const AfxMenuItem* it = ItemAt(m_hMenu, item, flags);
  text = it ? it->text : CString();
  return text.GetLength();
}

UINT CMenu::EnableMenuItem(UINT item, UINT flags) {
  AfxMenuItem* it = ItemAt(m_hMenu, item, flags);
  if (!it) return kMenuItemNotFound;
  const UINT before = it->state & (MF_GRAYED | MF_DISABLED);
  it->state = (it->state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  if (ui::tracked) ui::tracked->update();
  return before;
}

UINT CMenu::CheckMenuItem(UINT item, UINT flags) {
  AfxMenuItem* it = ItemAt(m_hMenu, item, flags);
  if (!it) return kMenuItemNotFound;
  const UINT before = it->state & MF_CHECKED;
  it->state = (it->state & ~MF_CHECKED) | (flags & MF_CHECKED);
  if (ui::tracked) ui::tracked->update();
  return before;
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const {
  const AfxMenuItem* it = ItemAt(m_hMenu, item, flags);
  if (!it) return kMenuItemNotFound;
  return it->state | (it->popup ? MF_POPUP : 0) | (it->separator ? MF_SEPARATOR : 0);
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT) {
  if (!m_hMenu || ui::tracked || !owner) return FALSE;
  const HWND ownerWindow = owner->m_hWnd;
  owner->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(m_hMenu), MAKELPARAM(0, FALSE));
  // The owner's handler may have destroyed the menu or the owner.
  if (!m_hMenu || !ui::FindWindow(ownerWindow)) return FALSE;

  ui::Tracking state{m_hMenu};
  auto* popup = new ui::MenuPopup(m_hMenu, state);
  const CSize screen = ui::ScreenSize();
  popup->move(std::max(0, std::min(x, screen.cx - popup->width())), std::max(0, std::min(y, screen.cy - popup->height())));
  popup->raise();
  popup->show();
  ui::tracking = &state;
  ui::tracked = popup;
  ui::RunLoop(&state.loop);
  ui::tracking = nullptr;
  delete ui::tracked;  // unless the screen went first and took it along

  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(state.chosen);
  if (state.chosen == 0) return FALSE;
  ::PostMessage(ownerWindow, WM_COMMAND, state.chosen, 0);
  return TRUE;
}

CMenu* AfxTrackedMenu() { return ui::tracking ? CMenu::FromHandle(ui::tracking->menu) : nullptr; }

void AfxEndMenuTracking() {
  if (ui::tracking && !ui::tracking->done) ui::tracking->Finish(0);
}
