// List controls: the one-column list box, and the report list view with its image list of
// small icons. Notifications reach the parent synchronously, as on the device.
#pragma once

#include <vector>

#include "ui/afxgdi.h"
#include "ui/afxwnd.h"

// WM_NOTIFY carries a pointer to this header (or to a structure that begins with it).
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};

constexpr UINT NM_CLICK = static_cast<UINT>(-2);
constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);

constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_STATE = 0x0008;
constexpr int LVNI_ALL = 0x0000;
constexpr int LVNI_SELECTED = 0x0002;
constexpr int LVSIL_SMALL = 1;
// The report list shows no column header.
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;

// NM_CLICK: the item under the stylus (-1 for none) and the point in the list.
struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
};

// LVN_ITEMCHANGED: one item's state before and after.
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};

struct LVITEM {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPCTSTR pszText;
  int iImage;
};

constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;
constexpr int LB_ERR = -1;

// WM_HSCROLL's request in the low word of wParam.
constexpr UINT SB_LINELEFT = 0;
constexpr UINT SB_LINERIGHT = 1;

constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_MASK = 0x0001;

// ON_NOTIFY(code, id, fn): fn(NMHDR*, LRESULT*).
#define ON_NOTIFY(code, id, fn)                                                                                      \
  {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), [](AFX_THUNK_ARGS) -> LRESULT { \
     LRESULT result = 0;                                                                                             \
     AFX_SELF->fn(reinterpret_cast<NMHDR*>(l), &result);                                                             \
     return result;                                                                                                  \
   }},
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)

// One column of text lines with one selected line. Selection changes made by the program
// send no LBN_SELCHANGE, as on the device.
class CListBox : public CWnd {
 public:
  int GetCount() const;
  // The new line's index; InsertString at -1 appends.
  int AddString(LPCTSTR text);
  int InsertString(int index, LPCTSTR text);
  void ResetContent();
  // The text's length, LB_ERR for an index outside the list.
  int GetText(int index, CString& text) const;
  // The selected line, LB_ERR when none.
  int GetCurSel() const;
  // -1 clears the selection; LB_ERR for an index outside the list.
  int SetCurSel(int index);
  // Lines wider than the list scroll sideways up to this width in pixels.
  void SetHorizontalExtent(int pixels);
  int GetHorizontalExtent() const;
};

// Icons of one size; an index names each.
class CImageList {
 public:
  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // The new image's index. A null icon keeps its place as an empty image, so that image
  // i stays line i's in lists that give each line its own image.
  int Add(HICON icon);
  BOOL Replace(int index, HICON icon);
  // Null for an index outside the list.
  HICON ExtractIcon(int index) const;
  int GetImageCount() const { return static_cast<int>(icons_.size()); }
  CSize GetIconSize() const { return size_; }
  BOOL DeleteImageList();

 private:
  std::vector<HICON> icons_;
  CSize size_;
};

// A report list of one or more columns; each item shows its small icon in front of the
// first column's text.
class CListCtrl : public CWnd {
 public:
  // Only the small image list is shown; the previous list is returned.
  CImageList* SetImageList(CImageList* list, int which);
  int InsertColumn(int column, LPCTSTR heading, int format = 0, int width = -1);
  // The program's count of items to come; the list grows as items are inserted.
  void SetItemCount(int count);
  int GetItemCount() const;
  // The new item's index (appended past the end); -1 on failure.
  int InsertItem(int index, LPCTSTR text, int image = -1);
  BOOL SetItem(const LVITEM* item);
  BOOL SetItem(int index, int subItem, UINT mask, LPCTSTR text, int image, UINT state, UINT stateMask, LPARAM);
  BOOL GetItem(LVITEM* item) const;
  CString GetItemText(int index, int subItem) const;
  UINT GetItemState(int index, UINT mask) const;
  // Index -1 sets the state of every item.
  BOOL SetItemState(int index, UINT state, UINT mask);
  // The next item after `start` (-1: from the first) with the flags' state, -1 when none.
  int GetNextItem(int start, int flags) const;
  BOOL DeleteAllItems();
  // Shows the items' images afresh from the image list.
  BOOL RedrawItems(int first, int last);

 protected:
  // Space selects the focused item; WM_HSCROLL scrolls a line left or right.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CImageList* smallImages_ = nullptr;
};
