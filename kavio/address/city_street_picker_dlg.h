// The street picker of one city: the streets of the city's street lists in each map that
// holds it. The chosen street's features in the city go to the segment list; in resolving
// mode, without a window, each map's string is written again with only those features.
#pragma once

#include <geodex.h>

#include <cstdint>
#include <string>
#include <vector>

#include "address/address_state.h"
#include "address/index_file.h"
#include "address/street_index.h"
#include "address/street_picker_base.h"
#include "platform/file.h"

class CCityStreetPickerDlg : public CStreetPickerBase {
 public:
  // cityRecords: the city search's output ("%4d!" map prefix + CITY record).
  // mapStrings in: the country list's per-map strings; out (resolving mode): the per-map
  // "head#text" of the street's features in the city, empty for maps without them.
  CCityStreetPickerDlg(CWnd* parent, Geodexer* reader, CFile* files, int mapCount, std::vector<CString>& mapStrings,
                       const CString& cityText, const std::vector<CString>& cityRecords, StreetSegmentList& segments,
                       CString& typedText, CString& result, UINT* backWord);
  // Resolving mode: no window; 1 when `street` was resolved in every map holding the city.
  int Resolve(const CString& street);

 protected:
  bool LoadSources() override;
  bool CollectNames(const std::string& typed, std::vector<std::string>& names) override;
  std::string StreetOf(const std::string& name) const override;
  bool ResolveStreet(const std::string& street) override;

 private:
  struct Map {
    int number = 0;
    std::int64_t base = 0;
    std::vector<kavio::inx::NamedRecord> streets;  // the city's streets in this map
  };
  bool LoadMaps(bool showMessages);
  // The street's pairs of one map whose features lie in the city, imported.
  bool ReadStreet(const Map& map, const std::string& street, kavio::inx::DecodedStreet& decoded,
                  std::vector<kavio::inx::StreetPair>& kept, std::vector<RouteRecord>& records);
  bool InCity(const RouteRecord& record) const;

  Geodexer* reader_;
  std::vector<CFileSource> sources_;
  std::vector<CString>& mapStrings_;
  int mapCount_;
  std::string cityName_;
  std::vector<std::string> cityRecords_;
  StreetSegmentList& segments_;
  UINT* backWord_;
  std::vector<Map> maps_;
  bool loaded_ = false;
};
