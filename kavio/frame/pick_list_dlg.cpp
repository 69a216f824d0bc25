/*
 * Runs a modal list whose public fields carry the input in and the result out. OnInitDialog lays
 * out the keys and then fills the list from the caller's array, which must stay alive until
 * DoModal returns. Keys, taps and buttons lead to OnOK, OnCancel or OnExtraButton, and these all
 * finish in Close, which stores the outcome before ending the dialog.
 */
#include "frame/pick_list_dlg.h"

#include <algorithm>

#include "frame/program_title.h"
#include "resources/resource.h"

namespace {

constexpr int kButtonWidth = 89;
constexpr int kButtonHeight = 29;
// The row of soft keys: 30 pixels from the bottom, with a pixel between the keys.
constexpr int kRowOffset = 30;
constexpr int kListBottomGap = 31;
// At width 240 the keys cover 1 to 89, 91 to 148 and 150 to 238: the outer two keep their width
// and cancel takes what is left.
constexpr int kCancelX = 91;
constexpr int kCancelMargin = 182;
constexpr int kOkOffset = 90;
// Screens narrower than this take the narrow cancel faces.
constexpr int kWideFrom = 241;

}  // namespace

BEGIN_MESSAGE_MAP(CPickListDlg, CDialog)
ON_LBN_DBLCLK(IDC_PICK_LIST, OnDoubleTapLine)
ON_BN_CLICKED(IDC_PICK_EXTRA, OnExtraButton)
END_MESSAGE_MAP()

CPickListDlg::CPickListDlg(CWnd* parent, const CString* items) : CDialog(IDD_PICK_LIST, parent), items_(items) {}

CPickListDlg::~CPickListDlg() = default;

void CPickListDlg::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, IDC_PICK_LIST, list); }

BOOL CPickListDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which binds list to its control; the layout and filling
  // below need that.
  CDialog::OnInitDialog();
  SetWindowText(title);
  CRect client;
  GetClientRect(client);
  LayOut(client.Width(), client.Height());
  FillList();
  // Has to follow FillList, whose ResetContent drops any selection.
  list.SetCurSel(initialSel);
  // With one line or none, OK has the focus, so that Enter accepts at once.
  if (count < 2) {
    if (CWnd* ok = GetDlgItem(IDOK)) ok->SetFocus();
  } else {
    list.SetFocus();
  }
  // FALSE keeps the focus set above; TRUE would let the dialog manager choose it.
  return FALSE;
}

// Faces first: loading them sizes a button to its face, and the layout sizes it again.
void CPickListDlg::LayOut(int width, int height) {
  if (CWnd* picture = GetDlgItem(IDC_PICK_PICTURE)) picture->MoveWindow(0, 0, width, height);
  list.MoveWindow(0, 0, width, height - kListBottomGap);
  const int ids[kButtons] = {IDC_PICK_EXTRA, IDCANCEL, IDOK};
  for (int i = 0; i < kButtons; ++i) {
    buttons_[i] = std::make_unique<CBitmapButton>();
    buttons_[i]->AutoLoad(static_cast<UINT>(ids[i]), this);
  }
  // The faces are given in the order up, down, focused, disabled, so a focused key looks pressed.
  if (extraBitmapUp != 0 && extraBitmapDown != 0)
    buttons_[kExtra]->LoadBitmaps(extraBitmapUp, extraBitmapDown, extraBitmapDown, extraBitmapUp);
  extraBitmapUp = extraBitmapDown = 0;
  if (width < kWideFrom)
    buttons_[kCancel]->LoadBitmaps(IDB_NARROW_CANCEL_UP, IDB_NARROW_CANCEL_DOWN, IDB_NARROW_CANCEL_DOWN,
                                   IDB_NARROW_CANCEL_UP);
  const int y = height - kRowOffset;
  buttons_[kExtra]->MoveWindow(1, y, kButtonWidth, kButtonHeight);
  buttons_[kExtra]->ShowWindow(extraButton ? SW_SHOW : SW_HIDE);
  buttons_[kCancel]->MoveWindow(kCancelX, y, width - kCancelMargin, kButtonHeight);
  buttons_[kOk]->MoveWindow(width - kOkOffset, y, kButtonWidth, kButtonHeight);
  buttons_[kOk]->ShowWindow(okEnabled ? SW_SHOW : SW_HIDE);
}

// The widest line sets how far the lines scroll sideways.
void CPickListDlg::FillList() {
  list.ResetContent();
  CClientDC dc(this);
  if (CFont* font = list.GetFont()) dc.SelectObject(font);
  int widest = 0;
  for (int i = 0; i < count; ++i) {
    // InsertString puts the line at the given index without sorting, so a list row is also an
    // index into items_.
    list.InsertString(i, items_[i]);
    widest = std::max(widest, static_cast<int>(dc.GetTextExtent(items_[i]).cx));
  }
  list.SetHorizontalExtent(widest);
}

BOOL CPickListDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) {
    switch (msg->wParam) {
      case VK_RETURN: {
        CWnd* focus = GetFocus();
        // Enter presses the focused button by posting its command; from the list, or without a
        // usable ID, it stands for OK.
        int id = focus ? focus->GetDlgCtrlID() : IDOK;
        if (id == IDC_PICK_LIST || id == 0) id = IDOK;
        PostMessage(WM_COMMAND, static_cast<WPARAM>(id), 0);
        return TRUE;
      }
      case VK_SOFTKEY_LAST:
        if (!extraButton) break;
        OnExtraButton();
        return TRUE;
      case VK_SOFTKEY_LAST - 1:
        // This key acts as Tab: the posted pair comes back through here, matches no case and moves
        // the focus in the base class.
        PostMessage(WM_KEYDOWN, VK_TAB, 0);
        PostMessage(WM_KEYUP, VK_TAB, 0);
        return TRUE;
      default: break;
    }
  }
  return CDialog::PreTranslateMessage(msg);
}

void CPickListDlg::OnDoubleTapLine() {
  if (okEnabled) OnOK();
}

void CPickListDlg::Close(bool extra, int result) {
  SetWindowText(kProgramTitle);
  // Must be read while the list window still exists. The row is stored on cancel too, so a caller
  // has to check DoModal's result before using it.
  selected = list.GetCurSel();
  if (selected == LB_ERR) selected = kNoChoice;
  extraPressed = extra ? 1 : 0;
  for (auto& button : buttons_) button.reset();
  EndDialog(result);
}

void CPickListDlg::OnOK() {
  UpdateData(TRUE);
  Close(false, IDOK);
}

// Ends with the same result as cancel; only extraPressed tells the two apart.
void CPickListDlg::OnExtraButton() { Close(true, IDCANCEL); }

void CPickListDlg::OnCancel() { Close(false, IDCANCEL); }

int PickListRow(CWnd* parent, LPCTSTR title, const std::vector<CString>& rows, int selected) {
  CPickListDlg list(parent, rows.data());
  list.title = title;
  list.count = static_cast<int>(rows.size());
  list.initialSel = selected;
  // With no rows the count is 0, so even OK gives kNoChoice.
  if (list.DoModal() != IDOK || list.selected < 0 || list.selected >= list.count) return CPickListDlg::kNoChoice;
  return list.selected;
}
