/*
 * Turns the stored city blocks into kept records and answers a typed name from them.
 * StartCitySearch comes first: it reads a block per directory entry into the records of that
 * entry's map, merges the maps into one list ordered by name and collects the candidates.
 * ChooseCity then works on the same CitySearch, which holds the combined entries and blank records
 * it draws on. Records are text with '!' between the fields, and the map number put before one
 * links it back to its file and counties. Damage inside a record run leaves a message and the
 * search goes on; other damage ends it.
 */
#include "address/city_search.h"

#include <algorithm>
#include <optional>

#include "frame/scramble.h"

namespace kavio::inx {

namespace {

constexpr std::size_t kBlockFields = 6;
constexpr std::size_t kCityFields = 4;
// The name is field 1 of a kept record, "12!SPRINGFIELD!..." or "CO!CLARK (REGION)!..."; the map
// prefix of a merged entry shifts it to field 2, and a county's city numbers from field 2 to field
// 3.
constexpr std::size_t kKeptNameField = 1;
constexpr std::size_t kMergedNameField = 2;
constexpr std::size_t kKeptCountyNumbers = 2;
constexpr std::size_t kMergedCountyNumbers = 3;
constexpr std::string_view kCountyTag = "CO!";
constexpr std::string_view kCountySuffix = " COUNTY";
constexpr std::string_view kNameCountyJoin = ", ";

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}
bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A field stored with the XOR 0x9D, as text; the transform stops at a byte it would make 0.
std::string Unscrambled(std::string_view field) {
  std::string text(field);
  ScrambleXor9D(text.data());
  // Cuts the string at the first 0 byte, because std::string keeps its old length when its buffer
  // is changed in place.
  text.resize(std::string_view(text.c_str()).size());
  return text;
}

std::string_view KeptName(std::string_view record) { return Field(record, kKeptNameField).value_or(""); }
std::string_view MergedName(std::string_view entry) { return Field(entry, kMergedNameField).value_or(""); }
std::size_t MapOf(std::string_view entry) { return static_cast<std::size_t>(ReadNumber(KeyOf(entry)).value_or(0)); }

// Whether one of the fields from `first` on is the city number `number`.
bool HoldsCity(std::string_view record, std::size_t first, std::string_view number) {
  const std::optional<std::string_view> firstField = Field(record, first);
  if (!firstField) return false;
  std::string_view rest = record.substr(static_cast<std::size_t>(firstField->data() - record.data()));
  for (;;) {
    const std::size_t end = rest.find(kFieldEnd);
    // Compares whole fields, so 12 does not match a stored 123. Without a further '!' end is npos
    // and the rest is taken as the last field.
    if (rest.substr(0, end) == number) return true;
    if (end == std::string_view::npos) return false;
    rest.remove_prefix(end + 1);
  }
}

std::optional<std::string> KeptCity(std::string_view record) {
  if (!Field(record, kCityFields - 1)) return std::nullopt;
  std::string kept(*Field(record, 0));
  kept += kFieldEnd;
  kept += *Field(record, 1);
  kept += kFieldEnd;
  kept += Unscrambled(*Field(record, 2));
  kept += kFieldEnd;
  kept += Unscrambled(*Field(record, 3));
  return std::string(TrimEnd(kept));
}

// A county record without city numbers is kept with none; it holds no city.
std::string KeptCounty(std::string_view record) {
  record = TrimEnd(record);
  const std::size_t bang = record.find(kFieldEnd);
  // "ORANGE!12!57" becomes "CO!ORANGE (REGION)!12!57": the tag takes the place of a city's number,
  // so the name is field 1 in both kinds of record.
  std::string kept(kCountyTag);
  kept += record.substr(0, bang);
  kept += kRegionMark;
  if (bang != std::string_view::npos) kept += record.substr(bang);
  return kept;
}

enum class Run { Cities, Blanks, Counties };

Damage RecordDamage(Run run) {
  return run == Run::Cities ? Damage::CityRecord : run == Run::Blanks ? Damage::BlankCityRecord : Damage::CountyRecord;
}

// The run's whole records into `out`; false when it ends in a record cut short.
bool TakeRecords(std::string_view text, Run run, std::vector<std::string>& out) {
  // Each record must end in '#', so text left after the last one means a cut run. Records taken
  // before the failure stay in out.
  while (!text.empty()) {
    const std::size_t end = text.find(kRecordEnd);
    if (end == std::string_view::npos) return false;
    const std::string_view record = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (run == Run::Counties) {
      out.push_back(KeptCounty(record));
      continue;
    }
    std::optional<std::string> kept = KeptCity(record);
    if (!kept) return false;
    out.push_back(std::move(*kept));
  }
  return true;
}

// Merges per-map kept records by name, each with its map's prefix.
std::vector<std::string> MergeMaps(const std::vector<std::vector<std::string>>& lists) {
  std::vector<std::string> merged;
  for (const MergedEntry& e : MergeByKey(lists, KeptName)) merged.push_back(WithMapPrefix(e.map, e.text));
  return merged;
}

std::string_view BeforeComma(std::string_view name) { return name.substr(0, name.find(',')); }

// The entry's city name with ", " and the county of its map that holds its number; the name
// alone when no county holds it.
std::string Qualified(std::string_view entry, const std::vector<CityRecords>& maps) {
  const std::string_view name = MergedName(entry);
  const std::string_view number = Field(entry, 1).value_or("");
  // Looks only in the entry's own map. For city 12, SPRINGFIELD, and the county record "CO!CLARK
  // (REGION)!7!12" the result is "SPRINGFIELD, CLARK"; the first county that holds the number
  // wins.
  for (const std::string& county : maps[MapOf(entry)].counties) {
    if (!HoldsCity(county, kKeptCountyNumbers, number)) continue;
    std::string_view countyName = KeptName(county);
    if (EndsWith(countyName, kRegionMark)) countyName.remove_suffix(kRegionMark.size());
    return std::string(name) + std::string(kNameCountyJoin) + std::string(countyName);
  }
  return std::string(name);
}

std::string WithName(std::string_view entry, std::string_view name) {
  const std::size_t nameStart = entry.find(kFieldEnd, entry.find(kFieldEnd) + 1) + 1;
  const std::size_t nameEnd = std::min(entry.find(kFieldEnd, nameStart), entry.size());
  return std::string(entry.substr(0, nameStart)) + std::string(name) + std::string(entry.substr(nameEnd));
}

// Names a run of equal city names by county when that tells them apart, then orders the run
// by its new names, lower maps first on equal ones.
void QualifyRun(std::span<std::string> run, const std::vector<CityRecords>& maps) {
  std::vector<std::optional<std::string>> names(run.size());
  bool anyComma = false;
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (Contains(MergedName(run[i]), ","))
      anyComma = true;
    else
      names[i] = Qualified(run[i], maps);
  }
  const auto first = std::find_if(names.begin(), names.end(), [](const auto& n) { return n.has_value(); });
  if (first == names.end()) return;
  const bool allEqual = std::all_of(names.begin(), names.end(), [&](const auto& n) { return !n || *n == **first; });
  // When no name had a comma and all new names agree, the county adds nothing: two maps that both
  // hold SPRINGFIELD in CLARK keep the bare SPRINGFIELD.
  if (!anyComma && allEqual) return;
  for (std::size_t i = 0; i < run.size(); ++i)
    if (names[i]) run[i] = WithName(run[i], *names[i]);
  // The new names can change the order within the run, and Candidates drops a repeated name only
  // when it directly follows its equal.
  std::stable_sort(run.begin(), run.end(),
                   [](const std::string& a, const std::string& b) { return MergedName(a) < MergedName(b); });
}

