// The frame's commands around the maps and the start of the program.
#include "frame/main_frame.h"
#include "frame/utility.h"
#include "frame/warning_dlg.h"

INT_PTR CMainFrame::RunWarningDialog() {
  ApplyShellScreenMode(m_hWnd);
  CWarningDlg warning(this);
  return warning.DoModal();
}
