// CDC over QPainter on 32-bit images, antialiasing off. Thin pens use the layer's own
// rasteriser (GDI's pixels); pens of width 2 and more QPainter with round caps and joins,
// and a dashed wide pen draws solid, as GDI's does.
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "gdi.h"
#include "raster.h"
#include "ui/drawlog.h"
#include "win32_handles.h"

namespace {

// The layer's stock objects, the same ones GetStockObject hands out.
CPen& StockPen(int index) {
  // Indexes other than these fall back to the black pen, so the object fetched is a pen and the
  // downcast holds.
  const int stock = index == WHITE_PEN || index == NULL_PEN ? index : BLACK_PEN;
  return static_cast<CPen&>(*ui::StockObject(stock));
}

CBrush& StockBrush(int index) {
  // The same folding for brushes, with white as the fallback.
  const int stock = index == BLACK_BRUSH || index == NULL_BRUSH ? index : WHITE_BRUSH;
  return static_cast<CBrush&>(*ui::StockObject(stock));
}

// A pen that was never created draws nothing, just like PS_NULL.
bool IsNullPen(const CPen* pen) { return !pen->created || pen->style == PS_NULL; }
// Width 0 counts as one pixel, as in GDI.
bool IsThinPen(const CPen* pen) { return pen->width <= 1; }

QPen WidePen(const CPen* pen) {
  return QPen(ui::ToQColor(pen->color), pen->width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Each painter needs this anew, since render hints belong to the painter and not to the image.
void Begin(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

}  // namespace

namespace ui {

QImage* DcState::Target() {
  // A memory DC draws into its selected bitmap, or into a private scratch image while there is
  // none, so it has a target in either case. A window DC depends on SurfaceOf, and the drawing
  // calls check its result for null.
  if (memory) return bitmap && bitmap->Image() ? &bitmap->Image()->image : &scratch;
  return SurfaceOf(window);
}

QFont DcState::Font() const { return FontFromLog(font ? font->logFont : DefaultLogFont()); }

}  // namespace ui

CDC::CDC() : state_(std::make_unique<ui::DcState>()) {
  // The shape code reads pen and brush without null checks, so a DC starts with both set. Font and
  // bitmap may stay null: Font() and Target() have fallbacks.
  state_->pen = &StockPen(BLACK_PEN);
  state_->brush = &StockBrush(WHITE_BRUSH);
}

CDC::~CDC() = default;

void CDC::AttachToWindow(CWnd* wnd) { state_->window = wnd ? wnd->m_hWnd : HWND(); }

void CDC::DetachFromWindow() {
  // The surface is reported as changed while the handle is still known; clearing it first would
  // lose which window was drawn on.
  ui::SurfaceChanged(state_->window);
  state_->window = HWND();
}

BOOL CDC::CreateCompatibleDC(CDC*) {
  // Only marks the DC as a memory DC; its pixels come from a bitmap selected later.
  state_->memory = true;
  return TRUE;
}

BOOL CDC::DeleteDC() {
  // Drops the pointer to the bitmap, which the DC does not own; the other selections stay.
  state_->bitmap = nullptr;
  return TRUE;
}

// These overloads keep bare pointers and return the previous one for the caller to select back. A
// selected object must outlive its selection, and a pen or brush must not be null when a shape is
// drawn.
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
int CDC::SetROP2(int mode) { return std::exchange(state_->rop2, mode); }

CPoint CDC::MoveTo(int x, int y) { return std::exchange(state_->position, CPoint(x, y)); }

BOOL CDC::LineTo(int x, int y) {
  const POINT points[2] = {state_->position, {x, y}};
  // The position moves on even when there is no image to draw on, so a following LineTo starts at
  // the right point. Polyline works from the copy in points.
  state_->position = CPoint(x, y);
  return Polyline(points, 2);
}

namespace {

bool Inverting(const ui::DcState& dc) { return dc.rop2 == R2_NOT; }

void SetMix(QPainter& p, const ui::DcState& dc) {
  // Only R2_NOT changes how pixels combine: it inverts what is there and ignores the pen's colour.
  // Other modes paint normally.
  if (Inverting(dc)) p.setCompositionMode(QPainter::RasterOp_NotDestination);
}

// Takes a snapshot of the pen, brush and mode for the recorder. With a null pen the pen fields
// keep the defaults of DrawCall, and an outline-only shape records no fill.
ui::DrawCall ShapeCall(ui::DrawKind kind, const ui::DcState& dc, const POINT* points, int count, bool withBrush) {
  ui::DrawCall call;
  call.kind = kind;
  call.points.assign(points, points + count);
  if (!IsNullPen(dc.pen)) {
    call.penStyle = dc.pen->style;
    call.penWidth = dc.pen->width;
    call.penColour = dc.pen->color;
  }
  call.rop2 = dc.rop2;
  call.filled = withBrush && dc.brush->created;
  call.brushColour = call.filled ? dc.brush->color : 0;
  return call;
}

void DrawPolyline(ui::DcState& dc, QImage& image, const POINT* points, int count) {
  const CPen* pen = dc.pen;
  if (IsNullPen(pen)) return;
  if (IsThinPen(pen)) {
    // One dash state serves all segments, so the pattern can run on through the corners instead of
    // starting again at each point.
    ui::DashState dash;
    for (int i = 1; i < count; ++i) {
      // For thin pens only PS_DASH gives a broken line; the other visible styles draw solid.
      ui::RasterLine(image, QPoint(points[i - 1].x, points[i - 1].y), QPoint(points[i].x, points[i].y),
                     ui::ToRgb(pen->color), pen->style == PS_DASH ? &dash : nullptr, Inverting(dc));
    }
    return;
  }
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
  QPainter p(&image);
  Begin(p);
  SetMix(p, dc);
  p.setPen(WidePen(pen));
  p.drawPolyline(poly);
}

// The fill comes first so that the outline lies on top of its edge.
void DrawPolygon(ui::DcState& dc, QImage& image, const POINT* points, int count) {
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
  const CBrush* brush = dc.brush;
  const CPen* pen = dc.pen;
  QPainter p(&image);
  Begin(p);
  SetMix(p, dc);
  if (brush->created) {
    // Without this the painter's default pen would add an outline of its own to the fill.
    p.setPen(Qt::NoPen);
    p.setBrush(ui::ToQColor(brush->color));
    // In a five-pointed star drawn with crossing lines, WINDING fills the centre and the other
    // mode leaves it open.
    p.drawPolygon(poly, dc.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  }
  if (IsNullPen(pen)) return;
  if (IsThinPen(pen)) {
    // The painter is closed before the rasteriser works on the same image directly.
    p.end();
    ui::DashState dash;
    for (int i = 0; i < count; ++i) {
      const POINT& a = points[i];
      // The modulo joins the last point to the first: with 3 points, edge 2 runs from point 2 to
      // point 0.
      const POINT& b = points[(i + 1) % count];
      ui::RasterLine(image, QPoint(a.x, a.y), QPoint(b.x, b.y), ui::ToRgb(pen->color),
                     pen->style == PS_DASH ? &dash : nullptr, Inverting(dc));
    }
    return;
  }
  p.setPen(WidePen(pen));
  p.setBrush(Qt::NoBrush);
  p.drawPolygon(poly);
}

}  // namespace

BOOL CDC::Polyline(const POINT* points, int count) {
  QImage* image = state_->Target();
  // A single point makes no line, so fewer than two points fail before anything is recorded.
  if (!image || count < 2) return FALSE;
  if (ui::RecorderInstalled()) ui::RecordDrawCall(ShapeCall(ui::DrawKind::Polyline, *state_, points, count, false));
  DrawPolyline(*state_, *image, points, count);
  return TRUE;
}

BOOL CDC::Polygon(const POINT* points, int count) {
  QImage* image = state_->Target();
  if (!image || count < 2) return FALSE;
  if (ui::RecorderInstalled()) ui::RecordDrawCall(ShapeCall(ui::DrawKind::Polygon, *state_, points, count, true));
  DrawPolygon(*state_, *image, points, count);
  return TRUE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
  QImage* image = state_->Target();
  if (!image) return FALSE;
  const CPen* pen = state_->pen;
  // right and bottom lie outside the box, so the outline runs one pixel inside them: Rectangle(0,
  // 0, 10, 10) has its corners at 0 and 9.
  const POINT corners[4] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
  if (ui::RecorderInstalled()) ui::RecordDrawCall(ShapeCall(ui::DrawKind::Polygon, *state_, corners, 4, true));
  if (IsNullPen(pen)) {
    // Without a pen GDI fills one pixel less on the right and at the bottom.
    if (state_->brush->created)
      QPainter(image).fillRect(QRect(left, top, right - left - 1, bottom - top - 1),
                               ui::ToQColor(state_->brush->color));
    return TRUE;
  }
  // The fill covers the whole box, 0 to 9 in the example, so the brush colour also shows through
  // the gaps of a dashed outline drawn over it.
  if (state_->brush->created)
    QPainter(image).fillRect(QRect(left, top, right - left, bottom - top), ui::ToQColor(state_->brush->color));
  // The inside is already painted, so the null brush makes DrawPolygon draw the outline only. The
  // caller's brush must be put back afterwards.
  CBrush* brush = SelectObject(&StockBrush(NULL_BRUSH));
  DrawPolygon(*state_, *image, corners, 4);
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
    // The half-pixel shift runs the one-pixel outline through pixel centres: a box from 0 to 10
    // gives an ellipse from 0.5 to 9.5, touching pixels 0 and 9.
    p.drawEllipse(QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1));
  } else {
    p.setPen(WidePen(pen));
    p.drawEllipse(QRectF(left, top, right - left, bottom - top));
  }
  return TRUE;
}

void CDC::FillRect(LPCRECT rect, CBrush* brush) {
  // A null or uncreated brush paints nothing.
  if (brush && brush->created) FillSolidRect(rect, brush->color);
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
  if (QImage* image = state_->Target()) QPainter(image).fillRect(ui::ToQRect(*rect), ui::ToQColor(color));
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  const RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, color);
}

namespace {

void RecordBlit(int x, int y, int width, int height, DWORD rop) {
  // Checked first so that no record is built when nobody is recording.
  if (!ui::RecorderInstalled()) return;
  ui::DrawCall call;
  call.kind = ui::DrawKind::Blit;
  call.rect = CRect(x, y, x + width, y + height);
  call.rop = rop;
  ui::RecordDrawCall(std::move(call));
}

// Handles the raster operations that need no source. It returns false for an operation it does not
// know or when there is no image.
bool FillPattern(ui::DcState& dc, int x, int y, int width, int height, DWORD rop) {
  QImage* image = dc.Target();
  if (!image) return false;
  QColor colour;
  switch (rop) {
    case PATCOPY:
      // Painting with a null brush succeeds without touching a pixel.
      if (!dc.brush->created) return true;
      colour = ui::ToQColor(dc.brush->color);
      break;
    case BLACKNESS: colour = Qt::black; break;
    case WHITENESS: colour = Qt::white; break;
    default: return false;
  }
  QPainter(image).fillRect(QRect(x, y, width, height), colour);
  return true;
}

}  // namespace

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop) {
  RecordBlit(x, y, width, height, rop);
  return FillPattern(*state_, x, y, width, height, rop);
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop) {
  // Operations other than these two are taken as pattern fills, so src may be null for them.
  if (rop != SRCCOPY && rop != SRCINVERT) return PatBlt(x, y, width, height, rop);
  return StretchBlt(x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

// SRCCOPY replaces the pixels, SRCINVERT exclusive-ors the source into them; neither
// smooths a stretched picture.
BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                     DWORD rop) {
  QImage* image = state_->Target();
  QImage* from = src ? src->state_->Target() : nullptr;
  if (!image || !from || (rop != SRCCOPY && rop != SRCINVERT)) return FALSE;
  RecordBlit(x, y, width, height, rop);
  // When source and target are the same image, as in scrolling, the pixels are read from a copy;
  // overlapping areas could otherwise be overwritten before they are read.
  const QImage copy = from == image ? from->copy() : QImage();
  QPainter p(image);
  Begin(p);
  // Source mode also overwrites the alpha instead of blending, so transparent source pixels
  // replace the target too.
  p.setCompositionMode(rop == SRCCOPY ? QPainter::CompositionMode_Source : QPainter::RasterOp_SourceXorDestination);
  p.drawImage(QRect(x, y, width, height), from == image ? copy : *from, QRect(xSrc, ySrc, srcWidth, srcHeight));
  return TRUE;
}

// An icon is drawn at its own size, over what is there.
BOOL CDC::DrawIcon(int x, int y, HICON icon) {
  QImage* image = state_->Target();
  if (!image || !icon) return FALSE;
  if (ui::RecorderInstalled()) {
    ui::DrawCall call;
    call.kind = ui::DrawKind::Icon;
    call.points = {POINT{x, y}};
    call.iconId = icon->id;
    ui::RecordDrawCall(std::move(call));
  }
  QPainter(image).drawImage(x, y, icon->image);
  return TRUE;
}

COLORREF CDC::GetPixel(int x, int y) const {
  QImage* image = state_->Target();
  // The value returned for a point outside the image is GDI's CLR_INVALID, which no real colour
  // equals.
  if (!image || !image->valid(x, y)) return 0xFFFFFFFF;
  return ui::FromRgb(image->pixel(x, y));
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color) {
  QImage* image = state_->Target();
  if (!image || !image->valid(x, y)) return 0xFFFFFFFF;
  image->setPixel(x, y, ui::ToRgb(color));
  return color;
}

namespace {

void RecordText(const ui::DcState& dc, int x, int y, const CString& text, UINT options) {
  if (!ui::RecorderInstalled()) return;
  // With no font selected the record holds the default font's values, the same ones Font() draws
  // with.
  const LOGFONT& lf = dc.font ? dc.font->logFont : ui::DefaultLogFont();
  ui::DrawCall call;
  call.kind = ui::DrawKind::Text;
  call.points = {POINT{x, y}};
  call.text = text;
  call.face = CString(lf.lfFaceName);
  call.fontHeight = lf.lfHeight;
  call.fontWeight = lf.lfWeight;
  call.escapement = lf.lfEscapement;
  call.textColour = dc.textColour;
  call.textOptions = options;
  ui::RecordDrawCall(std::move(call));
}

// A run of text with its top-left point at (x, y), turned counter-clockwise about that
// point by the font's escapement, as GDI anchors it.
void DrawTextRun(ui::DcState& dc, QImage& image, int x, int y, const QString& s, UINT options, LPCRECT rect) {
  const QFont font = dc.Font();
  const QFontMetrics fm(font);
  const LONG escapement = dc.font ? dc.font->logFont.lfEscapement : 0;
  QPainter p(&image);
  Begin(p);
  // The clip and the opaque rectangle are set before the painter is moved and turned, so both stay
  // in the DC's coordinates even for slanted text.
  if (rect && (options & ETO_CLIPPED)) p.setClipRect(ui::ToQRect(*rect));
  if (rect && (options & ETO_OPAQUE)) p.fillRect(ui::ToQRect(*rect), ui::ToQColor(dc.backColour));
  p.translate(x, y);
  // Escapement counts tenths of a degree counter-clockwise, while QPainter turns clockwise: 900
  // becomes rotate(-90), and the text runs upwards.
  if (escapement != 0) p.rotate(-escapement / 10.0);
  // Painted after the turn, so the background box leans with the text.
  if (dc.backMode == OPAQUE) p.fillRect(QRect(0, 0, fm.horizontalAdvance(s), fm.height()), ui::ToQColor(dc.backColour));
  p.setFont(font);
  p.setPen(ui::ToQColor(dc.textColour));
  // Qt places text by its baseline, so the ascent is added to make (x, y) the top of the line.
  p.drawText(QPoint(0, fm.ascent()), s);
}

}  // namespace

BOOL CDC::TextOut(int x, int y, const CString& text) { return TextOut(x, y, text.GetString(), text.GetLength()); }

BOOL CDC::TextOut(int x, int y, LPCTSTR text, int count) { return ExtTextOut(x, y, 0, nullptr, text, count, nullptr); }

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, LPINT widths) {
  return ExtTextOut(x, y, options, rect, text.GetString(), text.GetLength(), widths);
}

