// Menus and tracked pop-ups. A tracked pop-up is a widget of the device screen that the
// layer paints itself, so that screenshots show it; while it is up it takes every key and
// stylus event and decides by the stylus's place on the device screen, whichever object
// Qt hands the event to first (the top-level window, then the widget under the point).
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWindow>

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

bool Contains(HMENU tree, HMENU menu) {
  if (tree == menu) return true;
  for (const AfxMenuItem& it : tree->items) {
    if (it.popup && Contains(it.popup.get(), menu)) return true;
  }
  return false;
}

HMENU NewMenu() {
  auto* data = new AfxMenuData;
  data->object.m_hMenu = data;
  return data;
}

void AppendTemplate(HMENU menu, const AfxMenuItemTemplate* items, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const AfxMenuItemTemplate& t = items[i];
    AfxMenuItem item{t.id, t.text, 0, false, nullptr};
    if (t.popup) {
      item.popup.reset(NewMenu());
      AppendTemplate(item.popup.get(), t.popup->items, t.popup->count);
    }
    menu->items.push_back(std::move(item));
  }
}

}  // namespace

namespace ui {
namespace {

constexpr int kRowHeight = 20;
constexpr int kTextLeft = 18;  // room for the check mark
constexpr int kTextRight = 10;
constexpr int kSubMenuMark = 12;  // room for the ">" of a row that opens a sub-menu
constexpr int kSeparatorHeight = 7;
constexpr int kBorder = 1;
// A stylus that trembles within a few pixels of where it was pressed stays there.
constexpr int kStillPixels = 3;
const QColor kHighlight(0x1c, 0x3f, 0x6e);
const QColor kGreyText(0x80, 0x80, 0x80);
const QColor kFrameColour(0x40, 0x40, 0x40);

// A stylus pressed while a menu is up stays the menu's until it is lifted, so that the
// window under it sees no half of a tap that left the menu or outlived it.
bool stylusHeld = false;

bool Greyed(const AfxMenuItem& it) { return (it.state & (MF_GRAYED | MF_DISABLED)) != 0; }

// One open level of a tracked menu: its rows, painted, and the highlighted one.
class MenuPopup : public QWidget {
 public:
  explicit MenuPopup(HMENU menu) : QWidget(DeviceScreenWidget()), menu_(menu) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    int width = 0, height = 2 * kBorder;
    bool subMenus = false;
    const QFontMetrics metrics(font());
    for (const AfxMenuItem& it : menu_->items) {
      height += it.separator ? kSeparatorHeight : kRowHeight;
      width = std::max(width, metrics.horizontalAdvance(ToQ(it.text)));
      subMenus |= it.popup != nullptr;
    }
    resize(width + kTextLeft + kTextRight + (subMenus ? kSubMenuMark : 0) + 2 * kBorder, height);
  }

  HMENU Menu() const { return menu_; }
  const AfxMenuItem& Item(int row) const { return menu_->items[static_cast<size_t>(row)]; }
  int Highlight() const { return highlight_; }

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
    const AfxMenuItem& it = Item(row);
    return !it.separator && !it.popup && !Greyed(it);
  }
  bool OpensSubMenu(int row) const { return row >= 0 && Item(row).popup && !Greyed(Item(row)); }

  void SetHighlight(int row) {
    highlight_ = row;
    update();
  }

  // The next row that can be highlighted from the highlighted one in direction `step`, round
  // the menu.
  void MoveHighlight(int step) {
    const int n = static_cast<int>(menu_->items.size());
    int row = highlight_;
    for (int k = 0; k < n; ++k) {
      row = ((row < 0 ? (step > 0 ? -1 : 0) : row) + step + n) % n;
      if (!Item(row).separator) break;
    }
    SetHighlight(row);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(kFrameColour);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    for (size_t i = 0; i < menu_->items.size(); ++i) PaintRow(p, i);
  }

