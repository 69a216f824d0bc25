/*
 * Builds an index file in memory. buildIndexFile lets Checked copy, check and order the input,
 * then lets Body write what follows the header: street records, street lists, street table, city
 * table, postal codes and POI tables. The lists and the city table store offsets of parts written
 * before them, so this order matters. Offsets are decimal text whose digits take up space
 * themselves, so headers and tables are built repeatedly until the length assumed is the length
 * produced. Layout notes where the parts ended up.
 */
#include "index_writer.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace inxwrite {

namespace {

constexpr int kLengthDigits = 20;
// The sum wraps at 256: 'A', 0x41, is stored as 0xC1.
constexpr uint8_t kStoreAdd = 0x80;
constexpr uint8_t kOffsetXor = 0x9D;
constexpr char kSeparator = '!';
constexpr char kRecordEnd = '#';
constexpr char kPadding = ' ';
constexpr unsigned char kUnstorable = 0x80;  // stored as 0, which ends a reader's transform
// One more than the largest offset that three bytes can hold.
constexpr size_t kStreetOffsetLimit = size_t{1} << 24;
constexpr int kStreetOffsetBytes = 3;
constexpr int kDegreeDecimals = 6;
// Tells tableHeader to leave out the width field, as the postal-code table does.
constexpr size_t kNoWidth = 0;
constexpr size_t kStreetRecordLimit = 500;  // its terminating zero included
// One for each result of secondCharBucket, 0 to 27.
constexpr int kBuckets = 28;

// Stored bytes: text plus 0x80, offset fields XORed with 0x9D before that,
// street records and street offsets raw.
class Store {
 public:
  void text(const std::string& s) {
    for (char c : s) bytes.push_back(static_cast<uint8_t>(static_cast<uint8_t>(c) + kStoreAdd));
  }
  // For '5' the XOR gives 0xA8 and the addition wraps to 0x28. One digit still makes one byte, so
  // scrambling does not change a field's length.
  void scrambled(const std::string& digits) {
    for (char c : digits) bytes.push_back(static_cast<uint8_t>((static_cast<uint8_t>(c) ^ kOffsetXor) + kStoreAdd));
  }
  void raw(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
  // Lowest byte first: 0x012345 becomes 45 23 01.
  void raw24(size_t value) {
    for (int i = 0; i < kStreetOffsetBytes; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  void append(const Store& other) { bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end()); }
  size_t size() const { return bytes.size(); }
  std::vector<uint8_t> bytes;
};

// The field is 20 characters wide whatever the number, enough for a 64-bit size, so a changed
// length does not move the text behind it.
std::string lengthField(size_t length, bool blankPadded) {
  char number[kLengthDigits + 1];
  std::snprintf(number, sizeof number, blankPadded ? "%*zu" : "%0*zu", kLengthDigits, length);
  return number;
}

// Written whole whatever its size: a shortened field would read back as another value.
std::string degrees(double value) {
  const int length = std::snprintf(nullptr, 0, "%.*f", kDegreeDecimals, value);
  // The first call only measures. snprintf also writes a terminating zero, so the string gets one
  // byte more, removed again below.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.*f", kDegreeDecimals, value);
  text.pop_back();
  return text;
}

// The sort keys are the texts the readers merge on: a city-table entry as
// "name, area" (the area alone for an empty name), a postal code likewise,
// and a county as "name (REGION)".
std::string entryKey(const std::string& name, const std::string& area) {
  // The joined text sorts differently from the bare name: "SALEM HEIGHTS, X" comes before "SALEM,
  // X", because a blank is smaller than a comma, although "SALEM" alone would come first.
  return name.empty() ? area : name + ", " + area;
}
std::string countyKey(const std::string& name) { return name + " (REGION)"; }

template <class T, class Key>
void sortBy(std::vector<T>& items, Key key) {
  // Stable, so items with equal keys keep the order they were given in. Strings compare as
  // unsigned bytes, which puts accented letters behind the ASCII ones.
  std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) { return key(a) < key(b); });
}

// The names checked and upper-cased, the tables sorted unless told otherwise.
class Checked {
 public:
  // Works on its own copy, so the caller's index stays as it was. After a false return the copy
  // may be partly upper-cased and must not be built from.
  bool take(const Index& in, std::string* error) {
    index = in;
    error_ = error;
    const IndexHeader& h = index.header;
    if (h.areaName.empty()) return fail("the area name is empty");
    // The area name and the version are checked but keep their case, unlike the names below.
    if (!plain(h.areaName, "the area name") || !plain(h.version, "the version")) return false;
    for (CityEntry& e : index.entries) {
      if (!name(e.name, "a city-table entry")) return false;
      for (auto* records : {&e.cities, &e.blanks})
        for (CityRecord& r : *records) {
          if (!name(r.name, "a city")) return false;
          for (std::string& s : r.streets)
            if (!name(s, "a street")) return false;
        }
      for (CountyRecord& c : e.counties)
        if (!name(c.name, "a county")) return false;
    }
    for (PostalCode& p : index.codes)
      if (!name(p.code, "a postal code")) return false;
    // Upper-cased like the streets of the cities, because gatherFeatures later matches the two by
    // name.
    for (StreetFeature& f : index.streets)
      if (!name(f.name, "a street")) return false;
    for (const PoiCategoryEntry& c : index.poiCategories) {
      if (!plain(c.name, "a POI category")) return false;
      // POI names keep their case. They are stored raw, so they are checked for zero bytes as
      // well.
      for (const PoiFeature& f : c.pois)
        if (!raw(f.name, "a POI")) return false;
    }
    // Sorting has to follow the upper-casing, or the order would not be that of the stored names.
    if (!index.keepOrder) sortAll();
    return true;
  }
  Index index;

