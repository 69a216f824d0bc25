/*
 * Runs a modal tick list on a private copy of the caller's flags, so that cancelling leaves the
 * caller's array as it was. OnInitDialog attaches the controls, picks a layout by client width and
 * builds one image for each line; from then on a line's number is also its image's index. Taps,
 * Enter and the two bulk buttons change the private flag, tickedCount and the image together, and
 * these three must stay in step. Both OK and Cancel end in Close, and OnOK copies the flags back
 * first.
 */
#include "frame/check_list_dlg.h"

#include <algorithm>

#include "frame/program_title.h"
#include "resources/resource.h"

namespace {

constexpr int kButtonWidth = 69;
constexpr int kButtonHeight = 31;
// Portrait: the list above two rows of two buttons.
constexpr int kListBottomGap = 71;
// With buttons 31 high, the upper row ends 37 above the bottom and the lower one starts at 34,
// which leaves 3 between the rows and 3 below them.
constexpr int kUpperRowOffset = 68;
constexpr int kLowerRowOffset = 34;
// Landscape: the list on the left, the buttons in a column beside it.
constexpr int kPortraitUpTo = 240;
constexpr int kLandscapeListWidth = 240;
// 309 is the list's 240 plus a button's 69, and 124 is four buttons of 31; the layout shares out
// what is left over as margins.
constexpr int kColumnOffset = 309;
constexpr int kColumnSpace = 124;
constexpr int kColumnGaps = 5;
constexpr int kIconSide = 16;
constexpr int kColourModeImages = 6;
constexpr int kTickModeImages = 3;

// Indexed by Button, so the order must match that enum.
constexpr int kButtonIds[] = {IDOK, IDC_CHECK_ALL, IDC_CHECK_NONE, IDCANCEL};

}  // namespace

BEGIN_MESSAGE_MAP(CCheckListDlg, CDialog)
ON_NOTIFY(NM_CLICK, IDC_CHECK_LIST, OnClickList)
ON_BN_CLICKED(IDC_CHECK_ALL, OnSelectAll)
ON_BN_CLICKED(IDC_CHECK_NONE, OnClearAll)
END_MESSAGE_MAP()

CCheckListDlg::CCheckListDlg(CWnd* parent, const int* selectable, int* ticked, int count, const CString* texts)
    : CDialog(IDD_CHECK_LIST, parent),
      selectable_(selectable),
      callerTicked_(ticked),
      ticked_(ticked, ticked + std::max(count, 0)),
      count_(std::max(count, 0)),
      texts_(texts) {}

CCheckListDlg::~CCheckListDlg() = default;

void CCheckListDlg::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, IDC_CHECK_LIST, list); }

BOOL CCheckListDlg::OnInitDialog() {
  // The base call runs DoDataExchange; before it, list has no window to move or fill.
  CDialog::OnInitDialog();
  SetWindowText(title);
  SHSetNavBarText(m_hWnd, title);
  CRect client;
  GetClientRect(client);
  if (CWnd* picture = GetDlgItem(IDC_CHECK_PICTURE)) picture->MoveWindow(client);
  for (int i = 0; i < kButtons; ++i) {
    buttons_[i] = std::make_unique<CBitmapButton>();
    buttons_[i]->AutoLoad(static_cast<UINT>(kButtonIds[i]), this);
  }
  if (client.Width() <= kPortraitUpTo)
    LayOutPortrait(client.Width(), client.Height());
  else
    LayOutLandscape(client.Width(), client.Height());

  images.Create(kIconSide, kIconSide, ILC_COLOR, iconMode == kColourMode ? kColourModeImages : kTickModeImages, 0);
  tickedCount = 0;
  for (int i = 0; i < count_; ++i) {
    images.Add(IconOf(i));
    // A ticked flag on a line that cannot be ticked is not counted, though OnOK still hands it
    // back unchanged.
    if (selectable_[i] && ticked_[static_cast<size_t>(i)]) ++tickedCount;
  }
  list.SetImageList(&images, LVSIL_SMALL);
  list.SetItemCount(count_);
  for (int i = 0; i < count_; ++i) list.InsertItem(i, texts_[i], i);
  list.SetFocus();
  list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // FALSE tells the dialog manager to leave the focus on the list, where it was just set.
  return FALSE;
}

void CCheckListDlg::Place(Button button, int x, int y) {
  buttons_[button]->MoveWindow(x, y, kButtonWidth, kButtonHeight);
}

void CCheckListDlg::LayOutPortrait(int width, int height) {
  list.MoveWindow(0, 0, width, height - kListBottomGap);
  // Three equal gaps: a width of 240 gives (240 - 138) / 3 = 34, so the columns start at 34 and
  // 137.
  const int gap = (width - 2 * kButtonWidth) / 3;
  const int left = gap, right = 2 * gap + kButtonWidth;
  Place(kOk, left, height - kUpperRowOffset);
  Place(kAll, right, height - kUpperRowOffset);
  Place(kNone, left, height - kLowerRowOffset);
  Place(kCancel, right, height - kLowerRowOffset);
}