void TellApart(std::vector<std::string>& merged, const std::vector<CityRecords>& maps) {
  for (std::size_t begin = 0, end = 0; begin < merged.size(); begin = end) {
    // This view points into merged[begin], so it must not be used once QualifyRun has rewritten
    // that string.
    const std::string_view key = BeforeComma(MergedName(merged[begin]));
    end = begin + 1;
    while (end < merged.size() && BeforeComma(MergedName(merged[end])) == key) ++end;
    if (end - begin > 1) QualifyRun(std::span(merged).subspan(begin, end - begin), maps);
  }
}

std::vector<std::string> Combine(const std::vector<CityRecords>& maps) {
  std::vector<std::vector<std::string>> cities, counties;
  for (const CityRecords& m : maps) {
    cities.push_back(m.cities);
    counties.push_back(m.counties);
  }
  std::vector<std::vector<std::string>> both{MergeMaps(cities), MergeMaps(counties)};
  if (maps.size() > 1) TellApart(both[0], maps);
  std::vector<std::string> combined;
  for (const MergedEntry& e : MergeByKey(both, MergedName)) combined.emplace_back(e.text);
  return combined;
}

std::vector<std::string> Candidates(const std::vector<std::string>& combined, std::string_view typed) {
  std::vector<std::string> candidates;
  std::optional<std::string_view> previous;
  for (const std::string& entry : combined) {
    const std::string_view name = MergedName(entry);
    // The list is in name order, so remembering the last name is enough to offer equal names once.
    if (previous && *previous == name) continue;
    previous = name;
    if (StartsWith(name, typed)) candidates.emplace_back(name);
  }
  return candidates;
}

