/*
 * Stores satellite data for two windows and draws it, as discs on a sky circle and as bars of
 * signal strength. The setters change only memory. After a batch of them, the plot's Refresh
 * compares the entries with those last painted and asks for a repaint, while the bars need
 * UpdateScale and then an Invalidate from the caller. Both Paint methods rebuild the whole window
 * from the stored values and the current client size.
 */
#include "navigation/sky_plot.h"

#include <algorithm>
#include <cmath>

#include "navigation/gps_view_common.h"

namespace {
constexpr double kRadiansPerDegree = 0.017453292519944444;
constexpr int kZenith = 90;
constexpr int kFrameInset = 2;
// Room around the horizon circle for the compass letters.
constexpr int kLetterMargin = 14;
constexpr COLORREF kUsedColour = RGB(0, 255, 0);
constexpr COLORREF kUnusedColour = RGB(128, 128, 128);
constexpr COLORREF kOutlineColour = RGB(255, 255, 0);
constexpr COLORREF kGridColour = RGB(255, 255, 255);
constexpr int kGridElevations[] = {30, 60};

constexpr int kScaleFloor = 50;
constexpr int kBarInset = 2;
constexpr int kBarTop = 3;
constexpr int kBarLabelRoom = 13;
constexpr COLORREF kBarUsedColour = RGB(0, 0, 255);
constexpr COLORREF kLabelBackColour = RGB(0, 255, 255);

// A frame with a sunken edge, as the device draws it.
void SunkenFrame(CDC* dc, const CRect& r) {
  CPen dark(PS_SOLID, 1, kDarkShadowColour);
  CPen light(PS_SOLID, 1, kHighlightColour);
  CPen* old = dc->SelectObject(&dark);
  // The line runs up the left side and along the top in the dark pen, then down the right side and
  // back along the bottom in the light one. LineTo leaves out its end pixel, so the next line
  // paints the corner.
  dc->MoveTo(r.left, r.bottom - 1);
  dc->LineTo(r.left, r.top);
  dc->LineTo(r.right - 1, r.top);
  dc->SelectObject(&light);
  dc->LineTo(r.right - 1, r.bottom - 1);
  dc->LineTo(r.left, r.bottom - 1);
  dc->SelectObject(old);
}

void CentredText(CDC* dc, CPoint at, const CString& text) {
  const CSize size = dc->GetTextExtent(text);
  dc->TextOut(at.x - size.cx / 2, at.y - size.cy / 2, text);
}
}  // namespace

