/*
 * Routes a keypad dialog's buttons, edit changes and hardware keys to the embedded keyboard, and
 * repaints the title for a while after opening. The derived dialog sets up the keyboard, then
 * calls AttachKeyboard, which also starts the timer. OK, Cancel and the default Back leave through
 * EndKeypad, which stops the timer before the dialog ends.
 */
#include "address/keypad_dlg.h"

#include "frame/program_title.h"

namespace {

constexpr UINT_PTR kTitleTimer = 104;
constexpr UINT kTitleTickMs = 500;
// Five ticks of 500 ms keep the repainting going for about 2.5 seconds.
constexpr int kTitleTicks = 5;
constexpr int kLastDispatchedKey = IDC_KEYPAD_KEY_FIRST + COnScreenKeyboard::kDeleteLetterKey;

}  // namespace

BEGIN_MESSAGE_MAP(CKeypadDlg, CDialog)
ON_COMMAND_RANGE(IDC_KEYPAD_KEY_FIRST, kLastDispatchedKey, OnKeyButton)
ON_BN_CLICKED(IDC_KEYPAD_PAGE_KEY, OnPageKey)
ON_EN_CHANGE(IDC_KEYPAD_EDIT, OnEditChange)
ON_BN_CLICKED(IDC_KEYPAD_BACK, OnBackKey)
ON_WM_TIMER()
END_MESSAGE_MAP()

CKeypadDlg::CKeypadDlg(CWnd* parent) : CDialog(IDD_KEYPAD, parent) {}

CKeypadDlg::~CKeypadDlg() = default;

void CKeypadDlg::AttachKeyboard(const CString& title) {
  keyboard.Attach(this, title);
  StartTitleTimer();
}

// One count per dialog object, from 0 at each start: a dialog closed before its last tick
// leaves nothing behind for the next opening.
void CKeypadDlg::StartTitleTimer() {
  titleTicks_ = 0;
  SetTimer(kTitleTimer, kTitleTickMs);
}

void CKeypadDlg::OnTimer(UINT_PTR id) {
  if (id != kTitleTimer) {
    CDialog::OnTimer(id);
    return;
  }
  // The fifth tick stops the timer and still repaints below.
  if (++titleTicks_ >= kTitleTicks) {
    KillTimer(kTitleTimer);
    titleTicks_ = 0;
  }
  keyboard.RepaintTitle();
}

void CKeypadDlg::OnKeyButton(UINT id) {
  // The delete key has the last id of the range; the other ids become the keyboard's key index.
  const int key = static_cast<int>(id) - IDC_KEYPAD_KEY_FIRST;
  if (key == COnScreenKeyboard::kDeleteLetterKey)
    keyboard.OnDelete();
  else
    keyboard.OnKey(key);
}

void CKeypadDlg::OnPageKey() { keyboard.SwitchKeyPage(FALSE); }

void CKeypadDlg::OnEditChange() { OnTextChanged(); }

void CKeypadDlg::OnTextChanged() { keyboard.SyncText(); }

void CKeypadDlg::OnBackKey() { OnBack(); }

void CKeypadDlg::OnBack() { EndKeypad(IDCANCEL); }

void CKeypadDlg::OnOK() { EndKeypad(IDOK); }

void CKeypadDlg::OnCancel() { EndKeypad(IDCANCEL); }

void CKeypadDlg::EndKeypad(int result) {
  KillTimer(kTitleTimer);
  SHSetNavBarText(m_hWnd, kProgramTitle);
  keyboard.DeleteSoftKeys();
  EndDialog(result);
}

BOOL CKeypadDlg::PreTranslateMessage(MSG* msg) {
  // A key the keyboard takes goes no further, so the dialog does not act on it as well.
  if (keyboard.PreTranslateKey(msg)) return TRUE;
  return CDialog::PreTranslateMessage(msg);
}
