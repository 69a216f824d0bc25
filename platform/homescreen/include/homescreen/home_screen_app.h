// The home screen as an application: a first start installs the product's item, then the
// home screen window is the main window.
#pragma once

#include "homescreen/item_keys.h"
#include "ui/afxwin.h"

class CHomeScreenApp : public CWinApp {
 public:
  explicit CHomeScreenApp(const homescreen::ProductItem& product) : CWinApp(u"Home"), product_(product) {}
  BOOL InitInstance() override;

 private:
  homescreen::ProductItem product_;
};
