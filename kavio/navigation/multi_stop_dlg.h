// The Multiple Stop dialog: the stops in driving order, moved up and down or deleted in
// place in the view's order table, and the way the route drives them.
#pragma once

#include <memory>

#include "navigation/route_state.h"
#include "ui/afxwin.h"

// The street and city fields of a place text ("street!city!..."), as one line.
CString StopLine(const CString& placeText);

class CMultiStopDlg : public CDialog {
 public:
  // How the dialog was left. Every key ends it with IDOK.
  enum Choice {
    kChoiceOrder = 0,       // order the stops and show the dialog again
    kChoicePlain = 1,       // the map key: straight to the destination (edit mode: show the stop)
    kChoiceThroughAll = 2,  // one route through every stop; OK gives it too
    kChoiceOneLeg = 3,      // one leg at a time
  };

  // The dialog works on `state`'s order table and stop count.
  CMultiStopDlg(CWnd* parent, RouteState& state);
  ~CMultiStopDlg() override;

  CString title;
  int editMode = 0;  // 1 hides the five keys of route mode
  // Out: the choice; kChoicePlain also when the last stop was deleted.
  int choice = kChoicePlain;
  // Out: with the map key, the list's selected line (-1 none); else -1.
  int selected = -1;
  int stopsChanged = 0;  // out: 1 once a stop was moved or deleted
  int stopsDeleted = 0;  // out: 1 once a stop was deleted
  CListBox list;

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnSelectionChange();
  afx_msg void OnMoveUp();
  afx_msg void OnMoveDown();
  afx_msg void OnDelete();
  afx_msg void OnOneLeg();
  afx_msg void OnOrder();
  afx_msg void OnThroughAll();
  DECLARE_MESSAGE_MAP()

 private:
  enum Key { kUp, kDown, kOneLeg, kOrder, kThroughAll, kDelete, kMap, kOk, kKeys };
  void LayOut(int width, int height);
  void FillList(int selection);
  void UpdateMoveUp();
  void Move(int step);
  void Close(int choiceMade, int selectedLine, int result);

  RouteState& state_;
  std::unique_ptr<CBitmapButton> keys_[kKeys];
};
