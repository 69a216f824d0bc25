// CListCtrl (report view) over QTreeWidget, and CImageList.
#include <QHeaderView>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTreeWidget>

#include "gdi.h"
#include "lists.h"

namespace ui {
namespace {

// Holds a row's image number in column 0. The QIcon cannot give the number back, and GetItem and
// RedrawItems need it.
constexpr int kImageRole = Qt::UserRole;
constexpr int kSmallIcon = 16;

// A flat list of rows: no root decoration, rows of one height, icons of 16 x 16. The
// selection's changes go to the parent as LVN_ITEMCHANGED (also those the program makes,
// as on the device), a click as NM_CLICK once the stylus is lifted.
class ListViewWidget : public QTreeWidget {
 public:
  ListViewWidget(QWidget* parent, DWORD style) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setIconSize(QSize(kSmallIcon, kSmallIcon));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setColumnCount(1);
    setHeaderHidden(style & LVS_NOCOLUMNHEADER);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Lets columns be as narrow as their contents or the program ask; resizeEvent raises the
    // minimum again while there is a single column.
    header()->setMinimumSectionSize(0);
    // Rows that lose the selection are reported before rows that gain it. Moving from row 2 to row
    // 5 sends row 2 with LVIS_SELECTED as its old state, then row 5 with it as its new state.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& on, const QItemSelection& off) {
              for (const QModelIndex& i : off.indexes()) ItemChanged(i.row(), 0, LVIS_SELECTED);
              for (const QModelIndex& i : on.indexes()) ItemChanged(i.row(), LVIS_SELECTED, 0);
            });
  }

 protected:
  // A single column spans at least the list's width, so a selected row is marked across.
  void resizeEvent(QResizeEvent* e) override {
    QTreeWidget::resizeEvent(e);
    if (columnCount() == 1) header()->setMinimumSectionSize(viewport()->width());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Qt finishes its own handling of the release before the parent hears of the click.
    QTreeWidget::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton) return;
    WindowRecord* rec = WindowOfWidget(this);
    if (!rec) return;
    const QPoint at = e->position().toPoint();
    const QModelIndex index = indexAt(at);
    // Qt gives the position relative to the viewport, which lies below the header; the parent gets
    // it relative to the whole control.
    const QPoint inList = viewport()->mapTo(this, at);
    NMITEMACTIVATE click{};
    // A click beside or below the rows is still reported, with item -1.
    click.iItem = index.isValid() ? index.row() : -1;
    click.ptAction = POINT{inList.x(), inList.y()};
    NotifyParent(*rec, click.hdr, NM_CLICK);
  }

 private:
  void ItemChanged(int row, UINT now, UINT before) {
    WindowRecord* rec = WindowOfWidget(this);
    if (!rec) return;
    NMLISTVIEW change{};
    change.iItem = row;
    change.uNewState = now;
    change.uOldState = before;
    change.uChanged = LVIF_STATE;
    NotifyParent(*rec, change.hdr, LVN_ITEMCHANGED);
  }
};

// Null for an unknown handle or a widget of another kind, so the CListCtrl methods test this one
// result for both.
ListViewWidget* ViewOf(HWND hwnd) {
  WindowRecord* rec = FindWindow(hwnd);
  return rec ? dynamic_cast<ListViewWidget*>(rec->widget) : nullptr;
}

// Null also when the row does not exist, so callers need no range check of their own.
QTreeWidgetItem* ItemOf(HWND hwnd, int index) {
  ListViewWidget* view = ViewOf(hwnd);
  return view && index >= 0 && index < view->topLevelItemCount() ? view->topLevelItem(index) : nullptr;
}

// An empty image keeps its room, so that the texts of all rows line up.
QIcon IconOf(const CImageList* images, int index) {
  const HICON icon = images ? images->ExtractIcon(index) : nullptr;
  if (icon) return QIcon(QPixmap::fromImage(icon->image));
  QPixmap empty(kSmallIcon, kSmallIcon);
  empty.fill(Qt::transparent);
  return QIcon(empty);
}

}  // namespace

QWidget* NewListViewWidget(QWidget* parent, DWORD style) { return new ListViewWidget(parent, style); }

// Fills in the header itself, so callers set just the fields after it. The parent receives the
// header's address and reaches the rest of the structure through it; that structure is a local of
// the caller, valid only until the call returns.
void NotifyParent(const WindowRecord& control, NMHDR& header, UINT code) {
  header = NMHDR{control.hwnd, control.id, code};
  ::SendMessage(control.parent, WM_NOTIFY, control.id, reinterpret_cast<LPARAM>(&header));
}

}  // namespace ui

