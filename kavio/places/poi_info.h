// One point of interest's details as the user sees them before acting on it: the message
// dialog with its destination, stop and call buttons, and the call itself.
#pragma once

#include "ui/afxwin.h"

class CPoiInfo : public CWnd {
 public:
  // What ShowDetails returns.
  static constexpr int kActOnPoi = 1;
  static constexpr int kNothingToDo = 2;
  // The mark after kActOnPoi.
  static constexpr int kMarkDestination = 0;
  static constexpr int kMarkStop = 1;

  int mark = kMarkDestination;
  CString line1;
  CString line2;
  CString addressLine;
  CString phone;
  CString extra;

  // kActOnPoi when the user chose the destination or a stop (`mark` tells which),
  // kNothingToDo otherwise; the call button dials before it returns.
  int ShowDetails();
  // Hands "1" and the number's digits to the phone; a number that cannot be one is not dialled.
  void DialPhoneNumber();
};
