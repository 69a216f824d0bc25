// The local search's shell: reads the quick category file, writes the category's POI file
// whole or not at all, and shows the messages; the search itself is in poi_search.h.
#pragma once

#include <string>
#include <vector>

#include "places/poi_search.h"
#include "platform/cstring.h"
#include "ui/afxmsg.h"

class CPoiResults : public CCmdTarget {
 public:
  // 1 when the target was written; 0 after its message ("Error to open:" the source, "No POI
  // found." without a match, "Create File Error"), the old target kept.
  int SearchCategoryFile(const CString& source, const CString& target, double latitude, double longitude, double radius,
                         int limit, const CString& keyword, int miles);

  void SetSearchBox(double latitude, double longitude, double radius);
  int FilterByKeyword(const CString& keyword);

  const kavio::PoiSearchBox& SearchBox() const { return box_; }
  const std::vector<std::string>& Records() const { return records_; }

 private:
  kavio::PoiSearchBox box_;
  int miles_ = 1;
  std::vector<std::string> records_;
};
