// The point-of-interest section of an address index file: the section start each map's
// country entry gives, the category table (one entry per category: its name and where its
// POI block lies) and the POI blocks (one record per POI: its name and the map feature it
// names). Plain C++ on bytes, like the rest of the index reader: every offset and length is
// taken from the file as hostile and checked against its size, so that a damaged section
// gives nothing rather than a read outside the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "address/index_core.h"

namespace kavio::inx {

// The section start of one map from its country entry ("name!start..."): -1 for an empty
// entry or one whose number is missing, negative or does not fit.
std::int64_t PoiSectionStart(std::string_view countryEntry);

// The offset of the category table from the section start, as the section header gives
// it: field 8 (XOR 0x9D) when the version holds no point, else field 3 when that is a
// decimal number. Empty when the header cannot be read or gives no usable offset.
std::optional<std::int64_t> PoiCategoryTableOffset(ByteSource& source, std::int64_t start);

// One category as its table entry gives it: the POI block lies at start + x, y bytes long.
struct PoiCategory {
  std::string name;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// The categories of the map whose section begins at `start`, in table order. Empty for a
// map without categories and for one whose table does not lie whole inside the file.
std::vector<PoiCategory> ReadPoiCategories(ByteSource& source, std::int64_t start);

// The entry text the dialogs list for a category: "name!x!y" with plain numbers.
std::string PoiCategoryEntryText(const PoiCategory& category);

// The POI block of one category: its base record key and its records ("name!K!P"), each
// as written before its '#'. Empty records and no base when the block does not lie inside
// the file or has no header.
struct PoiBlock {
  std::int32_t baseKey = 0;
  std::vector<std::string> records;
};
std::optional<PoiBlock> ReadPoiBlock(ByteSource& source, std::int64_t start, std::int32_t x, std::int32_t y);

// The map feature a POI record names.
struct PoiFeature {
  std::int32_t recordKey = 0;
  int part = 0;
  int feature = 0;
};
inline constexpr int kMaxPoiPart = 65535;
// From the block's base key and a record "name!K!P": key B + K, part P >> 24 (sign kept),
// feature P's low 24 bits. Empty when a number is missing, the key overflows or the part
// lies outside 0..65535.
std::optional<PoiFeature> PoiRecordFeature(std::int32_t baseKey, std::string_view record);

}  // namespace kavio::inx