BEGIN_MESSAGE_MAP(CSkyPlotWnd, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CSkyPlotWnd::CSkyPlotWnd() { font_.CreatePointFont(80, u"Arial"); }

// Only stores the entry; Refresh decides about repainting. An index outside the array is ignored,
// and ClearEntry gets the same check by coming through here.
void CSkyPlotWnd::SetEntry(int index, const GpsSatellite& satellite) {
  if (index >= 0 && index < kEntries) entries_[index] = satellite;
}

void CSkyPlotWnd::ClearEntry(int index) { SetEntry(index, GpsSatellite{}); }

// A prn of 0 marks an empty slot. Elevation 0, on the horizon circle itself, is left out, while 90
// is accepted and lands on the centre.
bool CSkyPlotWnd::IsPlotted(const GpsSatellite& s) {
  return s.prn != 0 && s.azimuth != 0 && s.elevation >= 1 && s.elevation <= kZenith;
}

// The distance from the centre falls evenly as the elevation rises: with radius 90, azimuth 90 and
// elevation 30 the point lies about 60 pixels to the right. The cosine is negated because screen y
// grows downwards.
CPoint CSkyPlotWnd::PlotPosition(CPoint centre, int radius, int azimuth, int elevation) {
  const double angle = azimuth * kRadiansPerDegree;
  const double distance = (kZenith - elevation) * radius * (1.0 / kZenith);
  return CPoint(centre.x + static_cast<int>(distance * std::sin(angle)),
                centre.y + static_cast<int>(-std::cos(angle) * distance));
}

// A client area of 104 by 204 shrinks to 100 by 200, which gives the centre (52, 102) and the
// radius 100 / 2 - 14 = 36. A tiny window gives radius 0, not a negative one.
void CSkyPlotWnd::Geometry(CPoint& centre, int& radius) const {
  CRect client;
  GetClientRect(client);
  client.DeflateRect(kFrameInset, kFrameInset);
  const int side = std::min(client.Width(), client.Height());
  centre = CPoint(client.left + client.Width() / 2, client.top + client.Height() / 2);
  radius = std::max(0, side / 2 - kLetterMargin);
}

// Only Paint updates drawn_, so a change keeps counting until a paint has really happened. A new
// signal strength alone does not count, as the plot does not show it.
int CSkyPlotWnd::Refresh() {
  int changed = 0;
  for (int i = 0; i < kEntries; ++i) {
    const GpsSatellite& now = entries_[i];
    const GpsSatellite& was = drawn_[i];
    if (now.prn != was.prn || now.azimuth != was.azimuth || now.elevation != was.elevation || now.used != was.used) {
      ++changed;
    }
  }
  if (changed > 0 && m_hWnd) Invalidate(FALSE);
  return changed;
}

void CSkyPlotWnd::OnLButtonDown(UINT flags, CPoint point) { PassTapToParent(this, flags, point); }

void CSkyPlotWnd::OnPaint() {
  CPaintDC dc(this);
  Paint(&dc);
}

void CSkyPlotWnd::Paint(CDC* dc) {
  CRect client;
  GetClientRect(client);
  dc->FillSolidRect(client, kButtonFaceColour);
  SunkenFrame(dc, client);
  CPoint centre;
  int radius = 0;
  Geometry(centre, radius);
  CFont* oldFont = dc->SelectObject(&font_);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(0, 0, 0));
  CPen grid(PS_SOLID, 1, kGridColour);
  CPen* oldPen = dc->SelectObject(&grid);
  auto* oldBrush = static_cast<CBrush*>(dc->SelectStockObject(NULL_BRUSH));
  dc->Ellipse(centre.x - radius, centre.y - radius, centre.x + radius + 1, centre.y + radius + 1);
  for (int elevation : kGridElevations) {
    // With radius 36 the 30 degree ring gets 60 * 36 / 90 = 24 and the 60 degree ring 12. In the
    // label's position, 7 / 10 approximates the sine of 45 degrees.
    const int r = (kZenith - elevation) * radius / kZenith;
    dc->Ellipse(centre.x - r, centre.y - r, centre.x + r + 1, centre.y + r + 1);
    CString label;
    label.Format(u"%d\u00B0", elevation);
    CentredText(dc, CPoint(centre.x + r * 7 / 10, centre.y - r * 7 / 10), label);
  }
  const int letterRadius = radius + kLetterMargin / 2;
  CentredText(dc, CPoint(centre.x, centre.y - letterRadius), u" N ");
  CentredText(dc, CPoint(centre.x + letterRadius, centre.y), u" E ");
  CentredText(dc, CPoint(centre.x, centre.y + letterRadius), u" S ");
  CentredText(dc, CPoint(centre.x - letterRadius, centre.y), u" W ");

  const CSize disc = dc->GetTextExtent(u"000");
  CPen outline(PS_SOLID, 1, kOutlineColour);
  dc->SelectObject(&outline);
  CBrush used(kUsedColour);
  CBrush unused(kUnusedColour);
  for (int i = 0; i < kEntries; ++i) {
    // Recorded before the IsPlotted test, so that a cleared entry also counts as drawn; otherwise
    // Refresh would report it again on each call.
    drawn_[i] = entries_[i];
    const GpsSatellite& s = entries_[i];
    if (!IsPlotted(s)) continue;
    const CPoint at = PlotPosition(centre, radius, s.azimuth, s.elevation);
    dc->SelectObject(s.used ? &used : &unused);
    dc->Ellipse(at.x - disc.cx / 2 - 1, at.y - disc.cy / 2, at.x + disc.cx / 2 + 2, at.y + disc.cy / 2 + 1);
    CString prn;
    prn.Format(u"%d", s.prn);
    CentredText(dc, at, prn);
  }
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
  dc->SelectObject(oldFont);
}

