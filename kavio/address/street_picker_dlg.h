// The street picker over whole maps, without a city: each map's street directory by first
// character, and for the chosen street each map's "head#text" string.
#pragma once

#include <cstdint>
#include <vector>

#include "address/index_file.h"
#include "address/street_index.h"
#include "address/street_picker_base.h"
#include "platform/file.h"

class CStreetPickerDlg : public CStreetPickerBase {
 public:
  // mapStrings in: the country list's per-map strings ("AREA!0", empty for other maps);
  // out: per map "head#text" of the chosen street (empty when the map lacks it).
  CStreetPickerDlg(CWnd* parent, CFile* files, int mapCount, std::vector<CString>& mapStrings, CString& typedText,
                   CString& result, int32_t* houseNumber);

  // The caller's house number; the picker hands it on untouched.
  int32_t* houseNumber;

 protected:
  bool LoadSources() override;
  bool CollectNames(const std::string& typed, std::vector<std::string>& names) override;
  std::string StreetOf(const std::string& name) const override;
  bool ResolveStreet(const std::string& street) override;

 private:
  struct Map {
    int number = 0;
    std::int64_t base = 0;
    kavio::inx::StreetDirectory directory;
  };
  bool ReadNames(Map& map, const std::string& typed, std::vector<kavio::inx::NamedRecord>& names);

  std::vector<CFileSource> sources_;
  std::vector<CString>& mapStrings_;
  int mapCount_;
  std::vector<Map> maps_;
};
