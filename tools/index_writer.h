// Writer of the address index file (".inx") that accompanies a map
// (docs/tgx-tools.md, "The index file"): the header, the street records and
// street lists, the street table with its directory, the city table with its
// city blocks, and the postal-code table last. Texts are 8-bit (code page 1252); names are stored in upper case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace inxwrite {

struct IndexHeader {
  std::string version = "1.00";
  int32_t centreX = 0, centreY = 0;  // map units
  std::string areaName;              // region code, 8-bit text, not empty
};

// A CITY or Blank CITY record of a block: the city's number, its name and
// the names of its streets (the street list).
struct CityRecord {
  int32_t number = 0;
  std::string name;
  std::vector<std::string> streets;
};

// A county and the numbers of its cities.
struct CountyRecord {
  std::string name;
  std::vector<int32_t> cities;
};

// One entry of the city table and the block it names. The entry's name need
// not be any record's: a block named SPRING may hold SPRINGDALE and
// SPRINGFIELD. An empty name stands for the places that belong to no city.
struct CityEntry {
  std::string name;
  std::vector<CityRecord> cities, blanks;
  std::vector<CountyRecord> counties;
};

// A postal code and its box in degrees.
struct PostalCode {
  std::string code;
  double west = 0, south = 0, east = 0, north = 0;
};

// A road feature of the map behind the index: the number of its place's
// CITY record, its name, and the map reader's identifier of it (the key of
// its record; part << 24 | feature index).
struct StreetFeature {
  int32_t city = 0;
  std::string name;
  uint32_t key = 0, word = 0;
};

// The point-of-interest section behind the postal-code table: a category table (a
// length-prefixed header block "N!A!L!E!", then entries of E bytes "name!X!Y" padded with
// zero bytes) and one raw POI block per category, "T!B!C#" and "name!K!P#" per POI, where
// T is the category's number (1-based), B the smallest record key of the block, C the POI
// count, K the record key less B and P the map reader's word of the feature
// (part << 24 | feature index). X is the block's offset from the section start (the
// file's start), Y its length. The newer form (a version without ".") stores X and Y
// XOR 0x9D and finds the table by header field 8 (the postal-code table's end); the older
// form stores them as they are and writes the table's offset R as header field 3 in place
// of the area name (street table and texts keep the area name).
struct PoiFeature {
  std::string name;  // 8-bit text as shown, case kept; no '!', '#' or zero byte
  uint32_t key = 0, word = 0;
};
struct PoiCategoryEntry {
  std::string name;              // 8-bit text; no '!' or '#'
  std::vector<PoiFeature> pois;  // in block order as given
};

struct Index {
  IndexHeader header;
  std::vector<CityEntry> entries;
  std::vector<PostalCode> codes;
  // The map's street features. With none, a street record is its name alone
  // and there is no street directory; with them, every street a city names
  // must have features in that city.
  std::vector<StreetFeature> streets;
  // The POI section, written when there is a category; in the given order.
  std::vector<PoiCategoryEntry> poiCategories;
  // Layout and damage switches, for tests of the readers.
  int32_t width = 0;            // city-table record width; 0: the smallest that holds every record
  bool blankPadded = false;     // 20-character lengths padded with blanks instead of zeros
  bool keepOrder = false;       // tables and sub-blocks in the given order instead of sorted
  bool blockHoldsRuns = false;  // a city block's stated length takes in its three sub-blocks
  size_t cutAt = 0;             // above 0: the file ends after this many bytes
  int32_t poiEntryLength = 0;   // E; 0: the smallest that holds every entry and its zero byte
};

// Where the writer put things, so that tests can find the bytes to check or damage.
struct Span {
  size_t offset = 0, length = 0;
};
struct BlockLayout {
  Span block, cities, blanks, counties;  // the block's own length excludes its sub-blocks
                                         // unless Index::blockHoldsRuns
};
// A street record: of a city's street list (city > 0) or of the directory
// (city 0); `cut` when the street had more features than its 500 bytes hold.
struct StreetRecordLayout {
  int32_t city = 0;
  std::string name;
  Span record;  // its terminating zero included
  size_t pairs = 0;
  bool cut = false;
};
// A first-character block of the street directory and its 28 sub-blocks.
struct FirstCharLayout {
  unsigned char first = 0;
  Span block;
  Span subBlocks[28];
};
struct Layout {
  Span header, streetRecords, streetLists, cityTable, zipTable;  // a table's span includes its header
  std::vector<BlockLayout> blocks;                               // in city-table order
  int32_t width = 0;
  std::vector<StreetRecordLayout> streets;  // in file order
  Span streetTable, streetDirectory;        // empty without street features
  std::vector<FirstCharLayout> firstChars;  // in directory order
  // The POI section (empty spans without categories): R is poiTableHeader.offset.
  Span poiTableHeader, poiEntries;  // the entries' span is L bytes
  std::vector<Span> poiEntry;       // one E-byte span per category, in table order
  std::vector<Span> poiBlocks;      // one per category: X and Y
  int32_t poiEntryLength = 0;
};

// The sub-block of a street name in its first-character block: by the second
// byte c as a signed char, c < '1' (a one-byte name too) 0, '1' and '2' 1,
// '3' to '5' 2, '6' to '@' 3, 'A' to 'W' 4 to 26, above 'W' 27.
int secondCharBucket(const std::string& name);

// The stored bytes of an index file with the header alone and empty tables.
// False with a message when the header cannot be written (an empty area name,
// a byte that would store as 0, or a '!' or '#' inside a field).
bool buildIndex(const IndexHeader& header, std::vector<uint8_t>* out, std::string* error);

// The whole index file. False with a message, never a partial file, when a
// name holds '!' or '#', a text byte is 0x80, a city-table record is longer
// than a given width, or the street records outgrow their 3-byte offsets.
bool buildIndexFile(const Index& index, std::vector<uint8_t>* out, std::string* error, Layout* layout = nullptr);

// Names as the searches compare them: ASCII and Latin-1 letters in upper case.
std::string upperLatin1(std::string text);

// The text form of an index (docs/tgx-tools.md, "The index file").
bool parseIndexDescription(std::istream& in, Index* out, std::string* error);

}  // namespace inxwrite
