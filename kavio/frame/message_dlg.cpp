/*
 * Runs a modal box with a text and up to six buttons, laid out to suit the width of the screen.
 * ShowMessageBox and AskYesNo fill in the fields of a local dialog and run it; OnInitDialog then
 * limits the count, places the controls, loads the button faces and starts the timer. Taps, keys
 * and the time-out end in Close, which releases the button objects before ending the dialog. OK
 * and the extra buttons give the same result, so the choice field is what tells them apart.
 */
#include "frame/message_dlg.h"

#include <algorithm>

#include "resources/resource.h"

namespace {

constexpr int kButtonWidth = 69;
constexpr int kButtonHeight = 31;
constexpr int kRowPitch = 34;
constexpr int kMargin = 12;
constexpr int kMinButtons = 1;
constexpr int kMaxButtons = 6;
// Screens this wide and wider lay the box out as landscape.
constexpr int kLandscapeFrom = 241;
// In landscape the text takes the left part.
constexpr int kLandscapeTextWidth = 240;
// The text width plus one button width, 240 + 69; what remains of the screen is shared out beside
// the column.
constexpr int kLandscapeColumnOffset = 309;
constexpr int kResultOk = 1;
constexpr int kResultCancel = 2;

// The order matters: images, buttons_ and the table in GiveFaces use the same index, with cancel
// first and OK second.
constexpr int kButtonIds[CMessageDlg::kButtons] = {
    IDCANCEL, IDOK, IDC_MESSAGE_EXTRA1, IDC_MESSAGE_EXTRA2, IDC_MESSAGE_EXTRA3, IDC_MESSAGE_EXTRA4};

}  // namespace

BEGIN_MESSAGE_MAP(CMessageDlg, CDialog)
ON_COMMAND_RANGE(IDC_MESSAGE_EXTRA1, IDC_MESSAGE_EXTRA4, OnExtraButton)
ON_WM_TIMER()
END_MESSAGE_MAP()

CMessageDlg::CMessageDlg(CWnd* parent) : CDialog(IDD_MESSAGE, parent) {}

CMessageDlg::~CMessageDlg() = default;

void CMessageDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, IDC_MESSAGE_TEXT, textEdit);
  DDX_Text(dx, IDC_MESSAGE_TEXT, text);
}

BOOL CMessageDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // A count outside 1..6 would lay out no OK button, and a tap could not close the box.
  buttonCount = std::clamp(buttonCount, kMinButtons, kMaxButtons);
  CRect client;
  GetClientRect(client);
  if (CWnd* picture = GetDlgItem(IDC_MESSAGE_PICTURE)) picture->MoveWindow(client);
  // Any value of noMargin other than 0 lets the text reach the edges.
  const int margin = noMargin == 0 ? kMargin : 0;
  if (client.Width() < kLandscapeFrom)
    LayOutPortrait(client.Width(), client.Height(), margin);
  else
    LayOutLandscape(client.Width(), client.Height(), margin);
  GiveFaces();
  if (timeoutMs > 0) SetTimer(kTimeoutTimer, static_cast<UINT>(timeoutMs));
  if (CWnd* focus = GetDlgItem(focusId)) focus->SetFocus();
  // FALSE tells the dialog manager that the focus has been set here; TRUE would move it to the
  // first control.
  return FALSE;
}

void CMessageDlg::Place(int id, int x, int y) {
  if (CWnd* button = GetDlgItem(id)) {
    button->MoveWindow(x, y, kButtonWidth, kButtonHeight);
    // Needed because both layouts hide all the buttons before placing the ones in use.
    button->ShowWindow(SW_SHOW);
  }
}

void CMessageDlg::Hide(int id) {
  if (CWnd* button = GetDlgItem(id)) button->ShowWindow(SW_HIDE);
}