// The other TextOut and ExtTextOut overloads end here. The count sets the length, so the text
// needs no terminator.
BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT count, LPINT) {
  QImage* image = state_->Target();
  if (!image) return FALSE;
  RecordText(*state_, x, y, CString(text, static_cast<int>(count)), options);
  DrawTextRun(*state_, *image, x, y, QString::fromUtf16(text, count), options, rect);
  return TRUE;
}

CSize CDC::GetTextExtent(const CString& text) const { return GetTextExtent(text.GetString(), text.GetLength()); }

CSize CDC::GetTextExtent(LPCTSTR text, int count) const {
  const QFontMetrics fm(state_->Font());
  // The height comes from the font alone, so an empty text still measures one line high.
  return CSize(fm.horizontalAdvance(QString::fromUtf16(text, count)), fm.height());
}

namespace {

// Lines of a text for DrawText: paragraphs at line breaks, and with word breaks each
// paragraph cut before the first word that would pass the width. A single word wider than
// the width stays whole on its own line.
std::vector<CString> BreakLines(const CDC& dc, const CString& text, int width, bool wordBreak) {
  std::vector<CString> lines;
  CString paragraph;
  // Turns the collected paragraph into one or more lines; an empty paragraph gives one empty line,
  // which keeps blank lines in the height.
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
      // The check for an empty line lets a word that is too wide stand alone. If "red green" fits
      // and "red green blue" does not, "red green" is stored and "blue" starts the next line.
      if (!line.IsEmpty() && dc.GetTextExtent(candidate).cx > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
      any = true;
      // Skips the one space after the word. A second space in a row gives an empty word, so double
      // spaces within a line are kept.
      i = end + 1;
      if (end >= n) break;
    }
    lines.push_back(line);
  };
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    // Dropped so that "\r\n" and "\n" break a line in the same way.
    if (c == u'\r') continue;
    if (c == u'\n') {
      flushParagraph();
      paragraph.Empty();
    } else {
      paragraph += c;
    }
  }
  // The last paragraph has no break after it. A text ending in a line break therefore gets an
  // empty last line: "a\n" gives two lines.
  flushParagraph();
  return lines;
}