 private:
  bool fail(const std::string& what) { return *error_ = what, false; }
  bool plain(const std::string& text, const char* what) {
    // '!' ends a field and '#' a record, so either one inside a text would split it for a reader.
    if (text.find_first_of("!#") != std::string::npos) return fail(std::string(what) + " holds '!' or '#': " + text);
    if (text.find(static_cast<char>(kUnstorable)) != std::string::npos)
      return fail(std::string(what) + " holds the text byte 0x80, which cannot be stored");
    return true;
  }
  // A raw text ends at its first zero byte.
  bool raw(const std::string& text, const char* what) {
    if (text.find('\0') != std::string::npos) return fail(std::string(what) + " holds a zero byte: " + text);
    return plain(text, what);
  }
  bool name(std::string& text, const char* what) {
    text = upperLatin1(text);
    return plain(text, what);
  }
  void sortAll() {
    const std::string& area = index.header.areaName;
    for (CityEntry& e : index.entries) {
      for (auto* records : {&e.cities, &e.blanks}) {
        sortBy(*records, [](const CityRecord& r) { return r.name; });
        for (CityRecord& r : *records) {
          // unique removes neighbours only, so the streets must be sorted first. When the given
          // order is kept this step is skipped and repeated streets stay.
          std::sort(r.streets.begin(), r.streets.end());
          r.streets.erase(std::unique(r.streets.begin(), r.streets.end()), r.streets.end());
        }
      }
      sortBy(e.counties, [](const CountyRecord& c) { return countyKey(c.name); });
    }
    sortBy(index.entries, [&](const CityEntry& e) { return entryKey(e.name, area); });
    sortBy(index.codes, [&](const PostalCode& p) { return entryKey(p.code, area); });
  }
  std::string* error_ = nullptr;
};

// The bytes behind the header, for a header of a given length. Everything
// but the header depends on that length only through its offsets, so the
// header is settled by building again until its length holds.
class Body {
 public:
  // Keeps references to the index and to the error text, which must both outlive the body.
  Body(const Index& index, std::string* error) : index_(index), error_(error) {}

  // Starts afresh on each call, since the caller repeats it with other header lengths. The chain's
  // order is fixed: streetRecords fills the offsets that streetLists and streetTable use, and
  // streetLists fills the spans that cityTable uses. The first failure stops it.
  bool build(size_t headerLength) {
    store_ = Store();
    layout_ = Layout();
    layout_.header = {0, headerLength};
    return streetRecords() && streetLists() && streetTable() && cityTable() && zipTable() && poiSection();
  }
  const Store& store() const { return store_; }
  const Layout& layout() const { return layout_; }
  // Header fields 5 to 8: the city table's start and its records' end, the
  // postal-code table's start and end.
  size_t cityStart() const { return layout_.cityTable.offset; }
  // The table's length covers its header and records but not the blocks behind them, so this is
  // where the first block starts.
  size_t cityEnd() const { return layout_.cityTable.offset + layout_.cityTable.length; }
  size_t zipStart() const { return layout_.zipTable.offset; }
  size_t zipEnd() const { return layout_.zipTable.offset + layout_.zipTable.length; }
  size_t poiTableStart() const { return layout_.poiTableHeader.offset; }
  // Header field 9: the street table's start, 0 without one.
  size_t streetTableStart() const { return layout_.streetTable.offset; }

