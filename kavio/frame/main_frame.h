// The main frame: for now the window that holds the map view.
#pragma once

#include "ui/afxwin.h"

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)

 protected:
  afx_msg LRESULT OnRaise(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};
