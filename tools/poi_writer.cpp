/*
 * Joins record fields with '|' and whole files from records ended by '*'. The record functions
 * each make one text; the file functions gather the texts and pass them to RawRecordFile, which
 * scrambles the finished bytes in one go. Fields are copied without escaping, so a '|' or '*'
 * inside one would shift the fields or split the record.
 */
#include "poi_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>

#include "frame/scramble.h"

namespace poiwrite {

namespace {

constexpr char kFieldSeparator = '|';
constexpr char kRecordEnd = '*';
constexpr char kMarkerLine[] = "$BRISEL\r\n";
constexpr char kLineEnd[] = "\r\n";

std::string Join(std::initializer_list<std::string> fields) {
  std::string out;
  bool first = true;
  for (const std::string& field : fields) {
    if (!first) out += kFieldSeparator;
    out += field;
    first = false;
  }
  return out;
}

}  // namespace

std::string Scrambled(std::string bytes) {
  ScrambleXor7F(bytes);
  return bytes;
}

std::string Degrees(double value) {
  // A tiny double needs over 300 digits after the point in fixed form; 400 characters hold the
  // longest.
  std::array<char, 400> text{};
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  return error == std::errc{} ? std::string(text.data(), end) : std::string("0");
}

std::string QuickRecordText(const QuickRecord& r) {
  return Join({Degrees(r.latitude), Degrees(r.longitude), r.dropped, r.name1, r.name2, r.address1, r.address2,
               r.address3, r.address4, r.phone, r.extra});
}

std::string QuickCategoryFile(std::vector<QuickRecord> records) {
  // The list is taken by value, so the caller's order stays as it was.
  std::stable_sort(records.begin(), records.end(),
                   [](const QuickRecord& a, const QuickRecord& b) { return a.latitude < b.latitude; });
  std::vector<std::string> texts;
  texts.reserve(records.size());
  for (const QuickRecord& r : records) texts.push_back(QuickRecordText(r));
  return RawRecordFile(texts);
}

std::string RawRecordFile(const std::vector<std::string>& texts, bool finalStar) {
  std::string out;
  for (size_t i = 0; i < texts.size(); ++i) {
    out += texts[i];
    // With finalStar false, {"a", "b"} gives "a*b"; an empty text still gets its star.
    if (finalStar || i + 1 < texts.size()) out += kRecordEnd;
  }
  return Scrambled(std::move(out));
}

std::string PoiRecordText(const PoiRecord& r) {
  std::string text = Join({Degrees(r.latitude), Degrees(r.longitude), r.name1, r.name2, r.address1, r.address2,
                           r.address3, r.address4, r.phone, r.extra});
  // Added outside Join, which would write the tenth '|' even for an empty distance.
  if (!r.distance.empty()) text += kFieldSeparator + r.distance;
  return text;
}

std::string PoiFileBytes(const std::vector<PoiRecord>& records) {
  std::vector<std::string> texts;
  texts.reserve(records.size());
  for (const PoiRecord& r : records) texts.push_back(PoiRecordText(r));
  return RawRecordFile(texts);
}

std::string CategoryListFile(const std::vector<CategoryRow>& rows) {
  std::string out = kMarkerLine;
  for (const CategoryRow& row : rows) out += row.code + kFieldSeparator + row.name + kLineEnd;
  return Scrambled(std::move(out));
}

}  // namespace poiwrite