 private:
  // The file offset of the next byte written, under the header length being tried.
  size_t here() const { return layout_.header.length + store_.size(); }
  bool fail(const std::string& what) { return *error_ = what, false; }
  std::string length(size_t n) const { return lengthField(n, index_.blankPadded); }

  // The street records in name order, so that the offsets of a sorted
  // street list ascend: without the map's features one raw "NAME!" per
  // distinct name, shared by every city; with them one record per city and
  // name, then the directory's, one per name over the whole map.
  bool streetRecords() {
    streetAt_.clear();
    layout_.streetRecords.offset = here();
    // Decides the city part of the key. MAIN ST in cities 3 and 7 gives two keys with features,
    // but one key with city 0 without them. The map's order puts the records in name order.
    const bool withFeatures = !index_.streets.empty();
    for (const CityEntry& e : index_.entries)
      for (const auto* records : {&e.cities, &e.blanks})
        for (const CityRecord& r : *records)
          for (const std::string& s : r.streets) streetAt_.emplace(StreetKey{s, withFeatures ? r.number : 0}, 0);
    if (withFeatures) {
      // Has to come before the loop, whose at() relies on every listed street having features.
      if (!gatherFeatures()) return false;
      for (auto& [key, at] : streetAt_) {
        at = here();
        streetRecord(key.second, key.first, byCity_.at(key));
      }
      directoryAt_.clear();
      // Takes in every name that has features, including streets that no city lists. City 0 marks
      // these records in the layout.
      for (const auto& [name, features] : byName_) {
        directoryAt_.emplace(name, here());
        streetRecord(0, name, features);
      }
    } else {
      for (auto& [key, at] : streetAt_) {
        at = here();
        store_.raw(key.first + kSeparator);
      }
    }
    // Every record starts before this end, so an end of at most 2^24 keeps all their offsets
    // within three bytes.
    if (here() > kStreetOffsetLimit) return fail("the street records outgrow their 3-byte offsets");
    layout_.streetRecords.length = here() - layout_.streetRecords.offset;
    return true;
  }

  using StreetKey = std::pair<std::string, int32_t>;            // name, city number
  using Features = std::vector<std::pair<uint32_t, uint32_t>>;  // key, word

  bool gatherFeatures() {
    byCity_.clear();
    byName_.clear();
    for (const StreetFeature& f : index_.streets) {
      byCity_[{f.name, f.city}].emplace_back(f.key, f.word);
      byName_[f.name].emplace_back(f.key, f.word);
    }
    // Sorting by key, then word, puts the smallest key in front, where streetRecord takes its
    // base.
    for (auto& [key, list] : byCity_) std::sort(list.begin(), list.end());
    for (auto& [name, list] : byName_) std::sort(list.begin(), list.end());
    for (const auto& [key, at] : streetAt_)
      if (!byCity_.count(key))
        return fail("the street " + key.first + " of city " + std::to_string(key.second) + " has no features");
    return true;
  }

