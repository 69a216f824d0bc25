// A list of lines with a tick box in front of each: the user ticks several, or all, or
// none. The caller's ticked flags change only when the user closes with OK.
#pragma once

#include <memory>
#include <vector>

#include "ui/afxwin.h"

class CCheckListDlg : public CDialog {
 public:
  // The three arrays hold `count` entries each and stay the caller's; a line whose
  // selectable flag is 0 cannot be ticked.
  CCheckListDlg(CWnd* parent, const int* selectable, int* ticked, int count, const CString* texts);
  ~CCheckListDlg() override;

  // 1: every ticked line has its own colour (the first four; the rest share one).
  static constexpr int kColourMode = 1;

  CString title;
  int iconMode = 0;
  // The lines ticked now.
  int tickedCount = 0;
  CListCtrl list;
  // Image i is line i's icon.
  CImageList images;

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnClickList(NMHDR* header, LRESULT* result);
  afx_msg void OnSelectAll();
  afx_msg void OnClearAll();
  DECLARE_MESSAGE_MAP()

 private:
  enum Button { kOk, kAll, kNone, kCancel, kButtons };
  void LayOutPortrait(int width, int height);
  void LayOutLandscape(int width, int height);
  void Place(Button button, int x, int y);
  HICON IconOf(int line) const;
  void Toggle();
  void Close(int result);

  const int* selectable_;
  int* callerTicked_;
  // The user's ticks while the dialog is open; written back on OK.
  std::vector<int> ticked_;
  int count_;
  const CString* texts_;
  std::unique_ptr<CBitmapButton> buttons_[kButtons];
};
