/*
 * Lists the streets of one city across up to ten maps and turns a chosen street into the features
 * that lie in that city. LoadMaps follows the city records into each map's index and fills maps_,
 * which all later steps read, so it has to succeed first. CollectNames offers the names that match
 * the typed text. ReadStreet then decodes one street in one map and filters its features through
 * InCity. ResolveStreet puts those features in segments_, while Resolve encodes them back into
 * mapStrings_.
 */
#include "address/city_street_picker_dlg.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "frame/utility.h"

namespace {

constexpr int kMaxMaps = 10;
constexpr int kMinimumLength = 2;
constexpr int kFieldFromFifth = 1;
constexpr const char16_t* kNoMemory = u"Insufficient memory available\nto allocate a buffer for map\nindex list";
constexpr const char16_t* kMemoryCaption = u"Memory Error";
constexpr std::size_t kShortestPlace = 5;
constexpr int kCityFields = 4;

std::string Narrow(const CString& text) {
  return WideToNarrowString(std::u16string_view(text.GetString(), static_cast<std::size_t>(text.GetLength())));
}

// Copied out with memcpy, so no pointer of another type aliases the record; i must be 0 to 3.
std::uint32_t Word(const RouteRecord& r, int i) {
  std::uint32_t words[4];
  std::memcpy(words, &r, sizeof words);
  return words[i];
}

std::string Upper(std::string text) {
  UpperCaseInPlace(text.data());
  return text;
}

// Whether one of a place text's city fields (the pieces before its fourth '\') is `city`.
bool NamesCity(std::string_view place, std::string_view city) {
  // For "A\B\C\D\E" the pieces A to D are compared and E is not. Only the pieces are raised to
  // upper case, so `city` must arrive in upper case already.
  for (int field = 0; field < kCityFields; ++field) {
    const std::size_t cut = place.find('\\');
    if (Upper(std::string(place.substr(0, cut))) == city) return true;
    if (cut == std::string_view::npos) break;
    place.remove_prefix(cut + 1);
  }
  return false;
}

}  // namespace

// mapStrings and segments are held by reference and must outlive the dialog. The count is clamped,
// so 14 maps become 10, and `files` must hold at least that many. The city name loses what follows
// its last comma and is upper-cased to suit NamesCity.
CCityStreetPickerDlg::CCityStreetPickerDlg(CWnd* parent, Geodexer* reader, CFile* files, int mapCount,
                                           std::vector<CString>& mapStrings, const CString& cityText,
                                           const std::vector<CString>& cityRecords, StreetSegmentList& segments,
                                           CString& typedText, CString& result, UINT* backWord)
    : CStreetPickerBase(parent, typedText, result, kMinimumLength, kFieldFromFifth),
      reader_(reader),
      mapStrings_(mapStrings),
      mapCount_(std::clamp(mapCount, 0, kMaxMaps)),
      cityName_(Upper(std::string(kavio::inx::CutAtLastComma(Narrow(cityText))))),
      segments_(segments),
      backWord_(backWord) {
  sources_.reserve(static_cast<std::size_t>(mapCount_));
  for (int i = 0; i < mapCount_; ++i) sources_.emplace_back(files[i]);
  for (const CString& r : cityRecords) cityRecords_.push_back(Narrow(r));
  if (backWord_) *backWord_ = 0;
}

bool CCityStreetPickerDlg::LoadSources() { return LoadMaps(true); }

bool CCityStreetPickerDlg::LoadMaps(bool showMessages) {
  if (loaded_) return true;
  try {
    std::vector<LONG> bases;
    ParseNameNumberList(mapStrings_, nullptr, bases);
    // Maps without a parsed base get -1 and are skipped below; the resize also keeps every checked
    // map number a valid index.
    bases.resize(static_cast<std::size_t>(mapCount_), -1);
    for (const std::string& record : cityRecords_) {
      const auto map = kavio::inx::ReadNumber(kavio::inx::Field(record, 0).value_or(""));
      const auto number = kavio::inx::ReadNumber(kavio::inx::Field(record, 1).value_or(""));
      const auto offset = kavio::inx::ReadNumber(kavio::inx::Field(record, 3).value_or(""));
      const auto length = kavio::inx::ReadNumber(kavio::inx::Field(record, 4).value_or(""));
      if (!map || !number || !offset || !length || *map < 0 || *map >= mapCount_) continue;
      const LONG base = bases[static_cast<std::size_t>(*map)];
      if (base < 0) continue;
      // City records of the same map share one entry, so a map number occurs once in maps_.
      auto it = std::find_if(maps_.begin(), maps_.end(), [&](const Map& m) { return m.number == *map; });
      if (it == maps_.end()) it = maps_.insert(maps_.end(), Map{*map, base, {}});
      kavio::inx::ByteSource& source = sources_[static_cast<std::size_t>(*map)];
      const kavio::inx::StreetList list = kavio::inx::ReadStreetList(source, base, *offset, *length);
      kavio::inx::Damage damage = list.damage;
      // The list must open with the number its city record gives; a mismatch counts as damage and
      // ends the load.
      if (damage == kavio::inx::Damage::None && list.opening != *number) damage = kavio::inx::Damage::NotifyMapTeam;
      for (std::uint32_t at : list.recordOffsets) {
        if (damage != kavio::inx::Damage::None) break;
        kavio::inx::StreetRecord street = kavio::inx::ReadStreetRecord(source, base, at);
        damage = street.damage;
        // Only name and offset are kept; ReadStreet reads the record again when the street is
        // chosen.
        it->streets.push_back({std::move(street.name), at});
      }
      if (damage != kavio::inx::Damage::None) {
        if (showMessages) ShowDamage(damage);
        return false;
      }
    }
    // Set only after every city record went through, so a load that stopped early is not taken for
    // a complete one.
    loaded_ = true;
    return true;
  } catch (const std::bad_alloc&) {
    if (showMessages) MessageBox(kNoMemory, kMemoryCaption, MB_OK);
    return false;
  }
}

