// The keypad that chooses a point-of-interest category from the POI sections of the open
// maps' address indexes: the categories of every map, each name once, narrowed by the typed
// beginning; the choice gives the name and, for each map that holds it, where its POI block
// lies.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "address/keypad_dlg.h"
#include "address/poi_names.h"
#include "platform/file.h"

class CPoiCategoryDlg : public CKeypadDlg {
 public:
  // One file and one country entry per open map; `pairs` holds two numbers per map (the
  // POI block's offset and length, both 0 where the map lacks the category), cleared by the
  // caller.
  CPoiCategoryDlg(CWnd* parent, std::span<CFile* const> files, std::span<const CString> mapTexts, CString* categoryName,
                  CString* typed, std::span<std::int32_t> pairs);
  ~CPoiCategoryDlg() override;

 protected:
  BOOL OnInitDialog() override;
  void OnTextChanged() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void ReadCategories();
  void MatchTypedText();
  void ChooseFromList();
  void SetPairs(const CString& name);
  void CleanUp();

  std::span<CFile* const> files_;
  std::span<const CString> mapTexts_;
  CString* categoryName_;
  CString* typed_;
  std::span<std::int32_t> pairs_;
  // Where each listed entry's POI block lies, in list order.
  struct BlockPlace {
    std::size_t map;
    std::int32_t x, y;
  };

  std::vector<BlockPlace> places_;
  kavio::SortedPoiEntries sorted_;
  std::vector<CString> candidates_;
};