// Reads one directory entry's block into its map's records.
Damage ReadEntry(Sources maps, const std::vector<std::int32_t>& bases, std::string_view entry, CitySearch& search) {
  const std::optional<std::string_view> lengthField = Field(entry, 3);
  if (!lengthField) return Damage::NotifyMapTeam;
  const std::optional<std::int32_t> map = ReadNumber(*Field(entry, 0));
  const std::optional<std::int32_t> offset = ReadNumber(*Field(entry, 2));
  const std::optional<std::int32_t> length = ReadNumber(*lengthField);
  // The map number comes from the entry and indexes maps, bases and search.maps, so it is checked
  // against the count: with two maps open only 0 and 1 pass.
  if (!map || !offset || !length || *map < 0 || static_cast<std::size_t>(*map) >= maps.size())
    return Damage::NotifyMapTeam;
  const auto m = static_cast<std::size_t>(*map);
  if (bases[m] < 0) return Damage::NotifyMapTeam;
  // Set before the block is read, so the name is known even when that block turns out damaged.
  // Later entries leave it alone once it is not empty.
  if (search.firstName.empty()) search.firstName = *Field(entry, 1);
  return ReadCityBlock(*maps[m], bases[m], *offset, *length, search.maps[m], search.messages);
}

void AppendBlanks(const CitySearch& search, std::size_t map, std::string_view holding, std::vector<std::string>& out) {
  for (const std::string& blank : search.maps[map].blanks)
    if (Contains(blank, holding)) out.push_back(std::to_string(map) + kFieldEnd + blank);
}

CityChoice CityResult(const CitySearch& search, std::string_view chosen) {
  CityChoice choice;
  std::vector<std::size_t> maps;
  for (const std::string& entry : search.combined) {
    const std::string_view name = MergedName(entry);
    if (Contains(name, kRegionMark) || !StartsWith(name, chosen)) continue;
    choice.output.push_back(entry);
    maps.push_back(MapOf(entry));
  }
  for (std::size_t map : maps) AppendBlanks(search, map, "", choice.output);
  return choice;
}

CityChoice CountyResult(const CitySearch& search, std::string_view chosen) {
  CityChoice choice;
  choice.county = true;
  std::vector<std::string_view> counties;
  std::vector<std::size_t> maps;
  for (const std::string& entry : search.combined)
    if (MergedName(entry) == chosen) {
      counties.push_back(entry);
      maps.push_back(MapOf(entry));
    }
  for (const std::string& entry : search.combined) {
    const std::string_view prefix = KeyOf(entry);
    const std::string_view number = Field(entry, 1).value_or("");
    // Leaves out entries without a city number: a county has "CO" in this field, and 0 names no
    // member.
    if (ReadNumber(number).value_or(0) == 0) continue;
    const bool member = std::any_of(counties.begin(), counties.end(), [&](std::string_view county) {
      // City numbers count only within their map. The county "   1!CO!ORANGE (REGION)!12!57" takes
      // in the entry "   1!57!..." but not "   2!57!...", whose prefix differs.
      return KeyOf(county) == prefix && HoldsCity(county, kMergedCountyNumbers, number);
    });
    if (member) choice.output.push_back(entry);
  }
  // Drops the mark, ORANGE (REGION) to ORANGE, because KeptCounty adds it to county records only
  // and the search in the blank records needs the bare name.
  const std::string_view countyName = chosen.substr(0, chosen.find(kRegionMark));
  for (std::size_t map : maps) AppendBlanks(search, map, countyName, choice.output);
  return choice;
}

}  // namespace

