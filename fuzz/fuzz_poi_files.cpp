// The point-of-interest files (kavio/places/poi_files.cpp). The first byte picks the reader
// (even: the category list, odd: a POI file), the rest is the stored file. Checks: at most 97
// categories, each with a code of letters and digits, its icon and a name without CR; the
// POI file cut at a point the first byte gives yields the records of the whole file, every
// POI inside the world with a name; each POI's texts and dialled number are sound.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "frame/scramble.h"
#include "places/poi_files.h"

namespace {

constexpr int32_t kWorldLat = 1 << 26;
constexpr int32_t kWorldLon = 1 << 27;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken invariant: %s\n", what);
  std::abort();
}

void CategoryList(std::string_view bytes) {
  const std::vector<PoiCategory> rows = kavio::ReadPoiCategoryList(bytes);
  Check(rows.size() <= static_cast<size_t>(kMaxPoiCategories), "at most 97 categories");
  for (const PoiCategory& row : rows) {
    Check(kavio::IsPoiFileCode(row.code), "a code that names a file");
    Check(row.icon == kavio::PoiCategoryIcon(row.code), "the icon of its code");
    Check(row.name.Find(u'\r') < 0, "a name ends at its CR");
  }
}

std::vector<std::string> Records(std::string_view plain, size_t cut) {
  std::vector<std::string> records;
  const auto take = [&records](std::string_view record) { records.emplace_back(record); };
  kavio::PoiRecordSplitter splitter;
  splitter.Feed(plain.substr(0, cut), take);
  splitter.Feed(plain.substr(cut), take);
  splitter.Finish(take);
  return records;
}

void Texts(const CString& name) {
  const kavio::PoiEntryFields fields = kavio::SplitPoiEntry(name);
  for (const bool kilometres : {false, true})
    Check(kavio::PoiListLine(fields, kilometres).GetLength() <= name.GetLength() * 2 + 16,
          "a list line from the name's text");
  Check(!kavio::PoiStopName(fields, CString(u"1, 2")).IsEmpty(), "a stop name");
  if (const std::optional<CString> number = kavio::DialableNumber(fields.phone)) {
    Check(number->GetLength() >= 1 && number->str()[0] == u'1', "a number after the 1");
    Check(number->Find(u'-') < 0, "no '-' dialled");
  }
}

void PoiFile(uint8_t cutByte, std::string_view stored) {
  std::string plain(stored);
  ScrambleXor7F(plain);
  const size_t cut = plain.empty() ? 0 : cutByte % (plain.size() + 1);
  const std::vector<std::string> records = Records(plain, cut);
  Check(records == Records(plain, plain.size()), "the same records wherever the file is cut");
  const PoiList pois = kavio::ReadFoundPois(stored);
  Check(pois.latitudes.size() == pois.names.size() && pois.longitudes.size() == pois.names.size(), "three lists");
  Check(pois.names.size() <= records.size(), "at most one POI per record");
  for (size_t i = 0; i < pois.names.size(); ++i) {
    Check(pois.latitudes[i] >= -kWorldLat && pois.latitudes[i] <= kWorldLat, "latitude inside the world");
    Check(pois.longitudes[i] >= -kWorldLon && pois.longitudes[i] <= kWorldLon, "longitude inside the world");
    Texts(pois.names[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0)
    CategoryList(bytes);
  else
    PoiFile(data[0], bytes);
  return 0;
}
