// The point-of-interest section of an address index file. The input is one index file whose
// section starts at its first byte: its category table is read, then each category's POI
// block and the features its records name; the input as a whole is also read as one POI
// block. The records go through the dialogs' name sort, the order of equal names and the
// candidates. Nothing may be read outside the input, every record must be bytes of the
// input, every feature must lie in range and the sort must order the names.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "address/name_candidates.h"
#include "address/poi_names.h"
#include "address/poi_section.h"

namespace {

using namespace kavio::inx;

constexpr std::size_t kBlocksRead = 16;
constexpr int kFeatureLimit = 1 << 24;

[[noreturn]] void Fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz_poi_section: %s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

void CheckBlock(std::string_view input, const PoiBlock& block, std::vector<CString>& entries, int map) {
  for (const std::string& record : block.records) {
    if (input.find(record) == std::string_view::npos) Fail("a record that is not bytes of the input", record);
    const std::optional<PoiFeature> feature = PoiRecordFeature(block.baseKey, record);
    if (!feature) Fail("a record kept whose feature is unusable", record);
    if (feature->part < 0 || feature->part > kMaxPoiPart || feature->feature < 0 || feature->feature >= kFeatureLimit)
      Fail("a feature out of range", record);
    entries.push_back(kavio::PoiListEntry(map, record));
  }
}

void CheckNames(const std::vector<CString>& raw) {
  const kavio::SortedPoiEntries sortedEntries = kavio::SortPoiEntries(raw);
  const std::vector<CString>& sorted = sortedEntries.entries;
  if (sorted.size() != raw.size()) Fail("the sort lost entries");
  for (std::size_t k = 0; k < sorted.size(); ++k)
    if (sorted[k] != raw[sortedEntries.listPlaces[k]]) Fail("an entry moved away from its list place");
  for (std::size_t i = 1; i < sorted.size(); ++i)
    if (kavio::PoiNamePart(sorted[i - 1]) > kavio::PoiNamePart(sorted[i])) Fail("names out of order");
  if (sorted.empty()) return;
  const std::u16string_view first = kavio::PoiNamePart(sorted.front());
  std::size_t equal = 0;
  for (const CString& entry : raw) equal += kavio::PoiNamePart(entry) == first ? 1 : 0;
  if (kavio::ExchangeOrderOfName(sortedEntries, first).size() != equal) Fail("equal names lost or doubled");
  if (kavio::PoiCandidates(u"", sorted).size() > static_cast<std::size_t>(kavio::kMaxNameCandidates))
    Fail("too many candidates");
  const std::u16string typed(first.substr(0, 1));
  if (kavio::PoiCandidates(typed, sorted).empty() && !typed.empty()) Fail("the first name does not match itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  MemorySource source(input);
  std::vector<CString> entries;
  const std::vector<PoiCategory> categories = ReadPoiCategories(source, 0);
  if (categories.size() > size) Fail("more categories than bytes");
  for (std::size_t i = 0; i < categories.size() && i < kBlocksRead; ++i) {
    const PoiCategory& category = categories[i];
    if (category.x < 0 || category.y < 0) Fail("a negative block span", category.name);
    if (const std::optional<PoiBlock> block = ReadPoiBlock(source, 0, category.x, category.y))
      CheckBlock(input, *block, entries, static_cast<int>(i));
  }
  if (size > 0 && size <= INT32_MAX)
    if (const std::optional<PoiBlock> block = ReadPoiBlock(source, 0, 0, static_cast<std::int32_t>(size)))
      CheckBlock(input, *block, entries, 0);
  CheckNames(entries);
  return 0;
}
