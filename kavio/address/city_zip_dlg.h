// The keypad that narrows a street chosen without a city to one city (or postal code) along
// it: every road of the street in every map is read for its city names, the user chooses one
// of the names, and the roads in that city become the caller's segment list.
#pragma once

#include <geodex.h>

#include <vector>

#include "address/address_state.h"
#include "address/keypad_dlg.h"

// The eight display texts of a road, four for each side, empty where there is no city.
constexpr int kRoadCityTexts = 8;

// A road's city names as the list shows them ("CITY, REGION", or with byPostalCode
// "ZIP CITY, REGION"). A road without a street name gives none; FALSE when the road's
// attributes cannot be read.
BOOL ReadRoadCities(Geodexer* reader, const RouteRecord& road, BOOL byPostalCode, CString texts[kRoadCityTexts]);

class CCityZipDlg : public CKeypadDlg {
 public:
  // mapStrings: per map "head#text" of the chosen street (empty for maps without it).
  // records: out, the street's records in the chosen city (bounded list).
  CCityZipDlg(CWnd* parent, Geodexer* reader, const std::vector<CString>& mapStrings, StreetSegmentList& records,
              CString& chosenCity, UINT byPostalCode, UINT* statusWord);
  ~CCityZipDlg() override;

  CString typedText;   // in: the caller's text (city or ZIP), may be emptied
  UINT otherCity = 0;  // out: "Other City..." chosen

 protected:
  BOOL OnInitDialog() override;
  void OnTextChanged() override;
  void OnOK() override;
  void OnBack() override;

 private:
  void LoadCityEntries();
  void AddRoadEntries(int mapNumber, LONG key, UINT part, UINT feature);
  // Candidates for the text, case ignored.
  void Match(const CString& typed);
  void OfferCandidates();
  void TakeCity(const CString& city);

  Geodexer* reader_;
  const std::vector<CString>& mapStrings_;
  StreetSegmentList& records_;
  CString& chosenCity_;
  UINT byPostalCode_;
  UINT* statusWord_;
  BOOL cameWithText_ = FALSE;
  // "display!map number!key!part!feature", sorted, one of each.
  std::vector<CString> entries_;
  std::vector<CString> candidates_;
};
