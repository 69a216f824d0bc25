/*
 * Runs one free-text question on the on-screen keyboard: the caller fills the members, or lets Ask
 * do it, and they are copied into the keyboard as the dialog opens. Only OK copies the typed text
 * back; the other two exits leave `text` as it was and set backFlag.
 */
#include "address/text_entry_dlg.h"

namespace {

constexpr char16_t kMaskCharacter = u'*';

}  // namespace

CTextEntryDlg::CTextEntryDlg(CWnd* parent) : CKeypadDlg(parent) {}

CTextEntryDlg::~CTextEntryDlg() = default;

INT_PTR CTextEntryDlg::Ask(const TextEntryQuestion& question) {
  title = question.title;
  text = question.text;
  initialPage = question.page;
  entryKind = question.entryKind;
  backAllowed = question.backAllowed ? 1 : 0;
  masked = question.masked ? 1 : 0;
  return DoModal();
}

BOOL CTextEntryDlg::OnInitDialog() {
  CKeypadDlg::OnInitDialog();
  keyboard.page = initialPage;
  keyboard.entryKind = entryKind;
  keyboard.flags[COnScreenKeyboard::kFlagText] = text.IsEmpty() ? 0 : 1;
  keyboard.flags[COnScreenKeyboard::kFlagBack] = backAllowed;
  backFlag = 0;
  AttachKeyboard(title);
  keyboard.text = text;
  if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(IDC_KEYPAD_EDIT))) {
    // The mask changes only what the edit control shows, as OnOK reads keyboard.text.
    edit->SetPasswordChar(masked ? kMaskCharacter : 0);
    edit->SetWindowText(text);
  }
  return FALSE;
}

void CTextEntryDlg::OnOK() {
  text = keyboard.text;
  CKeypadDlg::OnOK();
}

void CTextEntryDlg::OnCancel() {
  backFlag = 0;
  CKeypadDlg::OnCancel();
}

void CTextEntryDlg::OnBack() {
  backFlag = 1;
  CKeypadDlg::OnBack();
}
