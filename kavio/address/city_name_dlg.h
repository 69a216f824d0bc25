// The keypad that chooses a city of the region being searched: the region file's city names,
// sorted, narrowed by the typed beginning and offered in the pick list. A region without a
// city list takes any typed text.
#pragma once

#include <vector>

#include "address/keypad_dlg.h"

class CCityNameDlg : public CKeypadDlg {
 public:
  explicit CCityNameDlg(CWnd* parent);
  ~CCityNameDlg() override;

  UINT countryIndex = 0, regionIndex = 4;  // in
  CString result;                          // out
  UINT backFlag = 0;                       // out: 1 when left by Back

 protected:
  BOOL OnInitDialog() override;
  void OnTextChanged() override;
  void OnOK() override;
  void OnCancel() override;
  void OnBack() override;

 private:
  void MatchTypedText();
  void ChooseFromList();

  std::vector<CString> names_;
  std::vector<CString> candidates_;
  CString typed_;
};
