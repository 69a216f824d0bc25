#include "homescreen/home_screen_app.h"

#include "homescreen/home_screen_wnd.h"
#include "homescreen/item_keys.h"
#include "ui/host.h"

BOOL CHomeScreenApp::InitInstance() {
  homescreen::EnsureProductItem(product_);
  auto* home = new CHomeScreenWnd;
  // A window that failed to come up has deleted itself.
  if (!home->CreateHomeScreen()) return FALSE;
  m_pMainWnd = home;
  // The items are on the screen: nothing more comes before the user's first tap.
  ui::StartSettled();
  return TRUE;
}