void CMessageDlg::LayOutPortrait(int width, int height, int margin) {
  const int rows = buttonCount < 4 ? 1 : 2;
  const int perRow = buttonCount / rows;
  // Equal gaps go between and outside the buttons: two on a width of 240 leave (240 - 138) / 3 =
  // 34, so they start at 34 and 137.
  const int gap = (width - perRow * kButtonWidth) / (perRow + 1);
  const int textHeight = height - rows * kRowPitch - 3;
  textEdit.MoveWindow(margin, margin, width - 2 * margin, textHeight - 2 * margin);
  // Part of the lower text margin is given to the rows. At a height of 320 with two rows and a
  // margin of 12, textHeight is 249, the rows start at 244 and 282, and the lower one ends at 313.
  const int y0 = textHeight - rows * margin / (rows + 1) + 3;
  const int y1 = y0 + margin / (rows + 1) + kRowPitch;
  const int x[3] = {gap, 2 * gap + kButtonWidth, 3 * gap + 2 * kButtonWidth};
  for (int id : kButtonIds) Hide(id);
  switch (buttonCount) {
    case 6:
      Place(IDC_MESSAGE_EXTRA1, x[0], y0), Place(IDC_MESSAGE_EXTRA2, x[1], y0), Place(IDOK, x[2], y0);
      Place(IDC_MESSAGE_EXTRA3, x[0], y1), Place(IDC_MESSAGE_EXTRA4, x[1], y1), Place(IDCANCEL, x[2], y1);
      break;
    case 5:
    case 4:
      Place(IDOK, x[0], y0), Place(IDC_MESSAGE_EXTRA1, x[1], y0);
      Place(IDC_MESSAGE_EXTRA2, x[0], y1), Place(IDCANCEL, x[1], y1);
      break;
    case 3: Place(IDOK, x[0], y0), Place(IDC_MESSAGE_EXTRA1, x[1], y0), Place(IDCANCEL, x[2], y0); break;
    case 2: Place(IDOK, x[0], y0), Place(IDCANCEL, x[1], y0); break;
    default: Place(IDOK, x[0], y0); break;
  }
}

void CMessageDlg::LayOutLandscape(int width, int height, int margin) {
  textEdit.MoveWindow(margin, margin, kLandscapeTextWidth - 2 * margin, height - 2 * margin);
  // Centres the column in the space right of the text. A width of 320 without a margin gives 11 /
  // 2 + 240 = 245.
  const int x = (width - margin - kLandscapeColumnOffset) / 2 + kLandscapeTextWidth;
  const int gap = (height - buttonCount * kButtonHeight) / (buttonCount + 1);
  std::vector<int> column;
  switch (buttonCount) {
    case 6:
      column = {IDOK, IDC_MESSAGE_EXTRA1, IDC_MESSAGE_EXTRA2, IDC_MESSAGE_EXTRA3, IDC_MESSAGE_EXTRA4, IDCANCEL};
      break;
    case 5:
    case 4: column = {IDOK, IDC_MESSAGE_EXTRA1, IDC_MESSAGE_EXTRA2, IDCANCEL}; break;
    case 3: column = {IDOK, IDC_MESSAGE_EXTRA1, IDCANCEL}; break;
    case 2: column = {IDOK, IDCANCEL}; break;
    default: column = {IDOK}; break;
  }
  for (int id : kButtonIds) Hide(id);
  // Starts at 1 or lower down, so the first button keeps off the edge when the buttons fill the
  // height and the gap comes out as 0.
  int y = std::max(gap, 1);
  for (int id : column) {
    Place(id, x, y);
    y += gap + kButtonHeight;
  }
}

