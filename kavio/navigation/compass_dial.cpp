/*
 * Draws a round dial turned so that the course points up, and repaints it whenever new values are
 * stored. SetValues and the paint message both end in Paint, which builds the picture in a memory
 * bitmap and copies it to the window in one step, so no half-drawn dial shows. The face and the
 * pointer share one turn, Rotation(), and one conversion from angle to pixel, OnDial, which keeps
 * them aligned. Pens, brushes and the font are made once in the constructor and only selected
 * while drawing.
 */
#include "navigation/compass_dial.h"

#include <cmath>

#include "navigation/gps_view_common.h"

namespace {
constexpr double kRadiansPerDegree = 0.017453292519944444;
constexpr int kMarkStepDegrees = 45;
constexpr COLORREF kPointerColour = RGB(255, 0, 0);
constexpr int kPointerDiscRadius = 4;
// Radii as parts of the dial's radius.
constexpr double kMarkOuter = 0.9;
constexpr double kMarkInner = 0.8;
constexpr double kLetterRadius = 0.6;
constexpr double kPointerInner = 0.25;
constexpr double kPointerOuter = 0.7;
constexpr int kDialMargin = 4;

struct Letter {
  int degrees;
  const char16_t* text;
};
constexpr Letter kLetters[] = {{0, u"N"}, {90, u"E"}, {180, u"S"}, {270, u"W"}};

// The point at `degrees` clockwise from up, `part` of the radius out from the centre.
CPoint OnDial(CPoint centre, int radius, double degrees, double part) {
  // Screen y grows downwards, hence the minus before the cosine. With radius 50 and part 0.8, 90
  // degrees lands 40 pixels right of the centre.
  const double angle = degrees * kRadiansPerDegree;
  return CPoint(centre.x + static_cast<int>(std::sin(angle) * radius * part),
                centre.y + static_cast<int>(-std::cos(angle) * radius * part));
}
}  // namespace

BEGIN_MESSAGE_MAP(CCompassDial, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CCompassDial::CCompassDial()
    : faceBrush_(kButtonFaceColour),
      rimPen_(PS_SOLID, 3, kHighlightColour),
      pointerPen_(PS_SOLID, 1, kPointerColour),
      pointerBrush_(kPointerColour),
      markPen_(PS_SOLID, 2, RGB(0, 0, 0)),
      windowBrush_(kWindowColour) {
  font_.CreatePointFont(160, u"Arial");
}

int CCompassDial::SetValues(int course, int bearing, BOOL hasTarget) {
  const int previous = course_;
  course_ = course;
  bearing_ = bearing;
  hasTarget_ = hasTarget;
  // Before the window exists the values are only stored; the first paint message then shows them.
  if (m_hWnd) {
    CClientDC dc(this);
    Paint(&dc);
  }
  return previous;
}

void CCompassDial::OnLButtonDown(UINT flags, CPoint point) { PassTapToParent(this, flags, point); }

void CCompassDial::OnPaint() {
  CPaintDC dc(this);
  Paint(&dc);
}

void CCompassDial::Paint(CDC* dc) {
  CRect client;
  GetClientRect(client);
  if (client.Width() <= 0 || client.Height() <= 0) return;
  CDC memory;
  memory.CreateCompatibleDC(dc);
  CBitmap surface;
  surface.CreateCompatibleBitmap(dc, client.Width(), client.Height());
  CBitmap* oldBitmap = memory.SelectObject(&surface);
  memory.FillRect(client, &faceBrush_);
  const CPoint centre(client.Width() / 2, client.Height() / 2);
  // A side under 10 pixels leaves no positive radius, and only the background is painted.
  const int radius = std::min(client.Width(), client.Height()) / 2 - kDialMargin;
  if (radius > 0) {
    DrawFace(&memory, centre, radius);
    if (hasTarget_) DrawPointer(&memory, centre, radius);
  }
  dc->BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
  // The bitmap must leave the memory context before both are destroyed at the end of the function.
  memory.SelectObject(oldBitmap);
}

void CCompassDial::DrawFace(CDC* dc, CPoint centre, int radius) {
  CPen* oldPen = dc->SelectObject(&rimPen_);
  CBrush* oldBrush = dc->SelectObject(&windowBrush_);
  dc->Ellipse(centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius);
  dc->SelectObject(&markPen_);
  for (int degrees = 0; degrees < 360; degrees += kMarkStepDegrees) {
    // Subtracting the course turns the dial against it: on course 90 the E comes out at 0,
    // straight up.
    dc->MoveTo(OnDial(centre, radius, degrees - Rotation(), kMarkInner));
    dc->LineTo(OnDial(centre, radius, degrees - Rotation(), kMarkOuter));
  }
  CFont* oldFont = dc->SelectObject(&font_);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(0, 0, 0));
  for (const Letter& letter : kLetters) {
    const CPoint at = OnDial(centre, radius, letter.degrees - Rotation(), kLetterRadius);
    const CSize size = dc->GetTextExtent(letter.text);
    dc->TextOut(at.x - size.cx / 2, at.y - size.cy / 2, letter.text);
  }
  if (course_ != kNoCourse) {
    CString text;
    text.Format(u"%03d\u00B0", course_);
    const CSize size = dc->GetTextExtent(text);
    dc->TextOut(centre.x - size.cx / 2, centre.y - size.cy / 2, text);
  }
  dc->SelectObject(oldFont);
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}

// The target's bearing relative to the course: a red line with a disc at its outer end.
void CCompassDial::DrawPointer(CDC* dc, CPoint centre, int radius) {
  // Bearing 120 on course 90 points 30 degrees right of up. A negative difference needs no
  // wrapping, since sine and cosine repeat.
  const double degrees = bearing_ - Rotation();
  const CPoint inner = OnDial(centre, radius, degrees, kPointerInner);
  const CPoint outer = OnDial(centre, radius, degrees, kPointerOuter);
  CPen* oldPen = dc->SelectObject(&pointerPen_);
  dc->MoveTo(inner);
  dc->LineTo(outer);
  CBrush* oldBrush = dc->SelectObject(&pointerBrush_);
  // Ellipse leaves out the right and bottom edges, so the extra 1 centres the disc on the line's
  // end, 9 pixels across.
  dc->Ellipse(outer.x - kPointerDiscRadius, outer.y - kPointerDiscRadius, outer.x + kPointerDiscRadius + 1,
              outer.y + kPointerDiscRadius + 1);
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}