  // NAME!BASEKEY!n!BASEWORD#n!k1!w1!...!kn!wn and a zero byte: key i is
  // BASEKEY less the sum of k1..ki, word i BASEWORD plus the sum of w1..wi,
  // all as signed 32-bit numbers; so k1 = w1 = 0. Features past 500 bytes are
  // left out whole.
  void streetRecord(int32_t city, const std::string& name, const Features& features) {
    std::string pairs;
    size_t count = 0;
    // The lists come from gatherFeatures, which creates one only to add to it, so front() is
    // valid.
    const uint32_t baseKey = features.front().first, baseWord = features.front().second;
    // The last key and word written; the next pair is the difference from these, not from the
    // base.
    uint32_t key = baseKey, word = baseWord;
    // Builds the whole record for n pairs, so that the size test also counts the digits of n,
    // which appears twice.
    auto text = [&](size_t n, const std::string& tail) {
      return name + kSeparator + signedText(baseKey) + kSeparator + std::to_string(n) + kSeparator +
             signedText(baseWord) + kRecordEnd + std::to_string(n) + tail;
    };
    for (const auto& [k, w] : features) {
      // For (100, 5) and (130, 9) the pairs are 0!0 and -30!4, giving "MAIN
      // ST!100!2!5#2!0!0!-30!4". The unsigned difference may wrap; read as signed 32 bits it still
      // leads back to the right value.
      const std::string pair = kSeparator + signedText(key - k) + kSeparator + signedText(w - word);
      // Stops at the first pair that does not fit, the terminating zero included. What is kept is
      // the front of the sorted list, and the layout notes that the record was cut.
      if (text(count + 1, pairs + pair).size() + 1 > kStreetRecordLimit) break;
      pairs += pair;
      key = k, word = w, ++count;
    }
    const size_t at = here();
    store_.raw(text(count, pairs));
    // Built with a count because a string made from the literal "\0" would be empty.
    store_.raw(std::string(1, '\0'));
    layout_.streets.push_back({city, name, {at, here() - at}, count, count < features.size()});
  }

  static std::string signedText(uint32_t value) { return std::to_string(static_cast<int32_t>(value)); }

  // Each CITY and Blank CITY record's list: its number and '!' stored as
  // text, then the raw offsets of its street records. A city named in
  // several blocks shares one list.
  bool streetLists() {
    lists_.clear();
    // A multimap, since one number and name may occur with different street lists, which then need
    // separate entries.
    std::multimap<std::pair<int32_t, std::string>, std::pair<const CityRecord*, Span>> written;
    layout_.streetLists.offset = here();
    for (const CityEntry& e : index_.entries)
      for (const auto* records : {&e.cities, &e.blanks})
        for (const CityRecord& r : *records) {
          const auto [first, last] = written.equal_range({r.number, r.name});
          const auto same =
              std::find_if(first, last, [&](const auto& w) { return w.second.first->streets == r.streets; });
          if (same != last) {
            // A shared list still gets its own place in lists_, because subBlocks walks that
            // vector record by record.
            lists_.push_back(same->second.second);
            continue;
          }
          const size_t at = here();
          store_.text(std::to_string(r.number) + kSeparator);
          // The key must be formed as in streetRecords, with city 0 when there are no features.
          for (const std::string& s : r.streets) store_.raw24(streetAt_.at({s, index_.streets.empty() ? 0 : r.number}));
          lists_.push_back({at, here() - at});
          written.emplace(std::pair{r.number, r.name}, std::pair{&r, lists_.back()});
        }
    layout_.streetLists.length = here() - layout_.streetLists.offset;
    return true;
  }

  // The street table "<length>!COUNT!0!AREA!DIROFFSET!", the directory of
  // COUNT records "BYTE!OFFSET!LENGTH#" and the first-character blocks behind
  // it, settled by building again until every length holds.
  bool streetTable() {
    // An offset of 0 stands for no street table, and headerText then leaves its field out.
    layout_.streetTable = layout_.streetDirectory = {0, 0};
    layout_.firstChars.clear();
    if (index_.streets.empty()) return true;
    std::map<unsigned char, std::vector<std::vector<size_t>>> firsts;  // first byte -> offsets by bucket
    for (const auto& [name, at] : directoryAt_) {
      // Unsigned, so that accented first letters come behind the ASCII ones instead of before
      // them. The names arrive sorted, so the offsets within a bucket ascend.
      auto& buckets = firsts[static_cast<unsigned char>(name[0])];
      buckets.resize(kBuckets);
      buckets[static_cast<size_t>(secondCharBucket(name))].push_back(at);
    }
    const size_t start = here();
    size_t tableLength = 0, directoryLength = 0;
    for (;;) {
      Store table, directory, blocks;
      std::vector<FirstCharLayout> where;
      // Both lengths start as a guess of 0; the directory is placed behind the table and the
      // blocks behind the directory.
      const size_t directoryAt = start + tableLength;
      size_t at = directoryAt + directoryLength;
      for (const auto& [first, buckets] : firsts) {
        where.push_back(firstCharBlock(first, buckets, at, &blocks));
        at += where.back().block.length;
        // The byte is written as a decimal number, so the record for 'M' starts with 77.
        directory.text(std::to_string(first) + kSeparator);
        directory.scrambled(std::to_string(where.back().block.offset));
        directory.text(kSeparator + std::to_string(where.back().block.length) + kRecordEnd);
      }
      table.text(length(tableLength) + kSeparator + std::to_string(firsts.size()) + kSeparator + "0" + kSeparator +
                 index_.header.areaName + kSeparator);
      table.scrambled(std::to_string(directoryAt));
      table.text(std::string(1, kSeparator));
      // Larger guesses give larger offsets with at least as many digits, so the lengths only grow
      // from round to round and come to rest.
      if (table.size() != tableLength || directory.size() != directoryLength) {
        tableLength = table.size(), directoryLength = directory.size();
        continue;
      }
      // Appended in the order in which the offsets were worked out.
      for (const Store* part : {&table, &directory, &blocks}) store_.append(*part);
      layout_.streetTable = {start, tableLength};
      layout_.streetDirectory = {directoryAt, directoryLength};
      layout_.firstChars = std::move(where);
      return true;
    }
  }

