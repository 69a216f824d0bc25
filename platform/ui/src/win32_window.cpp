/*
 * Routes a window's messages to its class's procedure and counts live windows, so UnregisterClass
 * refuses a class in use. The destructor looks the class up again by name, and after Release,
 * PostNcDestroy deletes the object.
 */
#include "win32_window.h"

namespace ui {

Win32Window::Win32Window(WindowClass& windowClass)
    : procedure_(windowClass.attributes.lpfnWndProc), className_(windowClass.name) {
  ++windowClass.windows;
}

Win32Window::~Win32Window() {
  if (WindowClass* windowClass = FindWindowClass(className_)) --windowClass->windows;
}

HWND Win32Window::Release(std::unique_ptr<Win32Window> window) {
  window->ownsItself_ = true;
  return window.release()->m_hWnd;
}

LRESULT Win32Window::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return procedure_(m_hWnd, message, wParam, lParam);
}

void Win32Window::PostNcDestroy() {
  if (ownsItself_) delete this;
}

}  // namespace ui
