// The general text entry dialog (template 278): a title line, the text and the keyboard's
// options. The frame holds one. This is its least form: the text is typed on the device's
// keys; the on-screen keyboard comes with the address entry.
#pragma once

#include <memory>

#include "ui/afxwin.h"

constexpr UINT IDD_TEXT_ENTRY = 278;
constexpr int IDC_TEXT_ENTRY_TITLE = 1532;
constexpr int IDC_TEXT_ENTRY_EDIT = 1533;
constexpr int IDC_TEXT_ENTRY_BACK = 1038;
constexpr int IDC_TEXT_ENTRY_PICTURE = 1530;

class CTextEntryDlg : public CDialog {
 public:
  explicit CTextEntryDlg(CWnd* parent = nullptr);
  ~CTextEntryDlg() override;

  CString title;
  // In: the initial text; out: the text typed before OK.
  CString text;
  UINT initialPage = 0;  // 0 letters, 1 digits
  UINT entryKind = 0;    // 0 plain, 7 letters with a lower-case page, 8 latitude, 9 longitude
  UINT backAllowed = 0;
  // 1 when the dialog was left by its Back soft key, 0 by its Map soft key.
  UINT backFlag = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnBack();
  DECLARE_MESSAGE_MAP()

 private:
  enum Button { kBack, kMap, kForward, kButtons };
  void LayOut(int width, int height);
  void Close(int result);

  std::unique_ptr<CBitmapButton> buttons_[kButtons];
};
