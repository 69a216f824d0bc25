// An item module of the tests: it keeps what the home screen hands it, answers the
// refresh query as the test says, and draws a black line along its top and bottom rows
// over the watermark, so that its place shows on the screen. Built also without one of
// its two entries.
#include "probe_item.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

ProbeState state;

#ifndef PROBE_WITHOUT_INITIALIZE
constexpr const char16_t* kClass = u"ProbeItem";

void DrawEdges(HWND hwnd) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(hwnd, &paint);
  RECT client{};
  GetClientRect(hwnd, &client);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  for (LONG y : {client.top, client.bottom - 1}) {
    MoveToEx(dc, client.left, y, nullptr);
    LineTo(dc, client.right, y);
  }
  EndPaint(hwnd, &paint);
}

LRESULT ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TODAYCUSTOM_QUERYREFRESHCACHE: {
      ++state.queries;
      auto* record = reinterpret_cast<TODAYLISTITEM*>(lParam);
      state.queriedRecord = record;
      if (record) record->cyp = state.height;
      return state.answer;
    }
    case WM_ERASEBKGND: {
      TODAYDRAWWATERMARKINFO watermark{reinterpret_cast<HDC>(wParam), {}, hwnd};
      GetClientRect(hwnd, &watermark.rc);
      SendMessage(GetParent(hwnd), TODAYM_DRAWWATERMARK, 0, reinterpret_cast<LPARAM>(&watermark));
      return 1;
    }
    case WM_PAINT: DrawEdges(hwnd); return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}
#endif

}  // namespace

PROBE_EXPORT ProbeState* ProbeControl() { return &state; }

#ifndef PROBE_WITHOUT_INITIALIZE
PROBE_EXPORT HWND InitializeCustomItem(TODAYLISTITEM* item, HWND parent) {
  state.initRecord = *item;
  state.parent = parent;
  if (!item->fEnabled) return HWND();
  WNDCLASS windowClass{};
  windowClass.lpfnWndProc = ProbeProc;
  windowClass.lpszClassName = kClass;
  RegisterClass(&windowClass);
  return CreateWindow(kClass, u"", WS_CHILD | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN), 0, parent, nullptr,
                      nullptr, nullptr);
}
#endif

#ifndef PROBE_WITHOUT_OPTIONS
PROBE_EXPORT INT_PTR CustomItemOptionsDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
#endif
