// The local search in a map's quick category file: the records (sorted by latitude, "*"-ended,
// every byte XOR 0x7F) within a radius of a place, filtered by a keyword, nearest first, written
// as the category's POI file. Plain functions over bytes, without windows or files, so that
// tests and the fuzz target call them directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "places/poi_files.h"
#include "platform/cstring.h"

namespace kavio {

// The search reads only "*"-ended records and keeps only those within its box, so a file
// beyond this is read up to it and no further.
inline constexpr std::size_t kQuickCategoryFileMaxBytes = std::size_t{256} << 20;

// The place searched around. East-west differences are scaled by the cosine of its latitude,
// so the box is widened by the same factor (at most to the whole circle near the poles).
struct PoiSearchBox {
  double latitudeMin = 0;
  double longitudeMin = 0;
  double latitudeMax = 0;
  double longitudeMax = 0;
  int32_t centreLatitude = 0;   // map units
  int32_t centreLongitude = 0;  // map units
  double eastWestScale = 1;     // cos(centre latitude)
  bool miles = true;
};

// radius in miles when miles, else kilometres.
PoiSearchBox MakePoiSearchBox(double latitude, double longitude, double radius, bool miles);
// In miles or kilometres as the box says; at the equator the plain distance in map units,
// truncated, times 40000/2^28 km.
double PoiDistance(const PoiSearchBox& box, double latitude, double longitude);

// The records of a quick category file within the box, read as its chunks arrive. Reading may
// stop once a record lies north of the box (the file is sorted by latitude).
class PoiQuickScan {
 public:
  explicit PoiQuickScan(const PoiSearchBox& box) : box_(box) {}
  // False once the rest of the file need not be read.
  bool Feed(std::string_view storedChunk);
  // The matching records as read, without their "*".
  std::vector<std::string>& Records() { return records_; }

 private:
  void Take(std::string_view record);

  PoiSearchBox box_;
  PoiRecordSplitter splitter_;
  std::string plain_;
  bool done_ = false;
  std::vector<std::string> records_;
};

// The n-th "|"-separated piece of text (from 0), trimmed; empty when there are fewer.
std::string_view PoiRecordField(std::string_view record, int n);
// Keeps, in order, the records whose field 3 (trimmed, upper-cased) contains the upper-cased
// keyword; an empty keyword keeps all.
void FilterPoiRecordsByKeyword(std::vector<std::string>& records, const CString& keyword);
// The positions in the order of the first `limit` passes of the exchange sort (a later position
// of a strictly smaller distance is exchanged with the current one): its first `limit` entries
// are those of the full sort.
std::vector<std::size_t> PoiDistanceOrder(const std::vector<double>& distances, std::size_t limit);
// Fields 0 and 1 each followed by "|", then fields 3 to the last each followed by "|".
std::string DropPoiThirdField(std::string_view record);
// The POI file written from the matching records: the nearest `limit`, each without its third
// field and with its distance ("%.2f*"), every byte XOR 0x7F.
std::string WritePoiResults(const std::vector<std::string>& records, const PoiSearchBox& box, int limit);

// The whole search over a quick category file's bytes: the stored bytes of the POI file to
// write, empty when nothing matched.
std::string SearchQuickCategoryBytes(std::string_view storedBytes, const PoiSearchBox& box, int limit,
                                     const CString& keyword);

}  // namespace kavio
