// "Text Directions": the route's text lines with an icon each, and the manoeuvre picture
// of the selected line.
#pragma once

#include <memory>
#include <vector>

#include "navigation/maneuver_picture.h"
#include "resources/resource.h"
#include "ui/afxdlg.h"
#include "ui/afxlists.h"

constexpr UINT_PTR kFirstPictureTimer = 10;

class CTextDirectionsDlg : public CDialog {
 public:
  explicit CTextDirectionsDlg(CWnd* parent = nullptr);
  ~CTextDirectionsDlg() override;

  // Set by the caller before it runs the dialog: the line before the one selected first,
  // and the view's lines and their kinds.
  int initialItem = 0;
  const std::vector<CString>* texts = nullptr;
  const std::vector<int>* kinds = nullptr;

  // The icon of a line: by its kind, the last line always the destination's.
  static UINT LineIcon(int kind, bool lastLine);
  // Draws the picture of list line `item` into the picture frame.
  void DrawPictureFor(int item);
  // The line selected first: initialItem + 1, kept inside the lines.
  int FirstSelection() const;
  // The list shows the summary line on two rows (after OnInitDialog): a line's first row,
  // and the line a row belongs to (-1 for none).
  int RowOfLine(int line) const;
  int LineOfRow(int row) const;

  CListCtrl list;
  CRect pictureArea;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnClickList(NMHDR* header, LRESULT* result);
  afx_msg void OnListItemChanged(NMHDR* header, LRESULT* result);
  void OnOK() override;
  void OnCancel() override;
  DECLARE_MESSAGE_MAP()

 private:
  int LineCount() const;
  void LayOut(const CRect& client);
  void DrawSelected();
  void InsertRows();

  std::unique_ptr<CWnd> picture_;
  CManeuverPicture maneuver_;
  CImageList images_;
  bool drawing_ = false;
  int summaryRows_ = 1;
};