// OK always has a face, cancel from two buttons, each extra button from its count on.
void CMessageDlg::GiveFaces() {
  const int facedFrom[kButtons] = {2, 1, 3, 4, 5, 6};
  for (int i = 0; i < kButtons; ++i) {
    if (buttonCount < facedFrom[i]) continue;
    buttons_[i] = std::make_unique<CBitmapButton>();
    // AutoLoad attaches the object to the dialog's control and loads the bitmaps named after its
    // caption; a pair given by the caller then replaces them.
    buttons_[i]->AutoLoad(static_cast<UINT>(kButtonIds[i]), this);
    const ImagePair& pair = images[i];
    // The down image serves for both pressed and focused, the up image for normal and disabled.
    if (pair.up != 0 || pair.down != 0) buttons_[i]->LoadBitmaps(pair.up, pair.down, pair.down, pair.up);
  }
}

void CMessageDlg::Close(int result) {
  for (auto& button : buttons_) button.reset();
  EndDialog(result);
}

void CMessageDlg::OnOK() {
  // Brings the edited text back into the field while the control still exists; cancelling does not
  // do this.
  UpdateData(TRUE);
  choice = kChoiceOk;
  Close(kResultOk);
}

void CMessageDlg::OnCancel() { Close(kResultCancel); }

void CMessageDlg::OnExtraButton(UINT id) {
  // The extra buttons give 0 to 3, counted from the first extra id, which relies on their ids
  // being consecutive.
  choice = static_cast<int>(id) - IDC_MESSAGE_EXTRA1;
  Close(kResultOk);
}

void CMessageDlg::OnTimer(UINT_PTR id) {
  if (id != kTimeoutTimer) return;
  // Stopped before closing, so that no further tick can arrive while the dialog ends.
  KillTimer(kTimeoutTimer);
  Close(kResultCancel);
}

BOOL CMessageDlg::PreTranslateMessage(MSG* msg) {
  // A timed box is a notice: a tap anywhere on it, the text included, closes it.
  if (msg->message == WM_LBUTTONDOWN && timeoutMs > 0) {
    // A tap counts as OK, unlike the time-out, which counts as cancel. Returning TRUE keeps the
    // tap from also reaching the control under it.
    Close(kResultOk);
    return TRUE;
  }
  if (msg->message == WM_KEYDOWN) {
    switch (msg->wParam) {
      case VK_RETURN: {
        CWnd* focus = GetFocus();
        // Enter presses the button that has the focus. With the focus in the text, on a window
        // without an id or nowhere, it means OK.
        const int id = focus ? focus->GetDlgCtrlID() : IDOK;
        PostMessage(WM_COMMAND, static_cast<WPARAM>(id == IDC_MESSAGE_TEXT || id == 0 ? IDOK : id), 0);
        return TRUE;
      }
      case VK_SOFTKEY_LAST: PostMessage(WM_COMMAND, IDCANCEL, 0); return TRUE;
      case VK_SOFTKEY_LAST - 1:
        // This key acts as Tab: the posted pair comes back through this method and falls to the
        // base class, which moves the focus.
        PostMessage(WM_KEYDOWN, VK_TAB, 0);
        PostMessage(WM_KEYUP, VK_TAB, 0);
        return TRUE;
      default: break;
    }
  }
  return CDialog::PreTranslateMessage(msg);
}

int ShowMessageBox(LPCTSTR text, int buttonCount, int noMargin, int timeoutMs) {
  CMessageDlg dlg;
  dlg.text = text;
  dlg.buttonCount = buttonCount;
  dlg.noMargin = noMargin;
  dlg.timeoutMs = timeoutMs;
  return static_cast<int>(dlg.DoModal());
}

int AskYesNo(LPCTSTR text, int noMargin) {
  CMessageDlg dlg;
  dlg.text = text;
  dlg.buttonCount = 2;
  dlg.noMargin = noMargin;
  // The yes and no pictures stand on the ordinary OK and cancel buttons, so yes returns 1, which
  // is kYes, and no returns 2.
  dlg.images[CMessageDlg::kOk] = {IDB_YES_UP, IDB_YES_DOWN};
  dlg.images[CMessageDlg::kCancel] = {IDB_NO_UP, IDB_NO_DOWN};
  return static_cast<int>(dlg.DoModal());
}