void CCheckListDlg::LayOutLandscape(int width, int height) {
  list.MoveWindow(0, 0, kLandscapeListWidth, height);
  const int x = (width - kColumnOffset) / 2 + kLandscapeListWidth;
  // Five gaps surround four buttons: a height of 240 gives 23, and the buttons start at 23, 77,
  // 131 and 185.
  const int gap = (height - kColumnSpace) / kColumnGaps;
  int y = std::max(gap, 1);
  for (Button b : {kOk, kAll, kNone, kCancel}) {
    Place(b, x, y);
    y += gap + kButtonHeight;
  }
}

// A line that cannot be ticked has no icon in the colour mode: its image stays empty.
HICON CCheckListDlg::IconOf(int line) const {
  const bool colours = iconMode == kColourMode;
  if (!selectable_[line]) return colours ? nullptr : AfxLoadIcon(IDI_NOT_SELECTABLE);
  if (!ticked_[static_cast<size_t>(line)]) return AfxLoadIcon(IDI_UNTICKED);
  if (!colours) return AfxLoadIcon(IDI_TICKED);
  // The colour follows the line's position, not the order of ticking; the icon ids from the first
  // colour on must be consecutive.
  return AfxLoadIcon(line < kColouredTicks ? IDI_TICKED_FIRST_COLOUR + static_cast<UINT>(line)
                                           : IDI_TICKED_OTHER_COLOUR);
}

// The first selected line changes its tick when it can; it loses its selection in any case.
void CCheckListDlg::Toggle() {
  const int line = list.GetNextItem(-1, LVNI_SELECTED);
  if (line < 0) return;
  if (selectable_[line]) {
    int& tick = ticked_[static_cast<size_t>(line)];
    tick = !tick;
    tickedCount += tick ? 1 : -1;
    // The new image takes the old one's index, so the line's link to it stays valid.
    images.Replace(line, IconOf(line));
    list.SetItem(line, 0, LVIF_TEXT | LVIF_IMAGE, texts_[line], line, 0, 0, 0);
  }
  list.SetItemState(line, 0, LVIS_SELECTED);
}

void CCheckListDlg::OnClickList(NMHDR*, LRESULT* result) {
  Toggle();
  *result = 0;
}

void CCheckListDlg::OnSelectAll() {
  for (int i = 0; i < count_; ++i) {
    int& tick = ticked_[static_cast<size_t>(i)];
    // Skipping lines already ticked keeps tickedCount from counting them twice.
    if (!selectable_[i] || tick) continue;
    tick = 1;
    ++tickedCount;
    images.Replace(i, IconOf(i));
  }
  list.RedrawItems(0, count_ - 1);
}

void CCheckListDlg::OnClearAll() {
  for (int i = 0; i < count_; ++i) {
    int& tick = ticked_[static_cast<size_t>(i)];
    if (!selectable_[i] || !tick) continue;
    tick = 0;
    --tickedCount;
    images.Replace(i, IconOf(i));
  }
  list.SetItemState(-1, 0, LVIS_SELECTED);
  list.RedrawItems(0, count_ - 1);
}

BOOL CCheckListDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message != WM_KEYDOWN) return CDialog::PreTranslateMessage(msg);
  // The space is posted, not sent, so it arrives after the current key has been handled. A space
  // itself posts nothing, or each would bring the next without end.
  if (msg->hwnd == list.m_hWnd) {
    // The list selects its focused line on a space, so a key that moves on leaves the
    // new line selected for the next Enter.
    if (msg->wParam != VK_SPACE) list.PostMessage(WM_KEYDOWN, VK_SPACE, 0);
    switch (msg->wParam) {
      case VK_LEFT: list.SendMessage(WM_HSCROLL, SB_LINELEFT, 0); return TRUE;
      case VK_RIGHT: list.SendMessage(WM_HSCROLL, SB_LINERIGHT, 0); return TRUE;
      case VK_RETURN: Toggle(); return TRUE;
      default: return CDialog::PreTranslateMessage(msg);
    }
  }
  if (msg->wParam == VK_RETURN) {
    CWnd* focus = GetFocus();
    // Enter presses the focused button: the zero high word of WPARAM is BN_CLICKED, as in a real
    // click.
    PostMessage(WM_COMMAND, static_cast<WPARAM>(focus ? focus->GetDlgCtrlID() : IDOK), 0);
    return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}

void CCheckListDlg::Close(int result) {
  SHSetNavBarText(m_hWnd, kProgramTitle);
  for (auto& button : buttons_) button.reset();
  EndDialog(result);
}

void CCheckListDlg::OnOK() {
  std::copy(ticked_.begin(), ticked_.end(), callerTicked_);
  Close(IDOK);
}

void CCheckListDlg::OnCancel() { Close(IDCANCEL); }
