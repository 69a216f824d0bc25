// The free-text address parser with a street-type table taken from the input. The first byte
// gives the street line's length, its bytes follow (each byte one character), the rest is the
// table. The line goes through the house number, the direction and the street type in the
// caller's order, then the ZIP and state parsers. Checks: a table that opens hands out only
// buckets inside the input and under the bound; the street type is found only in an open
// table, is one of its records' abbreviations, and cuts the line to a head of itself; without
// one the line keeps its words; the numbers stay in their ranges.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "address/street_line.h"
#include "address/suffix_table.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_address_parser: %s\n", what);
    std::abort();
  }
}

CString Latin1(std::string_view bytes) {
  std::u16string text;
  for (unsigned char b : bytes) text += static_cast<char16_t>(b);
  return CString(text);
}

std::string Stripped(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) out += static_cast<char>(b & 0x7F);
  return out;
}

void CheckBuckets(const kavio::SuffixTable& table, std::size_t size) {
  for (int letter = 0; letter < kavio::kSuffixLetters; ++letter) {
    const kavio::SuffixBucket& bucket = table.Buckets()[static_cast<std::size_t>(letter)];
    const auto records = table.ReadSuffixBucket(letter);
    if (!records) continue;
    Check(bucket.length <= kavio::kMaxSuffixBucketLength, "a bucket over the bound was read");
    Check(std::uint64_t{bucket.offset} + bucket.length <= size, "a bucket past the end was read");
    Check(records->size() <= bucket.length, "a bucket gave more than its length");
  }
  Check(!table.ReadSuffixBucket(-1) && !table.ReadSuffixBucket(kavio::kSuffixLetters), "a letter outside A to Z");
}

void CheckStreetSuffix(CString line, const kavio::SuffixTable* table, const std::string& strippedTable) {
  CString before = line;
  before.Trim();
  const kavio::StreetSuffix taken = kavio::TakeStreetSuffix(line, table);
  Check((taken.failure == kavio::SuffixFailure::TableNotOpened) == (table == nullptr), "open failure reported wrongly");
  if (taken.abbreviation.IsEmpty()) {
    if (taken.failure != kavio::SuffixFailure::None) {
      Check(line == before, "the line lost words on a failure");
      return;
    }
    // Without a street type the line is left with its first word.
    Check(before.Left(line.GetLength()) == line, "the line is not a head of itself");
    const size_t separator = line.str().find_first_of(u" \r\n.,");
    Check(separator == std::u16string::npos || separator == 0, "more than the first word left");
    return;
  }
  Check(taken.failure == kavio::SuffixFailure::None, "a street type with a failure");
  Check(line.GetLength() < before.GetLength() && before.Left(line.GetLength()) == line,
        "the line is not a head of itself");
  std::string narrow;
  for (char16_t c : taken.abbreviation.str()) {
    Check(c < 0x80, "an abbreviation outside 7-bit text");
    narrow += static_cast<char>(c);
  }
  Check(strippedTable.find("!" + narrow + "*") != std::string::npos, "an abbreviation that is no record's");
}

void CheckNumbers(const CString& line) {
  CString zip = line;
  CString trimmed = line;
  trimmed.TrimLeft();
  const int32_t code = kavio::ParseZipCode(zip);
  Check(code >= 0 && code <= 99999, "a ZIP code out of range");
  Check(trimmed.GetLength() < 5 ? zip == trimmed : zip == trimmed.Left(5), "a ZIP field not cut to five characters");
  const CString state = kavio::ParseState(line);
  Check(state.IsEmpty() || (state.GetLength() == 2 && state[0] >= u'A' && state[0] <= u'Z'), "a state that is no code");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t lineLength = std::min<std::size_t>(data[0], input.size());
  CString line = Latin1(input.substr(0, lineLength));
  const std::string_view tableBytes = input.substr(lineLength);

  kavio::inx::MemorySource source(tableBytes);
  kavio::SuffixTable table;
  const bool opened = table.Open(source);
  if (opened) CheckBuckets(table, tableBytes.size());

  const CString original = line;
  const int32_t house = kavio::TakeHouseNumber(line);
  Check(house >= 0, "a negative house number");
  kavio::TakeDirection(line);
  CheckStreetSuffix(line, opened ? &table : nullptr, Stripped(tableBytes));
  CheckNumbers(original);
  return 0;
}
