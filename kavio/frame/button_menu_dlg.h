// The touch menu: one page of at most four large item buttons over three soft keys
// (previous page, cancel, next page). The main menu's items are frame commands; the find
// and location menus' items are interpreted by their callers.
#pragma once

#include <memory>

#include "ui/afxwin.h"

constexpr int kMainMenuItems = 16;
constexpr int kFindMenuItems = 26;

// The process-wide label tables, built before the message loop starts.
extern const CString MainMenuLabels[kMainMenuItems];
extern const UINT MainMenuCommands[kMainMenuItems];
extern const CString FindMenuLabels[kFindMenuItems];

class CButtonMenuDlg : public CDialog {
 public:
  explicit CButtonMenuDlg(CWnd* parent = nullptr);
  ~CButtonMenuDlg() override;

  static constexpr int kPageItems = 4;
  static constexpr int kPreviousPage = 80;
  static constexpr int kNextPage = 90;
  static constexpr UINT_PTR kTimer = 105;

  int firstItem = 0;
  int itemCount = 0;
  // After DoModal returned 1: the main menu's command, 1500 + n for item n of a find menu,
  // kPreviousPage or kNextPage.
  int result = 0;
  // 1: the main menu (16 items with commands); 0: a find or location menu (26 labels).
  int mainMenuKind = 1;
  int enabled[kFindMenuItems] = {};
  // Empty labels fall back to the kind's table.
  CString labels[kFindMenuItems];
  // 0 tall portrait, 1 landscape, 2 square.
  int layoutMode = 0;
  // Shown in the top bar while the menu is open; empty keeps the program's title.
  CString title;

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnItem(UINT id);
  afx_msg void OnPreviousPage();
  afx_msg void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  enum Button { kPrevious, kCancel, kOk, kButtons };
  // Items shown on this page: never below 0, never past the kind's table.
  int VisibleCount() const;
  CString LabelOf(int item) const;
  void PlaceItems(int width, int height, int margin, int unit, int count);
  void PlaceSoftKeys(int width, int height);
  void MoveItemFocus(int step);
  void Close(int dialogResult);

  std::unique_ptr<CBitmapButton> buttons_[kButtons];
  CFont itemFont_;
};
