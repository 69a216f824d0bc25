// GDI drawing: device contexts over 32-bit pixel surfaces, and the objects they select.
#pragma once

#include <memory>

#include "ui/afxwnd.h"

constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_NULL = 5;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
constexpr DWORD SRCINVERT = 0x00660046;

// Line and fill mixing with what is there (SetROP2).
constexpr int R2_NOT = 6;
constexpr int R2_COPYPEN = 13;

// ExtTextOut options.
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
// A line wider than the rectangle is cut and ends in "...".
constexpr UINT DT_WORD_ELLIPSIS = 0x00040000;

constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr int LF_FACESIZE = 32;

struct LOGFONT {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  TCHAR lfFaceName[LF_FACESIZE];
};

class CGdiObject : public CObject {
 public:
  ~CGdiObject() override = default;
  virtual BOOL DeleteObject() { return TRUE; }
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  BOOL CreatePen(int style, int width, COLORREF color);
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
  bool created = false;
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  BOOL CreateSolidBrush(COLORREF color);
  COLORREF color = 0;
  bool created = false;
};

// Font heights: negative = pixel size of the characters, positive = cell height (ascent
// plus descent). Weights below 600 draw the regular face, 600 and above the bold one.
// Escapement (tenths of a degree, counter-clockwise) turns the text about its top-left
// point. A DC without a selected font draws in the default font, "Tahoma" at 11 pixels.
class CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONT* font);
  BOOL CreatePointFont(int tenthsOfPoint, LPCTSTR face);
  LOGFONT logFont{};
  bool created = false;
};

namespace ui {
struct BitmapImage;
struct DcState;
}  // namespace ui

class CDC;

// A pixel image (32-bit). Loaded by resource id or name from the program's art.
class CBitmap : public CGdiObject {
 public:
  CBitmap();
  ~CBitmap() override;
  BOOL LoadBitmap(UINT id);
  BOOL LoadBitmap(LPCTSTR name);
  BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
  BOOL DeleteObject() override;
  CSize GetSize() const;
  bool IsLoaded() const;
  ui::BitmapImage* Image() const { return image_.get(); }

 private:
  std::unique_ptr<ui::BitmapImage> image_;
};

// An icon: a picture with transparency, drawn over what is there.
struct HICON__;
using HICON = HICON__*;
HICON AfxLoadIcon(UINT id);

class CDC {
 public:
  CDC();
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  // A memory DC draws on the bitmap selected into it.
  BOOL CreateCompatibleDC(CDC* dc);
  BOOL DeleteDC();

  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);
  // NULL_PEN, NULL_BRUSH, WHITE_BRUSH, BLACK_PEN...
  CGdiObject* SelectStockObject(int index);

  COLORREF SetTextColor(COLORREF color);
  COLORREF GetTextColor() const;
  COLORREF SetBkColor(COLORREF color);
  int SetBkMode(int mode);
  int SetPolyFillMode(int mode);
  // R2_COPYPEN or R2_NOT (lines and fills invert what is under them).
  int SetROP2(int mode);

  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  BOOL LineTo(int x, int y);
  BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
  BOOL Polyline(const POINT* points, int count);
  BOOL Polygon(const POINT* points, int count);
  BOOL Rectangle(int left, int top, int right, int bottom);
  BOOL Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
  BOOL Ellipse(int left, int top, int right, int bottom);
  BOOL Ellipse(LPCRECT r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
  void FillRect(LPCRECT rect, CBrush* brush);
  void FillSolidRect(LPCRECT rect, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  BOOL PatBlt(int x, int y, int width, int height, DWORD rop);
  BOOL BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop);
  BOOL StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                  DWORD rop);
  BOOL DrawIcon(int x, int y, HICON icon);
  COLORREF GetPixel(int x, int y) const;
  COLORREF SetPixel(int x, int y, COLORREF color);

  // Text is anchored at its top-left point (baseline = y + ascent).
  BOOL TextOut(int x, int y, const CString& text);
  BOOL TextOut(int x, int y, LPCTSTR text, int count);
  // ETO_OPAQUE fills `rect` with the background colour first; ETO_CLIPPED keeps the text
  // inside `rect` (no effect without one). Per-character widths are not supported.
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT count, LPINT widths);
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, LPINT widths);
  int DrawText(const CString& text, LPRECT rect, UINT format);
  CSize GetTextExtent(const CString& text) const;
  CSize GetTextExtent(LPCTSTR text, int count) const;

  ui::DcState* State() const { return state_.get(); }

 protected:
  // Points the DC at a window's surface (the window's surface stays the window's).
  void AttachToWindow(CWnd* wnd);
  void DetachFromWindow();

 private:
  std::unique_ptr<ui::DcState> state_;
};

constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;

// Drawing on a window inside WM_PAINT; the window counts as painted.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
};

// Drawing on a window at any time, as GDI allows.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;
};