// Sorting pairs puts equal names side by side in map order: "ELM" of map 0 comes before "ELM" of
// map 2, each as its own candidate.
bool CCityStreetPickerDlg::CollectNames(const std::string& typed, std::vector<std::string>& names) {
  std::vector<std::pair<std::string, int>> entries;
  for (const Map& map : maps_)
    for (const kavio::inx::NamedRecord& s : map.streets)
      if (kavio::StreetBeginsWith(s.name, typed)) entries.emplace_back(s.name, map.number);
  std::sort(entries.begin(), entries.end());
  for (const auto& [street, map] : entries) names.push_back(kavio::MapCandidate(map, street));
  return true;
}

std::string CCityStreetPickerDlg::StreetOf(const std::string& name) const { return kavio::StreetOfCandidate(name); }

// A feature without a place of its own is kept: the city's list names only its features.
bool CCityStreetPickerDlg::InCity(const RouteRecord& record) const {
  char code[GEODEX_CODE_SIZE], value[GEODEX_NAME_SIZE], text[GEODEX_VALUE_SIZE];
  bool placed = false;
  for (int index = 1;; ++index) {
    const int left = TgxFeatureOneAttr(reader_, Word(record, 0), Word(record, 1), Word(record, 2), Word(record, 3),
                                       index, code, value, text);
    if (left < 1) break;
    // The length test comes first so that code[1] and code[2] exist. A text under five characters
    // does not count as a place, so it cannot rule the feature out.
    if (std::strlen(code) >= 3 && code[1] == '2' && code[2] == '1' && std::strlen(text) >= kShortestPlace) {
      if (NamesCity(text, cityName_)) return true;
      placed = true;
    }
    // A return of 1 still delivered an attribute, so the loop ends only after that one was
    // examined.
    if (left == 1) break;
  }
  return !placed;
}

// False means the street is not in this map or its record is damaged; only damage shows a message.
// `kept` and `records` grow together, so equal indices describe the same feature.
bool CCityStreetPickerDlg::ReadStreet(const Map& map, const std::string& street, kavio::inx::DecodedStreet& decoded,
                                      std::vector<kavio::inx::StreetPair>& kept, std::vector<RouteRecord>& records) {
  const auto it = std::find_if(map.streets.begin(), map.streets.end(),
                               [&](const kavio::inx::NamedRecord& s) { return s.name == street; });
  if (it == map.streets.end()) return false;
  const kavio::inx::StreetRecord raw =
      kavio::inx::ReadStreetRecord(sources_[static_cast<std::size_t>(map.number)], map.base, it->offset);
  decoded = kavio::inx::DecodeStreetRecord(raw.bytes);
  if (raw.damage != kavio::inx::Damage::None || decoded.damage != kavio::inx::Damage::None) {
    ShowDamage(raw.damage != kavio::inx::Damage::None ? raw.damage : decoded.damage);
    return false;
  }
  for (const kavio::inx::StreetPair& p : decoded.pairs) {
    RouteRecord record{};
    // Maps count from 0 here but from 1 in the import, so map 0 is passed as 1. A pair that fails
    // to import is skipped without failing the street.
    if (!reader_ || TgxFeatureIDImport(reader_, map.number + 1, p.key, p.Part(),
                                       static_cast<std::uint16_t>(p.Feature()), &record) != 1)
      continue;
    if (!InCity(record)) continue;
    kept.push_back(p);
    records.push_back(record);
  }
  return true;
}

bool CCityStreetPickerDlg::ResolveStreet(const std::string& street) {
  segments_.Clear();
  // Maps that lack the street are passed over; once the list refuses a record, the remaining maps
  // are not read.
  for (const Map& map : maps_) {
    kavio::inx::DecodedStreet decoded;
    std::vector<kavio::inx::StreetPair> kept;
    std::vector<RouteRecord> records;
    if (!ReadStreet(map, street, decoded, kept, records)) continue;
    for (const RouteRecord& r : records)
      if (!segments_.Append(r)) return true;
  }
  return true;
}

int CCityStreetPickerDlg::Resolve(const CString& street) {
  // Must come before any string is emptied, because LoadMaps takes the map bases from mapStrings_.
  if (!LoadMaps(true)) return 0;
  const std::string name = Narrow(street);
  // Grows the vector but does not shrink it, and does so before the loop takes references into it.
  mapStrings_.resize(std::max(mapStrings_.size(), static_cast<std::size_t>(mapCount_)));
  int resolved = 1;
  for (const Map& map : maps_) {
    kavio::inx::DecodedStreet decoded;
    std::vector<kavio::inx::StreetPair> kept;
    std::vector<RouteRecord> records;
    CString& out = mapStrings_[static_cast<std::size_t>(map.number)];
    out.Empty();
    if (!ReadStreet(map, name, decoded, kept, records)) {
      // One failing map makes the result 0, yet the other maps are still written.
      resolved = 0;
      continue;
    }
    const std::string text = kavio::inx::EncodeStreetText(decoded.first, decoded.baseKey, decoded.baseWord, kept);
    if (!text.empty()) NarrowToCString((decoded.head + "#" + text).c_str(), out);
  }
  return resolved;
}
