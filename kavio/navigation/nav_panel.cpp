// The navigation panel: its five areas laid out per mode, the texts of the next manoeuvre,
// and the painting of what changed.
#include "navigation/nav_panel.h"

#include <algorithm>

#include "frame/utility.h"
#include "resources/resource.h"

namespace {

constexpr int kStrip = 1, kBox = 2, kWhole = 3;
constexpr int kNarrowWidth = 240;
constexpr UINT kNoControlId = 65535;
constexpr int kFirstControlSide = 10;
constexpr double kKilometresPerMile = 1.609;
constexpr int kTimeMarginDivisor = 5, kTimeMarginSeconds = 45;

// Name-font heights by step, in tenths of a point, and the room each step leaves at the sides.
constexpr int kNameHeights[CNavPanel::kFontSteps] = {170, 160, 140, 130, 120, 110, 100, 90, 80};
constexpr int kNameMargin = 6;
constexpr int kLastFontStep = CNavPanel::kFontSteps - 1;
constexpr int kNameBand = 29;

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBoxBlue = 0xC00000;
constexpr int kDistanceHeight = 270, kUnitHeight = 130;
// The street driven runs along the box's bottom under the distance and the picture, in the
// largest of these fonts at which it fits the box's width.
constexpr int kSecondNameHeights[] = {100, 90, 80, 70};
constexpr int kDrivenRows = 18;
constexpr int kStripTextHeight = 130, kBoxToGoHeight = 160;
constexpr int kSmallestToGoHeight = 100, kToGoHeightStep = 30;
constexpr int kDistanceTop = 12, kStripDistanceX = 5, kSecondNameInset = 3;
// The destination flag beside the name band, standing in the middle of the band's height.
constexpr int kBoxIconX = 2, kFlagSide = 16;
constexpr int kIconSide = 32;

// The strip's turn icons: miles, kilometres.
struct TurnIconRow {
  int turn;
  UINT miles, kilometres;
};
constexpr TurnIconRow kTurnIcons[] = {
    {kTurnLeft, 211, 232},       {kTurnRight, 212, 233},       {kTurnSlightLeft, 214, 234},
    {kTurnKeepLeft, 214, 234},   {kTurnSlightRight, 215, 235}, {kTurnKeepRight, 215, 235},
    {kTurnUTurnRight, 500, 501}, {kTurnUTurnLeft, 216, 236},   {kTurnStop, IDI_STOP, IDI_STOP},
    {kTurnRoundabout, 400, 401},
};
constexpr UINT kOtherTurnMiles = 213, kOtherTurnKilometres = 231;
constexpr UINT kMilesUnitIcon = 151, kKilometresUnitIcon = 230;

class FontScope {
 public:
  FontScope(CDC* dc, int tenths) : dc_(dc) {
    font_.CreatePointFont(tenths, u"Arial");
    old_ = dc->SelectObject(&font_);
  }
  ~FontScope() { dc_->SelectObject(old_); }

 private:
  CDC* dc_;
  CFont font_;
  CFont* old_;
};

// An area passes the stylus on to the view beneath, as a static window that does not
// notify does: the view decides what a tap on the panel means.
class CPanelArea : public CStatic {
 protected:
  afx_msg void OnLButtonDown(UINT flags, CPoint point) { PassOn(WM_LBUTTONDOWN, flags, point); }
  afx_msg void OnLButtonUp(UINT flags, CPoint point) { PassOn(WM_LBUTTONUP, flags, point); }
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point) { PassOn(WM_LBUTTONDBLCLK, flags, point); }
  DECLARE_MESSAGE_MAP()

 private:
  void PassOn(UINT message, UINT flags, CPoint point) {
    CWnd* parent = GetParent();
    if (!parent) return;
    ClientToScreen(&point);
    parent->ScreenToClient(&point);
    parent->SendMessage(message, flags, MAKELPARAM(point.x, point.y));
  }
};

BEGIN_MESSAGE_MAP(CPanelArea, CStatic)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

}  // namespace

void CNavPanel::Init(CWnd* view) {
  view_ = view;
  for (auto& control : controls_) control = std::make_unique<CPanelArea>();
  name_.Empty();
  secondName_.Empty();
  distance_.Empty();
  unit_.Empty();
  toGo_.Empty();
}

