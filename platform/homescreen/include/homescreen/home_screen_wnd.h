// The home screen: its background over the visible desktop and the items stacked from the
// top, each a window of its own module. The soft key "Options" runs the first item's
// options dialog; Ctrl+Q closes the home screen, as it quits the program.
#pragma once

#include <vector>

#include "homescreen/item_module.h"
#include "ui/afxwin.h"

class CHomeScreenWnd : public CFrameWnd {
 public:
  // Creates the home screen over the visible desktop and loads the registry's items.
  BOOL CreateHomeScreen();

 protected:
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg LRESULT OnDrawWatermark(WPARAM, LPARAM info);
  BOOL PreTranslateMessage(MSG* msg) override;
  DECLARE_MESSAGE_MAP()

 private:
  struct ShownItem {
    homescreen::LoadedItem loaded;
    HWND window;
    DWORD height = 0;
    CRect rect;
  };

  void LoadItems();
  void RefreshItems(bool resizeAll);
  void LayOutItems();
  void ShowOptions();
  void FreeItems();
  CPoint ItemOrigin(HWND window) const;

  std::vector<ShownItem> items_;
  bool controlDown_ = false;
};