  // "BYTE#o0!...!o27!" as text with the sub-blocks' absolute offsets, then the
  // sub-blocks of raw 3-byte record offsets, for a block at `at`.
  static FirstCharLayout firstCharBlock(unsigned char first, const std::vector<std::vector<size_t>>& buckets, size_t at,
                                        Store* out) {
    FirstCharLayout where;
    where.first = first;
    size_t headerLength = 0;
    Store header;
    // For 'M' at offset 1000 with a few streets the first round makes "77#" and 28 four-digit
    // offsets with separators, 143 bytes. The second puts the sub-blocks at 1143, still four
    // digits, and gets 143 again, so it stops.
    do {
      headerLength = header.size();
      header = Store();
      header.text(std::to_string(first) + kRecordEnd);
      size_t sub = at + headerLength;
      for (int i = 0; i < kBuckets; ++i) {
        // An empty bucket still gets a field: its offset is that of the next sub-block and its
        // size is 0.
        const size_t size = buckets[static_cast<size_t>(i)].size() * kStreetOffsetBytes;
        where.subBlocks[i] = {sub, size};
        header.scrambled(std::to_string(sub));
        header.text(std::string(1, kSeparator));
        sub += size;
      }
      where.block = {at, sub - at};
    } while (header.size() != headerLength);
    out->append(header);
    for (const auto& bucket : buckets)
      for (size_t offset : bucket) out->raw24(offset);
    return where;
  }

  // The sub-blocks of one entry, whose bytes do not depend on where they lie.
  struct SubBlocks {
    Store cities, blanks, counties;
  };
  // Takes spans from lists_ by a running counter, so it must be called for the entries in order
  // and take cities before blanks, just as streetLists did.
  SubBlocks subBlocks(const CityEntry& e, size_t* nextList) const {
    SubBlocks s;
    for (auto [records, out] : {std::pair{&e.cities, &s.cities}, std::pair{&e.blanks, &s.blanks}})
      for (const CityRecord& r : *records) {
        const Span list = lists_[(*nextList)++];
        // A record reads "7!SALEM!offset!length#", the span being that of the city's street list.
        out->text(std::to_string(r.number) + kSeparator + r.name + kSeparator);
        out->scrambled(std::to_string(list.offset));
        out->text(std::string(1, kSeparator));
        out->scrambled(std::to_string(list.length));
        out->text(std::string(1, kRecordEnd));
      }
    for (const CountyRecord& c : e.counties) {
      std::string text = c.name;
      // A county with cities 7 and 12 reads "LANE!7!12#"; one without cities is its name and '#'.
      for (int32_t n : c.cities) text += kSeparator + std::to_string(n);
      s.counties.text(text + kRecordEnd);
    }
    return s;
  }

  // A block at `at`: its length-prefixed header of six offset and length
  // fields, then its three sub-blocks back to back behind it.
  static Store blockHeader(size_t at, const SubBlocks& s, const Index& index, BlockLayout* where) {
    Store header;
    size_t headerLength = 0;
    do {
      headerLength = header.size();
      header = Store();
      const size_t cities = at + headerLength, blanks = cities + s.cities.size(), counties = blanks + s.blanks.size();
      // Depending on blockHoldsRuns, the length in front covers the header with its three
      // sub-blocks or the header alone. The table record and the layout carry the same figure.
      const size_t stated = index.blockHoldsRuns ? counties + s.counties.size() - at : headerLength;
      *where = {{at, stated}, {cities, s.cities.size()}, {blanks, s.blanks.size()}, {counties, s.counties.size()}};
      header.text(lengthField(stated, index.blankPadded) + kSeparator);
      for (size_t n : {cities, s.cities.size(), blanks, s.blanks.size(), counties, s.counties.size()}) {
        header.scrambled(std::to_string(n));
        header.text(std::string(1, kSeparator));
      }
    } while (header.size() != headerLength);
    return header;
  }