 private:
  void PaintRow(QPainter& p, size_t i) {
    const AfxMenuItem& it = menu_->items[i];
    const QRect r = RowRect(i);
    if (it.separator) {
      p.setPen(kGreyText);
      p.drawLine(r.left() + 2, r.center().y(), r.right() - 2, r.center().y());
      return;
    }
    const bool lit = static_cast<int>(i) == highlight_;
    if (lit) p.fillRect(r, kHighlight);
    p.setPen(Greyed(it) ? kGreyText : lit ? QColor(Qt::white) : QColor(Qt::black));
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

  HMENU menu_;
  int highlight_ = -1;
};

QRect OnScreen(const MenuPopup& popup, const QRect& r) {
  return r.translated(popup.mapTo(DeviceScreenWidget(), QPoint(0, 0)));
}

// The pop-up's left edge beside the parent's row: on its right where it fits, else on its
// left, else against the screen's right edge.
int SubMenuLeft(const QRect& parent, int width) {
  const int screenWidth = ScreenSize().cx;
  if (parent.right() + 1 + width <= screenWidth) return parent.right() + 1;
  if (parent.left() - width >= 0) return parent.left() - width;
  return std::max(0, screenWidth - width);
}

// One tracking of a menu: its open levels, outermost first, the user's choice and the loop
// that waits for it.
struct Tracking {
  HMENU menu = nullptr;
  HWND owner = nullptr;
  bool done = false;
  UINT chosen = 0;
  void* loop = nullptr;
  std::vector<QPointer<MenuPopup>> levels;

  void Finish(UINT command) {
    chosen = command;
    done = true;
    ExitLoop(loop);
  }

  MenuPopup& Innermost() { return *levels.back(); }

  // Closes the levels inside `level`.
  void CloseInside(size_t level) {
    while (levels.size() > level + 1) {
      delete levels.back();
      levels.pop_back();
    }
  }

  void CloseAll() {
    for (QPointer<MenuPopup>& p : levels) delete p;  // unless the screen went first and took them
    levels.clear();
  }

  // Opens the sub-menu of the row of `level` beside it, once the owner has set its commands
  // as each sub-menu is about to show; from a key its first row is highlighted.
  void OpenSubMenu(size_t level, int row, bool byKey) {
    const HMENU sub = levels[level]->Item(row).popup.get();
    if (levels.size() > level + 1 && levels[level + 1]->Menu() == sub) return;
    CloseInside(level);
    ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(row, FALSE));
    // The owner's handler may have ended the menu or taken the owner or the screen away.
    if (done) return;
    if (!FindWindow(owner) || !levels[level]) {
      Finish(0);
      return;
    }
    const MenuPopup& parent = *levels[level];
    auto* popup = new MenuPopup(sub);
    const QRect beside = OnScreen(parent, parent.RowRect(static_cast<size_t>(row)));
    const int top = std::clamp(beside.top() - kBorder, 0, std::max(0, ScreenSize().cy - popup->height()));
    popup->move(SubMenuLeft(OnScreen(parent, parent.rect()), popup->width()), top);
    popup->show();
    popup->raise();
    levels.push_back(popup);
    if (byKey) popup->MoveHighlight(1);
  }

  // The stylus over a row: it is highlighted, its sub-menu opens, and the levels inside that
  // belong to another row close.
  void Point(size_t level, int row) {
    MenuPopup& popup = *levels[level];
    popup.SetHighlight(row);
    if (popup.OpensSubMenu(row))
      OpenSubMenu(level, row, false);
    else
      CloseInside(level);
  }

  // The innermost open level under a device-screen point and its row there (-1 between
  // rows); no level when the point is outside every one.
  struct Hit {
    size_t level = 0;
    int row = -1;
    bool inside = false;
  };
  Hit HitAt(QPoint at) const {
    for (size_t level = levels.size(); level-- > 0;) {
      const QRect frame = OnScreen(*levels[level], levels[level]->rect());
      if (frame.contains(at)) return {level, levels[level]->RowAt(at - frame.topLeft()), true};
    }
    return {};
  }

