#include "homescreen/home_screen_app.h"

#include "homescreen/home_screen_wnd.h"
#include "homescreen/item_keys.h"

BOOL CHomeScreenApp::InitInstance() {
  homescreen::EnsureProductItem(product_);
  auto* home = new CHomeScreenWnd;
  // A window that failed to come up has deleted itself.
  if (!home->CreateHomeScreen()) return FALSE;
  m_pMainWnd = home;
  return TRUE;
}
