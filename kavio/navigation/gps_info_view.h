// The GPS information view, second of the frame's views. For now a plain screen; a tap
// goes back to the map view.
#pragma once

#include "ui/afxwin.h"

class CGpsInfoView : public CView {
  DECLARE_DYNCREATE(CGpsInfoView)

 public:
  void OnDraw(CDC* dc) override;

 protected:
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()
};
