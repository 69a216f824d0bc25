// Menus: menu bars and pop-ups built from the program's menu tables or item by item, the
// enable and check state of their commands, and pop-ups tracked at a point of the screen.
#pragma once

#include <cstddef>

#include "ui/afxwnd.h"

struct AfxMenuData;
using HMENU = AfxMenuData*;

// A menu table: pop-ups of command ids and texts; a pop-up without a title stands for
// commands of the bar itself. An item with a pop-up opens that pop-up as its sub-menu.
struct AfxMenuPopupTemplate;
struct AfxMenuItemTemplate {
  UINT id;
  LPCTSTR text;
  const AfxMenuPopupTemplate* popup = nullptr;
};
struct AfxMenuPopupTemplate {
  LPCTSTR title;
  const AfxMenuItemTemplate* items;
  size_t count;
};
// The item of a pop-up within a pop-up, under the inner pop-up's title.
constexpr AfxMenuItemTemplate AfxSubMenu(const AfxMenuPopupTemplate& popup) { return {0, popup.title, &popup}; }
struct AfxMenuTemplate {
  UINT id;
  const AfxMenuPopupTemplate* popups;
  size_t count;
};

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;
// What EnableMenuItem, CheckMenuItem and GetMenuState give for a command not in the menu.
constexpr UINT kMenuItemNotFound = 0xFFFFFFFF;

constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_RETURNCMD = 0x0100;

class CMenu {
 public:
  CMenu() = default;
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;
  // Destroys the menu this object loaded or created; a sub-menu's object owns nothing.
  ~CMenu();

  HMENU m_hMenu = nullptr;
  HMENU GetSafeHmenu() const { return m_hMenu; }
  // The object of a menu handle (each menu has one for its lifetime); null for null.
  static CMenu* FromHandle(HMENU menu);

  // FALSE when the resources hold no menu `id`.
  BOOL LoadMenu(UINT id);
  BOOL CreatePopupMenu();
  // MF_STRING with a command id and text, MF_POPUP with the sub-menu's handle as the id
  // (the sub-menu then belongs to this menu), or MF_SEPARATOR.
  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr);
  // Inserts an item before the one at `item` (by position, or by command within the menu
  // that holds it; a position at the end appends), with AppendMenu's flags but no sub-menu.
  // Neither changes a pop-up that is showing: rows are set as it is about to show.
  BOOL InsertMenu(UINT item, UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr);
  // Removes the item (a sub-menu with it), by position or by command.
  BOOL DeleteMenu(UINT item, UINT flags);
  BOOL DestroyMenu();

  int GetMenuItemCount() const;
  // The command at a position; 0xFFFFFFFF for a sub-menu or a position outside the menu.
  UINT GetMenuItemID(int position) const;
  // The sub-menu at a position, or null.
  CMenu* GetSubMenu(int position) const;
  int GetMenuString(UINT item, CString& text, UINT flags) const;
  // By command (searched in the sub-menus too) or by position. The previous state
  // (MF_GRAYED, MF_DISABLED), or kMenuItemNotFound.
  UINT EnableMenuItem(UINT item, UINT flags);
  // The previous check state, or kMenuItemNotFound.
  UINT CheckMenuItem(UINT item, UINT flags);
  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP and MF_SEPARATOR bits, or kMenuItemNotFound.
  UINT GetMenuState(UINT item, UINT flags) const;

  // Sends WM_INITMENUPOPUP to the owner, then shows the pop-up with its top-left at the
  // device-screen point (moved in when it would pass the screen's edge) and waits for the
  // user: a tap on an enabled item (or Enter on the highlighted one) chooses it, a tap
  // outside every open pop-up or Esc on the outermost leaves it. A sub-menu opens beside
  // its row when the stylus touches or moves over the row, or on Right or Enter; the owner
  // gets WM_INITMENUPOPUP for it (wParam its handle, lParam its position) each time; Esc
  // and Left close the innermost one. With TPM_RETURNCMD the chosen command (0 when left);
  // otherwise the command is posted to the owner as WM_COMMAND and the result is TRUE when
  // one was chosen.
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);

 private:
  bool owns_ = false;
};

// The menu tracked at the moment; null when none.
CMenu* AfxTrackedMenu();
// Leaves the tracked menu as a tap outside it would (tests, shutdown).
void AfxEndMenuTracking();

// WM_INITMENUPOPUP: the menu being opened, its position in its parent and the system-menu
// flag.
#define ON_WM_INITMENUPOPUP()                                                                        \
  {WM_INITMENUPOPUP, 0, 0, 0, [](AFX_THUNK_ARGS) -> LRESULT {                                        \
     AFX_SELF->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(w)), LOWORD(l), HIWORD(l)); \
     return 0;                                                                                       \
   }},
