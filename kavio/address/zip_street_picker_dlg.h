// The street picker of one postal code: the streets the map holds inside the code's box whose
// place names the code, each alternative name a street. The chosen name's features go to the
// segment list, every feature of that name.
#pragma once

#include <geodex.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "address/address_state.h"
#include "address/street_picker_base.h"

namespace kavio {

// A postal code's area in degrees.
struct ZipBox {
  double west = 0, south = 0, east = 0, north = 0;
};

// The postal code and the box around every entry of the postal-code loader
// ("code, area!west!south!east!north"); empty when there is no entry or a box field is not a
// plain decimal or lies outside the world.
struct ZipArea {
  std::string code;
  ZipBox box;
};
std::optional<ZipArea> ParseZipArea(const std::vector<std::string>& entries);

// A road's street names as the picker lists them: the alternatives of its name text, blanks
// in front dropped and a leading direction letter moved behind ("MAIN ST, N").
std::vector<std::string> ZipStreetNames(std::string_view text);

}  // namespace kavio

class CZipStreetPickerDlg : public CStreetPickerBase {
 public:
  // zipEntries: the postal-code loader's output ("code, area!west!south!east!north").
  CZipStreetPickerDlg(CWnd* parent, Geodexer* reader, int mapCount, const std::vector<CString>& zipEntries,
                      std::vector<CString>& mapStrings, StreetSegmentList& segments, CString& typedText,
                      CString& result, UINT* backWord);

 protected:
  bool LoadSources() override;
  bool CollectNames(const std::string& typed, std::vector<std::string>& names) override;
  std::string StreetOf(const std::string& name) const override;
  bool ResolveStreet(const std::string& street) override;

 private:
  struct Street {
    std::string name;
    RouteRecord record;
  };
  // The qualifying roads inside the box, the reader's query left as it was found.
  void WalkBox(const kavio::ZipBox& box);
  void AddRoad(const RouteRecord& record, const std::string& nameText, const std::string& placeValue, bool secondPlace);

  Geodexer* reader_;
  std::vector<std::string> zipEntries_;
  StreetSegmentList& segments_;
  UINT* backWord_;
  std::string postalCode_;
  std::vector<Street> streets_;  // sorted by name
};
