/*
 * Shows one page of a longer menu as large buttons above three soft keys and reports the choice to
 * the caller. The caller sets the menu kind, first item, labels and enabled flags beforehand;
 * OnInitDialog then fixes the page's item count and lays everything out. Key presses become posted
 * commands or focus moves, and the command handlers store a result and go through Close. Paging
 * also ends the dialog, with a page code as the result.
 */
#include "frame/button_menu_dlg.h"

#include <algorithm>

#include "frame/key_state.h"
#include "frame/program_title.h"
#include "resources/resource.h"

// Runs parallel to MainMenuCommands: one index serves both, so entries must be added, moved or
// removed in both tables together. The extern gives these const tables external linkage.
extern const CString MainMenuLabels[kMainMenuItems] = {
    u"Address",      u"Point of Interest", u"Saved Place",     u"Home",
    u"2D/3D View",   u"Text Directions",   u"GPS Information", u"Show Destination",
    u"Save a Place", u"Delete Favorites",  u"Clear Route",     u"Options...",
    u"Flowwatch",    u"Placeseek",         u"Mapfetch",        u"Trailcast",
};
extern const UINT MainMenuCommands[kMainMenuItems] = {
    ID_FIND_ADDRESS_DESTINATION,
    ID_FIND_POI_DESTINATION,
    ID_CHOOSE_PLACE,
    ID_GO_HOME,
    ID_BIRD_VIEW,
    ID_TEXT_DIRECTIONS,
    ID_VIEW_GPS_INFORMATION,
    ID_VIEW_DESTINATION,
    ID_SAVE_A_PLACE,
    ID_DELETE_FAVORITES,
    ID_CLEAR_ROUTE,
    ID_OPTIONS,
    ID_FLOWWATCH,
    ID_PLACESEEK,
    ID_MAPFETCH,
    ID_TRAILCAST,
};
// Repeated texts are separate entries, since an item is known by its position and not by its
// label.
extern const CString FindMenuLabels[kFindMenuItems] = {
    u"Cash",
    u"Food",
    u"Fuel",
    u"Hotel",
    u"City Name",
    u"Zip/Postal Code",
    u"Street Name",
    u"Favorites",
    u"Recent Destinations",
    u"Outlook Contacts",
    u"GPS/Map Center",
    u"Current Destination",
    u"Current Origin",
    u"Latitude/Longitude",
    u"Save as Favorite",
    u"Save as Home",
    u"Save to Contact",
    u"City Name",
    u"Zip/Postal Code",
    u"GPS/Map Center",
    u"Near Me",
    u"Near Destination",
    u"Country",
    u"Other State",
    u"Corridor Map",
    u"Area Map",
};

namespace {

constexpr int kItemSlots = 6;
constexpr int kSoftKeyWidth = 89;
constexpr int kSoftKeyHeight = 29;
constexpr int kSoftKeyRow = 30;  // the soft keys' top, from the bottom
constexpr int kCancelX = 91;
constexpr int kCancelMargin = 182;
constexpr int kOkOffset = 90;
// The item area leaves the soft-key row and a pixel below the items.
constexpr int kItemAreaReserve = 31;
constexpr int kWideFrom = 241;
constexpr int kSquareUpTo = 220;
constexpr int kItemFontPixels = 16;
constexpr int kResultChosen = 1;
constexpr int kResultCancel = 2;

struct Layout {
  int mode;
  int margin;
  int unit;
};

// A width of 240 is still narrow: 240 by 320 gives mode 0 with margin 4 and gap unit 2, while 240
// by 220 gives mode 2.
Layout LayoutFor(int width, int height) {
  if (width < kWideFrom) return height <= kSquareUpTo ? Layout{2, 2, 1} : Layout{0, 4, 2};
  return Layout{1, 6, 1};
}

bool IsArrow(WPARAM key) { return key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN; }

}  // namespace

// OK and Cancel need no entries here; they arrive through the OnOK and OnCancel overrides.
BEGIN_MESSAGE_MAP(CButtonMenuDlg, CDialog)
ON_COMMAND_RANGE(IDC_MENU_ITEM_FIRST, IDC_MENU_ITEM_FIRST + kItemSlots - 1, OnItem)
ON_BN_CLICKED(IDC_MENU_PREVIOUS, OnPreviousPage)
ON_WM_TIMER()
END_MESSAGE_MAP()

CButtonMenuDlg::CButtonMenuDlg(CWnd* parent) : CDialog(IDD_BUTTON_MENU, parent) {}

CButtonMenuDlg::~CButtonMenuDlg() = default;

