// The item's window: created by the home screen through InitializeCustomItem, then driven
// by six messages; everything else is the default window procedure's.
#include <algorithm>
#include <iterator>
#include <vector>

#include "glimtile.h"

namespace glimtile {

namespace {

constexpr UINT kClassStyle = CS_VREDRAW | CS_HREDRAW;
// The handheld's system-colour brush value (COLOR_WINDOW + 1 marked as a system colour);
// the layer keeps it without looking into it.
constexpr uintptr_t kSystemWindowBrush = 0x40000006;
constexpr DWORD kItemStyle = WS_CHILD | WS_VISIBLE;

constexpr const char16_t* kProgram = u"\\Program Files\\Kavio\\Kavio.exe";
constexpr const char16_t* kProgramFolder = u"\\Program Files\\Kavio";

struct IconPlacement {
  int x;
  int y;
  int width;
  int height;
};
// Each height shows as much of the product as fits: the small picture and the logo at
// their full size in an item taller than 18 pixels, both drawn smaller from 16 pixels, and
// below that a ribbon in the logo's colours, so that even the thinnest strip is seen.
constexpr IconPlacement kLargeIcons[] = {{2, 2, 16, 16}, {28, 1, 110, 18}};
constexpr LONG kLargeFrom = 19;
constexpr IconPlacement kMediumIcons[] = {{1, 1, 14, 14}, {22, 1, 86, 14}};
constexpr LONG kMediumFrom = 16;
constexpr IconPlacement kRibbon{2, 0, 110, 4};

std::vector<IconPlacement> IconsForHeight(LONG height) {
  if (height >= kLargeFrom) return {std::begin(kLargeIcons), std::end(kLargeIcons)};
  if (height >= kMediumFrom) return {std::begin(kMediumIcons), std::end(kMediumIcons)};
  IconPlacement ribbon = kRibbon;
  ribbon.y = std::max(0, static_cast<int>(height - ribbon.height + 1) / 2);
  return {ribbon};
}

LRESULT OnCreate(HWND hwnd, WPARAM, LPARAM) {
  ModuleState& state = State();
  HDC dc = GetDC(hwnd);
  TEXTMETRIC metrics{};
  if (dc != nullptr && GetTextMetrics(dc, &metrics)) {
    state.lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
  }
  if (dc != nullptr) ReleaseDC(hwnd, dc);
  state.lastBatteryPercent = -1;
  return 0;
}

void DrawIcons(HDC dc, LONG height) {
  for (const IconPlacement& place : IconsForHeight(height)) {
    auto* icon = static_cast<HICON>(
        LoadImage(State().instance, MAKEINTRESOURCE(kIconId), IMAGE_ICON, place.width, place.height, 0));
    if (icon == nullptr) continue;
    DrawIconEx(dc, place.x, place.y, icon, place.width, place.height, 0, nullptr, DI_NORMAL);
    DestroyIcon(icon);
  }
}

LRESULT OnPaint(HWND hwnd, WPARAM, LPARAM) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(hwnd, &paint);
  RECT client{};
  GetClientRect(hwnd, &client);
  if (dc != nullptr && client.bottom > client.top) DrawIcons(dc, client.bottom - client.top);
  EndPaint(hwnd, &paint);
  State().redrawNeeded = false;
  return 0;
}

// The home screen paints its own background under the item.
LRESULT OnEraseBackground(HWND hwnd, WPARAM wParam, LPARAM) {
  TODAYDRAWWATERMARKINFO watermark{};
  watermark.hdc = reinterpret_cast<HDC>(wParam);
  GetClientRect(hwnd, &watermark.rc);
  watermark.hwnd = hwnd;
  SendMessage(GetParent(hwnd), TODAYM_DRAWWATERMARK, 0, reinterpret_cast<LPARAM>(&watermark));
  return 1;
}

LRESULT OnTap(HWND, WPARAM, LPARAM) {
  SHELLEXECUTEINFO execute{};
  execute.cbSize = sizeof execute;
  execute.lpFile = kProgram;
  execute.lpDirectory = kProgramFolder;
  execute.nShow = SW_SHOWNORMAL;
  ShellExecuteEx(&execute);
  return 0;
}

LRESULT OnClearCache(HWND, WPARAM, LPARAM) { return 0; }

LRESULT OnQueryRefresh(HWND, WPARAM, LPARAM lParam) {
  SYSTEM_POWER_STATUS_EX power{};
  GetSystemPowerStatusEx(&power, FALSE);
  return RefreshItem(State(), reinterpret_cast<TODAYLISTITEM*>(lParam), power) ? 1 : 0;
}

struct MessageEntry {
  UINT message;
  LRESULT (*handler)(HWND, WPARAM, LPARAM);
};

constexpr MessageEntry kMessages[] = {
    {WM_CREATE, OnCreate},
    {WM_PAINT, OnPaint},
    {WM_ERASEBKGND, OnEraseBackground},
    {WM_LBUTTONUP, OnTap},
    {WM_TODAYCUSTOM_CLEARCACHE, OnClearCache},
    {WM_TODAYCUSTOM_QUERYREFRESHCACHE, OnQueryRefresh},
};

}  // namespace

LRESULT ItemWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  for (const MessageEntry& entry : kMessages) {
    if (entry.message == message) return entry.handler(hwnd, wParam, lParam);
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace glimtile

// A second registration (the home screen made the item again) fails harmlessly and the
// class registered first serves.
GLIMTILE_EXPORT HWND InitializeCustomItem(TODAYLISTITEM* item, HWND parent) {
  using namespace glimtile;
  if (item == nullptr || !item->fEnabled) return HWND();
  WNDCLASS windowClass{};
  windowClass.style = kClassStyle;
  windowClass.lpfnWndProc = ItemWindowProc;
  windowClass.hInstance = State().instance;
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(kSystemWindowBrush);
  windowClass.lpszClassName = kWindowClass;
  RegisterClass(&windowClass);
  // The home screen gives the item its height through the refresh query.
  return CreateWindow(kWindowClass, u"", kItemStyle, 0, 0, GetSystemMetrics(SM_CXSCREEN), 0, parent, nullptr,
                      State().instance, nullptr);
}