void CNavPanel::CreateControls() {
  if (created_ || view_ == nullptr || view_->GetSafeHwnd() == nullptr) return;
  if (!controls_[0]) Init(view_);
  const CRect first(0, 0, kFirstControlSide, kFirstControlSide);
  for (int a = 0; a < kAreas; ++a) {
    const DWORD border = a == kPicture || a == kToGo ? WS_BORDER : 0;
    controls_[a]->Create(u"STATIC", u"", WS_CHILD | WS_VISIBLE | SS_CENTER | border, first, view_, kNoControlId);
    controls_[a]->ShowWindow(SW_HIDE);
  }
  created_ = true;
  shown_ = false;
}

UINT CNavPanel::TurnIcon(int turn, bool metric) {
  for (const TurnIconRow& row : kTurnIcons)
    if (row.turn == turn) return metric ? row.kilometres : row.miles;
  return metric ? kOtherTurnKilometres : kOtherTurnMiles;
}

void CNavPanel::Layout(int mode, const CRect& v) {
  mode_ = mode;
  const int L = v.left, T = v.top, R = v.right, B = v.bottom;
  const bool narrow = R - L <= kNarrowWidth;
  auto set = [this](CRect name, CRect icon, CRect picture, CRect distance, CRect toGo) {
    areas_[kName] = name;
    areas_[kIcon] = icon;
    areas_[kPicture] = picture;
    areas_[kDistance] = distance;
    areas_[kToGo] = toGo;
  };
  // The box's name area reaches its bottom: the street driven is written there, below the
  // picture and the distance.
  const int D = kDrivenRows;
  if (mode == kStrip && narrow) {
    set({L, B - 56, R - 43, B}, {R - 44, B - 56, R, B}, {L + 2, B - 55, 45, B - 22}, {L + 1, B - 21, 45, B - 1},
        {R - 43, B - 21, R - 1, B - 1});
  } else if (mode == kStrip) {
    // The distance beside the turn icon and the name beside the distance, each figure as
    // tall as its font's line.
    set({L, B - 34, R - 80, B}, {R - 81, B - 34, R, B}, {L + 2, B - 33, 35, B - 1}, {36, B - 28, 84, B - 6},
        {R - 45, B - 28, R - 1, B - 6});
  } else if (mode == kBox && narrow) {
    const int Y = B - 170;
    set({L, Y + 28, R, B - 1}, {L, Y, R, Y + 29}, {R - 160, Y + 56, R - 1, B - 1 - D},
        {L + 1, Y + 56, R - 160, B - 1 - D}, {L + 36, Y + 4, R - 1, Y + 28});
  } else if (mode == kBox) {
    const int X = R - 180, Y = B - T <= 240 ? T : B - 170;
    set({X, Y + 28, R, B}, {X, Y, R, Y + 29}, {R - 100, Y + 56, R - 1, B - D}, {X + 1, Y + 56, R - 100, B - D},
        {X + 36, Y + 4, R - 1, Y + 28});
  } else {
    // The whole view down to its last row: no map shows under the street driven.
    set({L, T + 28, R, B}, {L, T, R, T + 29}, {R - 160, T + 56, R - 1, B - D}, {L + 1, T + 56, R - 160, B - D},
        {L + 36, T + 4, R - 1, T + 28});
  }
  // Text rectangles are the areas' own coordinates. The strip's name starts right of the
  // turn icon, which lies over it, and in the wide strip right of the distance beside it.
  const CRect& name = areas_[kName];
  if (mode == kStrip) {
    const int left = (narrow ? areas_[kPicture].right : areas_[kDistance].right) - name.left;
    nameText_ = CRect(left, 0, name.Width(), name.Height());
  } else {
    nameText_ = CRect(0, 0, name.Width(), kNameBand);
  }
  if (created_) {
    for (int a = 0; a < kAreas; ++a) controls_[a]->MoveWindow(&areas_[a], FALSE);
  }
}

