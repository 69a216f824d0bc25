// The general text entry dialog (template 278): a title line, the text and the keyboard's
// options. The frame holds one; the dialog itself comes with the address entry.
#pragma once

#include "ui/afxwin.h"

constexpr UINT IDD_TEXT_ENTRY = 278;

class CTextEntryDlg : public CDialog {
 public:
  explicit CTextEntryDlg(CWnd* parent = nullptr) : CDialog(IDD_TEXT_ENTRY, parent) {}

  CString title;
  // In: the initial text; out: the text typed before OK.
  CString text;
  UINT initialPage = 0;  // 0 letters, 1 digits
  UINT entryKind = 0;    // 0 plain, 7 letters with a lower-case page, 8 latitude, 9 longitude
  UINT backAllowed = 0;
  // 1 when the dialog was left by its Back soft key.
  UINT backFlag = 0;
};
