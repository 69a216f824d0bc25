// The map view. For now it shows the start picture.
#pragma once

#include "ui/afxwin.h"

class CMapView : public CView {
  DECLARE_DYNCREATE(CMapView)

 public:
  void OnDraw(CDC* dc) override;

  // The navigation panel's mode: 0 hidden, 1 strip, 2 box, 3 whole view.
  int naviMode = 0;

  // With setMode the view takes `mode` (0 hides the panel); the mode shown goes to the
  // frame and to the "NaviView" setting.
  void UpdateNavPanel(BOOL setMode, int mode);
  // Hides the panel: mode 0.
  void ResetNavPanel();

  // Brings the view in line with the frame's settings.
  void ApplyViewSettings();
  void HideTapPopup();
  // Forgets the route and what goes with it.
  void ClearRouteState();
  // Starts or stops the route simulation.
  void OnSimulation();

  // --- The view's requests to open a map (36030 by file name, 36040 by full path): the
  // name or path, and the answer, 1 when the map was opened, else 0.
  CString pendingMapName;
  int mapOpenResult = 0;

 protected:
  DECLARE_MESSAGE_MAP()
};