void CNavPanel::ShowManeuver(double milesToManeuver, double milesToGo, int secondsToGo, int turn, const CString& name,
                             BOOL nameChanged, const CString& secondName) {
  const int t = secondsToGo + secondsToGo / kTimeMarginDivisor + kTimeMarginSeconds;
  const double factor = metric ? kKilometresPerMile : 1.0;
  const bool box = mode_ == kBox || mode_ == kWhole;

  const CString distance = FormatDistance(milesToManeuver * factor);
  const CString unit = box ? CString(metric ? u"kilometers" : u"miles") : CString();
  if (distance != distance_ || unit != unit_) {
    distance_ = distance;
    unit_ = unit;
    dirty_[kDistance] = true;
  }
  CString toGo = FormatDistance(milesToGo * factor);
  if (box) {
    CString time;
    time.Format(u"   %d:%02d to go", t / 3600, (t % 3600) / 60);
    toGo += CString(metric ? u" km" : u" mi") + time;
  }
  if (toGo != toGo_) {
    toGo_ = toGo;
    dirty_[kToGo] = true;
  }
  SetTurnIcon(TurnIcon(turn, metric != 0));
  if (secondName != secondName_) {
    secondName_ = secondName;
    dirty_[kName] = true;
  }
  if (!nameChanged) return;
  fontStep_ = name.IsEmpty() ? 0 : FitNameFont(name);
  name_ = name;
  dirty_[kName] = dirty_[kPicture] = dirty_[kIcon] = true;
}

void CNavPanel::SetTurnIcon(UINT id) {
  if (id != icon_) {
    icon_ = id;
    dirty_[kPicture] = true;
  } else {
    dirty_[kPicture] = false;
  }
}

void CNavPanel::MarkAllDirty() {
  std::fill(std::begin(dirty_), std::end(dirty_), true);
  distance_.Empty();
  unit_.Empty();
  toGo_.Empty();
  icon_ = 0;
}

int CNavPanel::FitNameFont(const CString& name) {
  CWnd* surface = created_ ? controls_[kName].get() : view_;
  if (surface == nullptr || surface->GetSafeHwnd() == nullptr) return 1;
  CClientDC dc(surface);
  // The whole view starts from the largest font.
  int step = mode_ == kWhole ? 0 : 1;
  for (; step < kLastFontStep; ++step) {
    FontScope font(&dc, kNameHeights[step]);
    if (NameFits(&dc, name)) break;
  }
  return step;
}

// The strip breaks the name into lines: each must fit the width and all of them the height.
// The box's band holds one line.
bool CNavPanel::NameFits(CDC* dc, const CString& name) const {
  const CRect room = NameRoom();
  if (mode_ != kStrip) return dc->GetTextExtent(name).cx <= room.Width();
  CRect needed = room;
  dc->DrawText(name, needed, DT_CALCRECT | DT_WORDBREAK);
  return needed.Width() <= room.Width() && needed.Height() <= room.Height();
}

CRect CNavPanel::NameRoom() const {
  CRect room = nameText_;
  room.DeflateRect(kNameMargin / 2, 0);
  return room;
}

void CNavPanel::DrawCentredText(CDC* dc, const CString& text, int tenths, const CRect& r, COLORREF colour,
                                UINT format) {
  FontScope font(dc, tenths);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(colour);
  CRect box = r;
  dc->DrawText(text, box, format);
}