BOOL CImageList::Create(int cx, int cy, UINT, int initial, int) {
  size_ = CSize(cx, cy);
  icons_.clear();
  // The initial count merely reserves room and the list starts empty. A negative count must become
  // 0 first, as the cast to size_t would turn it into a huge number.
  icons_.reserve(static_cast<size_t>(std::max(initial, 0)));
  return TRUE;
}

int CImageList::Add(HICON icon) {
  icons_.push_back(icon);
  return GetImageCount() - 1;
}

BOOL CImageList::Replace(int index, HICON icon) {
  if (index < 0 || index >= GetImageCount()) return FALSE;
  icons_[static_cast<size_t>(index)] = icon;
  return TRUE;
}

// Null for a number outside the list, which IconOf turns into a blank image of the usual size.
HICON CImageList::ExtractIcon(int index) const {
  return index >= 0 && index < GetImageCount() ? icons_[static_cast<size_t>(index)] : nullptr;
}

BOOL CImageList::DeleteImageList() {
  icons_.clear();
  return TRUE;
}

CImageList* CListCtrl::SetImageList(CImageList* list, int which) {
  if (which != LVSIL_SMALL) return nullptr;
  // The control keeps the pointer and reads it again for each later icon, so the image list must
  // live as long as it is set here.
  CImageList* previous = std::exchange(smallImages_, list);
  // Rows carry icons made from the previous list, so they are rebuilt from their stored image
  // numbers. With no rows the range is 0 to -1 and nothing happens.
  RedrawItems(0, GetItemCount() - 1);
  return previous;
}

int CListCtrl::InsertColumn(int column, LPCTSTR heading, int, int width) {
  ui::ListViewWidget* view = ui::ViewOf(m_hWnd);
  if (!view || column < 0) return -1;
  const int count = view->columnCount();
  // A new list has one empty column already: the first insert names it.
  const bool first = column == 0 && view->headerItem()->text(0).isEmpty();
  if (!first) {
    view->setColumnCount(count + 1);
    // resizeEvent may have set the minimum to the full list width for a single column; without
    // this reset the width set below could not go under it.
    view->header()->setMinimumSectionSize(0);
  }
  // A number past the end means the column just added: with 2 columns before the call, 9 becomes
  // 2.
  const int at = first ? 0 : std::min(column, count);
  view->headerItem()->setText(at, ui::ToQ(heading ? heading : u""));
  if (width >= 0) {
    // A section in ResizeToContents mode is sized by Qt alone, so the mode must change before a
    // width can hold. A negative width leaves the column fitting its contents.
    view->header()->setSectionResizeMode(at, QHeaderView::Interactive);
    view->setColumnWidth(at, width);
  }
  return at;
}

// Reserves nothing: rows come into being one by one in InsertItem, and GetItemCount counts those.
void CListCtrl::SetItemCount(int) {}

int CListCtrl::GetItemCount() const {
  ui::ListViewWidget* view = ui::ViewOf(m_hWnd);
  return view ? view->topLevelItemCount() : 0;
}

int CListCtrl::InsertItem(int index, LPCTSTR text, int image) {
  ui::ListViewWidget* view = ui::ViewOf(m_hWnd);
  if (!view || index < 0) return -1;
  // An index past the end appends, so the row returned can differ from the one asked for: 10 in a
  // list of 3 gives 3.
  index = std::min(index, view->topLevelItemCount());
  auto* item = new QTreeWidgetItem;
  item->setText(0, ui::ToQ(text ? text : u""));
  // Stored even when no image list is set yet; SetImageList then finds the number and builds the
  // icon.
  item->setData(0, ui::kImageRole, image);
  item->setIcon(0, ui::IconOf(smallImages_, image));
  view->insertTopLevelItem(index, item);
  return index;
}

BOOL CListCtrl::SetItem(const LVITEM* lv) {
  QTreeWidgetItem* item = ui::ItemOf(m_hWnd, lv->iItem);
  // The column must exist already; an item does not add columns to the list.
  if (!item || lv->iSubItem < 0 || lv->iSubItem >= item->treeWidget()->columnCount()) return FALSE;
  if (lv->mask & LVIF_TEXT) item->setText(lv->iSubItem, ui::ToQ(lv->pszText ? lv->pszText : u""));
  // Images belong to column 0; for another column the image is passed over and the call still
  // succeeds.
  if ((lv->mask & LVIF_IMAGE) && lv->iSubItem == 0) {
    item->setData(0, ui::kImageRole, lv->iImage);
    item->setIcon(0, ui::IconOf(smallImages_, lv->iImage));
  }
  // The row was checked above, so the index cannot be negative here, which SetItemState would take
  // as all rows.
  if (lv->mask & LVIF_STATE) SetItemState(lv->iItem, lv->state, lv->stateMask);
  return TRUE;
}

