// The local search over a quick category file (kavio/places/poi_search.cpp). The input: the
// centre as two little-endian 32-bit microdegrees, the limit byte, the keyword's length byte
// (0 to 3) and the keyword, then the stored file. Checks: the scan fed in two chunks keeps the
// records of one; the written file holds at most `limit` "*"-ended records, nearest first,
// none beyond the box's corner, each naming the keyword in field 2.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "frame/latin1.h"
#include "frame/scramble.h"
#include "places/poi_search.h"

namespace {

constexpr double kRadiusMiles = 12;
constexpr size_t kHeaderBytes = 10;
constexpr double kMicrodegree = 1e-6;
// The box's corner lies sqrt(2) radii away; the distances are truncated, never rounded up
// beyond the last hundredth.
constexpr double kFarthest = kRadiusMiles * 1.4143 + 0.01;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken invariant: %s\n", what);
  std::abort();
}

double Microdegrees(const uint8_t* p) {
  const uint32_t bits = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return static_cast<int32_t>(bits) * kMicrodegree;
}

std::vector<std::string> Scanned(const kavio::PoiSearchBox& box, std::string_view stored, size_t cut) {
  kavio::PoiQuickScan scan(box);
  if (scan.Feed(stored.substr(0, cut))) scan.Feed(stored.substr(cut));
  return scan.Records();
}

void CheckWritten(const std::string& written, int limit, const CString& keyword) {
  std::string plain = written;
  ScrambleXor7F(plain);
  Check(plain.ends_with('*'), "every record ends with '*'");
  CString wanted = keyword;
  wanted.MakeUpper();
  double previous = 0;
  int count = 0;
  size_t start = 0;
  for (size_t star = plain.find('*'); star != std::string::npos; star = plain.find('*', start)) {
    const std::string_view record = std::string_view(plain).substr(start, star - start);
    start = star + 1;
    ++count;
    const double miles = std::strtod(std::string(record.substr(record.rfind('|') + 1)).c_str(), nullptr);
    Check(miles >= previous && miles <= kFarthest, "nearest first, within the box");
    previous = miles;
    CString name = kavio::WidenLatin1(kavio::PoiRecordField(record, 2));
    Check(name.MakeUpper().Find(wanted.GetString()) >= 0, "the keyword in name 1");
  }
  Check(count >= 1 && count <= limit, "one to limit records");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderBytes) return 0;
  const double latitude = Microdegrees(data);
  const double longitude = Microdegrees(data + 4);
  const int limit = data[8] % 41;
  const size_t keywordLength = data[9] % 4;
  if (size < kHeaderBytes + keywordLength) return 0;
  std::u16string keywordText;
  for (size_t i = 0; i < keywordLength; ++i) keywordText += static_cast<char16_t>(data[kHeaderBytes + i]);
  const CString keyword(keywordText);
  const std::string_view stored(reinterpret_cast<const char*>(data) + kHeaderBytes + keywordLength,
                                size - kHeaderBytes - keywordLength);
  const kavio::PoiSearchBox box = kavio::MakePoiSearchBox(latitude, longitude, kRadiusMiles, true);
  const size_t cut = stored.empty() ? 0 : data[8] * 131 % stored.size();
  Check(Scanned(box, stored, cut) == Scanned(box, stored, stored.size()), "the same records wherever cut");
  const std::string written = kavio::SearchQuickCategoryBytes(stored, box, limit, keyword);
  if (!written.empty()) CheckWritten(written, limit, keyword);
  return 0;
}
