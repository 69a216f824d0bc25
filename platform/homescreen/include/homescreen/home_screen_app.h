// The home screen as an application: a first start installs the product's item, then the
// home screen window is the main window.
#pragma once

#include "ui/afxwin.h"

class CHomeScreenApp : public CWinApp {
 public:
  CHomeScreenApp() : CWinApp(u"Home") {}
  BOOL InitInstance() override;
};
