/*
 * Runs a modal dialog that edits the stop order in the caller's RouteState and reports how the
 * user left it. OnInitDialog builds the keys and fills the list; the handlers then change the
 * order table and refill the list from it, so a list line and its index in stopOrder stay the same
 * number. Edits take effect at once, and leaving by the map key does not undo them. Each way out
 * goes through Close, which sets the results the caller reads.
 */
#include "navigation/multi_stop_dlg.h"

#include <algorithm>
#include <utility>

#include "frame/program_title.h"
#include "resources/resource.h"

namespace {

constexpr int kKeyHeight = 29;
constexpr int kStopKeyWidth = 46;
constexpr int kSoftKeyWidth = 89;
// The soft-key row 30 pixels from the bottom, the row of five keys 33 above it.
constexpr int kSoftRowOffset = 30;
constexpr int kStopRowOffset = 63;
constexpr int kKeyGap = 2;
constexpr int kMapKeyX = 91;
constexpr int kMapKeyMargin = 182;
constexpr int kOkOffset = 90;
// Screens narrower than this take the narrow faces of the map key.
constexpr int kWideFrom = 241;

}  // namespace

// Text without '!' comes back unchanged. "Main St!Springfield!IL" gives "Main St, Springfield";
// with a single '!', all that follows it is the city.
CString StopLine(const CString& placeText) {
  const int bang = placeText.Find(u'!');
  if (bang < 0) return placeText;
  const int next = placeText.Find(u'!', bang + 1);
  const CString street = placeText.Left(bang);
  const CString city = next < 0 ? placeText.Mid(bang + 1) : placeText.Mid(bang + 1, next - bang - 1);
  return street + u", " + city;
}

BEGIN_MESSAGE_MAP(CMultiStopDlg, CDialog)
ON_LBN_SELCHANGE(IDC_STOP_LIST, OnSelectionChange)
ON_BN_CLICKED(IDC_STOP_UP, OnMoveUp)
ON_BN_CLICKED(IDC_STOP_DOWN, OnMoveDown)
ON_BN_CLICKED(IDC_STOP_DELETE, OnDelete)
ON_BN_CLICKED(IDC_STOP_ONE_LEG, OnOneLeg)
ON_BN_CLICKED(IDC_STOP_ORDER, OnOrder)
ON_BN_CLICKED(IDC_STOP_THROUGH_ALL, OnThroughAll)
END_MESSAGE_MAP()

CMultiStopDlg::CMultiStopDlg(CWnd* parent, RouteState& state) : CDialog(IDD_MULTI_STOP, parent), state_(state) {}

CMultiStopDlg::~CMultiStopDlg() = default;

void CMultiStopDlg::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, IDC_STOP_LIST, list); }

BOOL CMultiStopDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the list that LayOut and FillList use.
  // LayOut must precede FillList, whose UpdateMoveUp needs the Up key.
  CDialog::OnInitDialog();
  SetWindowText(title);
  CRect client;
  GetClientRect(client);
  LayOut(client.Width(), client.Height());
  FillList(0);
  list.SetFocus();
  // FALSE keeps the focus just given to the list; TRUE would let the system move it to the first
  // control.
  return FALSE;
}

// Faces first: loading them sizes a key to its face, and the layout sizes it again.
void CMultiStopDlg::LayOut(int width, int height) {
  if (CWnd* picture = GetDlgItem(IDC_STOP_PICTURE)) picture->MoveWindow(0, 0, width, height);
  list.MoveWindow(0, 0, width, height - kStopRowOffset - kKeyGap);
  // Same order as the enum Key, since keys_ is indexed by both.
  const int ids[kKeys] = {IDC_STOP_UP,          IDC_STOP_DOWN,   IDC_STOP_ONE_LEG, IDC_STOP_ORDER,
                          IDC_STOP_THROUGH_ALL, IDC_STOP_DELETE, IDCANCEL,         IDOK};
  for (int i = 0; i < kKeys; ++i) {
    keys_[i] = std::make_unique<CBitmapButton>();
    keys_[i]->AutoLoad(static_cast<UINT>(ids[i]), this);
  }
  if (width < kWideFrom)
    keys_[kMap]->LoadBitmaps(IDB_NARROW_CANCEL_UP, IDB_NARROW_CANCEL_DOWN, IDB_NARROW_CANCEL_DOWN,
                             IDB_NARROW_CANCEL_UP);
  // The five keys of route mode share the row's width.
  const int stride = (width - 1) / (kThroughAll + 1);
  for (int i = kUp; i <= kThroughAll; ++i) {
    // At width 240 the stride is 239 / 5 = 47 and a key is 45 wide; at 320 the stride is 63 and
    // the key stays at 46.
    keys_[i]->MoveWindow(1 + i * stride, height - kStopRowOffset - kKeyGap - 1,
                         std::min(kStopKeyWidth, stride - kKeyGap), kKeyHeight);
    keys_[i]->ShowWindow(editMode ? SW_HIDE : SW_SHOW);
  }
  const int y = height - kSoftRowOffset;
  keys_[kDelete]->MoveWindow(1, y, kSoftKeyWidth, kKeyHeight);
  // At width 240 the map key spans 91 to 149, between Delete ending at 90 and OK starting at 150.
  keys_[kMap]->MoveWindow(kMapKeyX, y, width - kMapKeyMargin, kKeyHeight);
  keys_[kOk]->MoveWindow(width - kOkOffset, y, kSoftKeyWidth, kKeyHeight);
}

