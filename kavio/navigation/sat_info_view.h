// The satellite view, third of the frame's views. For now a plain screen; a tap shows the
// GPS information view.
#pragma once

#include "ui/afxwin.h"

class CSatInfoView : public CView {
  DECLARE_DYNCREATE(CSatInfoView)

 public:
  void OnDraw(CDC* dc) override;

 protected:
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()
};
