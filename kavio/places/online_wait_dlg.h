// The wait of an online request: "Requesting..." over a Cancel key while the request runs
// inside the dialog, the messages dispatched between the network's waits.
#pragma once

#include <functional>
#include <memory>

#include "ui/afxwin.h"

// Called by the work while it waits: dispatches the waiting messages (Cancel and Esc among
// them); true once the user cancelled.
using WaitPump = std::function<bool()>;

class COnlineWaitDlg : public CDialog {
 public:
  using Work = std::function<void(const WaitPump&)>;

  static constexpr LPCTSTR kRequesting = u"Requesting...";

  // Runs `work` inside the dialog over `parent`, the dialog ending with it. Without a window
  // to wait in (no program window yet) the work runs in place and cannot be cancelled.
  // False when the work was told it was cancelled (by Cancel, Esc or the program's exit), or
  // never ran.
  static bool Run(CWnd* parent, const Work& work);

  COnlineWaitDlg(CWnd* parent, Work work);
  ~COnlineWaitDlg() override;

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // Enter must not end the wait: only the request's end or Cancel does.
  void OnOK() override {}
  void OnCancel() override;
  afx_msg LRESULT OnStart(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  bool Pump();

  Work work_;
  std::unique_ptr<CBitmapButton> cancelButton_;
  bool running_ = false;
  bool cancelled_ = false;
  bool workCancelled_ = false;
};
