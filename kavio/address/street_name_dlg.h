// The cross-street keypad of the intersection search: the streets meeting the chosen street
// are offered as the user types, and the one picked gives the crossing point and its name.
#pragma once

#include <geodex.h>
#include <pathwerk.h>

#include <vector>

#include "address/keypad_dlg.h"

class CStreetNameDlg : public CKeypadDlg {
 public:
  // DoModal: IDOK with *point and *resultName written when a cross street was chosen, IDOK
  // with nothing written after Back, IDCANCEL after Map or a cancelled list (*statusWord 1
  // when the list was left by its back key, else 0).
  CStreetNameDlg(CWnd* parent, Geodexer* reader, RouteContext* router, const CString& ownName,
                 const RouteRecord* records, int count, BinPoint* point, CString* resultName, UINT* statusWord);
  ~CStreetNameDlg() override;

  // "NAME!number" for each cross street found, sorted by name.
  const std::vector<CString>& CrossStreets() const { return crossStreets_; }

 protected:
  BOOL OnInitDialog() override;
  void OnTextChanged() override;
  void OnOK() override;
  void OnBack() override;

 private:
  // TRUE when the candidates are few enough to be listed at once.
  BOOL UpdateCandidates();
  // The crossing of the chosen name: false when its entry names no point of the street.
  bool CrossingPoint(const CString& name, BinPoint& out) const;

  Geodexer* reader_;
  RouteContext* router_;
  CString ownName_;
  const RouteRecord* records_;
  int count_;
  BinPoint* point_;
  CString* resultName_;
  UINT* statusWord_;
  std::vector<CString> crossStreets_;
  std::vector<CString> candidates_;
};