BOOL CListCtrl::SetItem(int index, int subItem, UINT mask, LPCTSTR text, int image, UINT state, UINT stateMask,
                        LPARAM) {
  const LVITEM lv{mask, index, subItem, state, stateMask, text, image};
  return SetItem(&lv);
}

BOOL CListCtrl::GetItem(LVITEM* lv) const {
  QTreeWidgetItem* item = ui::ItemOf(m_hWnd, lv->iItem);
  if (!item) return FALSE;
  // The image is the row's own, from column 0, whichever sub-item is asked for.
  if (lv->mask & LVIF_IMAGE) lv->iImage = item->data(0, ui::kImageRole).toInt();
  if (lv->mask & LVIF_STATE) lv->state = GetItemState(lv->iItem, lv->stateMask);
  return TRUE;
}

CString CListCtrl::GetItemText(int index, int subItem) const {
  QTreeWidgetItem* item = ui::ItemOf(m_hWnd, index);
  return item ? ui::FromQ(item->text(subItem)) : CString();
}

UINT CListCtrl::GetItemState(int index, UINT mask) const {
  ui::ListViewWidget* view = ui::ViewOf(m_hWnd);
  QTreeWidgetItem* item = ui::ItemOf(m_hWnd, index);
  // An item is found only through an existing view, so the view needs no test of its own below.
  if (!item) return 0;
  UINT state = 0;
  if (item->isSelected()) state |= LVIS_SELECTED;
  if (view->currentItem() == item) state |= LVIS_FOCUSED;
  return state & mask;
}

// Changes just the states named in the mask: state 0 with mask LVIS_SELECTED deselects, while mask
// 0 changes nothing. A change of selection reaches the parent as LVN_ITEMCHANGED before this
// returns.
BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
  ui::ListViewWidget* view = ui::ViewOf(m_hWnd);
  if (!view) return FALSE;
  // A negative index stands for all rows; in an empty list the loop then does not run and the
  // answer is TRUE.
  const int first = index < 0 ? 0 : index, last = index < 0 ? view->topLevelItemCount() - 1 : index;
  if (index >= view->topLevelItemCount()) return FALSE;
  for (int i = first; i <= last; ++i) {
    QTreeWidgetItem* item = view->topLevelItem(i);
    if (mask & LVIS_FOCUSED) {
      // NoUpdate moves the focus without touching the selection, as the two states are set
      // separately. Taking the focus away acts only on the row that has it, so other rows cannot
      // lose it by mistake.
      if (state & LVIS_FOCUSED)
        view->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
      else if (view->currentItem() == item)
        view->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
    }
    if (mask & LVIS_SELECTED) item->setSelected(state & LVIS_SELECTED);
  }
  return TRUE;
}

int CListCtrl::GetNextItem(int start, int flags) const {
  const int count = GetItemCount();
  // The search begins after the start row, so -1 covers the whole list. With only row 4 selected,
  // LVNI_SELECTED from -1 gives 4, and from 4 gives -1, which ends a caller's loop.
  for (int i = std::max(start + 1, 0); i < count; ++i) {
    if (!(flags & LVNI_SELECTED) || GetItemState(i, LVIS_SELECTED)) return i;
  }
  return -1;
}

BOOL CListCtrl::DeleteAllItems() {
  ui::ListViewWidget* view = ui::ViewOf(m_hWnd);
  if (!view) return FALSE;
  // Removes the rows; the columns and their headings stay.
  view->clear();
  return TRUE;
}

// Builds the icons anew from the image list, which a row needs after CImageList::Replace because
// its QIcon has its own copy of the picture. It stops at the first missing row: for 1 to 5 in a
// list of 3, rows 1 and 2 are renewed and the answer is FALSE.
BOOL CListCtrl::RedrawItems(int first, int last) {
  for (int i = std::max(first, 0); i <= last; ++i) {
    QTreeWidgetItem* item = ui::ItemOf(m_hWnd, i);
    if (!item) return FALSE;
    item->setIcon(0, ui::IconOf(smallImages_, item->data(0, ui::kImageRole).toInt()));
  }
  return TRUE;
}

LRESULT CListCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  ui::ListViewWidget* view = ui::ViewOf(m_hWnd);
  if (view && message == WM_KEYDOWN && wParam == VK_SPACE) {
    // Space selects the focused row and never deselects it; the key is used up even when no row
    // has the focus.
    if (QTreeWidgetItem* item = view->currentItem()) item->setSelected(true);
    return 0;
  }
  // Acts on single steps to the left or right; other scroll requests are taken without effect and
  // do not reach the base class.
  if (view && message == WM_HSCROLL) {
    const UINT request = LOWORD(wParam);
    if (request == SB_LINELEFT) view->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (request == SB_LINERIGHT) view->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    return 0;
  }
  return CWnd::DefWindowProc(message, wParam, lParam);
}
