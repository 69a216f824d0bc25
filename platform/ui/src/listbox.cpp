// CListBox over QListWidget.
#include <QListWidget>
#include <QScrollBar>

#include "lists.h"

namespace ui {
namespace {

// The horizontal extent decides whether long lines scroll sideways: Qt measures the lines
// itself, so the scroll bar is allowed only while the extent is wider than the list.
class ListBoxWidget : public QListWidget {
 public:
  explicit ListBoxWidget(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    // Both signals are emitted by this widget itself, so the QSignalBlocker in InsertString,
    // ResetContent and SetCurSel keeps changes the program makes from reaching the parent as
    // LBN_SELCHANGE.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] { Command(LBN_SELCHANGE); });
    connect(this, &QListWidget::itemDoubleClicked, this, [this] { Command(LBN_DBLCLK); });
  }
  // In pixels; 0 until SetHorizontalExtent is called, which keeps the scroll bar off.
  int extent = 0;

  // Has to run after either side of the comparison changes, the extent or the list's width. An
  // extent of 300 in a viewport of 200 allows the bar; an extent of exactly 200 does not.
  void ApplyExtent() {
    setHorizontalScrollBarPolicy(extent > viewport()->width() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QListWidget::resizeEvent(e);
    ApplyExtent();
  }

 private:
  void Command(UINT code) {
    if (WindowRecord* rec = WindowOfWidget(this))
      ::SendMessage(rec->parent, WM_COMMAND, MAKEWPARAM(rec->id, code), static_cast<LPARAM>(rec->hwnd.id));
  }
};

// Null for an unknown handle and for a window whose widget is of another kind; the CListBox
// methods turn that into LB_ERR, 0 or no action.
ListBoxWidget* ListOf(HWND hwnd) {
  WindowRecord* rec = FindWindow(hwnd);
  return rec ? dynamic_cast<ListBoxWidget*>(rec->widget) : nullptr;
}

}  // namespace

QWidget* NewListBoxWidget(QWidget* parent) { return new ListBoxWidget(parent); }

}  // namespace ui

int CListBox::GetCount() const {
  ui::ListBoxWidget* list = ui::ListOf(m_hWnd);
  return list ? list->count() : LB_ERR;
}

int CListBox::AddString(LPCTSTR text) { return InsertString(-1, text); }

int CListBox::InsertString(int index, LPCTSTR text) {
  ui::ListBoxWidget* list = ui::ListOf(m_hWnd);
  if (!list || index > list->count()) return LB_ERR;
  if (index < 0) index = list->count();
  const QSignalBlocker quiet(list);
  list->insertItem(index, ui::ToQ(text ? text : u""));
  return index;
}

void CListBox::ResetContent() {
  if (ui::ListBoxWidget* list = ui::ListOf(m_hWnd)) {
    const QSignalBlocker quiet(list);
    list->clear();
  }
}

// On LB_ERR the caller's text stays untouched.
int CListBox::GetText(int index, CString& text) const {
  ui::ListBoxWidget* list = ui::ListOf(m_hWnd);
  if (!list || index < 0 || index >= list->count()) return LB_ERR;
  text = ui::FromQ(list->item(index)->text());
  return text.GetLength();
}

int CListBox::GetCurSel() const {
  ui::ListBoxWidget* list = ui::ListOf(m_hWnd);
  if (!list) return LB_ERR;
  // Read from the selection, not from Qt's current row, which can outlive it: SetCurSel(-1) clears
  // the selection but leaves the current row where it was.
  const QModelIndexList selected = list->selectionModel()->selectedIndexes();
  return selected.isEmpty() ? LB_ERR : selected.front().row();
}

int CListBox::SetCurSel(int index) {
  ui::ListBoxWidget* list = ui::ListOf(m_hWnd);
  if (!list) return LB_ERR;
  const QSignalBlocker quiet(list);
  // Any index without a line clears the selection, but only -1 counts as success.
  if (index < 0 || index >= list->count()) {
    list->clearSelection();
    return index == -1 ? 0 : LB_ERR;
  }
  list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  list->scrollToItem(list->item(index));
  return index;
}

void CListBox::SetHorizontalExtent(int pixels) {
  if (ui::ListBoxWidget* list = ui::ListOf(m_hWnd)) {
    list->extent = pixels;
    list->ApplyExtent();
  }
}

int CListBox::GetHorizontalExtent() const {
  ui::ListBoxWidget* list = ui::ListOf(m_hWnd);
  return list ? list->extent : 0;
}