// The line cut so that it fits the width with "..." after it; the line itself where it
// fits already.
CString WithEllipsis(const CDC& dc, const CString& line, int width) {
  if (dc.GetTextExtent(line).cx <= width) return line;
  const CString dots(u"...");
  // Drops characters from the end until the rest and the dots fit together. If not even the dots
  // fit, the result is just "...".
  int keep = line.GetLength();
  while (keep > 0 && dc.GetTextExtent(line.Left(keep) + dots).cx > width) --keep;
  return line.Left(keep) + dots;
}

}  // namespace

int CDC::DrawText(const CString& text, LPRECT rect, UINT format) {
  const CRect box(*rect);
  // A single-line text is not split at all, so the word-break flag does not cut it.
  const bool single = format & DT_SINGLELINE;
  std::vector<CString> lines =
      single ? std::vector<CString>{text} : BreakLines(*this, text, box.Width(), (format & DT_WORDBREAK) != 0);
  // Done before measuring, so DT_CALCRECT reports the size of the shortened lines.
  if (format & DT_WORD_ELLIPSIS)
    for (CString& line : lines) line = WithEllipsis(*this, line, box.Width());
  const int lineHeight = GetTextExtent(u"X", 1).cy;
  const int height = lineHeight * static_cast<int>(lines.size());
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const CString& l : lines) widest = std::max(widest, static_cast<int>(GetTextExtent(l).cx));
    // Without word breaks the rectangle takes the width of the widest line. With them it keeps its
    // width unless one word is wider: a box of 100 stays 100 for lines of 80, but grows to 130 for
    // a word of 130.
    if (!(format & DT_WORDBREAK) || widest > box.Width()) rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  // Looked up only after the measuring branch, so DT_CALCRECT works on a DC that has no image.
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
    if (format & DT_CENTER)
      x = box.left + (box.Width() - w) / 2;
    else if (format & DT_RIGHT)
      x = box.right - w;
    if (state_->backMode == OPAQUE) p.fillRect(QRect(x, y, w, lineHeight), ui::ToQColor(state_->backColour));
    // Each line is recorded by itself at its aligned position, so one DrawText can give several
    // text records.
    RecordText(*state_, x, y, line, 0);
    p.setPen(ui::ToQColor(state_->textColour));
    p.drawText(QPoint(x, y + fm.ascent()), s);
    y += lineHeight;
  }
  return height;
}

CPaintDC::CPaintDC(CWnd* wnd) {
  AttachToWindow(wnd);
  if (ui::WindowRecord* rec = ui::FindWindow(wnd->m_hWnd)) {
    // Starting to paint answers the pending request, so the flag is cleared and a queued WM_PAINT
    // is dropped; otherwise the window would be painted again for the same change.
    rec->paintPending = false;
    ui::DropQueued(wnd->m_hWnd, WM_PAINT, 0);
  }
}

// Detaching reports the surface as changed, so the drawing is announced when the DC goes out of
// scope and not call by call.
CPaintDC::~CPaintDC() { DetachFromWindow(); }

// Unlike CPaintDC this leaves a pending WM_PAINT in place, so the window still gets its repaint.
CClientDC::CClientDC(CWnd* wnd) { AttachToWindow(wnd); }

CClientDC::~CClientDC() { DetachFromWindow(); }
