// The satellite view, third of the frame's views: the sky plot beside (or above) the
// signal bars, from the receiver's last satellite cycle on every tick; no satellites while
// the GPS is off. During the route simulation two demonstration skies alternate. A tap
// shows the GPS information view.
#pragma once

#include "navigation/sky_plot.h"
#include "ui/afxwin.h"

// The two demonstration skies of the simulation, twelve satellites each.
constexpr int kDemoSkySize = 12;
extern const GpsSatellite kDemoSkies[2][kDemoSkySize];

class CSatInfoView : public CView {
  DECLARE_DYNCREATE(CSatInfoView)

 public:
  void OnDraw(CDC* dc) override;
  // The satellites of the receiver's last cycle while the GPS is on, the demonstration sky
  // in the simulation, none while the GPS is off; on every tick and when the view is shown.
  void ShowReceiverState();

  CSkyPlotWnd skyPlot;
  CSignalBarWnd signalBars;
  // Which demonstration sky the next simulated tick shows.
  int demoSky = 0;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowSatellites(const GpsSatellite* satellites, int count);
};
