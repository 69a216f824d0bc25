// The program's one-line chooser: the caller gives a title and lines of text, optionally
// the first line selected and an extra soft key, runs it modally and reads the chosen line
// and whether the extra key ended it.
#pragma once

#include <memory>
#include <vector>

#include "ui/afxwin.h"

class CPickListDlg : public CDialog {
 public:
  // `items` stays the caller's; the dialog reads `count` of them.
  CPickListDlg(CWnd* parent, const CString* items);
  ~CPickListDlg() override;

  // `selected` after a close without a selected line: no line was chosen.
  static constexpr int kNoChoice = -1;

  CString title;
  int count = 0;
  int initialSel = 0;
  // Out: the selected line when the dialog closed, kNoChoice when none was.
  int selected = kNoChoice;
  // 1 shows the extra soft key (1038) and lets key 0xFFFF press it.
  int extraButton = 0;
  // Out: 1 when the extra soft key ended the dialog.
  int extraPressed = 0;
  // 1 shows OK and lets a double tap on a line accept it.
  int okEnabled = 1;
  // The extra key's faces, when the caller gives both (cleared once used).
  UINT extraBitmapUp = 0;
  UINT extraBitmapDown = 0;
  CListBox list;

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnDoubleTapLine();
  afx_msg void OnExtraButton();
  DECLARE_MESSAGE_MAP()

 private:
  enum Button { kExtra, kCancel, kOk, kButtons };
  void LayOut(int width, int height);
  void FillList();
  void Close(bool extra, int result);

  const CString* items_;
  std::unique_ptr<CBitmapButton> buttons_[kButtons];
};

// Shows `rows` under `title`, `selected` chosen first: the row picked with OK, or
// CPickListDlg::kNoChoice when the list was cancelled or left by OK without a row.
int PickListRow(CWnd* parent, LPCTSTR title, const std::vector<CString>& rows, int selected = 0);
