// The GPS information view, second of the frame's views: the compass dial beside (or
// above) a readout of the fix: position, altitude, UTC time, speed and the distance to
// the target. A tap goes back to the map view.
#pragma once

#include "navigation/compass_dial.h"
#include "ui/afxwin.h"

// What the readout shows: altitude in feet, speed in mph, distance in miles.
struct GpsReadout {
  double latitude = 0;
  double longitude = 0;
  double altitude = 0;
  double speed = 0;
  double distance = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The six readout lines, each ending in "\n", in kilometres with `metric`.
CString FormatGpsReadout(const GpsReadout& values, BOOL metric);

class CGpsInfoView : public CView {
  DECLARE_DYNCREATE(CGpsInfoView)

 public:
  CGpsInfoView();
  void OnDraw(CDC* dc) override;

  CCompassDial compass;
  GpsReadout readout;
  BOOL hasTarget = FALSE;
  POINT target{};
  double bearing = 0;  // radians
  CRect readoutRect;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void UpdateFromFix();
  void DrawReadout(CDC* dc);

  CFont font_;
};
