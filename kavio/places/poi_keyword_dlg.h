// The keypad that chooses a point of interest by name from the chosen category's POI blocks
// in the open maps' address indexes; the choice gives the map feature the POI names.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "address/keypad_dlg.h"
#include "platform/file.h"

class CPoiKeywordDlg : public CKeypadDlg {
 public:
  // `pairs` as the category dialog left them (two per map). Out: the feature's record key,
  // part and feature index, the map it came from (0-based), the text "Y!" + name + "!",
  // and `back` 1 when the user went back to the categories.
  CPoiKeywordDlg(CWnd* parent, std::span<CFile* const> files, std::span<const CString> mapTexts,
                 const CString& categoryName, std::span<const std::int32_t> pairs, std::int32_t* recordKey, int* part,
                 int* feature, int* sourceIndex, CString* resultText, int* back);
  ~CPoiKeywordDlg() override;

 protected:
  BOOL OnInitDialog() override;
  void OnTextChanged() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void ReadRecords();
  void MatchTypedText();
  void ChooseFromList();
  bool TakeResult(const CString& name);
  void CleanUp();

  std::span<CFile* const> files_;
  std::span<const CString> mapTexts_;
  CString categoryName_;
  std::span<const std::int32_t> pairs_;
  std::int32_t* recordKey_;
  int* part_;
  int* feature_;
  int* sourceIndex_;
  CString* resultText_;
  int* back_;
  std::vector<std::int32_t> baseKeys_;
  std::vector<CString> raw_;
  std::vector<CString> sorted_;
  std::vector<CString> candidates_;
  CString typed_;
};
