#include "address/text_entry_dlg.h"

CTextEntryDlg::CTextEntryDlg(CWnd* parent) : CKeypadDlg(parent) {}

CTextEntryDlg::~CTextEntryDlg() = default;

INT_PTR CTextEntryDlg::Ask(const TextEntryQuestion& question) {
  title = question.title;
  text = question.text;
  initialPage = question.page;
  entryKind = question.entryKind;
  backAllowed = question.backAllowed ? 1 : 0;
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
  if (CWnd* edit = GetDlgItem(IDC_KEYPAD_EDIT)) edit->SetWindowText(text);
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
