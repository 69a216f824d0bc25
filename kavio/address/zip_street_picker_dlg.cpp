/*
 * Offers the streets of one postal code by walking the map's features instead of a street index.
 * LoadSources turns the code's index entries into one bounding box, collects the named roads in it
 * that carry the code, and sorts them by name. CollectNames and ResolveStreet both rely on that
 * order, so they need LoadSources to have succeeded first. The first lists each matching name
 * once; the second hands back the records of the chosen name as segments.
 */
#include "address/zip_street_picker_dlg.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>

#include "address/cross_streets.h"
#include "address/index_core.h"
#include "frame/utility.h"

namespace {

constexpr int kMinimumLength = 1;
constexpr int kWholeName = 3;
// A degree written by the index writer is short; a longer field is damage, not a number.
constexpr std::size_t kLongestDegreeText = 24;
constexpr double kWorldEast = 180, kWorldNorth = 90;
constexpr std::size_t kBoxFields = 4;
// Rows of the name table hold 100 bytes and the terminator.
constexpr std::size_t kLongestName = 100;
constexpr std::size_t kShortestPlaceValue = 5;
constexpr int kStreetPriorityLow = 1, kStreetPriorityHigh = 5;
constexpr uint32_t kPointClass = 0, kLineClass = 1, kAreaClass = 2, kBoundaryClass = 'B';
constexpr const char* kAllLineCategories = "1234567";

std::string Narrow(const CString& text) {
  return WideToNarrowString(std::u16string_view(text.GetString(), static_cast<std::size_t>(text.GetLength())));
}

// The characters are checked before the conversion because from_chars would also take exponents,
// "inf" and "nan". So "-118.3" is read, while "1e3" and "3x.8" stop at their letter and give no
// value.
std::optional<double> ReadDegrees(std::string_view text) {
  if (text.empty() || text.size() > kLongestDegreeText) return std::nullopt;
  std::size_t digits = 0, points = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9')
      ++digits;
    else if (c == '.')
      ++points;
    else if (!(c == '-' && i == 0))
      return std::nullopt;
  }
  if (digits == 0 || points > 1) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The limits themselves are allowed: a west edge of -180 passes, -181 does not.
bool InWorld(const kavio::ZipBox& b) {
  return b.west >= -kWorldEast && b.east <= kWorldEast && b.south >= -kWorldNorth && b.north <= kWorldNorth;
}

// Compares the second and third characters only; the length check keeps a shorter code from being
// read past its end.
bool IsAttr(const char* code, char second, char third) {
  return std::strlen(code) >= 3 && code[1] == second && code[2] == third;
}

// The postal field of a place value: the text between its first and second '\'.
std::string_view PostalField(std::string_view place) {
  // With no '\' the result is empty, and with just one the field runs to the end of the value, as
  // substr then gets npos as its length.
  const std::size_t first = place.find('\\');
  if (first == std::string_view::npos) return {};
  place.remove_prefix(first + 1);
  return place.substr(0, place.find('\\'));
}

}  // namespace

namespace kavio {

std::optional<ZipArea> ParseZipArea(const std::vector<std::string>& entries) {
  if (entries.empty()) return std::nullopt;
  ZipArea area;
  std::string_view first = entries.front();
  // The code comes from the first entry alone: "90731, CA" before the first field end, then
  // "90731" before the comma.
  first = first.substr(0, first.find(inx::kFieldEnd));
  area.code = std::string(first.substr(0, first.find(',')));
  for (std::size_t e = 0; e < entries.size(); ++e) {
    double values[kBoxFields];
    // Fields 1 to 4 are west, south, east and north; field 0 is the place text. One missing or
    // unreadable field in any entry rejects the whole area, not just that entry.
    for (std::size_t i = 0; i < kBoxFields; ++i) {
      const auto field = inx::Field(entries[e], i + 1);
      const auto value = field ? ReadDegrees(*field) : std::nullopt;
      if (!value) return std::nullopt;
      values[i] = *value;
    }
    const ZipBox box{values[0], values[1], values[2], values[3]};
    if (!InWorld(box)) return std::nullopt;
    // The first box is taken whole, so no default value takes part in the minimums and maximums
    // that widen it afterwards.
    if (e == 0) {
      area.box = box;
      continue;
    }
    area.box.west = std::min(area.box.west, box.west);
    area.box.south = std::min(area.box.south, box.south);
    area.box.east = std::max(area.box.east, box.east);
    area.box.north = std::max(area.box.north, box.north);
  }
  return area;
}

std::vector<std::string> ZipStreetNames(std::string_view text) {
  CString wide;
  NarrowToCString(std::string(text).c_str(), wide);
  std::vector<std::string> names;
  for (CString name : SplitStreetNames(wide)) {
    name.TrimLeft(u' ');
    if (name.IsEmpty()) continue;
    // The direction is moved before the name is cut and stored, so sorting and typing go by the
    // street's own first letter: "MAIN ST, N" is found under M.
    std::string narrow = Narrow(MoveDirectionPrefix(name));
    if (narrow.size() > kLongestName) narrow.resize(kLongestName);
    names.push_back(std::move(narrow));
  }
  return names;
}

}  // namespace kavio

