// The start window. Until it is built, Enable keeps the flag and the rest does nothing.
#pragma once

#include "ui/afxwin.h"

class CStartupSplash {
 public:
  static void Enable(BOOL enable);
  static BOOL IsEnabled();
  static void Show(CWnd* parent);
  // TRUE when the start window consumed the message.
  static BOOL FilterMessage(MSG* msg);
};
