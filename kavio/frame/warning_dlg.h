// The safety warning that the user accepts once per run before the program can be used.
#pragma once

#include <memory>

#include "ui/afxwin.h"

class CWarningDlg : public CDialog {
 public:
  explicit CWarningDlg(CWnd* parent = nullptr);
  ~CWarningDlg() override;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void LayOut(int width, int height);
  void Close(int result);

  std::unique_ptr<CBitmapButton> agree_;
  std::unique_ptr<CBitmapButton> cancel_;
};
