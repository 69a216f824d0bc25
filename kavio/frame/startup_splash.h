// The start window: the product picture over the frame for three seconds or until the
// first key or tap; then the warning must be accepted and the first map comes up.
#pragma once

#include "ui/afxwin.h"

class CStartupSplash : public CWnd {
 public:
  static constexpr UINT_PTR kTimer = 1;
  static constexpr UINT kShowMs = 3000;

  // The application enables the window once per run, before the frame is created.
  static void Enable(BOOL enable);
  static BOOL IsEnabled();
  // Shows the window over `frame` when enabled and none is shown yet.
  static void Show(CWnd* frame);
  // TRUE when the start window consumed the message: its first key or tap ends it.
  static BOOL FilterMessage(MSG* msg);
  // The window shown, null when none.
  static CStartupSplash* Current();
  // Puts the window shown back in front of its frame: the frame comes forward when the
  // start is done and a map named on the command line is open.
  static void KeepInFront();
  // Whether this process shows the window at all: the program's entry point turns it on;
  // tests of the rest of the program run without it (and so without the warning and the
  // first map that follow it), tests of the start turn it on.
  static void SetShownAtStart(BOOL shown);
  // A developer's run that shows the program without a user (run.sh without a display)
  // takes the warning as accepted instead of showing it.
  static void SetWarningAccepted(BOOL accepted);

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnDestroy();
  void PostNcDestroy() override { delete this; }
  DECLARE_MESSAGE_MAP()

 private:
  CStartupSplash() = default;
  BOOL Create(CWnd* frame);
  // Ends the window, then the warning and the first map.
  void Finish();

  CBitmap picture_;
};