  // A sub-menu opened by a press may lie under the stylus; the tap's lift, and moves that
  // stay where it was pressed, still belong to the row pressed.
  void Stylus(QEvent::Type type, QPoint at) {
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    const bool still = pressed.inside && (at - pressedAt).manhattanLength() <= kStillPixels;
    const Hit hit = press || !still ? HitAt(at) : pressed;
    if (press) {
      stylusHeld = true;
      if (!hit.inside) {
        Finish(0);
        return;
      }
      pressed = hit;
      pressedAt = at;
    } else if (type == QEvent::MouseButtonRelease) {
      stylusHeld = false;
      pressed = Hit{};
    } else if (still) {
      return;
    } else {
      pressed = Hit{};
    }
    if (!hit.inside || hit.row < 0) return;
    Point(hit.level, hit.row);
    // A choice is made where the stylus is lifted, as on the device.
    if (type == QEvent::MouseButtonRelease && !done && levels[hit.level]->Choosable(hit.row))
      Finish(levels[hit.level]->Item(hit.row).id);
  }

  Hit pressed;
  QPoint pressedAt;

  void Key(int key) {
    MenuPopup& popup = Innermost();
    const int row = popup.Highlight();
    switch (key) {
      case Qt::Key_Up: popup.MoveHighlight(-1); break;
      case Qt::Key_Down: popup.MoveHighlight(1); break;
      case Qt::Key_Right:
        if (popup.OpensSubMenu(row)) OpenSubMenu(levels.size() - 1, row, true);
        break;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (popup.OpensSubMenu(row))
          OpenSubMenu(levels.size() - 1, row, true);
        else if (popup.Choosable(row))
          Finish(popup.Item(row).id);
        break;
      case Qt::Key_Escape:
      case Qt::Key_Left:
        if (levels.size() > 1)
          CloseInside(levels.size() - 2);
        else
          Finish(0);
        break;
      default: break;
    }
  }
};

Tracking* tracking = nullptr;

// The stylus's place on the device screen, from the receiver's own position of the event:
// the top-level window and the widget under the point both give it.
QPoint OnDeviceScreen(QObject* receiver, const QMouseEvent& e) {
  QPointF global = e.globalPosition();
  if (auto* w = qobject_cast<QWidget*>(receiver))
    global = w->mapToGlobal(e.position());
  else if (auto* window = qobject_cast<QWindow*>(receiver))
    global = window->mapToGlobal(e.position());
  return DeviceScreenWidget()->mapFromGlobal(global).toPoint();
}

void RepaintTrackedMenus() {
  if (!tracking) return;
  for (QPointer<MenuPopup>& p : tracking->levels) {
    if (p) p->update();
  }
}

}  // namespace

bool MenuTracking() { return tracking && !tracking->done && !tracking->levels.empty() && tracking->levels.front(); }

// Each event is acted on where it is first seen and taken there, so that Qt never hands it
// on to a widget and no event is acted on twice.
bool MenuInput(QObject* receiver, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: tracking->Key(static_cast<QKeyEvent*>(event)->key()); return true;
    case QEvent::KeyRelease: return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
      // A stylus has no hover: a move counts only while it is down. (Qt also sends moves of
      // its own where a window appears under the pointer's last place.)
      const auto& me = static_cast<const QMouseEvent&>(*event);
      const bool drag = event->type() == QEvent::MouseMove && (me.buttons() & Qt::LeftButton);
      if (drag || me.button() == Qt::LeftButton) tracking->Stylus(event->type(), OnDeviceScreen(receiver, me));
      return true;
    }
    default: return false;
  }
}

bool MenuHoldsStylus(QEvent::Type type) {
  if (!stylusHeld) return false;
  if (type == QEvent::MouseButtonRelease) stylusHeld = false;
  return true;
}

std::vector<MenuRowInfo> TrackedMenuRows() {
  std::vector<MenuRowInfo> rows;
  if (!MenuTracking()) return rows;
  for (size_t level = 0; level < tracking->levels.size(); ++level) {
    const MenuPopup& popup = *tracking->levels[level];
    for (size_t i = 0; i < popup.Menu()->items.size(); ++i) {
      const AfxMenuItem& it = popup.Menu()->items[i];
      const QRect r = OnScreen(popup, popup.RowRect(i));
      rows.push_back({it.separator ? 0u : it.id, it.text, !Greyed(it), (it.state & MF_CHECKED) != 0,
                      CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()), static_cast<int>(level)});
    }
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
    AppendTemplate(target, popup.items, popup.count);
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

namespace {

// The menu that holds `item` and its place there, or null.
HMENU HolderOf(HMENU menu, UINT item, UINT flags, size_t& place) {
  if (!menu) return nullptr;
  if (flags & MF_BYPOSITION) {
    place = item;
    return item <= menu->items.size() ? menu : nullptr;
  }
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const AfxMenuItem& it = menu->items[i];
    if (it.popup) {
      if (HMENU inner = HolderOf(it.popup.get(), item, flags, place)) return inner;
    } else if (!it.separator && it.id == item) {
      place = i;
      return menu;
    }
  }
  return nullptr;
}

bool Showing(HMENU menu) {
  if (!ui::tracking) return false;
  for (const QPointer<ui::MenuPopup>& level : ui::tracking->levels)
    if (level && level->Menu() == menu) return true;
  return false;
}

}  // namespace

