// The program's own message box: a text and one to six bitmap buttons, laid out for
// portrait and landscape screens, with an optional time-out.
#pragma once

#include <memory>

#include "frame/message_box.h"
#include "ui/afxwin.h"

class CMessageDlg : public CDialog {
 public:
  explicit CMessageDlg(CWnd* parent = nullptr);
  ~CMessageDlg() override;

  // Index of the image pairs, in the order the buttons are given faces.
  enum Button { kCancel, kOk, kExtra1, kExtra2, kExtra3, kExtra4, kButtons };
  struct ImagePair {
    WORD up = 0;
    WORD down = 0;
  };
  // The extra button that ended the dialog (0..3), 9 for OK; -1 when neither did.
  static constexpr int kChoiceOk = 9;
  static constexpr int kNoChoice = -1;
  static constexpr UINT_PTR kTimeoutTimer = 105;

  CEdit textEdit;
  CString text;
  int buttonCount = 2;
  int focusId = IDOK;
  int timeoutMs = 0;
  int choice = kNoChoice;
  int noMargin = 1;
  ImagePair images[kButtons];

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnExtraButton(UINT id);
  afx_msg void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  void LayOutPortrait(int width, int height, int margin);
  void LayOutLandscape(int width, int height, int margin);
  void GiveFaces();
  void Close(int result);
  void Place(int id, int x, int y);
  void Hide(int id);

  std::unique_ptr<CBitmapButton> buttons_[kButtons];
};
