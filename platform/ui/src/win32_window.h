// A window of a registered class: a layer window whose messages go to the class's window
// procedure instead of a message map.
#pragma once

#include <memory>

#include "win32_classes.h"

namespace ui {

class Win32Window : public CWnd {
 public:
  explicit Win32Window(WindowClass& windowClass);
  ~Win32Window() override;

  // Hands a created window its own lifetime: it deletes itself once destroyed. Until then
  // its maker owns it, so that a window destroyed while it is being created is not freed
  // under CWnd::Create.
  static HWND Release(std::unique_ptr<Win32Window> window);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void PostNcDestroy() override;

 private:
  WNDPROC procedure_;
  CString className_;
  bool ownsItself_ = false;
};

}  // namespace ui
