// GDI by handles over the layer's CDC and GDI objects. Only handles the layer gave out
// (stock objects and objects made here) are ever looked into: a window class's made-up
// system-colour brush, or any other value, is refused rather than dereferenced.
#include <QFontMetrics>

#include <algorithm>
#include <map>
#include <memory>

#include "gdi.h"
#include "win32_handles.h"

namespace {

constexpr int kPixelsPerInch = 96;

// Objects made by CreateFontIndirect, owned here until DeleteObject.
std::map<const CGdiObject*, std::unique_ptr<CGdiObject>>& MadeObjects() {
  static std::map<const CGdiObject*, std::unique_ptr<CGdiObject>> objects;
  return objects;
}

CFont MakeSystemFont() {
  CFont font;
  font.CreateFontIndirect(&ui::DefaultLogFont());
  return font;
}

// A DC that never had a font selected draws in the system font; handing that out as the
// previous font lets a caller restore the DC as it was.
HGDIOBJ PreviousFont(CFont* previous) {
  return ui::HandleOf(previous ? static_cast<CGdiObject*>(previous) : ui::StockObject(SYSTEM_FONT));
}

}  // namespace

namespace ui {

CGdiObject* StockObject(int index) {
  static CBrush whiteBrush(RGB(255, 255, 255));
  static CBrush blackBrush(RGB(0, 0, 0));
  static CBrush nullBrush;
  static CPen whitePen(PS_SOLID, 1, RGB(255, 255, 255));
  static CPen blackPen(PS_SOLID, 1, RGB(0, 0, 0));
  static CPen nullPen(PS_NULL, 1, 0);
  static CFont systemFont = MakeSystemFont();
  switch (index) {
    case WHITE_BRUSH: return &whiteBrush;
    case BLACK_BRUSH: return &blackBrush;
    case NULL_BRUSH: return &nullBrush;
    case WHITE_PEN: return &whitePen;
    case BLACK_PEN: return &blackPen;
    case NULL_PEN: return &nullPen;
    case SYSTEM_FONT: return &systemFont;
    default: return nullptr;
  }
}

bool IsStockObject(const CGdiObject* object) {
  if (!object) return false;
  for (int index : {WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN, NULL_PEN, SYSTEM_FONT}) {
    if (StockObject(index) == object) return true;
  }
  return false;
}

CGdiObject* KnownGdiObject(HGDIOBJ object) {
  CGdiObject* target = GdiOf(object);
  return IsStockObject(target) || MadeObjects().contains(target) ? target : nullptr;
}

}  // namespace ui

HGDIOBJ GetStockObject(int object) { return ui::HandleOf(ui::StockObject(object)); }

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (!font) return nullptr;
  auto made = std::make_unique<CFont>();
  made->CreateFontIndirect(font);
  CGdiObject* object = made.get();
  MadeObjects().emplace(object, std::move(made));
  return ui::HandleOf(object);
}

BOOL DeleteObject(HGDIOBJ object) {
  const CGdiObject* target = ui::GdiOf(object);
  if (ui::IsStockObject(target)) return TRUE;
  return MadeObjects().erase(target) ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  CGdiObject* target = ui::KnownGdiObject(object);
  if (!dc || !target) return nullptr;
  CDC* cdc = ui::DcOf(dc);
  if (auto* font = dynamic_cast<CFont*>(target)) return PreviousFont(cdc->SelectObject(font));
  if (auto* pen = dynamic_cast<CPen*>(target)) return ui::HandleOf(cdc->SelectObject(pen));
  if (auto* brush = dynamic_cast<CBrush*>(target)) return ui::HandleOf(cdc->SelectObject(brush));
  return nullptr;
}

COLORREF SetTextColor(HDC dc, COLORREF color) { return dc ? ui::DcOf(dc)->SetTextColor(color) : CLR_INVALID; }
COLORREF SetBkColor(HDC dc, COLORREF color) { return dc ? ui::DcOf(dc)->SetBkColor(color) : CLR_INVALID; }

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  if (!dc) return FALSE;
  const CPoint before = ui::DcOf(dc)->MoveTo(x, y);
  if (previous) *previous = before;
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) { return dc ? ui::DcOf(dc)->LineTo(x, y) : FALSE; }

int GetDeviceCaps(HDC, int index) { return index == LOGPIXELSX || index == LOGPIXELSY ? kPixelsPerInch : 0; }

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
  if (!dc || !metrics) return FALSE;
  const ui::DcState& state = *ui::DcOf(dc)->State();
  const LOGFONT& lf = state.font ? state.font->logFont : ui::DefaultLogFont();
  const QFontMetrics fm(state.Font());
  *metrics = {};
  metrics->tmAscent = fm.ascent();
  metrics->tmDescent = fm.descent();
  metrics->tmHeight = fm.ascent() + fm.descent();
  metrics->tmInternalLeading = lf.lfHeight < 0 ? std::max<LONG>(0, metrics->tmHeight + lf.lfHeight) : 0;
  metrics->tmExternalLeading = std::max(0, fm.leading());
  metrics->tmAveCharWidth = fm.averageCharWidth();
  metrics->tmMaxCharWidth = fm.maxWidth();
  metrics->tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
  return TRUE;
}
