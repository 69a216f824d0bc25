// CDC over QPainter on 32-bit images, antialiasing off. Thin pens use the layer's own
// rasteriser (GDI's pixels); pens of width 2 and more QPainter with round caps and joins,
// and a dashed wide pen draws solid, as GDI's does.
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "gdi.h"
#include "raster.h"

namespace {

CPen& StockPen(int index) {
  static CPen black(PS_SOLID, 1, RGB(0, 0, 0));
  static CPen white(PS_SOLID, 1, RGB(255, 255, 255));
  static CPen none(PS_NULL, 1, 0);
  return index == WHITE_PEN ? white : index == NULL_PEN ? none : black;
}

CBrush& StockBrush(int index) {
  static CBrush white(RGB(255, 255, 255));
  static CBrush black(RGB(0, 0, 0));
  static CBrush none;
  return index == BLACK_BRUSH ? black : index == NULL_BRUSH ? none : white;
}

bool IsNullPen(const CPen* pen) { return !pen->created || pen->style == PS_NULL; }
bool IsThinPen(const CPen* pen) { return pen->width <= 1; }

QPen WidePen(const CPen* pen) {
  return QPen(ui::ToQColor(pen->color), pen->width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Begin(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

}  // namespace

namespace ui {

QImage* DcState::Target() {
  if (memory) return bitmap && bitmap->Image() ? &bitmap->Image()->image : &scratch;
  return SurfaceOf(window);
}

QFont DcState::Font() const { return FontFromLog(font ? font->logFont : DefaultLogFont()); }

}  // namespace ui

CDC::CDC() : state_(std::make_unique<ui::DcState>()) {
  state_->pen = &StockPen(BLACK_PEN);
  state_->brush = &StockBrush(WHITE_BRUSH);
}

CDC::~CDC() = default;

void CDC::AttachToWindow(CWnd* wnd) { state_->window = wnd ? wnd->m_hWnd : HWND(); }

void CDC::DetachFromWindow() {
  ui::SurfaceChanged(state_->window);
  state_->window = HWND();
}

BOOL CDC::CreateCompatibleDC(CDC*) {
  state_->memory = true;
  return TRUE;
}

BOOL CDC::DeleteDC() {
  state_->bitmap = nullptr;
  return TRUE;
}

CPen* CDC::SelectObject(CPen* pen) { return std::exchange(state_->pen, pen); }
CBrush* CDC::SelectObject(CBrush* brush) { return std::exchange(state_->brush, brush); }
CFont* CDC::SelectObject(CFont* font) { return std::exchange(state_->font, font); }
CBitmap* CDC::SelectObject(CBitmap* bitmap) { return std::exchange(state_->bitmap, bitmap); }

CGdiObject* CDC::SelectStockObject(int index) {
  if (index == WHITE_PEN || index == BLACK_PEN || index == NULL_PEN) return SelectObject(&StockPen(index));
  return SelectObject(&StockBrush(index));
}

COLORREF CDC::SetTextColor(COLORREF color) { return std::exchange(state_->textColour, color); }
COLORREF CDC::GetTextColor() const { return state_->textColour; }
COLORREF CDC::SetBkColor(COLORREF color) { return std::exchange(state_->backColour, color); }
int CDC::SetBkMode(int mode) { return std::exchange(state_->backMode, mode); }
int CDC::SetPolyFillMode(int mode) { return std::exchange(state_->fillMode, mode); }

CPoint CDC::MoveTo(int x, int y) { return std::exchange(state_->position, CPoint(x, y)); }

BOOL CDC::LineTo(int x, int y) {
  const POINT points[2] = {state_->position, {x, y}};
  state_->position = CPoint(x, y);
  return Polyline(points, 2);
}

BOOL CDC::Polyline(const POINT* points, int count) {
  QImage* image = state_->Target();
  if (!image || count < 2) return FALSE;
  const CPen* pen = state_->pen;
  if (IsNullPen(pen)) return TRUE;
  if (IsThinPen(pen)) {
    ui::DashState dash;
    for (int i = 1; i < count; ++i) {
      ui::RasterLine(*image, QPoint(points[i - 1].x, points[i - 1].y), QPoint(points[i].x, points[i].y),
                     ui::ToRgb(pen->color), pen->style == PS_DASH ? &dash : nullptr);
    }
    return TRUE;
  }
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
  QPainter p(image);
  Begin(p);
  p.setPen(WidePen(pen));
  p.drawPolyline(poly);
  return TRUE;
}

BOOL CDC::Polygon(const POINT* points, int count) {
  QImage* image = state_->Target();
  if (!image || count < 2) return FALSE;
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
  const CBrush* brush = state_->brush;
  const CPen* pen = state_->pen;
  QPainter p(image);
  Begin(p);
  if (brush->created) {
    p.setPen(Qt::NoPen);
    p.setBrush(ui::ToQColor(brush->color));
    p.drawPolygon(poly, state_->fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  }
  if (IsNullPen(pen)) return TRUE;
  if (IsThinPen(pen)) {
    p.end();
    ui::DashState dash;
    for (int i = 0; i < count; ++i) {
      const POINT& a = points[i];
      const POINT& b = points[(i + 1) % count];
      ui::RasterLine(*image, QPoint(a.x, a.y), QPoint(b.x, b.y), ui::ToRgb(pen->color),
                     pen->style == PS_DASH ? &dash : nullptr);
    }
    return TRUE;
  }
  p.setPen(WidePen(pen));
  p.setBrush(Qt::NoBrush);
  p.drawPolygon(poly);
  return TRUE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
  QImage* image = state_->Target();
  if (!image) return FALSE;
  const CPen* pen = state_->pen;
  if (IsNullPen(pen)) {
    // Without a pen GDI fills one pixel less on the right and at the bottom.
    if (state_->brush->created)
      QPainter(image).fillRect(QRect(left, top, right - left - 1, bottom - top - 1), ui::ToQColor(state_->brush->color));
    return TRUE;
  }
  const POINT corners[4] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
  if (state_->brush->created)
    QPainter(image).fillRect(QRect(left, top, right - left, bottom - top), ui::ToQColor(state_->brush->color));
  CBrush* brush = SelectObject(&StockBrush(NULL_BRUSH));
  Polygon(corners, 4);
  SelectObject(brush);
  return TRUE;
}

// GDI's box: the right and bottom edges are outside the ellipse.
BOOL CDC::Ellipse(int left, int top, int right, int bottom) {
  QImage* image = state_->Target();
  if (!image) return FALSE;
  QPainter p(image);
  Begin(p);
  if (state_->brush->created) {
    p.setPen(Qt::NoPen);
    p.setBrush(ui::ToQColor(state_->brush->color));
    p.drawEllipse(QRectF(left, top, right - left, bottom - top));
  }
  const CPen* pen = state_->pen;
  if (IsNullPen(pen)) return TRUE;
  p.setBrush(Qt::NoBrush);
  if (IsThinPen(pen)) {
    p.setPen(QPen(ui::ToQColor(pen->color), 1));
    p.drawEllipse(QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1));
  } else {
    p.setPen(WidePen(pen));
    p.drawEllipse(QRectF(left, top, right - left, bottom - top));
  }
  return TRUE;
}

void CDC::FillRect(LPCRECT rect, CBrush* brush) {
  if (brush && brush->created) FillSolidRect(rect, brush->color);
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
  if (QImage* image = state_->Target()) QPainter(image).fillRect(ui::ToQRect(*rect), ui::ToQColor(color));
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  const RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, color);
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop) {
  switch (rop) {
    case PATCOPY:
      if (state_->brush->created) FillSolidRect(x, y, width, height, state_->brush->color);
      return TRUE;
    case BLACKNESS:
      FillSolidRect(x, y, width, height, RGB(0, 0, 0));
      return TRUE;
    case WHITENESS:
      FillSolidRect(x, y, width, height, RGB(255, 255, 255));
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop) {
  if (rop != SRCCOPY) return PatBlt(x, y, width, height, rop);
  return StretchBlt(x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth,
                     int srcHeight, DWORD rop) {
  QImage* image = state_->Target();
  QImage* from = src ? src->state_->Target() : nullptr;
  if (!image || !from || rop != SRCCOPY) return FALSE;
  const QImage copy = from == image ? from->copy() : QImage();
  QPainter p(image);
  Begin(p);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QRect(x, y, width, height), from == image ? copy : *from, QRect(xSrc, ySrc, srcWidth, srcHeight));
  return TRUE;
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
  QImage* image = state_->Target();
  if (!image || !icon) return FALSE;
  QPainter(image).drawImage(x, y, icon->image);
  return TRUE;
}

COLORREF CDC::GetPixel(int x, int y) const {
  QImage* image = state_->Target();
  if (!image || !image->valid(x, y)) return 0xFFFFFFFF;
  return ui::FromRgb(image->pixel(x, y));
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color) {
  QImage* image = state_->Target();
  if (!image || !image->valid(x, y)) return 0xFFFFFFFF;
  image->setPixel(x, y, ui::ToRgb(color));
  return color;
}

BOOL CDC::TextOut(int x, int y, const CString& text) { return TextOut(x, y, text.GetString(), text.GetLength()); }

BOOL CDC::TextOut(int x, int y, LPCTSTR text, int count) {
  QImage* image = state_->Target();
  if (!image) return FALSE;
  const QString s = QString::fromUtf16(text, count);
  const QFont font = state_->Font();
  const QFontMetrics fm(font);
  QPainter p(image);
  Begin(p);
  if (state_->backMode == OPAQUE)
    p.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), ui::ToQColor(state_->backColour));
  p.setFont(font);
  p.setPen(ui::ToQColor(state_->textColour));
  p.drawText(QPoint(x, y + fm.ascent()), s);
  return TRUE;
}

CSize CDC::GetTextExtent(const CString& text) const { return GetTextExtent(text.GetString(), text.GetLength()); }

CSize CDC::GetTextExtent(LPCTSTR text, int count) const {
  const QFontMetrics fm(state_->Font());
  return CSize(fm.horizontalAdvance(QString::fromUtf16(text, count)), fm.height());
}

namespace {

// Lines of a text for DrawText: paragraphs at line breaks, and with word breaks each
// paragraph cut before the first word that would pass the width. A single word wider than
// the width stays whole on its own line.
std::vector<CString> BreakLines(const CDC& dc, const CString& text, int width, bool wordBreak) {
  std::vector<CString> lines;
  CString paragraph;
  auto flushParagraph = [&] {
    if (!wordBreak) {
      lines.push_back(paragraph);
      return;
    }
    CString line;
    int i = 0;
    const int n = paragraph.GetLength();
    bool any = false;
    while (i < n || !any) {
      int end = i;
      while (end < n && paragraph[end] != u' ') ++end;
      const CString word = paragraph.Mid(i, end - i);
      const CString candidate = line.IsEmpty() ? word : line + u" " + word;
      if (!line.IsEmpty() && dc.GetTextExtent(candidate).cx > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
      any = true;
      i = end + 1;
      if (end >= n) break;
    }
    lines.push_back(line);
  };
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r') continue;
    if (c == u'\n') {
      flushParagraph();
      paragraph.Empty();
    } else {
      paragraph += c;
    }
  }
  flushParagraph();
  return lines;
}

}  // namespace

int CDC::DrawText(const CString& text, LPRECT rect, UINT format) {
  const CRect box(*rect);
  const bool single = format & DT_SINGLELINE;
  std::vector<CString> lines =
      single ? std::vector<CString>{text} : BreakLines(*this, text, box.Width(), (format & DT_WORDBREAK) != 0);
  const int lineHeight = GetTextExtent(u"X", 1).cy;
  const int height = lineHeight * static_cast<int>(lines.size());
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const CString& l : lines) widest = std::max(widest, static_cast<int>(GetTextExtent(l).cx));
    if (!(format & DT_WORDBREAK) || widest > box.Width()) rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  QImage* image = state_->Target();
  if (!image) return 0;
  int y = box.top;
  if (single && (format & DT_VCENTER)) y = box.top + (box.Height() - lineHeight) / 2;
  if (single && (format & DT_BOTTOM)) y = box.bottom - lineHeight;
  const QFont font = state_->Font();
  const QFontMetrics fm(font);
  QPainter p(image);
  Begin(p);
  if (!(format & DT_NOCLIP)) p.setClipRect(ui::ToQRect(box));
  p.setFont(font);
  for (const CString& line : lines) {
    const QString s = ui::ToQ(line);
    const int w = fm.horizontalAdvance(s);
    int x = box.left;
    if (format & DT_CENTER) x = box.left + (box.Width() - w) / 2;
    else if (format & DT_RIGHT) x = box.right - w;
    if (state_->backMode == OPAQUE) p.fillRect(QRect(x, y, w, lineHeight), ui::ToQColor(state_->backColour));
    p.setPen(ui::ToQColor(state_->textColour));
    p.drawText(QPoint(x, y + fm.ascent()), s);
    y += lineHeight;
  }
  return height;
}

CPaintDC::CPaintDC(CWnd* wnd) {
  AttachToWindow(wnd);
  if (ui::WindowRecord* rec = ui::FindWindow(wnd->m_hWnd)) {
    rec->paintPending = false;
    ui::DropQueued(wnd->m_hWnd, WM_PAINT, 0);
  }
}

CPaintDC::~CPaintDC() { DetachFromWindow(); }

CClientDC::CClientDC(CWnd* wnd) { AttachToWindow(wnd); }

CClientDC::~CClientDC() { DetachFromWindow(); }