  Store tableHeader(size_t count, size_t width) const {
    Store header;
    size_t headerLength = 0;
    // The length field has a fixed width, so the second round agrees with the first: for count 12
    // and width 40 the header is 20+1+2+1+2+1 = 27 bytes.
    do {
      headerLength = header.size();
      header = Store();
      std::string text = length(headerLength) + kSeparator + std::to_string(count) + kSeparator;
      if (width != kNoWidth) text += std::to_string(width) + kSeparator;
      header.text(text);
    } while (header.size() != headerLength);
    return header;
  }

  bool cityTable() {
    const size_t start = here();
    // Without entries the table has its start and no length, so its start and end in the file
    // header are equal.
    layout_.cityTable = {start, 0};
    if (index_.entries.empty()) return true;
    std::vector<SubBlocks> parts;
    size_t nextList = 0;
    for (const CityEntry& e : index_.entries) parts.push_back(subBlocks(e, &nextList));
    const size_t count = index_.entries.size();
    // A given width is binding; otherwise the search starts at 1 and widens as the records need.
    size_t width = index_.width > 0 ? static_cast<size_t>(index_.width) : 1;
    for (;;) {
      const Store header = tableHeader(count, width);
      std::vector<std::string> records;
      std::vector<Store> blocks;
      layout_.blocks.clear();
      // The blocks begin behind the header and all the fixed-width records, so a wider record
      // moves every block.
      size_t at = start + header.size() + count * width;
      size_t needed = 1;
      for (size_t i = 0; i < count; ++i) {
        BlockLayout where;
        blocks.push_back(blockHeader(at, parts[i], index_, &where));
        layout_.blocks.push_back(where);
        records.push_back(index_.entries[i].name);
        // The extra byte guarantees at least one filler blank. "SALEM!1234!180" is 14 long and
        // needs a width of 15.
        needed = std::max(needed, recordLength(records.back(), where) + 1);
        at = where.counties.offset + where.counties.length;
      }
      if (needed > width && index_.width > 0) return fail("a city-table record is longer than the width");
      // Wider records push the blocks back and may lengthen their offsets, so everything is laid
      // out again. The width only grows.
      if (needed > width) {
        width = needed;
        continue;
      }
      store_.append(header);
      for (size_t i = 0; i < count; ++i) tableRecord(records[i], layout_.blocks[i].block, width);
      // Taken before the blocks are appended, which keeps them out of the table's length.
      layout_.cityTable.length = here() - start;
      layout_.width = static_cast<int32_t>(width);
      for (size_t i = 0; i < count; ++i) {
        store_.append(blocks[i]);
        for (const Store* s : {&parts[i].cities, &parts[i].blanks, &parts[i].counties}) store_.append(*s);
      }
      return true;
    }
  }

  static size_t recordLength(const std::string& name, const BlockLayout& where) {
    return name.size() + 1 + std::to_string(where.block.offset).size() + 1 + std::to_string(where.block.length).size();
  }

  // name '!' offset '!' length, blank padding and the blank filler to the width.
  void tableRecord(const std::string& name, const Span& block, size_t width) {
    const size_t begin = here();
    store_.text(name + kSeparator);
    store_.scrambled(std::to_string(block.offset));
    store_.text(kSeparator + std::to_string(block.length));
    // cityTable has made sure that the width exceeds the record, so this subtraction cannot wrap.
    store_.text(std::string(width - (here() - begin), kPadding));
  }

  bool zipTable() {
    const size_t start = here();
    layout_.zipTable = {start, 0};
    if (index_.codes.empty()) return true;
    // No width here: these records vary in length and end at '#'.
    store_.append(tableHeader(index_.codes.size(), kNoWidth));
    for (const PostalCode& p : index_.codes) {
      std::string record = p.code;
      for (double d : {p.west, p.south, p.east, p.north}) record += kSeparator + degrees(d);
      store_.text(record + kRecordEnd);
    }
    layout_.zipTable.length = here() - start;
    return true;
  }