void CNavPanel::PaintArea(Area a, CDC* dc, const CRect& r, COLORREF distanceColour, COLORREF toGoColour) {
  const bool box = mode_ == kBox || mode_ == kWhole;
  switch (a) {
    case kName: {
      dc->FillSolidRect(r, kWhite);
      CRect text = NameRoom();
      if (mode_ != kStrip) {
        DrawCentredText(dc, name_, kNameHeights[fontStep_], text, 0, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        DrawDrivenStreet(dc, r);
        break;
      }
      // The lines of the strip's name stand in the middle of its height.
      FontScope font(dc, kNameHeights[fontStep_]);
      CRect needed = text;
      dc->DrawText(name_, needed, DT_CALCRECT | DT_WORDBREAK);
      text.top += std::max(0, (text.Height() - needed.Height()) / 2);
      DrawCentredText(dc, name_, kNameHeights[fontStep_], text, 0, DT_WORDBREAK | DT_CENTER);
      break;
    }
    case kPicture:
      if (box) {
        dc->FillSolidRect(r, kBoxBlue);
        picture_.Draw(dc, r.Width(), r.Height());
      } else {
        dc->FillSolidRect(r, kWhite);
        if (icon_) dc->DrawIcon((r.Width() - kIconSide) / 2, (r.Height() - kIconSide) / 2, AfxLoadIcon(icon_));
      }
      break;
    case kIcon:
      dc->FillSolidRect(r, kWhite);
      if (box)
        dc->DrawIcon(kBoxIconX, (r.Height() - kFlagSide) / 2, AfxLoadIcon(IDI_DESTINATION));
      else
        UnitIcon(dc, r);
      break;
    case kDistance:
      if (box) {
        dc->FillSolidRect(r, kBoxBlue);
        DrawCentredText(dc, distance_, kDistanceHeight, CRect(0, kDistanceTop, r.Width(), r.Height()), kWhite,
                        DT_CENTER | DT_TOP | DT_SINGLELINE);
        FontScope big(dc, kDistanceHeight);
        const int below = kDistanceTop + dc->GetTextExtent(u"0").cy;
        DrawCentredText(dc, unit_, kUnitHeight, CRect(0, below, r.Width(), r.Height()), kWhite,
                        DT_CENTER | DT_TOP | DT_SINGLELINE);
      } else {
        dc->FillSolidRect(r, kWhite);
        DrawCentredText(dc, distance_, kStripTextHeight, CRect(kStripDistanceX, 0, r.Width(), r.Height()),
                        distanceColour, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
      }
      break;
    case kToGo: {
      dc->FillSolidRect(r, kWhite);
      // The wide box's line is narrower than its text at the full height.
      int tenths = box ? kBoxToGoHeight : kStripTextHeight;
      for (; tenths > kSmallestToGoHeight; tenths -= kToGoHeightStep) {
        FontScope font(dc, tenths);
        if (dc->GetTextExtent(toGo_).cx <= r.Width()) break;
      }
      DrawCentredText(dc, toGo_, tenths, r, toGoColour, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      break;
    }
    default: break;
  }
}

// The street driven in the box's bottom rows, on the box's blue.
void CNavPanel::DrawDrivenStreet(CDC* dc, const CRect& r) {
  const CRect line(0, r.Height() - kDrivenRows, r.Width(), r.Height());
  dc->FillSolidRect(line, kBoxBlue);
  const CRect room(kSecondNameInset, line.top, line.right - kSecondNameInset, line.bottom);
  int tenths = kSecondNameHeights[0];
  for (const int candidate : kSecondNameHeights) {
    tenths = candidate;
    FontScope font(dc, tenths);
    if (dc->GetTextExtent(secondName_).cx <= room.Width()) break;
  }
  DrawCentredText(dc, secondName_, tenths, room, kWhite, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

// The narrow strip stacks the unit icon over the to-go figure; the wide one puts it left
// of it.
void CNavPanel::UnitIcon(CDC* dc, const CRect& r) {
  const bool stacked = r.Height() >= kIconSide + areas_[kToGo].Height();
  const POINT at = stacked ? POINT{(r.Width() - kIconSide) / 2, 1} : POINT{1, (r.Height() - kIconSide) / 2};
  dc->DrawIcon(at.x, at.y, AfxLoadIcon(metric ? kKilometresUnitIcon : kMilesUnitIcon));
}

void CNavPanel::Paint(COLORREF distanceColour, COLORREF toGoColour) {
  if (!created_) return;
  if (!shown_) {
    for (auto& control : controls_) control->ShowWindow(SW_SHOW);
    shown_ = true;
  }
  for (int a = 0; a < kAreas; ++a) {
    if (!dirty_[a]) continue;
    dirty_[a] = false;
    CClientDC dc(controls_[a].get());
    PaintArea(static_cast<Area>(a), &dc, CRect(0, 0, areas_[a].Width(), areas_[a].Height()), distanceColour,
              toGoColour);
  }
}

void CNavPanel::HideControls() {
  if (!shown_) return;
  for (auto& control : controls_) control->ShowWindow(SW_HIDE);
  shown_ = false;
}

void CNavPanel::DestroyControls() {
  if (!created_) return;
  for (auto& control : controls_) control->DestroyWindow();
  created_ = false;
  shown_ = false;
}
