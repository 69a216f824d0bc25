// The recent-destinations chooser: the stored texts read from their file and offered as rows
// of the pick list, which has a back key. Built on the stack by the map view for one choice.
#pragma once

#include <vector>

#include "ui/afxwin.h"

constexpr LPCTSTR kRecentDestinationsPath = u"\\My Documents\\Recent.Dst";

class CRecentDestDlg {
 public:
  explicit CRecentDestDlg(CWnd* parent) : parent_(parent) {}

  // 1 when a row was chosen (its stored text in `chosen`), 0 otherwise; `back` is set when
  // the list was left with its back key. A missing or damaged file is told and gives 0.
  int Run();
  // Reads the stored texts, most recent first: FALSE when the file is missing, unreadable
  // or damaged.
  BOOL LoadRecentDestinations();

  CString chosen;
  int back = 0;
  std::vector<CString> texts;

 private:
  CWnd* parent_;
};
