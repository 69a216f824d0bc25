/*
 * Supplies the street keypad with names merged from up to ten map files and looks a picked street
 * up in each map in use. Loading reads the directories, collecting reads just the blocks in which
 * the typed text can begin, and resolving asks map after map. mapStrings_ carries input and output
 * in the same slots: loading parses it and resolving overwrites it. A map's number indexes
 * sources_ and mapStrings_, but not maps_, which leaves out unused maps.
 */
#include "address/street_picker_dlg.h"

#include <algorithm>
#include <new>

#include "frame/utility.h"

namespace {

constexpr int kMaxMaps = 10;
constexpr int kMinimumLength = 2;
constexpr int kFieldFromFifth = 1;
// The blocks read while nothing is typed, in this order; those of '0' and of accented first
// letters are not read then.
constexpr std::string_view kKeyAlphabet = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char16_t* kNoMemory = u"Insufficient memory";

std::string Narrow(const CString& text) {
  return WideToNarrowString(std::u16string_view(text.GetString(), static_cast<std::size_t>(text.GetLength())));
}

}  // namespace

// The count is held to 0 .. 10 (12 becomes 10), and `files` must hold at least that many.
CStreetPickerDlg::CStreetPickerDlg(CWnd* parent, CFile* files, int mapCount, std::vector<CString>& mapStrings,
                                   CString& typedText, CString& result, int32_t* houseNumber)
    : CStreetPickerBase(parent, typedText, result, kMinimumLength, kFieldFromFifth),
      houseNumber(houseNumber),
      mapStrings_(mapStrings),
      mapCount_(std::clamp(mapCount, 0, kMaxMaps)) {
  sources_.reserve(static_cast<std::size_t>(mapCount_));
  for (int i = 0; i < mapCount_; ++i) sources_.emplace_back(files[i]);
}

bool CStreetPickerDlg::LoadSources() {
  try {
    // Grown but never cut, so that a map number is a valid index here and later in ResolveStreet.
    mapStrings_.resize(std::max(mapStrings_.size(), static_cast<std::size_t>(mapCount_)));
    std::vector<CString> areas;
    std::vector<LONG> numbers;
    ParseNameNumberList(mapStrings_, &areas, numbers);
    for (int i = 0; i < mapCount_; ++i) {
      // A negative number leaves the map out of everything that follows.
      if (numbers[static_cast<std::size_t>(i)] < 0) continue;
      Map map;
      map.number = i;
      map.base = numbers[static_cast<std::size_t>(i)];
      map.directory = kavio::inx::ReadStreetDirectory(sources_[static_cast<std::size_t>(i)], map.base);
      if (map.directory.damage != kavio::inx::Damage::None) {
        ShowDamage(map.directory.damage);
        return false;
      }
      const std::string area = Narrow(areas[static_cast<std::size_t>(i)]);
      // A directory filed for another area cancels the picker without a message. The areas are
      // compared only when the directory has a table and the caller named an area.
      if (map.directory.hasTable && !area.empty() && map.directory.area != area) return false;
      maps_.push_back(std::move(map));
    }
    return true;
  } catch (const std::bad_alloc&) {
    MessageBox(kNoMemory, nullptr, MB_OK);
    return false;
  }
}

// Reads more than matches, and CollectNames filters it. "L" reads the whole block of L and of each
// accented letter folding to it; "LE" reads only the sub-blocks for the second letter. Longer
// texts read the same as their first two characters.
bool CStreetPickerDlg::ReadNames(Map& map, const std::string& typed, std::vector<kavio::inx::NamedRecord>& names) {
  kavio::inx::ByteSource& source = sources_[static_cast<std::size_t>(map.number)];
  const auto& entries = map.directory.entries;
  kavio::inx::Damage damage = kavio::inx::Damage::None;
  if (typed.empty()) {
    // Every name is a candidate: the first screen needs no more than the list holds.
    for (char c : kKeyAlphabet) {
      if (damage != kavio::inx::Damage::None || names.size() >= kMaxCandidates) break;
      damage = kavio::inx::ReadBlockNames(source, map.base, entries[static_cast<unsigned char>(c)], std::nullopt,
                                          kMaxCandidates, names);
    }
  } else {
    std::vector<int> buckets = kavio::BucketsFor(typed);
    for (unsigned char first : kavio::FirstBytesFor(typed[0])) {
      if (buckets.empty()) {
        // Read without a limit, since the filter runs later and stopping at 96 names could lose
        // matches further on.
        damage = kavio::inx::ReadBlockNames(source, map.base, entries[first], std::nullopt, SIZE_MAX, names);
      }
      for (int bucket : buckets) {
        if (damage != kavio::inx::Damage::None) break;
        damage = kavio::inx::ReadBlockNames(source, map.base, entries[first], bucket, SIZE_MAX, names);
      }
      // The inner break leaves only the bucket loop; without this one the next first byte could
      // overwrite the damage.
      if (damage != kavio::inx::Damage::None) break;
    }
  }
  ShowDamage(damage);
  return damage == kavio::inx::Damage::None;
}

bool CStreetPickerDlg::CollectNames(const std::string& typed, std::vector<std::string>& names) {
  struct Entry {
    std::string street;
    int map;
  };
  std::vector<Entry> entries;
  for (Map& map : maps_) {
    std::vector<kavio::inx::NamedRecord> read;
    if (!ReadNames(map, typed, read)) return false;
    for (kavio::inx::NamedRecord& r : read)
      if (kavio::StreetBeginsWith(r.name, typed)) entries.push_back({std::move(r.name), map.number});
  }
  // The base class drops a repeated street only when it directly follows its twin, so equal
  // streets must stand together; the lowest map number comes first and is the one kept.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.street != b.street ? a.street < b.street : a.map < b.map; });
  for (const Entry& e : entries) names.push_back(kavio::MapCandidate(e.map, e.street));
  return true;
}

std::string CStreetPickerDlg::StreetOf(const std::string& name) const { return kavio::StreetOfCandidate(name); }

// The street's bytes as the directory files it: a name typed by the caller in characters
// above 0xFF reached here in its code page 936 form, so its first byte is the lead byte.
bool CStreetPickerDlg::ResolveStreet(const std::string& street) {
  // Emptied first, so that maps without the street and maps left out at loading end with an empty
  // string. The bases parsed from these strings are already kept in maps_.
  for (CString& s : mapStrings_) s.Empty();
  // Every loaded map is asked, not just the one in the candidate, because a street found in
  // several maps is offered only once.
  for (Map& map : maps_) {
    const kavio::inx::FoundStreet found =
        kavio::inx::FindStreet(sources_[static_cast<std::size_t>(map.number)], map.base, map.directory, street);
    if (found.damage != kavio::inx::Damage::None) {
      ShowDamage(found.damage);
      return false;
    }
    if (found.found)
      NarrowToCString(found.street.MapString().c_str(), mapStrings_[static_cast<std::size_t>(map.number)]);
  }
  return true;
}
