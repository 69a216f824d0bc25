// The general text entry dialog: a title, a free text typed on the on-screen keyboard, and
// the keyboard's options. The frame, the map view and the region selector each hold one.
#pragma once

#include "address/keypad_dlg.h"

constexpr UINT IDD_TEXT_ENTRY = IDD_KEYPAD;
constexpr int IDC_TEXT_ENTRY_EDIT = IDC_KEYPAD_EDIT;
constexpr int IDC_TEXT_ENTRY_BACK = IDC_KEYPAD_BACK;
constexpr int IDC_TEXT_ENTRY_PICTURE = IDC_KEYPAD_BACKGROUND;

// One question of the dialog: what it shows when it opens.
struct TextEntryQuestion {
  CString title{};
  CString text{};
  UINT page = COnScreenKeyboard::kLetterPage;
  UINT entryKind = COnScreenKeyboard::kPlainEntry;
  bool backAllowed = false;
  // Shows the typed text as stars (a password).
  bool masked = false;
};

class CTextEntryDlg : public CKeypadDlg {
 public:
  explicit CTextEntryDlg(CWnd* parent = nullptr);
  ~CTextEntryDlg() override;

  // Asks the question: IDOK with `text` as typed; otherwise `backFlag` says how it was left.
  INT_PTR Ask(const TextEntryQuestion& question);

  CString title;
  // In: the initial text; out: the text exactly as typed, after OK.
  CString text;
  UINT initialPage = 0;  // 0 letters, 1 digits
  UINT entryKind = 0;    // 0 plain, 7 letters with a lower-case page, 8 latitude, 9 longitude
  UINT backAllowed = 0;
  // 1 shows the typed text masked (a password); `text` stays as typed.
  UINT masked = 0;
  // 1 when the dialog was left by its Back soft key, 0 by its Map soft key.
  UINT backFlag = 0;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnBack() override;
};