  // The POI blocks' bytes do not depend on where they lie; the table's header, its entry
  // length and the entries' offsets are settled by building again until they hold.
  bool poiSection() {
    const auto& categories = index_.poiCategories;
    if (categories.empty()) return true;
    // A version without a point selects the scrambled numbers. headerText makes the same test for
    // its third field, and the two must agree.
    const bool newer = index_.header.version.find('.') == std::string::npos;
    std::vector<std::string> blocks;
    for (size_t i = 0; i < categories.size(); ++i) blocks.push_back(poiBlock(i + 1, categories[i].pois));
    const size_t start = here();
    size_t headerLength = 0, entryLength = index_.poiEntryLength > 0 ? static_cast<size_t>(index_.poiEntryLength) : 1;
    for (;;) {
      const size_t entriesLength = categories.size() * entryLength;
      size_t blockAt = start + headerLength + entriesLength;
      std::vector<std::string> entries;
      std::vector<Span> blockSpans;
      size_t needed = 1;
      for (size_t i = 0; i < categories.size(); ++i) {
        blockSpans.push_back({blockAt, blocks[i].size()});
        entries.push_back(std::to_string(blockAt) + kSeparator + std::to_string(blocks[i].size()));
        // Counts the name, its separator, the "offset!length" text and one zero byte: "FOOD" with
        // "5000!321" needs 4+1+8+1 = 14.
        needed = std::max(needed, categories[i].name.size() + 1 + entries.back().size() + 1);
        blockAt += blocks[i].size();
      }
      Store header;
      // The header length stands here twice, once padded and once as plain digits; the plain one
      // can change the header's size, so more rounds may be needed.
      header.text(length(headerLength) + kSeparator + std::to_string(headerLength) + kSeparator +
                  std::to_string(entriesLength) + kSeparator + std::to_string(entryLength) + kSeparator);
      if (needed > entryLength && index_.poiEntryLength > 0) return fail("a POI category entry is longer than E");
      if (needed > entryLength || header.size() != headerLength) {
        // Taking the larger value keeps the entry length from shrinking between rounds.
        entryLength = std::max(entryLength, needed), headerLength = header.size();
        continue;
      }
      store_.append(header);
      layout_.poiTableHeader = {start, headerLength};
      layout_.poiEntries = {here(), entriesLength};
      layout_.poiEntryLength = static_cast<int32_t>(entryLength);
      for (size_t i = 0; i < categories.size(); ++i) {
        layout_.poiEntry.push_back({here(), entryLength});
        poiEntry(categories[i].name, blockSpans[i], entryLength, newer);
      }
      for (const std::string& block : blocks) store_.raw(block);
      layout_.poiBlocks = std::move(blockSpans);
      return true;
    }
  }

  // "name!X!Y", the numbers XOR 0x9D in the newer form, padded with zero bytes to E.
  void poiEntry(const std::string& name, const Span& block, size_t entryLength, bool newer) {
    const size_t begin = here();
    store_.text(name + kSeparator);
    // Both forms take one byte a digit, so the lengths reckoned in poiSection hold for either.
    const auto number = [&](size_t n) { newer ? store_.scrambled(std::to_string(n)) : store_.text(std::to_string(n)); };
    number(block.offset);
    store_.text(std::string(1, kSeparator));
    number(block.length);
    // The zeros go through text() as well, so in the file they are bytes of 0x80.
    store_.text(std::string(entryLength - (here() - begin), '\0'));
  }

  // "T!B!C#" and "name!K!P#" per POI, B the smallest key so that every K is positive.
  static std::string poiBlock(size_t number, const std::vector<PoiFeature>& pois) {
    // Stays 0 for an empty category, whose block is then just "3!0!0#" for number 3. With keys 500
    // and 520 the base is 500 and the stored differences are 0 and 20.
    uint32_t base = 0;
    if (!pois.empty())
      base = std::min_element(pois.begin(), pois.end(), [](const PoiFeature& a, const PoiFeature& b) {
               return a.key < b.key;
             })->key;
    std::string block =
        std::to_string(number) + kSeparator + signedText(base) + kSeparator + std::to_string(pois.size()) + kRecordEnd;
    for (const PoiFeature& f : pois)
      block += f.name + kSeparator + std::to_string(f.key - base) + kSeparator + signedText(f.word) + kRecordEnd;
    return block;
  }