// The main menu shows whatever is left of its table, the find menu as many items as the caller
// asked for; both are cut to the table's end and to one page. A first item outside the table gives
// an empty page.
int CButtonMenuDlg::VisibleCount() const {
  const int tableSize = mainMenuKind ? kMainMenuItems : kFindMenuItems;
  if (firstItem < 0 || firstItem >= tableSize) return 0;
  const int wanted = mainMenuKind ? tableSize - firstItem : itemCount;
  return std::clamp(std::min(wanted, tableSize - firstItem), 0, kPageItems);
}

// The index is the position in the whole table, not on the page; a label set by the caller wins
// over the table's text.
CString CButtonMenuDlg::LabelOf(int item) const {
  if (!labels[item].IsEmpty()) return labels[item];
  return mainMenuKind ? MainMenuLabels[item] : FindMenuLabels[item];
}

BOOL CButtonMenuDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CRect client;
  GetClientRect(client);
  const int w = client.Width(), h = client.Height();
  if (CWnd* back = GetDlgItem(IDC_MENU_PICTURE)) back->MoveWindow(0, 0, w, h);
  const Layout layout = LayoutFor(w, h);
  layoutMode = layout.mode;
  // From here on itemCount is the clamped count, which OnItem and MoveItemFocus rely on as their
  // bound.
  itemCount = VisibleCount();
  PlaceItems(w, h, layout.margin, layout.unit, itemCount);
  PlaceSoftKeys(w, h);
  SetTimer(kTimer, 300);
  if (!title.IsEmpty()) SetWindowText(title);
  if (CWnd* top = GetDlgItem(IDC_MENU_ITEM_FIRST); top && itemCount > 0) top->SetFocus();
  // FALSE tells the dialog manager that the focus has been set here and must not be moved to the
  // default control.
  return FALSE;
}

// The page's items share the area above the soft keys, centred when fewer than four.
void CButtonMenuDlg::PlaceItems(int width, int height, int margin, int unit, int count) {
  LOGFONT font{};
  font.lfHeight = -kItemFontPixels;
  font.lfWeight = FW_BOLD;
  // The font is a member because the buttons only refer to it and it must live as long as they do.
  itemFont_.CreateFontIndirect(&font);
  // Fewer items get wider gaps. With four to a page, height 320 and unit 2, a full page has gap 2,
  // item height (320 - 10 - 31) / 4 = 69 and tops at 3, 74, 145 and 216, ending at 285, above the
  // soft keys at 290. Two items have gap 6, height 64 and tops at 73 and 143.
  const int gap = (kPageItems + 1 - count) * unit;
  const int itemHeight = (height - 5 * gap - kItemAreaReserve) / kPageItems;
  int y = ((kPageItems - count) * itemHeight) / 2 + (3 * gap) / 2;
  for (int n = 0; n < kItemSlots; ++n) {
    CWnd* button = GetDlgItem(IDC_MENU_ITEM_FIRST + n);
    if (!button) continue;
    // Unused slots shrink to one pixel and are disabled, so the arrows pass them by.
    if (n >= count) {
      button->MoveWindow(1, 1, 1, 1);
      button->SetWindowText(u"");
      button->EnableWindow(FALSE);
      continue;
    }
    const int item = firstItem + n;
    button->MoveWindow(margin, y, width - 2 * margin, itemHeight);
    button->SetFont(&itemFont_);
    button->SetWindowText(LabelOf(item));
    button->EnableWindow(enabled[item] != 0);
    y += itemHeight + gap;
  }
}

// Faces first: loading them sizes a button to its face, and the layout sizes it again.
void CButtonMenuDlg::PlaceSoftKeys(int width, int height) {
  // The order must match kPrevious, kCancel and kOk, which index the same array below.
  const int ids[kButtons] = {IDC_MENU_PREVIOUS, IDCANCEL, IDOK};
  for (int i = 0; i < kButtons; ++i) {
    buttons_[i] = std::make_unique<CBitmapButton>();
    buttons_[i]->AutoLoad(static_cast<UINT>(ids[i]), this);
  }
  // On the main menu's first page the key opens the full menu instead of a previous page.
  if (mainMenuKind && firstItem == 0)
    buttons_[kPrevious]->LoadBitmaps(IDB_MENU_KEY_UP, IDB_MENU_KEY_DOWN, IDB_MENU_KEY_UP, IDB_MENU_KEY_DOWN);
  if (width < kWideFrom)
    buttons_[kCancel]->LoadBitmaps(IDB_NARROW_CANCEL_UP, IDB_NARROW_CANCEL_DOWN, IDB_NARROW_CANCEL_DOWN,
                                   IDB_NARROW_CANCEL_UP);
  const int top = height - kSoftKeyRow;
  buttons_[kPrevious]->MoveWindow(1, top, kSoftKeyWidth, kSoftKeyHeight);
  // Cancel takes the width the outer keys leave: at 240 it spans 91 to 149, and OK starts at 150.
  buttons_[kCancel]->MoveWindow(kCancelX, top, width - kCancelMargin, kSoftKeyHeight);
  buttons_[kOk]->MoveWindow(width - kOkOffset, top, kSoftKeyWidth, kSoftKeyHeight);
  // Later find pages offer no further page, so OK is off there.
  if (!mainMenuKind && firstItem != 0) buttons_[kOk]->EnableWindow(FALSE);
}

