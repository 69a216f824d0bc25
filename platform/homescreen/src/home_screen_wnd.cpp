#include "homescreen/home_screen_wnd.h"

#include "homescreen/background.h"
#include "homescreen/item_layout.h"
#include "ui/device.h"

namespace {

constexpr UINT_PTR kRefreshTimer = 1;
// The shell asks its items every few seconds whether they need drawing again.
constexpr UINT kRefreshMs = 2000;
constexpr UINT kOptionsKey = VK_SOFTKEY_FIRST;
constexpr WORD kOptionsTemplate = 500;
// Ctrl+Q, the key that quits the program too.
constexpr WPARAM kCloseKey = 'Q';
constexpr WPARAM kCloseKeyLower = 'q';
constexpr const char16_t* kTitle = u"Start";

// The watermark's device context is the layer's: an HDC is the address of a CDC.
CDC* DcOf(HDC dc) { return reinterpret_cast<CDC*>(dc); }

}  // namespace

BEGIN_MESSAGE_MAP(CHomeScreenWnd, CFrameWnd)
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_TIMER()
ON_MESSAGE(TODAYM_DRAWWATERMARK, OnDrawWatermark)
END_MESSAGE_MAP()

BOOL CHomeScreenWnd::CreateHomeScreen() {
  if (!Create(nullptr, kTitle, WS_VISIBLE, ui::VisibleDesktop(), nullptr, 0)) return FALSE;
  ui::SetTitleText(kTitle);
  ui::SetSoftKeyLabels(u"Options", u"");
  SetFocus();
  LoadItems();
  RefreshItems(true);
  SetTimer(kRefreshTimer, kRefreshMs);
  return TRUE;
}

void CHomeScreenWnd::LoadItems() {
  DWORD order = 0;
  for (const homescreen::ItemKey& key : homescreen::ReadItemKeys()) {
    std::optional<homescreen::LoadedItem> loaded = homescreen::LoadItemModule(key, order);
    if (!loaded) continue;
    TODAYLISTITEM* record = loaded->record.get();
    record->hwndCustom = loaded->initialize(record, m_hWnd);
    if (!record->hwndCustom) {
      // A disabled item makes no window; its module is not kept.
      homescreen::FreeItemModule(*loaded);
      continue;
    }
    items_.push_back(ShownItem{std::move(*loaded), record->hwndCustom, 0, CRect()});
    ++order;
  }
}

// Items that answer 1 (all of them after the options) take their record's height and are
// drawn again.
void CHomeScreenWnd::RefreshItems(bool resizeAll) {
  for (ShownItem& item : items_) {
    TODAYLISTITEM* record = item.loaded.record.get();
    const bool redraw =
        ::SendMessage(item.window, WM_TODAYCUSTOM_QUERYREFRESHCACHE, 0, reinterpret_cast<LPARAM>(record)) != 0;
    if (!redraw && !resizeAll) continue;
    item.height = record->cyp;
    ::InvalidateRect(item.window, nullptr, TRUE);
  }
  LayOutItems();
}

void CHomeScreenWnd::LayOutItems() {
  CRect client;
  GetClientRect(&client);
  std::vector<DWORD> heights;
  for (const ShownItem& item : items_) heights.push_back(item.height);
  const std::vector<CRect> rects = homescreen::StackItems(heights, client.Size());
  bool moved = false;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].rect == rects[i]) continue;
    items_[i].rect = rects[i];
    ::MoveWindow(items_[i].window, rects[i].left, rects[i].top, rects[i].Width(), rects[i].Height(), TRUE);
    moved = true;
  }
  // What an item no longer covers shows the background again.
  if (moved) Invalidate();
}

void CHomeScreenWnd::OnTimer(UINT_PTR id) {
  if (id == kRefreshTimer) RefreshItems(false);
}

void CHomeScreenWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  homescreen::PaintBackground(dc, client, CPoint(0, 0), client.Height());
}

CPoint CHomeScreenWnd::ItemOrigin(HWND window) const {
  for (const ShownItem& item : items_) {
    if (item.window == window) return item.rect.TopLeft();
  }
  return CPoint(0, 0);
}

// The item's rectangle is in its own coordinates: it gets the background under it.
LRESULT CHomeScreenWnd::OnDrawWatermark(WPARAM, LPARAM info) {
  const auto* request = reinterpret_cast<const TODAYDRAWWATERMARKINFO*>(info);
  if (!request || !request->hdc) return FALSE;
  CRect client;
  GetClientRect(&client);
  homescreen::PaintBackground(*DcOf(request->hdc), CRect(request->rc), ItemOrigin(request->hwnd), client.Height());
  return TRUE;
}

BOOL CHomeScreenWnd::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYUP && msg->wParam == VK_CONTROL) controlDown_ = false;
  if (msg->message != WM_KEYDOWN) return CFrameWnd::PreTranslateMessage(msg);
  if (msg->wParam == VK_CONTROL) controlDown_ = true;
  if (msg->wParam == kOptionsKey) {
    ShowOptions();
    return TRUE;
  }
  if (controlDown_ && (msg->wParam == kCloseKey || msg->wParam == kCloseKeyLower)) {
    PostMessage(WM_CLOSE);
    return TRUE;
  }
  return CFrameWnd::PreTranslateMessage(msg);
}

void CHomeScreenWnd::ShowOptions() {
  for (ShownItem& item : items_) {
    TODAYLISTITEM* record = item.loaded.record.get();
    if (!record->fOptions) continue;
    const INT_PTR result = DialogBoxParam(record->hinstDLL, MAKEINTRESOURCE(kOptionsTemplate), m_hWnd,
                                          item.loaded.options, reinterpret_cast<LPARAM>(record));
    // The shell lays its items out again after its settings.
    if (result == IDOK) RefreshItems(true);
    return;
  }
}

void CHomeScreenWnd::OnDestroy() {
  KillTimer(kRefreshTimer);
  FreeItems();
}

// Every window goes before the modules: a module's detach unregisters its window class,
// which only succeeds once no window of it is left.
void CHomeScreenWnd::FreeItems() {
  for (ShownItem& item : items_) ::DestroyWindow(item.window);
  for (ShownItem& item : items_) homescreen::FreeItemModule(item.loaded);
  items_.clear();
}
