// The map view. For now it shows the start picture.
#pragma once

#include "ui/afxwin.h"

class CMapView : public CView {
  DECLARE_DYNCREATE(CMapView)

 public:
  void OnDraw(CDC* dc) override;

 protected:
  DECLARE_MESSAGE_MAP()
};