  const Index& index_;
  std::string* error_;
  Store store_;
  Layout layout_;
  std::map<StreetKey, size_t> streetAt_;
  std::map<StreetKey, Features> byCity_;
  std::map<std::string, Features> byName_;
  std::map<std::string, size_t> directoryAt_;
  // One span per city or blank record in index order, repeated where records share a list.
  std::vector<Span> lists_;
};

// The older POI form names the category table's offset in field 3, in place of the area name.
void headerText(const Index& index, size_t length, const Body& body, Store* out) {
  const IndexHeader& h = index.header;
  const bool olderPoiForm = !index.poiCategories.empty() && h.version.find('.') != std::string::npos;
  const std::string field3 = olderPoiForm ? std::to_string(body.poiTableStart()) : h.areaName;
  *out = Store();
  // The two separators at the end leave the fourth field empty; the offsets follow as fields 5 and
  // up.
  out->text(lengthField(length, index.blankPadded) + kSeparator + h.version + kSeparator + std::to_string(h.centreY) +
            ' ' + std::to_string(h.centreX) + kSeparator + field3 + kSeparator + kSeparator);
  std::vector<size_t> offsets{body.cityStart(), body.cityEnd(), body.zipStart(), body.zipEnd()};
  if (body.streetTableStart() > 0) offsets.push_back(body.streetTableStart());
  for (size_t offset : offsets) {
    out->scrambled(std::to_string(offset));
    out->text(std::string(1, kSeparator));
  }
}

}  // namespace

int secondCharBucket(const std::string& name) {
  constexpr signed char kFirstDigitBucket = '1', kThree = '3', kSix = '6', kFirstLetter = 'A', kLastLetter = 'W';
  constexpr int kLetterBucket = 4;
  // Read as signed, an accented second letter is negative and falls into bucket 0, together with
  // blanks, '0' and names of one character.
  const signed char c = name.size() < 2 ? 0 : static_cast<signed char>(name[1]);
  if (c < kFirstDigitBucket) return 0;
  if (c < kThree) return 1;
  if (c < kSix) return 2;
  if (c < kFirstLetter) return 3;
  // 'A' gives 4 and 'W' 26, so "OAK" is in bucket 4 and "5TH" in 23; X and what follows it share
  // the last bucket.
  if (c <= kLastLetter) return kLetterBucket + (c - kFirstLetter);
  return kBuckets - 1;
}

std::string upperLatin1(std::string text) {
  constexpr unsigned char kLowerFirst = 0xE0, kLowerLast = 0xFE, kDivision = 0xF7, kCaseStep = 0x20;
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // 0xE9 becomes 0xC9. The division sign is left out because the same step would make it the
    // multiplication sign; 0xDF and 0xFF lie outside the range and stay as they are.
    const bool accented = byte >= kLowerFirst && byte <= kLowerLast && byte != kDivision;
    if ((byte >= 'a' && byte <= 'z') || accented) c = static_cast<char>(byte - kCaseStep);
  }
  return text;
}

bool buildIndex(const IndexHeader& header, std::vector<uint8_t>* out, std::string* error) {
  Index index;
  index.header = header;
  return buildIndexFile(index, out, error);
}

// The output is assigned only after everything has been built, so a failure leaves it as it was.
bool buildIndexFile(const Index& index, std::vector<uint8_t>* out, std::string* error, Layout* layout) {
  Checked checked;
  if (!checked.take(index, error)) return false;
  // Built from the checked copy, whose names are upper-cased, and not from the argument.
  Body body(checked.index, error);
  Store header;
  size_t length = 0;
  do {
    length = header.size();
    // The header holds offsets into the body and the body's offsets include the header's length,
    // so both are made again until that length stops changing.
    if (!body.build(length)) return false;
    headerText(checked.index, length, body, &header);
  } while (header.size() != length);
  *out = std::move(header.bytes);
  out->insert(out->end(), body.store().bytes.begin(), body.store().bytes.end());
  // Cuts the finished bytes; 0 or a value past the end leaves them whole. The layout still
  // describes the uncut file.
  if (index.cutAt > 0 && index.cutAt < out->size()) out->resize(index.cutAt);
  if (layout) *layout = body.layout();
  return true;
}

}  // namespace inxwrite
