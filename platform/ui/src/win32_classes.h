// Window classes registered by name through RegisterClass.
#pragma once

#include "platform/cstring.h"
#include "ui/win32.h"

namespace ui {

struct WindowClass {
  CString name;  // as registered; the class outlives the caller's string
  WNDCLASS attributes;
  WORD atom;
  int windows = 0;  // live windows of the class, which keep it registered
};

// The class of that name (letter case ignored) or of that atom (MAKEINTRESOURCE), or null.
WindowClass* FindWindowClass(LPCTSTR nameOrAtom);

}  // namespace ui