BEGIN_MESSAGE_MAP(CSignalBarWnd, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CSignalBarWnd::CSignalBarWnd() { font_.CreatePointFont(60, u"Small Fonts"); }

void CSignalBarWnd::SetChannel(int index, int prn, int snr, int used) {
  if (index < 0 || index >= kMaxSatellites) return;
  channels_[index].prn = prn;
  channels_[index].snr = snr;
  channels_[index].used = used;
}

// The running bounds only widen, so the scale does not jump back when a strong satellite leaves.
// Strengths from 16 to 44 give the bounds 50 and 15. Before any signal the lower bound is 998,
// above the upper one, and FilledHeight then returns 0.
void CSignalBarWnd::UpdateScale() {
  runningUpper_ = std::max(runningUpper_, kScaleFloor);
  for (int i = 0; i < kChannelCount; ++i) {
    const int snr = channels_[i].snr;
    if (snr > kScaleFloor && snr > runningUpper_) runningUpper_ = snr;
    if (snr > 0 && snr < runningLower_) runningLower_ = snr;
  }
  if (!autoScale_) return;
  upper_ = runningUpper_;
  lower_ = std::max(runningLower_ - 1, 1);
}

// At height 70 with bounds 50 and 15, a strength of 44 fills 70 / 35 * 29 = 58. The first test
// must come before the division and before std::clamp, whose low bound may not exceed its high
// one. Strength 0 is clamped to the lower bound and fills nothing.
int CSignalBarWnd::FilledHeight(int barHeight, int snr, int upper, int lower) {
  if (upper <= lower || barHeight <= 0) return 0;
  const int level = std::clamp(snr, lower, upper) - lower;
  return static_cast<int>(static_cast<double>(barHeight) / (upper - lower) * level);
}

void CSignalBarWnd::OnLButtonDown(UINT flags, CPoint point) { PassTapToParent(this, flags, point); }

void CSignalBarWnd::OnPaint() {
  CPaintDC dc(this);
  Paint(&dc);
}

void CSignalBarWnd::Paint(CDC* dc) {
  CRect client;
  GetClientRect(client);
  dc->FillSolidRect(client, kButtonFaceColour);
  const int barWidth = (client.Width() - 2) / kChannelCount;
  CFont* oldFont = dc->SelectObject(&font_);
  // Where a slot is narrower than a two-digit label (the landscape view, beside a plot as tall
  // as the view), every other channel's labels stand one line lower, so that none overlaps.
  const CSize widest = dc->GetTextExtent(u"00");
  const int stagger = widest.cx >= barWidth ? widest.cy : 0;
  for (int i = 0; i < kChannelCount; ++i) {
    const Channel& c = channels_[i];
    const int shift = i % 2 ? stagger : 0;
    CRect bar(1 + i * barWidth + kBarInset, kBarTop, 1 + (i + 1) * barWidth - kBarInset,
              client.bottom - kBarLabelRoom - stagger);
    if (bar.Width() <= 2 || bar.Height() <= 2) continue;
    SunkenFrame(dc, bar);
    CRect inside = bar;
    inside.DeflateRect(1, 1);
    dc->FillSolidRect(inside, kWindowColour);
    const int filled = FilledHeight(inside.Height(), c.snr, upper_, lower_);
    if (filled > 0) {
      dc->FillSolidRect(inside.left, inside.bottom - filled, inside.Width(), filled,
                        c.used ? kBarUsedColour : RGB(128, 128, 128));
    }
    if (c.prn == 0) continue;
    CString text;
    text.Format(u"%02d", c.snr);
    // The opaque background keeps the number readable where the fill reaches behind it.
    dc->SetBkMode(OPAQUE);
    dc->SetBkColor(kLabelBackColour);
    dc->SetTextColor(kBarUsedColour);
    const CSize size = dc->GetTextExtent(text);
    dc->TextOut(bar.left + (bar.Width() - size.cx) / 2, bar.top + 1 + shift, text);
    text.Format(u"%d", c.prn);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    const CSize prnSize = dc->GetTextExtent(text);
    dc->TextOut(bar.left + (bar.Width() - prnSize.cx) / 2, bar.bottom + shift, text);
  }
  dc->SelectObject(oldFont);
}