Damage ReadCityBlock(ByteSource& source, std::int64_t base, std::int64_t offset, std::int64_t length,
                     CityRecords& records, std::vector<Damage>& messages) {
  // A block's stated length may take in its runs; a stored 0 there is the run's damage, told
  // below, so the block's own fields are read only up to it.
  std::string text;
  bool cut = false;
  if (length < static_cast<std::int64_t>(kLengthFieldSize) || !ReadTextUpToZero(source, offset, length, text, cut))
    return Damage::NotifyMapTeam;
  // When cut is set, this is the absolute position of the stored 0, which the run check below
  // compares with base plus each run's offset.
  const std::int64_t zeroAt = offset + static_cast<std::int64_t>(text.size());
  // The block begins with its own length, which must agree with the directory's. An unreadable
  // number gives an empty optional, which also compares unequal.
  if (ReadNumber(std::string_view(text).substr(0, kLengthFieldSize)) != length) return Damage::NotifyMapTeam;
  std::int64_t at[kBlockFields];
  for (std::size_t i = 0; i < kBlockFields; ++i) {
    const std::optional<std::string_view> field = Field(text, i + 1);
    const std::optional<std::int32_t> value = field ? ReadScrambledNumber(*field) : std::nullopt;
    if (!value) return Damage::NotifyMapTeam;
    at[i] = *value;
  }
  const std::int64_t cities = at[0], citiesLength = at[1], blanks = at[2], blanksLength = at[3], counties = at[4],
                     countiesLength = at[5];
  // The runs must lie end to end: cities at 1000 with length 300 put the blanks at 1300. The
  // 64-bit values keep these sums of 32-bit numbers from overflowing.
  if (blanks != cities + citiesLength) return Damage::BlankBlock;
  if (counties != blanks + blanksLength) return Damage::CountyBlock;
  const struct {
    std::int64_t offset, length;
    Run run;
    std::vector<std::string>* out;
  } runs[] = {{cities, citiesLength, Run::Cities, &records.cities},
              {blanks, blanksLength, Run::Blanks, &records.blanks},
              {counties, countiesLength, Run::Counties, &records.counties}};
  // The range is half-open, so an empty run holds no position. A 0 inside a run is left for the
  // loop to report; anywhere else it damages the block itself.
  const auto inRun = [&](const auto& r) { return base + r.offset <= zeroAt && zeroAt < base + r.offset + r.length; };
  if (cut && std::none_of(std::begin(runs), std::end(runs), inRun)) return Damage::NotifyMapTeam;
  for (const auto& r : runs) {
    if (r.length < 0) return Damage::NotifyMapTeam;
    if (r.length == 0) continue;
    // A stored 0 ends the run's text there, as the byte transform stops at it: the records
    // before it are kept and the run is told as damaged, even when the 0 follows a '#'.
    std::string run;
    bool cut = false;
    if (!ReadTextUpToZero(source, base + r.offset, r.length, run, cut)) return Damage::NotifyMapTeam;
    // TakeRecords stands first so that it runs even when cut is set. A run adds at most one
    // message, whichever of the two tests failed.
    if (!TakeRecords(run, r.run, *r.out) || cut) messages.push_back(RecordDamage(r.run));
  }
  return Damage::None;
}

std::string RewriteCounty(std::string_view typed) {
  if (!EndsWith(typed, kCountySuffix)) return std::string(typed);
  typed.remove_suffix(kCountySuffix.size());
  return std::string(typed) + std::string(kRegionMark);
}

CitySearch StartCitySearch(Sources maps, std::span<const std::string> baseList, std::span<const std::string> directory,
                           std::string_view typedName) {
  CitySearch search;
  // One slot for each open map, in the same order, so that the map number of an entry can index
  // it.
  search.maps.resize(maps.size());
  const auto bases = ParseBaseList(baseList, maps.size());
  if (!bases) {
    search.messages.push_back(Damage::NotifyMapTeam);
    return search;
  }
  for (const std::string& entry : directory) {
    // Ends at the first unreadable block with ok still false; typedName, combined and candidates
    // are then empty, while messages already added by earlier runs are kept.
    if (const Damage damage = ReadEntry(maps, *bases, entry, search); damage != Damage::None) {
      search.messages.push_back(damage);
      return search;
    }
  }
  search.typedName = RewriteCounty(typedName);
  search.combined = Combine(search.maps);
  search.candidates = Candidates(search.combined, search.typedName);
  search.ok = true;
  return search;
}

std::vector<std::string> PickRows(std::span<const std::string> candidates) {
  std::vector<std::string> rows;
  for (const std::string& c : candidates)
    if (!Contains(c, kRegionMark)) rows.push_back(c);
  return rows;
}

CityChoice ChooseCity(const CitySearch& search, std::string_view chosen) {
  // The mark is enough to tell the two apart, because KeptCounty puts it on each county name and
  // RewriteCounty on a typed one.
  return Contains(chosen, kRegionMark) ? CountyResult(search, chosen) : CityResult(search, chosen);
}

}  // namespace kavio::inx
