// Device contexts by handle: the layer's CPaintDC and CClientDC, kept until they are given
// back.
#include <map>
#include <memory>

#include "internal.h"
#include "win32_handles.h"

namespace {

std::map<HDC, std::unique_ptr<CDC>>& OpenDcs() {
  static std::map<HDC, std::unique_ptr<CDC>> dcs;
  return dcs;
}

HDC Keep(std::unique_ptr<CDC> dc) {
  const HDC handle = ui::HandleOf(dc.get());
  OpenDcs().emplace(handle, std::move(dc));
  return handle;
}

bool GiveBack(HDC dc) { return OpenDcs().erase(dc) > 0; }

}  // namespace

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  CWnd* window = CWnd::FromHandle(hwnd);
  if (!window || !paint) return nullptr;
  *paint = PAINTSTRUCT{};
  paint->hdc = Keep(std::make_unique<CPaintDC>(window));
  window->GetClientRect(&paint->rcPaint);
  // The procedure that does not erase its background leaves it to the painting.
  paint->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) == 0;
  return paint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) { return paint && GiveBack(paint->hdc); }

HDC GetDC(HWND hwnd) {
  CWnd* window = CWnd::FromHandle(hwnd);
  return window ? Keep(std::make_unique<CClientDC>(window)) : nullptr;
}

int ReleaseDC(HWND, HDC dc) { return GiveBack(dc) ? 1 : 0; }