void CMultiStopDlg::FillList(int selection) {
  list.ResetContent();
  for (int i = 0; i < state_.stopCount; ++i) {
    const int slot = state_.stopOrder[i];
    // A slot out of range still gets an empty line, so later lines keep their index.
    list.InsertString(i, slot >= 0 && slot < kStopSlots ? StopLine(state_.stopTexts[slot]) : CString());
  }
  list.SetCurSel(std::clamp(selection, 0, std::max(state_.stopCount - 1, 0)));
  UpdateMoveUp();
}

void CMultiStopDlg::UpdateMoveUp() {
  // The keys exist only between LayOut and Close. With no selection GetCurSel is -1, which also
  // disables Up.
  if (keys_[kUp]) keys_[kUp]->EnableWindow(list.GetCurSel() > 0);
}

void CMultiStopDlg::OnSelectionChange() { UpdateMoveUp(); }

void CMultiStopDlg::Move(int step) {
  const int from = list.GetCurSel();
  const int to = from + step;
  // Without the test on from, a step down with nothing selected would go from -1 to 0 and swap
  // outside the table.
  if (from < 0 || to < 0 || to >= state_.stopCount) return;
  std::swap(state_.stopOrder[from], state_.stopOrder[to]);
  stopsChanged = 1;
  FillList(to);
}

void CMultiStopDlg::OnMoveUp() { Move(-1); }

void CMultiStopDlg::OnMoveDown() { Move(1); }

// The deleted stop's slot goes to the end of the stops' entries, behind the free ones; the
// saved ends after them never move.
void CMultiStopDlg::OnDelete() {
  const int at = list.GetCurSel();
  if (at < 0 || at >= state_.stopCount) return;
  std::rotate(state_.stopOrder + at, state_.stopOrder + at + 1, state_.stopOrder + kMaxStops);
  --state_.stopCount;
  stopsChanged = stopsDeleted = 1;
  if (state_.stopCount == 0) {
    // Close destroys the keys, so the list is not refilled after it.
    Close(kChoicePlain, -1, IDOK);
    return;
  }
  FillList(at);
}

void CMultiStopDlg::OnOneLeg() { Close(kChoiceOneLeg, -1, IDOK); }

void CMultiStopDlg::OnOrder() { Close(kChoiceOrder, -1, IDOK); }

void CMultiStopDlg::OnThroughAll() { Close(kChoiceThroughAll, -1, IDOK); }

void CMultiStopDlg::OnOK() { Close(kChoiceThroughAll, -1, IDOK); }

void CMultiStopDlg::OnCancel() {
  const int line = list.GetCurSel();
  Close(kChoicePlain, line == LB_ERR ? -1 : line, IDOK);
}

BOOL CMultiStopDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) {
    if (msg->wParam == VK_RETURN) {
      CWnd* focus = GetFocus();
      int id = focus ? focus->GetDlgCtrlID() : IDOK;
      // Return presses the focused key, but on the list, or a window without an id, it counts as
      // OK.
      if (id == IDC_STOP_LIST || id == 0) id = IDOK;
      PostMessage(WM_COMMAND, static_cast<WPARAM>(id), 0);
      return TRUE;
    }
    if (msg->wParam == VK_SOFTKEY_LAST - 1) {
      PostMessage(WM_KEYDOWN, VK_TAB, 0);
      PostMessage(WM_KEYUP, VK_TAB, 0);
      return TRUE;
    }
  }
  return CDialog::PreTranslateMessage(msg);
}

void CMultiStopDlg::Close(int choiceMade, int selectedLine, int result) {
  SetWindowText(kProgramTitle);
  choice = choiceMade;
  selected = selectedLine;
  for (auto& key : keys_) key.reset();
  EndDialog(result);
}