// The per-map strings stay as they are: this picker names features, not index records.
CZipStreetPickerDlg::CZipStreetPickerDlg(CWnd* parent, Geodexer* reader, int /*mapCount*/,
                                         const std::vector<CString>& zipEntries, std::vector<CString>& /*mapStrings*/,
                                         StreetSegmentList& segments, CString& typedText, CString& result,
                                         UINT* backWord)
    : CStreetPickerBase(parent, typedText, result, kMinimumLength, kWholeName),
      reader_(reader),
      segments_(segments),
      backWord_(backWord) {
  for (const CString& entry : zipEntries) zipEntries_.push_back(Narrow(entry));
  if (backWord_) *backWord_ = 0;
}

bool CZipStreetPickerDlg::LoadSources() {
  const std::optional<kavio::ZipArea> area = kavio::ParseZipArea(zipEntries_);
  if (!area) {
    ShowDamage(kavio::inx::Damage::NotifyMapTeam);
    return false;
  }
  // Must be set before the walk, because AddRoad compares each road with it.
  postalCode_ = area->code;
  try {
    WalkBox(area->box);
  } catch (const std::bad_alloc&) {
    ShowDamage(kavio::inx::Damage::NotifyMapTeam);
    return false;
  }
  // Brings equal names together for CollectNames and ResolveStreet. Being stable, it keeps roads
  // of one name in the order the walk met them.
  std::stable_sort(streets_.begin(), streets_.end(), [](const Street& a, const Street& b) { return a.name < b.name; });
  return true;
}

void CZipStreetPickerDlg::WalkBox(const kavio::ZipBox& box) {
  // Without a reader no street is collected, and LoadSources still succeeds with an empty list.
  if (!reader_) return;
  BinPoint low{}, high{};
  // The present rectangle and priority range are read before the new limits overwrite them, so
  // that the lines after the loop can put them back.
  TgxBinReaderRect(reader_, &low, &high);
  int32_t lowest = 0, highest = 0;
  GeodexerPriBar(reader_, &lowest, &highest);
  GeodexerRectLimit(reader_, box.west, box.south, box.east, box.north);
  GeodexerPriBarLimit(reader_, kStreetPriorityLow, kStreetPriorityHigh);
  GeodexerCatFilter(reader_, kLineClass, kAllLineCategories);
  GeodexerCatFilter(reader_, kPointClass, nullptr);
  GeodexerCatFilter(reader_, kAreaClass, nullptr);
  GeodexerCatFilter(reader_, kBoundaryClass, nullptr);
  GeodexerReset(reader_);
  char code[GEODEX_CODE_SIZE], value[GEODEX_NAME_SIZE], text[GEODEX_VALUE_SIZE];
  RouteRecord piece{};
  BinPoint* points = nullptr;
  for (;;) {
    const int n = TgxBinReaderNextFeature(reader_, code, value, text, nullptr, &piece, &points);
    // Zero ends the walk, as do the memory error and any code below it; other negative codes skip
    // just that feature.
    if (n == 0 || n == GEODEX_ERR_MEMORY || n < GEODEX_ERR_MEMORY) break;
    if (n < 0) continue;
    const RouteRecord record = piece;
    std::string name, place;
    bool secondPlace = false;
    // The feature call has already filled in the first attribute, so the body runs once before
    // GeodexerNextAttr is asked for more. The first street name and the first place found are
    // kept, the name from `text` and the place from `value`.
    for (bool more = true; more; more = GeodexerNextAttr(reader_, code, value, text) > 0) {
      if (IsAttr(code, '7', '1') && name.empty()) name = text;
      if (IsAttr(code, '2', '1') && place.empty()) place = value;
      if (IsAttr(code, '2', '2')) secondPlace = true;
    }
    AddRoad(record, name, place, secondPlace);
  }
  TgxBinReaderRectLimit(reader_, low.x, low.y, high.x, high.y);
  GeodexerPriBarLimit(reader_, lowest, highest);
  GeodexerReset(reader_);
}

void CZipStreetPickerDlg::AddRoad(const RouteRecord& record, const std::string& nameText, const std::string& placeValue,
                                  bool secondPlace) {
  // The box also covers roads of neighbouring codes, so each road must carry the wanted code
  // itself.
  if (nameText.empty() || PostalField(placeValue) != postalCode_) return;
  // A matching value holds a '\' besides the code, so being under 5 characters means a code of at
  // most three; such a road needs the second place attribute to be kept.
  if (placeValue.size() < kShortestPlaceValue && !secondPlace) return;
  // A road with several names is stored once under each, always with the same record, so it can be
  // found by any of them.
  for (std::string& name : kavio::ZipStreetNames(nameText)) streets_.push_back({std::move(name), record});
}

// Comparing with the last name added is enough to drop duplicates because equal names are
// neighbours: four roads called PACIFIC AVE give one row.
bool CZipStreetPickerDlg::CollectNames(const std::string& typed, std::vector<std::string>& names) {
  for (const Street& s : streets_)
    if ((names.empty() || names.back() != s.name) && kavio::StreetBeginsWith(s.name, typed)) names.push_back(s.name);
  return true;
}

// The listed name is also the stored key, so ResolveStreet can look it up unchanged.
std::string CZipStreetPickerDlg::StreetOf(const std::string& name) const { return name; }

bool CZipStreetPickerDlg::ResolveStreet(const std::string& street) {
  segments_.Clear();
  // The binary search needs the order made in LoadSources; the loop then takes the run of equal
  // names, and a name not found leaves the list empty.
  const auto first = std::lower_bound(streets_.begin(), streets_.end(), street,
                                      [](const Street& s, const std::string& name) { return s.name < name; });
  for (auto it = first; it != streets_.end() && it->name == street; ++it)
    if (!segments_.Append(it->record)) break;
  return true;
}
