// Writers of the point-of-interest files, made from their formats alone so that tests, fuzz
// seeds and the benchmark do not lean on the program's own readers: a map's quick category
// files, a stored ".POI" file and the stored category list. Each returns the file's bytes.
#pragma once

#include <string>
#include <vector>

namespace poiwrite {

// The codes and extensions of the four quick categories, in menu order.
inline constexpr const char* kCashCode = "602101";
inline constexpr const char* kFoodCode = "581208";
inline constexpr const char* kFuelCode = "554101";
inline constexpr const char* kHotelCode = "701101";
struct QuickCategory {
  const char* code;
  const char* extension;
};
inline constexpr QuickCategory kQuickCategories[] = {
    {kCashCode, ".cash"}, {kFoodCode, ".food"}, {kFuelCode, ".fuel"}, {kHotelCode, ".hotel"}};

// `bytes` with every byte XOR 0x7F, as the POI files, the list files and scrambled replies are
// stored.
std::string Scrambled(std::string bytes);

// Decimal degrees as the files carry them: the shortest fixed text that reads back as the
// value ("40.1", "-75.2"), a point under every locale.
std::string Degrees(double value);

// One POI of a quick category file: eleven fields, of which the third is dropped by the
// search and the rest become a ".POI" record's fields 0, 1 and 2 to 9.
struct QuickRecord {
  double latitude = 0, longitude = 0;  // degrees
  std::string dropped, name1, name2;
  std::string address1, address2, address3, address4;
  std::string phone, extra;
};

// "latitude|longitude|dropped|name1|...|extra", without its "*".
std::string QuickRecordText(const QuickRecord& record);

// A quick category file: the records in ascending latitude (equal latitudes keep their
// order), each followed by "*", every byte XOR 0x7F.
std::string QuickCategoryFile(std::vector<QuickRecord> records);

// A file of record texts taken as they are, for damaged files (unsorted, other field counts,
// long records, unreadable latitudes): each text followed by "*" except the last when
// `finalStar` is false, every byte XOR 0x7F.
std::string RawRecordFile(const std::vector<std::string>& texts, bool finalStar = true);

// One record of a ".POI" file as the online service or the local search leaves it: fields
// 0 to 9, then the distance text after the tenth "|" (empty: no tenth "|").
struct PoiRecord {
  double latitude = 0, longitude = 0;  // degrees
  std::string name1, name2;
  std::string address1, address2, address3, address4;
  std::string phone, extra;
  std::string distance;
};

// "latitude|longitude|name1|...|extra|distance" (no "|distance" when it is empty), without "*".
std::string PoiRecordText(const PoiRecord& record);

// A stored ".POI" file: each record followed by "*", every byte XOR 0x7F.
std::string PoiFileBytes(const std::vector<PoiRecord>& records);

// The category list "mPOI_Cat.lst" as the program stores the list reply: the whole reply,
// its "$BRISEL" line included, every byte XOR 0x7F; "code|name\r\n" per row.
struct CategoryRow {
  std::string code, name;
};
std::string CategoryListFile(const std::vector<CategoryRow>& rows);

}  // namespace poiwrite
