// The Win32 window calls over the layer's window table.
#include <algorithm>

#include "internal.h"
#include "win32_window.h"

namespace {

CWnd* ObjectOf(HWND hwnd) { return CWnd::FromHandle(hwnd); }

}  // namespace

HWND CreateWindowEx(DWORD, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width, int height,
                    HWND parent, HMENU menu, HINSTANCE, LPVOID param) {
  ui::WindowClass* windowClass = ui::FindWindowClass(className);
  CWnd* parentObject = ObjectOf(parent);
  // An unregistered class, a parent handle that finds no object, and WS_CHILD without a parent are
  // refused before anything is allocated. A null parent is accepted for a window without WS_CHILD.
  if (!windowClass || (parent && !parentObject) || ((style & WS_CHILD) && !parentObject)) return nullptr;
  // A child's menu handle is its control id, as the device's loader reads it.
  const auto id = (style & WS_CHILD) ? static_cast<UINT>(reinterpret_cast<uintptr_t>(menu)) : 0;
  // A negative size counts as 0: x 10 with width -5 gives left 10 and right 10, not an inverted
  // rectangle.
  const RECT rect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  auto window = std::make_unique<ui::Win32Window>(*windowClass);
  // A WM_SIZE handler can destroy the window while CWnd::Create still goes on to return TRUE, so
  // the handle is checked too. On either failure the unique_ptr deletes the object.
  if (!window->Create(windowClass->name, windowName, style, rect, parentObject, id, param) || !window->m_hWnd) {
    return nullptr;
  }
  return ui::Win32Window::Release(std::move(window));
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* object = ObjectOf(hwnd);
  return object ? object->DefWindowProc(message, wParam, lParam) : 0;
}

BOOL DestroyWindow(HWND hwnd) {
  CWnd* object = ObjectOf(hwnd);
  return object && object->DestroyWindow();
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  CWnd* object = ObjectOf(hwnd);
  if (!object || !rect) return FALSE;
  object->GetClientRect(rect);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  CWnd* object = ObjectOf(hwnd);
  if (!object) return FALSE;
  object->MoveWindow(x, y, std::max(width, 0), std::max(height, 0), repaint);
  // CWnd::MoveWindow ignores its repaint argument, so the repaint is asked for here, which also
  // covers a move that keeps the size.
  if (repaint) object->Invalidate();
  return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  CWnd* object = ObjectOf(hwnd);
  if (!object) return FALSE;
  object->InvalidateRect(rect, erase);
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  CWnd* object = ObjectOf(hwnd);
  if (!object) return FALSE;
  object->UpdateWindow();
  return TRUE;
}

HWND GetParent(HWND hwnd) {
  const ui::WindowRecord* rec = ui::FindWindow(hwnd);
  return rec ? rec->parent : HWND();
}

HWND GetDlgItem(HWND dialog, int id) {
  if (!ui::FindWindow(dialog)) return HWND();
  for (const ui::WindowRecord* rec : ui::ChildWindows(dialog)) {
    // Only direct children are searched. Among equal ids the oldest window wins, since
    // ChildWindows returns handle order.
    if (static_cast<int>(rec->id) == id) return rec->hwnd;
  }
  return HWND();
}
