// The navigation panel over the map: the street to turn onto, the distance to the
// manoeuvre, the distance and time to go, and the manoeuvre (a turn icon, or the manoeuvre
// picture). Mode 1 is a strip, 2 a box, 3 the whole view; five child windows of the view.
#pragma once

#include <algorithm>
#include <iterator>
#include <memory>

#include "navigation/maneuver_picture.h"
#include "ui/afxwin.h"

class CNavPanel {
 public:
  enum Area { kName, kIcon, kPicture, kDistance, kToGo, kAreas };
  // Name-font steps: 0 for an empty name, then smaller with each step.
  static constexpr int kFontSteps = 9;

  void Init(CWnd* view);
  // Once: the five areas as hidden children of the view.
  void CreateControls();
  void Layout(int mode, const CRect& view);
  // Miles and seconds; the name for the name area (taken only with nameChanged) and the
  // street driven for the distance box's bottom line.
  void ShowManeuver(double milesToManeuver, double milesToGo, int secondsToGo, int turn, const CString& name,
                    BOOL nameChanged, const CString& secondName);
  void SetTurnIcon(UINT id);
  void MarkAllDirty();
  // Every area is drawn again at the next Paint, with the texts it shows now.
  void MarkDirtyKeepingTexts() { std::fill(std::begin(dirty_), std::end(dirty_), true); }
  // Draws the dirty areas (shows the controls first).
  void Paint(COLORREF distanceColour, COLORREF toGoColour);
  void HideControls();
  void DestroyControls();
  // The first step (from 1, in the whole view from 0) at which the name fits the name area,
  // else the last step.
  int FitNameFont(const CString& name);
  // The strip's turn icon for a turn code.
  static UINT TurnIcon(int turn, bool metric);

  // Kilometres instead of miles, from the frame.
  int metric = 0;

  int Mode() const { return mode_; }
  const CRect& AreaRect(Area a) const { return areas_[a]; }
  const CRect& NameTextRect() const { return nameText_; }
  bool Dirty(Area a) const { return dirty_[a]; }
  void ClearDirty() { std::fill(std::begin(dirty_), std::end(dirty_), false); }
  const CString& DistanceText() const { return distance_; }
  const CString& UnitText() const { return unit_; }
  const CString& ToGoText() const { return toGo_; }
  const CString& NameText() const { return name_; }
  const CString& SecondNameText() const { return secondName_; }
  int FontStep() const { return fontStep_; }
  UINT TurnIconId() const { return icon_; }
  bool Created() const { return created_; }
  bool Shown() const { return shown_; }
  CWnd* Control(Area a) const { return controls_[a].get(); }

 private:
  void PaintArea(Area a, CDC* dc, const CRect& r, COLORREF distanceColour, COLORREF toGoColour);
  void UnitIcon(CDC* dc, const CRect& r);
  void DrawDrivenStreet(CDC* dc, const CRect& r);
  void DrawCentredText(CDC* dc, const CString& text, int tenths, const CRect& r, COLORREF colour, UINT format);
  bool NameFits(CDC* dc, const CString& name) const;
  // The name's text rectangle less its margins.
  CRect NameRoom() const;

  CManeuverPicture picture_;
  CWnd* view_ = nullptr;
  std::unique_ptr<CWnd> controls_[kAreas];
  int mode_ = 0;
  CRect areas_[kAreas];
  CRect nameText_;
  CString name_, secondName_, distance_, unit_, toGo_;
  int fontStep_ = 0;
  UINT icon_ = 0;
  bool dirty_[kAreas] = {};
  bool created_ = false;
  bool shown_ = false;
};
