// A module loaded the way the home screen loads its items: its entry registers a window
// class; its windows take their background from the parent and draw the module's icon at
// its two sizes and at a size it does not have.
#include "test_module.h"

extern const AfxBitmapResource kProbeIcons[];
extern const size_t kProbeIconCount;

AFX_MODULE_RESOURCES = {nullptr, 0, nullptr, 0, kProbeIcons, kProbeIconCount};

namespace {

HINSTANCE instance;

void DrawProbeIcon(HDC dc, int x, int y, int width, int height) {
  auto icon = static_cast<HICON>(LoadImage(instance, MAKEINTRESOURCE(kProbeIconId), IMAGE_ICON, width, height, 0));
  DrawIconEx(dc, x, y, icon, width, height, 0, nullptr, DI_NORMAL);
  DestroyIcon(icon);
}

LRESULT ItemProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: return SendMessage(GetParent(hwnd), WM_PROBE_BACKGROUND, wParam, 0);
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(hwnd, &paint);
      DrawProbeIcon(dc, 2, 2, 16, 16);
      DrawProbeIcon(dc, 30, 2, 32, 8);
      DrawProbeIcon(dc, 70, 2, 24, 24);
      EndPaint(hwnd, &paint);
      return 0;
    }
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    instance = module;
    WNDCLASS itemClass{};
    itemClass.lpfnWndProc = ItemProc;
    itemClass.hInstance = module;
    itemClass.lpszClassName = kProbeItemClass;
    return RegisterClass(&itemClass) != 0;
  }
  if (reason == DLL_PROCESS_DETACH) UnregisterClass(kProbeItemClass, module);
  return TRUE;
}