// The timer only marks the dialog's first moments; its first tick ends it.
void CButtonMenuDlg::OnTimer(UINT_PTR id) {
  if (id == kTimer) KillTimer(kTimer);
}

// The handlers set result before calling this. Cancelling leaves result as it was, so the dialog's
// return value must be checked first.
void CButtonMenuDlg::Close(int dialogResult) {
  for (auto& button : buttons_) button.reset();
  if (!title.IsEmpty()) SetWindowText(kProgramTitle);
  EndDialog(dialogResult);
}

void CButtonMenuDlg::OnItem(UINT id) {
  const int n = static_cast<int>(id) - IDC_MENU_ITEM_FIRST;
  // The command range covers all six slots, so the ones past the page's items are turned away
  // here.
  if (n >= itemCount) return;
  // The main menu returns the command itself: first item 4 and slot 1 give ID_TEXT_DIRECTIONS. The
  // find menu returns the button's id, which tells only the slot, so the caller must add the first
  // item.
  result = mainMenuKind ? static_cast<int>(MainMenuCommands[firstItem + n]) : static_cast<int>(id);
  Close(kResultChosen);
}

void CButtonMenuDlg::OnPreviousPage() {
  result = kPreviousPage;
  Close(kResultChosen);
}

void CButtonMenuDlg::OnOK() {
  result = kNextPage;
  Close(kResultChosen);
}

void CButtonMenuDlg::OnCancel() { Close(kResultCancel); }

// The arrows move the focus among the page's enabled items, round the page.
void CButtonMenuDlg::MoveItemFocus(int step) {
  CWnd* focus = GetFocus();
  const int at = focus ? focus->GetDlgCtrlID() - IDC_MENU_ITEM_FIRST : -1;
  // With the focus on a soft key or nowhere, the arrows do nothing.
  if (at < 0 || at >= itemCount) return;
  for (int k = 1; k <= itemCount; ++k) {
    // Adding itemCount * k keeps the sum from going negative: from slot 0 of 4, a step of -1 gives
    // (0 - 1 + 4) % 4 = 3. The last round comes back to the starting slot.
    CWnd* next = GetDlgItem(IDC_MENU_ITEM_FIRST + (at + step * k + itemCount * k) % itemCount);
    if (next && next->IsWindowEnabled()) {
      next->SetFocus();
      return;
    }
  }
}

BOOL CButtonMenuDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) {
    const WPARAM key = msg->wParam;
    if (key == VK_CONTROL) keyModifiers |= kControlDown;
    if ((key == 'P' || key == VK_F1) && keyModifiers == kControlDown) {
      // Posted, not sent, so this dialog has begun closing before the frame handles the command.
      if (CWnd* frame = AfxGetMainWnd()) frame->PostMessage(WM_COMMAND, ID_MAPS_MENU);
      Close(kResultCancel);
      return TRUE;
    }
    if (key == VK_RETURN) {
      CWnd* focus = GetFocus();
      // Enter acts as a click on the focused button, because a button's command carries its
      // control id.
      PostMessage(WM_COMMAND, static_cast<WPARAM>(focus ? focus->GetDlgCtrlID() : IDOK));
      return TRUE;
    }
    if (key == VK_SOFTKEY_LAST || key == VK_SOFTKEY_LAST - 1) {
      PostMessage(WM_COMMAND, IDCANCEL);
      return TRUE;
    }
    if (IsArrow(key)) {
      MoveItemFocus(key == VK_LEFT || key == VK_UP ? -1 : 1);
      return TRUE;
    }
  } else if (msg->message == WM_KEYUP && msg->wParam == VK_CONTROL) {
    keyModifiers = 0;
  }
  return CDialog::PreTranslateMessage(msg);
}
