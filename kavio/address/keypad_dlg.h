// The pattern every keypad dialog shares: the keyboard embedded, the key buttons to its
// dispatcher, the edit's changes to OnTextChanged, the hardware keys to the keyboard first,
// and the title painted again for a few ticks after opening. Each keypad dialog derives
// from it and adds its own fields.
#pragma once

#include "address/on_screen_keyboard.h"
#include "resources/resource.h"
#include "ui/afxwin.h"

class CKeypadDlg : public CDialog {
 public:
  explicit CKeypadDlg(CWnd* parent = nullptr);
  ~CKeypadDlg() override;

  COnScreenKeyboard keyboard;

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  // From the derived OnInitDialog once the keyboard's page, kind and flags are set.
  void AttachKeyboard(const CString& title);
  // The title is painted again on each tick for a few ticks; the dialogs that come back
  // from a pick list start it again.
  void StartTitleTimer();
  // The edit changed (a key, or the device's own keys): the keyboard's copy follows.
  virtual void OnTextChanged();
  // Back soft key; the member decides what it returns.
  virtual void OnBack();
  void OnOK() override;
  void OnCancel() override;
  // Caption back to the program's, soft keys gone, then the dialog ends.
  void EndKeypad(int result);

  afx_msg void OnKeyButton(UINT id);
  afx_msg void OnPageKey();
  afx_msg void OnEditChange();
  afx_msg void OnBackKey();
  afx_msg void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  int titleTicks_ = 0;
};
