// The house-number dialog: the chosen street's house-number ranges, offered at once as a list
// in list mode (the chosen block side and a point in it), or a number typed on the digit keys.
#pragma once

#include <geodex.h>

#include <vector>

#include "address/house_numbers.h"
#include "address/keypad_dlg.h"

class CHouseNumberDlg : public CKeypadDlg {
 public:
  // backWord: the lookup's back flag, set to 0 at start.
  CHouseNumberDlg(CWnd* parent, Geodexer* reader, const RouteRecord* records, int count, CString* rangeText,
                  BinPoint* point, UINT listMode, UINT* backWord);
  ~CHouseNumberDlg() override;
  int32_t houseNumber = 0;  // out, typed mode

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnBack() override;

 private:
  // The street's ranges, ordered and shared out, with the rows shown and the title's range.
  bool LoadHouseRanges();
  // The pick list over the rows; false when it was left by its back key (typing follows).
  bool PickRange();
  // The chosen entry's range text and point; false when its record or segment is not the
  // street's.
  bool TakeEntry(const kavio::HouseRangeEntry& entry);
  void EndWith(int result);

  Geodexer* reader_;
  const RouteRecord* records_;
  int count_;
  CString* rangeText_;
  BinPoint* point_;
  UINT listMode_;
  UINT* backWord_;
  std::vector<kavio::HouseRangeEntry> entries_;
  std::vector<CString> rows_;
  CString titleRange_;
};
