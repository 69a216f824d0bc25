// The small timed slider that the map view shows beside its scale control: it closes
// itself 1.2 s after opening unless the stylus holds it, and on the stylus's lift.
#pragma once

#include "ui/afxwin.h"

class CZoomSliderDlg : public CDialog {
 public:
  explicit CZoomSliderDlg(CWnd* parent = nullptr);

  static constexpr UINT_PTR kTimer = 103;
  static constexpr UINT kTimeoutMs = 1200;

  CSliderCtrl slider;
  // The screen point at which the dialog's bottom-right corner is placed.
  int anchorX = 0;
  int anchorY = 0;
  // In at opening, out at closing.
  int position = 0;
  // While set, the time-out closes the dialog; a stylus press on it clears it.
  int armed = 0;

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override { Close(); }
  void OnCancel() override { Close(); }
  afx_msg void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  CPoint PlaceBesideAnchor(const CSize& size) const;
  void Close();
};