BOOL CMenu::InsertMenu(UINT item, UINT flags, UINT_PTR id, LPCTSTR text) {
  size_t place = 0;
  const HMENU holder = HolderOf(m_hMenu, item, flags, place);
  if (!holder || Showing(holder) || (flags & MF_POPUP)) return FALSE;
  AfxMenuItem inserted;
  inserted.id = static_cast<UINT>(id);
  inserted.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
  inserted.separator = (flags & MF_SEPARATOR) != 0;
  if (text) inserted.text = text;
  holder->items.insert(holder->items.begin() + static_cast<std::ptrdiff_t>(place), std::move(inserted));
  return TRUE;
}

BOOL CMenu::DeleteMenu(UINT item, UINT flags) {
  size_t place = 0;
  const HMENU holder = HolderOf(m_hMenu, item, flags, place);
  if (!holder || place >= holder->items.size() || Showing(holder)) return FALSE;
  const AfxMenuItem& it = holder->items[place];
  if (it.popup && ui::tracking && Contains(it.popup.get(), ui::tracking->menu)) return FALSE;
  holder->items.erase(holder->items.begin() + static_cast<std::ptrdiff_t>(place));
  return TRUE;
}

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu || !owns_) return FALSE;
  if (ui::tracking && Contains(m_hMenu, ui::tracking->menu)) AfxEndMenuTracking();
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
  ui::RepaintTrackedMenus();
  return before;
}

UINT CMenu::CheckMenuItem(UINT item, UINT flags) {
  AfxMenuItem* it = ItemAt(m_hMenu, item, flags);
  if (!it) return kMenuItemNotFound;
  const UINT before = it->state & MF_CHECKED;
  it->state = (it->state & ~MF_CHECKED) | (flags & MF_CHECKED);
  ui::RepaintTrackedMenus();
  return before;
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const {
  const AfxMenuItem* it = ItemAt(m_hMenu, item, flags);
  if (!it) return kMenuItemNotFound;
  return it->state | (it->popup ? MF_POPUP : 0) | (it->separator ? MF_SEPARATOR : 0);
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT) {
  if (!m_hMenu || ui::tracking || !owner || AfxExitPending()) return FALSE;
  const HWND ownerWindow = owner->m_hWnd;
  owner->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(m_hMenu), MAKELPARAM(0, FALSE));
  // The owner's handler may have destroyed the menu or the owner.
  if (!m_hMenu || !ui::FindWindow(ownerWindow)) return FALSE;

  ui::Tracking state;
  state.menu = m_hMenu;
  state.owner = ownerWindow;
  auto* popup = new ui::MenuPopup(m_hMenu);
  const CSize screen = ui::ScreenSize();
  popup->move(std::max(0, std::min(x, screen.cx - popup->width())),
              std::max(0, std::min(y, screen.cy - popup->height())));
  popup->raise();
  popup->show();
  state.levels.push_back(popup);
  ui::tracking = &state;
  ui::RunLoop(&state.loop);
  ui::tracking = nullptr;
  state.CloseAll();

  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(state.chosen);
  if (state.chosen == 0) return FALSE;
  ::PostMessage(ownerWindow, WM_COMMAND, state.chosen, 0);
  return TRUE;
}

CMenu* AfxTrackedMenu() { return ui::tracking ? CMenu::FromHandle(ui::tracking->menu) : nullptr; }

void AfxEndMenuTracking() {
  if (ui::tracking && !ui::tracking->done) ui::tracking->Finish(0);
}
